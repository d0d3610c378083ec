// The template picker of the wizard's first step: the model list, the lists of device
// type, protocol, direction and check type narrowed to what a model's templates use,
// and filling every step from the current template (element 0 of DevTabRecs).
#include "templates/wizardmodel.h"

#include "common/bytes.h"
#include "common/codelists.h"
#include "protocol/devrecord.h"
#include "templates/templatedb.h"
#include "templates/wizardfields.h"

#include <QSqlQuery>
#include <QVariant>

using R = DevRecord;

namespace {

std::uint8_t byteAt(const QByteArray &rec, int offset) {
    return offset < rec.size() ? std::uint8_t(rec[offset]) : 0;
}

// The character of a byte in the code page; nothing for 0.
QString charOfByte(std::uint8_t b) {
    if (b == 0)
        return QString();
    return BytesToAnsiStr(QByteArray(1, char(b)), 1);
}

// Texts of the items named by values, those in 0..maxValue only, in order.
QStringList itemsOf(const QList<int> &values, const QStringList &mainItems, int minValue,
                    int maxValue) {
    QStringList out;
    for (int v : values)
        if (v >= minValue && v <= maxValue && v < mainItems.size())
            out << mainItems[v];
    return out;
}

// How many bytes at the end of a write template's command are the placeholder that the
// wizard put there, in the form the command shows in: 0 when they are not.
int storedPlaceholderBytes(const QByteArray &rec, const QByteArray &command, bool chars) {
    if (byteAt(rec, R::cmdType) != 1)
        return 0;
    const QString text = WizardFields::dataValText(
        byteAt(rec, R::valFormat), byteAt(rec, R::valBytes), byteAt(rec, R::valPoint), !chars);
    QByteArray bytes(R::kCmdDataLen, '\0');
    const int n = chars ? StrToAnsiBytes(text, bytes) : HexStrToBytes(text, bytes);
    if (n <= 0 || n >= command.size() || !command.endsWith(bytes.left(n)))
        return 0;
    return n;
}

} // namespace

int WizardModel::templateQuery() {
    return m_db.GmRefresh(
        QStringLiteral("select * from devTab where devSn = ? and devType = ? "
                       "and cmdXieyi = ? and cmdType = ? order by rowid"),
        {modelNumber(), mainIndex(ComboDevType), mainIndex(ComboXieYi), mainIndex(ComboDataRW)});
}

// Values of one column over the model's templates; a missing or non-numeric value is
// left out. The column names are the code's own; the numbers are bound.
QList<int> WizardModel::distinctValues(const QString &column, const QString &where,
                                       const QVariantList &values) {
    QList<int> out;
    if (m_db.DbOpened == 0)
        return out;
    QSqlQuery q(m_db.DbConn);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("select distinct %1 from devTab where %2 order by %1")
                       .arg(column, where)))
        return out;
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        return out;
    while (q.next()) {
        const QVariant v = q.value(0);
        bool ok = false;
        const int n = v.toInt(&ok);
        if (!v.isNull() && ok)
            out << n;
    }
    return out;
}

void WizardModel::ComboDevType_Refresh() {
    const int n = modelNumber();
    if (n == 0)
        return;
    QStringList items =
        itemsOf(distinctValues(QStringLiteral("devType"), QStringLiteral("devSn = ?"), {n}),
                CodeLists::devType(), 0, 3);
    if (items.isEmpty())
        items << CodeLists::devType().at(0);
    setItems(ComboDevType, items);
}

void WizardModel::ComboDataRW_Refresh(int Ind, const QString &devType) {
    if (Ind == 0)
        return;
    QStringList items = itemsOf(distinctValues(QStringLiteral("cmdType"),
                                               QStringLiteral("devSn = ? and devType = ?"),
                                               {Ind, ComboIndexOf(CodeLists::devType(), devType)}),
                                CodeLists::dataRW(), 0, 1);
    if (items.isEmpty())
        items << CodeLists::dataRW().at(0);
    setItems(ComboDataRW, items);
}

void WizardModel::ComboXieYi_Refresh() {
    const int n = modelNumber();
    if (n == 0)
        return;
    // A custom protocol with a check start (3 and above) is not listed.
    QStringList items =
        itemsOf(distinctValues(QStringLiteral("cmdXieyi"), QStringLiteral("devSn = ?"), {n}),
                CodeLists::xieYi(), 0, 2);
    if (items.isEmpty())
        items << CodeLists::xieYi().at(2);
    setItems(ComboXieYi, items);
}

