/*
 * Draws extension-device records from a seeded generator and works out what is left of them once a
 * grid row has held them. RandomRecord::next() yields a raw record, asTheRowKeepsIt() turns it
 * into the bytes to expect back, and differences() compares two records, naming fields through
 * fieldAt(). The random draws all go through one engine, so the order of the calls in next()
 * decides what a seed produces: adding or moving a draw changes the records that follow it.
 */
#pragma once

// Random valid extension-device records, seeded, for the wizard's round-trip tests:
// every data format, value type, check type and protocol, write and read, character
// and hex commands, and sign, match, channel, reply, tail and command bytes drawn from
// a mix of characters, commas, zeros and bytes no cell character can be.

#include "common/codelists.h"
#include "protocol/devrecord.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <random>

// The engine is the only state that changes between records, so a copy replays the same sequence
// from where it was taken. The distribution's mapping is left to the standard library, so one seed
// may give other records under another library.
class RandomRecord {
public:
    // models: the number of device models (devSn 0..models).
    RandomRecord(std::uint32_t seed, int models) : m_rng(seed), m_models(models) {}

    QByteArray next() {
        using R = DevRecord;
        QByteArray r(R::kSize, '\0');
        // Keeps the low eight bits of v. Where char is signed, 255 reads back as -1, so numeric
        // reads elsewhere cast to uint8_t first.
        auto put = [&](int offset, int v) { r[offset] = char(std::uint8_t(v)); };
        // Formats 1 and 3 count as character formats, 0 and 2 do not. The flag is kept because the
        // runs below favour characters when it is set.
        const bool charFormat = chance(50);
        put(R::valFormat, charFormat ? (chance(50) ? 1 : 3) : (chance(50) ? 0 : 2));
        put(R::pSflg, cellByte());
        put(R::nSflg, cellByte());
        put(R::valPoint, upTo(4));
        put(R::valType, upTo(3)); // 3: the wizard's "字符串", beyond the table's list
        put(R::valStart, upTo(255));
        // One draw in five leaves the small counts and takes the whole byte range.
        put(R::valBytes, chance(80) ? upTo(8) : upTo(255));
        put(R::byteSort, upTo(2));
        // Decided once for the four match bytes, so that fully printable sets turn up often. The
        // loop needs their offsets to be consecutive.
        const bool printableMatch = chance(40);
        for (int k = R::valHbit; k <= R::valLbit1; ++k)
            put(k, printableMatch ? charOrZero() : cellByte());
        // A custom protocol shares its byte with the check start, stored as 2 + start: start 1
        // gives 3, and the largest start, 253, gives 255 and still fits.
        const int protocol = upTo(2);
        put(R::cmdXieyi, protocol < 2 ? protocol : 2 + upTo(253));
        put(R::cmdCheck, upTo(6));
        put(R::cmdCrcbytes, upTo(3));
        put(R::cmdCrclen, upTo(255));
        put(R::devChNum, upTo(255));
        put(R::chFormat, upTo(3));
        put(R::chStart, upTo(255));
        put(R::chBytes, upTo(255));
        put(R::backPos, upTo(255));
        // The run counts stop at the run's width, so a count never points past its own bytes.
        put(R::backLen, upTo(R::kRunLen));
        put(R::backErrPos, upTo(255));
        put(R::backErrLen, upTo(R::kRunLen));
        put(R::tailLen, upTo(R::kRunLen));
        put(R::tailPos, upTo(2));
        put(R::devType, upTo(3));
        // Both 0 and m_models can come up. A model count above 255 would be cut to its low byte by
        // put().
        put(R::devSn, upTo(m_models));
        const bool printableChars = chance(50);
        for (int k = 0; k < R::kChCharLen; ++k)
            put(R::chChar + k, printableChars ? charOrZero() : cellByte());
        // Runs: their bytes, and bytes past their count that the row does not keep.
        auto run = [&](int offset, int width) {
            // One choice for the whole run: all printable, or each byte drawn from the full mix.
            const bool chars = chance(charFormat ? 60 : 20);
            for (int k = 0; k < width; ++k)
                put(offset + k, chars ? printable() : cellByte());
        };
        run(R::backData, R::kRunLen);
        run(R::backErrData, R::kRunLen);
        run(R::tailData, R::kRunLen);
        put(R::cmdLen, upTo(R::kCmdDataLen));
        put(R::cmdType, upTo(1));
        put(R::devCode, upTo(255));
        put(R::reserved, upTo(255));
        run(R::cmdData, R::kCmdDataLen);
        return r;
    }

    // Both ends are included; max must not be negative.
    int upTo(int max) { return std::uniform_int_distribution<int>(0, max)(m_rng); }
    // upTo(99) has 100 outcomes, so chance(40) is true for 0..39, chance(0) never and chance(100)
    // always.
    bool chance(int percent) { return upTo(99) < percent; }

private:
    // A byte a cell character can be: 33..127 without the comma.
    int printable() {
        // 95 values, 33 + 0 up to 33 + 94 = 127.
        const int b = 33 + upTo(94);
        // A comma separates the parts inside a cell, so it becomes "+", which therefore comes up
        // twice as often as any other character.
        return b == 0x2C ? 0x2B : b;
    }
    int charOrZero() { return chance(80) ? printable() : 0; }
    // One pick splits into 40% printable, 10% comma, 15% zero and 35% any byte; the last share can
    // hit the first three kinds again.
    int cellByte() {
        const int pick = upTo(99);
        if (pick < 40)
            return printable();
        if (pick < 50)
            return 0x2C;
        if (pick < 65)
            return 0;
        return upTo(255);
    }

