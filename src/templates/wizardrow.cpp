/*
 * Maps a device record and its table cells to the wizard's fields and back, without keeping any
 * state. fieldsFromRow reads an existing row, fieldsFromTemplate reads a template, which has no
 * cells, and cellsFromFields turns the edited fields into cells or reports a command fault. The
 * recurring question is the form of a byte: hex, or a character, which a cell marks with a
 * trailing ",A" and the fields with a toggle. Both readers choose characters only where the bytes
 * can be shown that way, so a toggle and its text agree. Both also start from a base set of fields
 * and leave in it what they do not set.
 */
#include "templates/wizardrow.h"

#include "common/bytes.h"
#include "common/codelists.h"
#include "protocol/devrecord.h"
#include "templates/wizardfields.h"

#include <algorithm>

namespace WizardRow {

namespace {

using Ids = WizardIds;
using R = DevRecord;
using namespace DeviceTable;

const QString kCharMark = QStringLiteral(",A");

std::uint8_t byteAt(const QByteArray &rec, int offset) {
    return offset >= 0 && offset < rec.size() ? std::uint8_t(rec[offset]) : 0;
}

// A row with too few cells reads as empty cells, because value() returns an empty string past the
// end.
QString cellAt(const QStringList &cells, int col) {
    return cells.value(col);
}

// A cell of two or more pieces: a cell in character form, or a protocol and its check
// start.
bool severalPieces(const QString &cell) {
    return cell.contains(QLatin1Char(','));
}

// Every byte can stand as a character; 0 stands as an empty field.
bool singlesCarry(const QByteArray &bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return c == 0 || isCellChar(std::uint8_t(c)); });
}

// A run in character form: every byte a character, none 0.
bool runCarries(const QByteArray &run) {
    // The empty test is needed because all_of is true for an empty run.
    return !run.isEmpty() &&
           std::all_of(run.begin(), run.end(), [](char c) { return isCellChar(std::uint8_t(c)); });
}

QString singleText(std::uint8_t b, bool chars) {
    return chars ? PrintableChar(b) : ByteToHex(b);
}

QString runText(const QByteArray &run, bool chars) {
    // Latin-1 turns each byte into exactly one character, so the text is as long as the run.
    return chars ? QString::fromLatin1(run) : BytesToHexStr(run, int(run.size()));
}

const QString &formOf(bool chars) {
    return chars ? Ids::kAsc : Ids::kHex;
}

// First n bytes of a run field; nothing when n is 0 or above the field's width.
QByteArray runOf(const QByteArray &rec, int offset, int width, int n) {
    // A count above the width yields nothing rather than a clipped run, so bytes of a neighbouring
    // field never show up in the text.
    return n >= 1 && n <= width ? rec.mid(offset, n) : QByteArray();
}

QString listItem(const QStringList &items, int value) {
    return ComboItemText(items, value);
}

// Text of the check start: the stored start of a custom protocol, else "1".
QString checkStartOf(std::uint8_t protocol, bool stored) {
    // Protocol 5 with a stored start gives "3", and 2 gives "0"; without a stored start both give
    // "1".
    return protocol >= 2 && stored ? QString::number(protocol - 2) : QStringLiteral("1");
}

void setNumbers(Fields &f, const QByteArray &rec) {
    // Bytes are read unsigned, so each of these texts lies in 0..255; an offset past the end of
    // the record gives "0".
    auto num = [&](Ids::Text t, int offset) { f.text[t] = QString::number(byteAt(rec, offset)); };
    num(Ids::TextChNum, R::devChNum);
    num(Ids::TextValStart, R::valStart);
    num(Ids::TextValBytes, R::valBytes);
    num(Ids::TextValPoint, R::valPoint);
    num(Ids::TextCheckLen, R::cmdCrclen);
    num(Ids::TextChStart, R::chStart);
    num(Ids::TextChBytes, R::chBytes);
    num(Ids::TextBackPos, R::backPos);
    num(Ids::TextBackErrPos, R::backErrPos);
}

