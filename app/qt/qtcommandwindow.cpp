#include "qt/qtcommandwindow.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include "cipher/wipe.h"
#include "qt/clipboardhygiene.h"
#include "qt/commandfeedback.h"
#include "qt/keybox.h"
#include "qt/messageboxes.h"
#include "platform/qt/qtwipe.h"
#include "qt/textreplacement.h"

namespace varnel::qt {
namespace {

std::u16string_view View(const QString& text) noexcept {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

BoxText Box(const app::BoxMessage& message) {
    return {QGuiApplication::applicationDisplayName(), FromUtf8(message.text), FromUtf8(message.informative)};
}

// The text area's text with its line breaks as "\n". The document keeps a
// paragraph separator between lines (and a line separator where one was
// typed or pasted); toPlainText would also turn no-break spaces into
// blanks, so the raw text is read.
QString MemoText(const QPlainTextEdit& memo) {
    QString text = memo.document()->toRawText();
    for (QChar& c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = u'\n';
    return text;
}

// Lends text to use and wipes it afterwards, however use ends.
void Lend(QString& text, const app::TextUser& use) {
    const ScopeGuard wipe([&text]() noexcept { qt::WipeText(text); });
    use(View(text));
}

}  // namespace

void QtCommandWindow::ReadKey(const app::TextUser& use) {
    QString key = key_.text();  // shared with the box, which keeps it anyway
    Lend(key, use);
}

// The text as a QString lives only as long as it takes to convert it, so that
// it does not sit in memory beside the command's bytes.
void QtCommandWindow::ReadText(const app::TextUser& use) {
    QString text = MemoText(memo_);
    Lend(text, use);
}

bool QtCommandWindow::Progress(std::size_t done, std::size_t total) { return feedback_.Report(done, total); }

bool QtCommandWindow::Confirm(const app::BoxMessage& question, const std::string& proceed) {
    feedback_.Pause();
    return feedback_.Resume(boxes_.Confirm(&window_, Box(question), FromUtf8(proceed)));
}

void QtCommandWindow::ReplaceText(std::string_view bytes) {
    feedback_.BeforeReplacing();
    // Every earlier version of the text would stay in the document until the
    // window closes, plaintext among them, tens of megabytes a command on a
    // large text: the document keeps the text before the last command only.
    KeepOnlyShownText(*memo_.document());
    varnel::qt::ReplaceText(*memo_.document(), bytes, codePage_, kReplacePieceBytes,
                            [this](std::size_t done, std::size_t total) {
                                feedback_.Replaced(done, total);
                                if (afterPiece_) afterPiece_(done, total);
                            });
    replaced_ = true;
    memo_.moveCursor(QTextCursor::Start);
    // The text area offered its selection of the old text; nothing in the
    // window is selected now, so the old text must not stay readable there.
    GiveUpSelection();
    feedback_.AfterReplacing();
}

void QtCommandWindow::ShowError(const app::BoxMessage& error) {
    feedback_.Pause();
    boxes_.ShowError(&window_, Box(error));
}

void QtCommandWindow::ShowFixedError() noexcept {
    try {
        feedback_.Pause();  // no busy cursor over the box
    } catch (...) {
        // The box matters more than the cursor.
    }
    ShowFixedFailure(&window_);
}

}  // namespace varnel::qt
