#include "protocol/exchange.h"

#include "fakeframeport.h"

#include <QSignalSpy>
#include <QTest>

namespace {

QByteArray request(const char *hexBeforeCrc) {
    return withCrc(QByteArray::fromHex(hexBeforeCrc));
}

} // namespace

// The one exchange with the unit: which reply a request waits for, and that only that
// reply is taken.
class TestExchange : public QObject {
    Q_OBJECT
private slots:
    void eachRequestAwaitsItsOwnReply_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("sub");
        QTest::addColumn<int>("index");
        QTest::newRow("channel read DI CH3") << request("688A00020202") << 0x0A << 2 << 2;
        QTest::newRow("device write slot 5")
            << request(QByteArray("688B006A0605").append(QByteArray(208, '0')).constData()) << 0x0B
            << 6 << 5;
        QTest::newRow("phone clear") << request("688B00021100") << 0x0B << 0x11 << 0;
        // A state read names no channel; its reply's byte 5 is reserved.
        QTest::newRow("DI states") << request("6882000102") << 0x02 << 2 << -1;
        QTest::newRow("output 3 on") << request("688600030F0301") << 0x06 << 0x0F << 3;
    }
    void eachRequestAwaitsItsOwnReply() {
        QFETCH(QByteArray, request);
        QFETCH(int, code);
        QFETCH(int, sub);
        QFETCH(int, index);
        const std::optional<AwaitedReply> r = AwaitedReply::ofRequest(request);
        QVERIFY(r);
        QCOMPARE(int(r->frameCode), code);
        QCOMPARE(int(r->subCode), sub);
        QCOMPARE(r->index, index);
    }

    void onlyTheAwaitedReplyIsTaken() {
        Exchange x;
        x.requestSent(request("688A00020202")); // idle: nothing is awaited
        QVERIFY(!x.awaiting());
        QVERIFY(x.begin(QStringLiteral("读取参数")));
        x.requestSent(request("688A00020202"));
        QVERIFY(!x.takeFrame(0x0A, 2, 1)); // another channel
        QVERIFY(!x.takeFrame(0x0A, 3, 2)); // another kind
        QVERIFY(!x.takeFrame(0x0B, 2, 2)); // an acknowledgement
        QVERIFY(x.takeFrame(0x0A, 2, 2));
        QVERIFY(!x.takeFrame(0x0A, 2, 2)); // a duplicate
        x.requestSent(request("6882000102"));
        QVERIFY(x.takeFrame(0x01, 2, 77)); // 0x01 counts as 0x02; any index
        x.end();
        x.requestSent(request("688A00020203"));
        QVERIFY(!x.takeFrame(0x0A, 2, 3)); // after the end: acts on nothing
    }

    void aSecondStartIsRefused() {
        Exchange x;
        QSignalSpy refused(&x, &Exchange::refused);
        QVERIFY(x.begin(QStringLiteral("更新设置")));
        QVERIFY(!x.begin(QStringLiteral("读取设置")));
        QVERIFY(x.refuseIfBusy());
        QCOMPARE(refused.size(), 2);
        QCOMPARE(refused.at(0).at(0).toString(), QStringLiteral("更新设置"));
        QCOMPARE(x.what(), QStringLiteral("更新设置"));
        x.end();
        QVERIFY(!x.refuseIfBusy());
        QVERIFY(x.begin(QStringLiteral("读取设置")));
    }

    // A one-shot exchange ends at its handled reply, or after its time-out without one.
    void oneShotEndsAtItsReplyOrItsTimeout() {
        Exchange x;
        QVERIFY(x.beginOneShot(QStringLiteral("读取号码表")));
        x.requestSent(request("688A00021000"));
        QVERIFY(x.replyTimeout().isActive());
        QVERIFY(x.takeFrame(0x0A, 0x10, 0));
        QVERIFY(x.busy()); // until its reply has been handled
        x.handled();
        QVERIFY(!x.busy());

        QSignalSpy timedOut(&x, &Exchange::timedOut);
        QVERIFY(x.beginOneShot(QStringLiteral("清空号码表")));
        x.requestSent(request("688B00021100"));
        QCOMPARE(x.replyTimeout().interval(), Exchange::kReplyTimeoutMs);
        QVERIFY(timedOut.wait(2 * Exchange::kReplyTimeoutMs));
        QCOMPARE(timedOut.at(0).at(0).toString(), QStringLiteral("清空号码表"));
        QVERIFY(!x.busy());
        QVERIFY(!x.takeFrame(0x0B, 0x11, 0)); // the late acknowledgement
    }
};

QTEST_MAIN(TestExchange)
#include "tst_exchange.moc"
