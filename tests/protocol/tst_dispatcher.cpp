/*
 * Feeds hand-built packets to Dispatcher::DispatchReceived and checks which hooks fire, in what
 * order and with what text or bytes. HookRecorder installs lambdas that append a short tag per
 * call to one list, so a single comparison shows both the calls made and those left out. Several
 * tests put a frame next to the text under test: whether its "frame:" tag turns up tells if the
 * packet ended at the text or went on to the frame scan. The handshake and list tests also read
 * the progress position in LinkState, which the dispatcher moves.
 */
#include "common/gbk.h"
#include "link/linkstate.h"
#include "protocol/dispatcher.h"
#include "protocol/frames.h"

#include <QTest>

namespace {

// Payload layout: sub, index, the record length as two bytes with the high byte first, then the
// record. An empty rec gives the length 00 00; the one-byte record "\x11" gives 00 01 11.
QByteArray reply(std::uint8_t sub, std::uint8_t index, const QByteArray &rec = {}) {
    QByteArray p;
    p.append(char(sub));
    p.append(char(index));
    p.append(char(rec.size() >> 8));
    p.append(char(rec.size() & 0xFF));
    p.append(rec);
    return buildFrame(0x0A, p);
}

// Nothing is put between the fields, so only their fixed width of seven characters can tell them
// apart.
QString dconFields(const QStringList &fields) {
    return fields.join(QString());
}

} // namespace

// Records every call the dispatcher makes through its hooks.
class HookRecorder {
public:
    // The lambdas capture this, so the recorder must stay at its address and outlive every
    // dispatch made through d. The tests keep both in one scope.
    explicit HookRecorder(Dispatcher &d) {
        DispatchHooks &h = d.hooks();
        h.restartHandshakeTimer = [this] { calls << "timer8"; };
        h.parseListReply = [this](const QString &t) {
            calls << "list";
            listText = t;
            return true;
        };
        h.readPhoneTabAfterList = [this] { calls << "phonetab"; };
        h.decodeSettingReply = [this](const QString &t) {
            calls << "setting";
            settingText = t;
            // Read when the hook runs, not when it is installed, so a test can still change it
            // after building the recorder.
            return settingGoesOn;
        };
        h.dconField = [this](int row, const QString &field) {
            calls << QStringLiteral("dcon%1=%2").arg(row).arg(field);
        };
        // f is a buffer padded beyond the frame; its first len bytes are the frame itself, so only
        // they go into the tag. The whole buffer is kept aside for checking the padding.
        h.frame = [this](const QByteArray &f, int len) {
            calls << QStringLiteral("frame:%1").arg(QString::fromLatin1(f.left(len).toHex()));
            buffers << f;
        };
    }
    QStringList calls;
    QList<QByteArray> buffers;
    QString listText;
    QString settingText;
    bool settingGoesOn = true;
};

class TestDispatcher : public QObject {
    Q_OBJECT
private slots:
    void handshakeAnswer_data() {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("readAllMode");
        QTest::addColumn<bool>("starts");
        QTest::newRow("answer while armed") << QByteArray("QZ_SETUP\r\nOK\r\n") << 1 << true;
        QTest::newRow("answer not armed") << QByteArray("QZ_SETUP\r\nOK\r\n") << 0 << false;
        // "QZ_SETUP" fills characters 1 to 8, so this "=0" starts exactly at character 9, the
        // first place where it counts.
        QTest::newRow("answer to =0") << QByteArray("QZ_SETUP=0\r\nOK\r\n") << 1 << false;
        // "=0" counts only from the 9th character on.
        QTest::newRow("=0 before char 9") << QByteArray("=0QZ_SETUP\r\nOK\r\n") << 1 << true;
        QTest::newRow("=0 far behind") << QByteArray("QZ_SETUP\r\nOK\r\nX=0") << 1 << false;
        QTest::newRow("no OK needed") << QByteArray("xxQZ_SETUP") << 1 << true;
    }
    void handshakeAnswer() {
        QFETCH(QByteArray, packet);
        QFETCH(int, readAllMode);
        QFETCH(bool, starts);
        LinkState state;
        state.setReadAllMode(readAllMode);
        state.setProgressPos(0);
        Dispatcher d(&state);
        HookRecorder rec(d);
        // A frame behind the answer is never scanned.
        d.DispatchReceived(packet + reply(2, 0));
        // The step from 0 to 1 and the timer restart go together. In the rows that start nothing
        // the list is empty, so the trailing frame is dropped there as well, not passed on to the
        // scan.
        QCOMPARE(state.progressPos(), starts ? 1 : 0);
        QCOMPARE(rec.calls, starts ? QStringList{"timer8"} : QStringList{});
    }

