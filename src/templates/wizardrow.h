#pragma once

#include "templates/wizardids.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

// The wizard's fields as the row exchange sees them, and the mapping between them and a
// DeviceTable row: its 37 cells and the 104-byte DevRecord those encode. Pure functions
// without widgets or database: the wizard loads and writes its rows through them only,
// so a row that goes through the wizard unedited keeps its bytes whatever it holds.
namespace WizardRow {

struct Fields {
    std::array<QString, WizardIds::TextCount> text;
    std::array<QString, WizardIds::ListCount> list;      // the chosen item's text
    std::array<QString, WizardIds::kToggleSlots> toggle; // "Hex" or "Asc"
    bool knownModel = false;    // ComboDevName on a model, not on "其它设备"
    std::optional<int> devCode; // code of the template these fields came from
};

// What the edit-mode load needs besides the row.
struct RowContext {
    QStringList models; // ComboDevName: "其它设备" and the model names
    QStringList names;  // the items of TextDevName: the user templates' names
    std::function<QString(int devCode)> userName; // GetUserDevName
};

// The wizard's value-type list: the main window's three items and "字符串".
const QStringList &valTypeItems();

// A byte a cell's character form can carry: printable, and not the comma that
// separates a cell's pieces.
bool isCellChar(std::uint8_t b);

// Fields of row `cells` (37 texts), whose record is `record` (Grid2xToBytes of the
// row). Every field comes from the record's bytes; the cells give the device name and
// the form of each field: characters where its cell shows characters and every byte of
// the field can be one, hex otherwise. One toggle serving several fields shows hex as
// soon as one of them needs it. A field whose cell is empty (no bytes) keeps the
// toggle it has in `base`; so do the lists and texts the row does not hold.
Fields fieldsFromRow(const QByteArray &record, const QStringList &cells, const RowContext &ctx,
                     const Fields &base);

// Fields of a stored template (a devTab row's record and name), all but the model,
// device type, protocol and direction, which the picker chooses. A DCON template shows
// its sign, channel, match and reply bytes as characters where they can be, any other
// as hex; its tail and command show as characters when every byte can be one. A write
// template's command shows without the placeholder stored behind it, which the
// placeholder field shows.
Fields fieldsFromTemplate(const QByteArray &record, const QString &name, const Fields &base);

// How many bytes at the end of a write template's command are the placeholder the wizard
// puts there, in the form the command shows in: 0 when they are not.
int storedPlaceholderBytes(const QByteArray &record, bool chars);

enum class CommandFault { None, NotHex, TooLong };

struct RowCells {
    QStringList cells; // columns 0..36; column 1 and 36 are not written (empty)
    CommandFault fault = CommandFault::None;
};

// The cells the fields write (columns 0 and 2..35), or the fault that refuses the
// command: a hex piece that is not one or two hex digits, or more than 40 bytes with
// the placeholder.
RowCells cellsFromFields(const Fields &f);

} // namespace WizardRow
