/*
 * Supplies the widget-free rules behind the channel editors: a table of editors for each page,
 * correction of typed numbers and SMS texts, and translation between cell texts and recipient or
 * link values. The functions take plain values and return results, with nullopt from clampText and
 * limitSmsText meaning that the text can stay. The only state kept is the table that editorSpecs
 * builds on its first call. Column numbers tie the parts together, so the spec lists and the
 * column functions must change together.
 */
#include "mainwin/channeleditlogic.h"

#include "common/bytes.h"
#include "common/codelists.h"
#include "protocol/channelcodec.h"

#include <algorithm>

namespace ChannelEditLogic {

namespace {

constexpr int kByteMax = 255;

EditorSpec line(int column, const char *name, const char *label, Clamp clamp, const char *design,
                const char *toolTip = "") {
    return EditorSpec{
        column, QString::fromLatin1(name), QString::fromUtf8(label),   EditorType::Line,
        clamp,  QString::fromUtf8(design), QString::fromUtf8(toolTip), {}};
}

// Clamp::None does not leave these texts unlimited: multi-line boxes are cut by limitSmsText
// instead of clampText.
EditorSpec sms(int column, const char *name, const char *label) {
    return EditorSpec{column,
                      QString::fromLatin1(name),
                      QString::fromUtf8(label),
                      EditorType::MultiLine,
                      Clamp::None,
                      QString(),
                      QString(),
                      {}};
}

// The items are kept in the spec because row loading looks a cell's text up in them to find the
// entry to select.
EditorSpec list(int column, const char *name, const char *label, const QStringList &items) {
    return EditorSpec{column,
                      QString::fromLatin1(name),
                      QString::fromUtf8(label),
                      EditorType::List,
                      Clamp::None,
                      QString(),
                      QString(),
                      items};
}

// Columns 9 and 10 of this page belong to the recipient list and the link boxes, so no spec may
// use them.
QVector<EditorSpec> diSpecs() {
    return {
        line(2, "TextKinLvBo", "滤波时间(1-255秒):", Clamp::Byte, "5",
             "输入状态在滤波时间内保持不变，即为有效"),
        line(3, "TextKinGaoBJtimes", "高报警次数(0表示关闭报警):", Clamp::Byte, "0",
             "1-255，0为不启用报警"),
        line(4, "TextKinGaoBJint", "高报警间隔(秒):", Clamp::NotNegative, "60"),
        sms(5, "TextKinGaoBJstring", "高报警内容(长度小于40字节):"),
        line(6, "TextKinDiBJtimes", "低报警次数(0表示关闭报警):", Clamp::Byte, "0"),
        line(7, "TextKinDiBJint", "低报警间隔(秒):", Clamp::NotNegative, "60"),
        sms(8, "TextKinDiBJstring", "低报警内容(长度小于40字节):"),
    };
}

// Columns 5 to 8 must stay four consecutive text boxes in the order min, max, min, max, since a
// type choice fills them by counting up from rangeBoxFirstColumn. Column 17 is the recipient's.
QVector<EditorSpec> aiSpecs() {
    return {
        line(2, "TextAinLvBo", "滤波时间(秒):", Clamp::Byte, "5"),
        list(3, "ComboAinType", "输入类型(电压,电流):", CodeLists::ainType()),
        line(4, "TextAinUpLoadRate", "变化上传波动范围(1～100%):", Clamp::Byte, ""),
        line(5, "TextAinValMin", "实际最小值(0V或 4mA):", Clamp::None, "0"),
        line(6, "TextAinValMax", "实际最大值(10V或 20mA):", Clamp::None, "10"),
        line(7, "TextAinRanMin", "量程最小值(-40℃或 0kpa):", Clamp::None, "0"),
        line(8, "TextAinRanMax", "量程最大值(100℃或 100kpa):", Clamp::None, "10"),
        line(9, "TextAinGaoBJtimes", "高报警次数(1-10):", Clamp::Byte, "0"),
        line(10, "TextAinGaoBJint", "高报警间隔(秒):", Clamp::NotNegative, "60"),
        line(11, "TextAinGaoBJVal", "高报警阈值(上限):", Clamp::None, ""),
        sms(12, "TextAinGaoBJstring", "高报警内容(长度小于40字节):"),
        line(13, "TextAinDiBJtimes", "低报警次数(1-10):", Clamp::Byte, "0"),
        line(14, "TextAinDiBJint", "低报警间隔(秒):", Clamp::NotNegative, "60"),
        line(15, "TextAinDiBJVal", "低报警阈值(下限):", Clamp::None, ""),
        sms(16, "TextAinDiBJstring", "低报警内容(长度小于40字节):"),
    };
}

QVector<EditorSpec> doSpecs() {
    return {
        list(2, "ComboKoutMode", "上电保持(上电输出方式):", CodeLists::koutMode()),
        line(3, "TextKoutPulseTime", "脉冲时间(脉宽,秒):", Clamp::None, "0"),
        sms(4, "TextKoutGaoCMDstring", "指令控制高内容(长度小于40字节):"),
        sms(5, "TextKoutDiCMDstring", "指令控制低内容(长度小于40字节):"),
    };
}

// The type list sits in column 3 as on the AI page, but the four range boxes start one column
// earlier, at 4.
QVector<EditorSpec> aoSpecs() {
    return {
        list(2, "ComboAoutMode", "上电保持(上电输出方式):", CodeLists::aoutMode()),
        list(3, "ComboAoutType", "输出类型(电压,电流):", CodeLists::aoutType()),
        line(4, "TextAoutValMin", "实际最小值(0V或 4mA):", Clamp::None, "0"),
        line(5, "TextAoutValMax", "实际最大值(10V或 20mA):", Clamp::None, "10"),
        line(6, "TextAoutRanMin", "量程最小值(-40℃或 0kpa):", Clamp::None, "0"),
        line(7, "TextAoutRanMax", "量程最大值(100℃或 100kpa):", Clamp::None, "10"),
        line(8, "TextAoutDefaultVal", "上电默认值(量程值):", Clamp::None, "0"),
        line(9, "TextAoutPulseTime", "脉冲时间(脉宽,秒):", Clamp::None, "0"),
        sms(10, "TextAoutCMDstring", "控制指令输出内容(长度小于40字节):"),
    };
}

// Length of the text unit that starts at i: a surrogate pair or CR LF is one unit.
int unitAt(const QString &s, int i) {
    if (i + 1 < s.size()) {
        if (s.at(i).isHighSurrogate() && s.at(i + 1).isLowSurrogate())
            return 2;
        if (s.at(i) == QLatin1Char('\r') && s.at(i + 1) == QLatin1Char('\n'))
            return 2;
    }
    return 1;
}

// Characters a unit takes on the wire: any line end is CR LF.
int unitCost(const QString &s, int i, int n) {
    // A lone LF grows to two characters and CR LF already has two, so both cost 2. The text "a\nb"
    // therefore costs 4 although it holds 3 characters.
    return s.at(i + n - 1) == QLatin1Char('\n') ? 2 : n;
}

// Length of the longest start of s, in whole units, that fits budget wire characters.
int fitPrefix(const QString &s, int budget) {
    int i = 0;
    int cost = 0;
    while (i < s.size()) {
        const int n = unitAt(s, i);
        const int c = unitCost(s, i, n);
        // Stops before the first unit that would overrun, so no pair is split. For "ab\ncd" and a
        // budget of 3, a and b cost 2, the line end would make 4, and the result is 2. The result
        // counts characters of s, not wire characters.
        if (cost + c > budget)
            break;
        cost += c;
        i += n;
    }
    return i;
}

} // namespace

const QVector<EditorSpec> &editorSpecs(ChannelKind k) {
    // Built once and indexed by ChannelKind, so the initialisers must follow the enum's order. The
    // returned reference stays valid until the program ends.
    static const QVector<EditorSpec> specs[kChannelKinds] = {diSpecs(), aiSpecs(), doSpecs(),
                                                             aoSpecs()};
    return specs[k];
}

std::optional<QString> clampText(Clamp clamp, const QString &text) {
    if (clamp == Clamp::None)
        return std::nullopt;
    const double v = LeadingNumber(text);
    // The upper limit applies to Byte alone: "300" becomes "255" there but stays under
    // NotNegative, while "-3" becomes "0" under both. A corrected text passes unchanged when
    // checked again, which ends the chain of change signals in the editors.
    if (clamp == Clamp::Byte && v > kByteMax)
        return QString::number(kByteMax);
    if (v < 0)
        return QStringLiteral("0");
    return std::nullopt;
}

int wireLength(const QString &text) {
    return int(ChannelCodec::toWireText(text).size());
}

std::optional<LimitedText> limitSmsText(const QString &text, int cursor) {
    if (wireLength(text) <= kSmsMaxChars)
        return std::nullopt;
    // The caller's position is forced into the text first, so a negative or too large cursor
    // cannot break the split below.
    int cur = std::clamp(cursor, 0, int(text.size()));
    // A cursor inside a unit counts as after it.
    if (cur > 0 && cur < text.size() && unitAt(text, cur - 1) == 2)
        ++cur;
    const QString prefix = text.left(cur);
    const QString suffix = text.mid(cur);
    LimitedText out;
    const int suffixCost = wireLength(suffix);
    if (suffixCost <= kSmsMaxChars) {
        // The text after the cursor is kept whole and the part before it gets what is left. With a
        // limit of 24, 26 plain letters and the cursor at 10, the suffix costs 16, the prefix
        // keeps 8, and the cursor moves to 8.
        const int keep = fitPrefix(prefix, kSmsMaxChars - suffixCost);
        out.text = prefix.left(keep) + suffix;
        out.cursor = keep;
    } else {
        // The suffix alone is too long, so the whole prefix goes and the suffix loses its end.
        // With 30 letters and the cursor at 2, the first 24 of the remaining 28 stay.
        out.text = suffix.left(fitPrefix(suffix, kSmsMaxChars));
        out.cursor = 0;
    }
    // A CR left before the cut and an LF after it join into one line end; cut on.
    while (wireLength(out.text) > kSmsMaxChars) {
        out.text.chop(1);
        out.cursor = std::min(out.cursor, int(out.text.size()));
    }
    return out;
}

QStringList rangeBoxTexts(int typeEntry) {
    // Any index other than 1, including -1 for no selection, gives the 10 defaults.
    const QString top = typeEntry == 1 ? QStringLiteral("20") : QStringLiteral("10");
    return {QStringLiteral("0"), top, QStringLiteral("0"), top};
}

int rangeBoxFirstColumn(ChannelKind k) {
    return k == KindAI ? 5 : k == KindAO ? 4 : -1;
}

int typeColumn(ChannelKind k) {
    return k == KindAI || k == KindAO ? 3 : -1;
}

int recipientColumn(ChannelKind k) {
    return k == KindDI ? 9 : k == KindAI ? 17 : -1;
}

std::int32_t phoneMaskOfCell(const QString &cell) {
    // An unreadable or empty cell thus counts as 0, which recipientEntryOfMask shows as
    // RecipientSender.
    return TextToLong(cell).value_or(0);
}

RecipientEntry recipientEntryOfMask(std::int32_t mask) {
    if (mask == 0)
        return RecipientSender;
    return mask == kWholePhoneTable ? RecipientWholeTable : RecipientChosen;
}

QString recipientPickerCaption(int kind) {
    return kind == KindDI ? QStringLiteral("选择号码 - 短信报警 - 开关量")
                          : QStringLiteral("选择号码 - 短信报警 - 模拟量");
}

OutputLink outputLinkOfCell(const QString &cell) {
    OutputLink link;
    link.linked = cell.startsWith(QStringLiteral("是"));
    // A bare "是" is linked with mask 0. "是,5" gives mask 5, bits 0 and 2, which are DO channels 1
    // and 3; "是,300" keeps the low eight bits, 44.
    if (cell.startsWith(QStringLiteral("是,")))
        link.mask = TextToLong(cell.mid(2)).value_or(0) & 0xFF;
    return link;
}

QString outputLinkCellText(const OutputLink &link) {
    // The mask is dropped when the link is off, so ticked channel boxes leave no trace in the
    // cell.
    return link.linked ? QStringLiteral("是,") + QString::number(link.mask) : QString();
}

} // namespace ChannelEditLogic
