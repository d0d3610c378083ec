/*
 * Throws randomly built text packets at the reply decoders and stops at the first broken
 * expectation. The generator composes each packet from nested random choices: a reply shape, its
 * values, line ends, junk around it and a cut. The run sends it through a dispatcher whose hooks
 * check what they are handed, and on to decoders that write into fields which check every name and
 * list index. Checks record a message instead of aborting, and the loop looks for one after each
 * packet. Fields, link state and dispatcher live for the whole run, so a failure can depend on
 * earlier packets as well as the one reported.
 */
#include "textfuzz.h"

#include "common/gbk.h"
#include "link/linkstate.h"
#include "protocol/dispatcher.h"
#include "protocol/frames.h"
#include "protocol/listreply.h"
#include "protocol/settingdesign.h"
#include "protocol/settingfields.h"
#include "protocol/textcommands.h"

#include <QHash>

using namespace SettingNames;

namespace {

// Characters a value is made of: digits and the signs, points, exponents and commas
// the number readers look at, the letters of the keyword values, blanks, line-end
// pieces, control and frame bytes, bytes that are no GBK (0x80, 0xFF, a lead byte
// without its trail) and one GBK character.
const QList<QByteArray> kPieces = {"0",        "1",           "2",
                                   "3",        "4",           "5",
                                   "7",        "9",           "-",
                                   "+",        ".",           "e",
                                   "E",        "D",           "&H",
                                   "&O",       "F",           ",",
                                   " ",        "  ",          "\t",
                                   "ON ",      "OFF",         "YES",
                                   "NONE",     "EVEN",        "ODD",
                                   "ALM&CTL",  "Modbus RTU ", "0A",
                                   "FF",       "GPR",         "4G ",
                                   "mNE",      "\r",          "\n",
                                   "\r\n",     "OK",          QByteArray("\0", 1),
                                   "\x01",     "\x02",        "\x7F",
                                   "\x68",     "\x80",        "\xFF",
                                   "\x81",     "\xFE\x7F",    "\xD6\xD0",
                                   "\xA1\xA1", "?",           "=",
                                   ":",        "QZ_",         ">",
                                   "9e999",    "1e308",       "-2147483649",
                                   "65535",    "30001"};

// Names outside settingNames(): other commands, an empty name, and near misses such as "MAD" and
// "MADR9", which are shorter or longer than a real one.
const char *const kOtherNames[] = {"SETUP", "LIST", "X", "", "MADR9", "QZ", "RT", "MAD"};

// The boxes and lists of the settings page, with each list's item count.
class CheckedFields : public SettingFields {
public:
    // Registers the names a decoder may touch; a name missing here counts as a failure when used.
    // Net items 2 and 3 are left out of the boxes because they are registered as lists below.
    CheckedFields() {
        m_boxes << textComLpit();
        for (int i : {0, 1, 4, 5, 6, 7, 8})
            m_boxes << textNet(i);
        for (int i = 0; i <= 10; ++i)
            m_boxes << textDtuSet(i);
        m_lists.insert(comboCom(0), int(SettingLists::baudRates().size()));
        m_lists.insert(comboCom(1), int(SettingLists::dataBits().size()));
        m_lists.insert(comboCom(2), int(SettingLists::stopBits().size()));
        m_lists.insert(comboCom(3), int(SettingLists::parities().size()));
        m_lists.insert(comboNet(2), int(SettingLists::accessModes().size()));
        m_lists.insert(comboNet(3), int(SettingLists::netModes().size()));
        m_lists.insert(comboDtuSet(1), int(SettingLists::smsModes().size()));
        m_lists.insert(comboRtuSet(), int(SettingLists::rtuChoices().size()));
    }

    // An unknown name is recorded and the call still returns, so the decoder runs on to the end of
    // the packet.
    QString text(const QString &name) const override {
        if (!m_boxes.contains(name))
            fail(QStringLiteral("read of unknown box ") + name);
        return m_texts.value(name);
    }
    void setText(const QString &name, const QString &text) override {
        if (!m_boxes.contains(name))
            fail(QStringLiteral("write of unknown box ") + name);
        m_texts[name] = text;
    }
    // A list nobody has set yet reads as -1, no selection.
    int currentIndex(const QString &name) const override {
        if (!m_lists.contains(name))
            fail(QStringLiteral("read of unknown list ") + name);
        return m_indexes.value(name, -1);
    }
    // Accepts -1 (no selection) up to the item count less one: a list of 4 items takes -1 to 3,
    // and 4 is a failure.
    void setCurrentIndex(const QString &name, int index) override {
        const auto it = m_lists.constFind(name);
        if (it == m_lists.constEnd())
            fail(QStringLiteral("write of unknown list ") + name);
        else if (index < -1 || index >= *it)
            fail(QStringLiteral("index %1 outside list %2 of %3 items")
                     .arg(index)
                     .arg(name)
                     .arg(*it));
        m_indexes[name] = index;
    }

