/*
 * Translates between one device record and one row of a text grid: Grid2xToBytes builds the record
 * from the cells, and Grid2x_Update fills the cells from a received record. Both rely on the
 * DevCells conversions, which come mostly in pairs, one for each direction. A cell that may hold
 * hex or characters marks the character form with a last piece "A" after a comma, so a comma
 * inside the data has to be shown as hex. Neither direction reports an error; short input is
 * filled up with zeros, and the list texts must be the same both ways because the record stores
 * only positions.
 */
#include "protocol/devrecord.h"

#include "common/bytes.h"
#include "common/codelists.h"

#include <algorithm>

namespace {

constexpr char kCharMark[] = "A"; // last piece of a cell in character form
constexpr std::uint8_t kComma = 0x2C;

// Splits a cell into its pieces: an empty cell has none.
QStringList pieces(const QString &text) {
    // Splitting an empty string would give one empty piece, and callers could not tell an empty
    // cell from a filled one.
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char(','));
}

// Reading outside the array gives 0 instead of failing, and the cast keeps bytes from 0x80 up
// positive where char is signed.
std::uint8_t at(const QByteArray &a, int i) {
    return i >= 0 && i < a.size() ? static_cast<std::uint8_t>(a[i]) : 0;
}

// A byte the character form can carry: printable, and not the piece separator.
bool isCellChar(std::uint8_t b) {
    // A blank (32) fails the test and is therefore shown as hex, as is the comma (44).
    return b >= 33 && b <= 127 && b != kComma;
}

// Hex tokens separated by blanks, cut to width; all 0 when HexStrToBytes refuses.
QByteArray hexTokensToField(const QString &text, int width) {
    QByteArray field(width, '\0');
    QByteArray tmp(text.size() + 1, '\0'); // one slot per possible token
    if (HexStrToBytes(text, tmp) == 0)
        return field;
    // The copy is bounded by both sizes: a long text is cut to the field, and bytes the source
    // does not reach keep their 0.
    std::copy_n(tmp.constData(), std::min<qsizetype>(width, tmp.size()), field.data());
    return field;
}

QByteArray charsToField(const QString &text, int width) {
    QByteArray field(width, '\0');
    QByteArray tmp(text.size(), '\0');
    const int n = StrToAnsiBytes(text, tmp);
    // Only the n bytes reported by the conversion are copied, so the rest of the field stays 0 and
    // longer text is cut to width.
    std::copy_n(tmp.constData(), std::min(width, n), field.data());
    return field;
}

// Overwrites in place without a bounds check, so offset plus the field's size must lie within rec.
// Callers meet this by passing fields of a fixed width.
void putRun(QByteArray &rec, int offset, const QByteArray &field) {
    std::copy(field.begin(), field.end(), rec.begin() + offset);
}

struct ColumnInfo {
    QString header;
    Qt::Alignment align;
};

// The position in this list is the grid column number, used by both headerTexts and alignment.
// Inserting or moving an entry shifts its header and alignment together, but the Col indexes used
// by the encoder and decoder have to be changed to match.
const QList<ColumnInfo> &columns() {
    const Qt::Alignment L = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment C = Qt::AlignHCenter | Qt::AlignVCenter;
    const Qt::Alignment R = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment N = L; // alignment not set: the grid's general (left) alignment
    static const QList<ColumnInfo> cols{
        {QString(), L},
        {QStringLiteral("设备号"), L},
        {QStringLiteral("设备名称"), L},
        {QStringLiteral("属性"), L},
        {QStringLiteral("设备通道数"), C},
        {QStringLiteral("正数符号"), L},
        {QStringLiteral("负数符号"), L},
        {QStringLiteral("小数位数"), C},
        {QStringLiteral("数值类型"), L},
        {QStringLiteral("数值位置"), C},
        {QStringLiteral("数值长度"), C},
        {QStringLiteral("数据格式"), L},
        {QStringLiteral("字节排序"), L},
        {QStringLiteral("开关量H 取值1"), R},
        {QStringLiteral("开关量H 取值2"), R},
        {QStringLiteral("开关量L 取值1"), R},
        {QStringLiteral("开关量L 取值2"), R},
        {QStringLiteral("通信协议/校验开始"), L},
        {QStringLiteral("校验方式"), L},
        {QStringLiteral("校验字节数"), C},
        {QStringLiteral("校验长度"), C},
        {QStringLiteral("通道号格式"), L},
        {QStringLiteral("通道号起始位置"), C},
        {QStringLiteral("通道号字节数"), C},
        {QStringLiteral("通道号特殊字符"), L},
        {QStringLiteral("返回正确数据起始位置"), R},
        {QStringLiteral("返回正确数据长度"), R},
        {QStringLiteral("返回错误数据起始位置"), R},
        {QStringLiteral("返回错误数据长度"), R},
        {QStringLiteral("数据尾巴长度"), C},
        {QStringLiteral("数据尾巴位置"), C},
        {QStringLiteral("正确的数据内容"), L},
        {QStringLiteral("错误的数据内容"), L},
        {QStringLiteral("尾巴的内容"), L},
        {QStringLiteral("指令长度"), C},
        {QStringLiteral("采集指令"), L},
        {QStringLiteral("devCode"), N},
    };
    return cols;
}

} // namespace

