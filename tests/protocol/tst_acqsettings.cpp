/*
 * Checks the acquisition settings in their two forms: the text fields held by AcqSettingsModel and
 * the binary AcqSettings record. Text is clamped as it enters the model, toSettings() turns the
 * fields into a record, encode() and decode() move a record to and from bytes, and show() puts a
 * received record back into the fields. Each test builds its own model or record, so no state
 * passes between them and their order does not matter.
 */
#include "protocol/acqsettings.h"

#include <QSignalSpy>
#include <QTest>

using F = AcqSettingsModel::Field;
// Lets the field enum be stored in a QVariant, which the "field" column and its QFETCH need.
Q_DECLARE_METATYPE(AcqSettingsModel::Field)

class TestAcqSettings : public QObject {
    Q_OBJECT
private slots:
    void designValues() {
        AcqSettingsModel m;
        QCOMPARE(m.text(F::TxtPeriod), QString("1"));
        QCOMPARE(m.text(F::TxtTimeOut), QString("5"));
        QCOMPARE(m.text(F::TextReSend), QString("0"));
        QCOMPARE(m.text(F::TxtUpLoadTime), QString("10"));
        QCOMPARE(m.text(F::TextSaveRec), QString("0"));
        QVERIFY(m.autoAcquire());
        QVERIFY(!m.history());
        QCOMPARE(AcqSettingsModel::fieldName(F::TextReSend), QString("TextReSend"));
    }

    // The number at the start of the text decides: "256x" reads as 256 and becomes "255", while
    // "abc" and "" hold no number and stay as typed. Period and time-out are held to 0..255,
    // resend to 0..10. A value inside its range keeps its text, so "2.5" is not rounded here.
    void clampsOnEveryChange_data() {
        QTest::addColumn<F>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("period 300") << F::TxtPeriod << "300"
                                    << "255";
        QTest::newRow("period 255") << F::TxtPeriod << "255"
                                    << "255";
        QTest::newRow("period 255.5") << F::TxtPeriod << "255.5"
                                      << "255";
        QTest::newRow("period exponent") << F::TxtPeriod << "1E3"
                                         << "255";
        QTest::newRow("period -1") << F::TxtPeriod << "-1"
                                   << "0";
        QTest::newRow("period text") << F::TxtPeriod << "abc"
                                     << "abc";
        QTest::newRow("period fraction") << F::TxtPeriod << "2.5"
                                         << "2.5";
        QTest::newRow("time-out -1") << F::TxtTimeOut << "-1"
                                     << "0";
        QTest::newRow("time-out 256x") << F::TxtTimeOut << "256x"
                                       << "255";
        QTest::newRow("time-out empty") << F::TxtTimeOut << ""
                                        << "";
        QTest::newRow("resend 11") << F::TextReSend << "11"
                                   << "10";
        QTest::newRow("resend 10.5") << F::TextReSend << "10.5"
                                     << "10";
        QTest::newRow("resend -0.5") << F::TextReSend << "-0.5"
                                     << "0";
        QTest::newRow("resend 7") << F::TextReSend << "7"
                                  << "7";
        QTest::newRow("upload not clamped") << F::TxtUpLoadTime << "70000"
                                            << "70000";
        QTest::newRow("save not clamped") << F::TextSaveRec << "-3"
                                          << "-3";
    }
    void clampsOnEveryChange() {
        QFETCH(F, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        AcqSettingsModel m;
        QSignalSpy spy(&m, &AcqSettingsModel::textChanged);
        m.setText(field, typed);
        QCOMPARE(m.text(field), shown);
        // No signal is a valid outcome: "-0.5" for resend clamps to "0", which a new model already
        // holds. If signals came, the last one must carry the clamped text as its second argument.
        if (!spy.isEmpty())
            QCOMPARE(spy.last().at(1).toString(), shown);
    }

    void settingTheSameTextSignalsNothing() {
        AcqSettingsModel m;
        QSignalSpy spy(&m, &AcqSettingsModel::textChanged);
        m.setText(F::TxtPeriod, "1");
        QCOMPARE(spy.count(), 0);
        m.setText(F::TxtPeriod, "300");
        m.setText(F::TxtPeriod, "400"); // clamps to the text it holds
        QCOMPARE(spy.count(), 1);
    }

    void recordRoundTrip() {
        AcqSettings s;
        s.deviceCount = 16;
        s.flags = 0x82;
        s.period = 200;
        s.timeout = 9;
        s.resend = 3;
        s.uploadMinutes = 0xABCDEF;
        s.saveMultiple = -2;
        const QByteArray r = s.encode();
        // Device count, flags, period, time-out and resend take one byte each. The upload time
        // takes three, high byte first, and the save multiple four, low byte first, so -2 ends the
        // record as fe ff ff ff.
        QCOMPARE(r.toHex(' '), QByteArray("10 82 c8 09 03 ab cd ef fe ff ff ff"));
        QCOMPARE(AcqSettings::decode(r), s);
        // Bytes after the twelfth are ignored, but a record one byte short gives no value.
        QCOMPARE(AcqSettings::decode(r + "xy"), s);
        QVERIFY(!AcqSettings::decode(r.left(11)));
        // One flags byte holds both: in 0x82 the bit 0x80 means history and the remaining 2 is the
        // module type.
        QVERIFY(s.history());
        QCOMPARE(s.moduleType(), 2);
    }

    void showingReceivedSettings() {
        AcqSettingsModel m;
        AcqSettings s;
        s.flags = 0x81;
        s.period = 0;
        s.timeout = 7;
        s.resend = 12;
        s.uploadMinutes = 65000;
        s.saveMultiple = -1;
        // Received values are clamped too: resend 12 shows as "10", and a save multiple of -1
        // shows as "0" although the same field keeps a typed "-3". A period of 0 switches
        // automatic acquisition off.
        m.show(s);
        QCOMPARE(m.text(F::TxtPeriod), QString("0"));
        QVERIFY(!m.autoAcquire());
        QCOMPARE(m.text(F::TxtTimeOut), QString("7"));
        QCOMPARE(m.text(F::TextReSend), QString("10"));
        QCOMPARE(m.text(F::TxtUpLoadTime), QString("65000"));
        QCOMPARE(m.text(F::TextSaveRec), QString("0"));
        QVERIFY(m.history());
        // Reusing the model shows that a later record switches both options back, not just on or
        // off once.
        s.period = 3;
        s.flags = 0x01;
        m.show(s);
        QVERIFY(m.autoAcquire());
        QVERIFY(!m.history());
    }

    void fieldsToSettings() {
        AcqSettingsModel m;
        m.setText(F::TextReSend, "2.5");
        m.setText(F::TxtUpLoadTime, "-1");
        auto s = m.toSettings(2);
        QVERIFY(s);
        QCOMPARE(int(s->resend), 2);
        // The upload time has 24 bits in the record, so -1 keeps its low 24 bits.
        QCOMPARE(s->uploadMinutes, 0xFFFFFFu);
        QCOMPARE(int(s->deviceCount), 2);
        QString error;
        // 3E+9 is above 2147483647, the largest signed 32-bit number, so no settings come back and
        // the reason goes to error.
        m.setText(F::TextSaveRec, "3E+9");
        QVERIFY(!m.toSettings(0, &error));
        QCOMPARE(error, QString("溢出"));
    }
};

QTEST_GUILESS_MAIN(TestAcqSettings)
#include "tst_acqsettings.moc"
