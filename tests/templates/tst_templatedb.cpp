/*
 * Runs TemplateDb against real SQLite files in temporary program folders, where src/src.mdb is the
 * template and data/main.mdb the working copy. A test writes its rows as Statement values through
 * makeTemplateFile, opens the folder with InitDataBase and then reads what the object holds.
 * GmRefresh is the main reader: it returns a row count and fills DevTabRecs with byte records and
 * DevTabNames with the matching names. insertTemplate goes the other way, from a record to row
 * text, so several tests store a record and load it back. MsgRecorder collects the messages shown,
 * which lets a test check both their wording and their number.
 */
#include "msgrecorder.h"
#include "protocol/devrecord.h"
#include "templatefile.h"
#include "templates/templatedb.h"
#include "templates/wizardmodel.h"
#include "common/tables.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

using R = DevRecord;

// Tests compare the complete text, down to the full-width exclamation mark, so a change of wording
// in the program has to be repeated here.
const QString kConnectMsg = QStringLiteral("连接数据库[基本信息库]失败！");

// The name is a QVariant so that a test can pass QVariant() and get a row whose devName is null
// rather than empty.
Statement model(int sn, const QVariant &name) {
    return {"insert into devName (devSn, devName) values (?, ?)", {sn, name}};
}

// A devTab row with only some columns set (others missing).
Statement templateRow(const QVariantMap &columns) {
    // The three lists grow in one pass over the map, so the n-th column, mark and value belong
    // together. Column names go into the SQL text because a placeholder can stand for a value but
    // not for a column. The map must hold at least one entry, as SQLite does not accept an empty
    // column list.
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        names << it.key();
        marks << "?";
        values << it.value();
    }
    return {QString("insert into devTab (%1) values (%2)").arg(names.join(','), marks.join(',')),
            values};
}

// A file that cannot be opened gives the same empty array as a file without content, so a test
// that cares about the difference has to check existence itself.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failing QVERIFY marks the test as failed but returns from this helper alone; the calling test
// runs on. The file is closed, and its bytes flushed, when f goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Builds the expected record from offset and bytes pairs; what is not named stays 0. A piece
// overwrites as many bytes as it has, so the record keeps kSize as long as the piece ends inside
// it.
QByteArray recordWith(const QList<QPair<int, QByteArray>> &bytes) {
    QByteArray rec(R::kSize, '\0');
    for (const auto &[offset, b] : bytes)
        rec.replace(offset, b.size(), b);
    return rec;
}

} // namespace

using Bytes = QList<QPair<int, QByteArray>>;
// The macro takes one argument, and the comma inside the QPair would split the spelled-out type in
// two, hence the alias. It specializes a Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Bytes)

class TestTemplateDb : public QObject {
    Q_OBJECT

    QString srcPath(const QTemporaryDir &dir) { return dir.filePath("src/src.mdb"); }
    QString mainPath(const QTemporaryDir &dir) { return dir.filePath("data/main.mdb"); }

    // A program folder whose template holds the given rows, opened.
    bool openWith(const QTemporaryDir &dir, TemplateDb &db, const QList<Statement> &rows) {
        // The order matters: the template has to be on disk before InitDataBase looks for it. &&
        // also skips the opening when the file could not be made.
        return makeTemplateFile(srcPath(dir), rows) && db.InitDataBase(dir.path()) == 1;
    }

private slots:
    void firstStartMakesWorkingCopy() {
        QTemporaryDir dir;
        QVERIFY(makeTemplateFile(srcPath(dir), {model(2, "ModelB"), model(1, "ModelA")}));
        // Read before InitDataBase runs, so the later comparisons also notice a change made to the
        // template while it is being opened or copied.
        const QByteArray shipped = fileBytes(srcPath(dir));
        MsgRecorder msgs;
        TemplateDb db;
        QCOMPARE(db.InitDataBase(dir.path()), 1);
        QVERIFY(msgs.shown.isEmpty());
        QCOMPARE(db.DbOpened, 1);
        QVERIFY(QFileInfo(dir.filePath("data")).isDir());
        QCOMPARE(db.MainDbPath, mainPath(dir));
        QCOMPARE(db.SrcDbPath, srcPath(dir));
        QCOMPARE(fileBytes(mainPath(dir)), shipped);
        // The rows went in as 2, then 1, and come out ordered by devSn behind the fixed first
        // entry. That is why index 2 holds devSn 2 below.
        QCOMPARE(db.ComboDevName, (QStringList{"其它设备", "ModelA", "ModelB"}));
        QCOMPARE(db.DevNameList.size(), 3);
        QCOMPARE(db.DevNameList[2].devSn, 2);
        QCOMPARE(db.DevNameList[2].devName, QString("ModelB"));
        QCOMPARE(db.DevNamesReloaded, 1);
        // The template is never written: a stored template goes to the working copy.
        QVERIFY(db.insertTemplate("mine", QByteArray(R::kSize, '\0')));
        QCOMPARE(fileBytes(srcPath(dir)), shipped);
    }

