/*
 * Holds the wizard's state (texts, list choices, toggle captions, preview positions, current step)
 * and applies the rules that tie these together. A changed text goes through setText to its change
 * handler; a selection goes through select to a click handler that may pass it on to the picker.
 * Several of these paths end in a recomputed check value beside the command. load() resets the
 * state silently, announces it and then makes the first selections. Finish, cancel and an outside
 * change to the row all leave through unload(), which acts once per load.
 */
#include "templates/wizardmodel.h"

#include "common/bytes.h"
#include "common/codelists.h"
#include "common/gbk.h"
#include "common/gridmodel.h"
#include "common/msgbox.h"
#include "protocol/devrecord.h"
#include "templates/templatedb.h"
#include "templates/wizardfields.h"

#include <QScopedValueRollback>

#include <algorithm>

using namespace WizardFields;

namespace {

// Code of a field's first character as two hex digits; nullopt for a character that
// is no single code-page byte (the click then ends without a message).
std::optional<QString> firstCharHex(const QString &text) {
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    // A character outside the basic plane takes two UTF-16 units, so both are passed on and the
    // encoder never sees half a pair.
    const QByteArray b = Gbk::encode(text.left(text.at(0).isHighSurrogate() ? 2 : 1), &ok);
    if (!ok || b.size() != 1)
        return std::nullopt;
    return ByteToHex(std::uint8_t(b[0]));
}

// A field in hex form read as one hexadecimal number; the character when it is 33..127.
std::optional<QString> hexToSignChar(const QString &text) {
    // The prefix makes the number parser read the digits as hexadecimal: "41" gives 65 and so "A".
    // "20" gives 32, which the range below refuses, so a blank cannot result.
    const double v = LeadingNumber(QStringLiteral("&H") + text);
    if (!(v > 32 && v < 128))
        return std::nullopt;
    return QString(QChar(char16_t(int(v))));
}

void refuseConversion() {
    showMessage(QStringLiteral("不能转换为ASCII码字符"), QStringLiteral("提示"), MsgButtons::Ok,
                MsgIcon::Information);
}

// The limits count characters of the text, blanks included: 24 in hex form is eight groups of two
// digits and a blank, the same eight bytes as 8 in character form.
QString cutTo(const QString &text, bool hexForm, int hexMax, int charMax) {
    const int max = hexForm ? hexMax : charMax;
    return text.size() > max ? text.left(max) : text;
}

} // namespace

WizardModel::WizardModel(TemplateDb &db, GridModel &deviceTable, QObject *parent)
    : QObject(parent), m_db(db), m_grid(deviceTable), m_picker(db, *this) {
    resetDesign();
    // The grid is locked while the wizard is open, but a read-all (or a device read
    // that was running when it opened) may still rewrite the rows under it.
    connect(&m_grid, &GridModel::cellChanged, this, [this](int row, int) {
        // Cell changes in other rows do not concern the wizard. The wizard's own removal of the
        // row can also arrive here; rowReplaced() tells the two apart by m_writingRow.
        if (row == m_row)
            rowReplaced();
    });
    connect(&m_grid, &GridModel::rowsChanged, this, [this](int rows) {
        if (m_row >= rows)
            rowReplaced();
    });
}

QString WizardModel::nextText() {
    return QStringLiteral(" 下一步(N) >");
}

QString WizardModel::finishText() {
    return QStringLiteral(" 完  成(F) >");
}

