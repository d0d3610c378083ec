/*
 * Narrows the wizard's lists to the values a model's templates use and loads the matching template
 * into the fields. Choosing a model queries its templates, and devNameChange then selects
 * protocol, type, direction and check from the first one. Those selections run the click handlers,
 * which query again for the exact combination and pass a match to devNameRefresh. The steps share
 * element 0 of DevTabRecs, so a query in one handler changes what the next step reads. Model
 * number 0 stands for a freely described device and bypasses the narrowing.
 */
#include "templates/wizardpicker.h"

#include "common/codelists.h"
#include "protocol/devrecord.h"
#include "templates/templatedb.h"
#include "templates/wizardmodel.h"
#include "templates/wizardrow.h"

#include <QSqlQuery>
#include <QVariant>

using R = DevRecord;
using W = WizardModel;

namespace {

std::uint8_t byteAt(const QByteArray &rec, int offset) {
    return offset < rec.size() ? std::uint8_t(rec[offset]) : 0;
}

// Texts of the items named by values, those in 0..maxValue only, in order.
QStringList itemsOf(const QList<int> &values, const QStringList &mainItems, int minValue,
                    int maxValue) {
    // The lower bound is minValue: ComboCheck_Refresh passes 1 because it adds item 0 itself.
    // Values 0, 2, 9 with the range 1..6 leave only item 2.
    QStringList out;
    for (int v : values)
        if (v >= minValue && v <= maxValue && v < mainItems.size())
            out << mainItems[v];
    return out;
}

} // namespace

int WizardPicker::modelNumber() const {
    // A list without a selection has index -1 and counts as model 0, the free device.
    return std::max(m_w.m_index[W::ComboDevName], 0);
}

// The reference points into DevTabRecs, so a query run while it is held can change or invalidate
// it. devNameRefresh takes a copy before it touches the lists.
QByteArray &WizardPicker::record0() {
    // This makes DevTabRecs non-empty, so devNameRefresh has to test for emptiness before it calls
    // here.
    if (m_db.DevTabRecs.isEmpty())
        m_db.DevTabRecs.append(QByteArray(R::kSize, '\0'));
    if (m_db.DevTabRecs[0].size() < R::kSize)
        m_db.DevTabRecs[0].resize(R::kSize, '\0');
    return m_db.DevTabRecs[0];
}

// Returns the number of matches. The rowid order decides which of several equal combinations
// becomes element 0. Positions in narrowed lists are no database values, hence mainIndex: in a
// list holding only main items 0 and 2, position 1 means 2.
int WizardPicker::templateQuery() {
    return m_db.GmRefresh(QStringLiteral("select * from devTab where devSn = ? and devType = ? "
                                         "and cmdXieyi = ? and cmdType = ? order by rowid"),
                          {modelNumber(), m_w.mainIndex(W::ComboDevType),
                           m_w.mainIndex(W::ComboXieYi), m_w.mainIndex(W::ComboDataRW)});
}

// Values of one column over the model's templates; a missing or non-numeric value is
// left out. The column names are the code's own; the numbers are bound.
QList<int> WizardPicker::distinctValues(const QString &column, const QString &where,
                                        const QVariantList &values) {
    QList<int> out;
    // A closed database, like a failed prepare or exec, gives an empty list, and the refresh
    // methods then fall back to default items.
    if (m_db.DbOpened == 0)
        return out;
    QSqlQuery q(m_db.DbConn);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("select distinct %1 from devTab where %2 order by %1")
                       .arg(column, where)))
        return out;
    // The values are bound by position, so they must come in the order of the question marks in
    // where.
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        return out;
    while (q.next()) {
        const QVariant v = q.value(0);
        bool ok = false;
        const int n = v.toInt(&ok);
        // The null test keeps a NULL column from being taken for the number 0.
        if (!v.isNull() && ok)
            out << n;
    }
    return out;
}

void WizardPicker::ComboDevType_Refresh() {
    const int n = modelNumber();
    if (n == 0)
        return;
    QStringList items =
        itemsOf(distinctValues(QStringLiteral("devType"), QStringLiteral("devSn = ?"), {n}),
                CodeLists::devType(), 0, 3);
    if (items.isEmpty())
        items << CodeLists::devType().at(0);
    // setItems leaves no selection, so whoever refreshes a list must select an item afterwards.
    m_w.setItems(W::ComboDevType, items);
}

