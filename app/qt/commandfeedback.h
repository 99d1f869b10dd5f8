#pragma once
// What the window shows while a command works, so that a long command on a
// large text does not look like a frozen window: the busy cursor from start
// to end and a progress dialog attached to the window when the command's
// progress policy (commands/progresspolicy.h) says, with Cancel while the
// text is converted. Events are let through only while that dialog is up,
// and the user's input is kept away from the window until the command has
// ended, so nothing can start a second command or edit the text meanwhile.
// The dialog is not modal: Qt would drop a request to close the window that
// it blocks, on Wayland, before the window could stop the command.

#include <QString>

#include <chrono>
#include <cstddef>
#include <memory>

#include "commands/commands.h"
#include "commands/progresspolicy.h"

class QObject;
class QProgressBar;
class QProgressDialog;
class QWidget;

namespace varnel::qt {

class CommandFeedback {
public:
    // delay: how long a command works before its progress shows.
    CommandFeedback(QWidget* window, app::CommandKind kind, std::chrono::milliseconds delay);
    ~CommandFeedback();
    CommandFeedback(const CommandFeedback&) = delete;
    CommandFeedback& operator=(const CommandFeedback&) = delete;

    // For RunCommand: moves the bar, showing the dialog when the policy says.
    // False once the user has cancelled or asked to close the window.
    bool Report(std::size_t done, std::size_t total);

    // While a box asks the user something: no busy cursor and no dialog.
    // Resume gives whether the command proceeds after the box's answer.
    void Pause();
    bool Resume(bool proceed);

    // Before the text is replaced, which cannot be cancelled: says so in the
    // dialog, showing it now if the policy says so, and waits until it is on
    // the screen and painted, as the replacement lets no events through.
    // Throws app::CommandCancelled if a request to close the window has come, so
    // that nothing is replaced.
    void BeforeReplacing();
    // While the text is replaced, after each piece: shows the dialog once
    // its time has come, moves the bar and paints it at once, letting no
    // events through.
    void Replaced(std::size_t done, std::size_t total);
    // After the text is replaced: input that came meanwhile reaches the
    // window while its input is still kept away, so it is dropped instead of
    // starting another command once this one has ended.
    void AfterReplacing();

private:
    void ShowDialog(const char* label);
    void ShowReplacingDialog();
    void SetBusyCursor(bool busy);

    QWidget* window_;
    app::ProgressPolicy policy_;
    app::ProgressPolicy::Clock::time_point replacingShowsAt_ = app::ProgressPolicy::Clock::time_point::max();
    std::unique_ptr<QProgressDialog> dialog_;
    QProgressBar* bar_ = nullptr;  // the dialog's, owned by it
    bool busyCursor_ = false;
    std::unique_ptr<QObject> closeWatch_;  // tells the policy
    std::unique_ptr<QObject> inputGuard_;  // keeps input away from the window
};

}  // namespace varnel::qt
