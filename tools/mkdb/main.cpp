// mkdb: makes a fresh SQLite database from a schema file.
//   mkdb schema.sql out.db
// The schema is a list of statements ended by ";", with "--" line comments; it holds
// no ";" or "--" inside a literal. The output must not exist yet; on any failure it is
// removed again, so a half-made file never remains.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

QStringList statementsOf(const QString &schema) {
    QString text;
    for (const QString &line : schema.split(QLatin1Char('\n'))) {
        const int comment = line.indexOf(QLatin1String("--"));
        text += (comment < 0 ? line : line.left(comment)) + QLatin1Char('\n');
    }
    QStringList out;
    for (const QString &s : text.split(QLatin1Char(';'))) {
        if (!s.trimmed().isEmpty())
            out << s.trimmed();
    }
    return out;
}

bool build(const QString &path, const QStringList &statements, QString &error) {
    const QString name = QStringLiteral("mkdb");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            error = db.lastError().text();
            ok = false;
        } else {
            db.transaction();
            for (const QString &s : statements) {
                QSqlQuery q(db);
                if (!q.exec(s)) {
                    error = q.lastError().text() + QStringLiteral(" in: ") + s;
                    ok = false;
                    break;
                }
            }
            if (ok && !db.commit()) {
                error = db.lastError().text();
                ok = false;
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        err << "usage: mkdb schema.sql out.db\n";
        return 2;
    }
    QFile schemaFile(args[1]);
    if (!schemaFile.open(QIODevice::ReadOnly)) {
        err << "mkdb: cannot read " << args[1] << "\n";
        return 1;
    }
    const QStringList statements = statementsOf(QString::fromUtf8(schemaFile.readAll()));
    if (statements.isEmpty()) {
        err << "mkdb: no statement in " << args[1] << "\n";
        return 1;
    }
    const QString out = args[2];
    if (QFileInfo::exists(out)) {
        err << "mkdb: " << out << " exists already\n";
        return 1;
    }
    QString error;
    if (!build(out, statements, error)) {
        QFile::remove(out);
        err << "mkdb: " << error << "\n";
        return 1;
    }
    return 0;
}