// Every load starts from the contents the controls have at design time.
void WizardModel::resetDesign() {
    // Members are written directly, so no signal goes out and no change handler runs; load()
    // announces everything afterwards. Texts not set below, such as TextDevName and TextTail,
    // start empty.
    m_texts = {};
    auto set = [&](Text t, const char *s) { m_texts[t] = QString::fromUtf8(s); };
    set(TextChNum, "0");
    set(TextValStart, "4");
    set(TextValBytes, "4");
    set(TextPsflg, "31");
    set(TextNsflg, "30");
    set(TextValPoint, "1");
    set(TextCheckStart, "1");
    set(TextCheckLen, "0");
    set(TextChStart, "0");
    set(TextChBytes, "0");
    for (int k = TextChChar_0; k <= TextChChar_7; ++k)
        set(Text(k), "0");
    set(TextDIValON, "30");
    set(TextDIValON1, "31");
    set(TextDIValOff, "30");
    set(TextDIValOff1, "30");
    set(TextBackData, "!");
    set(TextBackPos, "1");
    set(TextBackErrData, "?");
    set(TextBackErrPos, "1");
    set(TextCmdStr, "EC ED 00 31 30 32 34 39 00 3F");
    set(TextDataVal, "XX XX ");
    set(TextCRC, "XX XX ");
    set(TextRenWuDan_0, "1");
    set(TextRenWuDan_1, "7");
    m_nameItems.clear();

    m_items[ComboDevName] = {DeviceTable::otherDeviceName()};
    m_items[ComboDevType] = CodeLists::devType();
    m_items[ComboXieYi] = CodeLists::xieYi();
    m_items[ComboDataRW] = CodeLists::dataRW();
    m_items[ComboDataFormat] = CodeLists::dataFormat();
    m_items[ComboByteSort] = CodeLists::byteSort();
    m_items[ComboValType] = WizardRow::valTypeItems();
    m_items[ComboCheck] = CodeLists::check();
    m_items[ComboCheckBytes] = CodeLists::checkBytes();
    m_items[ComboChFormat] = CodeLists::chFormat();
    m_items[ComboTailPos] = CodeLists::tailPos();
    // -1 means no selection, and listText() then gives an empty text. A list that load() or the
    // picker does not select stays that way.
    m_index.fill(-1);
    for (int i : kToggles)
        m_toggle[i] = kHex;

    // Both boxes start to the right of the command: the placeholder 30 * 106 = 3180 twips from the
    // command's left edge, the check value one box width further.
    const int behind = kCmdStrLeftTwips + 30 * kCharTwips;
    m_left[TextDataVal] = behind;
    m_left[TextCRC] = behind + kPreviewBoxWidthTwips;
    m_width[TextDataVal] = kPreviewBoxWidthTwips;
    m_width[TextCRC] = kPreviewBoxWidthTwips;

    m_curStep = 1;
    m_visiblePage = 1;
    m_nextCaption = nextText();
    m_preEnabled = false;
    m_caption = QStringLiteral("参数设置－数据解析");
    m_devCode.reset();
}

// --- Fields ------------------------------------------------------------------------------

void WizardModel::setText(Text t, const QString &text) {
    // The comparison ends the recursion between setText and changeHandler. "300" in TextValBytes
    // is stored and announced, then its handler sets "255"; that call finds nothing more to
    // correct. Listeners therefore see both values, the corrected one last.
    if (m_texts[t] == text)
        return;
    m_texts[t] = text;
    emit textChanged(t);
    changeHandler(t);
}

void WizardModel::changeHandler(Text t) {
    // A copy, because the nested setText calls below replace m_texts[t] while this handler is
    // still running.
    const QString s = m_texts[t];
    switch (t) {
    case TextValStart:
        // Written as "not above zero" so that an empty or non-numeric text becomes "0" as well as
        // a negative one.
        if (!(LeadingNumber(s) > 0))
            setText(t, QStringLiteral("0"));
        break;
    case TextValBytes:
    case TextValPoint: {
        const double max = t == TextValBytes ? 255 : 4;
        if (LeadingNumber(s) > max)
            setText(t, QString::number(int(max)));
        // Reads the field again instead of s, since the line above may already have replaced it.
        if (LeadingNumber(m_texts[t]) < 0)
            setText(t, QStringLiteral("0"));
        break;
    }
    case TextPsflg:
        // Toggle 1 belongs to this field and toggle 0 to TextNsflg, the reverse of their order in
        // the enum.
        setText(t, cutTo(s, hexForm(1), 2, 1));
        break;
    case TextNsflg:
        setText(t, cutTo(s, hexForm(0), 2, 1));
        break;
    case TextBackData: // 8 bytes either way
        setText(t, cutTo(s, hexForm(7), 24, 8));
        break;
    case TextBackErrData:
        setText(t, cutTo(s, hexForm(8), 24, 8));
        break;
    case TextTail:
        setText(t, cutTo(s, hexForm(9), 24, 8));
        break;
    case TextCmdStr:
        setText(t, s.toUpper());
        // The check covers the command with its placeholder, so the placeholder is rebuilt before
        // the check is computed. It is also placed by the command's length, which has just
        // changed.
        DataValString(m_index[ComboDataFormat], roundedNumber(m_texts[TextValBytes]),
                      roundedNumber(m_texts[TextValPoint]));
        if (m_index[ComboCheck] > 0)
            refreshCheck();
        break;
    case TextDataVal:
        setText(t, s.toUpper());
        break;
    default:
        break;
    }
}