// --- DeviceTable ---------------------------------------------------------------------

namespace DeviceTable {

const QStringList &headerTexts() {
    // Built on the first call and kept, so the returned reference stays valid for the rest of the
    // run.
    static const QStringList texts = [] {
        QStringList t;
        for (const ColumnInfo &c : columns())
            t << c.header;
        return t;
    }();
    return texts;
}

Qt::Alignment alignment(int col) {
    // A column outside the list gets the left alignment instead of an invalid access.
    if (col < 0 || col >= columns().size())
        return Qt::AlignLeft | Qt::AlignVCenter;
    return columns()[col].align;
}

// Grid rows start at 1 below the header but labels start at 0, so row 1 reads "DEV0".
QString devNoLabel(int row) {
    return QStringLiteral("DEV") + QString::number(row - 1);
}

QString otherDeviceName() {
    return QStringLiteral("其它设备");
}

} // namespace DeviceTable

// --- Cell forms ----------------------------------------------------------------------

namespace DevCells {

std::uint8_t numberCellToByte(const QString &text) {
    return ValToByte(text);
}

QString numberCell(std::uint8_t value) {
    return QString::number(value);
}

// The byte is the item's position in the list, so the order of the list is part of the record
// format: moving an item changes what is sent for the same text.
std::uint8_t listCellToByte(const QString &text, const QStringList &items) {
    return static_cast<std::uint8_t>(ComboIndexOf(items, text));
}

QString listCell(const QStringList &items, int index) {
    return ComboItemText(items, index);
}

std::uint8_t byteCellToByte(const QString &text) {
    const QStringList p = pieces(text);
    if (p.isEmpty())
        return 0;
    // The mark counts only as the second piece. "A" alone is therefore read as a hex value, while
    // "A,A" is the character A.
    if (p.size() >= 2 && p[1] == QLatin1String(kCharMark))
        return AscToByte(p[0]);
    return HexToByte(p[0]);
}

QString byteCellHex(std::uint8_t b) {
    return ByteToHex(b);
}

QString byteCellChar(std::uint8_t b) {
    // An empty cell stands for 0 here, and byteCellToByte turns it back into 0.
    if (b == 0)
        return QString();
    if (!isCellChar(b))
        return ByteToHex(b); // the comma and unprintable bytes stay readable back as hex
    return ByteToCharOrHex(b);
}

QByteArray chCharCellToBytes(const QString &text) {
    QByteArray out(DevRecord::kChCharLen, '\0');
    const QStringList p = pieces(text);
    // Eight characters and the mark make nine pieces; any other count is read as hex. Missing
    // pieces leave their bytes at 0, and pieces beyond the field are ignored.
    const bool chars = p.size() == 9 && p[8] == QLatin1String(kCharMark);
    for (int k = 0; k < std::min<qsizetype>(p.size(), DevRecord::kChCharLen); ++k)
        out[k] = static_cast<char>(chars ? AscToByte(p[k]) : HexToByte(p[k]));
    return out;
}

QString chCharCellHex(const QByteArray &chars8) {
    QStringList p;
    // Writes a token for each position even when the input is shorter, since at() supplies 0 for
    // absent bytes.
    for (int k = 0; k < DevRecord::kChCharLen; ++k)
        p << ByteToHex(at(chars8, k));
    return p.join(QLatin1Char(','));
}

QString chCharCellChar(const QByteArray &chars8) {
    QStringList p;
    for (int k = 0; k < DevRecord::kChCharLen; ++k) {
        const std::uint8_t b = at(chars8, k);
        // One such byte turns the whole cell to hex, because the single mark at the end applies to
        // every piece and the two forms cannot be mixed. A 0 does not force this.
        if (b != 0 && !isCellChar(b))
            return chCharCellHex(chars8); // a character the cell cannot carry
        p << PrintableChar(b);
    }
    p << QLatin1String(kCharMark);
    return p.join(QLatin1Char(','));
}

// Hex bytes are separated by blanks and so form a single piece, while "OK,A" has two and is taken
// as the characters O and K followed by zeros up to width.
QByteArray byteStringCellToBytes(const QString &text, int width) {
    const QStringList p = pieces(text);
    if (p.isEmpty())
        return QByteArray(width, '\0');
    if (p.size() == 1)
        return hexTokensToField(p[0], width);
    if (p[1] == QLatin1String(kCharMark))
        return charsToField(p[0], width);
    // A second piece other than the mark is ignored and the first is read as hex.
    return hexTokensToField(p[0], width);
}

QString byteStringCellHex(const QByteArray &run, int n) {
    return BytesToHexStr(run, n);
}

QString byteStringCellCharsOrHex(const QByteArray &run, int n) {
    // A comma would split the text on the way back: the bytes 31 2C 32 shown as "1,2" would be
    // read as the two pieces "1" and "2". Only the first n bytes are checked, as only they are
    // shown.
    if (run.left(n).contains(static_cast<char>(kComma)))
        return BytesToHexStr(run, n);
    return BytesToCharsOrHex(run, n);
}

void attrCellToBytes(const QString &text, std::uint8_t &devType, std::uint8_t &cmdType) {
    const int comma = text.indexOf(QLatin1Char(','));
    // Without a comma the cell names just the device type, and cmdType is set to 0 so that both
    // outputs have a value on each path.
    if (comma < 0) {
        devType = listCellToByte(text, CodeLists::devType());
        cmdType = 0;
        return;
    }
    const QStringList p = text.split(QLatin1Char(','));
    devType = listCellToByte(p[0], CodeLists::devType());
    // The comma found above guarantees a second piece.
    cmdType = listCellToByte(p[1], CodeLists::dataRW());
}

QString attrCell(std::uint8_t devType, std::uint8_t cmdType) {
    return ComboItemText(CodeLists::devType(), devType) + QLatin1Char(',') +
           ComboItemText(CodeLists::dataRW(), cmdType);
}

std::uint8_t protocolCellToByte(const QString &text) {
    const QStringList p = pieces(text);
    if (p.isEmpty())
        return 0;
    const int protocol = ComboIndexOf(CodeLists::xieYi(), p[0]);
    if (p.size() == 1)
        return static_cast<std::uint8_t>(protocol);
    // One byte carries both the protocol and the start of the check. For the custom protocol at
    // position 2 with start 5, the byte is 7, and protocolCell recovers 7 - 2 = 5.
    return static_cast<std::uint8_t>((protocol + ValToByte(p[1])) % 256);
}

QString protocolCell(std::uint8_t cmdXieyi, std::uint8_t cmdCheck) {
    // Values 0 and 1 are list positions; from 2 up the value means the custom protocol plus a
    // start offset.
    if (cmdXieyi < 2)
        return ComboItemText(CodeLists::xieYi(), cmdXieyi);
    const QString custom = ComboItemText(CodeLists::xieYi(), 2);
    if (cmdCheck == 0)
        return custom; // the check start only matters with a check
    return custom + QLatin1Char(',') + QString::number(cmdXieyi - 2);
}

std::uint8_t devCodeCellToByte(const QString &text) {
    const std::optional<std::int32_t> v = TextToLong(text);
    // A number outside the byte range becomes 0 and is not wrapped: 300 gives 0, where a plain
    // cast would give 44.
    if (!v || *v < 0 || *v > 255)
        return 0;
    return static_cast<std::uint8_t>(*v);
}

} // namespace DevCells

