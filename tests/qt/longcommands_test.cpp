// Long commands through the window: the busy cursor while a command works and
// never over a box, the progress dialog, nothing else happening while it lets
// events through, Cancel, closing the window meanwhile, and results that
// showing progress does not change.
//
// The window shows its progress at once here (SetProgressDelay(0)), so that a
// text of some thousand lines is enough; a timer that fires whenever the
// command lets events through looks at the window meanwhile.

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "qt/appinfo.h"
#include "cipher/blowfish.h"
#include "platform/qt/codepage.h"
#include "commands/commands.h"
#include "qt/mainform.h"
#include "window_driver.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Lines enough for the command to report its progress a few times; every
// seventh one empty.
QString ManyLines() {
    QString text;
    for (int i = 0; i < 3 * static_cast<int>(varnel::app::kProgressLines); ++i) {
        if (i > 0) text += u'\n';
        if (i % 7 != 3) text += u"line %1 บรรทัด"_s.arg(i);
    }
    return text;
}

// Lines longer than the bytes after which the command reports, between empty
// lines and Windows line breaks, amid short lines that fill the text area's
// first and last page: the text area lays those out after every change, and a
// line of a quarter megabyte takes a good part of a second.
QString LongLines() {
    const QString line = u"ยาว long "_s.repeated(static_cast<int>(varnel::app::kProgressBytes / 9 + 100));
    const QString page = u"short\n"_s.repeated(60);
    return page + line + u"\n\n"_s + line + u"\r\n"_s + line + u"\n"_s + page;
}

// When a test closes the window during a command.
enum class CloseAt { Converting, Asking, ReplacingBegins, ReplacingDone };

// How: as a program closes a widget or a window, or as the window system asks
// to close a window: Qt's Wayland plugin so delivers the close button of the
// window decoration that it draws (Weston, GNOME), and Qt drops that request
// for a window that a modal dialog blocks.
enum class CloseBy { Widget, Window, WindowSystem };

// What the window showed while a command let events through.
struct Seen {
    int passes = 0;          // times events went through
    QStringList labels;      // the progress dialog's texts, in order
    bool busyCursor = true;  // the busy cursor at every pass
};

}  // namespace

Q_DECLARE_METATYPE(CloseAt)
Q_DECLARE_METATYPE(CloseBy)

class LongCommandsTest : public QObject, varnel::test::WindowDriver {
    Q_OBJECT

private:
    QProgressDialog* Progress() { return form->findChild<QProgressDialog*>(u"Progress"_s); }

    // A click and a key press as the window system delivers them, so that
    // they meet the modal dialog as a user's would.
    void ClickOnWindow(const QString& button) {
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, Button(button)->geometry().center());
    }
    void TypeOnWindow(Qt::Key key) { QTest::keyClick(form->windowHandle(), key); }

    // Runs the command; whenever it lets events through, notes what the window
    // shows and, the first time, calls during.
    Seen RunWatching(void (varnel::qt::MainWindow::*command)(), const std::function<void()>& during = {}) {
        Seen seen;
        QTimer pass;
        pass.setInterval(0);
        connect(&pass, &QTimer::timeout, this, [&] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            seen.busyCursor = seen.busyCursor && cursor != nullptr && cursor->shape() == Qt::WaitCursor;
            if (const QProgressDialog* dialog = Progress(); dialog != nullptr && dialog->isVisible())
                if (seen.labels.isEmpty() || seen.labels.back() != dialog->labelText())
                    seen.labels << dialog->labelText();
            if (seen.passes++ == 0 && during) during();
        });
        pass.start();
        (form.get()->*command)();
        pass.stop();
        return seen;
    }

    // The command with its progress held off.
    void RunQuietly(void (varnel::qt::MainWindow::*command)()) {
        form->SetProgressDelay(1h);
        (form.get()->*command)();
        form->SetProgressDelay(0ms);
    }

