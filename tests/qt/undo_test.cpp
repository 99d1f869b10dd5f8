// Undo and Redo from the keyboard work right after a command, wherever the
// focus is: one Ctrl+Z takes the command back, Ctrl+Y or Ctrl+Shift+Z does
// it again. In the key box they act on the key instead.

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <memory>

#include "qt/appinfo.h"
#include "qt/mainform.h"
#include "window_driver.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs Encrypt and Decrypt in a real window and checks what Undo and Redo do to the text area and
// the key box. A test fills both boxes, starts a command, keeps Text() from before and after it,
// and compares these with what Press leaves. Press sends its key to the focused widget, so where
// the focus stands decides which history has to answer. Start lists the ways a command is set off;
// DecryptAnyway is a decryption with the wrong key that goes on after a question.
enum class Start { ClickEncrypt, SpaceOnEncrypt, ReturnOnEncrypt, ClickDecrypt, EnterOnDecrypt, DecryptAnyway };

// Holds what a rewrite of the text could easily lose: an empty line, Thai letters, a no-break
// space and a line break at the end.
const QString kPlain = u"first line\n\nสวัสดี\u00A0ครับ\nlast\n"_s;

}  // namespace

// Lets a Start be stored in a QtTest data column. The macro specializes a Qt template, so it
// stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Start)

class UndoTest : public QObject, varnel::test::WindowDriver {
    Q_OBJECT

private:
    // A key as the user presses it, to whatever has the focus.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        // The focus is looked up at each press, so a test that wants a certain box to get the key
        // must move the focus there first.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

private slots:
    void initTestCase() { varnel::qt::DescribeApplication(); }

    // QtTest calls this before each test and each data row, so no text or undo history is carried
    // over from the row before.
    void init() { QVERIFY(OpenActive()); }

    void cleanup() { QVERIFY(Close()); }

