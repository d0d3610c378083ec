// Exchange between the wizard's fields and its DeviceTable row, and the store of a user
// template in devTab.
#include "templates/wizardmodel.h"

#include "common/bytes.h"
#include "common/codelists.h"
#include "common/gridmodel.h"
#include "common/msgbox.h"
#include "protocol/devrecord.h"
#include "templates/templatedb.h"
#include "templates/wizardfields.h"

#include <QScopedValueRollback>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <array>

using namespace DeviceTable;
using R = DevRecord;

namespace {

constexpr int kMaxDevCode = 255; // devCode is one record byte; 0 means none

const QString kByNameQuery =
    QStringLiteral("select * from devTab where devName = ? order by rowid");

void refuseCommand(const QString &text) {
    showMessage(text, QStringLiteral("提示"), MsgButtons::Ok, MsgIcon::Information);
}

} // namespace

bool WizardModel::FormToGrid2x() {
    const int r = m_row;
    if (r < 1 || r >= m_grid.rows())
        return false; // never the header row

    // The command is checked before any cell is written, so that a refused command
    // leaves the row as it was.
    const WizardRow::RowCells out = WizardRow::cellsFromFields(fields());
    if (out.fault == WizardRow::CommandFault::NotHex) {
        refuseCommand(QStringLiteral("报文内容不能转换为16进制字节！"));
        return false;
    }
    if (out.fault == WizardRow::CommandFault::TooLong) {
        refuseCommand(QStringLiteral("报文内容超过40个字节！"));
        return false;
    }
    QScopedValueRollback<bool> own(m_writingRow, true);
    for (int col = ColDevName; col <= ColCmdData; ++col)
        m_grid.setText(r, col, out.cells[col]);
    if (const std::optional<int> code = devCodeFor(out.cells[ColDevName]))
        m_grid.setText(r, ColDevCode, QString::number(*code));
    m_grid.setText(r, ColMark, QString());
    return true;
}

// Column 36 names the row's template. A model's row keeps the code of the template its
// fields came from. Otherwise it names a template of the row's name: the one it named
// already when that one has the name, else the first; with no such template the column
// keeps its text (nullopt).
std::optional<int> WizardModel::devCodeFor(const QString &name) {
    if (m_index[ComboDevName] > 0 && m_devCode)
        return m_devCode;
    const int count = m_db.GmRefresh(kByNameQuery, {name});
    if (count < 1)
        return std::nullopt;
    for (int k = 0; k < count && m_devCode; ++k)
        if (std::uint8_t(m_db.DevTabRecs[k][R::devCode]) == *m_devCode)
            return m_devCode;
    return std::uint8_t(m_db.DevTabRecs[0][R::devCode]);
}

void WizardModel::deferredLoad() {
    if (!m_deferredPending)
        return;
    m_deferredPending = false;
    if (newMode())
        return;
    const int r = m_row;
    QStringList cells;
    for (int c = 0; c < ColumnCount; ++c)
        cells << m_grid.text(r, c);
    // The record is the row's truth: the fields come from its bytes.
    const QByteArray record = Grid2xToBytes(m_grid, r, m_db.ComboDevName);
    auto putRec = [&](int offset, int value) {
        m_picker.record0()[offset] = char(std::uint8_t(value));
    };

    // The model choice narrows the lists to the model's templates and fills the steps
    // from one of them; the selections run their Click handlers in this order.
    const WizardRow::RowContext ctx{m_db.ComboDevName, m_nameItems,
                                    [this](int code) { return m_db.GetUserDevName(code); }};
    const WizardRow::Fields lists = WizardRow::fieldsFromRow(record, cells, ctx, fields());
    selectText(ComboDevName, lists.list[ComboDevName]);
    selectText(ComboDevType, lists.list[ComboDevType]);
    selectText(ComboDataRW, lists.list[ComboDataRW]);
    putRec(R::devType, mainIndex(ComboDevType));
    putRec(R::cmdType, mainIndex(ComboDataRW));
    selectText(ComboXieYi, lists.list[ComboXieYi]);
    selectText(ComboCheck, lists.list[ComboCheck]);
    selectText(ComboCheckBytes, lists.list[ComboCheckBytes]);
    putRec(R::cmdXieyi, std::uint8_t(record[R::cmdXieyi]));
    putRec(R::cmdCheck, mainIndex(ComboCheck));
    m_picker.devNameChange();

    // Then every field as the row holds it, whatever the model's templates left there;
    // what the row does not hold (the form of an empty field, a model's template name)
    // stays as the model choice left it.
    applyFields(WizardRow::fieldsFromRow(record, cells, ctx, fields()));
}

std::optional<QVariantList> WizardModel::getAddNewStr(QByteArray &ab) {
    if (m_db.DbOpened == 0 || ab.size() < R::kSize)
        return std::nullopt;
    const std::optional<int> max = m_db.maxDevCode();
    int code = max ? *max + 1 : 1;
    if (code < 1 || code > kMaxDevCode) {
        // The byte is full: the smallest code no row carries.
        QSet<int> used;
        QSqlQuery q(m_db.DbConn);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("select distinct devCode from devTab")))
            return std::nullopt;
        while (q.next())
            used.insert(q.value(0).toInt());
        code = 0;
        for (int c = 1; c <= kMaxDevCode && code == 0; ++c)
            if (!used.contains(c))
                code = c;
        if (code == 0)
            return std::nullopt;
    }
    ab[R::devCode] = char(std::uint8_t(code));
    return TemplateDb::devTabRowValues(ab);
}

void WizardModel::storeUserTemplate(const QString &name) {
    const int r = m_row;
    QByteArray rec = Grid2xToBytes(m_grid, r, m_db.ComboDevName);

    QString stored = name;
    bool replace = false;
    if (m_db.GmRefresh(kByNameQuery, {name}) >= 1) {
        const MsgResult answer = showMessage(duplicateQuestion(name), QStringLiteral("提示"),
                                             MsgButtons::YesNoCancel, MsgIcon::Question);
        if (answer == MsgResult::Cancel) {
            unload();
            return;
        }
        if (answer == MsgResult::Yes)
            stored = name + QStringLiteral("-1");
        else
            replace = true;
    }

    // The replacement is one transaction: the old rows go only when the new one is in.
    // The new code is taken after the old rows are gone, so a replaced template that
    // held the largest code keeps it, and rows naming it still find it.
    bool ok = m_db.DbOpened != 0 && m_db.DbConn.transaction();
    ok = ok && (!replace || m_db.deleteTemplates(name));
    const std::optional<QVariantList> values = ok ? getAddNewStr(rec) : std::nullopt;
    ok = ok && values && m_db.insertTemplate(stored, rec) && m_db.DbConn.commit();
    if (!ok) {
        if (m_db.DbOpened != 0)
            m_db.DbConn.rollback();
        showMessage(QStringLiteral("设备模板[") + stored + QStringLiteral("]保存失败！"),
                    QStringLiteral("提示"), MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    QScopedValueRollback<bool> own(m_writingRow, true);
    m_grid.setText(r, ColDevCode, QString::number(std::uint8_t(rec[R::devCode])));
}
