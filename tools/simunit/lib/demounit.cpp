/*
 * Gives a SimUnit the content and behaviour of a demonstration unit. The constructor stores
 * settings and binary records and registers handlers, after which text commands arrive in
 * textReply, state reads in statusReply and output commands in outputSet. These handlers share the
 * settings map, the input and output bits and a read counter that makes the readings move.
 * setCounts can later replace the small demonstration set with generated records for a chosen
 * number of devices and channels. The record builders work on fixed byte offsets, with big-endian
 * integers and little-endian floats.
 */
#include "demounit.h"

#include "simunit.h"

#include <QStringList>

#include <cmath>
#include <cstring>
#include <iconv.h>

namespace {

// A reply carries the request's function code without its top bit: 0x82 is answered with 0x02 and
// 0x86 with 0x06.
constexpr std::uint8_t kStatusRead = 0x82;
constexpr std::uint8_t kOutputSet = 0x86;
// These codes select what a state read returns and stand in byte 4 of the request. The two codes
// after them select the kind of output in an output command, in the same byte.
constexpr std::uint8_t kDoStates = 0x01;
constexpr std::uint8_t kDiStates = 0x02;
constexpr std::uint8_t kAiValues = 0x03;
constexpr std::uint8_t kDoSet = 0x0F;
constexpr std::uint8_t kAoSet = 0x10;
// These codes name kinds of stored records and are separate from the state codes above, though
// some values coincide.
constexpr std::uint8_t kDiSub = 0x02;
constexpr std::uint8_t kAiSub = 0x03;
constexpr std::uint8_t kDoSub = 0x01;
constexpr std::uint8_t kAoSub = 0x04;
constexpr std::uint8_t kExDevSub = 0x06;
constexpr std::uint8_t kAcqSub = 0x07;
constexpr std::uint8_t kPhoneSub = 0x10;

// Record sizes must agree with the offsets in the builders below. For example, kPhoneBytes is 2
// header bytes plus 20 slots of 8 bytes, which makes 162.
constexpr int kDiBytes = 126;
constexpr int kAiBytes = 140;
constexpr int kDoBytes = 105;
constexpr int kAoBytes = 76;
constexpr int kDevBytes = 104;
constexpr int kPhoneBytes = 162;
// This is the text area alone. With its two-byte count a text field takes 50 bytes, so one that
// starts at offset 6 ends just before 56.
constexpr int kSmsAreaBytes = 48;
constexpr int kDconFields = 8;
constexpr int kDiFlipEveryReads = 3; // input 2 changes every few reads

const QByteArray kOk = "\r\nOK\r\n";

// Keeps only the low eight bits, so 256 would be stored as 0. The offset must lie inside the array
// the caller has already sized.
void put8(QByteArray &b, int at, int v) {
    b[at] = char(v & 0xFF);
}

// Writes the high byte first: 300 becomes 00 00 01 2C.
void put32be(QByteArray &b, int at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
}

// Bits above the 24th are dropped. The value 60 becomes 00 00 3C.
void put24be(QByteArray &b, int at, quint32 v) {
    for (int i = 0; i < 3; ++i)
        b[at + i] = char((v >> (16 - 8 * i)) & 0xFF);
}

// Copies the bit pattern with memcpy and writes it by shifts, so the byte order does not depend on
// the host. 20.0 is 0x41A00000 and becomes 00 00 A0 41.
void putFloatLe(QByteArray &b, int at, float v) {
    quint32 u = 0;
    std::memcpy(&u, &v, sizeof u);
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((u >> (8 * i)) & 0xFF);
}

// A 16-bit big-endian byte count and a 48-byte area of UTF-16 BE code units.
void putSms(QByteArray &b, int at, const QString &text) {
    // At most 24 code units fit. The count is therefore at most 48, and its high byte can stay 0.
    const QString t = text.left(kSmsAreaBytes / 2);
    b[at] = 0;
    b[at + 1] = char(t.size() * 2);
    // Only the used part of the area is written, so the rest is zero because the builders start
    // from zero-filled records.
    for (int i = 0; i < t.size(); ++i) {
        const char16_t u = t.at(i).unicode();
        b[at + 2 + 2 * i] = char(u >> 8);
        b[at + 3 + 2 * i] = char(u & 0xFF);
    }
}

// The bytes must fit between the offset and the end of the record, as this copies without a length
// check.
void putBytes(QByteArray &b, int at, const QByteArray &bytes) {
    for (int i = 0; i < bytes.size(); ++i)
        b[at + i] = bytes[i];
}

// The count is in points, not bytes: analog values take four data bytes for each point counted.
QByteArray counted(std::uint8_t sub, std::uint8_t n, const QByteArray &data) {
    QByteArray p;
    p.append(char(sub));
    p.append('\0'); // reserved
    p.append(char(n));
    p.append(data);
    return p;
}

// Settings hold the one-based position in this list, so BAUD "4" means 9600.
const QStringList &baudTexts() {
    static const QStringList t{"1200",  "2400",  "4800",  "9600",  "14400",
                               "19200", "38400", "57600", "115200"};
    return t;
}

const QStringList &accessTexts() {
    static const QStringList t{"TCP",      "UDP",      "TCP-2630", "UDP-2630",
                               "TCP-2890", "UDP-2890", "TCP-IOT",  "UDP-IOT"};
    return t;
}

// Network-mode codes by list index, as the unit names them in its information text.
const QStringList &netModeCodes() {
    // Unlike the two lists above, WT counts from zero: its value 5 is "4G LTE". listText adds 1
    // before it calls listItem.
    static const QStringList t{"mNET", "SMS", "GPRS", "TDSCDMA", "WCDMA", "4G LTE", "CDMA", "COM"};
    return t;
}

// The unit's words for the codes of three settings, in replies and the information text.
QString rtuText(const QString &code) {
    // Code "01" reads "Modbus RTU 01", and only "00" reads as off.
    return code == "00" ? QStringLiteral("OFF") : "Modbus RTU " + code;
}

QString smsText(const QString &code) {
    // Codes other than 1 and 2 read as OFF, an empty one included. parityText falls back to NONE
    // in the same way.
    return code == "1" ? "YES" : code == "2" ? "ALM&CTL" : "OFF";
}

QString parityText(const QString &code) {
    return code == "1" ? "EVEN" : code == "2" ? "ODD" : "NONE";
}

// Takes a one-based position as text. Zero, a number past the end or text that is no number gives
// the first item, because a failed conversion yields 0.
QString listItem(const QStringList &items, const QString &oneBased) {
    const int i = oneBased.toInt() - 1;
    return i >= 0 && i < items.size() ? items.at(i) : items.first();
}

} // namespace