void WizardPicker::ComboDataRW_Refresh(int Ind, const QString &devType) {
    if (Ind == 0)
        return;
    QStringList items = itemsOf(distinctValues(QStringLiteral("cmdType"),
                                               QStringLiteral("devSn = ? and devType = ?"),
                                               {Ind, ComboIndexOf(CodeLists::devType(), devType)}),
                                CodeLists::dataRW(), 0, 1);
    if (items.isEmpty())
        items << CodeLists::dataRW().at(0);
    m_w.setItems(W::ComboDataRW, items);
}

void WizardPicker::ComboXieYi_Refresh() {
    const int n = modelNumber();
    if (n == 0)
        return;
    // A custom protocol with a check start (3 and above) is not listed.
    QStringList items =
        itemsOf(distinctValues(QStringLiteral("cmdXieyi"), QStringLiteral("devSn = ?"), {n}),
                CodeLists::xieYi(), 0, 2);
    if (items.isEmpty())
        items << CodeLists::xieYi().at(2);
    m_w.setItems(W::ComboXieYi, items);
}

void WizardPicker::ComboCheck_Refresh() {
    const int n = modelNumber();
    if (n == 0)
        return;
    // The check types depend on the protocol selected at this moment, so the protocol has to be
    // chosen before this list is refilled.
    const int p = m_w.mainIndex(W::ComboXieYi);
    const QStringList &all = CodeLists::check();
    QStringList items{all.at(0)};
    items << itemsOf(distinctValues(QStringLiteral("cmdCheck"),
                                    QStringLiteral("devSn = ? and cmdXieyi = ?"), {n, p}),
                     all, 1, 6);
    // Size 1 means that no template of this model and protocol uses a check from 1 to 6; the
    // protocol then decides what is offered beside item 0.
    if (items.size() == 1) {
        if (p == 0)
            items << all.at(1); // Modbus RTU: the sum, not the CRC
        else if (p == 1)
            items << all.at(5);
        else
            items << all.mid(1, 6);
    }
    m_w.setItems(W::ComboCheck, items);
}

void WizardPicker::pickModel() {
    if (modelNumber() > 0) {
        // The sort order picks the template whose values devNameChange selects first. Without a
        // match the lists and fields stay as they are.
        const int count = m_db.GmRefresh(QStringLiteral("select * from devTab where devSn = ? "
                                                        "order by cmdXieyi,devType,cmdType,rowid"),
                                         {modelNumber()});
        if (count >= 1) {
            devNameChange();
            devNameRefresh();
        }
        return;
    }
    // "其它设备": the full lists, for a device the user describes freely.
    m_w.setItems(W::ComboDevType, CodeLists::devType());
    m_w.setItems(W::ComboDataRW, CodeLists::dataRW());
    m_w.setItems(W::ComboXieYi, CodeLists::xieYi());
    m_w.setItems(W::ComboCheck, CodeLists::check());
    // The lists are complete before anything is selected. With model number 0 the picker's own
    // click handlers return at once, so no template is queried here.
    for (W::List l : {W::ComboDevType, W::ComboXieYi, W::ComboDataRW, W::ComboCheck})
        m_w.select(l, 0);
    m_w.setText(W::TextCmdStr, QString());
    if (m_w.m_nameItems.isEmpty())
        m_w.setText(W::TextDevName, QString());
    else
        m_w.selectName(0);
}

void WizardPicker::devNameChange() {
    // Each step reads the template as it stands then: the Click handlers run by the
    // selections may have replaced it by the first template matching what they saw.
    auto rec = [this](int offset) { return byteAt(record0(), offset); };

    // The text is saved first because the refresh drops the selection.
    const QString devType = m_w.listText(W::ComboDevType);
    ComboDevType_Refresh();
    ComboXieYi_Refresh();
    m_w.selectText(W::ComboDevType, devType);

    // Values 0 to 2 are list items themselves; a higher one is a custom protocol with its check
    // start added, so 5 gives check start 3.
    const std::uint8_t protocol = rec(R::cmdXieyi);
    if (protocol <= 2) {
        m_w.selectText(W::ComboXieYi, ComboItemText(CodeLists::xieYi(), protocol));
        m_w.setText(W::TextCheckStart, QStringLiteral("1"));
    } else {
        m_w.select(W::ComboXieYi, int(m_w.m_items[W::ComboXieYi].size()) - 1);
        m_w.setText(W::TextCheckStart, QString::number(protocol - 2));
    }

    const std::uint8_t type = rec(R::devType);
    if (type <= 3)
        m_w.selectText(W::ComboDevType, ComboItemText(CodeLists::devType(), type));
    else
        m_w.select(W::ComboDevType, 0);

    // The directions on offer depend on the type, so this follows the type selection.
    ComboDataRW_Refresh(modelNumber(), m_w.listText(W::ComboDevType));
    const std::uint8_t dir = rec(R::cmdType);
    if (dir <= 1)
        m_w.selectText(W::ComboDataRW, ComboItemText(CodeLists::dataRW(), dir));
    else
        m_w.select(W::ComboDataRW, 0);

    ComboCheck_Refresh();
    const std::uint8_t check = rec(R::cmdCheck);
    if (check <= 6)
        m_w.selectText(W::ComboCheck, ComboItemText(CodeLists::check(), check));
    else
        m_w.select(W::ComboCheck, 0);

    if (m_w.m_index[W::ComboDataRW] == 0)
        m_w.hideDataVal();
}

