#include "common/bytes.h"

#include "common/gbk.h"

#include <QList>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

bool isIgnoredBlank(char16_t u) {
    return u == ' ' || u == '\t' || u == '\n';
}

int hexDigitValue(char16_t u) {
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// "&H" / "&O" numbers. Digits are counted as read; the value is reinterpreted as a signed
// 16-bit (hex: up to 4 digits, octal: up to 0o177777) or 32-bit word. A longer number keeps
// its unsigned magnitude, which no later rounding accepts as a 32-bit value.
double readRadix(const std::u16string &s, std::size_t i, int radix) {
    std::uint64_t value = 0;
    int digits = 0;
    bool tooLong = false;
    for (; i < s.size(); ++i) {
        const int d = hexDigitValue(s[i]);
        if (d < 0 || d >= radix)
            break;
        if (value > (std::numeric_limits<std::uint64_t>::max() >> 4)) {
            tooLong = true; // keeps reading digits, the value is out of every range anyway
            continue;
        }
        value = value * std::uint64_t(radix) + std::uint64_t(d);
        if (value != 0 || digits != 0)
            ++digits; // leading zeros do not widen the word
    }
    if (tooLong)
        return std::numeric_limits<double>::infinity();
    if (radix == 16) {
        if (digits <= 4)
            return double(std::int16_t(std::uint16_t(value)));
        if (digits <= 8)
            return double(std::int32_t(std::uint32_t(value)));
        return double(value);
    }
    if (value <= 0xFFFF)
        return double(std::int16_t(std::uint16_t(value)));
    if (value <= 0xFFFFFFFFu)
        return double(std::int32_t(std::uint32_t(value)));
    return double(value);
}

// Decimal number with optional sign, '.' and an 'E'/'D' exponent, read as far as it goes.
// The scan is ours (no locale, no inner blanks); only the final, correctly rounded
// conversion of the canonical "digits e exponent" form is left to from_chars.
double readDecimal(const std::u16string &s, std::size_t i) {
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    std::string digits; // significant digits, leading zeros dropped
    long long exp10 = 0;
    bool any = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        any = true;
        if (!digits.empty() || s[i] != '0')
            digits += char(s[i]);
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            any = true;
            if (!digits.empty() || s[i] != '0')
                digits += char(s[i]);
            --exp10;
        }
    }
    if (!any)
        return 0.0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
            expNegative = s[j] == '-';
            ++j;
        }
        long long e = 0;
        for (; j < s.size() && s[j] >= '0' && s[j] <= '9'; ++j) {
            if (e < 1000000)
                e = e * 10 + (s[j] - '0'); // far beyond any double; stops growth
        }
        exp10 += expNegative ? -e : e;
    }
    if (digits.empty())
        return negative ? -0.0 : 0.0;
    // Digits after the point were counted into exp10: the mantissa is an integer.
    const std::string canonical = digits + 'e' + std::to_string(exp10);
    double value = 0.0;
    const auto res = std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        // Magnitude is about 10^(digit count + exponent).
        const long long magnitude = qsizetype(digits.size()) + exp10;
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

QString hexPairs(const char *data, qsizetype n) {
    QString out;
    out.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i) {
        out += ByteToHex(std::uint8_t(data[i]));
        out += QLatin1Char(' ');
    }
    return out;
}

bool isPrintable(int code) {
    return code >= 33 && code <= 127;
}

// True when bytes p..p+count-1 lie inside an array of size n.
bool runInside(qsizetype n, qint64 p, qint64 count) {
    return p >= 0 && count >= 0 && p + count <= n;
}

} // namespace

double LeadingNumber(const QString &text) {
    std::u16string s;
    s.reserve(std::size_t(text.size()));
    for (QChar c : text) {
        if (!isIgnoredBlank(c.unicode()))
            s += c.unicode();
    }
    if (s.size() >= 2 && s[0] == '&') {
        if (s[1] == 'H' || s[1] == 'h')
            return readRadix(s, 2, 16);
        if (s[1] == 'O' || s[1] == 'o')
            return readRadix(s, 2, 8);
    }
    return readDecimal(s, 0);
}