    std::mt19937 m_rng;
    int m_models;
};

// The record as the row keeps it: the bytes a row cannot hold set as the table's
// decoding and encoding leave them (the reserved byte 0, bytes past a run's count 0, a
// value type beyond the table's list 0, a custom protocol without a check loses its
// check start).
inline QByteArray asTheRowKeepsIt(QByteArray r) {
    using R = DevRecord;
    r[R::reserved] = 0;
    // Clears from the count to the end of the run: a count of 2 in a width of 8 zeroes bytes 2..7.
    // A count at or above the width clears nothing.
    auto cut = [&](int offset, int width, int countOffset) {
        const int n = std::uint8_t(r[countOffset]);
        for (int k = n; k < width; ++k)
            r[offset + k] = 0;
    };
    cut(R::backData, R::kRunLen, R::backLen);
    cut(R::backErrData, R::kRunLen, R::backErrLen);
    cut(R::tailData, R::kRunLen, R::tailLen);
    cut(R::cmdData, R::kCmdDataLen, R::cmdLen);
    if (std::uint8_t(r[R::valType]) >= CodeLists::valType().size())
        r[R::valType] = 0;
    // The cast matters: a stored 200 would be negative as a signed char and miss the test. With
    // check 0, a stored 7 (start 5) becomes 2 (start 0).
    if (std::uint8_t(r[R::cmdXieyi]) >= 2 && r[R::cmdCheck] == 0)
        r[R::cmdXieyi] = 2;
    return r;
}

inline QString fieldAt(int offset) {
    using R = DevRecord;
    // Must stay in ascending offset order, since the search below keeps the last match.
    static const QList<QPair<int, const char *>> names{{R::pSflg, "pSflg"},
                                                       {R::nSflg, "nSflg"},
                                                       {R::valPoint, "valPoint"},
                                                       {R::valType, "valType"},
                                                       {R::valStart, "valStart"},
                                                       {R::valBytes, "valBytes"},
                                                       {R::valFormat, "valFormat"},
                                                       {R::byteSort, "byteSort"},
                                                       {R::valHbit, "valHbit"},
                                                       {R::valHbit1, "valHbit1"},
                                                       {R::valLbit, "valLbit"},
                                                       {R::valLbit1, "valLbit1"},
                                                       {R::cmdXieyi, "cmdXieyi"},
                                                       {R::cmdCheck, "cmdCheck"},
                                                       {R::cmdCrcbytes, "cmdCrcbytes"},
                                                       {R::cmdCrclen, "cmdCrclen"},
                                                       {R::devChNum, "devChNum"},
                                                       {R::chFormat, "chFormat"},
                                                       {R::chStart, "chStart"},
                                                       {R::chBytes, "chBytes"},
                                                       {R::backPos, "backPos"},
                                                       {R::backLen, "backLen"},
                                                       {R::backErrPos, "backErrPos"},
                                                       {R::backErrLen, "backErrLen"},
                                                       {R::tailLen, "tailLen"},
                                                       {R::tailPos, "tailPos"},
                                                       {R::devType, "devType"},
                                                       {R::devSn, "devSn"},
                                                       {R::chChar, "chChar"},
                                                       {R::backData, "backData"},
                                                       {R::backErrData, "backErrData"},
                                                       {R::tailData, "tailData"},
                                                       {R::cmdLen, "cmdLen"},
                                                       {R::cmdType, "cmdType"},
                                                       {R::devCode, "devCode"},
                                                       {R::reserved, "reserved"},
                                                       {R::cmdData, "cmdData"}};
    QString name;
    // No early exit: the last entry starting at or before the offset wins, so a byte inside a run
    // gets the run's name. With cmdData at 64, offset 66 gives "cmdData".
    for (const auto &n : names)
        if (n.first <= offset)
            name = QString::fromLatin1(n.second);
    return name;
}

// Empty when equal, else the fields that differ.
inline QString differences(const QByteArray &want, const QByteArray &got) {
    using R = DevRecord;
    // Both arrays must hold at least kSize bytes, as the loop indexes them without looking at
    // their sizes. A valStart going from 3 to 7 reads "valStart (byte 4: 03 -> 07)".
    QStringList out;
    for (int k = 0; k < R::kSize; ++k)
        if (want[k] != got[k])
            out << QString("%1 (byte %2: %3 -> %4)")
                       .arg(fieldAt(k))
                       .arg(k)
                       .arg(std::uint8_t(want[k]), 2, 16, QChar('0'))
                       .arg(std::uint8_t(got[k]), 2, 16, QChar('0'));
    return out.join(", ");
}