void WizardPicker::devTypeClick() {
    const int n = modelNumber();
    if (n == 0)
        return;
    // The refill clears the direction, so its text is kept and selected again, or item 0 when the
    // new type lacks it. That selection runs the direction's click handler before the query below.
    const QString dir = m_w.listText(W::ComboDataRW);
    ComboDataRW_Refresh(n, m_w.listText(W::ComboDevType));
    m_w.selectText(W::ComboDataRW, dir);
    // Without a matching template the fields keep what they hold.
    if (templateQuery() >= 1) {
        devNameRefresh();
        const int t = m_w.mainIndex(W::ComboDevType);
        if (t == 0 || t == 1) // an input type
            m_w.hideDataVal();
    }
}

void WizardPicker::xieYiClick() {
    if (modelNumber() == 0)
        return;
    if (templateQuery() >= 1) {
        // The list is refilled for the new protocol before the template's check is selected in it;
        // a check above 6 falls back to item 0.
        ComboCheck_Refresh();
        const std::uint8_t check = byteAt(record0(), R::cmdCheck);
        if (check <= 6)
            m_w.selectText(W::ComboCheck, ComboItemText(CodeLists::check(), check));
        else
            m_w.select(W::ComboCheck, 0);
        devNameRefresh();
    }
}

void WizardPicker::dataRWClick() {
    if (modelNumber() == 0)
        return;
    if (templateQuery() >= 1) {
        devNameRefresh();
        if (m_w.mainIndex(W::ComboDataRW) == 0)
            m_w.hideDataVal();
    }
}

void WizardPicker::devNameRefresh() {
    if (m_db.DevTabRecs.isEmpty())
        return;
    // The template fills every field it holds, as it holds it: the fields are set
    // without their limits, so that the row carries the template's bytes.
    const QByteArray rec = record0();
    const QString name = m_db.DevTabNames.isEmpty() ? QString() : m_db.DevTabNames[0].devName;
    // The check list follows the protocol, so that the template's check is in it.
    ComboCheck_Refresh();
    // The present fields serve as the base, so entries the template does not set survive.
    // applyFields runs no click handlers, which keeps this call from leading back here.
    m_w.applyFields(WizardRow::fieldsFromTemplate(rec, name, m_w.fields()));
    // A template without command bytes leaves the tail position without a selection.
    const int cmdLen = byteAt(rec, R::cmdLen);
    if (cmdLen < 1 || cmdLen > R::kCmdDataLen) {
        // The index is set directly, without the click handler, so the signal has to be sent by
        // hand for the display to follow.
        m_w.m_index[W::ComboTailPos] = -1;
        emit m_w.listChanged(W::ComboTailPos);
    }
}

void WizardPicker::DevUpdate(const QString &s) {
    m_w.setItems(W::ComboDevName, m_db.ComboDevName);
    // With duplicate names the last one wins; a name no longer listed gives -1 and so item 0. The
    // selection runs pickModel, which reloads the template.
    const int pos = int(m_w.m_items[W::ComboDevName].lastIndexOf(s));
    m_w.select(W::ComboDevName, std::max(pos, 0));
}

void WizardPicker::timer2Tick() {
    if (!m_w.loaded() || m_db.DevNamesReloaded <= 0)
        return;
    // The counter is cleared before the update, so one reload repeats the choice once. While the
    // wizard is not loaded the counter stays for a later tick.
    m_db.DevNamesReloaded = 0;
    DevUpdate(m_w.listText(W::ComboDevName));
}