// A field in character form as its cell holds it: the text and ",A"; a text holding
// the comma, which would split the cell, goes in hex pairs instead. count gets the
// bytes of the text.
QString charRunCell(const QString &text, int &count) {
    // "AB" becomes "AB,A" with count 2. "A,B" would read as three pieces with the mark, so its
    // bytes 41 2C 42 go out in hex without a mark.
    if (text.contains(QLatin1Char(','))) {
        QString hex;
        count = StrToHexStr(text, hex);
        return hex;
    }
    // The length serves as the byte count, which presumes one byte per character.
    count = int(text.size());
    return text.isEmpty() ? QString() : text + kCharMark;
}

// Hex pieces as typed, one blank between two: the cell's bytes are its tokens by
// position, so two blanks in a row would put a 0 between two bytes.
QString singleBlanks(const QString &hex) {
    // "01", two blanks, "03" and a blank become "01 03 ": inner runs shrink to one blank and one
    // trailing blank is kept.
    const QStringList pieces = hex.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return pieces.join(QLatin1Char(' ')) +
           (hex.endsWith(QLatin1Char(' ')) ? QStringLiteral(" ") : QString());
}

// The two arrays run in parallel: entry k names the text and the record byte of the same match
// value. matchCols in fieldsFromRow follows the same order, so a change in one must be made in all
// three.
constexpr std::array<Ids::Text, 4> kMatchTexts{Ids::TextDIValON, Ids::TextDIValON1,
                                               Ids::TextDIValOff, Ids::TextDIValOff1};
constexpr std::array<int, 4> kMatchOffsets{R::valHbit, R::valHbit1, R::valLbit, R::valLbit1};

} // namespace

const QStringList &valTypeItems() {
    static const QStringList items{QStringLiteral("整数"), QStringLiteral("浮点数"),
                                   QStringLiteral("离散位"), QStringLiteral("字符串")};
    return items;
}

bool isCellChar(std::uint8_t b) {
    // The comma (0x2C) is left out because it separates the pieces of a cell. The blank (32) lies
    // below the range, so a run containing one is shown in hex.
    return b >= 33 && b <= 127 && b != 0x2C;
}

