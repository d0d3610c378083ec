#include "templates/templatedb.h"

#include "common/bytes.h"
#include "common/msgbox.h"
#include "protocol/devrecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// A statement on a file another program holds locked waits this long for it, on the
// window's thread; the link and the window stand still meanwhile.
constexpr int kBusyTimeoutMs = 1000;
// Once a statement found the file locked, the reads that follow within this time fail
// at once while it stays locked, and writes are refused: one operation (a wizard's
// load, a store) answers within about a second in all, not a second a statement.
constexpr int kLockedHoldMs = 1000;
// Primary result codes of a file held by another connection.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;

const QString kSrcDbFile = QStringLiteral("src/src.mdb");
const QString kDataDir = QStringLiteral("data");
const QString kMainDbFile = QStringLiteral("data/main.mdb");

bool isLockedError(const QSqlError &error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xFF; // extended codes keep it low
    return ok && (code == kSqliteBusy || code == kSqliteLocked);
}

QString uniqueConnectionName() {
    static std::atomic<int> next{0};
    return QStringLiteral("templatedb-%1").arg(next++);
}

// A whole number from a column: a missing value reads 0; a number is rounded, halves to
// the even neighbour; nullopt for a value that is no number or lies outside 32 bits.
std::optional<qint64> wholeValue(const QVariant &v) {
    if (v.isNull())
        return 0;
    bool ok = false;
    double d = 0;
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
        d = v.toString().trimmed().toDouble(&ok);
    else
        d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    const double r = std::nearbyint(d);
    if (r < -2147483648.0 || r > 2147483647.0)
        return std::nullopt;
    return static_cast<qint64>(r);
}

// A stored byte run: pieces split at sep, piece k read as a hex byte.
void readPieces(const QVariant &v, QChar sep, QByteArray &rec, int offset, int count) {
    std::fill_n(rec.begin() + offset, count, '\0');
    if (v.isNull())
        return;
    const QString text = v.toString();
    if (text == QLatin1String("-"))
        return;
    const QStringList p = text.split(sep);
    for (int k = 0; k < count && k < p.size(); ++k)
        rec[offset + k] = static_cast<char>(HexToByte(p[k]));
}

QString hexPairsJoined(const QByteArray &rec, int offset, int n) {
    QStringList p;
    for (int k = 0; k < n; ++k)
        p << ByteToHex(static_cast<std::uint8_t>(rec[offset + k]));
    return p.join(QLatin1Char(','));
}

// "HH HH " of n bytes; the empty text (not a missing value) for none.
QString hexString(const QByteArray &rec, int offset, int n) {
    const QString s = BytesToHexStr(rec.mid(offset, n), n);
    return s.isNull() ? QStringLiteral("") : s;
}

} // namespace

TemplateDb::TemplateDb(const QString &connectionName)
    : ComboDevName{DeviceTable::otherDeviceName()}, DevTabRecs{QByteArray(DevRecord::kSize, '\0')},
      m_connectionName(connectionName.isEmpty() ? uniqueConnectionName() : connectionName) {
    DbConn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
}

TemplateDb::~TemplateDb() {
    DbConn.close();
    DbConn = QSqlDatabase(); // the last copy must be gone before the removal
    QSqlDatabase::removeDatabase(m_connectionName);
}

int TemplateDb::InitDataBase() {
    return InitDataBase(QCoreApplication::applicationDirPath());
}

int TemplateDb::InitDataBase(const QString &programDir) {
    const QDir dir(programDir);
    if (!dir.exists(kDataDir) && !dir.mkdir(kDataDir))
        return 0;
    SrcDbPath = dir.filePath(kSrcDbFile);
    MainDbPath = dir.filePath(kMainDbFile);

    // An existing working copy holds the user's templates: it is never replaced.
    if (!QFileInfo::exists(MainDbPath) && QFile::copy(SrcDbPath, MainDbPath)) {
        // The shipped template may be read-only; the working copy must be writable.
        QFile::setPermissions(MainDbPath, QFile::permissions(MainDbPath) | QFileDevice::WriteOwner |
                                              QFileDevice::ReadOwner);
    }

    DbOpened = OpenMdb(MainDbPath);
    if (DbOpened == 1) {
        GmNameRefresh();
        return 1;
    }
    showMessage(QStringLiteral("连接数据库[基本信息库]失败！"), QStringLiteral("提示"),
                MsgButtons::Ok, MsgIcon::Information);
    return 0;
}

