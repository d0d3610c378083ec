#include "templates/wizardfields.h"

#include "common/bytes.h"
#include "common/codelists.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace WizardFields {

namespace {
constexpr int kCheckSum = 1;
constexpr int kCheckCrc = 3;
constexpr int kCheckSumAscii = 5;
constexpr int kCheckXorAscii = 6;
constexpr int kBytesTwo = 2;     // "2 字节"
constexpr int kBytesTwoHiLo = 3; // "2 字节高前低后"

// High byte first, each half reduced to 0..255: 300 gives 01 2C. Anything above the low sixteen
// bits is dropped.
QString hiLo(int v) {
    return ByteToHex(std::uint8_t((v / 256) % 256)) + QLatin1Char(' ') +
           ByteToHex(std::uint8_t(v % 256));
}
} // namespace

int roundedNumber(const QString &text) {
    return RoundToLong(LeadingNumber(text)).value_or(0);
}

QString numberText(const QString &text) {
    const double d = LeadingNumber(text);
    if (!std::isfinite(d))
        return QStringLiteral("0");
    // A whole value prints as an integer, without an exponent. The 1e15 bound keeps the cast
    // inside qint64; fractions and larger values take the 15-digit form below.
    if (d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', 15);
}

QString wholeNumberText(const QString &text) {
    const double d = std::trunc(LeadingNumber(text));
    if (!std::isfinite(d) || std::fabs(d) >= 1e15)
        return QStringLiteral("0");
    return QString::number(static_cast<qint64>(d));
}

int hexTextByteCount(const QString &text) {
    // Three characters make a byte. "EC ED" has 5, so 1 plus the pair without its blank gives 2; a
    // single digit at the end, as in "EC E", is not counted.
    const int l = int(text.size());
    return l / 3 + (l % 3 == 2 ? 1 : 0);
}

QString dataValPlaceholder(int flg, int n, int point) {
    n = std::max(n, 0);
    switch (flg) {
    case 0:
        return QStringLiteral("00 ").repeated(n);
    case 1:
        return QStringLiteral("0").repeated(n);
    case 2:
        return QStringLiteral("00").repeated(n);
    case 3: {
        QString s = QStringLiteral("0").repeated(n);
        // The point replaces a digit, so the text keeps its n characters: n 3 and point 2 give
        // "0.0". The range test also keeps the index inside the string.
        if (point >= 1 && point <= n)
            s[point - 1] = QLatin1Char('.');
        return s;
    }
    default:
        return QString();
    }
}

QString placeholderPieces(int flg, const QString &text) {
    QString out;
    switch (flg) {
    case 0:
        return text;
    case 2: // two digits a byte
        for (qsizetype i = 0; i < text.size(); i += 2)
            out += text.mid(i, 2) + QLatin1Char(' ');
        return out;
    case 1:
    case 3: {
        QByteArray codes(int(text.size()), '\0');
        const int n = StrToAnsiBytes(text, codes);
        return BytesToHexStr(codes, n);
    }
    default:
        return text;
    }
}

QString dataValText(int flg, int n, int point, bool hexForm) {
    if (hexForm)
        return placeholderPieces(flg, dataValPlaceholder(flg, n, point));
    // A command in character form counts its value in characters, as the value length
    // does in an ASCII message and as the edit-mode load splits it off: one character a
    // unit of the length, whatever the format ("0000" of BCD would stand for twice it).
    if (flg == 3)
        return dataValPlaceholder(flg, n, point);
    return flg >= 0 && flg <= 2 ? QStringLiteral("0").repeated(std::max(n, 0)) : QString();
}

std::optional<int> hexPieceCount(const QString &text) {
    int count = 0;
    for (const QString &piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // An empty text has no pieces and counts 0, which is not a failure. "1 2" counts 2 here,
        // while hexTextByteCount goes by length and gives 1.
        if (piece.size() > 2 || !IsHexStr(piece))
            return std::nullopt;
        ++count;
    }
    return count;
}

QString trimBlanks(const QString &text) {
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && text.at(e - 1) == QLatin1Char(' '))
        --e;
    return text.mid(b, e - b);
}

QString commandWithData(const QString &command, const QString &dataVal, bool hexForm, bool write) {
    if (!hexForm)
        return trimBlanks(write ? command + dataVal : command);
    if (!write)
        return command;
    // No blank before the placeholder of an empty command: a leading blank would shift
    // every byte by one (HexStrToBytes puts token i at byte i).
    return command.isEmpty() || command.endsWith(QLatin1Char(' '))
               ? command + dataVal
               : command + QLatin1Char(' ') + dataVal;
}