// These limits are not part of changeHandler, so a text set by load, by a toggle or by the row
// mapping does not pass through them.
void WizardModel::keyUp(Text t) {
    switch (t) {
    case TextDIValON:
    case TextDIValON1:
    case TextDIValOff:
    case TextDIValOff1:
        setText(t, cutTo(m_texts[t], hexForm(2), 2, 1));
        setText(t, m_texts[t].toUpper());
        break;
    case TextBackPos:
    case TextBackErrPos:
        // Cut to two characters before the range test: "123" becomes "12" and stays, while "25" is
        // above 20 and becomes "0".
        setText(t, m_texts[t].left(2));
        if (LeadingNumber(m_texts[t]) > 20)
            setText(t, QStringLiteral("0"));
        break;
    case TextDataVal:
        // changeHandler only turns the placeholder into upper case; a typed change reaches the
        // check value here.
        refreshCheck();
        break;
    default:
        break;
    }
}

void WizardModel::lostFocus(Text t) {
    // A change to the start or length does not refresh the check by itself, so a half-typed number
    // is not applied at each key.
    if (t == TextCheckStart || t == TextCheckLen)
        refreshCheck();
}

void WizardModel::selectName(int index) {
    if (index < 0 || index >= m_nameItems.size())
        return;
    setText(TextDevName, m_nameItems[index]);
}

// --- Lists -------------------------------------------------------------------------------

QString WizardModel::listText(List l) const {
    const int i = m_index[l];
    return i >= 0 && i < m_items[l].size() ? m_items[l][i] : QString();
}

// Drops the selection without running a click handler. A caller that needs one selected has to
// call select() afterwards.
void WizardModel::setItems(List l, const QStringList &items) {
    m_items[l] = items;
    m_index[l] = -1;
    emit listChanged(l);
}

void WizardModel::select(List l, int index) {
    // An item that is not in the list cannot be selected; the caller goes on.
    if (index < 0 || index >= m_items[l].size())
        return;
    // Unlike setText, this does not compare with the old index: selecting the same item again
    // announces it and runs its handler again. A handler that selected its own list
    // unconditionally would never end.
    m_index[l] = index;
    emit listChanged(l);
    clickHandler(l);
}

void WizardModel::selectText(List l, const QString &text) {
    select(l, ComboIndexOf(m_items[l], text));
}

void WizardModel::clickHandler(List l) {
    switch (l) {
    case ComboDevName:
        m_picker.pickModel();
        break;
    case ComboDevType:
        m_picker.devTypeClick();
        break;
    case ComboXieYi:
        m_picker.xieYiClick();
        break;
    case ComboDataRW:
        m_picker.dataRWClick();
        break;
    case ComboCheck:
    case ComboCheckBytes:
        refreshCheck();
        break;
    default: // ComboValType's handler does nothing; the others have none
        break;
    }
}

// Gives the position in the full code list, whatever items the list now holds. If setItems left
// only the third entry of a code list, m_index is 0 but this returns 2, so code that tests
// positions keeps working. The remaining lists use their own index, with 0 for no selection.
int WizardModel::mainIndex(List l) const {
    switch (l) {
    case ComboDevType:
        return ComboIndexOf(CodeLists::devType(), listText(l));
    case ComboXieYi:
        return ComboIndexOf(CodeLists::xieYi(), listText(l));
    case ComboDataRW:
        return ComboIndexOf(CodeLists::dataRW(), listText(l));
    case ComboCheck:
        return ComboIndexOf(CodeLists::check(), listText(l));
    default:
        return std::max(m_index[l], 0);
    }
}

bool WizardModel::writeDirection() const {
    return mainIndex(ComboDataRW) == 1;
}

// --- Toggles -----------------------------------------------------------------------------

void WizardModel::setToggle(int i, const QString &caption) {
    if (i < 0 || i >= kToggleSlots || m_toggle[i] == caption)
        return;
    m_toggle[i] = caption;
    emit toggleChanged(i);
}

