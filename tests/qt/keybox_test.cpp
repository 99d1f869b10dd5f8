// The key box takes a key as the program's earlier one-line box did: a paste
// or a drop brings in the text before the first line break only, in place of
// the selection and as one Undo step of the box, so that a key copied with its
// line break is the key without it.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QTextDocument>
#include <QtTest>

#include <memory>
#include <string>

#include "qt/appinfo.h"
#include "cipher/blowfish.h"
#include "platform/qt/codepage.h"
#include "commands/commands.h"
#include "qt/mainform.h"
#include "window_driver.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The ways a text gets into the key box besides typing.
enum class Way { CtrlV, ShiftInsert, MenuPaste, Drop };

}  // namespace

Q_DECLARE_METATYPE(Way)

class KeyBoxTest : public QObject, varnel::test::WindowDriver {
    Q_OBJECT

private:
    // Brings text into the key box the given way, at the cursor.
    void Bring(Way way, const QString& text) {
        switch (way) {
        case Way::CtrlV:
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(Edit(), Qt::Key_V, Qt::ControlModifier);
            break;
        case Way::ShiftInsert:
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(Edit(), Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case Way::MenuPaste: {
            QGuiApplication::clipboard()->setText(text);
            const std::unique_ptr<QMenu> menu = form->CreateKeyContextMenu();
            QAction* paste = nullptr;
            for (QAction* action : menu->actions())
                if (action->text().startsWith(QLineEdit::tr("&Paste"))) paste = action;
            QVERIFY(paste != nullptr);
            QVERIFY(paste->isEnabled());
            paste->trigger();
            break;
        }
        case Way::Drop: {
            QMimeData data;
            data.setText(text);
            // At the right end of the box: after the text it holds.
            const QPoint at(Edit()->width() - 30, Edit()->height() / 2);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(Edit(), &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(Edit(), &drop);
            QVERIFY(drop.isAccepted());
            break;
        }
        }
    }

private slots:
    void initTestCase() { varnel::qt::DescribeApplication(); }

    void init() {
        QVERIFY(OpenActive());
        Edit()->setFocus();
    }

    void cleanup() {
        QVERIFY(Close());
        QGuiApplication::clipboard()->clear();
    }

    void broughtInKeyEndsAtTheFirstLineBreak_data() {
        QTest::addColumn<Way>("way");
        QTest::addColumn<QString>("brought");
        QTest::addColumn<QString>("key");
        const struct {
            const char* name;
            Way way;
        } ways[] = {
            {"Ctrl+V", Way::CtrlV}, {"Shift+Insert", Way::ShiftInsert}, {"menu", Way::MenuPaste}, {"drop", Way::Drop}};
        for (const auto& [name, way] : ways) {
            QTest::addRow("%s, line feed at the end", name) << way << u"secret\n"_s << u"secret"_s;
            QTest::addRow("%s, CR LF and more", name) << way << u"secret\r\nmore"_s << u"secret"_s;
            QTest::addRow("%s, lone CR", name) << way << u"secret\rmore"_s << u"secret"_s;
            QTest::addRow("%s, line break first", name) << way << u"\nsecret"_s << QString();
            QTest::addRow("%s, tab kept", name) << way << u"sec\tret\n"_s << u"sec\tret"_s;
            QTest::addRow("%s, Thai", name) << way << u"กุญแจ\r\n"_s << u"กุญแจ"_s;
        }
    }

    void broughtInKeyEndsAtTheFirstLineBreak() {
        QFETCH(Way, way);
        QFETCH(QString, brought);
        QFETCH(QString, key);
        Bring(way, brought);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(Edit()->text(), key);

        // Encrypt uses exactly that key; an empty one is refused.
        Memo()->setPlainText(u"hello"_s);
        QTest::mouseClick(form->findChild<QPushButton*>(u"Encrypt"_s), Qt::LeftButton);
        if (key.isEmpty()) {
            QCOMPARE(boxes->errors.size(), std::size_t{1});
            QCOMPARE(boxes->errors[0].text, u"Blowfish: Key must be between 1 and 56 bytes."_s);
            QCOMPARE(Text(), u"hello"_s);
        } else {
            QVERIFY(boxes->errors.empty());
            QCOMPARE(Text(), Encrypted(key, u"hello"_s));
        }
    }

    void pasteGoesAtTheCursorAsOneUndoStep_data() {
        QTest::addColumn<Way>("way");
        QTest::newRow("Ctrl+V") << Way::CtrlV;
        QTest::newRow("menu") << Way::MenuPaste;
    }

    void pasteGoesAtTheCursorAsOneUndoStep() {
        QFETCH(Way, way);
        form->RevealKeyAction()->trigger();  // a masked box undoes by clearing
        QTest::keyClicks(Edit(), u"ab"_s);
        Bring(way, u"cd\nef"_s);
        QTest::keyClicks(Edit(), u"gh"_s);
        QCOMPARE(Edit()->text(), u"abcdgh"_s);
        Edit()->undo();
        QCOMPARE(Edit()->text(), u"abcd"_s);
        Edit()->undo();
        QCOMPARE(Edit()->text(), u"ab"_s);
        Edit()->redo();
        QCOMPARE(Edit()->text(), u"abcd"_s);
    }

    void pasteReplacesTheSelection_data() {
        QTest::addColumn<Way>("way");
        QTest::addColumn<QString>("brought");
        QTest::addColumn<QString>("key");
        QTest::newRow("Ctrl+V") << Way::CtrlV << u"XY\r\nZ"_s << u"abXYef"_s;
        QTest::newRow("menu") << Way::MenuPaste << u"XY\nZ"_s << u"abXYef"_s;
        QTest::newRow("Ctrl+V, line break first") << Way::CtrlV << u"\nXY"_s << u"abef"_s;
    }

    void pasteReplacesTheSelection() {
        QFETCH(Way, way);
        QFETCH(QString, brought);
        QFETCH(QString, key);
        form->RevealKeyAction()->trigger();
        QTest::keyClicks(Edit(), u"abcdef"_s);
        Edit()->setSelection(2, 2);
        Bring(way, brought);
        QCOMPARE(Edit()->text(), key);
        QVERIFY(!Edit()->hasSelectedText());
        QCOMPARE(Edit()->cursorPosition(), 2 + key.size() - 4);
        Edit()->undo();
        QCOMPARE(Edit()->text(), u"abcdef"_s);
    }

    // A file or a link dropped on the key box is refused: its address,
    // "file:///...", would become the key.
    void droppedFileOrLinkIsRefused_data() {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        QTest::newRow("a file") << QList<QUrl>{QUrl::fromLocalFile(u"/tmp/secret.txt"_s)}
                                << u"file:///tmp/secret.txt\n"_s;
        QTest::newRow("two files") << QList<QUrl>{QUrl::fromLocalFile(u"/tmp/a"_s), QUrl::fromLocalFile(u"/tmp/b"_s)}
                                   << u"file:///tmp/a\nfile:///tmp/b"_s;
        QTest::newRow("a link, no text") << QList<QUrl>{QUrl(u"https://example.org/"_s)} << QString();
    }

    void droppedFileOrLinkIsRefused() {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        QTest::keyClicks(Edit(), u"key"_s);
        QMimeData data;
        data.setUrls(urls);
        if (!text.isEmpty()) data.setText(text);
        const QPoint at(Edit()->width() - 30, Edit()->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Edit(), &enter);
        QVERIFY(!enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Edit(), &move);
        QVERIFY(!move.isAccepted());
        QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Edit(), &drop);
        QVERIFY(!drop.isAccepted());
        QCOMPARE(Edit()->text(), u"key"_s);
    }

    // A key combination with Alt or Ctrl never types its letter into the
    // masked key, where nobody would see it; AltGr, which Windows reports as
    // Ctrl+Alt and which types characters such as @ on many layouts, does.
    void altOrCtrlCombinationTypesNothing_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        QTest::newRow("Alt+X") << int(Qt::Key_X) << int(Qt::AltModifier) << u"x"_s << QString();
        QTest::newRow("Alt+Shift+X") << int(Qt::Key_X) << int(Qt::AltModifier | Qt::ShiftModifier) << u"X"_s
                                     << QString();
        QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << int(Qt::ControlModifier) << u"q"_s << QString();
        QTest::newRow("Alt+1") << int(Qt::Key_1) << int(Qt::AltModifier) << u"1"_s << QString();
        QTest::newRow("AltGr+Q as Ctrl+Alt")
            << int(Qt::Key_At) << int(Qt::ControlModifier | Qt::AltModifier) << u"@"_s << u"@"_s;
        QTest::newRow("AltGr+Q as a level-three key")
            << int(Qt::Key_At) << int(Qt::GroupSwitchModifier) << u"@"_s << u"@"_s;
        QTest::newRow("plain x") << int(Qt::Key_X) << int(Qt::NoModifier) << u"x"_s << u"x"_s;
    }

