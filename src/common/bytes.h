#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Byte, text, number and check-value helpers shared by every message builder,
// record codec and table filler. All are stateless and never yield.
// Functions that can fail return std::optional (nullopt = failure); the others absorb
// failures and give 0 or empty, as their comments say.

// --- Numbers held as text -------------------------------------------------------
// Leading-number rule: blanks, tabs and line feeds anywhere are ignored; a decimal
// number with optional sign, '.' as the only decimal point and an 'E' or 'D' exponent
// is read from the start as far as it goes; "&H" reads hexadecimal (up to 4 digits a
// signed 16-bit value, 5..8 digits a signed 32-bit value; leading zeros do not count),
// "&O" octal (up to 177777 signed 16-bit, then signed 32-bit); a longer number keeps its
// unsigned magnitude, which RoundToLong refuses. A text that does not begin with a number
// reads 0. Never depends on the locale. An exponent too large gives +-infinity.
double LeadingNumber(const QString &text);

// Rounding rule: nearest integer, halves to the even neighbour; nullopt when the value
// is not finite or lies outside the signed 32-bit range.
std::optional<std::int32_t> RoundToLong(double value);

// LeadingNumber then RoundToLong.
std::optional<std::int32_t> TextToLong(const QString &text);

// --- Bytes and hex text -----------------------------------------------------------
QString ByteToHex(std::uint8_t b);               // "00".."FF", upper case
std::uint8_t HexCharToNibble(std::uint8_t code); // '0'-'9', 'A'-'F'; anything else 0
std::uint8_t HexToByte(const QString &text);     // first two characters as hex
// Low 8 bits of the first character's GBK code (the second byte of a double-byte code);
// a character GBK cannot carry gives '?', as the system code page does.
std::uint8_t AscToByte(const QString &text);
std::uint8_t ValToByte(const QString &text); // number, rounded, modulo 256; bad or negative 0

// Number of the text, rounded, as 32-bit big-endian at p..p+3. A negative or
// out-of-range number, or a position outside the array, stores nothing.
void PutLongBE(const QString &text, QByteArray &a, int p);
// Number of the text as an IEEE-754 single, little-endian, at p..p+3. Returns false
// (stores nothing) when the value does not fit a single or p is outside the array.
bool PutSingle(const QString &text, QByteArray &a, int p);
// Bytes p..p+3 big-endian; nullopt when b0 >= 0x80 or the bytes lie outside the array.
std::optional<std::int32_t> GetLongBE(const QByteArray &a, int p = 0);

// Hex string "68 8A 00 " into a (byte i for token i); count of non-empty tokens; 0 on
// a token longer than two characters or a store past the array's end (a is not grown).
int HexStrToBytes(const QString &text, QByteArray &a);
// Hex string of printable codes (32..127) into characters; count of tokens, or 0 with
// out unchanged.
int HexStrToAscii(const QString &text, QString &out);

QString PrintableChar(int code); // codes 33..127, else empty
// <=0 empty; printable "c,A"; else the hex pair (of the low byte for codes above 255).
QString ByteToCharOrHex(int code);
QString BytesToCharsOrHex(const QByteArray &a, int n); // "AB,A" or "41 00 "
// One character per byte, each byte through GBK on its own (a lone lead byte gives
// U+FFFD); empty when n lies outside the array.
QString BytesToAnsiStr(const QByteArray &a, int n);
QString BytesToHexStr(const QByteArray &a, int n); // "68 8A 00 "

// UTF-16 big-endian text of bytes s..s+n-1. Empty when s + n exceeds the array;
// nullopt when a pair would be read outside the array (odd count at the very end).
std::optional<QString> Ucs2BEToStr(const QByteArray &a, int s, int n);
// Stores each character as UTF-16 big-endian from p; returns 2 x characters, 0 for
// the empty text, nullopt (nothing stored) when it would store past the array's end.
std::optional<int> StrToUcs2BE(QByteArray &a, const QString &text, int p);
// Character k stored at index k as AscToByte of it; count of characters; 0 (nothing
// stored) when it would store past the array's end.
int StrToAnsiBytes(const QString &text, QByteArray &a);
// GBK bytes of the text as a hex string in out; count of bytes; 0 (out unchanged) for
// the empty text or a failure.
int StrToHexStr(const QString &text, QString &out);

// --- Check values -----------------------------------------------------------------
// CRC-16/MODBUS of the first n bytes (0xFFFF for n <= 0); nullopt when n exceeds the
// array. Sent low byte first.
std::optional<std::uint16_t> Crc16Modbus(const QByteArray &a, int n);
// Plain form for frame builders that own their buffer.
std::uint16_t crc16Modbus(const char *data, int n);
// Arithmetic sum of bytes s..e-1 (0 when s >= e); nullopt when reading outside.
std::optional<std::int32_t> SumBytes(const QByteArray &a, int s, int e);
// Exclusive-or of bytes s..e-1 (0 when s >= e); nullopt when reading outside.
std::optional<std::uint8_t> XorBytes(const QByteArray &a, int s, int e);
