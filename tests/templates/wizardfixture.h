#pragma once

// A template database in a temporary program folder, a device table and a wizard
// model on both, for the wizard's tests.

#include "common/gridmodel.h"
#include "common/tables.h"
#include "templates/templatedb.h"
#include "templates/wizardmodel.h"
#include "templatefile.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

inline Statement modelRow(int sn, const QString &name) {
    return {"insert into devName (devSn, devName) values (?, ?)", {sn, name}};
}

// A devTab row: every numeric column 0 and every text empty unless given.
inline Statement templateRow(const QVariantMap &given) {
    static const QStringList numbers{
        "pSflg",       "nSflg",      "valPoint",   "valType",  "valStart", "valBytes", "valFormat",
        "byteSort",    "valHbit",    "valHbit1",   "valLbit",  "valLbit1", "cmdXieyi", "cmdCheck",
        "cmdCrcbytes", "cmdCrclen",  "devChNum",   "chFormat", "chStart",  "chBytes",  "backPos",
        "backLen",     "backErrPos", "backErrLen", "tailLen",  "tailPos",  "devType",  "devSn",
        "cmdLen",      "cmdType",    "devCode"};
    QVariantMap columns;
    for (const QString &n : numbers)
        columns[n] = 0;
    columns["devName"] = QString();
    columns["chChar"] = "00,00,00,00,00,00,00,00";
    columns["backData"] = "";
    columns["backErrData"] = "";
    columns["tailData"] = "";
    columns["cmdData"] = "-";
    for (auto it = given.begin(); it != given.end(); ++it)
        columns[it.key()] = it.value();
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

struct WizardFixture {
    QTemporaryDir dir;
    TemplateDb db;
    GridModel grid{DeviceTable::ColumnCount, 2};
    std::unique_ptr<WizardModel> model;

    WizardFixture() {
        grid.setRow(1);
        model = std::make_unique<WizardModel>(db, grid);
    }

    // Opens the working copy made from a template file holding these rows.
    bool open(const QList<Statement> &rows = {}) {
        return makeTemplateFile(dir.filePath("src/src.mdb"), rows) &&
               db.InitDataBase(dir.path()) == 1;
    }

    // Loads the wizard in edit mode (deferred load not yet run).
    void loadEdit() {
        model->load();
        model->setCaption(QStringLiteral("编辑-数据解析-1"));
    }
    void loadNew() {
        model->load();
        model->setCaption(QStringLiteral("新建设备-数据解析-1"));
    }

    // A fresh wizard on the same database and table.
    void reopen() { model = std::make_unique<WizardModel>(db, grid); }

    // Rows of devTab named so, as (devName, devCode), in row order.
    QList<QPair<QString, int>> rowsNamed(const QString &name) {
        QList<QPair<QString, int>> out;
        QSqlQuery q(db.DbConn);
        q.prepare("select devName, devCode from devTab where devName = ? order by rowid");
        q.addBindValue(name);
        q.exec();
        while (q.next())
            out.append({q.value(0).toString(), q.value(1).toInt()});
        return out;
    }
    int rowCount() {
        QSqlQuery q(db.DbConn);
        q.exec("select count(*) from devTab");
        return q.next() ? q.value(0).toInt() : -1;
    }
};
