#include "link/connectdialog.h"
#include "link/handshake.h"
#include "link/linkstate.h"
#include "link/seriallink.h"
#include "mainwin/devicepage.h"
#include "mainwin/mainwindow.h"
#include "mainwin/tabstrip.h"
#include "app/tool.h"
#include "msgrecorder.h"
#include "reference.h"
#include "simunit.h"
#include "toolonunit.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

constexpr int kWaitMs = kLoadCeilingMs;
constexpr int kEarlyMs = 20; // clock rounding: nothing of the tool's may come sooner
const QByteArray kSetup("QZ+SETUP");
const QByteArray kAcqRead = QByteArray::fromHex("688A0002070032DC");
const QString kCaptionHead = QStringLiteral("Ovra 参数设置V1.0 [");

// The whole tool with a simulated unit on a pseudo-terminal; every byte the unit
// receives is stamped with the time since the rig was made.
struct Rig : ToolOnUnit {
    LinkState &state = w.linkState();
    QElapsedTimer clock;
    QList<qint64> setupTimes; // arrival of each "QZ+SETUP"
    QList<qint64> acqReadTimes;
    QList<qint64> packetTimes;  // packets handed to the dispatcher
    Reference afterFirstPacket; // 100 ms from the first packet's dispatch

    Rig() : ToolOnUnit(ToolOnUnitSetup{.unitRecords = false}) {
        clock.start();
        QObject::connect(&unit, &SimUnit::bytesReceived, &unit, [this](const QByteArray &chunk) {
            const qint64 t = clock.elapsed();
            for (qsizetype at = chunk.indexOf(kSetup); at >= 0; at = chunk.indexOf(kSetup, at + 1))
                setupTimes << t;
            if (chunk.contains(kAcqRead))
                acqReadTimes << t;
        });
        // Connected after the tool's own receiver: runs once the packet is dispatched.
        QObject::connect(&w.link(), &SerialLink::packetReceived, &unit, [this] {
            packetTimes << clock.elapsed();
            if (packetTimes.size() == 1)
                afterFirstPacket.start(clock, 100);
        });
    }
    ~Rig() { w.link().close(); }

    ConnectDialog *show(QWidget *owner) { return tool.connectDialogs().show(owner); }
    // Shows the dialog owned by the window, with the unit's port typed in.
    ConnectDialog *showOnUnit() {
        ConnectDialog *d = show(&w);
        d->combo1()->setEditText(unit.slavePath());
        return d;
    }
    bool pagesEnabled() const { return w.devicePage()->isEnabled() && w.tabStrip()->isEnabled(); }
    bool pagesDisabled() const {
        return !w.devicePage()->isEnabled() && !w.tabStrip()->isEnabled();
    }
    void setPagesEnabled(bool on) {
        w.devicePage()->setEnabled(on);
        w.tabStrip()->setEnabled(on);
    }
    // Lets a closed dialog be deleted.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// Records, for each connect dialog that is shown, whether its owner was on screen then.
struct ShowWatch : QObject {
    QWidget *owner;
    QList<bool> ownerShownFirst;
    explicit ShowWatch(QWidget *o) : owner(o) { qApp->installEventFilter(this); }
    ~ShowWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show && watched->objectName() == "frm7900MOD")
            ownerShownFirst << owner->isVisible();
        return false;
    }
};

QString times(const QList<qint64> &list) {
    QStringList out;
    for (qint64 t : list)
        out << QString::number(t);
    return out.join(' ');
}

} // namespace

