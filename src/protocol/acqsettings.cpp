/*
 * Converts the polling settings between a byte record and the texts and flags of a model. decode()
 * and show() carry a record into the fields; toSettings() and encode() carry the fields back into
 * a record. The model's setters emit only when the stored value differs, so a view that writes a
 * value straight back ends the exchange. Input that cannot be converted gives an empty optional.
 */
#include "protocol/acqsettings.h"

#include "common/bytes.h"

namespace {

constexpr int kByteMax = 255;
constexpr int kResendMax = 10;

// Plain char may be signed; without the cast a byte such as 0xF0 could widen to a negative number
// and spoil the shifts in decode().
std::uint8_t at(const QByteArray &a, int p) {
    return std::uint8_t(a[p]);
}

} // namespace

QByteArray AcqSettings::encode() const {
    QByteArray r(kSize, '\0');
    r[0] = char(deviceCount);
    r[1] = char(flags);
    r[2] = char(period);
    r[3] = char(timeout);
    r[4] = char(resend);
    // For example, 70000 minutes is 0x011170 and is stored as the bytes 01 11 70.
    r[5] = char((uploadMinutes >> 16) & 0xFF); // 24-bit, high byte first
    r[6] = char((uploadMinutes >> 8) & 0xFF);
    r[7] = char(uploadMinutes & 0xFF);
    // The unsigned copy keeps the bit pattern of a negative value, so decode() gets the same
    // number back.
    const std::uint32_t save = std::uint32_t(saveMultiple);
    r[8] = char(save & 0xFF); // little-endian
    r[9] = char((save >> 8) & 0xFF);
    r[10] = char((save >> 16) & 0xFF);
    r[11] = char((save >> 24) & 0xFF);
    return r;
}

std::optional<AcqSettings> AcqSettings::decode(const QByteArray &record) {
    // Only a short record is refused; in a longer one the extra bytes are ignored.
    if (record.size() < kSize)
        return std::nullopt;
    AcqSettings s;
    s.deviceCount = at(record, 0);
    s.flags = at(record, 1);
    s.period = at(record, 2);
    s.timeout = at(record, 3);
    s.resend = at(record, 4);
    s.uploadMinutes =
        (std::uint32_t(at(record, 5)) << 16) | (std::uint32_t(at(record, 6)) << 8) | at(record, 7);
    s.saveMultiple =
        std::int32_t(std::uint32_t(at(record, 8)) | (std::uint32_t(at(record, 9)) << 8) |
                     (std::uint32_t(at(record, 10)) << 16) | (std::uint32_t(at(record, 11)) << 24));
    return s;
}

AcqSettingsModel::AcqSettingsModel(QObject *parent) : QObject(parent) {
    // Design values of the frame.
    m_texts[TxtPeriod] = QStringLiteral("1");
    m_texts[TxtTimeOut] = QStringLiteral("5");
    m_texts[TextReSend] = QStringLiteral("0");
    m_texts[TxtUpLoadTime] = QStringLiteral("10");
    m_texts[TextSaveRec] = QStringLiteral("0");
}

QString AcqSettingsModel::fieldName(Field f) {
    switch (f) {
    case TxtPeriod:
        return QStringLiteral("TxtPeriod");
    case TxtTimeOut:
        return QStringLiteral("TxtTimeOut");
    case TextReSend:
        return QStringLiteral("TextReSend");
    case TxtUpLoadTime:
        return QStringLiteral("TxtUpLoadTime");
    case TextSaveRec:
        break;
    }
    return QStringLiteral("TextSaveRec");
}

void AcqSettingsModel::setText(Field f, const QString &text) {
    QString t = text;
    int upper = -1;
    if (f == TextReSend)
        upper = kResendMax;
    else if (f == TxtPeriod || f == TxtTimeOut)
        upper = kByteMax;
    // Only the fields given an upper limit are clamped, judged by the number the text begins with:
    // "300" in TxtPeriod becomes "255" and "12" in TextReSend becomes "10". A text within range is
    // stored as it was typed.
    if (upper >= 0) {
        const double v = LeadingNumber(t);
        if (v > upper)
            t = QString::number(upper);
        else if (v < 0)
            t = QStringLiteral("0");
    }
    if (m_texts[f] == t)
        return;
    m_texts[f] = t;
    emit textChanged(f, t);
}

void AcqSettingsModel::setAutoAcquire(bool on) {
    if (m_autoAcquire == on)
        return;
    m_autoAcquire = on;
    emit autoAcquireChanged(on);
}

void AcqSettingsModel::setHistory(bool on) {
    if (m_history == on)
        return;
    m_history = on;
    emit historyChanged(on);
}

void AcqSettingsModel::clearForRead() {
    for (Field f : {TxtPeriod, TxtTimeOut, TxtUpLoadTime, TextReSend, TextSaveRec})
        setText(f, QString());
    setHistory(false);
    // Auto-acquire is switched on while the fields are blank; show() switches it off again if the
    // period it receives is 0.
    setAutoAcquire(true);
}

// The first value that does not fit ends the conversion, so a caller gets a fully converted record
// or none. error may be null.
std::optional<AcqSettings> AcqSettingsModel::toSettings(int deviceCount, QString *error) const {
    // A value that does not fit its field is the run-time error "溢出" (overflow).
    const auto overflow = [error]() -> std::optional<AcqSettings> {
        if (error)
            *error = QStringLiteral("溢出");
        return std::nullopt;
    };
    const auto byteOf = [](const QString &text) -> std::optional<std::uint8_t> {
        const std::optional<std::int32_t> v = TextToLong(text);
        // The range is checked before narrowing, so 256 is refused instead of wrapping to 0.
        if (!v || *v < 0 || *v > kByteMax)
            return std::nullopt;
        return std::uint8_t(*v);
    };

    AcqSettings s;
    if (deviceCount < 0 || deviceCount > kByteMax)
        return overflow();
    s.deviceCount = std::uint8_t(deviceCount);
    s.flags = m_history ? AcqSettings::kHistoryBit : 0; // bits 0-6 are the unit's
    // With auto-acquire off the period text is neither read nor checked, so an unusable text there
    // does not stop the conversion.
    if (m_autoAcquire) {
        const auto period = byteOf(m_texts[TxtPeriod]);
        if (!period)
            return overflow();
        s.period = *period;
    }
    const auto timeout = byteOf(m_texts[TxtTimeOut]);
    const auto resend = byteOf(m_texts[TextReSend]);
    if (!timeout || !resend)
        return overflow();
    s.timeout = *timeout;
    s.resend = *resend;
    const std::optional<std::int32_t> upload = TextToLong(m_texts[TxtUpLoadTime]);
    const std::optional<std::int32_t> save = TextToLong(m_texts[TextSaveRec]);
    if (!upload || !save)
        return overflow();
    s.uploadMinutes = std::uint32_t(*upload) & 0xFFFFFF; // low 24 bits
    s.saveMultiple = *save;
    return s;
}

void AcqSettingsModel::show(const AcqSettings &s) {
    setText(TxtPeriod, QString::number(s.period));
    // A period of 0 means that auto-acquire is off.
    setAutoAcquire(s.period != 0);
    setText(TxtTimeOut, QString::number(s.timeout));
    setText(TxtUpLoadTime, QString::number(s.uploadMinutes));
    setText(TextReSend, QString::number(s.resend));
    // A negative value is shown as 0, so converting the fields back then gives 0.
    setText(TextSaveRec, QString::number(s.saveMultiple < 0 ? 0 : s.saveMultiple));
    setHistory(s.history());
}
