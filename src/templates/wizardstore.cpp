// Exchange between the wizard's fields and the current DeviceTable row, and the store
// of a user template in devTab.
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

using namespace WizardFields;
using namespace DeviceTable;
using R = DevRecord;

namespace {

const QString kCharMark = QStringLiteral(",A");
constexpr int kMaxDevCode = 255; // devCode is one record byte; 0 means none

const QString kByNameQuery =
    QStringLiteral("select * from devTab where devName = ? order by rowid");

void refuseCommand(const QString &text) {
    showMessage(text, QStringLiteral("提示"), MsgButtons::Ok, MsgIcon::Information);
}

QStringList split(const QString &cell) {
    return cell.split(QLatin1Char(','));
}

} // namespace

bool WizardModel::FormToGrid2x() {
    const int r = m_row;
    if (r < 1 || r >= m_grid.rows())
        return false; // never the header row

    // The command carries its placeholder for a write. It is checked before any cell
    // is written, so that a refused command leaves the row as it was.
    const QString s =
        commandWithData(m_texts[TextCmdStr], m_texts[TextDataVal], hexForm(10), writeDirection());
    int cmdLen = int(s.size());
    if (hexForm(10)) {
        const std::optional<int> pieces = hexPieceCount(s);
        if (!pieces) {
            refuseCommand(QStringLiteral("报文内容不能转换为16进制字节！"));
            return false;
        }
        cmdLen = *pieces;
    }
    if (cmdLen > R::kCmdDataLen) {
        refuseCommand(QStringLiteral("报文内容超过40个字节！"));
        return false;
    }

    QScopedValueRollback<bool> own(m_writingRow, true);
    auto set = [&](int col, const QString &text) { m_grid.setText(r, col, text); };
    auto text = [&](Text t) { return m_texts[t]; };

    // Columns 2 to 24.
    const QString name = text(TextDevName);
    set(ColDevName, name.isEmpty() || m_index[ComboDevName] > 0 ? listText(ComboDevName) : name);
    set(ColAttr, listText(ComboDevType) + QLatin1Char(',') + listText(ComboDataRW));
    set(ColDevChNum, numberText(text(TextChNum)));
    auto byteCell = [&](int toggle, Text t) {
        if (hexForm(toggle))
            return text(t);
        return text(t).isEmpty() ? QString() : text(t) + kCharMark;
    };
    set(ColPSflg, byteCell(1, TextPsflg));
    set(ColNSflg, byteCell(0, TextNsflg));
    set(ColValPoint, text(TextValPoint));
    set(ColValType, listText(ComboValType));
    set(ColValStart, text(TextValStart));
    set(ColValBytes, text(TextValBytes));
    set(ColValFormat, listText(ComboDataFormat));
    set(ColByteSort, listText(ComboByteSort));
    set(ColValHbit, byteCell(2, TextDIValON));
    set(ColValHbit1, byteCell(2, TextDIValON1));
    set(ColValLbit, byteCell(2, TextDIValOff));
    set(ColValLbit1, byteCell(2, TextDIValOff1));
    const QString protocol = listText(ComboXieYi);
    set(ColXieYi, protocol == CodeLists::xieYi().at(2)
                      ? protocol + QLatin1Char(',') + text(TextCheckStart)
                      : protocol);
    set(ColCheck, listText(ComboCheck));
    set(ColCheckBytes, listText(ComboCheckBytes));
    set(ColCrcLen, text(TextCheckLen));
    set(ColChFormat, listText(ComboChFormat));
    set(ColChStart, numberText(text(TextChStart)));
    set(ColChBytes, numberText(text(TextChBytes)));
    QStringList chars;
    for (int k = TextChChar_0; k <= TextChChar_7; ++k)
        chars << text(Text(k));
    set(ColChChar, chars.join(QLatin1Char(',')) + (hexForm(6) ? QString() : kCharMark));

    // Replies: position, count and bytes in the form their toggle shows.
    auto reply = [&](int toggle, Text data, Text pos, int posCol, int lenCol, int dataCol) {
        const QString s = text(data);
        const bool hex = hexForm(toggle);
        if (hex ? s.size() < 2 : s.isEmpty()) {
            set(posCol, QStringLiteral("0"));
            set(lenCol, QStringLiteral("0"));
            set(dataCol, QString());
            return;
        }
        set(posCol, numberText(text(pos)));
        set(lenCol, QString::number(hex ? hexTextByteCount(s) : int(s.size())));
        set(dataCol, hex ? s : s + kCharMark);
    };
    reply(7, TextBackData, TextBackPos, ColBackPos, ColBackLen, ColBackData);
    reply(8, TextBackErrData, TextBackErrPos, ColBackErrPos, ColBackErrLen, ColBackErrData);

    const QString tail = text(TextTail);
    const int tailLen = hexForm(9) ? hexTextByteCount(tail) : int(tail.size());
    set(ColTailData, tailLen < 1 ? QString() : hexForm(9) ? tail : tail + kCharMark);
    set(ColTailLen, QString::number(tailLen));
    set(ColTailPos, listText(ComboTailPos));

    if (hexForm(10))
        set(ColCmdData, cmdLen >= 1 ? s : QString());
    else
        set(ColCmdData, cmdLen > 0 ? s + kCharMark : QString());
    set(ColCmdLen, QString::number(cmdLen));

    // Column 36 names the template of the row's name, when there is one.
    if (m_db.GmRefresh(kByNameQuery, {m_grid.text(r, ColDevName)}) >= 1)
        set(ColDevCode, QString::number(std::uint8_t(record0()[R::devCode])));
    set(ColMark, QString());
    return true;
}

