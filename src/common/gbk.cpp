#include "common/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Gbk {

QByteArray encode(const QString &text, bool *ok) {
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

namespace {
bool isLead(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}
bool isTrail(unsigned char b) {
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}
} // namespace

QString decode(const QByteArray &bytes) {
    QStringDecoder decoder("GBK", QStringDecoder::Flag::Stateless);
    QString out;
    out.reserve(bytes.size());
    const int n = int(bytes.size());
    for (int i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out.append(QChar(b));
            continue;
        }
        // A double-byte character is decoded as one pair; a lead byte without its
        // trail byte (or any other stray byte) is one replacement character.
        if (isLead(b) && i + 1 < n && isTrail(static_cast<unsigned char>(bytes[i + 1])) &&
            decoder.isValid()) {
            const QString pair = decoder.decode(bytes.mid(i, 2));
            if (pair.size() == 1 && !decoder.hasError()) {
                out.append(pair);
                ++i;
                continue;
            }
            decoder.resetState();
        }
        out.append(QChar(QChar::ReplacementCharacter));
    }
    return out;
}

} // namespace Gbk
