#include "msgrecorder.h"
#include "templates/filemenu.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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

QTEST_GUILESS_MAIN(TestFileMenu)
#include "tst_filemenu.moc"