// The caption flips before the converted text is set, so that the field's own limits
// see the text in the form it now holds.
void WizardModel::clickToggle(int i) {
    // Refuses 3, 4 and 5 too, which setToggle would accept because they lie within the slot range.
    if (std::find(kToggles.begin(), kToggles.end(), i) == kToggles.end())
        return;
    const bool toChars = m_toggle[i] == kHex;
    const QString flipped = toChars ? kAsc : kHex;

    switch (i) {
    case 0:
    case 1: {
        const Text t = i == 0 ? TextNsflg : TextPsflg;
        const QString s = m_texts[t];
        // An empty field keeps its caption here, whereas toggles 7 to 10 flip theirs on an empty
        // field.
        if (s.isEmpty())
            return;
        std::optional<QString> out;
        if (toChars) {
            // Toggle 0 reads the whole field as one number and accepts 33..127; toggle 1 leaves
            // the conversion to HexStrToAscii, where a result of 0 counts as failure.
            if (i == 0) {
                out = hexToSignChar(s);
            } else {
                QString chars;
                if (HexStrToAscii(s, chars) != 0)
                    out = chars;
            }
            if (!out) {
                refuseConversion();
                return;
            }
        } else {
            out = firstCharHex(s);
            if (!out)
                return;
        }
        // Example for toggle 1 going from "1" to "31": with the caption still Asc, the change
        // handler would cut the new text to one character, "3".
        setToggle(i, flipped);
        setText(t, *out);
        return;
    }
    case 2: {
        const std::array<Text, 4> fields{TextDIValON, TextDIValON1, TextDIValOff, TextDIValOff1};
        // Results are collected first and applied after all four fields have passed, so one
        // refused field leaves the others and the shared caption untouched. An empty field is
        // skipped and stays empty.
        std::array<QString, 4> out;
        for (int k = 0; k < 4; ++k) {
            const QString s = m_texts[fields[k]];
            if (s.isEmpty())
                continue;
            const std::optional<QString> c = toChars ? hexToSignChar(s) : firstCharHex(s);
            if (!c) {
                if (toChars)
                    refuseConversion();
                return; // none of the four changes
            }
            out[k] = *c;
        }
        setToggle(i, flipped);
        for (int k = 0; k < 4; ++k)
            setText(fields[k], out[k]);
        return;
    }
    case 6: // the channel characters keep their text
        setToggle(i, flipped);
        return;
    default: {
        const Text t = i == 7   ? TextBackData
                       : i == 8 ? TextBackErrData
                       : i == 9 ? TextTail
                                : TextCmdStr;
        const QString s = m_texts[t];
        if (s.isEmpty()) {
            setToggle(i, flipped);
            return;
        }
        QString out;
        if (toChars) {
            if (HexStrToAscii(s, out) == 0) {
                refuseConversion();
                return;
            }
        } else if (StrToHexStr(s, out) == 0) {
            return;
        }
        setToggle(i, flipped);
        // For the command this also runs DataValString, which reads toggle 10 in its new state, so
        // the placeholder changes form together with the command.
        setText(t, out);
        return;
    }
    }
}

// --- Preview -----------------------------------------------------------------------------

int WizardModel::left(Text t) const {
    return m_left[t];
}

int WizardModel::width(Text t) const {
    return m_width[t];
}

void WizardModel::putOutOfSight(Text t) {
    // Hiding is done by position: the box moves past the form's right edge. Its text stays in
    // m_texts and can still be read.
    m_left[t] = m_width[t] + kFormWidthTwips;
    emit previewMoved();
}

// The value length is taken from TextValBytes; the second argument has no influence.
void WizardModel::DataValString(int flg, int /*num*/, int point) {
    putOutOfSight(TextDataVal);
    if (!writeDirection())
        return; // a read command keeps its placeholder text out of sight
    // In hex form the command carries the placeholder as the bytes it stands for.
    setText(TextDataVal,
            dataValText(flg, roundedNumber(m_texts[TextValBytes]), point, hexForm(kToggleCmd)));
    placeDataVal();
}

void WizardModel::hideDataVal() {
    // Clears the text as well as moving the box, because the check of a write command would
    // otherwise still include the placeholder.
    setText(TextDataVal, QString());
    putOutOfSight(TextDataVal);
}

void WizardModel::placeDataVal() {
    putOutOfSight(TextDataVal);
    if (!writeDirection())
        return;
    // With a command of 5 characters, such as "01 03", the box starts 5 * 106 + 30 = 560 twips
    // after the command's left edge. A placeholder "00 00 " of 6 characters is 6 * 106 + 60 = 696
    // twips wide.
    m_left[TextDataVal] =
        kCmdStrLeftTwips + kCharTwips * int(m_texts[TextCmdStr].size()) + kDataValGapTwips;
    m_width[TextDataVal] = kCharTwips * int(m_texts[TextDataVal].size()) + kDataValPadTwips;
    emit previewMoved();
}

