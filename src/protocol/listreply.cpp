/*
 * Takes labelled values out of a reply text and writes them to the settings fields. One cursor
 * runs forward through the text: a label that is found moves it to the start of its value, a
 * missing one leaves it where it was. The blocks must therefore stand in the order of the labels
 * in the text, as a label behind the cursor is not found any more. A value ends at the line end, a
 * fixed gap before the next label, or after a fixed number of characters. Fields are written as
 * the text is read, and a number that does not convert ends the run at once.
 */
#include "protocol/listreply.h"

#include "common/bytes.h"
#include "common/codelists.h"
#include "protocol/textcommands.h"

#include <cmath>
#include <optional>

using namespace SettingNames;

namespace {

// A value that ends before a following label stops this many characters short of it.
constexpr int kGapBeforeLabel = 6;
// Three characters for "ON " and the seven of kRemoteNumberChars; the two change together.
constexpr int kRemoteModeChars = 10;
constexpr int kRemoteNumberChars = 7;   // after "ON "
constexpr int kModbusAddressIndex = 11; // the address after "Modbus RTU "
// Both bounds are included. The space, 32, lies just below and is dropped.
constexpr char16_t kFirstPrintable = 33;
constexpr char16_t kLastPrintable = 127;

const QString kLineEnd = QStringLiteral("\r\n");

// The cursor over the reply text. Only find() moves it, so the value readers can be tried one
// after the other on the same value.
class ListText {
public:
    explicit ListText(const QString &text) : m_text(text) {}

    // Finds the label from the start position; when found, the start position moves to the
    // first character of its value.
    bool find(const QString &label) {
        const qsizetype p = m_text.indexOf(label, m_start);
        if (p < 0)
            return false;
        m_start = p + label.size();
        return true;
    }
    // The value to the next CR LF; nullopt when it would be empty or there is no CR LF.
    std::optional<QString> toLineEnd() const {
        const qsizetype e = m_text.indexOf(kLineEnd, m_start);
        // Covers both cases: -1 when no line end follows, and a line end right at the cursor,
        // which means an empty value.
        if (e <= m_start)
            return std::nullopt;
        return m_text.mid(m_start, e - m_start);
    }
    // The value up to kGapBeforeLabel characters before the next label; nullopt when the
    // label is missing or the value would be empty (and not allowed to be).
    std::optional<QString> before(const QString &label, bool emptyCounts = false) const {
        const qsizetype p = m_text.indexOf(label, m_start);
        if (p < 0)
            return std::nullopt;
        // With the cursor at 20 and the next label at 31, the value has 31 - 6 - 20 = 5
        // characters. A label closer than the gap gives a negative length, which is refused.
        const qsizetype n = p - kGapBeforeLabel - m_start;
        if (n < 0 || (n == 0 && !emptyCounts))
            return std::nullopt;
        return m_text.mid(m_start, n);
    }
    // Near the end of the text the result is shorter than n, so callers compare the content and do
    // not index into it.
    QString chars(int n) const { return m_text.mid(m_start, n); }
    qsizetype start() const { return m_start; }
    qsizetype indexOf(const QString &s) const { return m_text.indexOf(s, m_start); }

private:
    // A reference, not a copy: the text must outlive this object.
    const QString &m_text;
    qsizetype m_start = 0;
};

// Decimal text of the value's number; nullopt when it does not convert.
std::optional<QString> numberOf(const QString &value) {
    const double v = LeadingNumber(value);
    // NaN and infinity both count as not converted.
    if (!std::isfinite(v))
        return std::nullopt;
    return NumberText(v);
}

QString printableOnly(const QString &s) {
    QString out;
    for (QChar c : s) {
        if (c.unicode() >= kFirstPrintable && c.unicode() <= kLastPrintable)
            out += c;
    }
    return out;
}

} // namespace