Fields fieldsFromRow(const QByteArray &record, const QStringList &cells, const RowContext &ctx,
                     const Fields &base) {
    // The record supplies the byte values; the cells tell which form they had and whether a value
    // was shown at all. Where a cell or run is empty the toggle of base stays, except for the
    // channel characters.
    Fields f = base;
    auto b = [&](int offset) { return byteAt(record, offset); };
    auto cell = [&](int col) { return cellAt(cells, col); };

    // Model, or a user device and its name.
    const QString name = cell(ColDevName);
    // Position 0 of the models is the free device, so only positions from 1 count as a known
    // model.
    const int model = ComboIndexOf(ctx.models, name);
    f.knownModel = model >= 1;
    f.list[Ids::ComboDevName] = f.knownModel ? name : ctx.models.value(0, otherDeviceName());
    if (!f.knownModel) {
        // For a free device the name comes from the names list, in that list's spelling. Failing
        // that, the lookup by devCode is used, which needs a code above 0 and a set ctx.userName;
        // otherwise the name is empty.
        const int pos = ComboFindText(ctx.names, name);
        if (pos >= 1)
            f.text[Ids::TextDevName] = ctx.names[pos];
        else
            f.text[Ids::TextDevName] =
                b(R::devCode) > 0 && ctx.userName ? ctx.userName(b(R::devCode)) : QString();
    }
    f.devCode = b(R::devCode);

    f.list[Ids::ComboDevType] = listItem(CodeLists::devType(), b(R::devType));
    f.list[Ids::ComboDataRW] = listItem(CodeLists::dataRW(), b(R::cmdType));
    const std::uint8_t protocol = b(R::cmdXieyi);
    // Custom protocols with a check start are stored as values above 2 and all show as item 2; the
    // start itself is taken from the same byte by checkStartOf.
    f.list[Ids::ComboXieYi] = listItem(CodeLists::xieYi(), std::min<int>(protocol, 2));
    // The check start as the protocol cell holds it; "自定义" alone holds none.
    f.text[Ids::TextCheckStart] = checkStartOf(protocol, severalPieces(cell(ColXieYi)));
    f.list[Ids::ComboCheck] = listItem(CodeLists::check(), b(R::cmdCheck));
    f.list[Ids::ComboCheckBytes] = listItem(CodeLists::checkBytes(), b(R::cmdCrcbytes));
    f.list[Ids::ComboValType] = listItem(CodeLists::valType(), b(R::valType));
    f.list[Ids::ComboDataFormat] = listItem(CodeLists::dataFormat(), b(R::valFormat));
    f.list[Ids::ComboByteSort] = listItem(CodeLists::byteSort(), b(R::byteSort));
    f.list[Ids::ComboChFormat] = listItem(CodeLists::chFormat(), b(R::chFormat));
    f.list[Ids::ComboTailPos] = listItem(CodeLists::tailPos(), b(R::tailPos));
    setNumbers(f, record);

    // A sign: its own toggle.
    auto single = [&](int col, int toggle, Ids::Text t, int offset) {
        const QString c = cell(col);
        // An empty cell means that no sign was given. The text is cleared even if the record byte
        // has a value.
        if (c.isEmpty()) {
            f.text[t].clear();
            return;
        }
        // A comma in the cell is not enough: if the byte cannot be a character, say 0x20, text and
        // toggle both fall back to hex.
        const bool chars = severalPieces(c) && singlesCarry(QByteArray(1, char(b(offset))));
        f.toggle[toggle] = formOf(chars);
        f.text[t] = singleText(b(offset), chars);
    };
    single(ColPSflg, Ids::kTogglePsflg, Ids::TextPsflg, R::pSflg);
    single(ColNSflg, Ids::kToggleNsflg, Ids::TextNsflg, R::nSflg);

    // The four match bytes share one toggle: characters only when all four can be.
    const std::array<int, 4> matchCols{ColValHbit, ColValHbit1, ColValLbit, ColValLbit1};
    QByteArray match;
    bool anyChars = false;
    bool anyShown = false;
    for (int k = 0; k < 4; ++k) {
        match += char(b(kMatchOffsets[k]));
        anyChars = anyChars || severalPieces(cell(matchCols[k]));
        anyShown = anyShown || !cell(matchCols[k]).isEmpty();
    }
    // The decision covers all four bytes because they share a toggle; one byte that cannot be a
    // character puts all of them in hex.
    const bool matchChars = anyChars && singlesCarry(match);
    if (anyShown)
        f.toggle[Ids::kToggleMatch] = formOf(matchChars);
    // This needs the finished decision, so it runs as a second loop. A match value with an empty
    // cell stays empty whatever its byte is.
    for (int k = 0; k < 4; ++k)
        f.text[kMatchTexts[k]] =
            cell(matchCols[k]).isEmpty() ? QString() : singleText(b(kMatchOffsets[k]), matchChars);

    // Channel characters: characters in the cell's nine-piece form, when all can be.
    const QByteArray chChar = record.mid(R::chChar, R::kChCharLen);
    const QString chCell = cell(ColChChar);
    // Eight characters and the mark "A" make nine pieces, hence eight commas. A hex cell has eight
    // pieces and seven commas, so a last piece that is just "A" is not mistaken for the mark.
    const bool chChars =
        chCell.count(QLatin1Char(',')) == 8 && chCell.endsWith(kCharMark) && singlesCarry(chChar);
    f.toggle[Ids::kToggleChChar] = formOf(chChars);
    for (int k = 0; k < R::kChCharLen; ++k)
        f.text[Ids::TextChChar_0 + k] = singleText(byteAt(chChar, k), chChars);

    // Replies, tail and command: the bytes their counts name.
    auto run = [&](int col, int toggle, Ids::Text t, int offset, int width, int countOffset) {
        // The count byte in the record sets the length, not the cell. A count of 0 or above the
        // width clears the text.
        const QByteArray bytes = runOf(record, offset, width, b(countOffset));
        if (bytes.isEmpty()) {
            f.text[t].clear();
            return QByteArray();
        }
        const bool chars = severalPieces(cell(col)) && runCarries(bytes);
        f.toggle[toggle] = formOf(chars);
        f.text[t] = runText(bytes, chars);
        // The bytes are returned so that the caller can tell whether there is a command to split.
        return bytes;
    };
    run(ColBackData, Ids::kToggleBack, Ids::TextBackData, R::backData, R::kRunLen, R::backLen);
    run(ColBackErrData, Ids::kToggleBackErr, Ids::TextBackErrData, R::backErrData, R::kRunLen,
        R::backErrLen);
    run(ColTailData, Ids::kToggleTail, Ids::TextTail, R::tailData, R::kRunLen, R::tailLen);
    const QByteArray cmd =
        run(ColCmdData, Ids::kToggleCmd, Ids::TextCmdStr, R::cmdData, R::kCmdDataLen, R::cmdLen);
    if (cmd.isEmpty()) {
        f.text[Ids::TextDataVal].clear();
    } else {
        // A write command carries its data part behind the command: split it off.
        QString data = f.toggle[Ids::kToggleCmd] == Ids::kAsc ? QStringLiteral("A") : QString();
        // data goes in as the form mark, "A" for characters, and comes back as the split-off data
        // part. TextDataVal must therefore be set after the call.
        f.text[Ids::TextCmdStr] =
            WizardFields::Cmd_DataPro(data, b(R::cmdType), f.text[Ids::TextCmdStr], b(R::valBytes));
        f.text[Ids::TextDataVal] = data;
    }
    return f;
}