class TestConnectDialog : public QObject {
    Q_OBJECT
private slots:
    void designState() {
        Rig rig;
        ConnectDialog *d = rig.show(&rig.w);
        QCOMPARE(d->objectName(), QString("frm7900MOD"));
        QCOMPARE(d->windowTitle(), QString("连接串口设备"));
        QVERIFY(!d->isModal());
        QVERIFY(!(d->windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(d->combo1()->currentText(), QString("COM1"));
        QVERIFY(d->combo1()->isEditable());
        QCOMPARE(d->combo1()->findText("COM8"), 7);
        QCOMPARE(d->combo2()->currentText(), QString("9600bps"));
        QCOMPARE(d->combo2()->count(), 9);
        QVERIFY(!d->combo2()->isEnabled());
        QCOMPARE(d->label3()->text(), QString("先点“连接”，再给设备上电"));
        QCOMPARE(d->command1(0)->text(), QString("连接"));
        QCOMPARE(d->command1(1)->text(), QString("取消"));
        QCOMPARE(d->command2()->text(), QString("打开串口"));
        QCOMPARE(d->command1(0)->objectName(), QString("Command1_0"));
        QCOMPARE(d->label5()->width(), 0);
        QVERIFY(d->label4()->text().isEmpty());
        QVERIFY(!d->timer1()->isActive());
        QCOMPARE(d->timer1()->interval(), 50);
        // No close box: Escape and the window system's close leave it open.
        QTest::keyClick(d, Qt::Key_Escape);
        d->close();
        QVERIFY(d->isVisible());
        // Showing it again only brings it forward.
        QCOMPARE(rig.show(nullptr), d);
        QCOMPARE(d->parentWidget(), &rig.w);
        QVERIFY(!rig.w.link().isOpen());
    }

    // Nothing before "连接"; then "QZ+SETUP" at 0.3 s and every second, without limit,
    // while the bar shows nothing and the main pages stay disabled.
    void connectPacesTheSetupCommandUntilAnswered() {
        Rig rig;
        QVERIFY(rig.unit.isValid());
        rig.unit.removeTextReply(kSetup); // a unit that is not powered yet
        ConnectDialog *d = rig.showOnUnit();
        QVERIFY(passTime(400));
        QVERIFY(rig.unit.received().isEmpty());

        const qint64 t0 = rig.clock.elapsed();
        QTest::mouseClick(d->command1(0), Qt::LeftButton);
        // Ten references at the pace of the set-up command, started after the press: the
        // first after 300 ms, each next a second after the one before. By reference k
        // the tool has written command k, however late the machine runs.
        constexpr int kSends = 10;
        QList<int> writtenAtTick;
        ReferenceTicks ticks;
        ticks.start(300, 1000, kSends,
                    [&](int) { writtenAtTick << int(rig.writtenNow().count(kSetup)); });
        QVERIFY(rig.w.link().isOpen());
        QCOMPARE(rig.w.windowTitle(),
                 kCaptionHead + rig.unit.slavePath() + ",9600bps][正在初始化...]");
        QVERIFY(!d->command1(0)->isEnabled());
        QVERIFY(!d->combo1()->isEnabled());
        QVERIFY(d->command1(1)->isEnabled());
        QVERIFY(d->command2()->isEnabled());
        QVERIFY(d->timer1()->isActive());
        QVERIFY(rig.pagesDisabled());
        QCOMPARE(rig.state.readAllMode(), 1);

        QTRY_VERIFY_WITH_TIMEOUT(ticks.done() && rig.setupTimes.size() >= kSends, kWaitMs);
        const QString seen = times(rig.setupTimes) + QString(" from %1").arg(t0);
        // Never early: command k not before 300 + 1000 k ms after the press.
        for (int k = 0; k < kSends; ++k)
            QVERIFY2(rig.setupTimes.at(k) - t0 >= 300 + 1000 * k - kEarlyMs, qPrintable(seen));
        // Never late: by reference k, k + 1 commands were written.
        for (int k = 0; k < kSends; ++k)
            QVERIFY2(writtenAtTick.at(k) >= k + 1,
                     qPrintable(
                         seen +
                         QString(", %1 written at reference %2").arg(writtenAtTick.at(k)).arg(k)));
        // Eight bytes each, no line end, nothing else.
        QCOMPARE(rig.unit.received(), kSetup.repeated(rig.setupTimes.size()));
        QCOMPARE(d->label5()->width(), 0);
        QVERIFY(d->label4()->text().isEmpty());
        QVERIFY(rig.pagesDisabled());
        QVERIFY(d->isVisible());
        QVERIFY(rig.boxes.shown.isEmpty());
    }

    // The answer stops the handshake; the settings read request follows 100 ms after
    // the answer was dispatched: not sooner, and written by a 100 ms reference started
    // after the dispatch.
    void answerStopsTheHandshakeAndReadsTheSettings() {
        Rig rig;
        QVERIFY(rig.unit.isValid());
        bool readByReference = false;
        rig.afterFirstPacket.setProbe(
            [&] { readByReference = rig.writtenNow().contains(kAcqRead); });
        ConnectDialog *d = rig.showOnUnit();
        QTest::mouseClick(d->command1(0), Qt::LeftButton);
        QVERIFY(rig.unit.waitFor([&] { return !rig.acqReadTimes.isEmpty(); }, kWaitMs));
        QCOMPARE(rig.unit.requests().mid(0, 2), (QList<QByteArray>{kSetup, kAcqRead}));
        QCOMPARE(rig.packetTimes.size(), 1);
        const qint64 afterAnswer = rig.acqReadTimes.first() - rig.packetTimes.first();
        QTRY_VERIFY_WITH_TIMEOUT(rig.afterFirstPacket.fired(), kWaitMs);
        QVERIFY2(afterAnswer >= 100 - kEarlyMs && readByReference,
                 qPrintable(QString("%1 ms after the answer; %2 by its 100 ms reference")
                                .arg(afterAnswer)
                                .arg(readByReference ? "written" : "not written")));
        QVERIFY(rig.state.progressPos() >= 1);
        QVERIFY(!rig.tool.handshake().pacing()->isActive());
        // No set-up command follows the answer (the next was due a second after it).
        QVERIFY(passTime(1300));
        QCOMPARE(rig.setupTimes.size(), 1);
        QVERIFY(!rig.tool.handshake().pacing()->isActive());
    }

    void answerWithOffStartsNothing() {
        Rig rig;
        QVERIFY(rig.unit.isValid());
        rig.unit.setTextReply(kSetup, "QZ_SETUP=0\r\nOK\r\n");
        ConnectDialog *d = rig.showOnUnit();
        QTest::mouseClick(d->command1(0), Qt::LeftButton);
        QVERIFY(rig.unit.waitFor([&] { return rig.setupTimes.size() >= 2; }, kWaitMs));
        QCOMPARE(rig.packetTimes.size(), 1); // the first answer was dispatched
        QCOMPARE(rig.state.progressPos(), 0);
        QVERIFY(rig.acqReadTimes.isEmpty());
        QCOMPARE(rig.unit.received(), kSetup + kSetup);
        QVERIFY(rig.pagesDisabled());
    }

    void portErrorLeavesTheDialogOpen_data() {
        QTest::addColumn<int>("button"); // 0 "连接", 1 "取消", 2 "打开串口"
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("pagesEnabledAfter");
        QTest::newRow("连接") << 0 << "][正在初始化...]" << true;
        QTest::newRow("取消") << 1 << "][演示模式]" << true;
        QTest::newRow("打开串口") << 2 << "][打开串口]" << false;
    }
    void portErrorLeavesTheDialogOpen() {
        QFETCH(int, button);
        QFETCH(QString, suffix);
        QFETCH(bool, pagesEnabledAfter);
        Rig rig;
        QTemporaryDir dir;
        const QString missing = dir.filePath("ttyNONE");
        rig.setPagesEnabled(false);
        ConnectDialog *d = rig.show(&rig.w);
        d->combo1()->setEditText(missing);
        QTest::mouseClick(button == 2 ? d->command2() : d->command1(button), Qt::LeftButton);
        QVERIFY(!rig.w.link().isOpen());
        QCOMPARE(rig.boxes.shown.size(), 1);
        QCOMPARE(rig.boxes.shown[0].text, QString("本机没有这个串口，请选择其它串口重试"));
        QCOMPARE(rig.boxes.shown[0].title, QString("端口错误"));
        QCOMPARE(rig.boxes.shown[0].icon, MsgIcon::Warning);
        // The caption set before opening stays.
        QCOMPARE(rig.w.windowTitle(), kCaptionHead + missing + ",9600bps" + suffix);
        Rig::settle();
        QCOMPARE(rig.dialog(), d);
        QVERIFY(d->isVisible());
        QVERIFY(d->command1(0)->isEnabled());
        QVERIFY(d->combo1()->isEnabled());
        QVERIFY(!d->timer1()->isActive());
        QVERIFY(!rig.tool.handshake().pacing()->isActive());
        QCOMPARE(rig.pagesEnabled(), pagesEnabledAfter);
        QCOMPARE(rig.pagesDisabled(), !pagesEnabledAfter);
    }

    void portHeldElsewhereAndOtherFailuresAreNamed() {
        Rig rig;
        QVERIFY(rig.unit.isValid());
        SerialLink other;
        other.setCommPort(rig.unit.slavePath(), "9600bps");
        QVERIFY(other.open());
        ConnectDialog *d = rig.showOnUnit();
        QTest::mouseClick(d->command1(0), Qt::LeftButton);
        QCOMPARE(rig.boxes.shown.size(), 1);
        QCOMPARE(rig.boxes.shown[0].text, QString("串口已经打开，请关闭其它程序重试"));
        QCOMPARE(rig.boxes.shown[0].title, QString("端口错误"));
        other.close();

        // A file and a device that are no serial port: said in Chinese, with the path,
        // under the same title.
        QTemporaryDir dir;
        QFile plain(dir.filePath("notaport"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        int shown = 1;
        for (const QString &path : {plain.fileName(), QStringLiteral("/dev/null")}) {
            d->combo1()->setEditText(path);
            QTest::mouseClick(d->command1(0), Qt::LeftButton);
            QVERIFY(!rig.w.link().isOpen());
            QCOMPARE(rig.boxes.shown.size(), ++shown);
            QCOMPARE(rig.boxes.shown.last().title, QString("端口错误"));
            QCOMPARE(rig.boxes.shown.last().text, path + " 不是串口设备，请选择其它串口重试");
            QVERIFY(d->isVisible());
            QVERIFY(d->command1(0)->isEnabled());
        }

        // And the port then opens from the same dialog.
        d->combo1()->setEditText(rig.unit.slavePath());
        QTest::mouseClick(d->command1(0), Qt::LeftButton);
        QVERIFY(rig.w.link().isOpen());
        QCOMPARE(rig.boxes.shown.size(), shown);
    }

    // "取消" during the handshake: demo caption, no more set-up commands, pages enabled,
    // and an answer that still comes starts the read-all sequence without the dialog.
    void demoModeStopsTheHandshakeButKeepsTheAnswerArmed() {
        Rig rig;
        QVERIFY(rig.unit.isValid());
        rig.unit.removeTextReply(kSetup);
        ConnectDialog *d = rig.showOnUnit();
        QTest::mouseClick(d->command1(0), Qt::LeftButton);
        QVERIFY(rig.pagesDisabled());
        rig.state.setProgressTotal(7);
        QTest::mouseClick(d->command1(1), Qt::LeftButton);
        QVERIFY(rig.w.link().isOpen());
        QCOMPARE(rig.w.windowTitle(), kCaptionHead + rig.unit.slavePath() + ",9600bps][演示模式]");
        QVERIFY(!rig.tool.handshake().pacing()->isActive());
        QCOMPARE(rig.state.progressTotal(), 0);
        QCOMPARE(rig.state.readAllMode(), 1);
        QVERIFY(rig.pagesEnabled());
        Rig::settle();
        QVERIFY(!rig.dialog());
        QVERIFY(passTime(500));
        QVERIFY(rig.unit.received().isEmpty()); // the port reopened, nothing sent

        rig.unit.send("QZ_SETUP\r\nOK\r\n");
        QVERIFY(rig.unit.waitFor([&] { return !rig.acqReadTimes.isEmpty(); }, kWaitMs));
        QCOMPARE(rig.unit.requests().first(), kAcqRead);
        QVERIFY(!rig.dialog());
    }

    void demoModeFromAFreshDialog() {
        Rig rig;
        QVERIFY(rig.unit.isValid());
        rig.state.setReadAllMode(0);
        rig.setPagesEnabled(false);
        ConnectDialog *d = rig.showOnUnit();
        QTest::mouseClick(d->command1(1), Qt::LeftButton);
        QVERIFY(rig.w.link().isOpen());
        QCOMPARE(rig.state.readAllMode(), 0);
        QVERIFY(rig.pagesEnabled());
        Rig::settle();
        QVERIFY(!rig.dialog());
        // An answer now starts nothing.
        rig.unit.send("QZ_SETUP\r\nOK\r\n");
        QVERIFY(rig.unit.waitFor([&] { return rig.packetTimes.size() == 1; }, kWaitMs));
        QVERIFY(passTime(200));
        QVERIFY(rig.unit.received().isEmpty());
    }

    // "打开串口" only opens the port: a running handshake goes on.
    void openPortLeavesTheRestAsItWas() {
        Rig rig;
        QVERIFY(rig.unit.isValid());
        rig.unit.removeTextReply(kSetup);
        ConnectDialog *d = rig.showOnUnit();
        QTest::mouseClick(d->command1(0), Qt::LeftButton);
        QVERIFY(rig.unit.waitFor([&] { return rig.setupTimes.size() == 1; }, kWaitMs));
        QTest::mouseClick(d->command2(), Qt::LeftButton);
        QVERIFY(rig.w.link().isOpen());
        QCOMPARE(rig.w.windowTitle(), kCaptionHead + rig.unit.slavePath() + ",9600bps][打开串口]");
        QVERIFY(rig.tool.handshake().pacing()->isActive());
        QCOMPARE(rig.state.readAllMode(), 1);
        QVERIFY(rig.pagesDisabled());
        Rig::settle();
        QVERIFY(!rig.dialog());
        QVERIFY(rig.unit.waitFor([&] { return rig.setupTimes.size() == 2; }, kWaitMs));

        // Shown again: its design state, with the port last opened.
        d = rig.show(&rig.w);
        QCOMPARE(d->combo1()->currentText(), rig.unit.slavePath());
        QVERIFY(d->command1(0)->isEnabled());
        QVERIFY(d->combo1()->isEnabled());
        QCOMPARE(d->combo2()->currentText(), QString("9600bps"));
        QCOMPARE(d->label5()->width(), 0);
        QVERIFY(!d->timer1()->isActive());
    }

    void openPortFromAFreshDialogSendsNothing() {
        Rig rig;
        QVERIFY(rig.unit.isValid());
        ConnectDialog *d = rig.showOnUnit();
        QTest::mouseClick(d->command2(), Qt::LeftButton);
        QVERIFY(rig.w.link().isOpen());
        QVERIFY(!rig.tool.handshake().pacing()->isActive());
        QVERIFY(rig.pagesEnabled());
        QVERIFY(passTime(500));
        QVERIFY(rig.unit.received().isEmpty());
        QVERIFY(rig.boxes.shown.isEmpty());
    }

    void loadShowsTheLastComPort() {
        Rig rig;
        ConnectDialog *d = rig.show(&rig.w);
        d->combo1()->setEditText("COM3");
        QTest::mouseClick(d->command2(), Qt::LeftButton); // fails or opens: either way
        rig.w.link().close();
        if (rig.dialog()) {
            QCOMPARE(rig.dialog()->combo1()->currentText(), QString("COM3"));
            return;
        }
        Rig::settle();
        QCOMPARE(rig.show(&rig.w)->combo1()->currentText(), QString("COM3"));
    }

    void progressDisplayFollowsTheSequenceAndCloses() {
        Rig rig;
        QVERIFY(rig.unit.isValid());
        rig.unit.removeTextReply(kSetup);
        ConnectDialog *d = rig.showOnUnit();
        QTest::mouseClick(d->command1(0), Qt::LeftButton);
        // The progress below is set by hand: the handshake's next tick would take it for
        // an answer and start the read-all sequence over it.
        rig.tool.handshake().pacing()->stop();
        const int full = d->label4()->width();
        QVERIFY(full > 0);
        rig.state.setProgressText("开关量输入");
        rig.state.setProgressPos(1);
        rig.state.setProgressTotal(4);
        QTRY_COMPARE_WITH_TIMEOUT(d->label4()->text(), QString("开关量输入"), kWaitMs);
        QCOMPARE(d->label5()->width(), qRound(full / 4.0));
        rig.state.setProgressPos(4);
        QTRY_COMPARE_WITH_TIMEOUT(d->label5()->width(), full, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(rig.state.progressPos(), 5, kWaitMs);
        QVERIFY(passTime(120));               // two more ticks of the 50 ms display
        QCOMPARE(rig.state.progressPos(), 5); // once only
        QCOMPARE(d->label5()->width(), full);
        QSignalSpy gone(d, &QObject::destroyed);
        rig.state.setProgressText("结束");
        QVERIFY(gone.wait(kWaitMs));
        QVERIFY(!rig.dialog());
        QVERIFY(rig.w.link().isOpen());
    }

    void deviceMenu() {
        Rig rig;
        QVERIFY(rig.unit.isValid());
        const MainMenus &m = rig.w.menus();
        // Port closed: "连接设备" and "断开连接" show the dialog without owner.
        m.mnuDevLink->trigger();
        QVERIFY(rig.dialog());
        QVERIFY(!rig.dialog()->parentWidget());
        QVERIFY(rig.dialog()->isVisible());
        delete rig.dialog();
        m.mnuDisConnect->trigger();
        QVERIFY(rig.dialog());
        QVERIFY(!rig.dialog()->parentWidget());
        // "设置串口" brings the loaded dialog forward.
        ConnectDialog *d = rig.dialog();
        m.mnuComSetup->trigger();
        QCOMPARE(rig.dialog(), d);
        QVERIFY(rig.unit.received().isEmpty());

        d->combo1()->setEditText(rig.unit.slavePath());
        QTest::mouseClick(d->command2(), Qt::LeftButton);
        QVERIFY(rig.w.link().isOpen());
        Rig::settle();
        QVERIFY(!rig.dialog());

        // "连接设备": one "QZ+SETUP", whose answer starts nothing.
        rig.state.setReadAllMode(1);
        m.mnuDevLink->trigger();
        QCOMPARE(rig.state.readAllMode(), 0);
        QVERIFY(rig.unit.waitFor([&] { return rig.packetTimes.size() == 1; }, kWaitMs));
        QVERIFY(passTime(300));
        QCOMPARE(rig.unit.received(), kSetup);
        QCOMPARE(rig.state.progressPos(), 0);

        // "断开连接": the 10 bytes, and the port stays open.
        rig.unit.clearReceived();
        m.mnuDisConnect->trigger();
        QVERIFY(rig.unit.waitForBytes(10, kWaitMs));
        QCOMPARE(rig.unit.received(), QByteArray("QZ+SETUP=0"));
        QVERIFY(rig.w.link().isOpen());
        QVERIFY(!rig.dialog());

        // "关闭串口": only the port closes; a running handshake sends nothing.
        rig.unit.clearReceived();
        rig.tool.handshake().pacing()->start(300);
        m.mnuComClose->trigger();
        QVERIFY(!rig.w.link().isOpen());
        QVERIFY(passTime(450));
        QVERIFY(rig.tool.handshake().pacing()->isActive());
        QVERIFY(rig.unit.received().isEmpty());
        QVERIFY(!rig.dialog());
        m.mnuComClose->trigger(); // already closed: nothing
        QVERIFY(!rig.w.link().isOpen());
    }

    // Enter presses the button that has the focus (a missing port: each button shows the
    // port error after setting its caption).
    void enterPressesTheFocusedButton_data() {
        QTest::addColumn<int>("button"); // 0 "连接", 1 "取消", 2 "打开串口"
        QTest::addColumn<QString>("suffix");
        QTest::newRow("连接") << 0 << "][正在初始化...]";
        QTest::newRow("取消") << 1 << "][演示模式]";
        QTest::newRow("打开串口") << 2 << "][打开串口]";
    }
    void enterPressesTheFocusedButton() {
        QFETCH(int, button);
        QFETCH(QString, suffix);
        Rig rig;
        QTemporaryDir dir;
        ConnectDialog *d = rig.show(&rig.w);
        d->combo1()->setEditText(dir.filePath("ttyNONE"));
        QPushButton *b = button == 2 ? d->command2() : d->command1(button);
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Return);
        QCOMPARE(rig.boxes.shown.size(), 1);
        QVERIFY(rig.w.windowTitle().endsWith(suffix));
    }

    void startUpShowsTheDialogOwnedByTheWindow() {
        MsgRecorder boxes;
        QTemporaryDir dir;
        Tool inDir(dir.path());
        // The dialog goes on screen only after its owner: a window manager then keeps it
        // in front of the window.
        ShowWatch watch(&inDir.window());
        inDir.start();
        ConnectDialog *d = inDir.connectDialogs().dialog();
        QVERIFY(d);
        QTRY_VERIFY_WITH_TIMEOUT(d->isVisible(), kWaitMs);
        QCOMPARE(watch.ownerShownFirst, QList<bool>{true});
        QCOMPARE(d->parentWidget(), &inDir.window());
        QCOMPARE(d->windowHandle()->transientParent(), inDir.window().windowHandle());
        QCOMPARE(inDir.window().windowTitle(), QString("Ovra 参数设置V1.3"));
    }
};

// The progress display step, apart from the dialog.
class TestProgressTick : public QObject {
    Q_OBJECT
private slots:
    void tick_data() {
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("bar");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<int>("posAfter");
        QTest::newRow("no total") << 3 << 0 << "读取参数" << false << 0 << false << 3;
        QTest::newRow("quarter") << 1 << 4 << "开关量输入" << true << 25 << false << 1;
        QTest::newRow("half to even down") << 1 << 8 << "a" << true << 12 << false << 1;
        QTest::newRow("half to even up") << 3 << 8 << "a" << true << 38 << false << 3;
        QTest::newRow("full moves one beyond") << 4 << 4 << "a" << true << 100 << false << 5;
        QTest::newRow("beyond stays full") << 5 << 4 << "a" << true << 100 << false << 5;
        QTest::newRow("not answered") << -2 << 4 << "a" << true << 0 << false << -2;
        QTest::newRow("end") << 2 << 4 << "结束" << true << -1 << true << 2;
        QTest::newRow("end at full shows it first")
            << 4 << 4 << "结束" << true << 100 << false << 5;
    }
    void tick() {
        QFETCH(int, pos);
        QFETCH(int, total);
        QFETCH(QString, text);
        QFETCH(bool, changed);
        QFETCH(int, bar);
        QFETCH(bool, finished);
        QFETCH(int, posAfter);
        LinkState state;
        state.setProgressPos(pos);
        state.setProgressTotal(total);
        state.setProgressText(text);
        const ProgressView v = progressTick(state, 100);
        QCOMPARE(v.changed, changed);
        QCOMPARE(v.finished, finished);
        if (changed) {
            QCOMPARE(v.barWidth, bar);
            QCOMPARE(v.text, text);
        }
        QCOMPARE(state.progressPos(), posAfter);
    }

    void portTexts() {
        QCOMPARE(portTextOfPath("/dev/ttyS0"), QString("COM1"));
        QCOMPARE(portTextOfPath("/dev/ttyS7"), QString("COM8"));
        QCOMPARE(portTextOfPath("/dev/ttyS8"), QString("/dev/ttyS8"));
        QCOMPARE(portTextOfPath("/dev/pts/3"), QString("/dev/pts/3"));
        QCOMPARE(connectCaption(ConnectButton::Connect, "COM2", "9600bps"),
                 QString("Ovra 参数设置V1.0 [COM2,9600bps][正在初始化...]"));
    }
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    TestConnectDialog dialog;
    TestProgressTick tick;
    return QTest::qExec(&dialog, argc, argv) | QTest::qExec(&tick, argc, argv);
}

#include "tst_connectdialog.moc"
