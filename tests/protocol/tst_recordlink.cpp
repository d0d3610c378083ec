/*
 * Sends record read and write requests to a simulated unit and checks both ends: the bytes the
 * unit received or stored, and the grid row or acknowledgement that came back. A request leaves
 * through the rig's sender, the unit answers over the simulated link, and the reply handler calls
 * the hooks that Rig installs. Each test opens the link first, sends its request, and then polls
 * with a time limit until the answer is in.
 */
#include "receivepathrig.h"
#include "link/linkstate.h"
#include "protocol/acqsettings.h"
#include "protocol/channelcodec.h"
#include "protocol/digitallabels.h"
#include "protocol/dispatcher.h"
#include "protocol/replyhandler.h"
#include "protocol/requests.h"

#include "simlink.h"
#include "reference.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

QByteArray hex(const char *h) {
    return QByteArray::fromHex(h);
}

// The tool's receive path on a simulated unit: link, dispatcher, reply handler, senders.
struct Rig : ReceivePathRig {
    QList<RecordReply> acks;

    Rig() {
        // Only a record of exactly the kind's length, from a frame without surplus bytes, reaches
        // the grid. The wire index counts from 0 and the rows from 1, hence the plus one.
        handler.hooks.chParamReply = [this](ChannelKind k, const RecordReply &r) {
            if (r.n == ChannelCodec::kRecordLength[k] && !r.tooLong())
                Grid1x_Update(*tables.channel[k], k, r.index + 1, r.data);
        };
        handler.hooks.chParamAck = [this](ChannelKind, const RecordReply &r) { acks << r; };
        handler.hooks.acqAck = [this](const RecordReply &r) { acks << r; };
    }
};

} // namespace

class TestRecordLink : public QObject {
    Q_OBJECT
private slots:
    void channelRecordReadFromTheUnitFillsItsRow() {
        Rig rig;
        QVERIFY(rig.sim.open());
        QByteArray rec(126, '\0');
        rec[0] = 5;
        // 95E8 and 5F00 are the UTF-16 units of the two characters expected in column 5, high byte
        // first.
        rec.replace(6, 6, hex("000495E85F00"));
        rec[111] = 5;
        rec[112] = 1;
        rig.sim.unit.setRecord(2, 1, rec); // DI channel 2
        QVERIFY(rig.req.readChParam(2, KindDI));
        QTRY_COMPARE_WITH_TIMEOUT(rig.tables.channel[KindDI]->text(2, 5), QString("门开"),
                                  kLoadCeilingMs);
        QCOMPARE(rig.tables.channel[KindDI]->text(2, 1), QString("CH2"));
        QCOMPARE(rig.tables.channel[KindDI]->text(2, 10), QString("是,5"));
        QCOMPARE(rig.sim.unit.requests().value(0), hex("688A00020201F04C"));
    }

    void channelRecordWrittenToTheUnitIsStoredAsEncoded() {
        Rig rig;
        QVERIFY(rig.sim.open());
        GridModel &ai = *rig.tables.channel[KindAI];
        ai.setRows(2);
        const QStringList cells{"12",  "电压0－10V", "100",    "0", "10", "-40",   "100",    "3",
                                "600", "95.5",       "温度高", "2", "30", "-1.25", "温度低", "6"};
        for (int i = 0; i < cells.size(); ++i)
            ai.setText(1, i + 2, cells[i]);
        QSignalSpy stored(&rig.sim.unit, &SimUnit::recordWritten);
        QCOMPARE(rig.req.writeChParam(1, KindAI), 1);
        QTRY_COMPARE_WITH_TIMEOUT(rig.acks.size(), 1, kLoadCeilingMs);
        QCOMPARE(stored.count(), 1);
        // The third signal argument is the record as stored, compared here with a fresh encoding
        // of the same row.
        QCOMPARE(stored[0][2].toByteArray(), *ChannelCodec::encodeRow(KindAI, ai, 1));
        QCOMPARE(rig.acks[0].n, 140);
        QCOMPARE(rig.acks[0].index, 0);
    }

    void settingsWrittenToTheUnit() {
        Rig rig;
        QVERIFY(rig.sim.open());
        QVERIFY(rig.req.writeAcqSet());
        QTRY_COMPARE_WITH_TIMEOUT(rig.acks.size(), 1, kLoadCeilingMs);
        // Sub-code 7, index 0: the settings were never edited, so this is the record of their
        // initial values.
        QCOMPARE(rig.sim.unit.record(7, 0), hex("000001050000000A00000000"));
    }
};

QTEST_GUILESS_MAIN(TestRecordLink)
#include "tst_recordlink.moc"