// Keeps a reference to the unit and registers handlers that capture this object, so both must stay
// alive for as long as the unit may call them.
DemoUnit::DemoUnit(SimUnit &unit, int moduleType, QObject *parent)
    : QObject(parent), m_unit(unit), m_moduleType(moduleType) {
    // The keys are the names accepted in "QZ+NAME=" commands, and textReply answers no setting
    // outside this map. Coded settings are stored as codes and turned into words only for a reply.
    m_settings = {
        {"BAUD", "4"},
        {"DABT", "8"},
        {"STOP", "1"},
        {"CHCK", "0"},
        {"LPIT", "50"},
        {"DNS", "dc.ovra-demo.cn"},
        {"PORT", "5001"},
        {"SRCD", "1"},
        {"WT", "5"},
        {"APN", "CMNET"},
        {"UN", "card"},
        {"UP", "card"},
        {"RCTT", "30"},
        {"OHRT", "60"},
        {"PHO", "13800138000"},
        {"SMSO", "1"},
        {"RTU", "01"},
        {"MADR0", "0"},
        {"MADR1", "1000"},
        {"MADR2", "2000"},
        {"MADR3", "3000"},
        {"SDEV", "2"},
        {"RMTE", "60,120"},
        {"SUBT", "ovra/demo/sub"},
        {"PUBT", "ovra/demo/pub"},
    };

    // acqRecord carries the number of devices, and the SDEV setting repeats it. setCounts updates
    // both together.
    unit.setRecord(kAcqSub, 0, acqRecord(moduleType));
    unit.setRecord(kExDevSub, 0, modbusAiDevice());
    unit.setRecord(kExDevSub, 1, modbusDiDevice());
    unit.setChannelCounts(kDiChannels, kAiChannels, kDoChannels, kAoChannels);

    // This is 0xFFFFFF, all 24 bits of a record's phone mask.
    const quint32 allPhones = 16777215;
    unit.setRecord(kDiSub, 0,
                   diRecord(2, 3, 60, QStringLiteral("机房门已打开"), 1, 0,
                            QStringLiteral("机房门已关闭"), 0x01, allPhones));
    unit.setRecord(kDiSub, 1,
                   diRecord(1, 2, 300, QStringLiteral("市电停电报警"), 1, 0,
                            QStringLiteral("市电已恢复"), 0, 0x01));
    unit.setRecord(kDiSub, 2,
                   diRecord(5, 1, 600, QStringLiteral("水浸报警"), 0, 0, QString(), 0x02, 0x03));
    // An input with no filter time, texts, links or phones, so that a record with nothing
    // configured is present too.
    unit.setRecord(kDiSub, 3, diRecord(0, 0, 0, QString(), 0, 0, QString(), 0, 0));

    // The arguments after the range code come in pairs: signal range 4 to 20, measured range 0 to
    // 10, then the high limit 8.5 and the low limit 1.5.
    unit.setRecord(kAiSub, 0,
                   aiRecord(1, 4, 20, 0, 10, 8.5f, 1.5f, QStringLiteral("水池液位过高"),
                            QStringLiteral("水池液位过低"), allPhones));
    unit.setRecord(kAiSub, 1,
                   aiRecord(2, 0, 10, -40, 100, 60, -10, QStringLiteral("温度过高"),
                            QStringLiteral("温度过低"), 0x02));
    unit.setRecord(kAiSub, 2,
                   aiRecord(1, 4, 20, 0, 1.6f, 1.2f, 0.2f, QStringLiteral("管网压力过高"),
                            QStringLiteral("管网压力过低"), 0));

    unit.setRecord(kDoSub, 0,
                   doRecord(2, 0, QStringLiteral("开启水泵"), QStringLiteral("关闭水泵")));
    // This record only states the pulse length. The pulse itself is made by outputSet and m_pulse
    // from kPulseOutput and kPulseSeconds, so writing another length here does not change it.
    unit.setRecord(
        kDoSub, 1,
        doRecord(1, kPulseSeconds, QStringLiteral("打开电磁阀"), QStringLiteral("关闭电磁阀")));

    unit.setRecord(kAoSub, 0, aoRecord(2, 2, 100, 0, QStringLiteral("[SETAO][DATA]")));

    unit.setRecord(kPhoneSub, 0, phoneRecord({"13800138000", "13912345678"}));

    // Text commands and the two binary function codes each get their own handler. An empty array
    // from a handler means it has no answer to give.
    unit.addTextRule([this](const QByteArray &c) { return textReply(c); });
    unit.setFrameRule(kStatusRead, [this](const QByteArray &f) { return statusReply(f); });
    unit.setFrameRule(kOutputSet, [this](const QByteArray &f) { return outputSet(f); });

    // The module type in the polling settings is the unit's own: a write keeps it.
    connect(&unit, &SimUnit::recordWritten, this,
            [this](std::uint8_t sub, std::uint8_t index, const QByteArray &rec) {
                // Byte 1 is read below, so a shorter record is left as it was written, as are all
                // other kinds and indexes.
                if (sub != kAcqSub || index != 0 || rec.size() < 2)
                    return;
                QByteArray kept = rec;
                // The top bit comes from the written record and the low seven bits from the module
                // type: a written 0x85 on a type 2 unit is stored as 0x82.
                kept[1] = char((rec[1] & 0x80) | (m_moduleType & 0x7F));
                m_unit.setRecord(kAcqSub, 0, kept);
            });

    // The unit ends an output pulse on its own; the next state read shows it off.
    m_pulse.setSingleShot(true);
    // The timer counts in milliseconds, while the record and the reply give the pulse in seconds.
    m_pulse.setInterval(kPulseSeconds * 1000);
    connect(&m_pulse, &QTimer::timeout, this, [this] { m_do &= ~(1u << kPulseOutput); });
}