    // Keeps the first message, since later ones may just follow from it.
    void fail(const QString &what) const {
        if (failure.isEmpty())
            failure = what;
    }

    // Mutable because the const readers above record failures too.
    mutable QString failure;

private:
    QStringList m_boxes;
    QHash<QString, int> m_lists;
    QHash<QString, QString> m_texts;
    QHash<QString, int> m_indexes;
};

} // namespace

const QStringList &TextPacketGenerator::settingNames() {
    static const QStringList names{"RTU",  "MADR", "SDEV", "SMSO", "PHO",  "DNS",  "PORT", "SRCD",
                                   "WT",   "APN",  "UN",   "UP",   "RCTT", "OHRT", "BAUD", "DABT",
                                   "STOP", "CHCK", "LPIT", "RMTE", "SUBT", "PUBT"};
    return names;
}

// Blanks before a colon and the one label without a colon are part of the text to match, so keep
// them exactly. listReply() converts the labels to GBK.
const QStringList &TextPacketGenerator::listLabels() {
    static const QStringList labels{
        "SIM卡号:",          "云用户名:",     "远传接口:",       "DTU工作状态报告:",
        "串口波特率:",       "串口数据位:",   "串口效验位:",     "串口停止位:",
        "主服务器:",         "备用服务器:",   "远程服务器:",     "主端口:",
        "远程端口:",         "GPRS接入方式:", "远程接入方式:",   "激活信道",
        "心跳报告时间间隔:", "重连时间间隔:", "最后包空闲时间:", "接入点名称:",
        "用户名:",           "密码:",         "短信功能:",       "Ovra模式:",
        "开入地址  :",       "模拟入地址:",   "开出地址  :",     "模拟出地址:",
        "外挂设备数:",       "遥控模式:",     "订阅号:",         "发布号:"};
    return labels;
}

// The limit counts pieces, not bytes: shortValue(3) can return 33 bytes when it draws
// "-2147483649" three times.
QByteArray TextPacketGenerator::shortValue(int maxChars) {
    QByteArray v;
    const int n = below(maxChars + 1);
    for (int i = 0; i < n; ++i)
        v += kPieces.at(below(int(kPieces.size())));
    return v;
}

// Sign, digits, fraction and exponent are drawn independently and each may be missing, so besides
// "-12.5e3" this yields "", "-", "." or "e+".
QByteArray TextPacketGenerator::numberText() {
    QByteArray v;
    if (oneIn(3))
        v += oneIn(2) ? "-" : "+";
    // Usually 0 to 11 digits, enough to pass the 32-bit range; now and then up to 399, beyond what
    // a double can hold.
    const int digits = below(oneIn(20) ? 400 : 12);
    for (int i = 0; i < digits; ++i)
        v += char('0' + below(10));
    if (oneIn(3)) {
        v += '.';
        for (int i = below(6); i > 0; --i)
            v += char('0' + below(10));
    }
    if (oneIn(4)) {
        v += "eEdD"[below(4)];
        if (oneIn(2))
            v += oneIn(2) ? "-" : "+";
        for (int i = below(oneIn(10) ? 30 : 4); i > 0; --i)
            v += char('0' + below(10));
    }
    return v;
}

