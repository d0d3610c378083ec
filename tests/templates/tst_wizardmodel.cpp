/*
 * Runs Qt Test cases on a seven-step device wizard and compares its texts, lists, toggles and
 * steps, row 1 of the device grid and the template records in the database. A case builds a
 * WizardFixture, loads the model plainly, for a new row or for editing, acts on it with calls such
 * as setText, select, clickToggle and next, and then reads the results back. Edit cases that check
 * loaded cells also run deferredLoad after loadEdit. Message boxes land in a MsgRecorder, which
 * has to exist before the action that raises them and can supply the answer. Order counts
 * throughout: a toggle is set before its text, and lists and lengths before the command, because a
 * text is cut or completed by what is in force when it arrives.
 */
#include "common/codelists.h"
#include "msgrecorder.h"
#include "protocol/devrecord.h"
#include "wizardfixture.h"

#include <QElapsedTimer>
#include <QTest>

using W = WizardModel;
using namespace DeviceTable;

// Lets the enum travel through the QTest tables, since addColumn<W::Text> and QFETCH store their
// values by meta-type. The macro has to stand at global scope and ahead of the first use.
Q_DECLARE_METATYPE(WizardModel::Text)

namespace {

// Compared literally with the box text in toggles(), so a new wording in the model has to be made
// here too.
const QString kConvertMsg = QStringLiteral("不能转换为ASCII码字符");

// Goes to step 7 and presses Finish.
void finish(WizardModel &m) {
    // Counts from step 1: kSteps - 1 calls reach the last step, and one more call is the press of
    // Finish. A model that has already moved on would finish inside this loop.
    for (int k = 0; k < W::kSteps - 1; ++k)
        m.next();
    // A failing QCOMPARE returns from this helper only. The calling test then goes on to its own
    // checks, so one wrong caption can show up as several failures.
    QCOMPARE(m.nextCaption(), W::finishText());
    m.next();
}

} // namespace

// QTest runs the private slots as test functions; a slot with the same name plus _data fills the
// table first, and the function then runs once for each row of it. As the fixtures are local to
// the functions, nothing carries over from one row or test to the next.
class TestWizardModel : public QObject {
    Q_OBJECT

private slots:
    // --- Field limits -------------------------------------------------------------------

    void changeLimits_data() {
        // These limits act inside setText itself, without a key release or a loss of focus. A
        // column type here has to match the type named in QFETCH exactly, or the fetch aborts the
        // test.
        QTest::addColumn<W::Text>("field");
        QTest::addColumn<int>("toggle"); // set to "Asc" first; -1 none
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("start deleted") << W::TextValStart << -1 << ""
                                       << "0";
        QTest::newRow("start negative") << W::TextValStart << -1 << "-3"
                                        << "0";
        // The start position has a lower bound but is not cut to a byte: 300 stays, while the byte
        // count in the next row comes down to 255.
        QTest::newRow("start 300 stays") << W::TextValStart << -1 << "300"
                                         << "300";
        QTest::newRow("bytes 300") << W::TextValBytes << -1 << "300"
                                   << "255";
        QTest::newRow("bytes -1") << W::TextValBytes << -1 << "-1"
                                  << "0";
        // The point is held between 0 and 4, and a value outside goes to the nearer end: 7 becomes
        // 4 and -2 becomes 0.
        QTest::newRow("point 7") << W::TextValPoint << -1 << "7"
                                 << "4";
        QTest::newRow("point -2") << W::TextValPoint << -1 << "-2"
                                  << "0";
        // A sign is one byte, which means two digits in hex form but one character in character
        // form. The toggle therefore decides where the text is cut: "313" gives "31", "12" gives
        // "1".
        QTest::newRow("sign hex cut") << W::TextPsflg << -1 << "313"
                                      << "31";
        QTest::newRow("sign chars cut") << W::TextPsflg << 1 << "12"
                                        << "1";
        QTest::newRow("neg sign hex cut") << W::TextNsflg << -1 << "2D0"
                                          << "2D";
        QTest::newRow("neg sign chars cut") << W::TextNsflg << 0 << "-+"
                                            << "-";
        // A reply holds 8 bytes. In hex form a byte takes two digits and a blank, so the cut is at
        // 8 x 3 = 24 places; in character form it is at 8.
        QTest::newRow("reply hex 30")
            << W::TextBackData << -1 << QString(30, 'A') << QString(24, 'A');
        QTest::newRow("reply chars 30")
            << W::TextBackData << 7 << QString(30, 'a') << QString(8, 'a');
        QTest::newRow("error reply chars") << W::TextBackErrData << 8 << "123456789"
                                           << "12345678";
        // One digit beyond the 24 places, the nearest input that has to be cut.
        QTest::newRow("tail hex 25") << W::TextTail << -1 << QString(25, '0') << QString(24, '0');
        // Command and placeholder are turned to upper case as they are typed. Blanks stay as they
        // are, the one at the end included, since the checks compare them too.
        QTest::newRow("command upper") << W::TextCmdStr << -1 << "0a 1b "
                                       << "0A 1B ";
        QTest::newRow("placeholder upper") << W::TextDataVal << -1 << "ab"
                                           << "AB";
    }
    void changeLimits() {
        QFETCH(W::Text, field);
        QFETCH(int, toggle);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        WizardFixture f;
        f.model->load();
        // The form comes first, because setText cuts by the form in force at that moment. A toggle
        // of -1 leaves the form that load() has set.
        if (toggle >= 0)
            f.model->setToggle(toggle, "Asc");
        f.model->setText(field, typed);
        QCOMPARE(f.model->text(field), result);
    }

    void keyUpLimits_data() {
        // Limits of the fields that accept free typing and are put right when the key is released.
        QTest::addColumn<W::Text>("field");
        QTest::addColumn<bool>("chars");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        // The third digit is dropped and the rest turned to upper case, so "3a1" ends as "3A". In
        // character form, in the next row, the same rule leaves one character.
        QTest::newRow("match hex") << W::TextDIValON << false << "3a1"
                                   << "3A";
        QTest::newRow("match chars") << W::TextDIValOff1 << true << "ab"
                                     << "A";
        // A reply position out of range falls back to 0 instead of to the highest value allowed.
        QTest::newRow("reply pos 25") << W::TextBackPos << false << "25"
                                      << "0";
        // The text is cut to two digits before the range is looked at: "123" becomes "12", which
        // is in range and stays. Testing the range first would have given "0".
        QTest::newRow("reply pos 123") << W::TextBackPos << false << "123"
                                       << "12";
        QTest::newRow("error pos 20") << W::TextBackErrPos << false << "20"
                                      << "20";
    }
    void keyUpLimits() {
        QFETCH(W::Text, field);
        QFETCH(bool, chars);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        WizardFixture f;
        f.model->load();
        // Toggle 2 is shared by the four match values, so it sets the form for whichever of them
        // the row names.
        if (chars)
            f.model->setToggle(2, "Asc");
        f.model->setText(field, typed);
        QCOMPARE(f.model->text(field), typed); // only the key release applies the limit
        f.model->keyUp(field);
        QCOMPARE(f.model->text(field), result);
    }

    // --- Toggles ------------------------------------------------------------------------