// --- Encoder -------------------------------------------------------------------------

QByteArray Grid2xToBytes(const GridModel &grid, int row, const QStringList &comboDevName) {
    using namespace DevCells;
    using namespace DeviceTable;
    using R = DevRecord;
    // Filled with zeros first, so a byte that no statement below sets goes out as 0.
    QByteArray rec(R::kSize, '\0');
    auto cell = [&](int col) { return grid.text(row, col); };
    auto put = [&](int offset, std::uint8_t b) { rec[offset] = static_cast<char>(b); };

    std::uint8_t devType = 0;
    std::uint8_t cmdType = 0;
    // One cell supplies two bytes of the record, so it is split once here and the results are
    // placed at their own offsets further down.
    attrCellToBytes(cell(ColAttr), devType, cmdType);

    put(R::pSflg, byteCellToByte(cell(ColPSflg)));
    put(R::nSflg, byteCellToByte(cell(ColNSflg)));
    put(R::valPoint, numberCellToByte(cell(ColValPoint).left(1))); // one digit 0..4
    put(R::valType, listCellToByte(cell(ColValType), CodeLists::valType()));
    put(R::valStart, numberCellToByte(cell(ColValStart)));
    put(R::valBytes, numberCellToByte(cell(ColValBytes)));
    put(R::valFormat, listCellToByte(cell(ColValFormat), CodeLists::dataFormat()));
    put(R::byteSort, listCellToByte(cell(ColByteSort), CodeLists::byteSort()));
    put(R::valHbit, byteCellToByte(cell(ColValHbit)));
    put(R::valHbit1, byteCellToByte(cell(ColValHbit1)));
    put(R::valLbit, byteCellToByte(cell(ColValLbit)));
    put(R::valLbit1, byteCellToByte(cell(ColValLbit1)));
    put(R::cmdXieyi, protocolCellToByte(cell(ColXieYi)));
    put(R::cmdCheck, listCellToByte(cell(ColCheck), CodeLists::check()));
    put(R::cmdCrcbytes, listCellToByte(cell(ColCheckBytes), CodeLists::checkBytes()));
    put(R::cmdCrclen, numberCellToByte(cell(ColCrcLen)));
    put(R::devChNum, numberCellToByte(cell(ColDevChNum)));
    put(R::chFormat, listCellToByte(cell(ColChFormat), CodeLists::chFormat()));
    put(R::chStart, numberCellToByte(cell(ColChStart)));
    put(R::chBytes, numberCellToByte(cell(ColChBytes)));
    put(R::backPos, numberCellToByte(cell(ColBackPos)));
    put(R::backLen, numberCellToByte(cell(ColBackLen)));
    put(R::backErrPos, numberCellToByte(cell(ColBackErrPos)));
    put(R::backErrLen, numberCellToByte(cell(ColBackErrLen)));
    put(R::tailLen, numberCellToByte(cell(ColTailLen)));
    put(R::tailPos, listCellToByte(cell(ColTailPos), CodeLists::tailPos()));
    put(R::devType, devType);
    // The position in comboDevName is stored, not the name, so the decoder must be given the same
    // list or the number will name another device.
    put(R::devSn, listCellToByte(cell(ColDevName), comboDevName));
    putRun(rec, R::chChar, chCharCellToBytes(cell(ColChChar)));
    // The counts come from their own cells, never from the runs.
    putRun(rec, R::backData, byteStringCellToBytes(cell(ColBackData), R::kRunLen));
    putRun(rec, R::backErrData, byteStringCellToBytes(cell(ColBackErrData), R::kRunLen));
    putRun(rec, R::tailData, byteStringCellToBytes(cell(ColTailData), R::kRunLen));
    put(R::cmdLen, numberCellToByte(cell(ColCmdLen)));
    put(R::cmdType, cmdType);
    // Taken from its own column; the decoder uses this code to look up a user's device name when
    // devSn is 0.
    put(R::devCode, devCodeCellToByte(cell(ColDevCode)));
    // R::reserved stays 0.
    putRun(rec, R::cmdData, byteStringCellToBytes(cell(ColCmdData), R::kCmdDataLen));
    return rec;
}

