/*
 * Checks Gbk in both directions: a table pairs raw bytes with the text they must decode to, and a
 * second test checks encoded bytes and the success flag.
 */
#include "common/gbk.h"

#include <QTest>

class TestGbk : public QObject {
    Q_OBJECT
private slots:
    void decode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("QZ_LIST\r\n") << QString("QZ_LIST\r\n");
        QTest::newRow("chinese") << QByteArray("\xC3\xC5\xBF\xAA") << QString::fromUtf8("门开");
        QTest::newRow("lone lead byte at end")
            << QByteArray("A\xC3") << QString("A") + QChar(QChar::ReplacementCharacter);
        // 0x0D cannot be a trail byte, so only 0xC3 becomes the replacement character and the line
        // end survives.
        QTest::newRow("lead byte before ascii")
            << QByteArray("\xC3\x0D\x0A")
            << QString(QChar(QChar::ReplacementCharacter)) + QString("\r\n");
    }
    void decode() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(Gbk::decode(bytes), text);
    }

    void encodeReportsUnmappableCharacters() {
        bool ok = true;
        QCOMPARE(Gbk::encode(QString::fromUtf8("门开"), &ok), QByteArray("\xC3\xC5\xBF\xAA"));
        QVERIFY(ok);
        // ok is still true from the call before, so this call must clear it itself.
        Gbk::encode(QString::fromUtf8("\xF0\x9F\x98\x80"), &ok); // an emoji
        QVERIFY(!ok);
    }
};

QTEST_GUILESS_MAIN(TestGbk)
#include "tst_gbk.moc"
