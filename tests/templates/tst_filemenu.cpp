#include "app/tool.h"
#include "msgrecorder.h"
#include "protocol/devrecord.h"
#include "templatefile.h"
#include "templates/filemenu.h"
#include "templates/templatedb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestFileMenu : public QObject {
    Q_OBJECT
private:
    static void writeFile(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray readFile(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // Saving onto the open working copy, by its own name, another path to it, a
    // symbolic or a hard link, is refused: the working copy and its templates stay.
    void saveOntoTheWorkingCopyIsRefused() {
        QTemporaryDir dir;
        QVERIFY(makeTemplateFile(dir.filePath("src/src.mdb")));
        const QString main = dir.filePath("data/main.mdb");
        QByteArray rec(DevRecord::kSize, '\0');
        rec[DevRecord::devCode] = 7;
        {
            Tool tool(dir.path());
            tool.start();
            QVERIFY(tool.templates().insertTemplate("kept", rec));
            QVERIFY(QFile::link(main, dir.filePath("link.mdb")));
            QCOMPARE(::link(QFile::encodeName(main).constData(),
                            QFile::encodeName(dir.filePath("hard.mdb")).constData()),
                     0);
            const QByteArray before = readFile(main);
            // The File menu of the running tool, its file dialog answered with target.
            QString target;
            FileMenu menu(dir.path(), [&](bool save, auto &, auto &, auto &) {
                return save ? target : QString();
            });
            for (const QString &t : {main, dir.filePath("data/../data/main.mdb"),
                                     dir.filePath("link.mdb"), dir.filePath("hard.mdb")}) {
                MsgRecorder boxes;
                target = t;
                QVERIFY(!menu.save());
                QCOMPARE(boxes.shown.size(), 1);
                QCOMPARE(boxes.shown[0].text, QString("文件保存失败！"));
                QCOMPARE(readFile(main), before);
            }
            // Stores still work for the rest of the run.
            QVERIFY(tool.templates().insertTemplate("later", rec));
            // Any other name is saved as before.
            MsgRecorder boxes;
            target = dir.filePath("data/copy.mdb");
            QVERIFY(menu.save());
            QCOMPARE(boxes.shown.size(), 1);
            QCOMPARE(boxes.shown[0].text, QString("文件保存成功！"));
            QCOMPARE(readFile(dir.filePath("data/copy.mdb")),
                     readFile(dir.filePath("src/src.mdb")));
        }
        // After a restart the stored templates are there.
        Tool again(dir.path());
        again.start();
        QCOMPARE(again.templates().GetUserDevName(7), QString("kept"));
        QCOMPARE(again.templates().GmRefresh("select * from devTab where devName = ?", {"later"}),
                 1);
    }

    void saveCopiesTheTemplateAndReplacesAnExistingFile() {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("src");
        QDir(dir.path()).mkpath("data");
        writeFile(dir.filePath("src/src.mdb"), "template bytes");
        const QString target = dir.filePath("data/copy.mdb");
        writeFile(target, "an older, longer configuration file");

        QString seenTitle, seenDir, seenFilter;
        FileMenu menu(dir.path(), [&](bool save, const QString &title, const QString &start,
                                      const QString &filter) {
            seenTitle = title;
            seenDir = start;
            seenFilter = filter;
            return save ? target : QString();
        });
        MsgRecorder boxes;
        QVERIFY(menu.save());
        QVERIFY(menu.save());
        QCOMPARE(readFile(target), QByteArray("template bytes"));
        QCOMPARE(seenTitle, QString("保存配置文件"));
        QCOMPARE(seenDir, dir.filePath("data"));
        QCOMPARE(seenFilter, QString("*.mdb"));
        QCOMPARE(boxes.shown.size(), 2);
        QCOMPARE(boxes.shown[0].text, QString("文件保存成功！"));
        QCOMPARE(boxes.shown[0].title, QString("提示"));
    }

    void saveFailuresSayFailedAndLeaveTheTargetAlone() {
        QTemporaryDir dir;
        const QString target = dir.filePath("copy.mdb");
        FileMenu noTemplate(dir.path(), [&](bool, auto &, auto &, auto &) { return target; });
        MsgRecorder boxes;
        QVERIFY(!noTemplate.save());
        QVERIFY(!QFile::exists(target));

        QDir(dir.path()).mkpath("src");
        writeFile(dir.filePath("src/src.mdb"), "template");
        FileMenu badFolder(dir.path(), [&](bool, auto &, auto &, auto &) {
            return dir.filePath("missing/folder/copy.mdb");
        });
        QVERIFY(!badFolder.save());
        QCOMPARE(boxes.shown.size(), 2);
        QCOMPARE(boxes.shown[1].text, QString("文件保存失败！"));
    }

    void cancelAndOpenDoNothing() {
        QTemporaryDir dir;
        QString openTitle;
        FileMenu menu(dir.path(), [&](bool save, const QString &title, auto &, auto &) {
            if (!save)
                openTitle = title;
            return QString();
        });
        MsgRecorder boxes;
        QVERIFY(!menu.save());
        menu.open();
        QCOMPARE(openTitle, QString("打开配置文件"));
        QVERIFY(boxes.shown.isEmpty());
    }
};

QTEST_MAIN(TestFileMenu)
#include "tst_filemenu.moc"
