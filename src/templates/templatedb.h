#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class QSqlQuery;
class QSqlRecord;

// One entry of the device-model list or of a template query.
struct DevNameEntry {
    int devSn = 0;
    QString devName;
};

// The protocol-template database: an SQLite file with the tables devName (known
// device models) and devTab (templates). src/src.mdb under the program's folder is
// the template shipped with the tool and is only ever copied; data/main.mdb is the
// working copy the tool opens once at start and keeps open.
//
// The state keeps the names the rest of the tool knows it by. Readers return at once
// while DbOpened is 0. Every statement binds its values. A file that another program
// holds locked fails a statement after about a second, and for a second after that the
// statements fail at once while it stays locked, so the window never stands still for
// longer.
class TemplateDb {
public:
    // connectionName names the Qt connection; empty picks a unique one.
    explicit TemplateDb(const QString &connectionName = QString());
    ~TemplateDb();
    TemplateDb(const TemplateDb &) = delete;
    TemplateDb &operator=(const TemplateDb &) = delete;

    // Makes the data folder and, when it has none, the working copy from the template,
    // opens the working copy and loads the model list. 1 on success, else 0; a
    // failure to open is reported once in a message box, a failure before it is not.
    int InitDataBase(const QString &programDir);
    int InitDataBase(); // the program's own folder

    // Opens DbConn on an existing database file; never creates one. 1 when the file
    // opened and holds both tables, else 0 (no message).
    int OpenMdb(const QString &path);

    // Loads table devName into DevNameList and ComboDevName; sets DevNamesReloaded.
    void GmNameRefresh();

    // Runs a SELECT on devTab (placeholders "?" bound to values in order) and loads
    // every row into DevTabRecs and DevTabNames; returns the row count. Element 0
    // stays as it was when no row comes back. End an ORDER BY with rowid where ties
    // matter, so that the first row is the same on every run.
    int GmRefresh(const QString &statement, const QVariantList &values = {});

    // devName of the first devTab row with this devCode; empty when there is none,
    // for code 0 (no template) and while the database is not open.
    QString GetUserDevName(int devCode);

    // --- Store of user templates ---------------------------------------------------
    // Largest devCode of all rows; nullopt when no row has one or on failure.
    std::optional<int> maxDevCode();
    // Inserts one devTab row: the name, then the record's fields in the row text.
    bool insertTemplate(const QString &name, const QByteArray &record);
    // Deletes every devTab row of this name (case ignored, as the column compares).
    bool deleteTemplates(const QString &name);

    // Values of the 36 field columns pSflg..cmdData for a record, in column order.
    static QVariantList devTabRowValues(const QByteArray &record);
    // The 36 field column names in record order.
    static const QStringList &devTabFieldColumns();

    // --- State -------------------------------------------------------------------
    QSqlDatabase DbConn;
    int DbOpened = 0;
    QString MainDbPath;
    QString SrcDbPath;
    // Entry 0 stands for "其它设备"; entry i is the i-th devName row in devSn order.
    QList<DevNameEntry> DevNameList{DevNameEntry{}};
    // The main window's device-model list: "其它设备" and every named devName row.
    QStringList ComboDevName;
    // Rows of the last GmRefresh query; always at least element 0.
    QList<QByteArray> DevTabRecs;
    QList<DevNameEntry> DevTabNames{DevNameEntry{}};
    // Set by GmNameRefresh; the wizard's model-list timer clears it.
    int DevNamesReloaded = 0;

private:
    void loadRow(const QSqlRecord &row, QByteArray &rec, DevNameEntry &name);
    // For a short while after a statement found the file locked by another program,
    // the reads that follow fail at once if it still is, instead of waiting in turn, and
    // writes are refused: a store never goes on from a read that failed (a devCode
    // taken while the largest one could not be read).
    bool statementsAllowed(bool write = false);
    // Passes `ran` through; notes a statement that failed on a locked file.
    bool checked(const QSqlQuery &q, bool ran);
    void setBusyTimeout(int ms);

    QString m_connectionName;
    QElapsedTimer m_lockedAt; // when a statement last found the file locked; invalid: not
};
