#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <functional>

// Seeded random text packets for the receive dispatcher and the text decoders: the
// single-setting replies of every setting name, the information text with its labels,
// the handshake answer and DCON replies, with empty, short, overlong, non-GBK and
// cut values, stray line ends, frame bytes around them and packets cut anywhere.
class TextPacketGenerator {
public:
    explicit TextPacketGenerator(quint32 seed) : m_rng(seed) {}

    QByteArray next();

    // The names a single-setting reply carries after "QZ_", in the decoder's order.
    static const QStringList &settingNames();
    // The labels of the information text.
    static const QStringList &listLabels();

private:
    QByteArray settingReply();
    QByteArray listReply();
    QByteArray dconReply();
    QByteArray value();
    QByteArray shortValue(int maxChars);
    QByteArray numberText();
    QByteArray lineEnd();
    QByteArray junk(int maxBytes);
    int below(int n) { return int(m_rng.bounded(quint32(n))); }
    bool oneIn(int n) { return below(n) == 0; }

    QRandomGenerator m_rng;
};

// Result of a run: how many packets went through, and the first broken rule (empty
// when none) with the packet that broke it.
struct TextFuzzResult {
    qint64 cases = 0;
    QString failure;
    QByteArray packet;
};

// Sends `cases` packets of the generator seeded with `seed` through a dispatcher wired
// as the tool wires it (settings replies and the information text into the settings
// fields, DCON fields, frames), every fourth also straight into the information-text
// decoder. Checks that
// only the settings page's own boxes and lists are written, that list indexes stay
// within their lists, and that every DCON field and frame hand-over keeps its shape.
// A read out of range aborts under the sanitizers. `progress` (optional) is called
// every 2^20 cases.
TextFuzzResult RunTextFuzz(quint32 seed, qint64 cases,
                           const std::function<void(qint64 done)> &progress = {});
