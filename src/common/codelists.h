#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Fixed lists that translate stored numbers into shown texts: a stored number is the
// 0-based position of its text. The order of the items is part of the record formats.
namespace CodeLists {
const QStringList &valType();    // ComboValType
const QStringList &devType();    // ComboDevType
const QStringList &dataRW();     // ComboDataRW
const QStringList &xieYi();      // ComboXieYi
const QStringList &check();      // ComboCheck
const QStringList &checkBytes(); // ComboCheckBytes
const QStringList &dataFormat(); // ComboDataFormat
const QStringList &byteSort();   // ComboByteSort
const QStringList &chFormat();   // ComboChFormat
const QStringList &tailPos();    // ComboTailPos
const QStringList &ainType();    // ComboAinType
const QStringList &aoutType();   // ComboAoutType
const QStringList &koutMode();   // ComboKoutMode
const QStringList &aoutMode();   // ComboAoutMode
const QStringList &bjPhone();    // ComboBJPhone
} // namespace CodeLists

// Index of the first item equal to text (exact: case and width count), or -1.
int ComboFindText(const QStringList &items, const QString &text);
// ComboFindText with -1 turned into 0.
int ComboIndexOf(const QStringList &items, const QString &text);
// Item at index, or the empty text outside the list.
QString ComboItemText(const QStringList &items, std::int64_t index);

// True when text is not empty and every character is an ASCII 0-9, A-F or a-f.
bool IsHexStr(const QString &text);
// True when text is not empty and every character is an ASCII 0-9.
bool IsNumStr(const QString &text);