    void toggles_data() {
        QTest::addColumn<int>("toggle");
        QTest::addColumn<W::Text>("field");
        QTest::addColumn<QString>("caption"); // before the click
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("refused");
        // A hex text becomes the character with that code: 31 is the code of "1". The caption
        // names the form the text has now, so a click on "Hex" leaves "Asc".
        QTest::newRow("sign 31") << 1 << W::TextPsflg << "Hex"
                                 << "31"
                                 << "1" << false;
        QTest::newRow("pos sign 20 is a blank") << 1 << W::TextPsflg << "Hex"
                                                << "20"
                                                << " " << false;
        // The two signs differ for code 20: the positive sign takes it as a blank, while here it
        // is refused and both text and caption stay.
        QTest::newRow("neg sign 20 refused") << 0 << W::TextNsflg << "Hex"
                                             << "20"
                                             << "20" << true;
        QTest::newRow("neg sign 2D") << 0 << W::TextNsflg << "Hex"
                                     << "2D"
                                     << "-" << false;
        QTest::newRow("neg sign back") << 0 << W::TextNsflg << "Asc"
                                       << "-"
                                       << "2D" << false;
        // The converted text fits the form it now holds.
        QTest::newRow("sign back to hex") << 1 << W::TextPsflg << "Asc"
                                          << "1"
                                          << "31" << false;
        // Each byte becomes one character, and on the way back each character becomes two digits
        // and a blank. This is why "!?" returns with a blank at its end.
        QTest::newRow("reply to chars") << 7 << W::TextBackData << "Hex"
                                        << "21 3F "
                                        << "!?" << false;
        QTest::newRow("reply back") << 7 << W::TextBackData << "Asc"
                                    << "!?"
                                    << "21 3F " << false;
        // Eight characters grow to 8 x 3 = 24 places, exactly the hex limit. If the result were
        // still cut by the character limit of 8, only "41 42 43" would be left.
        QTest::newRow("8 chars back") << 8 << W::TextBackErrData << "Asc"
                                      << "ABCDEFGH"
                                      << "41 42 43 44 45 46 47 48 " << false;
        // 0D and 0A are control codes without a printable character, so the whole text is refused
        // and not only a part of it.
        QTest::newRow("tail 0D 0A refused") << 9 << W::TextTail << "Hex"
                                            << "0D 0A "
                                            << "0D 0A " << true;
        // An empty reply or tail has nothing to convert and still changes its form, whereas an
        // empty sign keeps its caption.
        QTest::newRow("empty reply flips") << 7 << W::TextBackData << "Hex"
                                           << ""
                                           << "" << false;
        QTest::newRow("empty tail flips back") << 9 << W::TextTail << "Asc"
                                               << ""
                                               << "" << false;
        QTest::newRow("empty sign stays") << 1 << W::TextPsflg << "Hex"
                                          << ""
                                          << "" << false;
        // Codes 61 and 62 stand for "ab", but the command field holds upper case, so the converted
        // text reads "AB".
        QTest::newRow("command upper") << 10 << W::TextCmdStr << "Hex"
                                       << "61 62 "
                                       << "AB" << false;
        // Toggle 6 changes the caption alone. The channel text is left as typed, which is why 41
        // does not become "A".
        QTest::newRow("channel chars keep text") << 6 << W::TextChChar_0 << "Hex"
                                                 << "41"
                                                 << "41" << false;
    }
    void toggles() {
        QFETCH(int, toggle);
        QFETCH(W::Text, field);
        QFETCH(QString, caption);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, refused);
        WizardFixture f;
        f.model->load();
        // Caption before text: with the sign in character form, a hex "31" would be cut to "1"
        // before the click under test.
        f.model->setToggle(toggle, caption);
        f.model->setText(field, before);
        // Created after the setup, so that it counts the boxes of the click alone.
        MsgRecorder msgs;
        f.model->clickToggle(toggle);
        QCOMPARE(f.model->text(field), after);
        // Toggles 0 and 1 belong to the two signs, the fields whose caption stays when the text is
        // empty.
        const bool emptySign = before.isEmpty() && toggle <= 1;
        const QString flipped = caption == "Hex" ? "Asc" : "Hex";
        // The caption stays on a refusal and on an empty sign; in the other cases it changes to
        // the other form.
        QCOMPARE(f.model->toggle(toggle), refused || emptySign ? caption : flipped);
        QCOMPARE(msgs.shown.size(), refused ? 1 : 0);
        if (refused) {
            QCOMPARE(msgs.shown[0].text, kConvertMsg);
            QCOMPARE(msgs.shown[0].title, QString("提示"));
            QCOMPARE(msgs.shown[0].icon, MsgIcon::Information);
        }
    }

    void matchBytesConvertTogetherOrNotAtAll() {
        WizardFixture f;
        f.model->load();
        // One toggle serves these four fields, so their texts have to share one form. The empty
        // field takes part without blocking the others and stays empty; 7E is the last printable
        // code.
        f.model->setText(W::TextDIValON, "31");
        f.model->setText(W::TextDIValON1, "");
        f.model->setText(W::TextDIValOff, "41");
        f.model->setText(W::TextDIValOff1, "7E");
        f.model->clickToggle(2);
        QCOMPARE(f.model->toggle(2), QString("Asc"));
        QCOMPARE(f.model->text(W::TextDIValON), QString("1"));
        QCOMPARE(f.model->text(W::TextDIValON1), QString());
        QCOMPARE(f.model->text(W::TextDIValOff), QString("A"));
        QCOMPARE(f.model->text(W::TextDIValOff1), QString("~"));
        f.model->clickToggle(2);
        QCOMPARE(f.model->toggle(2), QString("Hex"));
        QCOMPARE(f.model->text(W::TextDIValOff1), QString("7E"));

        // One value out of range refuses all four.
        f.model->setText(W::TextDIValOff1, "0D");
        MsgRecorder msgs;
        f.model->clickToggle(2);
        QCOMPARE(msgs.shown.size(), 1);
        // 31 and 41 could have been converted on their own. They stay, because all four values
        // have to pass before the first one is written; otherwise the single caption would be
        // wrong for some of them.
        QCOMPARE(f.model->toggle(2), QString("Hex"));
        QCOMPARE(f.model->text(W::TextDIValON), QString("31"));
        QCOMPARE(f.model->text(W::TextDIValOff), QString("41"));
    }

    // --- Command preview ----------------------------------------------------------------

    void writeCommandShowsPlaceholderBehindIt() {
        WizardFixture f;
        f.model->load();
        // Direction and length are chosen before the command is typed, as the typing builds the
        // placeholder from them. A length of 2 in hex gives two zero bytes, "00 00 ".
        f.model->select(W::ComboDataRW, 1); // "下置（写）"
        f.model->setText(W::TextValBytes, "2");
        f.model->setText(W::TextCmdStr, "01 06 00 01");
        QCOMPARE(f.model->text(W::TextDataVal), QString("00 00 "));
        QVERIFY(f.model->inSight(W::TextDataVal));
        // The placeholder starts right behind the command: "01 06 00 01" has 11 characters at 106
        // twips each, which gives 1166, plus a gap of 30. Its own width follows from its 6
        // characters in the same way.
        QCOMPARE(f.model->left(W::TextDataVal), W::kCmdStrLeftTwips + 11 * 106 + 30);
        QCOMPARE(f.model->width(W::TextDataVal), 6 * 106 + 60);

        // In hex form the placeholder stands as the bytes it is sent as: BCD two digits
        // a byte, the ASCII formats one code a character. In character form it is text.
        f.model->select(W::ComboDataFormat, 2); // "10进制(BCD码)"
        // Each step types a slightly different command after changing the lists, so that the
        // placeholder is built anew. The checks do not depend on a list change refreshing it.
        f.model->setText(W::TextCmdStr, "01 06 00 02");
        QCOMPARE(f.model->text(W::TextDataVal), QString("00 00 "));
        f.model->select(W::ComboDataFormat, 1); // "16进制(ASCII码)"
        f.model->setText(W::TextCmdStr, "01 06 00 03");
        // The length 2 now means two characters "0", and each is shown by its code 30.
        QCOMPARE(f.model->text(W::TextDataVal), QString("30 30 "));
        f.model->select(W::ComboDataFormat, 3); // "10进制(ASCII码)"
        f.model->setText(W::TextValBytes, "5");
        f.model->setText(W::TextValPoint, "2");
        f.model->setText(W::TextCmdStr, "01 06 00 04");
        // Length 5 with point 2 makes the text "0.000", where the point takes one of the five
        // places. Code by code that is 30 2E 30 30 30.
        QCOMPARE(f.model->text(W::TextDataVal), QString("30 2E 30 30 30 "));
        // The same value in character form stands as plain text instead of codes. Toggle 10 is set
        // before the command is typed, because the typing picks the form.
        f.model->setToggle(10, W::kAsc);
        f.model->setText(W::TextCmdStr, "#01");
        QCOMPARE(f.model->text(W::TextDataVal), QString("0.000"));

        // A read command shows no placeholder.
        f.model->select(W::ComboDataRW, 0);
        f.model->setText(W::TextCmdStr, "01 03");
        QVERIFY(!f.model->inSight(W::TextDataVal));
    }

    void checkDisplayFollowsItsTriggers() {
        WizardFixture f;
        f.model->load();
        QVERIFY(!f.model->inSight(W::TextCRC));
        // A command alone shows no check value; a check type has to be chosen as well.
        f.model->setText(W::TextCmdStr, "01 03 00 00 00 02");
        QVERIFY(!f.model->inSight(W::TextCRC)); // check type "无"
        f.model->select(W::ComboCheckBytes, 2);
        f.model->select(W::ComboCheck, 3); // "16位CRC HEX"
        // The two CRC bytes for 01 03 00 00 00 02, low byte first as Modbus RTU sends them. The
        // other two-byte entry, chosen below, turns them round to 0B C4.
        QCOMPARE(f.model->text(W::TextCRC), QString("C4 0B"));
        QVERIFY(f.model->inSight(W::TextCRC));
        // Without a placeholder the check value follows the command directly: six pairs and five
        // blanks make 17 characters, so the offset is 17 x 106 + 60.
        QCOMPARE(f.model->left(W::TextCRC), W::kCmdStrLeftTwips + 17 * 106 + 60);
        f.model->select(W::ComboCheckBytes, 3);
        QCOMPARE(f.model->text(W::TextCRC), QString("0B C4"));
        f.model->select(W::ComboCheck, 1);
        f.model->select(W::ComboCheckBytes, 1);
        // The plain sum over the command: 01 + 03 + 00 + 00 + 00 + 02 = 06, shown in one byte.
        QCOMPARE(f.model->text(W::TextCRC), QString("06"));
        // Typing the start runs nothing until the field loses focus.
        f.model->setText(W::TextCheckStart, "0");
        QVERIFY(f.model->inSight(W::TextCRC));
        // Leaving the field applies the typed start. Positions count from 1, so a start of 0 names
        // no byte and the value disappears.
        f.model->lostFocus(W::TextCheckStart);
        QVERIFY(!f.model->inSight(W::TextCRC));
        f.model->setText(W::TextCheckStart, "6");
        f.model->lostFocus(W::TextCheckStart);
        // From position 6 only the last byte is summed, which gives 02. This also shows that the
        // first byte has position 1 and not 0.
        QCOMPARE(f.model->text(W::TextCRC), QString("02"));
        // A changed command refreshes it while a check type is chosen.
        f.model->setText(W::TextCmdStr, "01 03 00 00 00 05");
        // The start of 6 still holds, so the sum is the new last byte, 05. Neither a list change
        // nor a loss of focus was needed.
        QCOMPARE(f.model->text(W::TextCRC), QString("05"));
        f.model->select(W::ComboCheck, 2); // "异或和 HEX": no value
        QVERIFY(!f.model->inSight(W::TextCRC));
    }

    // A typed check length is bounded by the preview buffer: the display answers at once,
    // on the length's own focus loss and on every later keystroke in the command.
    void hugeCheckLengthIsAnsweredAtOnce() {
        WizardFixture f;
        f.model->load();
        f.model->select(W::ComboCheckBytes, 2);
        f.model->select(W::ComboCheck, 1); // "累加和 HEX"
        QElapsedTimer clock;
        clock.start();
        // The length goes in while the command is still empty, so that both the loss of focus and
        // the later typing run with the huge value.
        f.model->setText(W::TextCheckLen, "2000000000");
        f.model->lostFocus(W::TextCheckLen);
        QString cmd = "01 03";
        f.model->setText(W::TextCmdStr, cmd);
        // The keys are added one at a time, since each setText stands for a keystroke and works
        // out the check value again.
        for (const char *key : {" ", "0", "5"})
            f.model->setText(W::TextCmdStr, cmd += key);
        // The limit of one second covers the whole sequence and is meant to be generous. Summing
        // over the typed two billion positions instead of the bytes present would not fit into it.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        // The command now reads "01 03 05" and its sum is 9. Two check bytes were chosen, so the
        // value gets a leading zero byte.
        QCOMPARE(f.model->text(W::TextCRC), QString("00 09"));
        QVERIFY(f.model->inSight(W::TextCRC));
    }

    // --- Steps ----------------------------------------------------------------------------

    void stepNavigation() {
        WizardFixture f;
        f.model->load();
        QCOMPARE(f.model->curStep(), 1);
        QCOMPARE(f.model->visiblePage(), 1);
        QVERIFY(!f.model->preEnabled());
        QCOMPARE(f.model->text(W::TextRenWuDan_1), QString("7"));
        // Going back on the first step has no effect; the step must not fall to 0.
        f.model->back();
        QCOMPARE(f.model->curStep(), 1);
        QVERIFY(!f.model->preEnabled());
        // Up to step 6 the button keeps its ordinary caption. The current step is also shown as
        // text, which has to move together with curStep().
        for (int step = 2; step <= 6; ++step) {
            f.model->next();
            QCOMPARE(f.model->curStep(), step);
            QCOMPARE(f.model->text(W::TextRenWuDan_0), QString::number(step));
            QCOMPARE(f.model->nextCaption(), W::nextText());
        }
        QVERIFY(f.model->preEnabled());
        f.model->next();
        QCOMPARE(f.model->visiblePage(), 7);
        QCOMPARE(f.model->nextCaption(), W::finishText());
        // Leaving the last step has to restore the ordinary caption, or the button would offer
        // Finish on step 6.
        f.model->back();
        QCOMPARE(f.model->visiblePage(), 6);
        QCOMPARE(f.model->nextCaption(), W::nextText());
        // Five steps back lead from 6 to 1, where the back button is disabled again. The wizard
        // stays loaded the whole time.
        for (int k = 0; k < 5; ++k)
            f.model->back();
        QCOMPARE(f.model->curStep(), 1);
        QVERIFY(!f.model->preEnabled());
        QVERIFY(f.model->loaded());
    }

    void typedStepTotalNeverPassesSeven() {
        WizardFixture f;
        f.model->load();
        // The step total is a text and can be overwritten, so it cannot be relied on as the upper
        // bound: with 99 typed the last step still has to be 7.
        f.model->setText(W::TextRenWuDan_1, "99");
        // Stops as soon as the caption turns to Finish, so that Finish itself is not pressed. The
        // count of 10 keeps the loop from running on if that caption does not appear.
        for (int k = 0; k < 10 && f.model->nextCaption() != W::finishText(); ++k)
            f.model->next();
        QCOMPARE(f.model->curStep(), 7);
        // A total that is not a number must neither carry the step past 7 nor end the wizard. The
        // check is a bound, not one exact step.
        f.model->setText(W::TextRenWuDan_1, "x");
        f.model->back();
        f.model->next();
        QVERIFY(f.model->curStep() <= 7);
        QVERIFY(f.model->loaded());
    }

    // --- Load, Finish and Cancel -----------------------------------------------------------

    void loadListsUserTemplatesAndShowsTheFirst() {
        WizardFixture f;
        // Rows without a devSn are user templates. A template row with devSn 1 belongs to the
        // model with that number and must stay out of the user's name list.
        QVERIFY(f.open({templateRow({{"devName", "zeta"}, {"devCode", 2}}),
                        templateRow({{"devName", "alpha"}, {"devCode", 1}}), modelRow(1, "M1"),
                        templateRow({{"devName", "M1"}, {"devSn", 1}})}));
        f.loadNew();
        // "zeta" was stored first and yet comes second, so the list does not follow the order of
        // insertion. "M1" is missing because its template belongs to a model.
        QCOMPARE(f.model->nameItems(), (QStringList{"alpha", "zeta"}));
        QCOMPARE(f.model->text(W::TextDevName), QString("alpha"));
        // The model list starts with a fixed entry for other devices at position 0, so the models
        // in the database begin at 1. Tests that select index 1 rely on this.
        QCOMPARE(f.model->items(W::ComboDevName), (QStringList{"其它设备", "M1"}));
        QCOMPARE(f.model->index(W::ComboDevName), 0);
        QCOMPARE(f.model->text(W::TextCmdStr), QString());
        QCOMPARE(f.model->index(W::ComboDevType), 0);
        QCOMPARE(f.model->index(W::ComboXieYi), 0);
        QCOMPARE(f.model->index(W::ComboDataRW), 0);
        QCOMPARE(f.model->index(W::ComboCheck), 0);
        QVERIFY(!f.model->inSight(W::TextDataVal));
        QVERIFY(!f.model->inSight(W::TextCRC));
        // The deferred load changes nothing in new mode.
        f.grid.setText(1, ColDevName, "M1");
        f.model->deferredLoad();
        // The row now names "M1", which is entry 1 of the list. If the new mode took over the
        // row's cells as the edit mode does, the index would have changed.
        QCOMPARE(f.model->index(W::ComboDevName), 0);
    }

    void cancelDeletesTheNewRowOnly() {
        for (bool newMode : {true, false}) {
            WizardFixture f;
            int pressed = 0;
            int unloaded = 0;
            // Stands in for the removal and only counts the call, so the row is still there to be
            // read at the end.
            f.model->hooks.removeRow = [&](int row) {
                QCOMPARE(row, 1);
                ++pressed;
            };
            f.model->hooks.unloaded = [&] { ++unloaded; };
            // A mark in the row, there to show at the end that Cancel does not write to it.
            // FormToGrid2x would clear it.
            f.grid.setText(1, ColMark, "*");
            newMode ? f.loadNew() : f.loadEdit();
            f.grid.setRow(0); // the current row moves: Cancel still names the wizard's row
            f.model->cancel();
            QCOMPARE(pressed, newMode ? 1 : 0);
            // The wizard reports its end once in both modes, whether or not a row was removed.
            QCOMPARE(unloaded, 1);
            QVERIFY(!f.model->loaded());
            QCOMPARE(f.grid.text(1, ColMark), QString("*"));
        }
    }

    void finishWithKnownModelStoresNothing() {
        WizardFixture f;
        QVERIFY(f.open({modelRow(1, "M1"), templateRow({{"devName", "M1"}, {"devSn", 1}})}));
        f.loadNew();
        // Entry 1 is "M1", since entry 0 stands for other devices. With a known model chosen, the
        // name typed next has no effect on the row or the database.
        f.model->select(W::ComboDevName, 1);
        f.model->setText(W::TextDevName, "typed");
        const int before = f.rowCount();
        finish(*f.model);
        QCOMPARE(f.rowCount(), before);
        QCOMPARE(f.grid.text(1, ColDevName), QString("M1"));
        QVERIFY(!f.model->loaded());
    }

    void finishWithEmptyNameStoresNothing() {
        WizardFixture f;
        // A stored template whose name is empty as well. If Finish looked up the empty name, the
        // row would take code 3 instead of keeping its 9.
        QVERIFY(f.open({templateRow({{"devName", ""}, {"devCode", 3}})}));
        f.grid.setText(1, ColDevCode, "9");
        f.grid.setText(1, ColMark, "*");
        f.loadNew();
        f.model->setText(W::TextDevName, "");
        finish(*f.model);
        QCOMPARE(f.rowCount(), 1);
        QCOMPARE(f.grid.text(1, ColDevName), QString("其它设备"));
        QCOMPARE(f.grid.text(1, ColDevCode), QString("9")); // no template of that name
        QCOMPARE(f.grid.text(1, ColMark), QString());
    }

    void storeNameWithQuotesLiterally() {
        WizardFixture f;
        QVERIFY(f.open());
        f.loadNew();
        // Holds both kinds of quote, a semicolon and SQL comment marks. It comes back unchanged
        // only when it is handed over as a value and not joined into the statement text.
        const QString name = "O'Brien \"x\"; drop table devTab; --";
        f.model->setText(W::TextDevName, name);
        // A recognisable value, looked for again in the stored record below.
        f.model->setText(W::TextValStart, "9");
        MsgRecorder msgs;
        finish(*f.model);
        QVERIFY(msgs.shown.isEmpty());
        QCOMPARE(f.rowsNamed(name), (QList<QPair<QString, int>>{{name, 1}}));
        QCOMPARE(f.grid.text(1, ColDevCode), QString("1"));
        QCOMPARE(f.grid.text(1, ColDevName), name);
        QCOMPARE(f.db.GetUserDevName(1), name);
        // The stored record is the row: devSn 0, the value position typed.
        QCOMPARE(f.db.GmRefresh("select * from devTab where devCode = ?", {1}), 1);
        // GmRefresh leaves the rows it read in DevTabRecs and DevTabNames under the same index, so
        // both are read at 0 after a result of 1. The casts give both sides of QCOMPARE the same
        // type.
        QCOMPARE(int(f.db.DevTabRecs[0][DevRecord::valStart]), 9);
        QCOMPARE(int(f.db.DevTabRecs[0][DevRecord::devSn]), 0);
        QCOMPARE(f.db.DevTabNames[0].devName, name);
    }

    void newDevCodeIsOneMoreThanLargest_data() {
        QTest::addColumn<QList<int>>("codes"); // devCode of the rows already there; -1 none
        QTest::addColumn<int>("expected");
        QTest::newRow("empty table") << QList<int>{} << 1;
        // A row with a null code does not count, so the numbering starts at 1 as in an empty
        // table.
        QTest::newRow("no code value") << QList<int>{-1} << 1;
        // The largest code is 9, which makes the new one 10. The gaps below are not used while
        // there is room above.
        QTest::newRow("model rows count") << QList<int>{3, 9} << 10;
        // 255 + 1 would not fit into a byte, so the lowest free code is taken: 1 is in use, which
        // leaves 2.
        QTest::newRow("byte full takes a free code") << QList<int>{255, 1} << 2;
    }
    void newDevCodeIsOneMoreThanLargest() {
        QFETCH(QList<int>, codes);
        QFETCH(int, expected);
        QList<Statement> rows;
        // The rows get devSn 1 and so are model templates. They are not offered as names, but
        // their codes are taken all the same. A code of -1 is stored as null.
        for (int c : codes)
            rows << templateRow(
                {{"devName", "m"}, {"devCode", c < 0 ? QVariant() : c}, {"devSn", 1}});
        WizardFixture f;
        QVERIFY(f.open(rows));
        f.loadNew();
        f.model->setText(W::TextDevName, "new one");
        finish(*f.model);
        QCOMPARE(f.rowsNamed("new one"), (QList<QPair<QString, int>>{{"new one", expected}}));
        QCOMPARE(f.grid.text(1, ColDevCode), QString::number(expected));
    }

    void duplicateNameAsks_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes keeps and adds -1") << int(MsgResult::Yes);
        QTest::newRow("no replaces") << int(MsgResult::No);
        QTest::newRow("cancel stores nothing") << int(MsgResult::Cancel);
    }
    void duplicateNameAsks() {
        QFETCH(int, answer);
        WizardFixture f;
        // Two names that differ only in case. Both count as duplicates of the typed "dup", and
        // still a single question has to be asked.
        QVERIFY(f.open({templateRow({{"devName", "dup"}, {"devCode", 4}}),
                        templateRow({{"devName", "DUP"}, {"devCode", 6}})}));
        // An old code that fits none of the answers, so that a cell left as it was would be
        // noticed.
        f.grid.setText(1, ColDevCode, "77");
        f.loadNew();
        f.model->setText(W::TextDevName, "dup");
        f.model->setText(W::TextChNum, "5");
        // The recorder returns this answer for the question that Finish raises.
        MsgRecorder msgs{MsgResult(answer)};
        finish(*f.model);
        QCOMPARE(msgs.shown.size(), 1);
        QCOMPARE(msgs.shown[0].title, QString("提示"));
        QCOMPARE(msgs.shown[0].icon, MsgIcon::Question);
        QCOMPARE(msgs.shown[0].buttons, MsgButtons::YesNoCancel);
        QCOMPARE(msgs.shown[0].text,
                 QString("[dup] \r\n这个设备之前已经有记录了，要保留吗？\r\n\r\n选择 “是”保留原有"
                         "记录，再新建一个\r\n\r\n选择 “否”重新保存记录\r\n\r\n选择 “取消”继续"
                         "其它操作"));
        QVERIFY(!f.model->loaded());
        // Finish rewrote the row before the question, whatever the answer.
        QCOMPARE(f.grid.text(1, ColDevChNum), QString("5"));
        // The cell holds the typed name after each of the three answers. After "yes" it is the
        // code 7 that leads to the new record "dup-1".
        QCOMPARE(f.grid.text(1, ColDevName), QString("dup"));
        using Rows = QList<QPair<QString, int>>;
        switch (MsgResult(answer)) {
        case MsgResult::Yes:
            // "Yes" leaves both old rows alone and adds one with "-1" behind its name. Its code is
            // one above the largest: 6 + 1 = 7.
            QCOMPARE(f.rowsNamed("dup"), (Rows{{"dup", 4}, {"DUP", 6}}));
            QCOMPARE(f.rowsNamed("dup-1"), (Rows{{"dup-1", 7}}));
            QCOMPARE(f.grid.text(1, ColDevCode), QString("7"));
            break;
        // "No" empties the table here, as both rows match, so the numbering begins again at 1.
        case MsgResult::No:
            // Both rows went (the comparison ignores case), then the code was taken.
            QCOMPARE(f.rowsNamed("dup"), (Rows{{"dup", 1}}));
            QCOMPARE(f.grid.text(1, ColDevCode), QString("1"));
            break;
        default:
            QCOMPARE(f.rowCount(), 2);
            // The row's name look-up found the stored "dup" (code 4) before the question.
            QCOMPARE(f.grid.text(1, ColDevCode), QString("4"));
            break;
        }
    }

    void replacedNewestTemplateKeepsItsCode() {
        // "否" deletes the old rows before the new code is taken: the replaced template
        // that held the largest code gets it again, so rows naming it still find it.
        WizardFixture f;
        QVERIFY(f.open({templateRow({{"devName", "other"}, {"devCode", 2}}),
                        templateRow({{"devName", "dup"}, {"devCode", 5}})}));
        f.loadNew();
        f.model->setText(W::TextDevName, "dup");
        MsgRecorder msgs{MsgResult::No};
        finish(*f.model);
        QCOMPARE(msgs.shown.size(), 1);
        // With the old "dup" gone the largest code left is 2, so the new record gets 3 and not its
        // former 5.
        QCOMPARE(f.rowsNamed("dup"), (QList<QPair<QString, int>>{{"dup", 3}}));
        QCOMPARE(f.grid.text(1, ColDevCode), QString("3"));

        // Second round, now with "dup" holding the largest code. Once it is deleted 2 is the
        // largest again, so the code is 3 as before. The recorder is still in place and answers
        // "no" once more.
        f.reopen();
        // Empties the cell, so that the wizard has to write the code again and cannot pass on the
        // old one.
        f.grid.setText(1, ColDevCode, QString());
        f.loadNew();
        f.model->setText(W::TextDevName, "dup");
        finish(*f.model);
        QCOMPARE(f.rowsNamed("dup"), (QList<QPair<QString, int>>{{"dup", 3}}));
        // Looks the template up by its code, the way a row that stores only the code finds it.
        QCOMPARE(f.db.GetUserDevName(3), QString("dup"));
    }

    void storeFailureIsReported() {
        WizardFixture f; // no database
        MsgRecorder msgs;
        f.db.InitDataBase(f.dir.path());
        // Drops what was reported while opening the database, so that the count below covers the
        // failing store alone.
        msgs.shown.clear();
        f.grid.setText(1, ColDevCode, "3");
        f.loadNew();
        f.model->setText(W::TextDevName, "mine");
        finish(*f.model);
        QCOMPARE(msgs.shown.size(), 1);
        QVERIFY(msgs.shown[0].text.contains("mine"));
        // The row is written although the template could not be stored. It keeps its old code 3,
        // as no new one was given out, and the wizard closes.
        QCOMPARE(f.grid.text(1, ColDevName), QString("mine"));
        QCOMPARE(f.grid.text(1, ColDevCode), QString("3"));
        QVERIFY(!f.model->loaded());
    }

    // --- Row exchange ---------------------------------------------------------------------

    void formToGridCells() {
        WizardFixture f;
        f.loadNew();
        f.grid.setText(1, ColMark, "*");
        // Good reply in hex form without trailing blank; error reply one character.
        f.model->setText(W::TextBackData, "21 3F");
        f.model->setText(W::TextBackPos, "3");
        // The three runs use different forms on purpose: the good reply stays hex, while error
        // reply and tail are characters. The toggle has to come before the text.
        f.model->setToggle(8, "Asc");
        f.model->setText(W::TextBackErrData, "!");
        f.model->setText(W::TextBackErrPos, "2");
        f.model->setToggle(9, "Asc");
        f.model->setText(W::TextTail, "AB");
        f.model->select(W::ComboXieYi, 2);
        f.model->setText(W::TextCheckStart, "3");
        f.model->select(W::ComboCheck, 1);
        f.model->select(W::ComboDataRW, 1);
        f.model->setText(W::TextValBytes, "2");
        f.model->setText(W::TextCmdStr, "01 06 00 01 ");
        QCOMPARE(f.model->text(W::TextDataVal), QString("00 00 "));
        // Blanks and letters are left out when the number is written, so the cell reads "12".
        f.model->setText(W::TextChNum, " 1 2x");
        // Writes the form into the row without closing the wizard or storing a template, which
        // allows several rounds with one model.
        f.model->FormToGrid2x();
        QCOMPARE(f.grid.text(1, ColMark), QString());
        QCOMPARE(f.grid.text(1, ColDevName), QString("其它设备"));
        QCOMPARE(f.grid.text(1, ColAttr), QString("开入,下置（写）"));
        QCOMPARE(f.grid.text(1, ColDevChNum), QString("12"));
        QCOMPARE(f.grid.text(1, ColBackPos), QString("3"));
        // The length counts the hex pieces, so "21 3F" gives 2 with or without a blank at its end.
        QCOMPARE(f.grid.text(1, ColBackLen), QString("2"));
        QCOMPARE(f.grid.text(1, ColBackData), QString("21 3F"));
        QCOMPARE(f.grid.text(1, ColBackErrPos), QString("2"));
        QCOMPARE(f.grid.text(1, ColBackErrLen), QString("1"));
        // The piece ",A" marks a cell that holds characters. It is not part of the data: the
        // length beside it is 1.
        QCOMPARE(f.grid.text(1, ColBackErrData), QString("!,A"));
        QCOMPARE(f.grid.text(1, ColTailLen), QString("2"));
        QCOMPARE(f.grid.text(1, ColTailData), QString("AB,A"));
        // The custom protocol carries the check start behind a comma, because a check type is
        // chosen at this point.
        QCOMPARE(f.grid.text(1, ColXieYi), QString("自定义,3"));
        // Four command bytes and two placeholder bytes: the length covers what is sent before the
        // check.
        QCOMPARE(f.grid.text(1, ColCmdLen), QString("6"));
        // Without a check the custom protocol has no check start, as the table shows it.
        f.model->select(W::ComboCheck, 0);
        f.model->FormToGrid2x();
        QCOMPARE(f.grid.text(1, ColXieYi), QString("自定义"));
        QCOMPARE(f.grid.text(1, ColCmdData), QString("01 06 00 01 00 00 "));
        // The eight channel characters always fill eight pieces. Further down, with toggle 6 on
        // characters, a ninth piece "A" is added as the mark.
        QCOMPARE(f.grid.text(1, ColChChar), QString("0,0,0,0,0,0,0,0"));

        // Empty replies and tail; DCON whatever the check start. The position stays as
        // its box shows it, so that a row without reply bytes keeps its position byte.
        f.model->setText(W::TextBackData, "");
        f.model->setText(W::TextTail, "");
        f.model->select(W::ComboXieYi, 1);
        f.model->setToggle(6, "Asc");
        f.model->FormToGrid2x();
        QCOMPARE(f.grid.text(1, ColBackPos), QString("3"));
        QCOMPARE(f.grid.text(1, ColBackLen), QString("0"));
        QCOMPARE(f.grid.text(1, ColBackData), QString());
        QCOMPARE(f.grid.text(1, ColTailLen), QString("0"));
        QCOMPARE(f.grid.text(1, ColTailData), QString());
        QCOMPARE(f.grid.text(1, ColXieYi), QString("DCON"));
        QCOMPARE(f.grid.text(1, ColChChar), QString("0,0,0,0,0,0,0,0,A"));
    }

    // Finish writes a command only when it can send it: hex pieces of one or two digits,
    // at most 40 bytes with the placeholder. Otherwise a message, the row unchanged and
    // the wizard still open.
    void finishChecksTheCommand_data() {
        QTest::addColumn<bool>("hex");
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("valBytes");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QString>("cmdData");
        QTest::addColumn<QString>("cmdLen");
        const QString tooLong = "报文内容超过40个字节！";
        const QString unreadable = "报文内容不能转换为16进制字节！";
        // One byte in hex form with its blank, so that repeated(n) is a command of n bytes.
        const QString p = "01 ";
        // The largest command accepted, followed by the smallest refused. Both sides of the limit
        // are tested, so that a shift by one shows up.
        QTest::newRow("40 hex bytes")
            << true << false << 0 << "2" << p.repeated(40) << "" << p.repeated(40) << "40";
        QTest::newRow("41 hex bytes")
            << true << false << 0 << "2" << p.repeated(41) << tooLong << ""
            << "";
        QTest::newRow("300 hex bytes")
            << true << false << 0 << "2" << p.repeated(300) << tooLong << ""
            << "";
        // The placeholder counts towards the limit: 38 + 2 = 40 just fits, and the next row with
        // 39 + 2 = 41 does not.
        QTest::newRow("38 and placeholder")
            << true << true << 0 << "2" << p.repeated(38) << "" << p.repeated(38) + "00 00 "
            << "40";
        QTest::newRow("39 and placeholder")
            << true << true << 0 << "2" << p.repeated(39) << tooLong << ""
            << "";
        // In character form one character is one byte. The ",A" in the cell is not counted, so the
        // length is 40.
        QTest::newRow("40 characters")
            << false << false << 0 << "2" << QString(40, 'A') << "" << QString(40, 'A') + ",A"
            << "40";
        QTest::newRow("41 characters")
            << false << false << 0 << "2" << QString(41, 'A') << tooLong << ""
            << "";
        // "G" is no hex digit, so the second piece cannot be read. The command is refused as a
        // whole instead of being sent without it.
        QTest::newRow("unreadable piece") << true << false << 0 << "2"
                                          << "01 0G" << unreadable << ""
                                          << "";
        QTest::newRow("piece of three") << true << false << 0 << "2"
                                        << "010 3" << unreadable << ""
                                        << "";
        // A single digit is a complete byte. The cell keeps the text as typed, and the length
        // counts its pieces: 3.
        QTest::newRow("one-digit pieces count") << true << false << 0 << "2"
                                                << "1 2 3"
                                                << ""
                                                << "1 2 3"
                                                << "3";
        QTest::newRow("bcd write") << true << true << 2 << "2"
                                   << "01 06 00 01"
                                   << ""
                                   << "01 06 00 01 00 00 "
                                   << "6";
        QTest::newRow("hex ascii write") << true << true << 1 << "2"
                                         << "01 06 00 01"
                                         << ""
                                         << "01 06 00 01 30 30 "
                                         << "6";
        // Length 5 with point 2 gives "0.000", sent as five codes: 4 + 5 = 9 bytes.
        QTest::newRow("dec ascii write") << true << true << 3 << "5"
                                         << "01 06 00 01"
                                         << ""
                                         << "01 06 00 01 30 2E 30 30 30 "
                                         << "9";
        // In character form a value of length 2 takes two characters, BCD as well.
        QTest::newRow("chars bcd write") << false << true << 2 << "2"
                                         << "#01"
                                         << ""
                                         << "#0100,A"
                                         << "5";
        // A length of 3 adds three characters "0" to "#01", which makes six bytes. The mark
        // follows only after them.
        QTest::newRow("chars hex write") << false << true << 0 << "3"
                                         << "#01"
                                         << ""
                                         << "#01000,A"
                                         << "6";
    }
    void finishChecksTheCommand() {
        QFETCH(bool, hex);
        QFETCH(bool, write);
        QFETCH(int, format);
        QFETCH(QString, valBytes);
        QFETCH(QString, command);
        QFETCH(QString, message);
        QFETCH(QString, cmdData);
        QFETCH(QString, cmdLen);
        WizardFixture f;
        // Gives each cell after the mark column a text of its own, so that a refusal which has
        // already changed a cell cannot go unnoticed.
        for (int c = 1; c < DeviceTable::ColumnCount; ++c)
            f.grid.setText(1, c, QString("old %1").arg(c));
        QStringList before;
        for (int c = 0; c < DeviceTable::ColumnCount; ++c)
            before << f.grid.text(1, c);
        // The deferred load is left out, as the test sets the fields it needs itself.
        f.loadEdit();
        // Direction, format, lengths and form all come before the command, because typing the
        // command builds the placeholder from them.
        f.model->select(W::ComboDataRW, write ? 1 : 0);
        f.model->select(W::ComboDataFormat, format);
        f.model->setText(W::TextValBytes, valBytes);
        f.model->setText(W::TextValPoint, "2");
        f.model->setToggle(10, hex ? W::kHex : W::kAsc);
        f.model->setText(W::TextCmdStr, command);
        MsgRecorder boxes;
        finish(*f.model);
        if (message.isEmpty()) {
            QVERIFY(boxes.shown.isEmpty());
            QVERIFY(!f.model->loaded());
            QCOMPARE(f.grid.text(1, ColCmdData), cmdData);
            QCOMPARE(f.grid.text(1, ColCmdLen), cmdLen);
            // Turns the row into the record bytes and reads the length from there, so that the
            // cell and the byte agree.
            QCOMPARE(int(Grid2xToBytes(f.grid, 1, {})[DevRecord::cmdLen]), cmdLen.toInt());
        } else {
            QCOMPARE(boxes.shown.size(), 1);
            QCOMPARE(boxes.shown[0].text, message);
            QCOMPARE(boxes.shown[0].title, QString("提示"));
            // A refused command leaves the wizard open for correction. The comparison of the whole
            // row proves that the command is examined before the first cell is written.
            QVERIFY(f.model->loaded());
            for (int c = 0; c < DeviceTable::ColumnCount; ++c)
                QCOMPARE(f.grid.text(1, c), before[c]);
        }
    }

    void editLoadCells() {
        WizardFixture f;
        auto set = [&](int col, const QString &s) { f.grid.setText(1, col, s); };
        set(ColDevName, "其它设备");
        set(ColAttr, "开出,下置（写）");
        set(ColXieYi, "自定义,3");
        set(ColBackData, "!,A");
        set(ColBackLen, "1");
        set(ColBackPos, "4");
        set(ColBackErrData, "");
        set(ColBackErrPos, "5");
        set(ColValHbit, "1,A");
        set(ColValHbit1, "1,A");
        set(ColValLbit, "1,A");
        set(ColValLbit1, "1,A");
        set(ColChChar, "a,b,c,d,e,f,g,h,A");
        set(ColValBytes, "5");
        set(ColCmdLen, "8");
        set(ColCmdData, "#0100.00,A");
        // A character run holding a comma is no character cell: the unit gets the hex
        // digits of its first piece, none here, and the wizard shows that byte.
        set(ColTailLen, "1");
        set(ColTailData, "x,y,A");
        f.loadEdit();
        // Completes the edit load; the fields are compared only after it has run.
        f.model->deferredLoad();
        QCOMPARE(f.model->listText(W::ComboXieYi), QString("自定义"));
        QCOMPARE(f.model->text(W::TextCheckStart), QString("3"));
        QCOMPARE(f.model->listText(W::ComboDevType), QString("开出"));
        // The attribute cell holds two parts around a comma, device type and direction, and each
        // goes to its own list.
        QCOMPARE(f.model->listText(W::ComboDataRW), QString("下置（写）"));
        QCOMPARE(f.model->text(W::TextBackData), QString("!"));
        QCOMPARE(f.model->toggle(7), QString("Asc"));
        QCOMPARE(f.model->text(W::TextBackPos), QString("4"));
        QCOMPARE(f.model->text(W::TextBackErrData), QString());
        QCOMPARE(f.model->text(W::TextBackErrPos), QString("5"));
        // An empty cell carries no mark, so the form is hex, although the good reply beside it is
        // in characters.
        QCOMPARE(f.model->toggle(8), QString("Hex"));
        for (W::Text t : {W::TextDIValON, W::TextDIValON1, W::TextDIValOff, W::TextDIValOff1})
            QCOMPARE(f.model->text(t), QString("1"));
        QCOMPARE(f.model->toggle(2), QString("Asc"));
        QCOMPARE(f.model->text(W::TextChChar_0), QString("a"));
        QCOMPARE(f.model->text(W::TextChChar_7), QString("h"));
        QCOMPARE(f.model->toggle(6), QString("Asc"));
        // The cell is divided from its end: 5 value bytes of the 8 in "#0100.00" make the
        // placeholder "00.00", and "#01" remains as the command.
        QCOMPARE(f.model->text(W::TextCmdStr), QString("#01"));
        QCOMPARE(f.model->text(W::TextDataVal), QString("00.00"));
        QCOMPARE(f.model->toggle(10), QString("Asc"));
        QCOMPARE(f.model->text(W::TextTail), QString("00 "));
        QCOMPARE(f.model->toggle(9), QString("Hex"));

        // The deferred load runs once per load.
        f.model->setText(W::TextCmdStr, "Z");
        f.model->deferredLoad();
        // A second run would have brought back "#01" from the row and so have overwritten what was
        // typed in between.
        QCOMPARE(f.model->text(W::TextCmdStr), QString("Z"));
    }

    // A model's template may leave toggles on "Asc" (a DCON template with printable
    // runs); the edit-mode load sets each one by the form of the cell it loads, so a row
    // of hex cells comes back unchanged.
    void editLoadTogglesFollowTheCells() {
        WizardFixture f;
        // The codes in this template are all printable, so taking it over can leave toggles on
        // characters before the row's own cells are loaded.
        QVERIFY(f.open({modelRow(1, "M1"), templateRow({{"devSn", 1},
                                                        {"cmdXieyi", 1},
                                                        {"pSflg", 0x2B},
                                                        {"nSflg", 0x2D},
                                                        {"backLen", 1},
                                                        {"backData", "3E"},
                                                        {"backErrLen", 1},
                                                        {"backErrData", "3F"},
                                                        {"tailLen", 1},
                                                        {"tailData", "41"},
                                                        {"cmdLen", 3},
                                                        {"cmdData", "23 30 31"}})}));
        // One text per column in column order; the loops below use the column number as index. A
        // new column needs an entry here. Lengths have to fit their data, such as 6 for the
        // six-byte command, because Finish counts them again.
        const QStringList cells{"",
                                "DEV0",
                                "M1",
                                "开入,采集（读）",
                                "2",
                                "2B",
                                "2D",
                                "0",
                                "整数",
                                "1",
                                "2",
                                "16进制",
                                "1-2-3-4",
                                "30",
                                "31",
                                "30",
                                "30",
                                "DCON",
                                "无",
                                "无",
                                "0",
                                CodeLists::chFormat().at(0),
                                "0",
                                "0",
                                "01,02,03,04,05,06,07,08",
                                "1",
                                "2",
                                "1",
                                "1",
                                "2",
                                "报文最后（数据和校验后面）",
                                "21 3F ",
                                "01 ",
                                "0D 0A ",
                                "6",
                                "01 03 00 00 00 02 ",
                                "0"};
        for (int c = 0; c < DeviceTable::ColumnCount; ++c)
            f.grid.setText(1, c, cells[c]);
        f.loadEdit();
        f.model->deferredLoad();
        for (int i : W::kToggles)
            QCOMPARE(f.model->toggle(i), W::kHex);
        QCOMPARE(f.model->text(W::TextPsflg), QString("2B"));
        QCOMPARE(f.model->text(W::TextCmdStr), QString("01 03 00 00 00 02 "));
        finish(*f.model);
        // Loading and finishing without an edit has to give back each cell unchanged, blanks at
        // the end included.
        for (int c = 0; c < DeviceTable::ColumnCount; ++c)
            QCOMPARE(f.grid.text(1, c), cells[c]);
    }

    // The stored data part shows behind the command, with its check value, also when
    // the model's template showed the same command before.
    void editLoadShowsTheStoredPlaceholder() {
        WizardFixture f;
        // The template's command is the same as the command part of the row, so loading the row
        // does not change that text. The placeholder must appear even so.
        QVERIFY(f.open({modelRow(1, "M1"), templateRow({{"devSn", 1},
                                                        {"devType", 3},
                                                        {"cmdType", 1},
                                                        {"cmdLen", 4},
                                                        {"cmdData", "01 06 00 01 "}})}));
        const QMap<int, QString> cells{{ColDevName, "M1"},
                                       {ColAttr, "模拟出,下置（写）"},
                                       {ColXieYi, "Modbus RTU"},
                                       {ColCheck, "累加和 HEX"},
                                       {ColCheckBytes, "1 字节"},
                                       {ColValBytes, "2"},
                                       {ColValFormat, "16进制"},
                                       {ColCmdLen, "6"},
                                       {ColCmdData, "01 06 00 01 00 64 "}};
        for (auto it = cells.begin(); it != cells.end(); ++it)
            f.grid.setText(1, it.key(), it.value());
        f.loadEdit();
        f.model->deferredLoad();
        // Of the six stored bytes the last two, as the value length says, go to the placeholder.
        QCOMPARE(f.model->text(W::TextCmdStr), QString("01 06 00 01 "));
        QCOMPARE(f.model->text(W::TextDataVal), QString("00 64 "));
        QVERIFY(f.model->inSight(W::TextDataVal));
        // The sum takes in the stored data part: 01 + 06 + 00 + 01 + 00 + 64 = 6C in hex. With a
        // zero placeholder it would have been 08.
        QCOMPARE(f.model->text(W::TextCRC), QString("6C"));
        QVERIFY(f.model->inSight(W::TextCRC));
    }

    void editLoadSplitsHexWriteCommand() {
        // The same command under both directions: only a write command is divided, while a read
        // command stays whole and has an empty data part.
        for (const char *attr : {"开出,下置（写）", "开出,采集（读）"}) {
            WizardFixture f;
            f.grid.setText(1, ColAttr, attr);
            f.grid.setText(1, ColValBytes, "2");
            f.grid.setText(1, ColCmdLen, "6");
            f.grid.setText(1, ColCmdData, "01 06 00 01 00 64 ");
            f.loadEdit();
            f.model->deferredLoad();
            const bool write = QString(attr).contains("写");
            QCOMPARE(f.model->text(W::TextCmdStr),
                     QString(write ? "01 06 00 01 " : "01 06 00 01 00 64 "));
            QCOMPARE(f.model->text(W::TextDataVal), QString(write ? "00 64 " : ""));
        }
        WizardFixture f;
        // With an empty command cell there is nothing to divide, and both parts have to come out
        // empty.
        f.grid.setText(1, ColCmdData, "");
        f.loadEdit();
        f.model->deferredLoad();
        QCOMPARE(f.model->text(W::TextCmdStr), QString());
        QCOMPARE(f.model->text(W::TextDataVal), QString());
    }

    void editLoadNamesUserDevice() {
        WizardFixture f;
        QVERIFY(f.open({templateRow({{"devName", "aaa"}, {"devCode", 1}}),
                        templateRow({{"devName", "bbb"}, {"devCode", 2}}),
                        templateRow({{"devName", "hidden"}, {"devCode", 8}})}));
        // In the list at position 1 or later: selected.
        f.grid.setText(1, ColDevName, "bbb");
        f.loadEdit();
        f.model->deferredLoad();
        QCOMPARE(f.model->text(W::TextDevName), QString("bbb"));
        // Otherwise by the row's template code.
        f.reopen();
        // This name is not in the list, so the code 8 in the row decides and leads to "hidden".
        f.grid.setText(1, ColDevName, "other");
        f.grid.setText(1, ColDevCode, "8");
        f.loadEdit();
        f.model->deferredLoad();
        QCOMPARE(f.model->text(W::TextDevName), QString("hidden"));
        f.reopen();
        // The row still names "other", and no template has the code 0, so the name stays empty.
        f.grid.setText(1, ColDevCode, "0");
        f.loadEdit();
        f.model->deferredLoad();
        QCOMPARE(f.model->text(W::TextDevName), QString());
    }

    void rowExchangeRoundTrip() {
        WizardFixture f;
        // "aaa" comes before "dev1" in the list and puts it at position 1, where the edit load
        // selects it by its name.
        QVERIFY(f.open({templateRow({{"devName", "aaa"}, {"devCode", 1}}),
                        templateRow({{"devName", "dev1"}, {"devCode", 2}})}));
        f.loadNew();
        WizardModel &m = *f.model;
        m.setText(W::TextDevName, "dev1");
        m.select(W::ComboDevType, 2);
        m.select(W::ComboDataRW, 1);
        m.select(W::ComboXieYi, 2);
        m.setText(W::TextChNum, "3");
        m.setText(W::TextValStart, "6");
        m.setText(W::TextValBytes, "2");
        m.select(W::ComboDataFormat, 0);
        m.select(W::ComboByteSort, 1);
        // The positive sign is a character while the negative one stays hex, so that a mix-up of
        // the two toggles would show.
        m.setToggle(1, "Asc");
        m.setText(W::TextPsflg, "+");
        m.setText(W::TextNsflg, "2D");
        m.setText(W::TextValPoint, "2");
        m.select(W::ComboValType, 1);
        m.select(W::ComboCheck, 1);
        m.setText(W::TextCheckStart, "3");
        m.setText(W::TextCheckLen, "5");
        m.select(W::ComboCheckBytes, 2);
        m.setText(W::TextChStart, "2");
        m.setText(W::TextChBytes, "1");
        m.select(W::ComboChFormat, 1);
        m.setToggle(6, "Asc");
        // Relies on the eight channel texts following one another in the enum. They get "A" to
        // "H", all different, so that a change in their order is noticed.
        for (int k = 0; k < 8; ++k)
            m.setText(W::Text(W::TextChChar_0 + k), QString(QChar('A' + k)));
        m.setToggle(2, "Asc");
        m.setText(W::TextDIValON, "1");
        m.setText(W::TextDIValON1, "2");
        m.setText(W::TextDIValOff, "3");
        m.setText(W::TextDIValOff1, "4");
        m.setText(W::TextBackData, "21 3F ");
        m.setText(W::TextBackPos, "3");
        m.setToggle(8, "Asc");
        m.setText(W::TextBackErrData, "?");
        m.setText(W::TextBackErrPos, "4");
        m.setToggle(9, "Asc");
        m.setText(W::TextTail, "AB");
        m.select(W::ComboTailPos, 1);
        m.setText(W::TextCmdStr, "01 06 00 01 ");
        // Set after the command, since typing the command resets the placeholder to zeros. A value
        // other than zero proves that the data part comes from the row.
        m.setText(W::TextDataVal, "00 64 ");
        m.FormToGrid2x();
        // The code was looked up by the typed name: "dev1" has the code 2.
        QCOMPARE(f.grid.text(1, ColDevCode), QString("2"));
        QStringList row;
        for (int c = 0; c < DeviceTable::ColumnCount; ++c)
            row << f.grid.text(1, c);

        std::array<QString, W::TextCount> texts;
        // Keeps the state of the whole form, so that a field added later is compared without a
        // change here.
        for (int t = 0; t < W::TextCount; ++t)
            texts[t] = m.text(W::Text(t));
        std::array<int, W::ListCount> indexes;
        for (int l = 0; l < W::ListCount; ++l)
            indexes[l] = m.index(W::List(l));
        std::array<QString, W::kToggleSlots> toggles;
        for (int i : W::kToggles)
            toggles[i] = m.toggle(i);

        // The grid keeps its row across the reopen, and the row is all that the second wizard
        // loads from the first. The reference m was bound before this point, so the code below
        // goes through f.model again.
        f.reopen();
        f.loadEdit();
        f.model->deferredLoad();
        for (int t = 0; t < W::TextCount; ++t) {
            // These two are not loaded from cells of the row: one is the computed check value, the
            // other the number of the current step.
            if (t == W::TextCRC || t == W::TextRenWuDan_0)
                continue;
            QCOMPARE(f.model->text(W::Text(t)), texts[t]);
        }
        for (int l = 0; l < W::ListCount; ++l)
            QCOMPARE(f.model->index(W::List(l)), indexes[l]);
        for (int i : W::kToggles)
            QCOMPARE(f.model->toggle(i), toggles[i]);
        // Writing the loaded form back has to give the same row, which shows that repeated editing
        // does not alter it bit by bit.
        f.model->FormToGrid2x();
        for (int c = 0; c < DeviceTable::ColumnCount; ++c)
            QCOMPARE(f.grid.text(1, c), row[c]);
    }
};

// Supplies main() and runs the class. The moc include has to follow, as a Q_OBJECT class defined
// in a .cpp file gets its meta-object code from there.
QTEST_MAIN(TestWizardModel)
#include "tst_wizardmodel.moc"
