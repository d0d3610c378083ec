#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>

class SimUnit;

// Fills a SimUnit with a believable unit for people to try the tool on: polling
// settings, two extension devices, a few channels of every kind, a phone table, the
// information text, the settings' text replies, digital states with outputs that can
// be switched (output 2 pulses), slowly changing analog values and a reference module
// that answers the DCON read. Records are built here from the message formats, not
// with the tool's codecs.
class DemoUnit : public QObject {
    Q_OBJECT
public:
    static constexpr int kDiPoints = 16;
    static constexpr int kDoPoints = 8;
    static constexpr int kAiPoints = 8;
    static constexpr int kPulseOutput = 1; // output 2 (0-based 1) pulses
    static constexpr int kPulseSeconds = 5;
    static constexpr int kDevices = 2;
    static constexpr std::int16_t kDiChannels = 4;
    static constexpr std::int16_t kAiChannels = 3;
    static constexpr std::int16_t kDoChannels = 2;
    static constexpr std::int16_t kAoChannels = 1;

    // moduleType: 1 the digital I/O module (I/O test enabled), 2 the analog module
    // (calibration enabled).
    explicit DemoUnit(SimUnit &unit, int moduleType = 1, QObject *parent = nullptr);

    // Replaces the extension devices and the channels with as many as given (at most 16
    // devices, 256 DI or DO, 64 AI or AO channels), every record filled, and reports
    // those counts.
    void setCounts(int devices, int di, int ai, int dout, int ao);

    // The unit's own settings by text-command name (BAUD, DNS, MADR0, ...).
    QString setting(const QString &name) const { return m_settings.value(name); }
    std::uint8_t diBits(int byte) const { return m_di[byte]; }
    std::uint8_t doBits() const { return m_do; }

    // Record builders, public for the tests.
    static QByteArray acqRecord(int moduleType);
    static QByteArray modbusAiDevice();
    static QByteArray modbusDiDevice();
    static QByteArray diRecord(int filterS, int highCount, quint32 highIntervalS,
                               const QString &highText, int lowCount, quint32 lowIntervalS,
                               const QString &lowText, std::uint8_t linkMask, quint32 phoneMask);
    static QByteArray aiRecord(int rangeCode, float actMin, float actMax, float rangeMin,
                               float rangeMax, float highLimit, float lowLimit,
                               const QString &highText, const QString &lowText, quint32 phoneMask);
    static QByteArray doRecord(int powerOn, quint32 pulseS, const QString &highCmd,
                               const QString &lowCmd);
    static QByteArray aoRecord(int powerOn, int rangeCode, float rangeMax, float powerOnValue,
                               const QString &cmd);
    static QByteArray phoneRecord(const QStringList &numbers);
    static QByteArray gbk(const QString &text);
    QByteArray listText() const;

private:
    QByteArray textReply(const QByteArray &command);
    QByteArray settingReply(const QString &name) const;
    QByteArray statusReply(const QByteArray &frame);
    QByteArray outputSet(const QByteArray &frame);
    QByteArray dconReply() const;
    float aiValue(int channel) const;

    SimUnit &m_unit;
    int m_moduleType;
    QMap<QString, QString> m_settings;
    std::uint8_t m_di[2] = {0x05, 0x80};
    std::uint8_t m_do = 0x01;
    int m_reads = 0;
    QTimer m_pulse;
};
