#include "common/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Gbk {

QByteArray encode(const QString &text, bool *ok)
{
    QStringEncoder encoder("GBK");
    if (!encoder.isValid()) {
        // Without GBK only plain ASCII can be carried.
        QByteArray out;
        bool good = true;
        for (QChar c : text) {
            if (c.unicode() < 0x80) {
                out.append(char(c.unicode()));
            } else {
                out.append('?');
                good = false;
            }
        }
        if (ok)
            *ok = good;
        return out;
    }
    QByteArray out = encoder.encode(text);
    if (ok)
        *ok = !encoder.hasError();
    return out;
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder("GBK", QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

} // namespace Gbk
