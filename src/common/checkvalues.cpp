#include "common/bytes.h"

#include <cstdint>

// Check values of the binary frames, the template checksum preview and the phone-table
// record.

std::uint16_t crc16Modbus(const char *data, int n) {
    // CRC-16/MODBUS: initial value 0xFFFF, reflected polynomial 0xA001, no final XOR.
    std::uint16_t crc = 0xFFFF;
    for (int i = 0; i < n; ++i) {
        crc ^= static_cast<std::uint8_t>(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::optional<std::uint16_t> Crc16Modbus(const QByteArray &a, int n) {
    if (n <= 0)
        return 0xFFFF;
    if (n > a.size())
        return std::nullopt;
    return crc16Modbus(a.constData(), n);
}

std::optional<std::int32_t> SumBytes(const QByteArray &a, int s, int e) {
    if (s >= e)
        return 0;
    if (s < 0 || e > a.size())
        return std::nullopt;
    // A run of more than 8 million bytes could pass the 32-bit range: that is a failure.
    std::int64_t sum = 0;
    for (int i = s; i < e; ++i)
        sum += static_cast<std::uint8_t>(a[i]);
    if (sum > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(sum);
}

std::optional<std::uint8_t> XorBytes(const QByteArray &a, int s, int e) {
    if (s >= e)
        return 0;
    if (s < 0 || e > a.size())
        return std::nullopt;
    std::uint8_t x = 0;
    for (int i = s; i < e; ++i)
        x ^= static_cast<std::uint8_t>(a[i]);
    return x;
}