std::optional<std::int32_t> RoundToLong(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    double r = std::floor(value);
    const double diff = value - r;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0))
        r += 1.0;
    if (r < double(std::numeric_limits<std::int32_t>::min()) ||
        r > double(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return std::int32_t(r);
}

std::optional<std::int32_t> TextToLong(const QString &text) {
    return RoundToLong(LeadingNumber(text));
}

QString ByteToHex(std::uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    const char pair[2] = {digits[b >> 4], digits[b & 0x0F]};
    return QString::fromLatin1(pair, 2);
}

std::uint8_t HexCharToNibble(std::uint8_t code) {
    if (code >= '0' && code <= '9')
        return std::uint8_t(code - '0');
    if (code >= 'A' && code <= 'F')
        return std::uint8_t(code - 'A' + 10);
    return 0;
}

std::uint8_t HexToByte(const QString &text) {
    if (text.isEmpty())
        return 0;
    // At most two hex digits: 0..255, never negative.
    return std::uint8_t(LeadingNumber(QStringLiteral("&H") + text.left(2)));
}

std::uint8_t AscToByte(const QString &text) {
    if (text.isEmpty())
        return 0;
    const qsizetype len = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    // A character GBK cannot carry comes back as '?', as the system code page gives it.
    const QByteArray code = Gbk::encode(text.left(len));
    if (code.isEmpty())
        return 0;
    return std::uint8_t(code.back()); // low byte: the second byte of a double-byte code
}

std::uint8_t ValToByte(const QString &text) {
    if (text.isEmpty())
        return 0;
    const std::optional<std::int32_t> v = TextToLong(text);
    if (!v || *v < 0)
        return 0;
    return std::uint8_t(*v % 256);
}

void PutLongBE(const QString &text, QByteArray &a, int p) {
    if (!runInside(a.size(), p, 4))
        return;
    const std::optional<std::int32_t> v = TextToLong(text);
    if (!v || *v < 0)
        return;
    const auto u = std::uint32_t(*v);
    a[p] = char(u >> 24); // high byte first
    a[p + 1] = char(u >> 16);
    a[p + 2] = char(u >> 8);
    a[p + 3] = char(u);
}

bool PutSingle(const QString &text, QByteArray &a, int p) {
    if (!runInside(a.size(), p, 4))
        return false;
    const double v = LeadingNumber(text);
    if (!(std::fabs(v) <= double(std::numeric_limits<float>::max())))
        return false;
    const float f = float(v);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    a[p] = char(bits); // low byte first
    a[p + 1] = char(bits >> 8);
    a[p + 2] = char(bits >> 16);
    a[p + 3] = char(bits >> 24);
    return true;
}

std::optional<std::int32_t> GetLongBE(const QByteArray &a, int p) {
    if (!runInside(a.size(), p, 4))
        return std::nullopt;
    const auto b0 = std::uint8_t(a[p]);
    if (b0 >= 0x80)
        return std::nullopt;
    return std::int32_t((std::uint32_t(b0) << 24) | (std::uint32_t(std::uint8_t(a[p + 1])) << 16) |
                        (std::uint32_t(std::uint8_t(a[p + 2])) << 8) |
                        std::uint32_t(std::uint8_t(a[p + 3])));
}

int HexStrToBytes(const QString &text, QByteArray &a) {
    if (text.isEmpty())
        return 0;
    const QStringList tokens = text.split(QLatin1Char(' '));
    int count = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString &t = tokens.at(i);
        if (t.size() > 2)
            return 0;
        if (t.isEmpty())
            continue; // its index stays untouched
        if (i >= a.size())
            return 0;
        a[i] = char(HexToByte(t));
        ++count;
    }
    return count;
}

int HexStrToAscii(const QString &text, QString &out) {
    if (text.isEmpty())
        return 0;
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    const QStringList tokens = text.left(end).split(QLatin1Char(' '));
    QString chars;
    for (const QString &t : tokens) {
        if (t.size() > 2)
            return 0;
        const std::uint8_t code = HexToByte(t); // an empty token reads 0 and is refused
        if (code < 32 || code > 127)
            return 0;
        chars += QChar(char16_t(code));
    }
    out = chars;
    return int(tokens.size());
}

QString PrintableChar(int code) {
    if (!isPrintable(code))
        return QString();
    return QString(QChar(char16_t(code)));
}

QString ByteToCharOrHex(int code) {
    if (code <= 0)
        return QString();
    if (isPrintable(code))
        return PrintableChar(code) + QStringLiteral(",A");
    return ByteToHex(std::uint8_t(code));
}

QString BytesToCharsOrHex(const QByteArray &a, int n) {
    if (n == 0 || !runInside(a.size(), 0, n))
        return QString();
    QString chars;
    for (int i = 0; i < n; ++i) {
        const int code = std::uint8_t(a[i]);
        if (!isPrintable(code))
            return hexPairs(a.constData(), n);
        chars += QChar(char16_t(code));
    }
    return chars + QStringLiteral(",A");
}

QString BytesToAnsiStr(const QByteArray &a, int n) {
    if (n == 0 || !runInside(a.size(), 0, n))
        return QString();
    // One character per byte: each byte goes through the code page on its own. A lead
    // byte alone decodes to nothing and is shown as U+FFFD, so the count still holds.
    QString out;
    for (int i = 0; i < n; ++i) {
        const QString c = Gbk::decode(a.mid(i, 1));
        out += c.isEmpty() ? QString(QChar::ReplacementCharacter) : c;
    }
    return out;
}

QString BytesToHexStr(const QByteArray &a, int n) {
    if (n == 0 || !runInside(a.size(), 0, n))
        return QString();
    return hexPairs(a.constData(), n);
}

std::optional<QString> Ucs2BEToStr(const QByteArray &a, int s, int n) {
    if (s < 0 || n < 0)
        return std::nullopt;
    if (qint64(s) + n > a.size())
        return QString();
    QString out;
    for (qint64 i = s; i <= qint64(s) + n - 1; i += 2) {
        if (i + 1 >= a.size())
            return std::nullopt; // odd count at the very end: the low byte is missing
        out += QChar(char16_t((std::uint8_t(a[i]) << 8) | std::uint8_t(a[i + 1])));
    }
    return out;
}

std::optional<int> StrToUcs2BE(QByteArray &a, const QString &text, int p) {
    if (text.isEmpty())
        return 0;
    if (!runInside(a.size(), p, qint64(text.size()) * 2))
        return std::nullopt;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t u = text.at(k).unicode();
        a[p + 2 * k] = char(u >> 8); // high byte first
        a[p + 2 * k + 1] = char(u & 0xFF);
    }
    return int(text.size() * 2);
}

int StrToAnsiBytes(const QString &text, QByteArray &a) {
    const QList<uint> codes = text.toUcs4();
    if (codes.size() > a.size())
        return 0;
    for (qsizetype k = 0; k < codes.size(); ++k) {
        const char32_t c = codes.at(k);
        a[k] = char(AscToByte(QString::fromUcs4(&c, 1)));
    }
    return int(codes.size());
}

int StrToHexStr(const QString &text, QString &out) {
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const QByteArray bytes = Gbk::encode(text, &ok);
    if (!ok || bytes.isEmpty())
        return 0;
    out = hexPairs(bytes.constData(), bytes.size());
    return int(bytes.size());
}
