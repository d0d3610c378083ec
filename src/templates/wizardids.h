#pragma once

#include <QString>

#include <array>

// Names of the protocol-template wizard's fields, lists and Hex/Asc toggles, shared by
// the row mapping, the template picker, the wizard's state and its dialog.
struct WizardIds {
    enum Text {
        TextChNum,
        TextDevName, // editable list: the text here, its items apart
        TextValStart,
        TextValBytes,
        TextPsflg,
        TextNsflg,
        TextValPoint,
        TextCheckStart,
        TextCheckLen,
        TextChStart,
        TextChBytes,
        TextChChar_0,
        TextChChar_7 = TextChChar_0 + 7,
        TextDIValON,
        TextDIValON1,
        TextDIValOff,
        TextDIValOff1,
        TextBackData,
        TextBackPos,
        TextBackErrData,
        TextBackErrPos,
        TextTail,
        TextCmdStr,
        TextDataVal,
        TextCRC,
        TextRenWuDan_0, // current step
        TextRenWuDan_1, // step total
        TextCount
    };
    enum List {
        ComboDevName,
        ComboDevType,
        ComboXieYi,
        ComboDataRW,
        ComboDataFormat,
        ComboByteSort,
        ComboValType,
        ComboCheck,
        ComboCheckBytes,
        ComboChFormat,
        ComboTailPos,
        ListCount
    };
    // Indexes of the Label32 toggles; 3, 4 and 5 do not exist.
    static constexpr std::array<int, 8> kToggles{0, 1, 2, 6, 7, 8, 9, 10};
    static constexpr int kToggleSlots = 11;
    // Toggles by the fields they serve.
    static constexpr int kToggleNsflg = 0;
    static constexpr int kTogglePsflg = 1;
    static constexpr int kToggleMatch = 2; // the four match bytes
    static constexpr int kToggleChChar = 6;
    static constexpr int kToggleBack = 7;
    static constexpr int kToggleBackErr = 8;
    static constexpr int kToggleTail = 9;
    static constexpr int kToggleCmd = 10; // the command and its placeholder
    // Captions of a toggle: its field holds hex pairs, or characters.
    static inline const QString kHex = QStringLiteral("Hex");
    static inline const QString kAsc = QStringLiteral("Asc");
};
