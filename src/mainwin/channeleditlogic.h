#pragma once

#include "common/tables.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <optional>

// What the channel editors do with texts, without any widget: the editor inventory of
// each page, the clamps, the SMS text limit, the range-box defaults of the type lists,
// and the recipient and output-link cell forms.
namespace ChannelEditLogic {

enum class EditorType {
    Line,      // one-line text box
    MultiLine, // several-lines text box (an SMS text)
    List,      // drop-down list
};

enum class Clamp {
    None,
    Byte,        // 0 to 255
    NotNegative, // not below 0
};

// One editor of a channel page: the column it writes and loads.
struct EditorSpec {
    int column;
    QString objectName;
    QString label;
    EditorType type;
    Clamp clamp;
    QString designText; // text boxes only
    QString toolTip;
    QStringList items; // lists only
};

// The editors of a page in column order (the order of the row loading). The recipient
// list and the link boxes are not among them.
const QVector<EditorSpec> &editorSpecs(ChannelKind k);

// The clamped text of a clamped editor, or nullopt when the text stays as typed. The
// number is the text's leading number, compared unrounded; '12abc' and 'abc' stay.
std::optional<QString> clampText(Clamp clamp, const QString &text);

// Characters an SMS text takes in the record: a line end goes out as CR LF.
int wireLength(const QString &text);

// An SMS text cut to the record's 24 characters, taking the excess from just before
// the cursor (what was typed or pasted last), and from the end when the cursor is too
// near the start. A surrogate pair or a CR LF is never split. nullopt when it fits.
struct LimitedText {
    QString text;
    int cursor;
};
std::optional<LimitedText> limitSmsText(const QString &text, int cursor);

// Texts of the four range boxes (actual min, actual max, range min, range max) after a
// type choice: 0, 20, 0, 20 for entry 1 (current 0-20 mA), else 0, 10, 0, 10.
QStringList rangeBoxTexts(int typeEntry);
// Column of the first range box: 5 on the AI page, 4 on the AO page; -1 elsewhere.
int rangeBoxFirstColumn(ChannelKind k);
// Column of the type list: 3 on the AI and AO pages; -1 elsewhere.
int typeColumn(ChannelKind k);

// --- SMS recipients (PhoneSelectionMask) -------------------------------------------
constexpr std::int32_t kWholePhoneTable = 16777215; // all 24 bits: every phone entry
enum RecipientEntry { RecipientSender = 0, RecipientWholeTable = 1, RecipientChosen = 2 };

// Recipient column: 9 on the DI page, 17 on the AI page, -1 elsewhere.
int recipientColumn(ChannelKind k);
// Value of a recipient cell: its leading number made whole; 0 when that fails.
std::int32_t phoneMaskOfCell(const QString &cell);
// Entry of the recipient list that shows a value.
RecipientEntry recipientEntryOfMask(std::int32_t mask);
// Caption of the recipient picker opened from page k (0 DI, 1 AI).
QString recipientPickerCaption(int kind);

// --- Output links (OutputLinkMask) --------------------------------------------------
constexpr int kLinkColumn = 10; // DI page
constexpr int kLinkBoxes = 8;   // DO channels 1..8

struct OutputLink {
    bool linked = false;
    int mask = 0; // bit i: DO channel i+1
    bool operator==(const OutputLink &) const = default;
};
// A cell that begins with "是" is linked; the mask is the number after "是,", bits 0..7.
OutputLink outputLinkOfCell(const QString &cell);
// Normal form of a link cell: empty when not linked, else "是," and the mask.
QString outputLinkCellText(const OutputLink &link);

} // namespace ChannelEditLogic