// Replaces the device and channel records with generated ones and resets the polling settings. The
// phone record stays, and SDEV is the only text setting that changes.
void DemoUnit::setCounts(int devices, int di, int ai, int dout, int ao) {
    constexpr int kMaxDevices = 16;
    constexpr int kMaxDigital = 256;
    constexpr int kMaxAnalog = 64;
    // Out-of-range counts are clamped, and negative ones become 0. The digital limit of 256 is
    // also what the eight-bit record index can address, 0 to 255.
    devices = qBound(0, devices, kMaxDevices);
    di = qBound(0, di, kMaxDigital);
    dout = qBound(0, dout, kMaxDigital);
    ai = qBound(0, ai, kMaxAnalog);
    ao = qBound(0, ao, kMaxAnalog);
    // Clears every possible index of the five kinds first. Otherwise a smaller count would leave
    // records of an earlier, larger set behind.
    for (std::uint8_t sub : {kExDevSub, kDiSub, kAiSub, kDoSub, kAoSub})
        for (int i = 0; i < 256; ++i)
            m_unit.removeRecord(sub, std::uint8_t(i));

    // acqRecord fills in the default number of devices, so byte 0 has to be overwritten before the
    // record is stored.
    QByteArray acq = acqRecord(m_moduleType);
    put8(acq, 0, devices);
    m_unit.setRecord(kAcqSub, 0, acq);
    m_settings.insert("SDEV", QString::number(devices));
    // Even slots get the analog device and odd slots the discrete-input device. Both records are
    // fixed, so the Modbus addresses 1 and 2 repeat across the slots.
    for (int i = 0; i < devices; ++i)
        m_unit.setRecord(kExDevSub, std::uint8_t(i), i % 2 ? modbusDiDevice() : modbusAiDevice());

    // Values derive from the one-based channel number, which makes neighbouring records easy to
    // tell apart. Channel 256 gets link mask 0, since 256 modulo 256 is 0.
    for (int i = 0; i < di; ++i) {
        const int n = i + 1;
        m_unit.setRecord(kDiSub, std::uint8_t(i),
                         diRecord(n % 10, 1, 60, QStringLiteral("开关量%1报警").arg(n), 1, 0,
                                  QStringLiteral("开关量%1恢复").arg(n), std::uint8_t(n % 256),
                                  quint32(n)));
    }
    // The measured range ends at the channel number, with limits at 90 % and 10 % of it: channel
    // 10 has range 0 to 10 and limits 9 and 1.
    for (int i = 0; i < ai; ++i) {
        const int n = i + 1;
        m_unit.setRecord(kAiSub, std::uint8_t(i),
                         aiRecord(1 + i % 2, 4, 20, 0, float(n), float(n) * 0.9f, float(n) * 0.1f,
                                  QStringLiteral("模拟量%1过高").arg(n),
                                  QStringLiteral("模拟量%1过低").arg(n), quint32(n)));
    }
    // The power-on code cycles through 0, 1 and 2. The pulse length is the last digit of the
    // channel number, so every tenth output has none.
    for (int i = 0; i < dout; ++i) {
        const int n = i + 1;
        m_unit.setRecord(kDoSub, std::uint8_t(i),
                         doRecord(i % 3, quint32(n % 10), QStringLiteral("打开输出%1").arg(n),
                                  QStringLiteral("关闭输出%1").arg(n)));
    }
    for (int i = 0; i < ao; ++i) {
        const int n = i + 1;
        m_unit.setRecord(
            kAoSub, std::uint8_t(i),
            aoRecord(1 + i % 2, 1 + i % 2, float(n), 0, QStringLiteral("[SETAO%1][DATA]").arg(n)));
    }
    // The clamping above keeps each count at 256 or less, so the casts to 16 bits lose nothing.
    m_unit.setChannelCounts(std::int16_t(di), std::int16_t(ai), std::int16_t(dout),
                            std::int16_t(ao));
}