int TemplateDb::OpenMdb(const QString &path) {
    if (DbConn.isOpen())
        DbConn.close();
    m_lockedAt.invalidate();
    // The driver would make a missing file: only an existing file is opened, and the
    // URI's mode=rw forbids creating one should it vanish in between.
    const QFileInfo info(path);
    if (!info.isFile())
        return 0;
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    url.setQuery(QStringLiteral("mode=rw"));
    DbConn.setDatabaseName(url.toString(QUrl::FullyEncoded));
    DbConn.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!DbConn.open())
        return 0;
    // SQLite reads the file only on the first statement: a damaged file, or one
    // without the two tables, shows here.
    QSqlQuery probe(DbConn);
    probe.setForwardOnly(true);
    const bool ok = probe.exec(QStringLiteral("select devSn, devName from devName limit 1")) &&
                    probe.exec(QStringLiteral("select * from devTab limit 1"));
    probe.finish();
    if (!ok) {
        probe = QSqlQuery();
        DbConn.close();
        return 0;
    }
    return 1;
}

void TemplateDb::GmNameRefresh() {
    if (DbOpened == 0)
        return;
    QSqlQuery q(DbConn);
    q.setForwardOnly(true);
    const bool ran =
        statementsAllowed() &&
        checked(q, q.exec(QStringLiteral("select * from devName order by devSn, rowid")));
    DevNameList = {DevNameEntry{}};
    ComboDevName = {DeviceTable::otherDeviceName()};
    if (ran) {
        while (q.next()) {
            DevNameEntry e;
            const QSqlRecord row = q.record();
            const std::optional<qint64> sn = wholeValue(row.value(QStringLiteral("devSn")));
            e.devSn = sn ? static_cast<int>(*sn) : 0;
            const QVariant name = row.value(QStringLiteral("devName"));
            if (!name.isNull()) {
                e.devName = name.toString();
                ComboDevName << e.devName;
            }
            DevNameList << e;
        }
    }
    DevNamesReloaded = 1;
}

int TemplateDb::GmRefresh(const QString &statement, const QVariantList &values) {
    if (DbOpened == 0)
        return 0;
    DevTabRecs.resize(1);
    DevTabNames.resize(1);
    if (!statementsAllowed())
        return 0;
    QSqlQuery q(DbConn);
    q.setForwardOnly(true);
    if (!checked(q, q.prepare(statement)))
        return 0;
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!checked(q, q.exec()))
        return 0;
    int count = 0;
    while (q.next()) {
        if (DevTabRecs.size() <= count) {
            DevTabRecs.append(QByteArray());
            DevTabNames.append(DevNameEntry{});
        }
        // Each row starts from zeros, so a value that cannot be read never shows a
        // byte of an earlier template.
        DevTabRecs[count] = QByteArray(DevRecord::kSize, '\0');
        DevTabNames[count] = DevNameEntry{};
        loadRow(q.record(), DevTabRecs[count], DevTabNames[count]);
        ++count;
    }
    return count;
}

void TemplateDb::loadRow(const QSqlRecord &row, QByteArray &rec, DevNameEntry &name) {
    using R = DevRecord;
    auto value = [&](const char *column) { return row.value(QLatin1String(column)); };
    // Columns read as they stand; a value outside 0..255 leaves 0.
    auto exact = [&](int offset, const char *column) {
        const std::optional<qint64> v = wholeValue(value(column));
        if (v && *v >= 0 && *v <= 255)
            rec[offset] = static_cast<char>(*v);
        return v;
    };

    const QVariant devName = value("devName");
    name.devName = devName.isNull() ? QString() : devName.toString();

    // The one-byte columns pSflg..devType, in record order, read modulo 256; a negative
    // or non-numeric value leaves 0.
    const QStringList &columns = devTabFieldColumns();
    for (int offset = R::pSflg; offset <= R::devType; ++offset) {
        const std::optional<qint64> v = wholeValue(row.value(columns[offset - R::pSflg]));
        if (v && *v >= 0)
            rec[offset] = static_cast<char>(*v % 256);
    }

    const std::optional<qint64> sn = exact(R::devSn, "devSn");
    name.devSn = sn ? static_cast<int>(*sn) : 0;

    readPieces(value("chChar"), QLatin1Char(','), rec, R::chChar, R::kChCharLen);
    readPieces(value("backData"), QLatin1Char(' '), rec, R::backData, R::kRunLen);
    readPieces(value("backErrData"), QLatin1Char(' '), rec, R::backErrData, R::kRunLen);
    readPieces(value("tailData"), QLatin1Char(' '), rec, R::tailData, R::kRunLen);

    exact(R::cmdLen, "cmdLen");
    if (static_cast<std::uint8_t>(rec[R::cmdLen]) > R::kCmdDataLen)
        rec[R::cmdLen] = static_cast<char>(R::kCmdDataLen);
    exact(R::cmdType, "cmdType");
    exact(R::devCode, "devCode");
    // Only the first cmdLen command pieces count.
    readPieces(value("cmdData"), QLatin1Char(' '), rec, R::cmdData,
               static_cast<std::uint8_t>(rec[R::cmdLen]));
}

