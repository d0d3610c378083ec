#include "common/gbk.h"
#include "textfuzz.h"

#include <QSet>
#include <QTest>

// Seeded random text packets of every reply name through the dispatcher and the text
// decoders (tools/textfuzz runs the same with millions of cases). A read out of range
// aborts under the sanitizers; a write outside the settings page fails the check.
class TestTextFuzz : public QObject {
    Q_OBJECT
private slots:
    void textPacketsKeepTheDecodersInRange_data() {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 20240611u, 77u, 4242u})
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }
    void textPacketsKeepTheDecodersInRange() {
        QFETCH(quint32, seed);
        constexpr qint64 kCases = 6000;
        const TextFuzzResult r = RunTextFuzz(seed, kCases);
        QVERIFY2(r.failure.isEmpty(), qPrintable(r.failure + QStringLiteral("; packet ") +
                                                 QString::fromLatin1(r.packet.toHex(' '))));
        QCOMPARE(r.cases, kCases);
    }

    // The generator reaches every reply name with an empty value, and every label of
    // the information text: the cases above cover what they claim.
    void generatorCoversEveryNameAndLabel() {
        TextPacketGenerator gen(1);
        QSet<QString> emptyNames;
        QSet<QString> labels;
        for (int i = 0; i < 5000; ++i) {
            const QByteArray p = gen.next();
            for (const QString &name : TextPacketGenerator::settingNames()) {
                const QByteArray mark = "QZ_" + name.toLatin1();
                const qsizetype at = p.indexOf(mark);
                // The line ends right after the name.
                if (at >= 0 && p.mid(at + mark.size()).startsWith("\r\nOK\r\n"))
                    emptyNames.insert(name);
            }
            for (const QString &label : TextPacketGenerator::listLabels()) {
                if (p.contains(Gbk::encode(label)))
                    labels.insert(label);
            }
        }
        for (const QString &name : TextPacketGenerator::settingNames())
            QVERIFY2(emptyNames.contains(name), qPrintable(name));
        for (const QString &label : TextPacketGenerator::listLabels())
            QVERIFY2(labels.contains(label), qPrintable(label));
    }
};

QTEST_GUILESS_MAIN(TestTextFuzz)
#include "tst_textfuzz.moc"
