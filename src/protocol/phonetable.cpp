#include "protocol/phonetable.h"

#include "common/bytes.h"
#include "common/codelists.h"
#include "common/gridmodel.h"
#include "common/msgbox.h"
#include "link/linkstate.h"
#include "protocol/exchange.h"
#include "protocol/recordframe.h"
#include "protocol/replyhandler.h"

#include <algorithm>

namespace {

const QString kTitleInfo = QStringLiteral("提示");
const QString kTitleRetype = QStringLiteral("请重新输入");
const QString kTitleSystem = QStringLiteral("系统提示");

void info(const QString &text, const QString &title = kTitleInfo) {
    showMessage(text, title, MsgButtons::Ok, MsgIcon::Information);
}

void badNumber() {
    info(QStringLiteral("您输入的电话号码不正确"), kTitleRetype);
}

} // namespace

namespace PhoneTab {

bool isTypedNumber(const QString &text) {
    return text.size() == kNumberChars && IsNumStr(text);
}

bool isWritableNumber(const QString &text) {
    if (text.size() != kNumberChars)
        return false;
    // Upper case only: the packing reads "a" to "f" as 0.
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F');
    });
}

QByteArray PhoneEntry(const QString &number) {
    QByteArray e(kEntrySize, '\0');
    auto nibble = [&number](int i) -> std::uint8_t {
        // Characters missing at the end and those outside ASCII count as 0, so each input gives a
        // full entry. Callers that must not lose anything check with isWritableNumber() first.
        const char16_t u = i < number.size() ? number.at(i).unicode() : 0;
        return u < 0x80 ? HexCharToNibble(std::uint8_t(u)) : 0;
    };
    e[0] = char(nibble(0));
    // "12345678901" becomes 01 23 45 67 89 01 00 00: the first digit stands alone in byte 0, the
    // other ten fill bytes 1 to 5.
    for (int b = 1; b <= 5; ++b) // d(2b), d(2b+1) in the high and low nibble
        e[b] = char((nibble(2 * b - 1) << 4) | nibble(2 * b));
    return e;
}

QString phoneEntryText(const QByteArray &record, int at) {
    // Six bytes are enough, since the two zero bytes at the end of an entry are not read.
    if (at < 0 || at + 6 > record.size())
        return {};
    // A first byte above 0F gives two digits and so a text of 12 characters, which
    // isWritableNumber() refuses when the table is written back.
    QString text = QString::number(std::uint8_t(record.at(at)), 16).toUpper();
    for (int b = 1; b <= 5; ++b)
        text += ByteToHex(std::uint8_t(record.at(at + b)));
    return text;
}

QByteArray PhoneTabRecord(const GridModel &table, RecordError *error, int *badRow) {
    // Both result pointers may be null. The empty array is itself the sign of failure.
    auto fail = [&](RecordError e, int row) {
        if (error)
            *error = e;
        if (badRow)
            *badRow = row;
        return QByteArray();
    };
    const int count = std::min(table.rows() - 1, kMaxEntries);
    if (count < 1)
        return fail(RecordError::Empty, 0);
    QByteArray rec(kRecordSize, '\0');
    rec[kCountByte] = char(count);
    for (int r = 1; r <= count; ++r) {
        const QString number = table.text(r, kNumberCol);
        if (!isWritableNumber(number))
            return fail(RecordError::BadNumber, r);
        // Entry 1 starts at byte 2 and entry 20 at 154, ending on the last byte, 161. Slots past
        // the count stay zero.
        rec.replace(kFirstEntry + kEntrySize * (r - 1), kEntrySize, PhoneEntry(number));
    }
    unsigned sum = 0;
    // Runs after the entries are in place and leaves out byte 0, which takes the result. With the
    // single number 12345678901 the bytes add up to 15B hexadecimal, count included, and 5B is
    // stored.
    for (int i = kCountByte; i < kRecordSize; ++i)
        sum += std::uint8_t(rec.at(i));
    rec[kCheckByte] = char(sum & 0xFF);
    if (error)
        *error = RecordError::None;
    if (badRow)
        *badRow = 0;
    return rec;
}