// --- Records ------------------------------------------------------------------------

QByteArray DemoUnit::acqRecord(int moduleType) {
    QByteArray r(12, '\0');
    put8(r, 0, kDevices);   // devices
    put8(r, 1, moduleType); // no history saving
    put8(r, 2, 10);         // period, s
    put8(r, 3, 3);          // time-out, s
    put8(r, 4, 2);          // resends
    put24be(r, 5, 60);      // upload every 60 min
    r[8] = 2;               // save every 2 uploads, little-endian
    return r;
}

// Slot 0: a Modbus RTU meter at address 1, two holding registers read as integers
// with one decimal (function 03, CRC low byte first).
QByteArray DemoUnit::modbusAiDevice() {
    // Offsets not set here stay 0. The template columns sit at fixed places, the command's length
    // at 60 and its bytes from 64.
    QByteArray r(kDevBytes, '\0');
    put8(r, 2, 1);  // valPoint
    put8(r, 3, 0);  // valType 整数
    // Positions count from 1. A Modbus reply begins with address, function and byte count, so its
    // data start at byte 4.
    put8(r, 4, 4);  // valStart
    put8(r, 5, 2);  // valBytes
    put8(r, 12, 0); // Modbus RTU
    put8(r, 13, 3); // 16位CRC HEX
    put8(r, 14, 2); // 2 字节
    put8(r, 16, 2); // channels
    // The reply is recognised by its second byte, the function code: 0x03 at offset 36 marks a
    // good answer. The 0x83 at offset 44 is the same code with the top bit set, which Modbus uses
    // for exceptions.
    put8(r, 20, 2); // backPos
    put8(r, 21, 1); // backLen
    put8(r, 22, 2); // backErrPos
    put8(r, 23, 1); // backErrLen
    put8(r, 26, 1); // 模拟入
    put8(r, 36, 0x03);
    put8(r, 44, 0x83);
    put8(r, 60, 6); // cmdLen
    // Address 1, function 03, start register 0, two registers. The CRC is not stored, and the
    // length at offset 60 counts just these six bytes.
    putBytes(r, 64, QByteArray::fromHex("010300000002"));
    return r;
}