QString TemplateDb::GetUserDevName(int devCode) {
    // Code 0 means no user template, whatever rows carry it.
    if (DbOpened == 0 || devCode <= 0 || !statementsAllowed())
        return QString();
    QSqlQuery q(DbConn);
    q.setForwardOnly(true);
    if (!checked(q, q.prepare(QStringLiteral(
                        "select devName from devTab where devCode = ? order by rowid limit 1"))))
        return QString();
    q.addBindValue(devCode);
    if (!checked(q, q.exec()) || !q.next())
        return QString();
    const QVariant v = q.value(0);
    return v.isNull() ? QString() : v.toString();
}

std::optional<int> TemplateDb::maxDevCode() {
    if (DbOpened == 0 || !statementsAllowed())
        return std::nullopt;
    QSqlQuery q(DbConn);
    q.setForwardOnly(true);
    if (!checked(q, q.exec(QStringLiteral("select max(devCode) as devCode from devTab"))) ||
        !q.next())
        return std::nullopt;
    const QVariant v = q.value(0);
    if (v.isNull())
        return std::nullopt;
    const std::optional<qint64> n = wholeValue(v);
    if (!n)
        return std::nullopt;
    return static_cast<int>(*n);
}

bool TemplateDb::insertTemplate(const QString &name, const QByteArray &record) {
    if (DbOpened == 0 || record.size() < DevRecord::kSize || !statementsAllowed(true))
        return false;
    const QStringList &fields = devTabFieldColumns();
    QStringList marks;
    for (int i = 0; i <= fields.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery q(DbConn);
    if (!checked(q,
                 q.prepare(QStringLiteral("insert into devTab (devName,%1) values (%2)")
                               .arg(fields.join(QLatin1Char(',')), marks.join(QLatin1Char(','))))))
        return false;
    q.addBindValue(name);
    for (const QVariant &v : devTabRowValues(record))
        q.addBindValue(v);
    return checked(q, q.exec());
}

bool TemplateDb::deleteTemplates(const QString &name) {
    if (DbOpened == 0 || !statementsAllowed(true))
        return false;
    QSqlQuery q(DbConn);
    if (!checked(q, q.prepare(QStringLiteral("delete from devTab where devName = ?"))))
        return false;
    q.addBindValue(name);
    return checked(q, q.exec());
}

bool TemplateDb::statementsAllowed(bool write) {
    if (!m_lockedAt.isValid())
        return true;
    if (!m_lockedAt.hasExpired(kLockedHoldMs))
        return !write; // a read fails at once if the lock still stands
    m_lockedAt.invalidate();
    setBusyTimeout(kBusyTimeoutMs);
    return true;
}

bool TemplateDb::checked(const QSqlQuery &q, bool ran) {
    if (!ran && isLockedError(q.lastError())) {
        if (!m_lockedAt.isValid())
            setBusyTimeout(0); // also for the statements others run on the connection
        m_lockedAt.start();
    }
    return ran;
}

void TemplateDb::setBusyTimeout(int ms) {
    QSqlQuery q(DbConn);
    q.exec(QStringLiteral("pragma busy_timeout = %1").arg(ms));
}

const QStringList &TemplateDb::devTabFieldColumns() {
    static const QStringList columns{
        "pSflg",       "nSflg",    "valPoint",    "valType",   "valStart",   "valBytes",
        "valFormat",   "byteSort", "valHbit",     "valHbit1",  "valLbit",    "valLbit1",
        "cmdXieyi",    "cmdCheck", "cmdCrcbytes", "cmdCrclen", "devChNum",   "chFormat",
        "chStart",     "chBytes",  "backPos",     "backLen",   "backErrPos", "backErrLen",
        "tailLen",     "tailPos",  "devType",     "devSn",     "chChar",     "backData",
        "backErrData", "tailData", "cmdLen",      "cmdType",   "devCode",    "cmdData"};
    return columns;
}

QVariantList TemplateDb::devTabRowValues(const QByteArray &record) {
    using R = DevRecord;
    QByteArray rec = record.left(R::kSize);
    rec.resize(R::kSize, '\0');
    auto b = [&](int offset) { return static_cast<int>(static_cast<std::uint8_t>(rec[offset])); };
    QVariantList v;
    for (int offset = R::pSflg; offset <= R::devSn; ++offset)
        v << b(offset);
    v << hexPairsJoined(rec, R::chChar, R::kChCharLen);
    // Runs keep as many bytes as their counts say, never more than the field holds.
    v << hexString(rec, R::backData, std::min(b(R::backLen), R::kRunLen));
    v << hexString(rec, R::backErrData, std::min(b(R::backErrLen), R::kRunLen));
    v << hexString(rec, R::tailData, std::min(b(R::tailLen), R::kRunLen));
    v << b(R::cmdLen) << b(R::cmdType) << b(R::devCode);
    const int cmdLen = std::min(b(R::cmdLen), R::kCmdDataLen);
    v << (cmdLen == 0 ? QStringLiteral("-") : hexString(rec, R::cmdData, cmdLen));
    return v;
}
