#pragma once

#include <QByteArray>
#include <QString>

// Text exchanged with the unit and stored in the template database is GBK on every
// machine, whatever the locale. All conversions go through these two functions.
namespace Gbk {

// Encodes text as GBK. A character GBK cannot carry sets *ok to false (when given)
// and becomes '?'.
QByteArray encode(const QString &text, bool *ok = nullptr);

// Decodes GBK bytes with a fresh decoder, so no lead byte carries over between calls.
// A byte that is not valid GBK becomes U+FFFD, one character for it.
QString decode(const QByteArray &bytes);

} // namespace Gbk