private slots:
    void initTestCase() { varnel::qt::DescribeApplication(); }

    void init() {
        QVERIFY(Open());
        form->SetProgressDelay(0ms);
    }

    void cleanup() {
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        QVERIFY(!boxes->busyCursorOverABox);
        QVERIFY(Progress() == nullptr);
        QVERIFY(Close());
    }

    void progressShowsWhatTheCommandDoes_data() {
        QTest::addColumn<bool>("decrypt");
        QTest::addColumn<QString>("working");
        QTest::newRow("Encrypt") << false << u"Encrypting the text…"_s;
        QTest::newRow("Decrypt") << true << u"Decrypting the text…"_s;
    }

    void progressShowsWhatTheCommandDoes() {
        QFETCH(bool, decrypt);
        QFETCH(QString, working);
        SetKey(u"key"_s);
        SetText(ManyLines());
        if (decrypt) RunQuietly(&varnel::qt::MainWindow::EncryptClick);
        const Seen seen =
            RunWatching(decrypt ? &varnel::qt::MainWindow::DecryptClick : &varnel::qt::MainWindow::EncryptClick);
        QCOMPARE(seen.labels, QStringList({working, u"Replacing the text…"_s}));
        QVERIFY(seen.busyCursor);
        if (decrypt) QCOMPARE(Text(), ManyLines());
    }

    // A text that converts at once and goes into the text area slowly: the
    // dialog saying so shows once the delay has passed during the
    // replacement, and moves its bar there.
    void slowReplacementShowsItsProgressAtTheDelay() {
        form->SetProgressDelay(300ms);
        SetKey(u"key"_s);
        SetText(u"%1\n"_s.arg(QString(60, u'x')).repeated(4000));
        QStringList seenLabels;
        QList<int> seenValues;
        form->SetPieceHook([&](std::size_t, std::size_t) {
            QThread::msleep(120);
            if (const QProgressDialog* dialog = Progress(); dialog != nullptr && dialog->isVisible()) {
                seenLabels << dialog->labelText();
                seenValues << dialog->findChild<QProgressBar*>()->value();
            }
        });
        form->EncryptClick();
        form->SetPieceHook({});
        QVERIFY(!seenLabels.isEmpty());
        QCOMPARE(seenLabels.front(), u"Replacing the text…"_s);
        QVERIFY(seenValues.back() > seenValues.front());
    }

    void shortCommandLetsNoEventsThrough() {
        form->SetProgressDelay(500ms);
        SetKey(u"key"_s);
        SetText(u"a few\nshort lines"_s);
        QCOMPARE(RunWatching(&varnel::qt::MainWindow::EncryptClick).passes, 0);
    }

    void nothingElseHappensDuringACommand() {
        const QString plain = ManyLines();
        SetKey(u"key"_s);
        SetText(plain);
        Memo()->setFocus();
        const Seen seen = RunWatching(&varnel::qt::MainWindow::EncryptClick, [this] {
            // Attached to the window, above it, however the window system places it.
            QCOMPARE(Progress()->windowHandle()->transientParent(), form->windowHandle());
            ClickOnWindow(u"Encrypt"_s);
            ClickOnWindow(u"Decrypt"_s);
            TypeOnWindow(Qt::Key_X);
            form->EncryptClick();
            form->DecryptClick();
        });
        QVERIFY(seen.passes > 0);
        const QString cipher = Text();
        QVERIFY(cipher != plain);

        // One encryption, one Undo step, no typing.
        Memo()->document()->undo();
        QCOMPARE(Text(), plain);
        QVERIFY(!Memo()->document()->isUndoAvailable());
        Memo()->document()->redo();
        QCOMPARE(Text(), cipher);
        RunQuietly(&varnel::qt::MainWindow::DecryptClick);
        QCOMPARE(Text(), plain);
        QVERIFY(boxes->errors.empty());

        // The same click and key press outside a command do reach the window.
        form->SetProgressDelay(1h);
        ClickOnWindow(u"Encrypt"_s);
        QCOMPARE(Text(), cipher);
        Memo()->setFocus();
        TypeOnWindow(Qt::Key_X);
        QCOMPARE(Text(), u"x"_s + cipher);
    }

    void cancelLeavesTheTextAsItWas_data() {
        QTest::addColumn<bool>("decrypt");
        QTest::newRow("Encrypt") << false;
        QTest::newRow("Decrypt") << true;
    }

    void cancelLeavesTheTextAsItWas() {
        QFETCH(bool, decrypt);
        SetKey(u"key"_s);
        SetText(ManyLines());
        if (decrypt) {
            RunQuietly(&varnel::qt::MainWindow::EncryptClick);
            SetText(Text());  // no Undo step left
        }
        const QString before = Text();
        const Seen seen =
            RunWatching(decrypt ? &varnel::qt::MainWindow::DecryptClick : &varnel::qt::MainWindow::EncryptClick,
                        [this] { QTest::mouseClick(Progress()->findChild<QPushButton*>(), Qt::LeftButton); });
        QVERIFY(seen.passes > 0);
        QCOMPARE(seen.labels.size(), 1);  // never got to replacing
        QCOMPARE(Text(), before);
        QVERIFY(!Memo()->document()->isUndoAvailable());
        QVERIFY(boxes->errors.empty());
        QVERIFY(boxes->questions.empty());
    }

    void busyCursorEndsWithTheCommand_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("decrypt");
        QTest::addColumn<bool>("proceed");  // the answer to the wrong-key question
        QTest::addColumn<bool>("error");
        const QString cipher = Encrypted(u"key"_s, ManyLines());
        QTest::newRow("success") << ManyLines() << u"key"_s << false << false << false;
        QTest::newRow("key error") << ManyLines() << QString() << false << false << true;
        QTest::newRow("text outside the code page") << ManyLines() + u"\né"_s << u"key"_s << false << false << true;
        // The last line fails, after the command has shown progress.
        QTest::newRow("error after progress") << cipher + u" "_s << u"key"_s << true << false << true;
        QTest::newRow("wrong key, Cancel") << cipher << u"wrong"_s << true << false << false;
        QTest::newRow("wrong key, Decrypt anyway") << cipher << u"wrong"_s << true << true << false;
    }

    void busyCursorEndsWithTheCommand() {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(bool, decrypt);
        QFETCH(bool, proceed);
        QFETCH(bool, error);
        SetKey(key);
        SetText(text);
        boxes->proceedAnswer = proceed;
        const Seen seen =
            RunWatching(decrypt ? &varnel::qt::MainWindow::DecryptClick : &varnel::qt::MainWindow::EncryptClick);
        QVERIFY(seen.busyCursor);
        QCOMPARE(boxes->errors.size(), std::size_t{error});
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        // cleanup: no busy cursor over a box either
    }

    void closeCancelsTheCommandAndClosesTheWindow_data() {
        QTest::addColumn<bool>("decrypt");
        QTest::addColumn<CloseAt>("at");
        QTest::addColumn<CloseBy>("by");
        QTest::newRow("Encrypt, converting") << false << CloseAt::Converting << CloseBy::Window;
        QTest::newRow("Decrypt, converting") << true << CloseAt::Converting << CloseBy::Window;
        QTest::newRow("Encrypt, converting, widget") << false << CloseAt::Converting << CloseBy::Widget;
        QTest::newRow("Decrypt, wrong-key question") << true << CloseAt::Asking << CloseBy::Window;
        QTest::newRow("Encrypt, replacing begins") << false << CloseAt::ReplacingBegins << CloseBy::Window;
        QTest::newRow("Encrypt, replacing done") << false << CloseAt::ReplacingDone << CloseBy::Window;
        QTest::newRow("Decrypt, replacing done") << true << CloseAt::ReplacingDone << CloseBy::Window;
        QTest::newRow("Encrypt, replacing done, widget") << false << CloseAt::ReplacingDone << CloseBy::Widget;
        QTest::newRow("Encrypt, converting, window system") << false << CloseAt::Converting << CloseBy::WindowSystem;
        QTest::newRow("Decrypt, converting, window system") << true << CloseAt::Converting << CloseBy::WindowSystem;
        QTest::newRow("Encrypt, replacing begins, window system")
            << false << CloseAt::ReplacingBegins << CloseBy::WindowSystem;
        QTest::newRow("Decrypt, replacing done, window system")
            << true << CloseAt::ReplacingDone << CloseBy::WindowSystem;
    }

    void closeCancelsTheCommandAndClosesTheWindow() {
        QFETCH(bool, decrypt);
        QFETCH(CloseAt, at);
        QFETCH(CloseBy, by);
        SetKey(u"key"_s);
        SetText(ManyLines());
        if (decrypt) {
            RunQuietly(&varnel::qt::MainWindow::EncryptClick);
            SetText(Text());  // no Undo step left
        }
        if (at == CloseAt::Asking) {
            SetKey(u"wrong"_s);
            boxes->proceedAnswer = true;  // Decrypt anyway, too late
        }
        const QString before = Text();
        int closes = 0;
        const auto close = [&] {
            ++closes;
            switch (by) {
            case CloseBy::Widget:
                form->close();
                break;
            case CloseBy::Window:
                form->windowHandle()->close();
                break;
            case CloseBy::WindowSystem:
                QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                    form->windowHandle());
                break;
            }
        };
        boxes->whileAsking = close;

        // Closes at the pass that the row names: the replacement lets events
        // through once before it and once after.
        int replacingPasses = 0;
        QTimer pass;
        pass.setInterval(0);
        connect(&pass, &QTimer::timeout, this, [&] {
            const QProgressDialog* dialog = Progress();
            if (dialog == nullptr || !dialog->isVisible() || closes > 0) return;
            const bool replacing = dialog->labelText() == u"Replacing the text…"_s;
            if (replacing) ++replacingPasses;
            if ((at == CloseAt::Converting && !replacing) || (at == CloseAt::ReplacingBegins && replacingPasses == 1) ||
                (at == CloseAt::ReplacingDone && replacingPasses == 2))
                close();
        });
        pass.start();
        decrypt ? form->DecryptClick() : form->EncryptClick();
        pass.stop();

        QCOMPARE(closes, 1);
        QVERIFY(!form->isVisible());
        QVERIFY(Text() == before);
        QVERIFY(!Memo()->document()->isUndoAvailable());
        QVERIFY(boxes->errors.empty());
        QCOMPARE(boxes->questions.size(), std::size_t{at == CloseAt::Asking});
    }

    void progressDoesNotChangeResults_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("many lines") << ManyLines();
        QTest::newRow("long lines") << LongLines();
        QTest::newRow("only line breaks") << QString(2 * static_cast<int>(varnel::app::kProgressLines) + 1, u'\n');
    }

    void progressDoesNotChangeResults() {
        QFETCH(QString, text);
        SetKey(u"กุญแจ"_s);
        SetText(text);
        RunQuietly(&varnel::qt::MainWindow::EncryptClick);
        const QString quietCipher = Text();

        SetText(text);
        QVERIFY(RunWatching(&varnel::qt::MainWindow::EncryptClick).passes > 0);
        QCOMPARE(Text(), quietCipher);
        QVERIFY(RunWatching(&varnel::qt::MainWindow::DecryptClick).passes > 0);
        QCOMPARE(Text(), QString(text).replace(u"\r\n"_s, u"\n"_s));
        QVERIFY(boxes->errors.empty());
        QVERIFY(boxes->questions.empty());
    }
};

QTEST_MAIN(LongCommandsTest)
#include "longcommands_test.moc"
