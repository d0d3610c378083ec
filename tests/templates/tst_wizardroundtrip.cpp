// Rows read from the unit, opened in the real wizard in edit mode and finished without
// an edit, keep their record bytes: the wizard's load with its model choice, the
// template picker and the lists, then Finish through the step buttons.
#include "common/gridmodel.h"
#include "common/tables.h"
#include "msgrecorder.h"
#include "protocol/devrecord.h"
#include "randomrecord.h"
#include "templates/templatedb.h"
#include "templates/wizarddialog.h"
#include "templatefile.h"
#include "wizardfixture.h"

#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace DeviceTable;
using R = DevRecord;
using W = WizardModel;

namespace {

// Runs the event loop until cond holds: a bounded number of passes, without sleeping.
template <typename Cond> bool spinUntil(Cond cond) {
    for (int pass = 0; pass < 1000 && !cond(); ++pass) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return cond();
}

} // namespace

class TestWizardRoundTrip : public QObject {
    Q_OBJECT

private slots:
    void unchangedRowsKeepEveryByteThroughTheDialog() {
        constexpr int kRecords = 100;
        constexpr int kModels = 3;
        constexpr int kUsers = 5; // user templates with devCodes 1..5
        const std::uint32_t seed = qEnvironmentVariableIsSet("OVRA_SEED")
                                       ? qEnvironmentVariableIntValue("OVRA_SEED")
                                       : 0x21u;
        RandomRecord gen(seed, kModels);

        // Models whose templates the model choice loads before the row's own values, and
        // user templates a row of "其它设备" names by its code.
        QList<Statement> rows;
        for (int m = 1; m <= kModels; ++m)
            rows << modelRow(m, QString("M%1").arg(m));
        for (int u = 1; u <= kUsers; ++u)
            rows << templateRow({{"devName", QString("U%1").arg(u)}, {"devCode", u}});
        QTemporaryDir dir;
        TemplateDb db;
        QVERIFY(makeTemplateFile(dir.filePath("src/src.mdb"), rows));
        QCOMPARE(db.InitDataBase(dir.path()), 1);
        for (int m = 1; m <= kModels; ++m) {
            for (int k = 0; k < 3; ++k) {
                QByteArray t = gen.next();
                t[R::devSn] = char(m);
                t[R::devCode] = char(100 + 10 * m + k);
                QVERIFY(db.insertTemplate(QString("M%1 template %2").arg(m).arg(k), t));
            }
        }
        db.DevNamesReloaded = 0; // no repeated model choice during a load

        // A name already stored is asked about at Finish; Cancel stores nothing.
        MsgRecorder boxes(MsgResult::Cancel);
        GridModel grid(DeviceTable::ColumnCount, 2);
        int modelRows = 0;
        int userRows = 0;
        for (int i = 0; i < kRecords; ++i) {
            // Model rows, and user devices named by their code.
            QByteArray rec = gen.next();
            if (gen.chance(30))
                rec[R::devSn] = 0;
            if (rec[R::devSn] == 0 && gen.chance(60))
                rec[R::devCode] = char(1 + gen.upTo(kUsers - 1));
            Grid2x_Update(grid, 1, rec, db.ComboDevName,
                          [&](int code) { return db.GetUserDevName(code); });
            modelRows += rec[R::devSn] != 0;
            userRows += grid.text(1, ColDevName).startsWith('U');
            const QByteArray want = Grid2xToBytes(grid, 1, db.ComboDevName);
            QCOMPARE(differences(asTheRowKeepsIt(rec), want), QString());

            QPointer<WizardDialog> dlg = new WizardDialog(db, grid);
            grid.setRow(1);
            dlg->showForm();
            dlg->model().setCaption(QStringLiteral("编辑-数据解析-1"));
            dlg->timer1()->start(0); // the deferred load, without its 200 ms
            QVERIFY(spinUntil([&] { return !dlg->timer1()->isActive(); }));
            for (int step = 1; step < W::kSteps; ++step)
                QTest::mouseClick(dlg->cmdNext(), Qt::LeftButton);
            QCOMPARE(dlg->cmdNext()->text(), W::finishText());
            QTest::mouseClick(dlg->cmdNext(), Qt::LeftButton);
            QVERIFY(spinUntil([&] { return dlg.isNull(); }));

            const QByteArray got = Grid2xToBytes(grid, 1, db.ComboDevName);
            const QString diff = differences(want, got);
            if (!diff.isEmpty())
                QFAIL(qPrintable(QString("seed %1, record %2: %3\n%4")
                                     .arg(seed)
                                     .arg(i)
                                     .arg(diff)
                                     .arg(QString::fromLatin1(rec.toHex(' ')))));
        }
        for (const MsgRequest &r : boxes.shown)
            QVERIFY2(r.text.contains(QStringLiteral("这个设备之前已经有记录了")),
                     qPrintable(r.text));
        QVERIFY2(modelRows > kRecords / 3 && userRows > kRecords / 10,
                 qPrintable(QString("%1 model rows, %2 user rows").arg(modelRows).arg(userRows)));
    }
};

QTEST_MAIN(TestWizardRoundTrip)
#include "tst_wizardroundtrip.moc"