    void informationText_data() {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("at start") << QByteArray("QZ_LIST\r\nA:1\r\n")
                                  << QStringList{"list", "phonetab"};
        QTest::newRow("after three characters")
            << QByteArray("abcQZ_LIST\r\n") << QStringList{"list", "phonetab"};
        // Wherever it stands: after a frame that came in the same packet, too, and
        // with or without an OK line.
        QTest::newRow("after a frame")
            << reply(2, 1) + QByteArray("QZ_LIST\r\nA:1\r\n") << QStringList{"list", "phonetab"};
        QTest::newRow("far in, OK")
            << QByteArray("abcdefghijklQZ_LIST\r\nOK\r\n") << QStringList{"list", "phonetab"};
        // Characters, not bytes: three Chinese characters are six GBK bytes.
        QTest::newRow("after double-byte characters")
            << Gbk::encode(QStringLiteral("设备号QZ_LIST\r\n")) << QStringList{"list", "phonetab"};
    }
    void informationText() {
        QFETCH(QByteArray, packet);
        QFETCH(QStringList, calls);
        LinkState state;
        // Differs from the starting position, so the 7 checked below can only come from the jump
        // to the total.
        state.setProgressTotal(7);
        Dispatcher d(&state);
        HookRecorder rec(d);
        d.DispatchReceived(packet + reply(2, 0));
        QCOMPARE(rec.calls, calls);
        if (calls.contains("list")) {
            QCOMPARE(state.progressPos(), 7);
            // Read from its own mark.
            const QByteArray rx = packet + reply(2, 0);
            // The mark is searched in the raw bytes and only the rest is decoded, so a binary
            // frame or double-byte text in front cannot shift the expected start.
            QCOMPARE(rec.listText, Gbk::decode(rx.mid(rx.indexOf("QZ_LIST"))));
        }
    }

    void listParserRefusingSkipsPhoneTable() {
        LinkState state;
        Dispatcher d(&state);
        HookRecorder rec(d);
        // Replaces the recorder's own hook, so "list" would not be logged in any case. What the
        // empty list proves is that readPhoneTabAfterList was not called.
        d.hooks().parseListReply = [](const QString &) { return false; };
        d.DispatchReceived("QZ_LIST\r\n");
        QCOMPARE(rec.calls, QStringList{});
    }

    void settingReplies_data() {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<QStringList>("calls");
        const QByteArray f = reply(2, 0);
        const QString fc = QStringLiteral("frame:") + QString::fromLatin1(f.toHex());
        // Without an OK line the decoder is not called, and the packet ends there instead of
        // falling through to the scan.
        QTest::newRow("no OK loses the frame")
            << QByteArray("QZ_APN=cmnet\r\n") + f << true << QStringList{};
        QTest::newRow("OK, then the frame")
            << QByteArray("QZ_APN=cmnet\r\nOK\r\n") + f << true << QStringList{"setting", fc};
        QTest::newRow("decoder ends the packet")
            << QByteArray("QZ_RTU=300\r\nOK\r\n") + f << false << QStringList{"setting"};
        // The reply is read from its own "QZ_" mark: an OK line before the mark is not its
        // own, and frames before the reply do not hide it.
        QTest::newRow("OK before the mark")
            << QByteArray("ab\r\nOK\r\nQZ_X") + f << true << QStringList{};
        // The frame comes first in the packet but second in the calls: the setting is decoded
        // before the scan, and the scan still covers the bytes in front of the mark.
        QTest::newRow("frame before the reply")
            << f + QByteArray("QZ_OHRT=60\r\nOK\r\n") << true << QStringList{"setting", fc};
    }
    void settingReplies() {
        QFETCH(QByteArray, packet);
        QFETCH(bool, goesOn);
        QFETCH(QStringList, calls);
        LinkState state;
        Dispatcher d(&state);
        HookRecorder rec(d);
        rec.settingGoesOn = goesOn;
        d.DispatchReceived(packet);
        QCOMPARE(rec.calls, calls);
        if (calls.contains("setting")) // the decoder gets the reply from its own mark
            QVERIFY2(rec.settingText.startsWith("QZ_"), qPrintable(rec.settingText));
    }