    void workingCopyOfReadOnlyTemplateIsWritable() {
        QTemporaryDir dir;
        QVERIFY(makeTemplateFile(srcPath(dir)));
        // A plain file copy takes over the permissions of its source, so a read-only template
        // could leave a working copy that refuses every store. The copy has to gain the owner's
        // write permission while the template keeps its own.
        QVERIFY(QFile::setPermissions(srcPath(dir), QFile::ReadOwner | QFile::ReadGroup));
        TemplateDb db;
        QCOMPARE(db.InitDataBase(dir.path()), 1);
        QVERIFY(QFile::permissions(mainPath(dir)) & QFile::WriteOwner);
        QVERIFY(!(QFile::permissions(srcPath(dir)) & QFile::WriteOwner));
    }

    void secondStartKeepsModifiedWorkingCopy() {
        QTemporaryDir dir;
        QVERIFY(makeTemplateFile(srcPath(dir), {model(1, "ModelA")}));
        {
            // This object lives in its own block, so it is destroyed before the second one opens
            // the same folder, as with two runs of the program.
            TemplateDb db;
            QCOMPARE(db.InitDataBase(dir.path()), 1);
            QByteArray rec(R::kSize, '\0');
            rec[R::devCode] = 7;
            QVERIFY(db.insertTemplate("mine", rec));
        }
        MsgRecorder msgs;
        TemplateDb db;
        QCOMPARE(db.InitDataBase(dir.path()), 1);
        QVERIFY(msgs.shown.isEmpty());
        // The template has no devTab row, so a working copy made afresh on the second start would
        // give an empty name here.
        QCOMPARE(db.GetUserDevName(7), QString("mine"));
    }

    void noFilesShowMessageOnceAndListOnlyOtherDevice() {
        QTemporaryDir dir;
        MsgRecorder msgs;
        TemplateDb db;
        QCOMPARE(db.InitDataBase(dir.path()), 0);
        QCOMPARE(msgs.shown.size(), 1);
        QCOMPARE(msgs.shown[0].text, kConnectMsg);
        QCOMPARE(msgs.shown[0].title, QString("提示"));
        QCOMPARE(msgs.shown[0].icon, MsgIcon::Information);
        QCOMPARE(db.DbOpened, 0);
        QCOMPARE(db.ComboDevName, QStringList{"其它设备"});
        QCOMPARE(db.DevNameList.size(), 1);
        QCOMPARE(db.DevNamesReloaded, 0);
        // Nothing was made in place of the missing files.
        QVERIFY(!QFileInfo::exists(mainPath(dir)));
        QVERIFY(!QFileInfo::exists(srcPath(dir)));
        // Every reader gives nothing for the rest of the run.
        QCOMPARE(db.GmRefresh("select * from devTab"), 0);
        QCOMPARE(db.GetUserDevName(1), QString());
        QVERIFY(!db.insertTemplate("x", QByteArray(R::kSize, '\0')));
        // The count is still 1 after the three failed calls above: a database that did not open is
        // announced once, and later calls fail silently.
        QCOMPARE(msgs.shown.size(), 1);
    }

    void missingTemplateWithWorkingCopyOpens() {
        QTemporaryDir dir;
        // The rows go straight into the working copy and src/ stays missing, so "OnlyHere" can
        // have come from nowhere else.
        QVERIFY(makeTemplateFile(mainPath(dir), {model(1, "OnlyHere")}));
        MsgRecorder msgs;
        TemplateDb db;
        QCOMPARE(db.InitDataBase(dir.path()), 1);
        QVERIFY(msgs.shown.isEmpty());
        QCOMPARE(db.ComboDevName, (QStringList{"其它设备", "OnlyHere"}));
    }