// Slot 1: a Modbus RTU input module at address 2, four discrete inputs (function 02).
QByteArray DemoUnit::modbusDiDevice() {
    QByteArray r(kDevBytes, '\0');
    put8(r, 3, 2); // 离散位
    put8(r, 4, 4);
    // The four inputs arrive packed as bits, so one data byte is enough for all channels.
    put8(r, 5, 1);
    put8(r, 9, 0x01); // on value
    put8(r, 13, 3);
    put8(r, 14, 2);
    put8(r, 16, 4);
    put8(r, 20, 2);
    put8(r, 21, 1);
    put8(r, 22, 2);
    put8(r, 23, 1);
    put8(r, 26, 0); // 开入
    put8(r, 36, 0x02);
    put8(r, 44, 0x82);
    put8(r, 60, 6);
    // Address 2, function 02, start input 0, four inputs, again without the CRC.
    putBytes(r, 64, QByteArray::fromHex("020200000004"));
    return r;
}

QByteArray DemoUnit::diRecord(int filterS, int highCount, quint32 highIntervalS,
                              const QString &highText, int lowCount, quint32 lowIntervalS,
                              const QString &lowText, std::uint8_t linkMask, quint32 phoneMask) {
    // Each alarm direction has a count, an interval and a text: offsets 1 to 55 for high, 56 to
    // 110 for low. Bytes after the phone mask stay 0.
    QByteArray r(kDiBytes, '\0');
    put8(r, 0, filterS);
    put8(r, 1, highCount);
    put32be(r, 2, highIntervalS);
    putSms(r, 6, highText);
    put8(r, 56, lowCount);
    put32be(r, 57, lowIntervalS);
    putSms(r, 61, lowText);
    put8(r, 111, linkMask);
    // A flag derived from the link mask: any nonzero mask, such as 0x02, sets it to 1.
    put8(r, 112, linkMask ? 1 : 0);
    put24be(r, 113, phoneMask);
    return r;
}

QByteArray DemoUnit::aiRecord(int rangeCode, float actMin, float actMax, float rangeMin,
                              float rangeMax, float highLimit, float lowLimit,
                              const QString &highText, const QString &lowText, quint32 phoneMask) {
    // The first 116 bytes follow the input record's arrangement. Six floats then fill offsets 116
    // to 139, exactly to the end of the record.
    QByteArray r(kAiBytes, '\0');
    put8(r, 0, 1);
    put8(r, 1, 2);
    put32be(r, 2, 300);
    putSms(r, 6, highText);
    put8(r, 56, 2);
    put32be(r, 57, 300);
    putSms(r, 61, lowText);
    put8(r, 111, rangeCode);
    put8(r, 112, 5); // change-upload band, %
    put24be(r, 113, phoneMask);
    putFloatLe(r, 116, actMin);
    putFloatLe(r, 120, actMax);
    putFloatLe(r, 124, rangeMin);
    putFloatLe(r, 128, rangeMax);
    putFloatLe(r, 132, highLimit);
    putFloatLe(r, 136, lowLimit);
    return r;
}