void WizardModel::deferredLoad() {
    if (!m_deferredPending)
        return;
    m_deferredPending = false;
    if (newMode())
        return;
    const int r = m_row;
    auto cell = [&](int col) { return m_grid.text(r, col); };
    auto putRec = [&](int offset, int value) { record0()[offset] = char(std::uint8_t(value)); };

    selectText(ComboDevName, cell(ColDevName));
    if (m_index[ComboDevName] == 0) {
        const int pos = ComboFindText(m_nameItems, cell(ColDevName));
        if (pos >= 1) {
            selectName(pos);
        } else {
            const int code = roundedNumber(cell(ColDevCode));
            setText(TextDevName, code > 0 ? m_db.GetUserDevName(code) : QString());
        }
    }

    const QStringList attr = split(cell(ColAttr));
    if (attr.size() >= 2) {
        selectText(ComboDevType, attr[0]);
        selectText(ComboDataRW, attr[1]);
    } else {
        select(ComboDevType, 0);
        select(ComboDataRW, 0);
    }
    putRec(R::devType, mainIndex(ComboDevType));
    putRec(R::cmdType, mainIndex(ComboDataRW));

    setText(TextChNum, wholeNumberText(cell(ColDevChNum)));

    const QStringList protocol = split(cell(ColXieYi));
    QString checkStart = QStringLiteral("1");
    if (protocol.size() < 2) {
        selectText(ComboXieYi, cell(ColXieYi));
    } else {
        selectText(ComboXieYi, protocol[0]);
        checkStart = protocol[1];
    }
    selectText(ComboCheck, cell(ColCheck));
    selectText(ComboCheckBytes, cell(ColCheckBytes));
    setText(TextCheckLen, numberText(cell(ColCrcLen)));
    putRec(R::cmdXieyi, DevCells::protocolCellToByte(cell(ColXieYi)));
    putRec(R::cmdCheck, mainIndex(ComboCheck));

    devNameChange();
    // The selections above may have loaded the model's templates into the fields: what
    // the row holds wins.
    setText(TextChNum, wholeNumberText(cell(ColDevChNum)));
    selectText(ComboCheck, cell(ColCheck));
    selectText(ComboCheckBytes, cell(ColCheckBytes));
    setText(TextCheckLen, numberText(cell(ColCrcLen)));
    setText(TextCheckStart, checkStart);

    // Each toggle follows the form of the cell it loads, whatever a model's template
    // left it on: ",A" is character form, any other non-empty cell hex form. It is set
    // before the text, so that the field's limits see the text in its own form.
    auto follow = [&](int toggle, const QString &c) {
        if (split(c).size() >= 2)
            setToggle(toggle, kAsc);
        else if (!c.isEmpty())
            setToggle(toggle, kHex);
    };
    auto byteCell = [&](int col, int toggle, Text t) {
        const QStringList p = split(cell(col));
        follow(toggle, cell(col));
        setText(t, p[0]);
    };
    byteCell(ColPSflg, 1, TextPsflg);
    byteCell(ColNSflg, 0, TextNsflg);

    setText(TextValPoint, numberText(cell(ColValPoint)));
    selectText(ComboValType, cell(ColValType));
    setText(TextValStart, numberText(cell(ColValStart)));
    setText(TextValBytes, numberText(cell(ColValBytes)));
    selectText(ComboDataFormat, cell(ColValFormat));
    selectText(ComboByteSort, cell(ColByteSort));

    // One toggle serves the four match bytes: character form when any cell is.
    const std::array<int, 4> matchCols{ColValHbit, ColValHbit1, ColValLbit, ColValLbit1};
    if (std::any_of(matchCols.begin(), matchCols.end(),
                    [&](int c) { return split(cell(c)).size() >= 2; }))
        setToggle(2, kAsc);
    else if (std::any_of(matchCols.begin(), matchCols.end(),
                         [&](int c) { return !cell(c).isEmpty(); }))
        setToggle(2, kHex);
    setText(TextDIValON, split(cell(ColValHbit))[0]);
    setText(TextDIValON1, split(cell(ColValHbit1))[0]);
    setText(TextDIValOff, split(cell(ColValLbit))[0]);
    setText(TextDIValOff1, split(cell(ColValLbit1))[0]);

    selectText(ComboChFormat, cell(ColChFormat));
    setText(TextChStart, numberText(cell(ColChStart)));
    setText(TextChBytes, numberText(cell(ColChBytes)));
    const QStringList chars = split(cell(ColChChar));
    if (chars.size() > 3) {
        setToggle(6, chars.size() > 8 && chars[8] == QLatin1String("A") ? kAsc : kHex);
        for (int k = 0; k < 8 && k < chars.size(); ++k)
            setText(Text(TextChChar_0 + k), chars[k]);
    }

    // A reply, error reply or tail: bytes, toggle and (for the replies) the position.
    auto run = [&](int dataCol, int toggle, Text data, std::optional<Text> pos) {
        const QString c = cell(dataCol);
        const QStringList p = split(c);
        follow(toggle, c);
        if (p[0].isEmpty()) {
            if (pos)
                setText(*pos, QStringLiteral("0"));
            setText(data, QString());
        } else {
            setText(data, p.size() >= 2 ? p[0] : c);
        }
    };
    setText(TextBackPos, numberText(cell(ColBackPos)));
    run(ColBackData, 7, TextBackData, TextBackPos);
    setText(TextBackErrPos, numberText(cell(ColBackErrPos)));
    run(ColBackErrData, 8, TextBackErrData, TextBackErrPos);
    run(ColTailData, 9, TextTail, std::nullopt);
    selectText(ComboTailPos, cell(ColTailPos));

    // The stored command: command part and, for a write, the data part behind it.
    const QString cmd = cell(ColCmdData);
    const QStringList p = split(cmd);
    QString data;
    QString stored = cmd;
    follow(10, cmd);
    if (p.size() >= 2) {
        data = QStringLiteral("A");
        stored = p[0];
    }
    if (stored.isEmpty()) {
        setText(TextCmdStr, QString());
        setText(TextDataVal, QString());
        return;
    }
    const int rw = std::uint8_t(record0()[R::cmdType]);
    const QString command = Cmd_DataPro(data, rw, stored, roundedNumber(m_texts[TextValBytes]));
    setText(TextCmdStr, command);
    // When the model's template already showed this command its Change handler did not
    // run: the placeholder is written, placed and checked here all the same.
    DataValString(m_index[ComboDataFormat], roundedNumber(m_texts[TextValBytes]),
                  roundedNumber(m_texts[TextValPoint]));
    setText(TextDataVal, data);
    if (m_index[ComboCheck] > 0)
        refreshCheck();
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