    void commandIsUndoneAndRedoneAtOnce_data() {
        QTest::addColumn<Start>("start");
        QTest::addColumn<int>("redoKey");
        QTest::addColumn<int>("redoModifiers");
        const struct {
            const char* name;
            Start start;
        } starts[] = {{"click on Encrypt", Start::ClickEncrypt},          {"Space on Encrypt", Start::SpaceOnEncrypt},
                      {"Return on Encrypt", Start::ReturnOnEncrypt},      {"click on Decrypt", Start::ClickDecrypt},
                      {"keypad Enter on Decrypt", Start::EnterOnDecrypt}, {"Decrypt anyway", Start::DecryptAnyway}};
        // Each way to start a command is paired with both Redo shortcuts, 6 × 2 = 12 rows. Keys
        // and modifiers travel as int and are cast back when pressed.
        for (const auto& [name, start] : starts) {
            QTest::addRow("%s, Ctrl+Y", name) << start << int(Qt::Key_Y) << int(Qt::ControlModifier);
            QTest::addRow("%s, Ctrl+Shift+Z", name)
                << start << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::ShiftModifier);
        }
    }

    void commandIsUndoneAndRedoneAtOnce() {
        QFETCH(Start, start);
        QFETCH(int, redoKey);
        QFETCH(int, redoModifiers);
        Edit()->setText(u"key"_s);
        Memo()->setPlainText(kPlain);
        QPushButton* button = Button(u"Encrypt"_s);
        if (start == Start::ClickDecrypt || start == Start::EnterOnDecrypt || start == Start::DecryptAnyway) {
            button->click();
            Memo()->setPlainText(Text());  // the ciphertext, with no Undo step
            button = Button(u"Decrypt"_s);
        }
        // The key is changed only now, after the text was encrypted with "key", so that decryption
        // meets a key that does not fit. The answer to the question has to be in place before the
        // button is pressed.
        if (start == Start::DecryptAnyway) {
            Edit()->setText(u"wrong"_s);
            boxes->proceedAnswer = true;
        }
        // Taken after all the preparation: the plain text for Encrypt, the ciphertext for Decrypt.
        const QString before = Text();

        if (start == Start::SpaceOnEncrypt || start == Start::ReturnOnEncrypt || start == Start::EnterOnDecrypt) {
            // The key as pressed on the focused button; Space presses it on
            // its release, Return and Enter at once.
            button->setFocus();
            const Qt::Key key = start == Start::SpaceOnEncrypt    ? Qt::Key_Space
                                : start == Start::ReturnOnEncrypt ? Qt::Key_Return
                                                                  : Qt::Key_Enter;
            QTest::keyClick(button, key, start == Start::EnterOnDecrypt ? Qt::KeypadModifier : Qt::NoModifier);
        } else {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        // The focus is still on the button, so the Ctrl+Z below arrives there and not in the text
        // area.
        QCOMPARE(QApplication::focusWidget(), button);
        // The bool becomes the expected count: one question for DecryptAnyway, none for the other
        // starts.
        QCOMPARE(boxes->questions.size(), std::size_t{start == Start::DecryptAnyway});
        QVERIFY(boxes->errors.empty());
        const QString after = Text();
        // Without a real change, the comparisons of text after Undo and Redo would hold even if
        // neither did anything.
        QVERIFY(after != before);

        Press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Text(), before);
        Press(Qt::Key(redoKey), Qt::KeyboardModifiers(redoModifiers));
        QCOMPARE(Text(), after);
        Press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Text(), before);
        // One Undo used up the whole history, so the command was a single step with nothing before
        // it.
        QVERIFY(!Memo()->document()->isUndoAvailable());
        QCOMPARE(Edit()->text(), start == Start::DecryptAnyway ? u"wrong"_s : u"key"_s);
    }

    // A command takes every earlier version of the text out of the undo
    // history, so that it holds at most one besides the text shown; typing
    // after the command stays undoable, and then the command.
    void historyKeepsOneVersionBeforeTheLastCommand() {
        Edit()->setText(u"key"_s);
        Memo()->setPlainText(kPlain);
        Memo()->setFocus();
        Memo()->moveCursor(QTextCursor::End);
        QTest::keyClicks(Memo(), u"typed"_s);
        const QString typed = Text();
        // Unlike a mouse click, click() does not itself move the focus to the button.
        Button(u"Encrypt"_s)->click();
        const QString cipher = Text();
        Button(u"Decrypt"_s)->click();
        QCOMPARE(Text(), typed);
        Press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Text(), cipher);
        // The text went from kPlain to typed, cipher and typed again, yet only cipher can be
        // reached: Decrypt dropped the steps of the typing and of Encrypt.
        QVERIFY(!Memo()->document()->isUndoAvailable());
        Press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Text(), typed);

        Memo()->setFocus();
        Memo()->moveCursor(QTextCursor::End);
        // The "!" must become a step of its own. If it merged with the command's step, the first
        // Ctrl+Z below would go straight to cipher.
        QTest::keyClicks(Memo(), u"!"_s);
        Press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Text(), typed);
        Press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Text(), cipher);
        QVERIFY(!Memo()->document()->isUndoAvailable());
    }

    void textAreaRedoesWithEitherKey_data() {
        QTest::addColumn<int>("redoKey");
        QTest::addColumn<int>("redoModifiers");
        QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+Shift+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::ShiftModifier);
    }

    void textAreaRedoesWithEitherKey() {
        QFETCH(int, redoKey);
        QFETCH(int, redoModifiers);
        Memo()->setFocus();
        QTest::keyClicks(Memo(), u"typed"_s);
        Press(Qt::Key_Z, Qt::ControlModifier);
        // One Ctrl+Z removes all five letters, because characters typed in a row form one undo
        // step.
        QCOMPARE(Text(), QString());
        Press(Qt::Key(redoKey), Qt::KeyboardModifiers(redoModifiers));
        QCOMPARE(Text(), u"typed"_s);
    }

    void keyBoxUndoesTheKeyNotTheText_data() {
        QTest::addColumn<int>("redoKey");
        QTest::addColumn<int>("redoModifiers");
        QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+Shift+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::ShiftModifier);
    }

    void keyBoxUndoesTheKeyNotTheText() {
        QFETCH(int, redoKey);
        QFETCH(int, redoModifiers);
        Edit()->setText(u"key"_s);
        Memo()->setPlainText(kPlain);
        Button(u"Encrypt"_s)->click();
        const QString cipher = Text();
        form->RevealKeyAction()->trigger();  // a masked box undoes by clearing
        Edit()->setFocus();
        // Puts the cursor at the end with nothing selected, so that the "s" is added to "key" and
        // does not replace it.
        Edit()->end(false);
        QTest::keyClicks(Edit(), u"s"_s);
        QCOMPARE(Edit()->text(), u"keys"_s);

        Press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Edit()->text(), u"key"_s);
        QCOMPARE(Text(), cipher);
        Press(Qt::Key(redoKey), Qt::KeyboardModifiers(redoModifiers));
        QCOMPARE(Edit()->text(), u"keys"_s);
        QCOMPARE(Text(), cipher);
        // The command's step is still waiting in the text area and nothing there can be redone, so
        // neither shortcut reached its history.
        QVERIFY(Memo()->document()->isUndoAvailable());
        QVERIFY(!Memo()->document()->isRedoAvailable());
    }

    // Here the key is not revealed, so Ctrl+Z empties the box where the revealed one goes back
    // from "keys" to "key". The ciphertext must stay as it is in both cases.
    void maskedKeyBoxUndoesByClearing() {
        Edit()->setText(u"key"_s);
        Memo()->setPlainText(kPlain);
        Button(u"Encrypt"_s)->click();
        const QString cipher = Text();
        Edit()->setFocus();
        Edit()->end(false);
        QTest::keyClicks(Edit(), u"s"_s);
        Press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Edit()->text(), QString());
        QCOMPARE(Text(), cipher);
    }
};

QTEST_MAIN(UndoTest)
#include "undo_test.moc"