QByteArray DemoUnit::doRecord(int powerOn, quint32 pulseS, const QString &highCmd,
                              const QString &lowCmd) {
    // The texts start at 5 and 55 and take 50 bytes each, which fills the 105-byte record
    // completely.
    QByteArray r(kDoBytes, '\0');
    put8(r, 0, powerOn);
    put32be(r, 1, pulseS);
    putSms(r, 5, highCmd);
    putSms(r, 55, lowCmd);
    return r;
}

QByteArray DemoUnit::aoRecord(int powerOn, int rangeCode, float rangeMax, float powerOnValue,
                              const QString &cmd) {
    QByteArray r(kAoBytes, '\0');
    put8(r, 0, powerOn);
    put32be(r, 1, 0);
    putSms(r, 5, cmd);
    put8(r, 55, rangeCode);
    putFloatLe(r, 56, 0);
    // The upper end of the signal range follows from the range code: 20 for code 1 and 10 for any
    // other. The lower end is 0 in both cases.
    putFloatLe(r, 60, rangeCode == 1 ? 20 : 10);
    putFloatLe(r, 64, 0);
    putFloatLe(r, 68, rangeMax);
    putFloatLe(r, 72, powerOnValue);
    return r;
}

// Check byte, count, then per number: d1, and d2..d11 two digits a byte.
QByteArray DemoUnit::phoneRecord(const QStringList &numbers) {
    // There is room for 20 numbers, and the caller must not pass more. Each slot is 8 bytes, of
    // which the first six hold digits: 13800138000 is stored as 01 38 00 13 80 00.
    QByteArray r(kPhoneBytes, '\0');
    r[1] = char(numbers.size());
    for (int k = 0; k < numbers.size(); ++k) {
        const QString d = numbers.at(k);
        const int at = 2 + 8 * k;
        // Missing digits read as 0, and digits past the eleventh are not asked for. A character
        // that is no digit gives -1, which the mask turns into 15.
        auto digit = [&d](int i) { return i < d.size() ? d.at(i).digitValue() & 0x0F : 0; };
        r[at] = char(digit(0));
        for (int b = 1; b <= 5; ++b)
            r[at + b] = char((digit(2 * b - 1) << 4) | digit(2 * b));
    }
    // The check byte is the sum of all later bytes modulo 256, so it has to be computed last. The
    // two demonstration numbers sum to 540 with the count, which leaves 28.
    int sum = 0;
    for (int i = 1; i < kPhoneBytes; ++i)
        sum += static_cast<std::uint8_t>(r[i]);
    r[0] = char(sum & 0xFF);
    return r;
}

// Converts through iconv. If no GBK converter is available, the UTF-8 bytes are returned
// unchanged.
QByteArray DemoUnit::gbk(const QString &text) {
    const QByteArray in = text.toUtf8();
    iconv_t cd = ::iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return in;
    // A GBK character takes at most two bytes and no more than its UTF-8 form needs here, so this
    // buffer is large enough.
    QByteArray out(in.size() * 2 + 16, '\0');
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = in.size();
    char *dst = out.data();
    size_t dstLeft = out.size();
    ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    ::iconv_close(cd);
    // iconv lowers dstLeft by what it writes, so the total size minus the remainder is the length
    // of the result.
    out.resize(out.size() - static_cast<qsizetype>(dstLeft));
    return out;
}

// --- Text commands ------------------------------------------------------------------