// Returns how many bytes at the end of a stored write command are its data placeholder, or 0 if
// there is none. The placeholder is built again from the record's format, byte count and point, in
// the given form, and compared with the tail of the command. With a command of 6 bytes whose last
// 2 equal a 2-byte placeholder the result is 2, and fieldsFromTemplate shows the first 4 as the
// command.
int storedPlaceholderBytes(const QByteArray &rec, bool chars) {
    if (byteAt(rec, R::cmdType) != 1)
        return 0;
    const int cmdLen = byteAt(rec, R::cmdLen);
    if (cmdLen < 1 || cmdLen > R::kCmdDataLen)
        return 0;
    const QByteArray command = rec.mid(R::cmdData, cmdLen);
    const QString text = WizardFields::dataValText(
        byteAt(rec, R::valFormat), byteAt(rec, R::valBytes), byteAt(rec, R::valPoint), !chars);
    QByteArray bytes(R::kCmdDataLen, '\0');
    const int n = chars ? StrToAnsiBytes(text, bytes) : HexStrToBytes(text, bytes);
    // A placeholder as long as the whole command does not count, so at least one command byte is
    // left over.
    if (n <= 0 || n >= command.size() || !command.endsWith(bytes.left(n)))
        return 0;
    return n;
}

Fields fieldsFromTemplate(const QByteArray &rec, const QString &name, const Fields &base) {
    // Device name, device type, direction and protocol lists are not set below and keep their
    // values from base, as does knownModel.
    Fields f = base;
    auto b = [&](int offset) { return byteAt(rec, offset); };
    const bool dcon = b(R::cmdXieyi) == 1;

    // DCON shows its sign, channel, match and reply bytes as characters, each group
    // as far as its bytes can be characters.
    auto single = [&](int toggle, Ids::Text t, int offset) {
        // Under DCON the byte 0x24 shows as "$"; under another protocol it shows in hex.
        const bool chars = dcon && singlesCarry(QByteArray(1, char(b(offset))));
        f.toggle[toggle] = formOf(chars);
        f.text[t] = singleText(b(offset), chars);
    };
    single(Ids::kTogglePsflg, Ids::TextPsflg, R::pSflg);
    single(Ids::kToggleNsflg, Ids::TextNsflg, R::nSflg);
    const QByteArray chChar = rec.mid(R::chChar, R::kChCharLen);
    const bool chChars = dcon && singlesCarry(chChar);
    f.toggle[Ids::kToggleChChar] = formOf(chChars);
    for (int k = 0; k < R::kChCharLen; ++k)
        f.text[Ids::TextChChar_0 + k] = singleText(byteAt(chChar, k), chChars);
    QByteArray match;
    for (int offset : kMatchOffsets)
        match += char(b(offset));
    const bool matchChars = dcon && singlesCarry(match);
    f.toggle[Ids::kToggleMatch] = formOf(matchChars);
    for (int k = 0; k < 4; ++k)
        f.text[kMatchTexts[k]] = singleText(b(kMatchOffsets[k]), matchChars);
    auto reply = [&](int toggle, Ids::Text t, int offset, int countOffset) {
        const QByteArray bytes = runOf(rec, offset, R::kRunLen, b(countOffset));
        // runCarries is false for an empty run, so the empty case is named separately: an empty
        // DCON reply gets the character form.
        const bool chars = dcon && (bytes.isEmpty() || runCarries(bytes));
        f.toggle[toggle] = formOf(chars);
        f.text[t] = runText(bytes, chars);
    };
    reply(Ids::kToggleBackErr, Ids::TextBackErrData, R::backErrData, R::backErrLen);
    reply(Ids::kToggleBack, Ids::TextBackData, R::backData, R::backLen);

    setNumbers(f, rec);
    // A value beyond the end of the list selects item 0.
    auto pick = [&](Ids::List l, const QStringList &items, int value) {
        f.list[l] = items.value(value < items.size() ? value : 0);
    };
    pick(Ids::ComboDataFormat, CodeLists::dataFormat(), b(R::valFormat));
    pick(Ids::ComboByteSort, CodeLists::byteSort(), b(R::byteSort));
    // The remainder keeps the value inside the four items, so 6 selects item 2.
    pick(Ids::ComboValType, valTypeItems(), b(R::valType) % 4);
    pick(Ids::ComboCheckBytes, CodeLists::checkBytes(), b(R::cmdCrcbytes));
    pick(Ids::ComboChFormat, CodeLists::chFormat(), b(R::chFormat));
    // The check goes with the template whichever list chose it.
    pick(Ids::ComboCheck, CodeLists::check(), b(R::cmdCheck));
    f.text[Ids::TextCheckStart] = checkStartOf(b(R::cmdXieyi), true);

    // Tail and command: characters when every byte can be one.
    const QByteArray tail = runOf(rec, R::tailData, R::kRunLen, b(R::tailLen));
    if (!tail.isEmpty()) {
        const bool chars = runCarries(tail);
        f.toggle[Ids::kToggleTail] = formOf(chars);
        f.text[Ids::TextTail] = runText(tail, chars);
    } else {
        f.text[Ids::TextTail].clear();
    }
    const int pos = b(R::tailPos);
    // Only 1 and 2 are taken over as tail positions; other values give item 0.
    f.list[Ids::ComboTailPos] = CodeLists::tailPos().value(pos == 1 || pos == 2 ? pos : 0);

    const QByteArray cmd = runOf(rec, R::cmdData, R::kCmdDataLen, b(R::cmdLen));
    const bool write = b(R::cmdType) == 1;
    if (!cmd.isEmpty()) {
        const bool chars = runCarries(cmd);
        // The form has to be settled first, because the placeholder is built and compared in it.
        // Its bytes are cut off here since TextDataVal shows them separately.
        const int n = int(cmd.size()) - storedPlaceholderBytes(rec, chars);
        f.toggle[Ids::kToggleCmd] = formOf(chars);
        f.text[Ids::TextCmdStr] = runText(cmd.left(n), chars);
    } else {
        f.text[Ids::TextCmdStr].clear();
    }
    // The placeholder is generated in the form of the command toggle, so it must come after the
    // toggle is set. For an empty command that is the toggle from base.
    f.text[Ids::TextDataVal] =
        write ? WizardFields::dataValText(b(R::valFormat), b(R::valBytes), b(R::valPoint),
                                          f.toggle[Ids::kToggleCmd] != Ids::kAsc)
              : QString();

    f.text[Ids::TextDevName] = name;
    f.devCode = b(R::devCode);
    return f;
}

