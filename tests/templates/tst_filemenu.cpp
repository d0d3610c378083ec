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

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Writes past `bytes` into any file fail while it lives, as on a full disk: the file
// size limit of the process, which a normal user and root may both lower. The signal
// it raises is ignored, so the write returns an error instead.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_ok = ::getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_ok = m_ok && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool isActive() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_ok = false;
};

} // namespace

class TestFileMenu : public QObject {
    Q_OBJECT
private:
    // A failed QVERIFY leaves only this helper, so the calling test goes on. The parent folder
    // must already exist.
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
        // The code gives the restart check at the end something to look the template up by.
        rec[DevRecord::devCode] = 7;
        {
            // The inner scope destroys this Tool before a second one starts on the same folder.
            Tool tool(dir.path());
            tool.start();
            QVERIFY(tool.templates().insertTemplate("kept", rec));
            QVERIFY(QFile::link(main, dir.filePath("link.mdb")));
            // QFile::link makes a symbolic link, so the hard link needs the POSIX call. A hard
            // link has no target path to resolve; only the identity of the file shows that it is
            // the working copy.
            QCOMPARE(::link(QFile::encodeName(main).constData(),
                            QFile::encodeName(dir.filePath("hard.mdb")).constData()),
                     0);
            // Read after the insert, so the bytes compared below include the template "kept".
            const QByteArray before = readFile(main);
            // The File menu of the running tool, its file dialog answered with target.
            QString target;
            // The callback holds target by reference, so assigning target redirects the next save
            // of the same menu.
            FileMenu menu(dir.path(), [&](bool save, auto &, auto &, auto &) {
                return save ? target : QString();
            });
            for (const QString &t : {main, dir.filePath("data/../data/main.mdb"),
                                     dir.filePath("link.mdb"), dir.filePath("hard.mdb")}) {
                // A new recorder for each path keeps the count of one message to this attempt.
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
            // The saved file equals the template, not the working copy: "kept" and "later" are not
            // in it.
            QCOMPARE(readFile(dir.filePath("data/copy.mdb")),
                     readFile(dir.filePath("src/src.mdb")));
        }
        // After a restart the stored templates are there.
        Tool again(dir.path());
        again.start();
        QCOMPARE(again.templates().GetUserDevName(7), QString("kept"));
        // Both stored rows have code 7 and the lookup by code gives "kept", so "later" has to be
        // found by name.
        QCOMPARE(again.templates().GmRefresh("select * from devTab where devName = ?", {"later"}),
                 1);
    }

    void saveCopiesTheTemplateAndReplacesAnExistingFile() {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("src");
        QDir(dir.path()).mkpath("data");
        writeFile(dir.filePath("src/src.mdb"), "template bytes");
        const QString target = dir.filePath("data/copy.mdb");
        // Longer than the 14 template bytes, so writing over it without truncating would leave a
        // tail and fail the comparison.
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
        // The second save meets a file that the first one made, so replacing has to work on its
        // own output too.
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
        // No src/src.mdb exists yet, so this save fails for want of a source and must not create
        // the target.
        FileMenu noTemplate(dir.path(), [&](bool, auto &, auto &, auto &) { return target; });
        MsgRecorder boxes;
        QVERIFY(!noTemplate.save());
        QVERIFY(!QFile::exists(target));

        QDir(dir.path()).mkpath("src");
        writeFile(dir.filePath("src/src.mdb"), "template");
        // The source exists by now; what fails here is the destination, whose folder is not there.
        FileMenu badFolder(dir.path(), [&](bool, auto &, auto &, auto &) {
            return dir.filePath("missing/folder/copy.mdb");
        });
        QVERIFY(!badFolder.save());
        QCOMPARE(boxes.shown.size(), 2);
        QCOMPARE(boxes.shown[1].text, QString("文件保存失败！"));
    }

    // A write that fails part-way (a full disk) says so and leaves an existing file
    // of that name as it was, with no temporary file beside it. The template is
    // smaller than the write buffer, so the failure shows only when it is flushed.
    void saveOntoAFullDiskFailsAndKeepsTheOldFile() {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("src");
        QDir(dir.path()).mkpath("data");
        QByteArray shipped(12 * 1024, '\0');
        for (int i = 0; i < shipped.size(); ++i)
            shipped[i] = char(i * 7 + 3);
        writeFile(dir.filePath("src/src.mdb"), shipped);
        const QString target = dir.filePath("data/copy.mdb");
        const QByteArray good("a good configuration file saved before");
        writeFile(target, good);
        FileMenu menu(dir.path(), [&](bool, auto &, auto &, auto &) { return target; });
        MsgRecorder boxes;
        bool saved = true;
        {
            FileSizeLimit full(8 * 1024);
            QVERIFY(full.isActive());
            saved = menu.save();
        }
        QVERIFY(!saved);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].text, QString("文件保存失败！"));
        QCOMPARE(boxes.shown[0].title, QString("提示"));
        QCOMPARE(readFile(target), good);
        QCOMPARE(QDir(dir.filePath("data")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"copy.mdb"});
        // With room again the same save replaces it.
        QVERIFY(menu.save());
        QCOMPARE(readFile(target), shipped);
    }

    // A name typed without a suffix is saved as an .mdb file; a name with one as it is.
    void nameWithoutSuffixGetsMdb_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no suffix") << "copy"
                                   << "copy.mdb";
        QTest::newRow("mdb") << "copy.mdb"
                             << "copy.mdb";
        QTest::newRow("other suffix") << "copy.bak"
                                      << "copy.bak";
        QTest::newRow("dotted folder") << "old.d/copy"
                                       << "old.d/copy.mdb";
    }
    void nameWithoutSuffixGetsMdb() {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("src");
        QDir(dir.path()).mkpath("data/old.d");
        writeFile(dir.filePath("src/src.mdb"), "template bytes");
        FileMenu menu(dir.path(),
                      [&](bool, auto &, auto &, auto &) { return dir.filePath("data/" + typed); });
        MsgRecorder boxes;
        QVERIFY(menu.save());
        QCOMPARE(readFile(dir.filePath("data/" + written)), QByteArray("template bytes"));
        if (typed != written)
            QVERIFY(!QFile::exists(dir.filePath("data/" + typed)));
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
        // Cancelling returns false like a failure, but unlike a failure it shows no message.
        QVERIFY(boxes.shown.isEmpty());
    }
};

QTEST_MAIN(TestFileMenu)
#include "tst_filemenu.moc"