void WizardModel::ComboCheck_Refresh() {
    const int n = modelNumber();
    if (n == 0)
        return;
    const int p = mainIndex(ComboXieYi);
    const QStringList &all = CodeLists::check();
    QStringList items{all.at(0)};
    items << itemsOf(distinctValues(QStringLiteral("cmdCheck"),
                                    QStringLiteral("devSn = ? and cmdXieyi = ?"), {n, p}),
                     all, 1, 6);
    if (items.size() == 1) {
        if (p == 0)
            items << all.at(1); // Modbus RTU: the sum, not the CRC
        else if (p == 1)
            items << all.at(5);
        else
            items << all.mid(1, 6);
    }
    setItems(ComboCheck, items);
}

void WizardModel::pickModel() {
    if (modelNumber() > 0) {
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
    setItems(ComboDevType, CodeLists::devType());
    setItems(ComboDataRW, CodeLists::dataRW());
    setItems(ComboXieYi, CodeLists::xieYi());
    setItems(ComboCheck, CodeLists::check());
    for (List l : {ComboDevType, ComboXieYi, ComboDataRW, ComboCheck})
        select(l, 0);
    setText(TextCmdStr, QString());
    if (m_nameItems.isEmpty())
        setText(TextDevName, QString());
    else
        selectName(0);
}

void WizardModel::hideDataVal() {
    setText(TextDataVal, QString());
    putOutOfSight(TextDataVal);
}

void WizardModel::devNameChange() {
    // Each step reads the template as it stands then: the Click handlers run by the
    // selections may have replaced it by the first template matching what they saw.
    auto rec = [this](int offset) { return byteAt(record0(), offset); };

    const QString devType = listText(ComboDevType);
    ComboDevType_Refresh();
    ComboXieYi_Refresh();
    selectText(ComboDevType, devType);

    const std::uint8_t protocol = rec(R::cmdXieyi);
    if (protocol <= 2) {
        selectText(ComboXieYi, ComboItemText(CodeLists::xieYi(), protocol));
        setText(TextCheckStart, QStringLiteral("1"));
    } else {
        select(ComboXieYi, int(m_items[ComboXieYi].size()) - 1);
        setText(TextCheckStart, QString::number(protocol - 2));
    }

    const std::uint8_t type = rec(R::devType);
    if (type <= 3)
        selectText(ComboDevType, ComboItemText(CodeLists::devType(), type));
    else
        select(ComboDevType, 0);

    ComboDataRW_Refresh(modelNumber(), listText(ComboDevType));
    const std::uint8_t dir = rec(R::cmdType);
    if (dir <= 1)
        selectText(ComboDataRW, ComboItemText(CodeLists::dataRW(), dir));
    else
        select(ComboDataRW, 0);

    ComboCheck_Refresh();
    const std::uint8_t check = rec(R::cmdCheck);
    if (check <= 6)
        selectText(ComboCheck, ComboItemText(CodeLists::check(), check));
    else
        select(ComboCheck, 0);

    if (m_index[ComboDataRW] == 0)
        hideDataVal();
}

void WizardModel::devTypeClick() {
    const int n = modelNumber();
    if (n == 0)
        return;
    const QString dir = listText(ComboDataRW);
    ComboDataRW_Refresh(n, listText(ComboDevType));
    selectText(ComboDataRW, dir);
    if (templateQuery() >= 1) {
        devNameRefresh();
        const int t = mainIndex(ComboDevType);
        if (t == 0 || t == 1) // an input type
            hideDataVal();
    }
}

void WizardModel::xieYiClick() {
    if (modelNumber() == 0)
        return;
    if (templateQuery() >= 1) {
        ComboCheck_Refresh();
        const std::uint8_t check = byteAt(record0(), R::cmdCheck);
        if (check <= 6)
            selectText(ComboCheck, ComboItemText(CodeLists::check(), check));
        else
            select(ComboCheck, 0);
        devNameRefresh();
    }
}

void WizardModel::dataRWClick() {
    if (modelNumber() == 0)
        return;
    if (templateQuery() >= 1) {
        devNameRefresh();
        if (mainIndex(ComboDataRW) == 0)
            hideDataVal();
    }
}

void WizardModel::devNameRefresh() {
    if (m_db.DevTabRecs.isEmpty())
        return;
    const QByteArray rec = record0(); // no handler below runs a query
    auto b = [&](int offset) { return byteAt(rec, offset); };
    auto num = [&](Text t, int offset) { setText(t, QString::number(b(offset))); };
    // A list value outside its list selects item 0.
    auto pick = [&](List l, int value) { select(l, value < m_items[l].size() ? value : 0); };

    // DCON shows its sign, channel, match and reply values as characters.
    const bool dcon = b(R::cmdXieyi) == 1;
    const QString form = dcon ? kAsc : kHex;
    auto byteText = [&](int offset) { return dcon ? charOfByte(b(offset)) : ByteToHex(b(offset)); };
    auto runText = [&](int offset, int countOffset) {
        const int n = b(countOffset);
        if (n < 1 || n > R::kRunLen)
            return QString();
        const QByteArray run = rec.mid(offset, n);
        return dcon ? BytesToAnsiStr(run, n) : BytesToHexStr(run, n);
    };

    setToggle(1, form);
    setText(TextPsflg, byteText(R::pSflg));
    setToggle(0, form);
    setText(TextNsflg, byteText(R::nSflg));
    setToggle(6, form);
    for (int k = 0; k < R::kChCharLen; ++k)
        setText(Text(TextChChar_0 + k), byteText(R::chChar + k));
    setToggle(2, form);
    setText(TextDIValON, byteText(R::valHbit));
    setText(TextDIValON1, byteText(R::valHbit1));
    setText(TextDIValOff, byteText(R::valLbit));
    setText(TextDIValOff1, byteText(R::valLbit1));
    num(TextBackErrPos, R::backErrPos);
    setToggle(8, form);
    setText(TextBackErrData, runText(R::backErrData, R::backErrLen));
    num(TextBackPos, R::backPos);
    setToggle(7, form);
    setText(TextBackData, runText(R::backData, R::backLen));

    num(TextChNum, R::devChNum);
    num(TextValStart, R::valStart);
    num(TextValBytes, R::valBytes);
    pick(ComboDataFormat, b(R::valFormat));
    pick(ComboByteSort, b(R::byteSort));
    num(TextValPoint, R::valPoint);
    pick(ComboValType, b(R::valType) % 4);
    num(TextCheckLen, R::cmdCrclen);
    pick(ComboCheckBytes, b(R::cmdCrcbytes));
    num(TextChStart, R::chStart);
    num(TextChBytes, R::chBytes);
    pick(ComboChFormat, b(R::chFormat));

    // Tail and command show as characters when every byte is printable.
    auto charsOrHex = [&](int toggle, Text t, int offset, int n) {
        const QString s = BytesToCharsOrHex(rec.mid(offset, n), n);
        if (s.endsWith(QLatin1String(",A"))) {
            setToggle(toggle, kAsc);
            setText(t, s.chopped(2));
        } else {
            setToggle(toggle, kHex);
            setText(t, s);
        }
    };
    const int tailLen = b(R::tailLen);
    if (tailLen >= 1 && tailLen <= R::kRunLen) {
        charsOrHex(9, TextTail, R::tailData, tailLen);
        const int pos = b(R::tailPos);
        select(ComboTailPos, pos == 1 || pos == 2 ? pos : 0);
    } else {
        setText(TextTail, QString());
    }
    const int cmdLen = b(R::cmdLen);
    if (cmdLen >= 1 && cmdLen <= R::kCmdDataLen) {
        const QByteArray full = rec.mid(R::cmdData, cmdLen);
        const bool chars = BytesToCharsOrHex(full, cmdLen).endsWith(QLatin1String(",A"));
        // A stored write template holds its placeholder behind the command; the
        // placeholder field shows it again, so the command shows without it, in the form
        // of the whole stored command, and Finish stores the same bytes.
        const int n = cmdLen - storedPlaceholderBytes(rec, full, chars);
        setToggle(10, chars ? kAsc : kHex);
        setText(TextCmdStr, chars ? BytesToAnsiStr(full, n) : BytesToHexStr(full, n));
    } else {
        setText(TextCmdStr, QString());
        m_index[ComboTailPos] = -1;
        emit listChanged(ComboTailPos);
    }

    setText(TextDevName, m_db.DevTabNames.isEmpty() ? QString() : m_db.DevTabNames[0].devName);
}

void WizardModel::DevUpdate(const QString &s) {
    setItems(ComboDevName, m_db.ComboDevName);
    const int pos = int(m_items[ComboDevName].lastIndexOf(s));
    select(ComboDevName, std::max(pos, 0));
}
