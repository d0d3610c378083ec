#pragma once

#include "protocol/settingfields.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Text commands ("QZ+" NAME "=" value, or "=?" to query) and the single-setting replies
// ("QZ_" NAME, one separator, the value, CR LF, and CR LF "OK" CR LF) that refresh the
// settings page. Widget-free: the page is reached through SettingFields.

constexpr int kPacketEndMinMs = 10;
constexpr int kPacketEndMaxMs = 1000;
constexpr int kTopicIdMaxChars = 36; // subscribe and publish ids

// The bytes of one text command: GBK, no line end.
QByteArray TextCommandBytes(const QString &command);

// Sets the network-mode list ComboNet(3) from a three-character code ("GPR", "4G ", or a
// digit first); a code that matches nothing clears the selection.
void NetModeToCombo(const QString &code, SettingFields &fields);

// Decimal text of a number written without rounding ("120", "1.5").
QString NumberText(double value);

class SettingsCommands : public QObject {
    Q_OBJECT
public:
    // Writes one text command when the port is open (SerialLink::sendText).
    using Sender = std::function<bool(const QByteArray &ansiBytes)>;

    explicit SettingsCommands(SettingFields &fields, QObject *parent = nullptr);

    void setSender(Sender send) { m_send = std::move(send); }

    // "写入" and "读出" of each row of the serial (0..4), network (0..8) and DTU (0..5)
    // frames. A write sends the row's command; a read clears the row's control and sends
    // the row's query. Nothing is sent while the port is closed; reads clear anyway.
    void comWrite(int row);
    void comRead(int row);
    void netWrite(int row);
    void netRead(int row);
    void dtuWrite(int row);
    void dtuRead(int row);

    // "读取信息": clears the fields the information text fills, then sends "QZ+LIST".
    void requestInfoText();

    // The user changed the remote-control mode box by hand.
    void remoteModeEdited() { m_replyMode.reset(); }

    // Dispatcher hook for a single-setting reply (the packet text from its first "QZ_",
    // CR LF "OK" CR LF already found); positions count from the reply's own mark.
    // Returns false when the packet ends here: an RTU address outside 0..254 or a
    // number too large to convert.
    bool decodeSettingReply(const QString &text);

    // Dispatcher hook for the information text; true when the text was read to its end
    // (the owner then unlocks the pages through infoTextParsed()).
    bool parseListReply(const QString &text);

signals:
    // The information text was read: the device page and the tab strip are enabled.
    void infoTextParsed();

private:
    void send(const QString &command);
    void sendQuery(const QString &name);
    // Sends "NAME=" + the selected index + offset; nothing when no item is selected.
    void sendListIndex(const QString &commandName, const QString &list, int offset);
    void writePacketEndTime();
    void writeRtuRow();
    void writeDeviceAddress();
    void writeRegisterAddress(int madr);
    void writeDeviceCount();
    void writeRemoteMode();

    bool decodeRemoteMode(const QString &value);

    SettingFields &m_fields;
    Sender m_send;
    // Mode number of the last remote-control reply that is shown as "ON 接收" (1..9);
    // written back in place of the text, which holds no number.
    std::optional<int> m_replyMode;
};