QByteArray PhoneTabWriteFrame(const QByteArray &record) {
    if (record.size() != kRecordSize)
        return {};
    return RecordFrame::writeRequest(RecordFrame::kPhoneTab, 0, record);
}

QByteArray PhoneTabClearFrame() {
    return RecordFrame::writeRequest(RecordFrame::kPhoneTabClear, 0, {});
}

bool fillPhoneTable(GridModel &table, const RecordReply &reply) {
    // The size of the data is tested besides the reported n, as the at() calls below rely on it.
    if (reply.n != kRecordSize || reply.tooLong() || reply.data.size() < kRecordSize)
        return false;
    const int count = std::uint8_t(reply.data.at(kCountByte));
    // More than 20 entries would reach past the end of the record.
    if (count < 1 || count > kMaxEntries)
        return false;
    // The grid changes only after all checks have passed, so a refused reply keeps the old
    // numbers.
    table.setRows(count + 1);
    for (int k = 1; k <= count; ++k) {
        table.setText(k, kSeqCol, QString::number(k));
        table.setText(k, kNumberCol,
                      phoneEntryText(reply.data, kFirstEntry + kEntrySize * (k - 1)));
    }
    return true;
}

} // namespace PhoneTab

using namespace PhoneTab;

// The tables are used without a null test: they and their phone grid must exist as long as
// commands or replies can come.
PhoneTabCommands::PhoneTabCommands(Tables *tables, QObject *parent)
    : QObject(parent), m_tables(tables) {}

int PhoneTabCommands::currentRow() const {
    const GridModel &t = *m_tables->phone;
    if (t.rows() < 2)
        return 0;
    // Needs at least one data row, as std::clamp() must not get an upper bound below the lower
    // one; the test above sees to that.
    return std::clamp(t.row(), 1, t.rows() - 1);
}

// Needed after a row is added or removed. A swap exchanges only the number cells, so the sequence
// column stays right without it.
void PhoneTabCommands::renumber() {
    GridModel &t = *m_tables->phone;
    for (int r = 1; r < t.rows(); ++r)
        t.setText(r, kSeqCol, QString::number(r));
}

bool PhoneTabCommands::addPhone(const QString &text) {
    GridModel &t = *m_tables->phone;
    // The checks run from format to space to duplicates; the first that fails shows its message
    // and leaves the table as it was.
    if (!isTypedNumber(text)) {
        badNumber();
        return false;
    }
    if (t.rows() - 1 >= kMaxEntries) {
        info(QStringLiteral("号码表已满"));
        return false;
    }
    // Numbers that begin with "0000" may stand in the table several times.
    if (!text.startsWith(QStringLiteral("0000"))) {
        for (int r = 1; r < t.rows(); ++r) {
            if (t.text(r, kNumberCol) == text) {
                showMessage(QStringLiteral("电话号码有重复，请检查电话号码"), kTitleSystem,
                            MsgButtons::Ok, MsgIcon::Warning);
                return false;
            }
        }
    }
    t.addRow();
    t.setText(t.rows() - 1, kNumberCol, text);
    renumber();
    return true;
}

bool PhoneTabCommands::delPhone() {
    GridModel &t = *m_tables->phone;
    const int row = currentRow();
    if (row < 1)
        return false;
    t.removeRow(row);
    renumber();
    return true;
}

void PhoneTabCommands::swapWith(int row, int other) {
    GridModel &t = *m_tables->phone;
    const QString a = t.text(row, kNumberCol);
    t.setText(row, kNumberCol, t.text(other, kNumberCol));
    t.setText(other, kNumberCol, a);
    // The moved number stays selected: its row becomes current, selected to the last column.
    t.setRow(other);
    t.setColSel(t.cols() - 1);
}

