#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The 12-byte global polling settings record (sub-code 7, index 0).
struct AcqSettings {
    static constexpr int kSize = 12;
    static constexpr std::uint8_t kHistoryBit = 0x80; // byte 1 bit 7; bits 0-6 ModuleType

    std::uint8_t deviceCount = 0;    // byte 0
    std::uint8_t flags = 0;          // byte 1
    std::uint8_t period = 0;         // byte 2, seconds, 0 = passive receive
    std::uint8_t timeout = 0;        // byte 3, seconds
    std::uint8_t resend = 0;         // byte 4
    std::uint32_t uploadMinutes = 0; // bytes 5..7, 24-bit big-endian, 0 = no upload
    std::int32_t saveMultiple = 0;   // bytes 8..11, signed little-endian

    bool history() const { return flags & kHistoryBit; }
    int moduleType() const { return flags & 0x7F; }

    QByteArray encode() const;
    // nullopt when fewer than 12 bytes are given.
    static std::optional<AcqSettings> decode(const QByteArray &record);

    bool operator==(const AcqSettings &) const = default;
};

// The fields of the frame "采集设置（全局）" without widgets: texts, the polling mode
// option pair and the (hidden) history check box. Every text change, by the user or by
// code, applies the field's own clamp; a widget binds to the change signals.
class AcqSettingsModel : public QObject {
    Q_OBJECT
public:
    enum Field { TxtPeriod, TxtTimeOut, TextReSend, TxtUpLoadTime, TextSaveRec };
    static constexpr int kFieldCount = 5;

    explicit AcqSettingsModel(QObject *parent = nullptr);

    // Control name of a field ("TxtPeriod" ...).
    static QString fieldName(Field f);

    QString text(Field f) const { return m_texts[f]; }
    // Sets the text, then clamps it: TextReSend to 0..10, TxtPeriod and TxtTimeOut to
    // 0..255 (by the leading number; other text stays as typed).
    void setText(Field f, const QString &text);

    // Option9 "自动采集" when true, Option10 "被动接收" when false.
    bool autoAcquire() const { return m_autoAcquire; }
    void setAutoAcquire(bool on);

    // CheckHis "保存历史记录" (not visible on the form, still sent and shown).
    bool history() const { return m_history; }
    void setHistory(bool on);

    // Empties the five texts, unticks CheckHis and chooses Option9 (before a read).
    void clearForRead();

    // The settings read from the fields, for a device grid of deviceCount devices.
    // nullopt, with a description in *error, when a number does not fit its field.
    std::optional<AcqSettings> toSettings(int deviceCount, QString *error = nullptr) const;

    // Shows received settings: decimal texts (clamped as typed ones), a negative save
    // multiple as 0, Option9 when the period is not 0, CheckHis from bit 7.
    void show(const AcqSettings &s);

signals:
    void textChanged(AcqSettingsModel::Field field, const QString &text);
    void autoAcquireChanged(bool on);
    void historyChanged(bool on);

private:
    std::array<QString, kFieldCount> m_texts;
    bool m_autoAcquire = true;
    bool m_history = false;
};