// Moves the placeholder without rebuilding its text, so a text put there by applyFields survives.
void WizardModel::refreshPreview() {
    placeDataVal();
    refreshCheck();
}

void WizardModel::refreshCheck() {
    CheckInput in;
    in.command = m_texts[TextCmdStr];
    in.dataVal = m_texts[TextDataVal];
    in.hexForm = hexForm(10);
    in.write = writeDirection();
    in.checkStart = m_texts[TextCheckStart];
    in.checkLen = m_texts[TextCheckLen];
    // The check type needs its position in the full list, while the byte count is the plain index;
    // with nothing selected that is -1, which gives a sum one byte.
    in.checkType = mainIndex(ComboCheck);
    in.checkBytes = m_index[ComboCheckBytes];
    const CheckPreview p = checkPreview(in);
    if (!p.shown) {
        putOutOfSight(TextCRC);
        return;
    }
    setText(TextCRC, p.value);
    // Placed after the text that was checked, placeholder included: 5 characters put it 5 * 106 +
    // 60 = 590 twips after the command's left edge.
    m_left[TextCRC] = kCmdStrLeftTwips + kCharTwips * p.textChars + kCheckGapTwips;
    emit previewMoved();
}

// --- Row mapping -------------------------------------------------------------------------

WizardRow::Fields WizardModel::fields() const {
    WizardRow::Fields f;
    f.text = m_texts;
    // Lists are handed over as text, not as index, so the row mapping does not depend on which
    // items a list holds at the moment.
    for (int l = 0; l < ListCount; ++l)
        f.list[l] = listText(List(l));
    f.toggle = m_toggle;
    f.knownModel = m_index[ComboDevName] > 0;
    f.devCode = m_devCode;
    return f;
}

void WizardModel::applyFields(const WizardRow::Fields &f) {
    for (int t = 0; t < TextCount; ++t) {
        if (m_texts[t] == f.text[t])
            continue;
        // Bypasses setText on purpose of order: the texts arrive one by one, and a change handler
        // would cut them or rebuild the placeholder from fields and toggles not yet replaced.
        m_texts[t] = f.text[t];
        emit textChanged(Text(t));
    }
    for (int l = 0; l < ListCount; ++l) {
        if (l == ComboDevName || listText(List(l)) == f.list[l])
            continue; // the model is chosen through its Click handler only
        // A text the list lacks is appended and selected, so an unusual stored value is kept: in a
        // list of three items it gets index 3. An empty text that is not found falls back to index
        // 0. No click handler runs, so the picker changes nothing here.
        int i = ComboFindText(m_items[l], f.list[l]);
        if (i < 0 && !f.list[l].isEmpty()) {
            m_items[l] << f.list[l];
            i = int(m_items[l].size()) - 1;
        }
        m_index[l] = std::max(i, 0);
        emit listChanged(List(l));
    }
    for (int i : kToggles)
        setToggle(i, f.toggle[i]);
    m_devCode = f.devCode;
    // Comes last because the positions and the check depend on the texts, the direction and toggle
    // 10 together.
    refreshPreview();
}

// --- Steps -------------------------------------------------------------------------------

void WizardModel::showPage() {
    setText(TextRenWuDan_0, QString::number(m_curStep));
    m_visiblePage = m_curStep;
    emit stepChanged();
}

void WizardModel::next() {
    // The caption doubles as state: showing the finish text is what makes the next click finish.
    if (m_nextCaption == finishText()) {
        finish();
        return;
    }
    m_preEnabled = true;
    // The total comes from the counter box, which accepts typing: it never takes the
    // wizard past its seven pages.
    const int total = std::clamp(roundedNumber(m_texts[TextRenWuDan_1]), 1, kSteps);
    // From step 6 of 7 this moves to 7, and the test below then gives the finish caption. A total
    // typed as "3" brings that caption on arriving at step 3.
    if (total > m_curStep)
        ++m_curStep;
    m_nextCaption = total > m_curStep ? nextText() : finishText();
    showPage();
}

void WizardModel::back() {
    m_nextCaption = nextText();
    if (m_curStep > 1)
        --m_curStep;
    m_preEnabled = m_curStep > 1;
    showPage();
}