// --- Decoder -------------------------------------------------------------------------

void Grid2x_Update(GridModel &grid, int row, const QByteArray &record,
                   const QStringList &comboDevName, const UserDevNameLookup &getUserDevName) {
    using namespace DevCells;
    using namespace DeviceTable;
    using R = DevRecord;
    // Row 0 holds the headers and must not be overwritten by a record.
    if (row < 1)
        return;
    // Cutting and then padding to the fixed size lets the reads below use the offsets without
    // checking the length; fields absent from a short record decode as 0.
    QByteArray r = record.left(R::kSize);
    r.resize(R::kSize, '\0');
    auto b = [&](int offset) { return at(r, offset); };
    auto set = [&](int col, const QString &text) { grid.setText(row, col, text); };
    auto num = [&](int col, int offset) { set(col, numberCell(b(offset))); };
    // First n bytes of a run, or nothing when the count exceeds the field.
    auto run = [&](int offset, int width, int n) {
        // A count larger than the field yields an empty run, not a shortened one, although the
        // count's own cell still shows the received number.
        return n <= width ? r.mid(offset, n) : QByteArray();
    };

    // The grid only grows: row 5 in a grid of three rows makes it six rows, and later rows already
    // present are kept.
    if (row >= grid.rows())
        grid.setRows(row + 1);

    grid.setSelectionMode(GridModel::SelectionMode::ByRow);
    grid.setFocusRect(true);
    grid.setHighlight(true);
    // The received row becomes the current one and is selected from ColDevNo to the last column,
    // so an earlier selection in the grid is lost.
    grid.setRow(row);
    grid.setCol(ColDevNo);
    grid.setColSel(grid.cols() - 1);

    set(ColDevNo, devNoLabel(row));

    const std::uint8_t devSn = b(R::devSn);
    QString name;
    if (devSn != 0) {
        name = ComboItemText(comboDevName, devSn);
    } else {
        // With devSn 0 the name is looked up by devCode. If there is no lookup or it finds
        // nothing, the first list entry is used, and the fixed name only when the list is empty.
        if (getUserDevName)
            name = getUserDevName(b(R::devCode));
        if (name.isEmpty())
            name = comboDevName.isEmpty() ? otherDeviceName() : comboDevName.first();
    }
    set(ColDevName, name);

    set(ColAttr, attrCell(b(R::devType), b(R::cmdType)));
    num(ColDevChNum, R::devChNum);

    // One format byte selects hex or characters for the byte cells, the channel characters and the
    // data runs, so it is read before any of them is written.
    const bool chars = R::isCharFormat(b(R::valFormat));
    auto byteCell = [&](int col, int offset) {
        set(col, chars ? byteCellChar(b(offset)) : byteCellHex(b(offset)));
    };
    auto runCell = [&](int col, int offset, int width, int countOffset) {
        const QByteArray bytes = run(offset, width, b(countOffset));
        // The length comes from the extracted run and not from the count byte, so a rejected count
        // gives 0 and the text conversion does not read past the data.
        const int n = static_cast<int>(bytes.size());
        set(col, chars ? byteStringCellCharsOrHex(bytes, n) : byteStringCellHex(bytes, n));
    };

    byteCell(ColPSflg, R::pSflg);
    byteCell(ColNSflg, R::nSflg);
    byteCell(ColValHbit, R::valHbit);
    byteCell(ColValHbit1, R::valHbit1);
    byteCell(ColValLbit, R::valLbit);
    byteCell(ColValLbit1, R::valLbit1);
    const QByteArray chChar = r.mid(R::chChar, R::kChCharLen);
    set(ColChChar, chars ? chCharCellChar(chChar) : chCharCellHex(chChar));
    num(ColBackPos, R::backPos);
    num(ColBackLen, R::backLen);
    num(ColBackErrPos, R::backErrPos);
    num(ColBackErrLen, R::backErrLen);
    // The length cell and the data cell draw on the same count byte: with a count of 3 only three
    // bytes appear, even if later bytes in the field are not 0.
    runCell(ColBackData, R::backData, R::kRunLen, R::backLen);
    runCell(ColBackErrData, R::backErrData, R::kRunLen, R::backErrLen);
    runCell(ColCmdData, R::cmdData, R::kCmdDataLen, R::cmdLen);

    num(ColValPoint, R::valPoint);
    set(ColValType, listCell(CodeLists::valType(), b(R::valType)));
    num(ColValStart, R::valStart);
    num(ColValBytes, R::valBytes);
    set(ColValFormat, listCell(CodeLists::dataFormat(), b(R::valFormat)));
    set(ColByteSort, listCell(CodeLists::byteSort(), b(R::byteSort)));

    set(ColXieYi, protocolCell(b(R::cmdXieyi), b(R::cmdCheck)));

    set(ColCheck, listCell(CodeLists::check(), b(R::cmdCheck)));
    set(ColCheckBytes, listCell(CodeLists::checkBytes(), b(R::cmdCrcbytes)));
    num(ColCrcLen, R::cmdCrclen);
    set(ColChFormat, listCell(CodeLists::chFormat(), b(R::chFormat)));
    num(ColChStart, R::chStart);
    num(ColChBytes, R::chBytes);
    num(ColTailLen, R::tailLen);
    set(ColTailPos, listCell(CodeLists::tailPos(), b(R::tailPos)));
    // The tail shows as characters where it can, whatever the data format.
    const QByteArray tail = run(R::tailData, R::kRunLen, b(R::tailLen));
    set(ColTailData, byteStringCellCharsOrHex(tail, static_cast<int>(tail.size())));
    num(ColCmdLen, R::cmdLen);
    // Written however the name was found, so that encoding the row again has a code to read.
    num(ColDevCode, R::devCode);
}