// Three draws in ten give up to six pieces, two give up to three, and the other five cases get one
// draw each. The overlong value comes from one in eight of its case, about one value in eighty.
QByteArray TextPacketGenerator::value() {
    switch (below(10)) {
    case 0:
        return {}; // empty
    case 1:
    case 2:
        return shortValue(3);
    case 3:
        return numberText();
    case 4: {
        // The shapes the decoders take apart: "Modbus RTU hh", "ON m,t", "m,t".
        static const QList<QByteArray> heads{"Modbus RTU ", "ON ", "OFF", "", "ON", "OFF,"};
        // For example "ON " with "5" and then ",30" gives "ON 5,30"; the other heads give the same
        // shape with a missing blank, a doubled comma or no keyword.
        QByteArray v = heads.at(below(int(heads.size())));
        v += oneIn(2) ? numberText() : shortValue(3);
        if (oneIn(2))
            v += "," + (oneIn(2) ? numberText() : shortValue(2));
        return v;
    }
    case 5: {
        // Not GBK: stray high bytes, lead bytes without trail.
        QByteArray v;
        // Counts down to and including 0, so there are 1 to 8 bytes, each 0x80 to 0xFF. Some pairs
        // may still form valid GBK.
        for (int i = below(8); i >= 0; --i)
            v += char(0x80 + below(128));
        return v;
    }
    case 6:
        if (oneIn(8)) {
            // Overlong: far more than any box holds.
            QByteArray v;
            const int n = 200 + below(4000);
            while (v.size() < n)
                v += kPieces.at(below(int(kPieces.size())));
            return v;
        }
        return shortValue(12);
    default:
        return shortValue(6);
    }
}

// Five draws in eight give the full "\r\n". Each call draws again, so one reply can mix different
// line ends.
QByteArray TextPacketGenerator::lineEnd() {
    switch (below(8)) {
    case 0:
        return {};
    case 1:
        return "\r";
    case 2:
        return "\n";
    default:
        return "\r\n";
    }
}

// maxBytes limits just the random bytes; the frame can add nine more, so junk(8) returns up to 17
// bytes.
QByteArray TextPacketGenerator::junk(int maxBytes) {
    QByteArray j;
    for (int i = below(maxBytes + 1); i > 0; --i)
        j += char(below(256));
    if (oneIn(4)) {
        // A whole frame before or after the text (a request being resent).
        j += QByteArray::fromHex("680a0004020000");
        j += char(below(256));
        j += char(below(256));
    }
    return j;
}

QByteArray TextPacketGenerator::settingReply() {
    QByteArray p = "QZ_";
    if (oneIn(12)) {
        p += kOtherNames[below(int(std::size(kOtherNames)))];
    } else {
        const QStringList &names = settingNames();
        p += names.at(below(int(names.size()))).toLatin1();
        // Three times in four MADR gets one more character, mostly a digit 0 to 3 as in
        // "QZ_MADR2", otherwise a random byte.
        if (p.endsWith("MADR") && !oneIn(4))
            p += char(oneIn(5) ? below(256) : '0' + below(4));
    }
    switch (below(8)) {
    case 0:
        break; // the line ends right after the name
    case 1:
        p += "=:; ?"[below(5)]; // a separator and no value
        break;
    default:
        if (!oneIn(6))
            p += "=:; ?"[below(5)];
        // Without the separator the value runs straight into the name, as in "QZ_PORT5".
        p += value();
        break;
    }
    p += lineEnd();
    if (!oneIn(6))
        p += "OK" + lineEnd();
    return p;
}

// Labels are drawn independently, so they can repeat, be absent or come in any order. A value may
// hold line ends or stray lead bytes that swallow the start of the next label.
QByteArray TextPacketGenerator::listReply() {
    QByteArray p = oneIn(6) ? QByteArray() : QByteArray("QZ_LIST");
    p += lineEnd();
    const QStringList &labels = listLabels();
    const int n = below(oneIn(4) ? 60 : 12);
    for (int i = 0; i < n; ++i) {
        p += Gbk::encode(labels.at(below(int(labels.size()))));
        p += value();
        p += lineEnd();
    }
    return p;
}

// Up to two stray bytes, the '>' mark, then 0 to 9 fields, one more than the eight rows the
// dconField hook accepts.
QByteArray TextPacketGenerator::dconReply() {
    QByteArray p;
    for (int i = below(3); i > 0; --i)
        p += char(below(256));
    p += '>';
    const int fields = below(10);
    for (int k = 0; k < fields; ++k) {
        QByteArray f = oneIn(8) ? shortValue(2) : QByteArray(oneIn(2) ? "+" : "-");
        f += numberText();
        // Pads to the seven-character field width and then cuts to it: "+12.5" becomes "+12.500".
        // One field in ten is cut at a random length instead, which shifts all fields after it.
        while (f.size() < 7)
            f += '0';
        p += f.left(oneIn(10) ? below(9) : 7);
    }
    if (!oneIn(3))
        p += "\r";
    return p;
}