// --- Form --------------------------------------------------------------------------------

void WizardModel::setCaption(const QString &caption) {
    if (m_caption == caption)
        return;
    m_caption = caption;
    emit captionChanged();
}

bool WizardModel::newMode() const {
    // The mode is read from the window caption, so its prefix decides whether cancel() removes the
    // row. load() resets the caption; a caller has to set it after loading.
    return m_caption.startsWith(QStringLiteral("新建"));
}

void WizardModel::load() {
    resetDesign();
    m_row = m_grid.row();
    m_loaded = true;
    m_deferredPending = true;
    emit nameItemsChanged();
    for (int l = 0; l < ListCount; ++l)
        emit listChanged(List(l));
    for (int t = 0; t < TextCount; ++t)
        emit textChanged(Text(t));
    for (int i : kToggles)
        emit toggleChanged(i);
    emit captionChanged();

    // These go through select(), so the click handlers run and the picker can fill in further
    // fields. The signals above go out first, so listeners already hold the items being selected.
    for (List l :
         {ComboDevName, ComboXieYi, ComboDataFormat, ComboByteSort, ComboValType, ComboCheck})
        select(l, 0);
    m_curStep = 1;
    setText(TextRenWuDan_1, QString::number(kSteps));
    showPage();
    // The selections above may have brought the preview boxes into view, so both are hidden again.
    putOutOfSight(TextCRC);
    putOutOfSight(TextDataVal);
    m_picker.DevUpdate(listText(ComboDevName));

    // The user templates, by name.
    setText(TextDevName, QString());
    m_nameItems.clear();
    const int count = m_db.GmRefresh(
        QStringLiteral("select * from devTab where devSn = 0 order by devName, rowid"));
    for (int k = 0; k < count; ++k)
        m_nameItems << m_db.DevTabNames[k].devName;
    // The new items are announced before the first is selected, so the name box knows the list
    // when its text changes. With no templates the name stays empty.
    emit nameItemsChanged();
    if (!m_nameItems.isEmpty())
        selectName(0);
}

void WizardModel::cancel() {
    if (m_loaded && newMode() && hooks.removeRow) {
        // Removing the row makes the grid signal changes, which rowReplaced() would take for an
        // outside change and close the wizard midway. The flag is restored at the end of this
        // block, before unload().
        QScopedValueRollback<bool> own(m_writingRow, true);
        hooks.removeRow(m_row);
    }
    unload();
}

// The row the wizard was opened for now holds something else (a device read from the
// unit) or is gone: the wizard closes as cancelled without touching any row, so Finish
// and Cancel can never reach another one. A new row that now holds a device read from
// the unit loses its "*" mark.
void WizardModel::rowReplaced() {
    if (!m_loaded || m_writingRow)
        return;
    // Unloading first clears m_loaded, so the cell change caused by removing the mark below comes
    // back to rowReplaced() and stops at its first test.
    unload();
    if (m_row < m_grid.rows() && m_grid.text(m_row, DeviceTable::ColMark) == QLatin1String("*"))
        m_grid.setText(m_row, DeviceTable::ColMark, QString());
}

void WizardModel::unload() {
    if (!m_loaded)
        return;
    // Cleared before the hook and the signal, so a call that comes back here from either of them
    // does nothing.
    m_loaded = false;
    m_deferredPending = false;
    if (hooks.unloaded)
        hooks.unloaded();
    emit unloadRequested();
}

void WizardModel::finish() {
    if (!FormToGrid2x())
        return; // refused: the wizard stays open and the row as it was
    const QString name = m_texts[TextDevName];
    // Index 0 is the entry for a device outside the known models; with a known model, or without a
    // name, no template is stored.
    if (m_index[ComboDevName] == 0 && !name.isEmpty())
        storeUserTemplate(name);
    unload();
}

// The text gives each answer a meaning: yes keeps the stored record and adds another, no saves the
// record again, cancel goes on without either. The buttons offered and the handling of the answer
// have to match it.
QString WizardModel::duplicateQuestion(const QString &name) {
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("[") + name + QStringLiteral("] ") + crlf +
           QStringLiteral("这个设备之前已经有记录了，要保留吗？") + crlf + crlf +
           QStringLiteral("选择 “是”保留原有记录，再新建一个") + crlf + crlf +
           QStringLiteral("选择 “否”重新保存记录") + crlf + crlf +
           QStringLiteral("选择 “取消”继续其它操作");
}