QByteArray DemoUnit::listText() const {
    const QString sep = QStringLiteral("\r\n    "); // six characters before a label
    const QString rmte = m_settings.value("RMTE");
    // Remote control counts as on when the first number of RMTE is at least 10, so "60,120" gives
    // "ON 60,120".
    QString mode = rmte.section(',', 0, 0).toInt() >= 10 ? QStringLiteral("ON ") + rmte
                                                         : QStringLiteral("OFF");
    // The field is exactly ten characters wide: "ON 60,120" gains one space, and a longer text is
    // cut.
    mode = mode.leftJustified(10, ' ', true);
    QString t;
    t += "QZ_LIST\r\n";
    t += "SIM卡号:" + m_settings.value("PHO") + sep + "云用户名:ovra-demo\r\n";
    t += "远传接口:" +
         listItem(netModeCodes(), QString::number(m_settings.value("WT").toInt() + 1)) + "\r\n";
    t += "DTU工作状态报告:在线\r\n";
    t += "串口波特率:" + listItem(baudTexts(), m_settings.value("BAUD")) + sep;
    t += "串口数据位:" + m_settings.value("DABT") + "\r\n";
    t += "串口效验位:" + parityText(m_settings.value("CHCK")) + "\r\n";
    t += "串口停止位:" + m_settings.value("STOP") + "\r\n";
    t += "主服务器:" + m_settings.value("DNS") + sep + "备用服务器:\r\n";
    t += "主端口:" + m_settings.value("PORT") + "\r\n";
    t += "GPRS接入方式:" + listItem(accessTexts(), m_settings.value("SRCD")) + "\r\n";
    t += "激活信道:1\r\n";
    t += "心跳报告时间间隔:" + m_settings.value("OHRT") + "\r\n";
    t += "重连时间间隔:" + m_settings.value("RCTT") + "\r\n";
    t += "最后包空闲时间:" + m_settings.value("LPIT") + "\r\n";
    t += "接入点名称:" + m_settings.value("APN") + "\r\n";
    t += "用户名:" + m_settings.value("UN") + "\r\n";
    t += "密码:" + m_settings.value("UP") + "\r\n";
    t += "短信功能:" + smsText(m_settings.value("SMSO")) + "\r\n";
    t += "Ovra模式:" + rtuText(m_settings.value("RTU")) + "\r\n";
    t += "开入地址  :" + m_settings.value("MADR0") + "\r\n";
    t += "模拟入地址:" + m_settings.value("MADR1") + "\r\n";
    t += "开出地址  :" + m_settings.value("MADR2") + "\r\n";
    t += "模拟出地址:" + m_settings.value("MADR3") + "\r\n";
    t += "外挂设备数:" + m_settings.value("SDEV") + "\r\n";
    t += "遥控模式:" + mode + "\r\n";
    t += "订阅号:" + m_settings.value("SUBT") + "\r\n";
    t += "发布号:" + m_settings.value("PUBT") + "\r\n";
    // The text is built in Unicode and converted once, labels and values together.
    return gbk(t);
}

// "QZ_" NAME "=" value CR LF "OK" CR LF, in the forms the unit uses per setting.
QByteArray DemoUnit::settingReply(const QString &name) const {
    // Settings without a form of their own are returned as stored, so BAUD is answered as the code
    // 4 although listText shows 9600. MADR1 becomes "01000" and SDEV "002".
    const QString v = m_settings.value(name);
    QString value = v;
    if (name == "RTU")
        value = rtuText(v);
    else if (name.startsWith("MADR"))
        value = v.rightJustified(5, '0');
    else if (name == "SDEV")
        value = v.rightJustified(3, '0');
    else if (name == "SMSO")
        value = smsText(v);
    else if (name == "CHCK")
        value = parityText(v);
    return gbk("QZ_" + name + "=" + value) + kOk;
}

// Handles the fixed commands first and settings last. A command it does not know gets an empty
// array.
QByteArray DemoUnit::textReply(const QByteArray &command) {
    if (command == "#00\r")
        return dconReply();
    if (command == "QZ+LIST")
        return listText();
    // Tested before the search for "=", because this command is answered without one. The rest of
    // the command is echoed after "QZ_".
    if (command.startsWith("QZ+LOAD"))
        return command.mid(3).prepend("QZ_") + kOk;
    if (!command.startsWith("QZ+"))
        return {};
    const int eq = command.indexOf('=');
    if (eq < 0)
        return {};
    // The name lies between the three-character prefix and the equals sign: in "QZ+BAUD=4" the
    // sign is at 7, so four characters are taken.
    const QString name = QString::fromLatin1(command.mid(3, eq - 3));
    if (!m_settings.contains(name))
        return {};
    const QByteArray value = command.mid(eq + 1);
    // A question mark only reads the setting. Any other value is stored first, so the reply below
    // shows the new value in the same form as a query.
    if (value != "?") {
        QString v = QString::fromLocal8Bit(value);
        if (name == "RTU")
            v = v.left(2).toUpper();
        m_settings.insert(name, v);
    }
    return settingReply(name);
}