RowCells cellsFromFields(const Fields &f) {
    RowCells out;
    // Every column starts empty, so a return with a fault hands back a full set of empty cells.
    out.cells = QStringList(ColumnCount, QString());
    auto set = [&](int col, const QString &text) { out.cells[col] = text; };
    auto text = [&](Ids::Text t) { return f.text[t]; };
    auto hexForm = [&](int toggle) { return f.toggle[toggle] != Ids::kAsc; };
    using WizardFields::numberText;

    // The command is checked first: a refused command writes nothing.
    const bool write = ComboIndexOf(CodeLists::dataRW(), f.list[Ids::ComboDataRW]) == 1;
    const bool cmdHex = hexForm(Ids::kToggleCmd);
    const QString s =
        WizardFields::commandWithData(text(Ids::TextCmdStr), text(Ids::TextDataVal), cmdHex, write);
    int cmdLen = 0;
    QString cmdCell;
    if (cmdHex) {
        // No value means that the text, data part included, is not made of hex pieces.
        const std::optional<int> pieces = WizardFields::hexPieceCount(s);
        if (!pieces) {
            out.fault = CommandFault::NotHex;
            return out;
        }
        cmdLen = *pieces;
        cmdCell = cmdLen >= 1 ? singleBlanks(s) : QString();
    } else {
        cmdCell = charRunCell(s, cmdLen);
    }
    // The limit applies to command and placeholder together: 38 command bytes with 4 data bytes
    // make 42 and are refused at a limit of 40.
    if (cmdLen > R::kCmdDataLen) {
        out.fault = CommandFault::TooLong;
        return out;
    }

    // A typed name is written only for a free device; for a known model, or with no name, the text
    // of the model list goes into the cell.
    const QString name = text(Ids::TextDevName);
    set(ColDevName, name.isEmpty() || f.knownModel ? f.list[Ids::ComboDevName] : name);
    set(ColAttr, f.list[Ids::ComboDevType] + QLatin1Char(',') + f.list[Ids::ComboDataRW]);
    set(ColDevChNum, numberText(text(Ids::TextChNum)));
    // In character form "$" becomes "$,A", while a comma is written in hex because it would split
    // the cell. Hex text and empty text pass unchanged.
    auto byteCell = [&](int toggle, Ids::Text t) {
        if (hexForm(toggle) || text(t).isEmpty())
            return text(t);
        if (text(t).startsWith(QLatin1Char(',')))
            return ByteToHex(0x2C);
        return text(t) + kCharMark;
    };
    set(ColPSflg, byteCell(Ids::kTogglePsflg, Ids::TextPsflg));
    set(ColNSflg, byteCell(Ids::kToggleNsflg, Ids::TextNsflg));
    set(ColValPoint, text(Ids::TextValPoint));
    set(ColValType, f.list[Ids::ComboValType]);
    set(ColValStart, text(Ids::TextValStart));
    set(ColValBytes, text(Ids::TextValBytes));
    set(ColValFormat, f.list[Ids::ComboDataFormat]);
    set(ColByteSort, f.list[Ids::ComboByteSort]);
    set(ColValHbit, byteCell(Ids::kToggleMatch, Ids::TextDIValON));
    set(ColValHbit1, byteCell(Ids::kToggleMatch, Ids::TextDIValON1));
    set(ColValLbit, byteCell(Ids::kToggleMatch, Ids::TextDIValOff));
    set(ColValLbit1, byteCell(Ids::kToggleMatch, Ids::TextDIValOff1));
    // The custom protocol carries its check start; without a check it has none, as the
    // table shows such a row ("自定义" alone).
    const QString protocol = f.list[Ids::ComboXieYi];
    // With a check and start 3 the cell reads "自定义,3", and fieldsFromRow recognises the stored
    // start by that comma.
    const bool checked = ComboIndexOf(CodeLists::check(), f.list[Ids::ComboCheck]) != 0;
    set(ColXieYi, protocol == CodeLists::xieYi().at(2) && checked
                      ? protocol + QLatin1Char(',') + text(Ids::TextCheckStart)
                      : protocol);
    set(ColCheck, f.list[Ids::ComboCheck]);
    set(ColCheckBytes, f.list[Ids::ComboCheckBytes]);
    set(ColCrcLen, text(Ids::TextCheckLen));
    set(ColChFormat, f.list[Ids::ComboChFormat]);
    set(ColChStart, numberText(text(Ids::TextChStart)));
    set(ColChBytes, numberText(text(Ids::TextChBytes)));
    QStringList chars;
    bool comma = false;
    for (int k = Ids::TextChChar_0; k <= Ids::TextChChar_7; ++k) {
        chars << f.text[k];
        comma = comma || f.text[k].contains(QLatin1Char(','));
    }
    // One comma among the characters would add a piece to the joined cell, so all eight go out in
    // hex and the mark is dropped. The toggle in the fields is not changed.
    if (!hexForm(Ids::kToggleChChar) && comma) {
        for (QString &c : chars)
            c = ByteToHex(AscToByte(c));
        set(ColChChar, chars.join(QLatin1Char(',')));
    } else {
        set(ColChChar,
            chars.join(QLatin1Char(',')) + (hexForm(Ids::kToggleChChar) ? QString() : kCharMark));
    }

    // A reply: its position as the box shows it, its bytes and their count in the form
    // its toggle shows.
    auto reply = [&](int toggle, Ids::Text data, Ids::Text pos, int posCol, int lenCol,
                     int dataCol) {
        const QString d = text(data);
        const bool hex = hexForm(toggle);
        set(posCol, numberText(text(pos)));
        // Hex text of fewer than two characters holds no full byte and is written as an empty
        // reply with length 0, though its position is kept.
        if (hex ? d.size() < 2 : d.isEmpty()) {
            set(lenCol, QStringLiteral("0"));
            set(dataCol, QString());
            return;
        }
        // The count starts as that of hex text, and charRunCell replaces it for characters. The
        // data cell therefore has to be set before the length cell.
        int n = WizardFields::hexTextByteCount(d);
        set(dataCol, hex ? d : charRunCell(d, n));
        set(lenCol, QString::number(n));
    };
    reply(Ids::kToggleBack, Ids::TextBackData, Ids::TextBackPos, ColBackPos, ColBackLen,
          ColBackData);
    reply(Ids::kToggleBackErr, Ids::TextBackErrData, Ids::TextBackErrPos, ColBackErrPos,
          ColBackErrLen, ColBackErrData);

    const QString tail = text(Ids::TextTail);
    int tailLen = WizardFields::hexTextByteCount(tail);
    // As with the replies, charRunCell corrects tailLen in character form, so both cells that use
    // the length follow this line.
    const QString tailCell = hexForm(Ids::kToggleTail) ? tail : charRunCell(tail, tailLen);
    set(ColTailData, tailLen < 1 ? QString() : tailCell);
    set(ColTailLen, QString::number(tailLen));
    set(ColTailPos, f.list[Ids::ComboTailPos]);

    set(ColCmdData, cmdCell);
    set(ColCmdLen, QString::number(cmdLen));
    set(ColMark, QString());
    return out;
}

} // namespace WizardRow