bool PhoneTabCommands::moveUp() {
    const int row = currentRow();
    // Row 1 has only row 0 above it, which holds no number; 0 means an empty table.
    if (row < 2)
        return false;
    swapWith(row, row - 1);
    return true;
}

bool PhoneTabCommands::moveDown() {
    const int row = currentRow();
    if (row < 1 || row >= m_tables->phone->rows() - 1)
        return false;
    swapWith(row, row + 1);
    return true;
}

bool PhoneTabCommands::writePhoneTab() {
    const GridModel &t = *m_tables->phone;
    if (t.rows() < 2) {
        info(QStringLiteral("您输入的电话号码表不完整"), kTitleRetype);
        return false;
    }
    if (!m_transport.requireOpen())
        return false;
    if (m_exchange && m_exchange->refuseIfBusy())
        return false;
    // Every number is checked before anything is sent: a cell the packing would change
    // (too short, too long, a character outside 0-9 and A-F) is refused, not cut.
    RecordError error = RecordError::None;
    const QByteArray record = PhoneTabRecord(t, &error);
    if (record.isEmpty()) {
        if (error == RecordError::BadNumber)
            badNumber();
        return false;
    }
    if (m_exchange && !m_exchange->beginOneShot(QStringLiteral("写入号码表")))
        return false;
    return m_transport.send(PhoneTabWriteFrame(record));
}

bool PhoneTabCommands::readPhoneTab() {
    if (m_exchange && m_exchange->refuseIfBusy())
        return false;
    m_phoneReadByUser = 1; // also when the port is closed and nothing is sent
    if (!m_transport.portOpen())
        return readRequest && readRequest(); // the closed-port rule
    if (m_exchange && !m_exchange->beginOneShot(QStringLiteral("读取号码表")))
        return false;
    if (readRequest && readRequest())
        return true;
    if (m_exchange)
        m_exchange->end();
    return false;
}

bool PhoneTabCommands::clearPhoneTab() {
    if (!m_transport.requireOpen())
        return false;
    if (m_exchange && !m_exchange->beginOneShot(QStringLiteral("清空号码表")))
        return false;
    m_tables->phone->setRows(1);
    return m_transport.send(PhoneTabClearFrame());
}

void PhoneTabCommands::readPhoneTabAfterList() {
    // Cleared so that an empty table brings no message box in the middle of the read-all sequence.
    m_phoneReadByUser = 0;
    if (readRequest)
        readRequest();
}

void PhoneTabCommands::PhoneTabReply(const RecordReply &reply) {
    // The last step of the read-all sequence and of "读取信息": their exchange ends here.
    if (m_exchange)
        m_exchange->end();
    if (m_state) {
        m_state->setProgressTotal(1);
        m_state->setProgressPos(2);
        m_state->setProgressText(QStringLiteral("结束"));
    }
    if (reply.n == 0) {
        if (m_phoneReadByUser) {
            m_phoneReadByUser = 0;
            info(QStringLiteral("号码表空的"));
        }
        return;
    }
    fillPhoneTable(*m_tables->phone, reply);
}

void PhoneTabCommands::PhoneTabAck(const RecordReply &reply) {
    // Success is told by the length alone: the answer must report the full 162 bytes.
    info(reply.n == kRecordSize ? QStringLiteral("写号码表成功！")
                                : QStringLiteral("写号码表失败！"));
}

void PhoneTabCommands::PhoneTabClearAck(const RecordReply &reply) {
    // The same length is expected here, although the clear request itself carries no record.
    info(reply.n == kRecordSize ? QStringLiteral("清空号码表成功！")
                                : QStringLiteral("清空号码表失败！"));
}

void PhoneTabCommands::installReplyHooks(ReplyHooks &hooks) {
    // The hooks capture this object, so it must outlive their use.
    hooks.phoneTabReply = [this](const RecordReply &r) { PhoneTabReply(r); };
    hooks.phoneTabAck = [this](const RecordReply &r) { PhoneTabAck(r); };
    hooks.phoneTabClearAck = [this](const RecordReply &r) { PhoneTabClearAck(r); };
}