CheckPreview checkPreview(const CheckInput &in) {
    CheckPreview out;
    if (in.command.size() < 2)
        return out;
    QByteArray buf(kPreviewBufBytes, '\0');
    const QString s = commandWithData(in.command, in.dataVal, in.hexForm, in.write);
    const int m = in.hexForm ? HexStrToBytes(s, buf) : StrToAnsiBytes(s, buf);
    if (m <= 0)
        return out;
    const double startNumber = LeadingNumber(in.checkStart);
    // Written as a negation so that a value that is not a number stops here too, along with 0 and
    // negative starts.
    if (!(startNumber > 0))
        return out;
    const int start = RoundToLong(startNumber - 1).value_or(0);
    const double lenNumber = LeadingNumber(in.checkLen);
    int length = lenNumber != 0 ? RoundToLong(lenNumber).value_or(0) : m;
    // The start is compared with the length itself, not with the end of the range.
    if (start >= length)
        return out;

    // The range ends at the buffer's end, whatever length was typed: no typed number
    // sizes an allocation or a loop. Positions past the command hold 0.
    const int avail = start < kPreviewBufBytes ? kPreviewBufBytes - start : 0;
    // Start 4 with length 4 gives index 3, which passes the test above; avail is 48 and the range
    // is bytes 3 to 6.
    const int used = std::min(length, avail);
    const QByteArray range = buf.mid(start, used);
    length = used;
    switch (in.checkType) {
    case kCheckSum:
    case kCheckXorAscii: {
        // A sum of 257 shows as 01 01 with either two-byte setting and as 01 otherwise.
        const int v = in.checkType == kCheckSum ? SumBytes(range, 0, length).value_or(0)
                                                : XorBytes(range, 0, length).value_or(0);
        out.value = in.checkBytes == kBytesTwo || in.checkBytes == kBytesTwoHiLo
                        ? hiLo(v)
                        : ByteToHex(std::uint8_t(v % 256));
        break;
    }
    case kCheckCrc: {
        // The CRC shows two bytes whatever checkBytes says: 0x1234 appears as 34 12, or as 12 34
        // with the high byte first.
        const std::uint16_t c = Crc16Modbus(range, length).value_or(0xFFFF);
        const QString lo = ByteToHex(std::uint8_t(c & 0xFF));
        const QString hi = ByteToHex(std::uint8_t(c >> 8));
        // Sent low byte first unless "2 字节高前低后" asks for the high byte first.
        out.value = in.checkBytes == kBytesTwoHiLo ? hi + QLatin1Char(' ') + lo
                                                   : lo + QLatin1Char(' ') + hi;
        break;
    }
    case kCheckSumAscii:
        out.value = ByteToHex(std::uint8_t(SumBytes(range, 0, length).value_or(0) % 256));
        break;
    default: // "无", "异或和 HEX", "保留": no value
        return out;
    }
    out.shown = true;
    // Counts the whole joined text, not the checked range, so the value lands behind the
    // placeholder.
    out.textChars = int(s.size());
    return out;
}

QString Cmd_DataPro(QString &flg, int rw, const QString &str1, int dlen) {
    // Without a data part the command comes back whole. Clearing flg also removes the "A" of
    // entry, which could otherwise pass for data.
    if (dlen <= 0 || rw == 0) {
        flg.clear();
        return str1;
    }
    if (flg != QLatin1String("A")) {
        const QStringList p = trimBlanks(str1).split(QLatin1Char(' '));
        if (p.size() < 2) {
            flg.clear();
            return str1;
        }
        const int last = int(p.size()) - 1; // N
        // "01 06 00 00" with dlen 2 has last 3 and cmdEnd 1: command "01 06 ", data "00 00 ". With
        // dlen above the piece count cmdEnd is negative and everything becomes data.
        const int cmdEnd = last - dlen;     // pieces 0..cmdEnd are the command
        QString command;
        QString data;
        for (int k = 0; k <= last; ++k)
            (k <= cmdEnd ? command : data) += p[k] + QLatin1Char(' ');
        flg = data;
        return command;
    }
    if (str1.size() < dlen) {
        flg = str1;
        return QString();
    }
    flg = str1.right(dlen);
    return str1.left(str1.size() - dlen);
}

} // namespace WizardFields
