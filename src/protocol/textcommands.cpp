/*
 * Translates between the settings page and the unit's text protocol: a write sends
 * "QZ+NAME=value", a read sends "QZ+NAME=?", and a reply beginning "QZ_NAME" is decoded back into
 * the same box or list. Reads empty their field before asking, so a field that stays empty had no
 * usable reply. Many list positions are themselves the values sent, which ties item order to the
 * protocol. The page and the commands share one more piece of state, the remote mode last reported
 * as 1 to 9, which its box cannot show as a number.
 */
#include "protocol/textcommands.h"

#include "common/bytes.h"
#include "common/codelists.h"
#include "common/gbk.h"
#include "common/msgbox.h"
#include "protocol/listreply.h"

#include <algorithm>
#include <cmath>

using namespace SettingNames;

namespace SettingLists {

// The command carries the position plus 1, so 9600 at index 3 is sent as 4. Inserting or
// reordering items changes what the unit is told.
const QStringList &baudRates() {
    static const QStringList items{
        QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("4800"),
        QStringLiteral("9600"),  QStringLiteral("14400"), QStringLiteral("19200"),
        QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")};
    return items;
}

// Index 0 is sent as 8 and index 1 as 9, by adding 8 to the position.
const QStringList &dataBits() {
    static const QStringList items{QStringLiteral("8"), QStringLiteral("9")};
    return items;
}

const QStringList &stopBits() {
    static const QStringList items{QStringLiteral("1"), QStringLiteral("2")};
    return items;
}

// The positions are the CHCK codes themselves: 0 none, 1 even, 2 odd. decodeSettingReply() uses
// the same numbers.
const QStringList &parities() {
    static const QStringList items{QStringLiteral("无"), QStringLiteral("偶校验"),
                                   QStringLiteral("奇校验")};
    return items;
}

// SRCD numbers these from 1, so "TCP-2630" at index 2 is sent as 3.
const QStringList &accessModes() {
    static const QStringList items{QStringLiteral("TCP"),      QStringLiteral("UDP"),
                                   QStringLiteral("TCP-2630"), QStringLiteral("UDP-2630"),
                                   QStringLiteral("TCP-2890"), QStringLiteral("UDP-2890"),
                                   QStringLiteral("TCP-IOT"),  QStringLiteral("UDP-IOT")};
    return items;
}

// The position is sent unchanged as the WT code, and NetModeToCombo() maps replies to these same
// positions. A change of order has to be made in both.
const QStringList &netModes() {
    static const QStringList items{QStringLiteral("自动联网（2G、3G、4G、Wifi）"),
                                   QStringLiteral("短信模式"),
                                   QStringLiteral("移动、联通2G（GPRS）"),
                                   QStringLiteral("移动3G（TDSCDMA）"),
                                   QStringLiteral("联通3G（WCDMA）"),
                                   QStringLiteral("4G LTE（移动、联通、电信）"),
                                   QStringLiteral("电信2G、3G（CDMA、EVDO CDMA2000）"),
                                   QStringLiteral("不联网(RTU模式）")};
    return items;
}

const QStringList &smsModes() {
    static const QStringList items{QStringLiteral("关闭"), QStringLiteral("开启（输出到串口）"),
                                   QStringLiteral("控制和报警（不输出到串口）")};
    return items;
}

// writeRtuRow(), rtuBox() and kRtuNames go by this order: device address, four register addresses,
// then device count.
const QStringList &rtuChoices() {
    static const QStringList items{QStringLiteral("设备地址"),   QStringLiteral("开入地址"),
                                   QStringLiteral("模拟入地址"), QStringLiteral("开出地址"),
                                   QStringLiteral("模拟出地址"), QStringLiteral("外挂设备数")};
    return items;
}

} // namespace SettingLists

namespace {

constexpr int kRegisterSpan = 65536;   // Modbus register addresses are 16-bit
constexpr int kRemoteModeSpan = 256;   // the mode number is one byte on the unit
constexpr int kRemoteModeMin = 10;     // 10..255: remote control on, sending every m s
constexpr int kAddressOffMax = 254;    // an RTU address above this means "off"
constexpr int kModbusValueOffset = 11; // the address follows "Modbus RTU" and a blank

const QString kLineEnd = QStringLiteral("\r\n");
const QString kReceiveOnly = QStringLiteral("ON 接收");
const QString kPacketEndRangeMsg = QStringLiteral("设置值超出范围 10～1000");
const QString kRemoteModeUnknownMsg = QStringLiteral("遥控模式没有有效的数值，请输入 0 或 10～255");
const QString kHintTitle = QStringLiteral("提示");

// Query names of the rows, by frame.
const char *const kComNames[] = {"BAUD", "DABT", "STOP", "CHCK", "LPIT"};
// The index is the row number used by netWrite() and netRead(), so the array needs kNetRows
// entries in row order.
const char *const kNetNames[] = {"DNS", "PORT", "SRCD", "WT", "APN", "UN", "UP", "RCTT", "OHRT"};
const char *const kRtuNames[] = {"RTU", "MADR0", "MADR1", "MADR2", "MADR3", "SDEV"};
// Text boxes of the network rows (rows 2 and 3 are lists).
constexpr int kNetRows = 9;
constexpr int kComRows = 5;
constexpr int kDtuRows = 6;
constexpr int kRtuChoices = 6;

// Box of the RTU row for choice k: TextDTUSet(2), then TextDTUSet(4)..(8).
QString rtuBox(int choice) {
    // Choice 1 gives box 4 and choice 5 gives box 8. Box 3 is skipped because it holds the remote
    // mode.
    return textDtuSet(choice == 0 ? 2 : choice + 3);
}

// Value of the leading hex digits of text (0 when there are none).
int leadingHexValue(const QString &text) {
    // There is no overflow check. Callers pass at most four characters, so the result stays within
    // 65535. "1F" gives 31, and "1G" stops at the G and gives 1.
    int value = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        int d = -1;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        else if (u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        if (d < 0)
            break;
        value = value * 16 + d;
    }
    return value;
}

// A control character in a value: bytes that are no text (frame bytes in the packet).
bool holdsControl(const QString &value) {
    for (QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

// One reply "QZ_" NAME, separator, value, as positions from its own "QZ_" mark, so that
// bytes before the reply in the packet shift nothing. The value's line ends at the first
// CR LF from the mark's third character on (it may be the start of CR LF "OK" CR LF). A
// value that is cut short or holds a control character reads as none: its field stays.
class ReplyText {
public:
    // The caller has to know that the mark is present, as decodeSettingReply() does by testing
    // has() first. The text is held by reference and must outlive this object.
    ReplyText(const QString &text, const QString &name)
        : m_text(text), m_name(name), m_at(int(text.indexOf(QStringLiteral("QZ_") + name))),
          m_lineEnd(int(text.indexOf(kLineEnd, m_at + 2))) {}

    // Index of the mark in the text.
    int at() const { return m_at; }
    // The value from offset start (0-based from the mark) to the line end.
    std::optional<QString> toLineEnd(int start) const {
        // A missing line end is -1 and therefore fails this test too. A line that ends exactly at
        // the start offset passes and gives an empty value, which is different from none.
        if (m_lineEnd < m_at + start)
            return std::nullopt;
        return checked(m_text.mid(m_at + start, m_lineEnd - m_at - start));
    }
    // n characters from offset start, up to the line end; none when the line ends
    // before them or they run past the text's end.
    std::optional<QString> fixed(int start, int n) const {
        // The n characters must exist in the text, but the line end may cut them. In "QZ_WT=7"
        // with CR LF, offset 6 and n = 3 reach exactly to the text's end, and the result is "7".
        const int from = m_at + start;
        if (m_lineEnd < from || from + n > m_text.size())
            return std::nullopt;
        return checked(m_text.mid(from, std::min(n, m_lineEnd - from)));
    }
    // The value after the name and its separator.
    std::optional<QString> value() const {
        // For "QZ_PORT=7707" the offset is 3 + 4 + 1 = 8, the first digit of the value.
        return toLineEnd(int(QStringLiteral("QZ_").size() + m_name.size()) + 1);
    }

private:
    static std::optional<QString> checked(const QString &v) {
        if (holdsControl(v))
            return std::nullopt;
        return v;
    }

    const QString &m_text;
    QString m_name;
    // Must stay declared before m_lineEnd: members are initialised in declaration order, and the
    // search for the line end starts from this position.
    int m_at;
    int m_lineEnd;
};

// BAUD, SRCD: a number 1..count picks item number - 1; else the item of that text, or 0.
void listChoice(SettingFields &fields, const QString &list, const QStringList &items,
                const QString &value) {
    // With nine baud rates, "4" picks index 3, while "9600" is larger than the list and is looked
    // up as text. This works as long as no item's own text is a number within the item count.
    const double v = LeadingNumber(value);
    if (v > 0 && v <= items.size()) {
        // A fraction below 1 can round to a negative index, which clears the selection.
        const std::optional<std::int32_t> index = RoundToLong(v - 1);
        fields.setCurrentIndex(list, index && *index >= 0 ? *index : -1);
        return;
    }
    fields.setCurrentIndex(list, ComboIndexOf(items, value));
}

} // namespace

// GBK takes two bytes for a Chinese character, so the byte count can exceed the character count.
QByteArray TextCommandBytes(const QString &command) {
    return Gbk::encode(command);
}

// Rows are tried in order and the first match wins, by three-character name or by first character
// alone, so "7" and "COM" both select index 7. A code that matches no row clears the list.
void NetModeToCombo(const QString &code, SettingFields &fields) {
    struct Row {
        const char *names[2];
        char digit;
        int index;
    };
    // Order matters: "4G " is taken before the digit 4.
    static const Row rows[] = {
        {{"SMS", nullptr}, '1', 1}, {{"GPR", nullptr}, '2', 2}, {{"TDS", nullptr}, '3', 3},
        {{"4G ", nullptr}, '5', 5}, {{"CDM", nullptr}, '6', 6}, {{"COM", nullptr}, '7', 7},
        {{"WIF", "mNE"}, '0', 0},   {{"WCD", nullptr}, '4', 4},
    };
    // An empty code yields a null character, which equals none of the digits.
    const QChar first = code.isEmpty() ? QChar() : code.at(0);
    for (const Row &row : rows) {
        bool match = first == QLatin1Char(row.digit);
        for (const char *name : row.names) {
            if (name && code == QLatin1String(name))
                match = true;
        }
        if (match) {
            fields.setCurrentIndex(comboNet(3), row.index);
            return;
        }
    }
    fields.setCurrentIndex(comboNet(3), -1);
}

QString NumberText(double value) {
    if (value == 0)
        return QStringLiteral("0"); // no "-0"
    // Below 1e15 a whole double converts to a 64-bit integer exactly, so 30.0 prints as "30"
    // without an exponent. Other values, such as 2.5, get up to 15 significant digits.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

SettingsCommands::SettingsCommands(SettingFields &fields, QObject *parent)
    : QObject(parent), m_fields(fields) {}

// Without a send function the command is dropped silently, while field changes made by the caller
// remain.
void SettingsCommands::send(const QString &command) {
    if (m_send)
        m_send(TextCommandBytes(command));
}

void SettingsCommands::sendQuery(const QString &name) {
    send(QStringLiteral("QZ+%1=?").arg(name));
}

// The offset turns a list position into the unit's code: index 3 with offset 1 sends 4, and index
// 1 with offset 8 sends 9.
void SettingsCommands::sendListIndex(const QString &commandName, const QString &list, int offset) {
    const int index = m_fields.currentIndex(list);
    if (index < 0)
        return; // a cleared list has no value the unit could take
    send(QStringLiteral("QZ+%1=%2").arg(commandName).arg(index + offset));
}

// --- Serial rows ----------------------------------------------------------------------

void SettingsCommands::comWrite(int row) {
    // Each offset has to match the decoding of the same name in decodeSettingReply(), or a value
    // written and read back would select another item.
    switch (row) {
    case 0:
        sendListIndex(QStringLiteral("BAUD"), comboCom(0), 1);
        break;
    case 1:
        sendListIndex(QStringLiteral("DABT"), comboCom(1), 8);
        break;
    case 2:
        sendListIndex(QStringLiteral("STOP"), comboCom(2), 1);
        break;
    case 3:
        sendListIndex(QStringLiteral("CHCK"), comboCom(3), 0);
        break;
    case 4:
        writePacketEndTime();
        break;
    default:
        break;
    }
}

void SettingsCommands::writePacketEndTime() {
    // Only a plain whole number goes out, and as that number.
    const QString text = m_fields.text(textComLpit());
    bool ok = IsNumStr(text);
    // The conversion result is tested as well, because a long run of digits can overflow 64 bits.
    // Such a number gets the same range message as 5 or 2000 would if outside the limits.
    const qlonglong ms = ok ? text.toLongLong(&ok) : 0;
    if (!ok || ms < kPacketEndMinMs || ms > kPacketEndMaxMs) {
        showMessage(kPacketEndRangeMsg, kHintTitle, MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    send(QStringLiteral("QZ+LPIT=%1").arg(ms));
}

void SettingsCommands::comRead(int row) {
    if (row < 0 || row >= kComRows)
        return;
    // Clearing before the query keeps the old value from passing for the unit's answer when no
    // reply comes.
    if (row == 4)
        m_fields.setText(textComLpit(), QString());
    else
        m_fields.setCurrentIndex(comboCom(row), -1);
    sendQuery(QLatin1String(kComNames[row]));
}

// --- Network rows ---------------------------------------------------------------------

void SettingsCommands::netWrite(int row) {
    if (row < 0 || row >= kNetRows)
        return;
    const QString name = QLatin1String(kNetNames[row]);
    if (row == 2) {
        sendListIndex(name, comboNet(2), 1);
        return;
    }
    if (row == 3) {
        sendListIndex(name, comboNet(3), 0);
        return;
    }
    // The box text is appended as it stands, so an empty APN box sends "QZ+APN=".
    send(QStringLiteral("QZ+%1=").arg(name) + m_fields.text(textNet(row)));
}

void SettingsCommands::netRead(int row) {
    if (row < 0 || row >= kNetRows)
        return;
    if (row == 2 || row == 3)
        m_fields.setCurrentIndex(comboNet(row), -1);
    else
        m_fields.setText(textNet(row), QString());
    sendQuery(QLatin1String(kNetNames[row]));
}

// --- DTU rows -------------------------------------------------------------------------

void SettingsCommands::dtuWrite(int row) {
    // Row and box numbers differ: rows 4 and 5 use boxes 9 and 10, because boxes 4 to 8 belong to
    // the choices of row 2 and box 1 to the time-out of row 3.
    switch (row) {
    case 0:
        send(QStringLiteral("QZ+PHO=") + m_fields.text(textDtuSet(0)));
        break;
    case 1:
        sendListIndex(QStringLiteral("SMSO"), comboDtuSet(1), 0);
        break;
    case 2:
        writeRtuRow();
        break;
    case 3:
        writeRemoteMode();
        break;
    case 4:
        // The limit counts characters before encoding, and the box keeps its full text.
        send(QStringLiteral("QZ+SUBT=") + m_fields.text(textDtuSet(9)).left(kTopicIdMaxChars));
        break;
    case 5:
        send(QStringLiteral("QZ+PUBT=") + m_fields.text(textDtuSet(10)).left(kTopicIdMaxChars));
        break;
    default:
        break;
    }
}

void SettingsCommands::writeRtuRow() {
    const int choice = m_fields.currentIndex(comboRtuSet());
    // With no choice selected the index is -1, no branch applies and nothing is sent. Choices 1 to
    // 4 become MADR0 to MADR3.
    if (choice == 0)
        writeDeviceAddress();
    else if (choice >= 1 && choice <= 4)
        writeRegisterAddress(choice - 1);
    else if (choice == 5)
        writeDeviceCount();
}

void SettingsCommands::writeDeviceAddress() {
    const QString box = textDtuSet(2);
    const QString text = m_fields.text(box);
    if (text.isEmpty())
        return;
    if (text.compare(QLatin1String("OFF"), Qt::CaseInsensitive) == 0) {
        send(QStringLiteral("QZ+RTU=00"));
        return;
    }
    // Hex is tested before decimal, so "10" is sent as "10" and means 16. A single digit is padded
    // in the box too, "5" becoming "05", and digits after the second are dropped.
    if (IsHexStr(text)) {
        QString address = text;
        if (address.size() == 1) {
            address.prepend(QLatin1Char('0'));
            m_fields.setText(box, address);
        }
        send(QStringLiteral("QZ+RTU=") + address.left(2));
        return;
    }
    const std::optional<std::int32_t> v = TextToLong(text);
    if (!v)
        return; // too large to convert: nothing is sent
    // The remainder keeps the sign in C++, so -1 stays -1. It has no two-digit form and is not
    // sent.
    const int address = *v % 256;
    if (address < 0)
        return;
    send(QStringLiteral("QZ+RTU=") + ByteToHex(std::uint8_t(address)));
}

void SettingsCommands::writeRegisterAddress(int madr) {
    const QString text = m_fields.text(textDtuSet(4 + madr));
    qint64 address = 0;
    // Decimal is tested first here, the reverse of the device address: "1000" is one thousand, and
    // only text with a letter digit, such as "1F", is read as hex. A number past 16 bits wraps,
    // 70000 becoming 4464.
    if (IsNumStr(text)) {
        const std::optional<std::int32_t> v = TextToLong(text);
        if (!v)
            return;
        address = *v % kRegisterSpan;
    } else if (IsHexStr(text)) {
        // Only four digits count: "ABCDE" is read as ABCD, which is 43981.
        address = leadingHexValue(text.left(4)); // unsigned 16-bit
    } else {
        const std::optional<std::int32_t> v = TextToLong(text);
        if (!v)
            return;
        address = *v % kRegisterSpan; // keeps the sign of the number
    }
    send(QStringLiteral("QZ+MADR%1=%2").arg(madr).arg(address));
}

void SettingsCommands::writeDeviceCount() {
    const QString text = m_fields.text(textDtuSet(8));
    if (!IsNumStr(text))
        return;
    const std::optional<std::int32_t> v = TextToLong(text);
    if (!v)
        return;
    send(QStringLiteral("QZ+SDEV=%1").arg(*v % kRegisterSpan));
}

void SettingsCommands::writeRemoteMode() {
    const QString modeText = m_fields.text(textDtuSet(3));
    std::int32_t mode = 0;
    // This text is matched whole before the "ON " prefix is cut off, since what follows the prefix
    // here is not a number.
    if (modeText == kReceiveOnly) {
        // Shown for a reply mode 1..9: the text holds no number, the reply did.
        if (!m_replyMode) {
            showMessage(kRemoteModeUnknownMsg, kHintTitle, MsgButtons::Ok, MsgIcon::Information);
            return;
        }
        // Sends back the mode the unit reported, so changing just the time-out keeps a mode such
        // as 5.
        mode = *m_replyMode;
    } else {
        // "ON 30" and "30" give the same mode. Values wrap at one byte, 300 becoming 44.
        const QString number =
            modeText.startsWith(QLatin1String("ON ")) ? modeText.mid(3) : modeText;
        const std::optional<std::int32_t> v = TextToLong(number);
        if (!v)
            return;
        mode = *v % kRemoteModeSpan;
    }
    // Mode and time-out travel in one command, so a time-out that is not finite holds back both;
    // otherwise NumberText() would put "inf" or "nan" in it.
    const double timeout = LeadingNumber(m_fields.text(textDtuSet(1)));
    if (!std::isfinite(timeout))
        return;
    send(QStringLiteral("QZ+RMTE=%1,").arg(mode) + NumberText(timeout));
}

void SettingsCommands::dtuRead(int row) {
    switch (row) {
    case 0:
        m_fields.setText(textDtuSet(0), QString());
        sendQuery(QStringLiteral("PHO"));
        break;
    case 1:
        m_fields.setCurrentIndex(comboDtuSet(1), -1);
        sendQuery(QStringLiteral("SMSO"));
        break;
    case 2: {
        // The query follows the selected choice, and just that choice's box is emptied. Without a
        // selection nothing is cleared or asked.
        const int choice = m_fields.currentIndex(comboRtuSet());
        if (choice < 0 || choice >= kRtuChoices)
            return;
        m_fields.setText(rtuBox(choice), QString());
        sendQuery(QLatin1String(kRtuNames[choice]));
        break;
    }
    case 3:
        m_fields.setText(textDtuSet(1), QString());
        m_fields.setText(textDtuSet(3), QString());
        // Forgotten together with the text, so a later write cannot send a mode from an earlier
        // reply.
        m_replyMode.reset();
        sendQuery(QStringLiteral("RMTE"));
        break;
    case 4:
        m_fields.setText(textDtuSet(9), QString());
        sendQuery(QStringLiteral("SUBT"));
        break;
    case 5:
        m_fields.setText(textDtuSet(10), QString());
        sendQuery(QStringLiteral("PUBT"));
        break;
    default:
        break;
    }
}

// --- Information text -----------------------------------------------------------------

void SettingsCommands::requestInfoText() {
    for (int i = 0; i < 4; ++i)
        m_fields.setCurrentIndex(comboCom(i), -1);
    m_fields.setText(textComLpit(), QString());
    // Rows 2 and 3 are lists and are cleared further down.
    for (int i : {0, 1, 4, 5, 6, 7, 8})
        m_fields.setText(textNet(i), QString());
    // The register addresses and the device count (4..8) stay.
    for (int i : {0, 1, 2, 3, 9, 10})
        m_fields.setText(textDtuSet(i), QString());
    m_fields.setCurrentIndex(comboNet(2), -1);
    m_fields.setCurrentIndex(comboNet(3), -1);
    m_fields.setCurrentIndex(comboDtuSet(1), -1);
    m_replyMode.reset();
    send(QStringLiteral("QZ+LIST"));
}

bool SettingsCommands::parseListReply(const QString &text) {
    // Reset even when parsing fails. The list parser receives just the fields, so after it a write
    // of the receive-only text shows the message until an RMTE reply supplies a number.
    m_replyMode.reset();
    if (!ParseListReply(text, m_fields))
        return false;
    emit infoTextParsed();
    return true;
}

// --- Single-setting replies -----------------------------------------------------------

bool SettingsCommands::decodeSettingReply(const QString &text) {
    // Each branch reads its own reply from the reply's "QZ_" mark. A value cut short or
    // holding a control character writes nothing; the packet still goes on to the
    // binary scan (true). Only an RTU address outside 0..254 and a number too large to
    // convert end the packet (false).
    const auto has = [&text](const char *name) {
        // The name is matched as a prefix anywhere in the packet, so "MADR" finds "QZ_MADR0" to
        // "QZ_MADR3".
        return text.contains(QStringLiteral("QZ_") + QLatin1String(name));
    };
    const auto valueOf = [&text](const char *name) {
        return ReplyText(text, QLatin1String(name)).value();
    };
    // A text setting: the value to the line end, unchanged.
    const auto toText = [&](const char *name, const QString &box) {
        // An empty value empties the box, whereas a value that reads as none leaves it unchanged.
        if (const std::optional<QString> v = valueOf(name))
            m_fields.setText(box, *v);
        return true;
    };

    // The first name that matches ends the decoding. If a packet holds several replies, the order
    // of these branches decides which one is used, not their order in the packet.
    if (has("RTU")) {
        const ReplyText reply(text, QStringLiteral("RTU"));
        // The search starts at the mark, so the same words earlier in the packet are not taken. In
        // "QZ_RTU=Modbus RTU 1F" the words begin at 7 and the address at 7 + 11 = 18.
        const int q = int(text.indexOf(QLatin1String("Modbus RTU"), reply.at()));
        if (q >= 0) {
            const std::optional<QString> v = reply.fixed(q - reply.at() + kModbusValueOffset, 2);
            if (!v)
                return true;
            // The two characters are hex: "1F" is 31 and is shown as received, while "FF" is 255
            // and counts as off.
            if (leadingHexValue(*v) <= kAddressOffMax) {
                m_fields.setText(textDtuSet(2), *v);
                return true;
            }
            m_fields.setText(textDtuSet(2), QStringLiteral("OFF"));
            return false; // the packet ends here
        }
        // "QZ_RTU=" is seven characters long, so a plain "OFF" starts at offset 7. Other text
        // leaves the box as it was.
        const std::optional<QString> v = reply.fixed(7, 3);
        if (v && *v == QLatin1String("OFF"))
            m_fields.setText(textDtuSet(2), QStringLiteral("OFF"));
        return true;
    }
    if (has("MADR")) {
        const ReplyText reply(text, QStringLiteral("MADR"));
        // The line may end right after the name: no digit, nothing to write.
        const std::optional<QString> digit = reply.fixed(7, 1);
        if (!digit || digit->isEmpty())
            return true;
        // The digit after "QZ_MADR" selects the box: 0 to 3 go to boxes 4 to 7, matching
        // writeRegisterAddress().
        const int d = digit->at(0).unicode() - '0';
        if (d < 0 || d > 3)
            return true;
        // The value starts after the digit and the separator, at offset 9. Five characters are
        // enough for 65535.
        const std::optional<QString> v = reply.fixed(9, 5);
        if (!v)
            return true;
        const std::optional<std::int32_t> address = TextToLong(*v);
        if (!address)
            return false;
        m_fields.setText(textDtuSet(4 + d), QString::number(*address));
        return true;
    }
    if (has("SDEV")) {
        // A reply cut short by its line end writes nothing (not "0").
        const std::optional<QString> v = ReplyText(text, QStringLiteral("SDEV")).fixed(8, 3);
        if (!v)
            return true;
        const std::optional<std::int32_t> count = TextToLong(*v);
        if (!count)
            return false;
        // Shown as a converted number, not as the raw characters, which may hold more than digits.
        m_fields.setText(textDtuSet(8), QString::number(*count));
        return true;
    }
    if (has("SMSO")) {
        const std::optional<QString> v = valueOf("SMSO");
        if (!v)
            return true;
        // The unit may answer with a word or with the code. An unknown answer leaves the selection
        // alone, and after dtuRead() that means cleared.
        if (*v == QLatin1String("YES") || *v == QLatin1String("1"))
            m_fields.setCurrentIndex(comboDtuSet(1), 1);
        else if (*v == QLatin1String("ALM&CTL") || *v == QLatin1String("2"))
            m_fields.setCurrentIndex(comboDtuSet(1), 2);
        else if (*v == QLatin1String("0") || *v == QLatin1String("OFF"))
            m_fields.setCurrentIndex(comboDtuSet(1), 0);
        return true;
    }
    if (has("PHO"))
        return toText("PHO", textDtuSet(0));
    if (has("DNS"))
        return toText("DNS", textNet(0));
    if (has("PORT"))
        return toText("PORT", textNet(1));
    if (has("SRCD")) {
        if (const std::optional<QString> v = valueOf("SRCD"))
            listChoice(m_fields, comboNet(2), SettingLists::accessModes(), *v);
        return true;
    }
    if (has("WT")) {
        // Three characters are taken because the name table compares three, so "WCDMA" arrives as
        // "WCD".
        if (const std::optional<QString> v = ReplyText(text, QStringLiteral("WT")).fixed(6, 3))
            NetModeToCombo(*v, m_fields);
        return true;
    }
    if (has("APN"))
        return toText("APN", textNet(4));
    if (has("UN"))
        return toText("UN", textNet(5));
    if (has("UP"))
        return toText("UP", textNet(6));
    if (has("RCTT"))
        return toText("RCTT", textNet(7));
    if (has("OHRT"))
        return toText("OHRT", textNet(8));
    if (has("BAUD")) {
        if (const std::optional<QString> v = valueOf("BAUD"))
            listChoice(m_fields, comboCom(0), SettingLists::baudRates(), *v);
        return true;
    }
    if (has("DABT")) {
        const std::optional<QString> v = valueOf("DABT");
        if (!v)
            return true;
        // Reverses the offset of 8 used by comWrite(): the number is the setting itself, not a
        // position in the list.
        if (*v == QLatin1String("8"))
            m_fields.setCurrentIndex(comboCom(1), 0);
        else if (*v == QLatin1String("9"))
            m_fields.setCurrentIndex(comboCom(1), 1);
        else
            m_fields.setCurrentIndex(comboCom(1), ComboFindText(SettingLists::dataBits(), *v));
        return true;
    }
    if (has("STOP")) {
        const std::optional<QString> v = valueOf("STOP");
        if (!v)
            return true;
        if (*v == QLatin1String("1"))
            m_fields.setCurrentIndex(comboCom(2), 0);
        else if (*v == QLatin1String("2"))
            m_fields.setCurrentIndex(comboCom(2), 1);
        else
            m_fields.setCurrentIndex(comboCom(2), ComboIndexOf(SettingLists::stopBits(), *v));
        return true;
    }
    if (has("CHCK")) {
        const std::optional<QString> v = valueOf("CHCK");
        if (!v)
            return true;
        // Starts as no selection, so an unknown parity clears the list; an unknown SMSO value, by
        // contrast, changes nothing.
        int index = -1;
        if (*v == QLatin1String("EVEN") || *v == QLatin1String("1"))
            index = 1;
        else if (*v == QLatin1String("ODD") || *v == QLatin1String("2"))
            index = 2;
        else if (*v == QLatin1String("NONE") || *v == QLatin1String("0"))
            index = 0;
        m_fields.setCurrentIndex(comboCom(3), index);
        return true;
    }
    if (has("LPIT"))
        return toText("LPIT", textComLpit());
    if (has("RMTE")) {
        // Offset 8 is the first character after "QZ_RMTE=".
        const std::optional<QString> v = ReplyText(text, QStringLiteral("RMTE")).toLineEnd(8);
        if (!v)
            return true;
        return decodeRemoteMode(*v);
    }
    if (has("SUBT"))
        return toText("SUBT", textDtuSet(9));
    if (has("PUBT"))
        return toText("PUBT", textDtuSet(10));
    return true;
}

// Works out both texts and the remembered mode first and stores them at the end, so a number that
// cannot be converted leaves all three as they were. "30,5" and "ON 30,5" both show "ON 30" with
// time-out 5.
bool SettingsCommands::decodeRemoteMode(const QString &value) {
    // "m,t" or "ON m,t" or "OFF,t": the time-out follows the comma.
    const int comma = int(value.indexOf(QLatin1Char(',')));
    const QString modePart = comma >= 0 ? value.left(comma) : value;
    std::optional<QString> timeout;
    if (comma >= 0) {
        const double t = LeadingNumber(value.mid(comma + 1));
        if (!std::isfinite(t))
            return false;
        timeout = NumberText(t);
    }

    QString shown;
    std::optional<int> replyMode;
    if (modePart.startsWith(QLatin1String("ON "))) {
        if (modePart.size() > 3) {
            const std::optional<std::int32_t> m = TextToLong(modePart.mid(3));
            if (!m)
                return false;
            // "ON 30" is shown as received. "ON 5" becomes the receive-only text with 5
            // remembered, and "ON 0" shows the same text with no number remembered.
            if (*m > 9) {
                shown = modePart;
            } else {
                shown = kReceiveOnly;
                if (*m >= 1)
                    replyMode = *m;
            }
        } else {
            // "ON " with nothing after it shows the lowest sending mode, "ON 10".
            shown = QStringLiteral("ON %1").arg(kRemoteModeMin);
        }
    } else if (modePart.startsWith(QLatin1String("OFF"))) {
        shown = QStringLiteral("OFF");
    } else {
        const double m = LeadingNumber(modePart);
        // Bare numbers from 10 to below 256 are shown with the prefix, those between 0 and 10 as
        // receive-only. Zero, negative values and 256 or more are shown as "OFF".
        if (m >= kRemoteModeMin && m < kRemoteModeSpan) {
            shown = QStringLiteral("ON ") + NumberText(m);
        } else if (m > 0 && m < kRemoteModeMin) {
            shown = kReceiveOnly;
            const std::optional<std::int32_t> rounded = RoundToLong(m);
            // A fraction such as 0.3 rounds to 0 and is not remembered.
            if (rounded && *rounded >= 1)
                replyMode = *rounded;
        } else {
            shown = QStringLiteral("OFF");
        }
    }

    // A reply without a comma carries no time-out, and the box keeps its text.
    if (timeout)
        m_fields.setText(textDtuSet(1), *timeout);
    m_fields.setText(textDtuSet(3), shown);
    // Assigned even when empty, so a reply such as "OFF" removes a mode remembered from an earlier
    // one.
    m_replyMode = replyMode;
    return true;
}
