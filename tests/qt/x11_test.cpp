// The window on a real X server (run_on_xvfb.sh), for what the offscreen
// platform lacks:
//   - the key never reaches the X primary selection, however it is selected
//     while shown, and masking it again or closing the window takes back a
//     selection of the program's that holds it;
//   - a middle click pastes the first line of the primary selection into
//     the key box, and a paste of nothing into the text area does nothing;
//   - the window manager's request to close the window, which Qt drops while
//     the progress dialog blocks the window, cancels the command and closes it.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProgressDialog>
#include <QScreen>
#include <QTextDocument>
#include <QWindow>
#include <QtTest>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

#include "qt/appinfo.h"
#include "qt/mainform.h"
#include "window_driver.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kKey = u"my secret key"_s;

enum class Selecting { DoubleClick, TripleClick, MouseDrag, ShiftEnd, CtrlA, MenuSelectAll };

xcb_connection_t* Connection() { return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection(); }

xcb_atom_t Atom(const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(Connection(), 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(Connection(), cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Sends window the request that a window manager sends when the user closes
// it, and waits until the server has sent it on: the program reads it at the
// next pass of its event loop.
void RequestClose(const QWindow& window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window.winId());
    event.type = Atom("WM_PROTOCOLS");
    event.data.data32[0] = Atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(Connection(), 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> sync(
        xcb_get_input_focus_reply(Connection(), xcb_get_input_focus(Connection()), nullptr), &std::free);
}

// Lines enough for the command to let events through a few times.
QString ManyLines() {
    QString text;
    for (int i = 0; i < 12000; ++i) text += u"line %1 บรรทัด\n"_s.arg(i);
    return text;
}

// What the progress dialog showed after each piece of a replacement.
struct PieceSeen {
    bool exposed = false;  // shown on the screen
    bool painted = false;  // with its own background, not an empty window
    QString label;
    int value = 0;
    int maximum = 0;
};

const QWidget* watchedWindow = nullptr;
std::vector<PieceSeen> seenPieces;

void NotePiece(std::size_t, std::size_t) {
    PieceSeen seen;
    const auto* dialog = watchedWindow->findChild<QProgressDialog*>(u"Progress"_s);
    if (dialog != nullptr && dialog->isVisible() && dialog->windowHandle() != nullptr) {
        seen.exposed = dialog->windowHandle()->isExposed();
        // What the X server holds for the window, only once: a window that
        // was never painted holds no background of the dialog's.
        if (seenPieces.empty()) {
            const QImage image = dialog->screen()->grabWindow(dialog->winId()).toImage();
            seen.painted = !image.isNull() && image.pixelColor(2, 2) == dialog->palette().color(QPalette::Window);
        }
        seen.label = dialog->labelText();
        seen.value = dialog->value();
        seen.maximum = dialog->maximum();
    }
    seenPieces.push_back(seen);
}

}  // namespace

Q_DECLARE_METATYPE(Selecting)

class X11Test : public QObject, varnel::test::WindowDriver {
    Q_OBJECT

private:
    static QClipboard* Clipboard() { return QGuiApplication::clipboard(); }

    // What xclip reads from the clipboard with those arguments. The event
    // loop runs meanwhile: this program serves what xclip asks for.
    static QString ReadWithXclip(const QStringList& arguments) {
        QProcess xclip;
        xclip.start(u"timeout"_s,
                    QStringList{u"10"_s, u"xclip"_s, u"-selection"_s, u"clipboard"_s, u"-o"_s} + arguments);
        if (!xclip.waitForStarted()) return u"xclip did not start"_s;
        QDeadlineTimer deadline(15000);
        while (xclip.state() != QProcess::NotRunning && !deadline.hasExpired()) QTest::qWait(10);
        return QString::fromUtf8(xclip.readAllStandardOutput());
    }

    // What the primary selection holds as any program reads it, this one too.
    static QString Primary() { return Clipboard()->text(QClipboard::Selection); }

    void Select(Selecting how) {
        QLineEdit* edit = Edit();
        const QPoint word(12, edit->height() / 2);  // on "my"
        switch (how) {
        case Selecting::DoubleClick:
            // As the window system sends it: press, release, press, double click, release.
            QTest::mouseClick(edit, Qt::LeftButton, {}, word);
            QTest::mouseDClick(edit, Qt::LeftButton, {}, word);
            QTest::mouseRelease(edit, Qt::LeftButton, {}, word);
            break;
        case Selecting::TripleClick:
            QTest::mouseClick(edit, Qt::LeftButton, {}, word);
            QTest::mouseDClick(edit, Qt::LeftButton, {}, word);
            QTest::mouseRelease(edit, Qt::LeftButton, {}, word);
            QTest::mouseClick(edit, Qt::LeftButton, {}, word);
            break;
        case Selecting::MouseDrag:
            QTest::mousePress(edit, Qt::LeftButton, {}, QPoint(2, edit->height() / 2));
            QTest::mouseMove(edit, QPoint(edit->width() - 40, edit->height() / 2));
            QTest::mouseRelease(edit, Qt::LeftButton, {}, QPoint(edit->width() - 40, edit->height() / 2));
            break;
        case Selecting::ShiftEnd:
            edit->home(false);
            QTest::keyClick(edit, Qt::Key_End, Qt::ShiftModifier);
            break;
        case Selecting::CtrlA:
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            break;
        case Selecting::MenuSelectAll: {
            const std::unique_ptr<QMenu> menu = form->CreateKeyContextMenu();
            for (QAction* action : menu->actions())
                if (action->text().startsWith(QLineEdit::tr("Select All"))) action->trigger();
            break;
        }
        }
    }

private slots:
    void initTestCase() {
        varnel::qt::DescribeApplication();
        QVERIFY2(QGuiApplication::platformName() == u"xcb"_s, "run on X11: run_on_xvfb.sh");
        QVERIFY(Clipboard()->supportsSelection());
    }

    void init() {
        QVERIFY(OpenActive());
        Clipboard()->clear(QClipboard::Selection);
    }

    void cleanup() {
        QVERIFY(Close());
        Clipboard()->clear(QClipboard::Selection);
    }

    void shownKeyNeverReachesThePrimarySelection_data() {
        QTest::addColumn<Selecting>("how");
        QTest::newRow("double click") << Selecting::DoubleClick;
        QTest::newRow("triple click") << Selecting::TripleClick;
        QTest::newRow("mouse drag") << Selecting::MouseDrag;
        QTest::newRow("Shift+End") << Selecting::ShiftEnd;
        QTest::newRow("Ctrl+A") << Selecting::CtrlA;
        QTest::newRow("menu Select All") << Selecting::MenuSelectAll;
    }

    void shownKeyNeverReachesThePrimarySelection() {
        QFETCH(Selecting, how);
        Edit()->setFocus();
        QTest::keyClicks(Edit(), kKey);
        form->RevealKeyAction()->trigger();
        QCOMPARE(Edit()->echoMode(), QLineEdit::Normal);

        Select(how);
        QVERIFY(Edit()->hasSelectedText());
        const QString selected = Edit()->selectedText();
        QVERIFY(!Primary().contains(selected));
        QVERIFY(!Clipboard()->ownsSelection());

        // Masked again and pasted with the middle button into the text area.
        form->RevealKeyAction()->trigger();
        QTest::mouseClick(Memo()->viewport(), Qt::MiddleButton, {}, QPoint(20, 20));
        QVERIFY(!Text().contains(selected));
        QCOMPARE(Edit()->text(), kKey);
    }

    // The shown key copied or cut, by a key or the context menu: the
    // clipboard takes it with the hint that keeps it out of clipboard
    // managers' history, as a copy of plaintext carries; the primary
    // selection does not take it. What another program sees, through xclip.
    void copyOfTheShownKeyCarriesThePasswordManagerHint_data() {
        QTest::addColumn<QString>("keys");      // pressed, if any
        QTest::addColumn<QString>("menuItem");  // else the context menu's item
        QTest::addColumn<bool>("cut");
        QTest::newRow("Ctrl+C") << u"Ctrl+C"_s << QString() << false;
        QTest::newRow("Ctrl+Insert") << u"Ctrl+Ins"_s << QString() << false;
        QTest::newRow("menu Copy") << QString() << u"&Copy"_s << false;
        QTest::newRow("Ctrl+X") << u"Ctrl+X"_s << QString() << true;
        QTest::newRow("Shift+Delete") << u"Shift+Del"_s << QString() << true;
        QTest::newRow("menu Cut") << QString() << u"Cu&t"_s << true;
    }

    void copyOfTheShownKeyCarriesThePasswordManagerHint() {
        QFETCH(QString, keys);
        QFETCH(QString, menuItem);
        QFETCH(bool, cut);
        Edit()->setFocus();
        QTest::keyClicks(Edit(), kKey);
        form->RevealKeyAction()->trigger();
        QTest::keyClick(Edit(), Qt::Key_A, Qt::ControlModifier);
        if (keys.isEmpty()) {
            const std::unique_ptr<QMenu> menu = form->CreateKeyContextMenu();
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions())
                if (action->text().startsWith(QLineEdit::tr(qPrintable(menuItem)))) chosen = action;
            QVERIFY(chosen != nullptr);
            chosen->trigger();
        } else {
            QTest::keySequence(Edit(), QKeySequence(keys));
        }
        QCOMPARE(Edit()->text(), cut ? QString() : kKey);
        QVERIFY(Clipboard()->ownsClipboard());
        const QString targets = ReadWithXclip({u"-t"_s, u"TARGETS"_s});
        QVERIFY2(targets.contains(u"x-kde-passwordManagerHint"_s), qPrintable(targets));
        QCOMPARE(ReadWithXclip({u"-t"_s, u"x-kde-passwordManagerHint"_s}), u"secret"_s);
        QCOMPARE(ReadWithXclip({u"-t"_s, u"UTF8_STRING"_s}), kKey);
        QVERIFY(!Primary().contains(kKey));
        Clipboard()->clear(QClipboard::Clipboard);
    }

    void maskingOrClosingTakesBackASelectionHoldingTheKey_data() {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<bool>("close");
        QTest::addColumn<bool>("takenBack");
        QTest::newRow("the key, masked") << kKey << false << true;
        QTest::newRow("part of the key, masked") << u"secret"_s << false << true;
        QTest::newRow("text with the key, masked") << u"the key: "_s + kKey << false << true;
        QTest::newRow("other text, masked") << u"other text"_s << false << false;
        QTest::newRow("the key, window closed") << kKey << true << true;
        // Closing gives up any selection of the program's, whatever it holds.
        QTest::newRow("other text, window closed") << u"other text"_s << true << true;
    }

    void maskingOrClosingTakesBackASelectionHoldingTheKey() {
        QFETCH(QString, selection);
        QFETCH(bool, close);
        QFETCH(bool, takenBack);
        Edit()->setText(kKey);
        form->RevealKeyAction()->trigger();
        // Selected in the text area, say: the program owns the selection.
        Clipboard()->setText(selection, QClipboard::Selection);
        QVERIFY(Clipboard()->ownsSelection());
        if (close)
            QVERIFY(form->close());
        else
            form->RevealKeyAction()->trigger();
        QCOMPARE(Clipboard()->ownsSelection(), !takenBack);
        QCOMPARE(Primary(), takenBack ? QString() : selection);
    }

    // Masking the key asks the text area's selection whether it holds the
    // key without having it turned into every format that it offers (HTML
    // and OpenDocument on the whole selection took seconds); the formats
    // that it has made are those that QMimeData itself holds.
    void maskingLeavesTheTextAreasSelectionUnconverted_data() {
        QTest::addColumn<bool>("holdsKey");
        QTest::newRow("text without the key") << false;
        QTest::newRow("text with the key") << true;
    }

    void maskingLeavesTheTextAreasSelectionUnconverted() {
        QFETCH(bool, holdsKey);
        QString text = ManyLines();
        if (holdsKey) text += u"the key: "_s + kKey;
        Memo()->setPlainText(text);
        Memo()->setFocus();
        QTest::keyClick(Memo(), Qt::Key_A, Qt::ControlModifier);
        QVERIFY(Clipboard()->ownsSelection());
        const QMimeData* offered = Clipboard()->mimeData(QClipboard::Selection);
        QVERIFY(offered->QMimeData::formats().isEmpty());

        Edit()->setText(kKey);
        form->RevealKeyAction()->trigger();
        form->RevealKeyAction()->trigger();
        QCOMPARE(Clipboard()->ownsSelection(), !holdsKey);
        if (holdsKey) return;
        QCOMPARE(Clipboard()->mimeData(QClipboard::Selection), offered);
        QVERIFY(offered->QMimeData::formats().isEmpty());
        QCOMPARE(Primary(), text);
    }

    void middleClickPastesTheFirstLine_data() {
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("key");
        QTest::newRow("line feed") << u"secret\n"_s << u"secret"_s;
        QTest::newRow("CR LF and more") << u"secret\r\nmore"_s << u"secret"_s;
        QTest::newRow("line break first") << u"\nsecret"_s << QString();
    }

    void middleClickPastesTheFirstLine() {
        QFETCH(QString, primary);
        QFETCH(QString, key);
        Clipboard()->setText(primary, QClipboard::Selection);
        QTest::mouseClick(Edit(), Qt::MiddleButton, {}, QPoint(10, Edit()->height() / 2));
        QCOMPARE(Edit()->text(), key);
    }

    void pastingNothingIntoTheTextArea_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("middle click") << int(Qt::MiddleButton) << 0 << 0;
        QTest::newRow("Ctrl+V") << 0 << int(Qt::Key_V) << int(Qt::ControlModifier);
        QTest::newRow("Shift+Insert") << 0 << int(Qt::Key_Insert) << int(Qt::ShiftModifier);
    }

    void pastingNothingIntoTheTextArea() {
        // Neither the clipboard nor the primary selection has an owner, as
        // after masking the key again.
        QFETCH(int, button);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Clipboard()->clear(QClipboard::Clipboard);
        Clipboard()->clear(QClipboard::Selection);
        Memo()->setPlainText(u"text"_s);
        Memo()->setFocus();
        if (button != 0)
            QTest::mouseClick(Memo()->viewport(), Qt::MouseButton(button), {}, QPoint(20, 20));
        else
            QTest::keyClick(Memo(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(Text(), u"text"_s);
    }

    // Text selected in the text area is the program's primary selection; a
    // command that replaces the text gives it up, so that neither the
    // plaintext nor the ciphertext it replaced stays readable there.
    void commandGivesUpTheSelectionOfTheTextItReplaced_data() {
        QTest::addColumn<bool>("decrypt");
        QTest::newRow("plaintext, Encrypt") << false;
        QTest::newRow("ciphertext, Decrypt") << true;
    }

    void commandGivesUpTheSelectionOfTheTextItReplaced() {
        QFETCH(bool, decrypt);
        const QString plain = u"the plaintext\nสวัสดี"_s;
        Edit()->setText(kKey);
        Memo()->setPlainText(decrypt ? Encrypted(kKey, plain) : plain);
        const QString replaced = Text();
        Memo()->setFocus();
        QTest::keyClick(Memo(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(Primary(), replaced);

        decrypt ? Decrypt() : Encrypt();
        QVERIFY(NoBoxes());
        QVERIFY(Text() != replaced);
        QVERIFY(!Clipboard()->ownsSelection());
        QVERIFY(!Primary().contains(u"the"_s));
        // Selected again, the new text is the selection.
        QTest::keyClick(Memo(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(Primary(), Text());
    }

    void closingGivesUpTheSelectionAndTheClipboard() {
        Memo()->setPlainText(u"copied text"_s);
        Memo()->setFocus();
        QTest::keyClick(Memo(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Memo(), Qt::Key_C, Qt::ControlModifier);
        QVERIFY(Clipboard()->ownsSelection());
        QVERIFY(Clipboard()->ownsClipboard());
        QVERIFY(form->close());
        QVERIFY(!Clipboard()->ownsSelection());
        QVERIFY(!Clipboard()->ownsClipboard());
        QCOMPARE(Primary(), QString());
        QCOMPARE(Clipboard()->text(QClipboard::Clipboard), QString());
    }

    // The progress dialog is on the screen and painted before the text is
    // replaced, and its bar moves with each piece that goes in.
    void replacementShowsAPaintedDialogWhoseBarMoves() {
        Edit()->setText(kKey);
        Memo()->setPlainText(ManyLines());
        form->SetProgressDelay(0ms);
        watchedWindow = form.get();
        seenPieces.clear();
        form->SetPieceHook(NotePiece);
        form->EncryptClick();
        QVERIFY(NoBoxes());
        QVERIFY(seenPieces.size() >= 4);
        QVERIFY(seenPieces.front().exposed);
        QVERIFY(seenPieces.front().painted);
        for (std::size_t i = 0; i < seenPieces.size(); ++i) {
            QCOMPARE(seenPieces[i].label, u"Replacing the text…"_s);
            QVERIFY(seenPieces[i].exposed);
            if (i > 0) QVERIFY2(seenPieces[i].value > seenPieces[i - 1].value, "the bar does not move");
        }
        QCOMPARE(seenPieces.back().value, seenPieces.back().maximum);
    }

    // A copy of decrypted text tells clipboard managers, as password
    // managers' copies do, to keep no history of it; a copy of ciphertext
    // needs no such hint. What another program sees: xclip's list of the
    // clipboard's targets and the hint's value.
    void copyOfDecryptedTextCarriesThePasswordManagerHint_data() {
        QTest::addColumn<bool>("decrypt");
        QTest::newRow("ciphertext after Encrypt") << false;
        QTest::newRow("plaintext after Decrypt") << true;
    }

    void copyOfDecryptedTextCarriesThePasswordManagerHint() {
        QFETCH(bool, decrypt);
        Edit()->setText(kKey);
        Memo()->setPlainText(u"the plaintext"_s);
        Encrypt();
        if (decrypt) Decrypt();
        QVERIFY(NoBoxes());
        Memo()->setFocus();
        QTest::keyClick(Memo(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Memo(), Qt::Key_C, Qt::ControlModifier);
        QVERIFY(Clipboard()->ownsClipboard());

        const QString targets = ReadWithXclip({u"-t"_s, u"TARGETS"_s});
        QVERIFY2(targets.contains(u"UTF8_STRING"_s), qPrintable(targets));
        QCOMPARE(targets.contains(u"x-kde-passwordManagerHint"_s), decrypt);
        if (decrypt) QCOMPARE(ReadWithXclip({u"-t"_s, u"x-kde-passwordManagerHint"_s}), u"secret"_s);
        QCOMPARE(ReadWithXclip({u"-t"_s, u"UTF8_STRING"_s}), Text());
        Clipboard()->clear(QClipboard::Clipboard);
    }

    void windowManagerCloseCancelsTheCommand_data() {
        QTest::addColumn<bool>("decrypt");
        QTest::newRow("Encrypt") << false;
        QTest::newRow("Decrypt") << true;
    }

    void windowManagerCloseCancelsTheCommand() {
        QFETCH(bool, decrypt);
        Edit()->setText(u"key"_s);
        Memo()->setPlainText(ManyLines());
        if (decrypt) {
            form->EncryptClick();
            Memo()->setPlainText(Text());  // no Undo step left
        }
        const QString before = Text();
        form->SetProgressDelay(0ms);
        // Sent before the command, read while its progress dialog blocks the window.
        RequestClose(*form->windowHandle());
        decrypt ? form->DecryptClick() : form->EncryptClick();
        QVERIFY(!form->isVisible());
        QVERIFY(Text() == before);
        QVERIFY(!Memo()->document()->isUndoAvailable());
        QVERIFY(boxes->errors.empty());
    }
};

QTEST_MAIN(X11Test)
#include "x11_test.moc"