// --- States, outputs, analog values -------------------------------------------------

float DemoUnit::aiValue(int channel) const {
    // Channel 1 centres on 3.1 for module type 2 and on 6.0 for other types. The sine moves it by
    // at most 0.05 and depends on the read counter, so values stay the same between state reads.
    const double base = m_moduleType == 2 ? 2.0 + 1.1 * channel : 4.0 + 2.0 * channel;
    return static_cast<float>(base + 0.05 * std::sin(m_reads * 0.7 + channel));
}

QByteArray DemoUnit::statusReply(const QByteArray &frame) {
    if (frame.size() < 7)
        return {};
    // Counts state reads of every kind, and so drives both the changing input and the movement of
    // the analog values.
    ++m_reads;
    switch (static_cast<std::uint8_t>(frame[4])) {
    case kDiStates:
        // The input flips only when an input read itself falls on a multiple of 3, since reads of
        // outputs and analog values advance the same counter.
        if (m_reads % kDiFlipEveryReads == 0)
            m_di[0] ^= 0x02;
        return SimUnit::frame(0x02, counted(kDiStates, kDiPoints,
                                            QByteArray(reinterpret_cast<const char *>(m_di), 2)));
    case kDoStates:
        return SimUnit::frame(0x02, counted(kDoStates, kDoPoints, QByteArray(1, char(m_do))));
    case kAiValues: {
        // Four bytes for each point, in channel order, while the count byte in front gives points.
        QByteArray data(kAiPoints * 4, '\0');
        for (int i = 0; i < kAiPoints; ++i)
            putFloatLe(data, 4 * i, aiValue(i));
        return SimUnit::frame(0x02, counted(kAiValues, kAiPoints, data));
    }
    default:
        return {};
    }
}

QByteArray DemoUnit::outputSet(const QByteArray &frame) {
    if (frame.size() < 8)
        return {};
    const std::uint8_t sub = static_cast<std::uint8_t>(frame[4]);
    const std::uint8_t ch = static_cast<std::uint8_t>(frame[5]);
    QByteArray p;
    p.append(char(sub));
    p.append(char(ch));
    // An analog output command is acknowledged with its kind and channel only. The value is not
    // kept.
    if (sub == kAoSet)
        return SimUnit::frame(0x06, p);
    // A digital output command needs at least nine bytes, one more than the general minimum above.
    if (sub != kDoSet || frame.size() < 9)
        return {};
    const bool on = frame[6] != 0;
    // The bound keeps the shift within the outputs the unit has. A higher channel changes no state
    // but is still acknowledged.
    if (ch < kDoPoints) {
        if (on)
            m_do |= std::uint8_t(1u << ch);
        else
            m_do &= std::uint8_t(~(1u << ch));
    }
    p.append(char(on ? 1 : 0));
    // Switching on the pulse output adds the pulse length in seconds to the reply. Starting a
    // running timer begins the interval anew, so a repeated command prolongs the pulse.
    if (on && ch == kPulseOutput) {
        QByteArray left(4, '\0');
        put32be(left, 0, kPulseSeconds);
        p.append(left);
        m_pulse.start();
    } else if (ch == kPulseOutput) {
        // Switching the output off ends the pulse early, so the pending time-out is dropped.
        m_pulse.stop();
    }
    return SimUnit::frame(0x06, p);
}

// ">" and eight signed 7-character fields, then CR: the reference module's readings,
// a little off the unit's own values as a real meter would be.
QByteArray DemoUnit::dconReply() const {
    // A unit value of 4.000 becomes 4.000 × 1.004 + 0.003 = 4.019 and is sent as "+04.019". The
    // fixed plus sign fits because aiValue stays positive for these channels. This reply does not
    // advance the read counter, so it matches the values of the latest state read.
    QByteArray r = ">";
    for (int i = 0; i < kDconFields; ++i)
        r += QByteArray::number(aiValue(i) * 1.004 + 0.003, 'f', 3)
                 .rightJustified(6, '0')
                 .prepend('+');
    r += '\r';
    return r;
}