// Out of ten draws two are list replies, one a DCON reply, one a set-up reply and six setting
// replies.
QByteArray TextPacketGenerator::next() {
    QByteArray p;
    if (oneIn(4))
        p += junk(8);
    switch (below(10)) {
    case 0:
    case 1:
        p += listReply();
        break;
    case 2:
        p += dconReply();
        break;
    case 3:
        p += oneIn(2) ? "QZ_SETUP" + value() + lineEnd() + "OK\r\n" : "QZ_SETUP=0\r\nOK\r\n";
        break;
    default:
        p += settingReply();
        if (oneIn(5))
            p += settingReply(); // a second reply in the same packet
        break;
    }
    if (oneIn(4))
        p += junk(8);
    // Keeps 0 to all of the bytes, so the packet can end inside a GBK pair or a frame, or be
    // empty.
    if (oneIn(5))
        p.truncate(below(int(p.size()) + 1)); // cut anywhere
    return p;
}

TextFuzzResult RunTextFuzz(quint32 seed, qint64 cases,
                           const std::function<void(qint64 done)> &progress) {
    TextFuzzResult result;
    TextPacketGenerator gen(seed);
    CheckedFields fields;
    // These writes go through the same checks; a failure recorded here is reported with the first
    // packet.
    ApplySettingDesignValues(fields);
    ApplySettingStartSelections(fields);
    SettingsCommands commands(fields);
    // Claims success and drops the bytes, so commands sent during decoding need no real link.
    commands.setSender([](const QByteArray &) { return true; });
    LinkState state;
    Dispatcher dispatcher(&state);
    DispatchHooks &hooks = dispatcher.hooks();
    QString hookFailure;
    auto fail = [&hookFailure](const QString &what) {
        if (hookFailure.isEmpty())
            hookFailure = what;
    };
    // Whatever junk came before it in the packet, the text handed over must begin at the mark.
    hooks.decodeSettingReply = [&](const QString &text) {
        if (!text.startsWith(QLatin1String("QZ_")))
            fail(QStringLiteral("setting reply handed over without its mark"));
        return commands.decodeSettingReply(text);
    };
    hooks.parseListReply = [&](const QString &text) { return commands.parseListReply(text); };
    // Rows count from 1. A field shorter than seven characters is accepted, because packets may be
    // cut, but its sign must be there.
    hooks.dconField = [&](int row, const QString &field) {
        if (row < 1 || row > 8)
            fail(QStringLiteral("DCON row %1").arg(row));
        if (field.isEmpty() || field.size() > 7 ||
            (field.at(0) != QLatin1Char('+') && field.at(0) != QLatin1Char('-')))
            fail(QStringLiteral("DCON field \"%1\"").arg(field));
    };
    // Six is the smallest frame: start byte, code, two length bytes and two check bytes. The
    // buffer must reach at least 16 bytes past the frame, so length 9 needs 25 bytes, or
    // kFrameBufferMinBytes if that is more.
    hooks.frame = [&](const QByteArray &frame, int len) {
        if (len < 6 || frame.size() < len + 16 || frame.size() < kFrameBufferMinBytes ||
            frame.at(0) != '\x68')
            fail(QStringLiteral("frame hand-over of %1 bytes for length %2")
                     .arg(frame.size())
                     .arg(len));
    };

    for (qint64 i = 0; i < cases; ++i) {
        const QByteArray packet = gen.next();
        // Even cases run with mode 0 and odd ones with mode 1. The packets also decoded directly
        // below are cases 3, 7, 11 and so on, all dispatched with mode 1 first.
        state.setReadAllMode(int(i & 1));
        dispatcher.DispatchReceived(packet);
        // Every fourth packet also goes straight into the information-text decoder,
        // which then finds its labels wherever they stand.
        if ((i & 3) == 3)
            ParseListReply(Gbk::decode(packet), fields);
        // Set before the check so that the failing packet is counted: a failure at i = 4 reports 5
        // cases.
        result.cases = i + 1;
        const QString failure = fields.failure.isEmpty() ? hookFailure : fields.failure;
        if (!failure.isEmpty()) {
            result.failure = failure;
            result.packet = packet;
            return result;
        }
        // Reports every 1,048,576 cases, so a shorter run makes no call; progress may be left
        // empty.
        if (progress && ((i + 1) & ((1 << 20) - 1)) == 0)
            progress(i + 1);
    }
    return result;
}
