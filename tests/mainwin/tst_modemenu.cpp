#include "barewindow.h"
#include "link/seriallink.h"
#include "mainwin/mainwindow.h"
#include "mainwin/modemenu.h"
#include "msgrecorder.h"
#include "simlink.h"
#include "simunit.h"

#include <QAction>
#include <QTest>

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

        MsgRecorder cancel(MsgResult::Cancel);
        m.mnuINIT->trigger();
        QCOMPARE(cancel.shown.size(), 1);
        QCOMPARE(cancel.shown[0].title, QString("提示"));
        QCOMPARE(cancel.shown[0].buttons, MsgButtons::OkCancel);

        {
            MsgRecorder ok(MsgResult::Ok);
            m.mnuINIT->trigger();
        }
        QVERIFY(unit.waitForRequests(1, 2000));
        QTest::qWait(100);
        for (QAction *a :
             {m.mnuDTU_83XX, m.mnuDTU_61XX, m.mnuDTU_61RM, m.mnuDTU_64XX, m.mnuDTU_92XX}) {
            a->trigger();
            QTest::qWait(60); // the unit ends a text command after 20 ms of quiet
        }
        QVERIFY(unit.waitForRequests(6, 2000));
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
        w.menus().mnuINIT->trigger();
        QCOMPARE(ok.shown.size(), 1); // only the question
        QVERIFY(!dialogAsked);
        QVERIFY(w.link().takeWritten().isEmpty());
    }
};

QTEST_MAIN(TestModeMenu)
#include "tst_modemenu.moc"