bool ParseListReply(const QString &text, SettingFields &fields) {
    ListText list(text);

    if (list.find(QStringLiteral("SIM卡号:"))) {
        // The cleaning drops spaces, line ends and Chinese characters that lie between the two
        // labels.
        if (const auto v = list.before(QStringLiteral("云用户名:")))
            fields.setText(textDtuSet(0), printableOnly(*v));
    }
    if (list.find(QStringLiteral("远传接口:"))) {
        const qsizetype report = list.indexOf(QStringLiteral("DTU工作状态报告:"));
        // The value itself has no end mark that is tested; the distance to the report label shows
        // that there is one. A label 7 characters on is accepted, one 6 characters on means an
        // empty value.
        if (report >= 0 && report - list.start() > kGapBeforeLabel)
            NetModeToCombo(list.chars(3), fields);
    }
    if (list.find(QStringLiteral("串口波特率:"))) {
        if (const auto v = list.before(QStringLiteral("串口数据位:")))
            fields.setCurrentIndex(comboCom(0), ComboIndexOf(SettingLists::baudRates(), *v));
    }
    if (list.find(QStringLiteral("串口数据位:"))) {
        const QString v = list.chars(1);
        if (v == QLatin1String("8"))
            fields.setCurrentIndex(comboCom(1), 0);
        else if (v == QLatin1String("9"))
            fields.setCurrentIndex(comboCom(1), 1);
    }
    if (list.find(QStringLiteral("串口效验位:"))) {
        const QString v = list.chars(3);
        // Three letters are compared, so a longer word such as "EVEN" matches too. Other text
        // leaves the field alone. The combo numbers do not follow the text: parity is comboCom(3),
        // the stop bits read next are comboCom(2).
        if (v == QLatin1String("EVE"))
            fields.setCurrentIndex(comboCom(3), 1);
        else if (v == QLatin1String("ODD"))
            fields.setCurrentIndex(comboCom(3), 2);
        else if (v == QLatin1String("NON"))
            fields.setCurrentIndex(comboCom(3), 0);
    }
    if (list.find(QStringLiteral("串口停止位:"))) {
        const QString v = list.chars(1);
        if (v == QLatin1String("1"))
            fields.setCurrentIndex(comboCom(2), 0);
        else if (v == QLatin1String("2"))
            fields.setCurrentIndex(comboCom(2), 1);
    }
    if (list.find(QStringLiteral("主服务器:"))) {
        // Once the first label is found the second is not tried, even if no value could be taken
        // here.
        if (const auto v = list.before(QStringLiteral("备用服务器:")))
            fields.setText(textNet(0), *v);
    } else if (list.find(QStringLiteral("远程服务器:"))) {
        if (const auto v = list.toLineEnd())
            fields.setText(textNet(0), *v);
    }
    // The second label is searched only if the first is missing, and from the same place, since a
    // failed find() does not move the cursor.
    if (list.find(QStringLiteral("主端口:")) || list.find(QStringLiteral("远程端口:"))) {
        if (const auto v = list.toLineEnd())
            fields.setText(textNet(1), *v);
    }
    if (list.find(QStringLiteral("GPRS接入方式:")) || list.find(QStringLiteral("远程接入方式:"))) {
        // Without a line end the value stops short of the next label.
        std::optional<QString> v = list.toLineEnd();
        // toLineEnd() also gives nothing for an empty line. With true an empty value counts, so
        // the combo is then set from an empty text instead of keeping its old index.
        if (!v)
            v = list.before(QStringLiteral("激活信道"), true);
        if (v)
            fields.setCurrentIndex(comboNet(2), ComboIndexOf(SettingLists::accessModes(), *v));
    }

    struct TextRow {
        const char16_t *label;
        QString box;
    };
    // The rows stand in text order, because each search starts after the last label found. "用户名:"
    // is also the tail of "云用户名:", so the cursor must be past that label by then.
    const TextRow textRows[] = {
        {u"心跳报告时间间隔:", textNet(8)},
        {u"重连时间间隔:", textNet(7)},
        {u"最后包空闲时间:", textComLpit()},
        {u"接入点名称:", textNet(4)},
        {u"用户名:", textNet(5)},
        {u"密码:", textNet(6)},
    };
    for (const TextRow &row : textRows) {
        if (list.find(QString::fromUtf16(row.label))) {
            if (const auto v = list.toLineEnd())
                fields.setText(row.box, *v);
        }
    }

    if (list.find(QStringLiteral("短信功能:"))) {
        if (const auto v = list.toLineEnd()) {
            if (*v == QLatin1String("YES"))
                fields.setCurrentIndex(comboDtuSet(1), 1);
            else if (*v == QLatin1String("ALM&CTL"))
                fields.setCurrentIndex(comboDtuSet(1), 2);
            else if (*v == QLatin1String("OFF"))
                fields.setCurrentIndex(comboDtuSet(1), 0);
        }
    }
    if (list.find(QStringLiteral("Ovra模式:"))) {
        if (const auto v = list.toLineEnd()) {
            // "Modbus RTU 01" puts "01" in the box; a text with neither beginning leaves it as it
            // was.
            if (v->startsWith(QLatin1String("Modbus RTU ")))
                fields.setText(textDtuSet(2), v->mid(kModbusAddressIndex, 2));
            else if (v->startsWith(QLatin1String("OFF")))
                fields.setText(textDtuSet(2), QStringLiteral("OFF"));
        }
    }

    // The two spaces in some labels are part of the match.
    const TextRow numberRows[] = {
        {u"开入地址  :", textDtuSet(4)}, {u"模拟入地址:", textDtuSet(5)},
        {u"开出地址  :", textDtuSet(6)}, {u"模拟出地址:", textDtuSet(7)},
        {u"外挂设备数:", textDtuSet(8)},
    };
    for (const TextRow &row : numberRows) {
        if (list.find(QString::fromUtf16(row.label))) {
            if (const auto v = list.toLineEnd()) {
                const std::optional<QString> number = numberOf(*v);
                // Ends the whole run: the later rows, the remote mode and both topic fields stay
                // untouched.
                if (!number)
                    return false;
                fields.setText(row.box, *number);
            }
        }
    }

    if (list.find(QStringLiteral("遥控模式:"))) {
        const QString v = list.chars(kRemoteModeChars);
        if (v.startsWith(QLatin1String("ON"))) {
            // For "ON 5,30" the digits begin with "5,30"; the comma is at index 1, so the time-out
            // is read from "30" on. Without a comma the time-out field keeps its value.
            const QString digits = v.mid(3, kRemoteNumberChars);
            const std::optional<QString> mode = numberOf(digits);
            if (!mode)
                return false;
            fields.setText(textDtuSet(3), QStringLiteral("ON ") + *mode);
            const qsizetype comma = digits.indexOf(QLatin1Char(','));
            if (comma >= 0) {
                const std::optional<QString> timeout = numberOf(digits.mid(comma + 1));
                if (!timeout)
                    return false;
                fields.setText(textDtuSet(1), *timeout);
            }
        } else {
            // Anything that does not begin with "ON" is shown as OFF.
            fields.setText(textDtuSet(3), QStringLiteral("OFF"));
        }
    }
    if (list.find(QStringLiteral("订阅号:"))) {
        if (const auto v = list.toLineEnd())
            fields.setText(textDtuSet(9), *v);
    }
    if (list.find(QStringLiteral("发布号:"))) {
        if (const auto v = list.toLineEnd())
            fields.setText(textDtuSet(10), *v);
    }
    // Also reached when no label was found at all; the result tells only that no number failed.
    return true;
}