    void dconReply_data() {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QStringList>("calls");
        // Eight fields of seven characters, sign included, make the 56 characters that the length
        // rows below count on.
        const QStringList eight{"+01.000", "-02.000", "+03.000", "+04.000",
                                "+05.000", "+06.000", "+07.000", "+08.000"};
        // Rows are numbered from 1: the first field is expected as "dcon1=+01.000", the last as
        // "dcon8=+08.000".
        QStringList all;
        for (int k = 0; k < 8; ++k)
            all << QStringLiteral("dcon%1=%2").arg(k + 1).arg(eight[k]);
        const QByteArray f = reply(3, 0);
        const QString fc = QStringLiteral("frame:") + QString::fromLatin1(f.toHex());

        QTest::newRow("eight fields, then the scan")
            << ">" + dconFields(eight).toLatin1() + "\r" + f << all + QStringList{fc};
        QTest::newRow("'>' at char 3") << "ab>" + dconFields(eight).toLatin1() + "\r" << all;
        QTest::newRow("'>' at char 4 is no DCON reply")
            << "abc>" + dconFields(eight).toLatin1() + "\r" << QStringList{};
        // A space in place of the sign keeps the field seven characters wide, so the length still
        // fits and the sign alone stops the reading. Rows 1 and 2 have been handed over by then
        // and are not taken back.
        QStringList third = eight;
        third[2] = " 03.000";
        QTest::newRow("third field without sign ends the packet")
            << ">" + dconFields(third).toLatin1() + "\r" + f << all.mid(0, 2);
        // Exactly 56 characters behind ">" are enough; fields past row 8 are not read.
        QTest::newRow("just long enough") << ">" + dconFields(eight).toLatin1() << all;
        // One character fewer is no DCON reply: the packet goes to the scan.
        QTest::newRow("one short") << ">" + dconFields(eight).toLatin1().left(55) << QStringList{};
        QTest::newRow("ninth field unsigned")
            << ">" + dconFields(eight).toLatin1() + "X000000" << all;
        // Twenty characters hold two whole fields and six characters of a third, yet no row is
        // reported: the length is checked before the first field is handed on.
        QTest::newRow("too short goes to the scan")
            << ">" + dconFields(eight).toLatin1().left(20) + f << QStringList{fc};
    }
    void dconReply() {
        QFETCH(QByteArray, packet);
        QFETCH(QStringList, calls);
        LinkState state;
        Dispatcher d(&state);
        HookRecorder rec(d);
        d.DispatchReceived(packet);
        QCOMPARE(rec.calls, calls);
    }

    void framesReachTheHandlerInOrder() {
        LinkState state;
        Dispatcher d(&state);
        HookRecorder rec(d);
        const QByteArray a = reply(2, 0, "\x11");
        const QByteArray b = reply(2, 1, "\x22");
        // The stray byte between the frames belongs to neither; the scan has to step over it and
        // still find the second frame.
        d.DispatchReceived(a + "\x55" + b);
        QCOMPARE(rec.calls, (QStringList{"frame:" + QString::fromLatin1(a.toHex()),
                                         "frame:" + QString::fromLatin1(b.toHex())}));
        // The hand-over buffer: from the frame's start byte to the packet end, zeros after.
        QCOMPARE(rec.buffers[0].size(), kFrameBufferMinBytes);
        QVERIFY(rec.buffers[0].startsWith(a + "\x55" + b));
        // The second buffer starts at b, not at the packet start, and the byte right behind b is
        // already padding.
        QCOMPARE(rec.buffers[1].left(b.size() + 1), b + QByteArray(1, '\0'));
    }

    void emptyHooksDoNothing() {
        LinkState state;
        state.setReadAllMode(1);
        Dispatcher d(&state);
        d.DispatchReceived("QZ_SETUP\r\nOK\r\n");
        d.DispatchReceived("QZ_LIST\r\n");
        // Takes the setting path and then the scan, so together with the two packets above the
        // handshake, list, setting and frame paths each run with no hook assigned.
        d.DispatchReceived(QByteArray("QZ_A=1\r\nOK\r\n") + reply(2, 0));
        QCOMPARE(state.progressPos(), 0); // the list text set it to the total, 0
    }

    // A handler waiting in a message box lets another packet be dispatched; the outer
    // dispatch goes on with its own bytes even when the caller's buffer is replaced.
    void nestedDispatchLeavesTheOuterIntact() {
        LinkState state;
        Dispatcher d(&state);
        const QByteArray a = reply(2, 0, "\x0A");
        const QByteArray b = reply(2, 1, "\x0B");
        const QByteArray c = reply(2, 2, "\x0C");
        QByteArray rxBuf = a + b;
        QList<QByteArray> seen;
        d.hooks().frame = [&](const QByteArray &f, int len) {
            seen << f.left(len);
            // Only the first frame starts a nested dispatch. The nested call for c finds two
            // entries in seen and so does not nest again.
            if (seen.size() == 1) {
                rxBuf = QByteArray("QZ_SETUP") + c; // the shared buffer is replaced
                d.DispatchReceived(c);
                d.hooks().frame = [&](const QByteArray &f2, int len2) { seen << f2.left(len2); };
            }
        };
        d.DispatchReceived(rxBuf);
        // c comes before b because the nested dispatch runs to its end inside the handler for a.
        // Had the outer one gone back to rxBuf, it would have met the new content and lost b.
        QCOMPARE(seen, (QList<QByteArray>{a, c, b}));
    }
};

QTEST_GUILESS_MAIN(TestDispatcher)
#include "tst_dispatcher.moc"
