/*
 * Triggers the mode menu's actions on a bare main window and compares the command strings that
 * reach a simulated unit. Each test wires the menu before it triggers anything, and a MsgRecorder
 * in scope answers the message boxes. With the port open, the commands arrive later, so the tests
 * wait on the unit's request count before they compare.
 */
#include "barewindow.h"
#include "protocol/exchange.h"
#include "link/seriallink.h"
#include "mainwin/mainwindow.h"
#include "mainwin/modemenu.h"
#include "msgrecorder.h"
#include "reference.h"
#include "simlink.h"
#include "simunit.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>

namespace {
constexpr int kWaitMs = kLoadCeilingMs;
} // namespace

class TestModeMenu : public QObject {
    Q_OBJECT
private slots:
    void presetsSendTheirCommandAndResetAsksFirst() {
        SimUnit unit;
        QVERIFY(unit.isValid());
        BareWindow bare;
        MainWindow &w = bare.w;
        wireModeMenu(w);
        QVERIFY(openOnUnit(w.link(), unit));
        const MainMenus &m = w.menus();
        QCOMPARE(m.mnuDTU_61RM->text(), QString("远程遥控模式  （6153/6137）－遥控模式"));

        // A cancelled reset must send nothing. A stray command here would show up as a third plain
        // QZ+LOAD in the final list.
        MsgRecorder cancel(MsgResult::Cancel);
        m.mnuINIT->trigger();
        QCOMPARE(cancel.shown.size(), 1);
        QCOMPARE(cancel.shown[0].title, QString("提示"));
        QCOMPARE(cancel.shown[0].buttons, MsgButtons::OkCancel);

        {
            MsgRecorder ok(MsgResult::Ok);
            m.mnuINIT->trigger();
        }
        QVERIFY(unit.waitForRequests(1, kWaitMs));
        int sent = 1;
        for (QAction *a :
             {m.mnuDTU_83XX, m.mnuDTU_61XX, m.mnuDTU_61RM, m.mnuDTU_64XX, m.mnuDTU_92XX}) {
            a->trigger();
            // The count runs from 2 to 6 over the five presets, after the reset's one request.
            QVERIFY(unit.waitForRequests(++sent, kWaitMs)); // one command a preset
        }
        // The first plain QZ+LOAD is the confirmed reset and the second is mnuDTU_83XX, which
        // sends the same text.
        const QList<QByteArray> expected = {"QZ+LOAD",   "QZ+LOAD",   "QZ+LOAD=1",
                                            "QZ+LOAD=2", "QZ+LOAD=3", "QZ+LOAD=4"};
        QCOMPARE(unit.requests(), expected);
    }

    void closedPortSendsAndShowsNothing() {
        BareWindow bare;
        MainWindow &w = bare.w;
        wireModeMenu(w);
        bool dialogAsked = false;
        connect(&w.link(), &SerialLink::connectDialogRequested, this, [&] { dialogAsked = true; });
        MsgRecorder ok(MsgResult::Ok);
        w.menus().mnuDTU_92XX->trigger();
        QVERIFY(ok.shown.isEmpty());
        // The reset asks even with the port closed, and the answer Ok still leads to no written
        // byte.
        w.menus().mnuINIT->trigger();
        QCOMPARE(ok.shown.size(), 1); // only the question
        QVERIFY(!dialogAsked);
        QVERIFY(w.link().takeWritten().isEmpty());
    }

    // A preset or the factory reset while an exchange with the unit runs is refused:
    // nothing is asked or sent until it has ended.
    void refusedWhileAnExchangeRuns() {
        SimUnit unit;
        QVERIFY(unit.isValid());
        BareWindow bare;
        MainWindow &w = bare.w;
        Exchange exchange;
        wireModeMenu(w, &exchange);
        QVERIFY(openOnUnit(w.link(), unit));
        QSignalSpy refused(&exchange, &Exchange::refused);
        QVERIFY(exchange.begin(QStringLiteral("更新设置")));
        MsgRecorder ok(MsgResult::Ok);
        w.menus().mnuDTU_92XX->trigger();
        w.menus().mnuINIT->trigger();
        // One refusal per action; the empty box list shows that the reset is refused before its
        // question.
        QCOMPARE(refused.size(), 2);
        QVERIFY(ok.shown.isEmpty());
        QVERIFY(w.link().takeWritten().isEmpty());
        exchange.end();
        w.menus().mnuDTU_92XX->trigger();
        QVERIFY(unit.waitForRequests(1, kWaitMs));
        // A single entry also proves that the refused triggers were dropped and not queued until
        // the exchange ended.
        QCOMPARE(unit.requests(), QList<QByteArray>{"QZ+LOAD=4"});
    }
};

QTEST_MAIN(TestModeMenu)
#include "tst_modemenu.moc"
