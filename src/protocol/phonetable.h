#pragma once

#include "common/tables.h"
#include "protocol/frametransport.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class Exchange;
class GridModel;
class LinkState;
struct RecordReply;
struct ReplyHooks;

// The SMS phone-number table of the unit: its record, the write and clear frames, and
// the filling of the PhoneTable grid from a read reply. Pure functions, no widget.
namespace PhoneTab {

// PhoneTabRecord: check byte, count, 20 PhoneEntry slots of 8 bytes.
constexpr int kRecordSize = 162;
constexpr int kCheckByte = 0; // sum of record bytes 1..161, modulo 256
constexpr int kCountByte = 1;
constexpr int kFirstEntry = 2;
constexpr int kEntrySize = 8;
constexpr int kNumberChars = 11;
constexpr int kMaxEntries = kMaxPhones;
constexpr int kWriteFrameSize = 170; // 68 8B 00 A4 10 00, record, CRC

// PhoneTable columns.
constexpr int kSeqCol = 1;    // "序号"
constexpr int kNumberCol = 2; // "电话号码"

// What the user may type: exactly 11 characters "0" to "9".
bool isTypedNumber(const QString &text);
// What may be written to the unit: exactly 11 characters "0" to "9" or "A" to "F". The
// unit's own table may hold hexadecimal filler nibbles; they go back as they came.
bool isWritableNumber(const QString &text);

// PhoneEntry of an 11-character number: d1, then d2..d11 two to a byte (high nibble
// first), then two zero bytes. Characters count as hexadecimal digits.
QByteArray PhoneEntry(const QString &number);
// The cell text of an entry (at least 6 bytes from `at`): byte 0 in hexadecimal
// without a leading zero, then bytes 1..5 as two upper-case hexadecimal digits each.
QString phoneEntryText(const QByteArray &record, int at);

enum class RecordError {
    None,
    Empty,     // the table has no data row
    BadNumber, // a number cell that is not writable (isWritableNumber)
};

// PhoneTabRecord of the PhoneTable (rows 1..n, at most 20 are taken). Empty on error;
// `badRow` receives the first refused row.
QByteArray PhoneTabRecord(const GridModel &table, RecordError *error = nullptr,
                          int *badRow = nullptr);

// PhoneTabWriteFrame (170 bytes) of a 162-byte record; empty for another size.
QByteArray PhoneTabWriteFrame(const QByteArray &record);
// PhoneTabClearFrame: 68 8B 00 02 11 00, CRC.
QByteArray PhoneTabClearFrame();

// Fills the PhoneTable from a read reply's record. Only a record of 162 bytes in a
// frame of at most n + 10 bytes with a count of 1 to 20 is taken; returns false (table
// unchanged) otherwise.
bool fillPhoneTable(GridModel &table, const RecordReply &reply);

} // namespace PhoneTab

// The commands of the phone-table page and the reply branches of the phone table,
// working on the PhoneTable grid. Messages go through the message-box seam. Widget-free:
// the page forwards its buttons here.
class PhoneTabCommands : public QObject {
    Q_OBJECT
public:
    explicit PhoneTabCommands(Tables *tables, QObject *parent = nullptr);

    // The port for the write and clear frames; the link state for the read-all progress;
    // the read request (readPhoneTab: empties the table and sends PhoneTabReadFrame).
    void setTransport(FrameTransport transport) { m_transport = std::move(transport); }
    void setLinkState(LinkState *state) { m_state = state; }
    // "读取号码表", "写入号码表" and "清空号码表" each are one exchange with the unit, refused
    // while another runs; the phone-table reply ends whatever exchange read it.
    void setExchange(Exchange *exchange) { m_exchange = exchange; }
    std::function<bool()> readRequest;

    // PhoneReadByUser: 1 after "读取号码表" until an empty-table reply or the next read of
    // the read-all sequence.
    int phoneReadByUser() const { return m_phoneReadByUser; }
    void setPhoneReadByUser(int value) { m_phoneReadByUser = value; }

    // "增加号码": validates and appends text. True when a row was added.
    bool addPhone(const QString &text);
    // "移除号码": removes the current row.
    bool delPhone();
    // "上升" / "下降": swaps the current number with the one above or below.
    bool moveUp();
    bool moveDown();
    // "写入号码表": true when the frame was sent.
    bool writePhoneTab();
    // "读取号码表": sets PhoneReadByUser, then the read request.
    bool readPhoneTab();
    // "清空号码表": with the port open, empties the table and sends the clear frame.
    bool clearPhoneTab();
    // The read-all step after the information text: PhoneReadByUser = 0, then the read.
    void readPhoneTabAfterList();

    // Reply branches (frame code 0x0A sub 0x10; 0x0B sub 0x10 and 0x11).
    void PhoneTabReply(const RecordReply &reply);
    void PhoneTabAck(const RecordReply &reply);
    void PhoneTabClearAck(const RecordReply &reply);
    void installReplyHooks(ReplyHooks &hooks);

    // The data row the commands take as current: the grid's current row, row 1 before
    // one was chosen; 0 when the table is empty.
    int currentRow() const;

private:
    void renumber();
    void swapWith(int row, int other);

    Tables *m_tables;
    FrameTransport m_transport;
    LinkState *m_state = nullptr;
    Exchange *m_exchange = nullptr;
    int m_phoneReadByUser = 0;
};
