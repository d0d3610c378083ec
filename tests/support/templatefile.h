#pragma once

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// One SQL statement and the values bound to its "?" placeholders in order.
struct Statement {
    QString sql;
    QVariantList values;
};

// Runs the shipped schema, then the statements with their values, on a fresh SQLite
// file through a connection of its own; false when a statement fails.
inline bool makeTemplateFile(const QString &path, const QList<Statement> &rows = {}) {
    QFile f(QStringLiteral(OVRA_SOURCE_DIR "/src/templates/schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString text;
    for (const QString &line : QString::fromUtf8(f.readAll()).split('\n'))
        text += line.left(line.indexOf("--") < 0 ? line.size() : line.indexOf("--")) + '\n';
    QDir().mkpath(QFileInfo(path).absolutePath());
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "templatemaker");
        db.setDatabaseName(path);
        ok = db.open();
        QList<Statement> all;
        for (const QString &s : text.split(';'))
            if (!s.trimmed().isEmpty())
                all << Statement{s, {}};
        all << rows;
        for (const Statement &s : all) {
            if (!ok)
                break;
            QSqlQuery q(db);
            ok = q.prepare(s.sql);
            for (const QVariant &v : s.values)
                q.addBindValue(v);
            ok = ok && q.exec();
            if (!ok)
                qWarning() << q.lastError().text() << s.sql;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("templatemaker");
    return ok;
}