    void damagedWorkingCopyIsReported_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not a database") << QByteArray("this is not a database file at all");
        // SQLite takes a file of zero length for a valid database without tables, so opening it
        // succeeds. The damage shows only when the tables are looked for.
        QTest::newRow("empty file") << QByteArray();
        // A correct header followed by rubbish. The explicit length 16 keeps the zero byte that
        // ends the header text, which a plain C string conversion would drop; with 4080 more bytes
        // the file has 4096.
        QTest::newRow("garbage page")
            << QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\xA5');
    }

    void damagedWorkingCopyIsReported() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        // The template is intact on purpose: if the program fell back to it, ModelA would appear
        // in the list instead of a failure being reported.
        QVERIFY(makeTemplateFile(srcPath(dir), {model(1, "ModelA")}));
        writeFile(mainPath(dir), content);
        MsgRecorder msgs;
        TemplateDb db;
        QCOMPARE(db.InitDataBase(dir.path()), 0);
        QCOMPARE(msgs.shown.size(), 1);
        QCOMPARE(msgs.shown[0].text, kConnectMsg);
        QCOMPARE(db.DbOpened, 0);
        QCOMPARE(db.ComboDevName, QStringList{"其它设备"});
        // The user's file is left exactly as it was, never replaced by the template.
        QCOMPARE(fileBytes(mainPath(dir)), content);
    }

    void databaseWithoutTablesIsReported() {
        QTemporaryDir dir;
        {
            // Lives in a block because removeDatabase needs the handles and queries of the
            // connection to be gone first; Qt warns about a connection still in use otherwise.
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
            QDir().mkpath(dir.filePath("data"));
            other.setDatabaseName(mainPath(dir));
            QVERIFY(other.open());
            // Creating a table makes SQLite write a sound database file. InitDataBase must still
            // return 0, since a file that opens but lacks the program's own tables is no use to
            // it.
            QVERIFY(QSqlQuery(other).exec("create table something (a)"));
            other.close();
        }
        QSqlDatabase::removeDatabase("other");
        MsgRecorder msgs;
        TemplateDb db;
        QCOMPARE(db.InitDataBase(dir.path()), 0);
        QCOMPARE(msgs.shown.size(), 1);
    }

    void unusualProgramFolderPath() {
        QTemporaryDir base;
        // If this path were read as a URI, # or ? would end it early and %20 would turn into a
        // space, so the database would land in another place.
        const QString program = base.filePath("带 空格 #1?x%20");
        QVERIFY(QDir().mkpath(program));
        QVERIFY(makeTemplateFile(program + "/src/src.mdb", {model(1, "ModelA")}));
        MsgRecorder msgs;
        TemplateDb db;
        QCOMPARE(db.InitDataBase(program), 1);
        QVERIFY(msgs.shown.isEmpty());
        QCOMPARE(db.ComboDevName.size(), 2);
        QVERIFY(QFileInfo::exists(program + "/data/main.mdb"));
        // No stray file made from a misread path.
        QCOMPARE(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
    }

    void modelListSkipsUnnamedRowsButKeepsTheirEntries() {
        QTemporaryDir dir;
        TemplateDb db;
        QVERIFY(openWith(dir, db, {model(3, "C"), model(1, "A"), model(2, QVariant())}));
        QCOMPARE(db.ComboDevName, (QStringList{"其它设备", "A", "C"}));
        // The two lists do not share indexes once a row has no name: "C" is entry 2 of
        // ComboDevName but entry 3 of DevNameList, because the unnamed row keeps its place at 2.
        QCOMPARE(db.DevNameList.size(), 4);
        QCOMPARE(db.DevNameList[2].devName, QString());
        QCOMPARE(db.DevNameList[3].devSn, 3);
    }

    void loaderReadsRowText_data() {
        QTest::addColumn<QVariantMap>("columns");
        QTest::addColumn<Bytes>("expected");
        auto hex = [](const char *h) { return QByteArray::fromHex(h); };
        // Forty-one groups of two hex digits and a space, "01 " to "29 " (0x29 is 41), one byte
        // more than the command field takes.
        QString cmd41;
        for (int i = 1; i <= 41; ++i)
            cmd41 += QString("%1 ").arg(i, 2, 16, QChar('0')).toUpper();

        QTest::newRow("chChar two pieces")
            << QVariantMap{{"chChar", "30,31"}} << Bytes{{R::chChar, hex("3031")}};
        QTest::newRow("chChar eight pieces") << QVariantMap{{"chChar", "01,02,03,04,05,06,07,08"}}
                                             << Bytes{{R::chChar, hex("0102030405060708")}};
        // The count and the bytes are loaded independently here: backLen stays 5 although the text
        // holds two bytes, and both of those are read.
        QTest::newRow("backData whatever backLen")
            << QVariantMap{{"backData", "01 03 "}, {"backLen", 5}}
            << Bytes{{R::backLen, hex("05")}, {R::backData, hex("0103")}};
        // A dash stands for "no data" and must not be parsed as hex; the record stays all zero.
        QTest::newRow("backData dash") << QVariantMap{{"backData", "-"}} << Bytes{};
        QTest::newRow("backData empty") << QVariantMap{{"backData", ""}} << Bytes{};
        QTest::newRow("tailData") << QVariantMap{{"tailData", "0D 0A "}}
                                  << Bytes{{R::tailData, hex("0D0A")}};
        QTest::newRow("backErrData")
            << QVariantMap{{"backErrData", "ff"}} << Bytes{{R::backErrData, hex("FF")}};
        // The count is cut to 40 (0x28) along with the data. The expected bytes are the first 40
        // groups of three characters, 120 in all; fromHex skips the spaces.
        QTest::newRow("cmdLen 41 reads 40")
            << QVariantMap{{"cmdLen", 41}, {"cmdData", cmd41}}
            << Bytes{{R::cmdLen, hex("28")},
                     {R::cmdData, QByteArray::fromHex(cmd41.left(40 * 3).toLatin1())}};
        // Unlike backData, the command is limited by its count: with cmdLen 2 the third byte, 03,
        // is left out.
        QTest::newRow("cmdData beyond cmdLen ignored")
            << QVariantMap{{"cmdLen", 2}, {"cmdData", "01 02 03 "}}
            << Bytes{{R::cmdLen, hex("02")}, {R::cmdData, hex("0102")}};
        QTest::newRow("cmdData dash")
            << QVariantMap{{"cmdLen", 5}, {"cmdData", "-"}} << Bytes{{R::cmdLen, hex("05")}};
        // 300 is 0x12C, and this column keeps the low byte 0x2C.
        QTest::newRow("byte column modulo 256")
            << QVariantMap{{"pSflg", 300}} << Bytes{{R::pSflg, hex("2C")}};
        QTest::newRow("protocol column any case")
            << QVariantMap{{"cmdXieyi", 5}} << Bytes{{R::cmdXieyi, hex("05")}};
        // These columns do not wrap as pSflg does. A value outside 0 to 255 leaves the byte 0, so
        // 300 does not become 2C and a code of 256 is not mistaken for a wrapped one.
        QTest::newRow("devSn 300 not stored") << QVariantMap{{"devSn", 300}} << Bytes{};
        QTest::newRow("cmdLen 300 not stored") << QVariantMap{{"cmdLen", 300}} << Bytes{};
        QTest::newRow("devCode 256 not stored") << QVariantMap{{"devCode", 256}} << Bytes{};
        QTest::newRow("negative not stored") << QVariantMap{{"valType", -1}} << Bytes{};
        QTest::newRow("text in number column") << QVariantMap{{"nSflg", "abc"}} << Bytes{};
        QTest::newRow("exact columns")
            << QVariantMap{{"devSn", 2}, {"cmdType", 1}, {"devCode", 255}}
            << Bytes{{R::devSn, hex("02")}, {R::cmdType, hex("01")}, {R::devCode, hex("FF")}};
        // An explicit null in one column gives the insert something to name, while the row still
        // carries no value at all.
        QTest::newRow("all missing") << QVariantMap{{"devName", QVariant()}} << Bytes{};
    }

    void loaderReadsRowText() {
        QFETCH(QVariantMap, columns);
        QFETCH(Bytes, expected);
        QTemporaryDir dir;
        TemplateDb db;
        QVERIFY(openWith(dir, db, {templateRow(columns)}));
        QCOMPARE(db.GmRefresh("select * from devTab"), 1);
        // Complete records are compared, so a byte written at a wrong offset fails too. The hex
        // form makes the difference readable in the test output.
        QCOMPARE(db.DevTabRecs[0].toHex(' '), recordWith(expected).toHex(' '));
    }

    void queryFillsListsInOrderAndNoRowKeepsElementZero() {
        QTemporaryDir dir;
        TemplateDb db;
        QVERIFY(openWith(dir, db,
                         {templateRow({{"devName", "first"}, {"devSn", 1}, {"pSflg", 1}}),
                          templateRow({{"devName", "second"}, {"devSn", 1}, {"pSflg", 2}}),
                          templateRow({{"devName", QVariant()}, {"devSn", 0}, {"pSflg", 3}})}));
        QCOMPARE(db.GmRefresh("select * from devTab where devSn = ? order by pSflg, rowid", {1}),
                 2);
        QCOMPARE(db.DevTabRecs.size(), 2);
        QCOMPARE(db.DevTabNames[1].devName, QString("second"));
        QCOMPARE(db.DevTabNames[1].devSn, 1);
        QCOMPARE(int(db.DevTabRecs[1][R::pSflg]), 2);

        // With no match the lists shrink to one element, which still holds the first row of the
        // previous result. Callers therefore have to go by the returned count, not by the size of
        // the lists or by element 0.
        QCOMPARE(db.GmRefresh("select * from devTab where devSn = ?", {9}), 0);
        QCOMPARE(db.DevTabRecs.size(), 1);
        QCOMPARE(db.DevTabNames[0].devName, QString("first"));
        QCOMPARE(int(db.DevTabRecs[0][R::pSflg]), 1);

        QCOMPARE(db.GmRefresh("select * from devTab where devSn = 0"), 1);
        QCOMPARE(db.DevTabNames[0].devName, QString());

        // A query that fails outright behaves like one without a match: it returns 0 and one old
        // element remains.
        QCOMPARE(db.GmRefresh("select * from noSuchTable"), 0);
        QCOMPARE(db.DevTabRecs.size(), 1);
    }

    void unreadableValueNeverShowsEarlierTemplatesByte() {
        QTemporaryDir dir;
        TemplateDb db;
        QVERIFY(openWith(dir, db,
                         {templateRow({{"devName", "a"}, {"pSflg", 5}, {"devSn", 2}}),
                          templateRow({{"devName", "b"}, {"pSflg", "x"}, {"devSn", 999}})}));
        // Loads 5 into pSflg of element 0 first. The next query reuses that element, and the
        // unreadable "x" must give 0 there, not the 5 left behind.
        QCOMPARE(db.GmRefresh("select * from devTab where devName = ?", {"a"}), 1);
        QCOMPARE(db.GmRefresh("select * from devTab where devName = ?", {"b"}), 1);
        QCOMPARE(db.DevTabRecs[0], QByteArray(R::kSize, '\0'));
        // The name entry keeps the full number, while the record's devSn byte stays 0 because 999
        // does not fit into it.
        QCOMPARE(db.DevTabNames[0].devSn, 999);
    }

    void storedRowTextAndLoadBack() {
        QTemporaryDir dir;
        TemplateDb db;
        QVERIFY(openWith(dir, db, {}));
        QByteArray rec(R::kSize, '\0');
        rec[R::pSflg] = 0x2B;
        rec[R::devSn] = 0;
        rec.replace(R::chChar, 2, QByteArray::fromHex("3031"));
        rec[R::backLen] = 2;
        rec.replace(R::backData, 2, QByteArray::fromHex("0103"));
        rec[R::devCode] = 12;
        QVERIFY(db.insertTemplate("mine", rec));

        // Reads through the object's own connection but past its loader, so the stored text itself
        // is checked rather than what GmRefresh makes of it.
        QSqlQuery q(db.DbConn);
        QVERIFY(q.exec("select devName, pSflg, chChar, backData, backErrData, tailData, cmdLen, "
                       "devCode, cmdData from devTab"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("mine"));
        QCOMPARE(q.value(1).toInt(), 0x2B);
        // The eight characters are written in full, zeros included, with commas between them. The
        // runs differ: backData writes as many bytes as backLen says, each followed by a space.
        QCOMPARE(q.value(2).toString(), QString("30,31,00,00,00,00,00,00"));
        QCOMPARE(q.value(3).toString(), QString("01 03 "));
        // A run with count 0 is stored as an empty string, not as null. An empty command is stored
        // as a dash instead, as checked below.
        QVERIFY(!q.value(4).isNull());
        QCOMPARE(q.value(4).toString(), QString(""));
        QCOMPARE(q.value(6).toInt(), 0);
        QCOMPARE(q.value(7).toInt(), 12);
        QCOMPARE(q.value(8).toString(), QString("-"));
        // next() left the select active on this connection; replacing the query ends it before the
        // calls below use the same table.
        q = QSqlQuery();

        QCOMPARE(db.maxDevCode(), std::optional<int>(12));
        QCOMPARE(db.GmRefresh("select * from devTab"), 1);
        QCOMPARE(db.DevTabRecs[0].toHex(' '), rec.toHex(' '));
    }

    // A record stored and loaded again comes back byte for byte when its runs hold no
    // bytes beyond their counts and its reserved byte is 0.
    void randomRecordsSurviveStoreThenLoad() {
        QTemporaryDir dir;
        TemplateDb db;
        QVERIFY(openWith(dir, db, {}));
        // The fixed seed gives the same 200 records on every run, so a failure can be repeated.
        QRandomGenerator rng(77);
        QList<QByteArray> recs;
        for (int i = 0; i < 200; ++i) {
            QByteArray rec(R::kSize, '\0');
            // Fills the whole stretch of offsets from pSflg to devSn, so it depends on the order
            // of the DevRecord layout; a field moved into this range would be filled as well.
            for (int off = R::pSflg; off <= R::devSn; ++off)
                rec[off] = static_cast<char>(rng.bounded(256));
            for (int k = 0; k < R::kChCharLen; ++k)
                rec[R::chChar + k] = static_cast<char>(rng.bounded(256));
            // Draws a count from 0 to width inclusive and fills that many bytes. The rest must
            // stay 0: the store writes out only the counted bytes, so anything behind them would
            // be lost and the comparison would fail.
            auto fillRun = [&](int countOff, int off, int width) {
                const int n = rng.bounded(width + 1);
                rec[countOff] = static_cast<char>(n);
                for (int k = 0; k < n; ++k)
                    rec[off + k] = static_cast<char>(rng.bounded(256));
            };
            fillRun(R::backLen, R::backData, R::kRunLen);
            fillRun(R::backErrLen, R::backErrData, R::kRunLen);
            fillRun(R::tailLen, R::tailData, R::kRunLen);
            fillRun(R::cmdLen, R::cmdData, R::kCmdDataLen);
            rec[R::cmdType] = static_cast<char>(rng.bounded(2));
            rec[R::devCode] = static_cast<char>(i % 256);
            QVERIFY(db.insertTemplate(QString("t%1").arg(i), rec));
            recs << rec;
        }
        // rowid follows the order of insertion here, which lets record i be compared with recs[i].
        QCOMPARE(db.GmRefresh("select * from devTab order by rowid"), recs.size());
        for (int i = 0; i < recs.size(); ++i)
            QCOMPARE(db.DevTabRecs[i].toHex(' '), recs[i].toHex(' '));
    }

    void namesWithQuotesAreStoredAndFoundLiterally_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("apostrophe") << "a'b";
        // Pasted into the text of a delete, this name would make its condition true for every row;
        // as a bound value it is just an odd name.
        QTest::newRow("injection") << "x' OR '1'='1";
        QTest::newRow("statement") << "z'); DROP TABLE devTab; --";
        QTest::newRow("double quote") << "q\"uote";
        QTest::newRow("chinese") << "温湿度传感器";
    }

    void namesWithQuotesAreStoredAndFoundLiterally() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        TemplateDb db;
        QVERIFY(openWith(dir, db, {templateRow({{"devName", "other"}, {"devCode", 1}})}));
        QByteArray rec(R::kSize, '\0');
        rec[R::devCode] = 2;
        QVERIFY(db.insertTemplate(name, rec));
        QCOMPARE(db.GmRefresh("select * from devTab where devName = ?", {name}), 1);
        QCOMPARE(db.DevTabNames[0].devName, name);
        QCOMPARE(db.GetUserDevName(2), name);
        QVERIFY(db.deleteTemplates(name));
        QCOMPARE(db.GmRefresh("select * from devTab where devName = ?", {name}), 0);
        // The unrelated row must survive the delete, which shows that the name was compared as a
        // value and not run as SQL.
        QCOMPARE(db.GmRefresh("select * from devTab"), 1);
        QCOMPARE(db.GetUserDevName(1), QString("other"));
    }

    void namesCompareWithoutCase() {
        QTemporaryDir dir;
        TemplateDb db;
        QVERIFY(openWith(dir, db, {}));
        QVERIFY(db.insertTemplate("MyDev", QByteArray(R::kSize, '\0')));
        // The query asks for a plain match and names no folding, so ignoring case cannot be left
        // to the caller. deleteTemplates has to agree with it, or a template could be found under
        // a spelling that does not delete it.
        QCOMPARE(db.GmRefresh("select * from devTab where devName = ?", {"mydev"}), 1);
        QVERIFY(db.deleteTemplates("MYDEV"));
        QCOMPARE(db.GmRefresh("select * from devTab"), 0);
    }

    void userNameLookup() {
        QTemporaryDir dir;
        TemplateDb db;
        QVERIFY(openWith(dir, db,
                         {templateRow({{"devName", "model tpl"}, {"devSn", 1}, {"devCode", 0}}),
                          templateRow({{"devName", "first"}, {"devCode", 4}}),
                          templateRow({{"devName", "second"}, {"devCode", 4}})}));
        QCOMPARE(db.GetUserDevName(0), QString()); // code 0 is no template
        // Two rows share code 4, and the one stored first wins.
        QCOMPARE(db.GetUserDevName(4), QString("first"));
        QCOMPARE(db.GetUserDevName(9), QString());
        QCOMPARE(db.maxDevCode(), std::optional<int>(4));
    }

    void maxDevCodeOfEmptyTableIsNone() {
        QTemporaryDir dir;
        TemplateDb db;
        // The table does hold a row, but one without a devCode. "No code at all" must stay apart
        // from a highest code of 0, hence nullopt.
        QVERIFY(openWith(dir, db, {templateRow({{"devName", "no code"}})}));
        QCOMPARE(db.maxDevCode(), std::nullopt);
    }

    void decoderShowsUserTemplateName() {
        QTemporaryDir dir;
        TemplateDb db;
        QVERIFY(openWith(dir, db,
                         {model(1, "ModelA"), templateRow({{"devName", "mine"}, {"devCode", 3}})}));
        GridModel grid(37, 1);
        QByteArray rec(R::kSize, '\0');
        // devSn is still 0, so the name comes from the lookup by devCode. With devCode back at 0
        // the first list entry is shown, and with devSn 1 entry 1, "ModelA".
        rec[R::devCode] = 3;
        const auto lookup = [&db](int code) { return db.GetUserDevName(code); };
        Grid2x_Update(grid, 1, rec, db.ComboDevName, lookup);
        QCOMPARE(grid.text(1, DeviceTable::ColDevName), QString("mine"));
        rec[R::devCode] = 0;
        Grid2x_Update(grid, 1, rec, db.ComboDevName, lookup);
        QCOMPARE(grid.text(1, DeviceTable::ColDevName), QString("其它设备"));
        rec[R::devSn] = 1;
        Grid2x_Update(grid, 1, rec, db.ComboDevName, lookup);
        QCOMPARE(grid.text(1, DeviceTable::ColDevName), QString("ModelA"));
    }

    // Another program holds the working copy locked (a database browser with an open
    // write): "新建设备" opens the wizard and its Finish reports the failure, each
    // within about a second instead of the 30 s a statement, and nothing is lost.
    void lockedWorkingCopyAnswersWithinASecond_data() {
        QTest::addColumn<QString>("lock");
        // Takes the write lock only: in SQLite's rollback journal mode others can still read, so
        // opening the wizard may succeed while storing cannot.
        QTest::newRow("open write") << "begin immediate";
        // Shuts out readers as well in that mode, so the reads made while the wizard opens have to
        // give up quickly too.
        QTest::newRow("exclusive") << "begin exclusive";
    }
    void lockedWorkingCopyAnswersWithinASecond() {
        QFETCH(QString, lock);
        // Leaves room for a slow machine above the expected second, yet is far below a single 30 s
        // wait.
        constexpr qint64 kCeilingMs = 3000;
        QTemporaryDir dir;
        TemplateDb db;
        QVERIFY(openWith(dir, db,
                         {model(1, "ModelA"), templateRow({{"devName", "kept"}, {"devCode", 3}})}));
        GridModel grid(DeviceTable::ColumnCount, 2);
        grid.setRow(1);
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "locker");
        {
            other.setDatabaseName(mainPath(dir));
            QVERIFY(other.open());
            QSqlQuery hold(other);
            QVERIFY2(hold.exec(lock), qPrintable(hold.lastError().text()));
            // Left uncommitted, so the lock lasts through the wizard's whole run. The row appears
            // for others after the commit further down.
            QVERIFY(hold.exec("insert into devTab (devName, devCode) values ('pending', 9)"));

            WizardModel wizard(db, grid);
            MsgRecorder msgs;
            QElapsedTimer clock;
            clock.start();
            wizard.load();
            wizard.setCaption("新建设备-数据解析-1");
            const qint64 opened = clock.elapsed();
            QVERIFY2(opened < kCeilingMs, qPrintable(QString::number(opened)));

            wizard.setText(WizardModel::TextDevName, "new one");
            // One step fewer than kSteps brings the wizard to its last page; the next() after that
            // is Finish and tries to store.
            for (int k = 0; k < WizardModel::kSteps - 1; ++k)
                wizard.next();
            QCOMPARE(wizard.nextCaption(), WizardModel::finishText());
            clock.restart();
            wizard.next();
            const qint64 finished = clock.elapsed();
            QVERIFY2(finished < kCeilingMs, qPrintable(QString::number(finished)));
            // The recorder has listened since before load(), so a count of 1 also means that
            // opening the wizard under the lock showed no message.
            QCOMPARE(msgs.shown.size(), 1);
            QCOMPARE(msgs.shown[0].text, QString("设备模板[new one]保存失败！"));
            QCOMPARE(msgs.shown[0].title, QString("提示"));

            // The other program's write goes through; ours stored nothing half.
            QVERIFY(hold.exec("commit"));
        }
        other.close();
        // Drops the last handle to the connection, which removeDatabase requires. The query ended
        // with the block above.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("locker");
        // "kept" and "pending" make two; a third row would mean that the failed Finish had stored
        // its template after all.
        QCOMPARE(db.GmRefresh("select * from devTab order by rowid"), 2);
        QCOMPARE(db.DevTabNames[0].devName, QString("kept"));
        QCOMPARE(db.DevTabNames[1].devName, QString("pending"));
        // Reads work again at once, a store a moment later.
        QCOMPARE(db.GetUserDevName(3), QString("kept"));
        bool stored = false; // stored once, however often the condition is asked
        QTRY_VERIFY_WITH_TIMEOUT(
            stored || (stored = db.insertTemplate("after", QByteArray(R::kSize, '\0'))), 10000);
        QCOMPARE(db.GmRefresh("select * from devTab where devName = ?", {"after"}), 1);
    }

    void shippedTemplateHasBothTablesAndNoRows() {
        const QString shipped = QStringLiteral(OVRA_BINARY_DIR "/src/src.mdb");
        if (!QFileInfo::exists(shipped))
            QSKIP("template database not built");
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("src"));
        // Works on a copy because InitDataBase expects a program folder and creates data/ in it;
        // the built template and its folder stay untouched.
        QVERIFY(QFile::copy(shipped, srcPath(dir)));
        TemplateDb db;
        QCOMPARE(db.InitDataBase(dir.path()), 1);
        QCOMPARE(db.ComboDevName, QStringList{"其它设备"});
        QCOMPARE(db.GmRefresh("select * from devTab"), 0);
    }
};

// No test here opens a window, so a core application is enough and the tests run without a
// display.
QTEST_GUILESS_MAIN(TestTemplateDb)
#include "tst_templatedb.moc"
