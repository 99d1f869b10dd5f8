#pragma once
// What the Qt window does for a command (commands/commandflow.h): lends the
// key box's and the text area's text, shows progress, asks and reports in
// its boxes, and replaces the text as one step that Undo takes back, the
// only one left in the text area's undo history.

#include "commands/commandflow.h"
#include "qt/textreplacement.h"

class QPlainTextEdit;
class QWidget;

namespace varnel::qt {

class CommandFeedback;
class KeyBox;
class MessageBoxes;

class QtCommandWindow final : public app::CommandWindow {
public:
    // afterPiece, if given, is called after each piece of the new text has
    // gone in, after the progress dialog has shown it.
    QtCommandWindow(QWidget& window, const KeyBox& key, QPlainTextEdit& memo, MessageBoxes& boxes,
                    CommandFeedback& feedback, unsigned codePage, const ReplaceProgress& afterPiece = {}) noexcept
        : window_(window),
          key_(key),
          memo_(memo),
          boxes_(boxes),
          feedback_(feedback),
          codePage_(codePage),
          afterPiece_(afterPiece) {}

    void ReadKey(const app::TextUser& use) override;
    void ReadText(const app::TextUser& use) override;
    bool Progress(std::size_t done, std::size_t total) override;
    bool Confirm(const app::BoxMessage& question, const std::string& proceed) override;
    void ReplaceText(std::string_view bytes) override;
    void ShowError(const app::BoxMessage& error) override;
    void ShowFixedError() noexcept override;

    // Whether the command has replaced the text (one Undo step takes it back).
    bool Replaced() const noexcept { return replaced_; }

private:
    QWidget& window_;
    const KeyBox& key_;
    QPlainTextEdit& memo_;
    MessageBoxes& boxes_;
    CommandFeedback& feedback_;
    unsigned codePage_;  // of the bytes that ReplaceText gets
    const ReplaceProgress& afterPiece_;
    bool replaced_ = false;
};

}  // namespace varnel::qt
