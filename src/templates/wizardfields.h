#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Widget-free rules of the protocol-template wizard: the command preview, the split of a
// stored command and the counts the row exchange writes. Each is a pure function.
namespace WizardFields {

// Layout of the preview line, in twips.
constexpr int kCharTwips = 106;      // one character of the 10.5 pt font
constexpr int kPreviewBufBytes = 51; // bytes 0..50 of the preview buffer
constexpr int kDataValGapTwips = 30; // placeholder: after the command text
constexpr int kCheckGapTwips = 60;   // check value: after command and placeholder
constexpr int kDataValPadTwips = 60; // placeholder box: wider than its text

// Leading number of a text, rounded (halves to even); 0 when it cannot be rounded.
int roundedNumber(const QString &text);
// Leading number of a text as decimal text ("3", "2.5"); "0" for no number.
QString numberText(const QString &text);

// Whole part of the leading number as decimal text; "0" for no number.
QString wholeNumberText(const QString &text);

// Bytes of a text in hex form with L characters: pairs each followed by a blank, a
// last pair without its blank counting too.
int hexTextByteCount(const QString &text);

// Text of the data-value placeholder for data format flg (0..3), n value bytes and the
// decimal point at position point (1-based; none for 0 or above n).
QString dataValPlaceholder(int flg, int n, int point);

// The placeholder as the command carries it in hex form: two-digit pieces, each
// followed by a blank. "16进制" is already so; a BCD text gives one piece for each two
// digits ("0000" is 00 00); the ASCII formats one piece for each character, its code
// ("0.0" is 30 2E 30).
QString placeholderPieces(int flg, const QString &text);

// The placeholder as the command field shows and carries it: dataValPlaceholder in
// pieces when the command is in hex form; in character form n characters, "0" each
// (the decimal point of "10进制(ASCII码)" in its place).
QString dataValText(int flg, int n, int point, bool hexForm);

// Bytes of a command text in hex form: its blank-separated pieces, each one or two
// hexadecimal digits; nullopt when a piece is anything else.
std::optional<int> hexPieceCount(const QString &text);

// Inputs of the check display.
struct CheckInput {
    QString command;     // TextCmdStr
    QString dataVal;     // TextDataVal
    bool hexForm = true; // toggle 10 not "Asc"
    bool write = false;  // direction "下置（写）"
    QString checkStart;  // TextCheckStart, 1-based
    QString checkLen;    // TextCheckLen, 0 = all bytes
    int checkType = 0;   // position in the full check list
    int checkBytes = 0;  // list index of ComboCheckBytes
};

struct CheckPreview {
    bool shown = false;
    QString value;     // "HH" or "HH HH"
    int textChars = 0; // characters of the checked text (places the value)
};

// The command as it is stored and checked. For a write the data placeholder follows
// it: in hex form after one blank, in character form directly. Text in character form
// loses its leading and trailing blanks.
QString commandWithData(const QString &command, const QString &dataVal, bool hexForm, bool write);

// The check value the settings give over the command and its placeholder. Positions
// past the command's bytes count as 0, also beyond the preview buffer.
CheckPreview checkPreview(const CheckInput &in);

// Splits a stored command into its command part (the result) and its data part (flg
// on return). flg is "A" on entry for a command in character form. rw 1 is a write.
QString Cmd_DataPro(QString &flg, int rw, const QString &str1, int dlen);

// A text with leading and trailing blanks removed (blanks only).
QString trimBlanks(const QString &text);

} // namespace WizardFields
