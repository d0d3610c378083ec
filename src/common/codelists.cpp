/*
 * Supplies the texts for stored choice numbers, converts between a text and its position, and
 * tests strings for hex or decimal digits. Each list is a function-local static, built on its
 * first call and then returned by const reference, so callers share one copy. A list is passed as
 * the first argument to ComboFindText, ComboIndexOf or ComboItemText, which work on whatever
 * QStringList they get.
 */
#include "common/codelists.h"

namespace CodeLists {

const QStringList &valType() {
    static const QStringList items{QStringLiteral("整数"), QStringLiteral("浮点数"),
                                   QStringLiteral("离散位")};
    return items;
}

const QStringList &devType() {
    static const QStringList items{QStringLiteral("开入"), QStringLiteral("模拟入"),
                                   QStringLiteral("开出"), QStringLiteral("模拟出")};
    return items;
}

const QStringList &dataRW() {
    static const QStringList items{QStringLiteral("采集（读）"), QStringLiteral("下置（写）")};
    return items;
}

const QStringList &xieYi() {
    static const QStringList items{QStringLiteral("Modbus RTU"), QStringLiteral("DCON"),
                                   QStringLiteral("自定义")};
    return items;
}

// The reserved text at position 4 keeps its slot so that the two ASCII forms stay at 5 and 6;
// dropping it would make a stored 5 show the text of 6.
const QStringList &check() {
    static const QStringList items{QStringLiteral("无"),
                                   QStringLiteral("累加和 HEX"),
                                   QStringLiteral("异或和 HEX"),
                                   QStringLiteral("16位CRC HEX"),
                                   QStringLiteral("保留"),
                                   QStringLiteral("累加和 HEX（ASCII格式）"),
                                   QStringLiteral("异或和 HEX（ASCII格式）")};
    return items;
}

// The position is not the byte count: 2 and 3 both stand for two bytes, with 3 putting the high
// byte first.
const QStringList &checkBytes() {
    static const QStringList items{QStringLiteral("无"), QStringLiteral("1 字节"),
                                   QStringLiteral("2 字节"), QStringLiteral("2 字节高前低后")};
    return items;
}

const QStringList &dataFormat() {
    static const QStringList items{QStringLiteral("16进制"), QStringLiteral("16进制(ASCII码)"),
                                   QStringLiteral("10进制(BCD码)"),
                                   QStringLiteral("10进制(ASCII码)")};
    return items;
}

const QStringList &byteSort() {
    static const QStringList items{QStringLiteral("1-2-3-4"), QStringLiteral("2-1-4-3"),
                                   QStringLiteral("4-3-2-1")};
    return items;
}

const QStringList &chFormat() {
    static const QStringList items{QStringLiteral("无格式符(00～7F,'0'～'7')"),
                                   QStringLiteral("格式符跟随通道号(A0～A7,B0～B7)"),
                                   QStringLiteral("格式符加上通道号(00001～00128,10001～10032)"),
                                   QStringLiteral("格式符代表通道号")};
    return items;
}

// The first item is the empty text, so here an empty result from ComboItemText can mean position 0
// as well as an index outside the list.
const QStringList &tailPos() {
    static const QStringList items{QString(), QStringLiteral("报文最后（数据和校验后面）"),
                                   QStringLiteral("数据之后（数据和校验之间）")};
    return items;
}

const QStringList &ainType() {
    static const QStringList items{QStringLiteral("其它"), QStringLiteral("电流0－20mA"),
                                   QStringLiteral("电压0－10V")};
    return items;
}

const QStringList &aoutType() {
    static const QStringList items{QStringLiteral("其它"), QStringLiteral("电流0－20mA"),
                                   QStringLiteral("电压0－10V")};
    return items;
}

const QStringList &koutMode() {
    static const QStringList items{QStringLiteral("无操作"), QStringLiteral("掉电保存状态"),
                                   QStringLiteral("上电默认关状态"),
                                   QStringLiteral("上电默认开状态")};
    return items;
}

const QStringList &aoutMode() {
    static const QStringList items{QStringLiteral("无操作"), QStringLiteral("掉电保存状态"),
                                   QStringLiteral("上电默认值")};
    return items;
}

const QStringList &bjPhone() {
    static const QStringList items{QStringLiteral("发送方号码"), QStringLiteral("全部号码表"),
                                   QStringLiteral("号码表自选")};
    return items;
}

} // namespace CodeLists
int ComboFindText(const QStringList &items, const QString &text) {
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i) == text)
            return i;
    }
    return -1;
}

// An unknown text and the first item both give 0, and so does an empty list; a caller that must
// tell them apart needs ComboFindText.
int ComboIndexOf(const QStringList &items, const QString &text) {
    const int i = ComboFindText(items, text);
    return i < 0 ? 0 : i;
}

QString ComboItemText(const QStringList &items, std::int64_t index) {
    // The range test runs on the 64-bit value before the cast, so a large number such as
    // 4294967296 cannot be narrowed into a valid position.
    if (index < 0 || index >= items.size())
        return QString();
    return items.at(qsizetype(index));
}

// Only ASCII ranges count: QChar::isDigit would also accept full-width digits, which a
// record field or a typed address cannot carry.
bool IsHexStr(const QString &text) {
    // Without this test the loop would find nothing to refuse and an empty text would pass.
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool hex = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
        if (!hex)
            return false;
    }
    return true;
}

// Signs, blanks and points fail, so "-1" and "1.5" are refused. The length is not limited:
// "99999999999" passes although it does not fit 32 bits.
bool IsNumStr(const QString &text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    }
    return true;
}