    void altOrCtrlCombinationTypesNothing() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QTest::keyClicks(Edit(), u"key"_s);
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        QApplication::sendEvent(Edit(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers), text);
        QApplication::sendEvent(Edit(), &release);
        QCOMPARE(Edit()->text(), u"key"_s + typed);
    }

    // The same as the keyboard sends them: the window's mnemonics take
    // Alt+E, Alt+D and Alt+K; no letter reaches the key either way.
    void mnemonicsRunTheCommandsAndTypeNothing_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("changesText");
        QTest::newRow("Alt+E") << int(Qt::Key_E) << true;
        QTest::newRow("Alt+D") << int(Qt::Key_D) << true;
        QTest::newRow("Alt+K") << int(Qt::Key_K) << false;
        QTest::newRow("Alt+X") << int(Qt::Key_X) << false;
    }

    void mnemonicsRunTheCommandsAndTypeNothing() {
        QFETCH(int, key);
        QFETCH(bool, changesText);
        QTest::keyClicks(Edit(), u"key"_s);
        const QString plain = u"hello"_s;
        Memo()->setPlainText(key == Qt::Key_D ? Encrypted(u"key"_s, plain) : plain);
        const QString before = Text();
        QTest::keyClick(Edit(), Qt::Key(key), Qt::AltModifier);
        // A button's mnemonic presses it visibly: the click comes a moment later.
        if (changesText) QTRY_VERIFY(Text() != before);
        QVERIFY(NoBoxes());
        QCOMPARE(Text() != before, changesText);
        if (key == Qt::Key_E) QCOMPARE(Text(), Encrypted(u"key"_s, plain));
        if (key == Qt::Key_D) QCOMPARE(Text(), plain);
        QCOMPARE(Edit()->text(), u"key"_s);

        // From the text area too, where Alt+K goes to the key box.
        Memo()->setFocus();
        QTest::keyClick(Memo(), Qt::Key_K, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Edit()));
    }
};

QTEST_MAIN(KeyBoxTest)
#include "keybox_test.moc"
