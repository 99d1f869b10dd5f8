#pragma once
// What the window shows while a command works, so that a long command on a
// large text does not look like a frozen window: the busy cursor from start
// to end and, once the command has run for a moment, a modal progress dialog
// with Cancel. Events are let through only while that dialog is up and blocks
// the window, so nothing can start a second command or edit the text
// meanwhile. A request to close the window stops the command as Cancel does.

#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <cstddef>
#include <memory>

class QObject;
class QProgressBar;
class QProgressDialog;
class QWidget;

namespace varnel::app {

class CommandFeedback {
public:
    // working: what the dialog says while the text is converted.
    // delay: how long a command runs before the dialog appears.
    CommandFeedback(QWidget* window, QString working, std::chrono::milliseconds delay);
    ~CommandFeedback();
    CommandFeedback(const CommandFeedback&) = delete;
    CommandFeedback& operator=(const CommandFeedback&) = delete;

    // For RunCommand: moves the bar, showing the dialog once the delay has
    // passed. False once the user has cancelled or asked to close the window.
    bool Report(std::size_t done, std::size_t total);

    // While a box asks the user something: no busy cursor and no dialog.
    void Pause();
    void Resume();

    // Before the text is replaced, which cannot be cancelled: says so in the
    // dialog, showing it now if the whole command will probably take longer
    // than the delay, and waits until it is on the screen and painted, as
    // the replacement lets no events through. Throws CommandCancelled if a
    // request to close the window has come (while a box asked, say), so that
    // nothing is replaced.
    void BeforeReplacing();
    // While the text is replaced, after each piece: moves the bar and paints
    // it at once, letting no events through.
    void Replaced(std::size_t done, std::size_t total);
    // After the text is replaced: input that came meanwhile reaches the
    // window while the dialog still blocks it, so it is dropped instead of
    // starting another command once this one has ended.
    void AfterReplacing();

private:
    void ShowDialog(const QString& label);
    void SetBusyCursor(bool busy);

    QWidget* window_;
    QString working_;
    std::chrono::milliseconds delay_;
    QElapsedTimer clock_;
    qint64 convertingMs_ = -1;  // how long converting took, once known
    std::unique_ptr<QProgressDialog> dialog_;
    QProgressBar* bar_ = nullptr;  // the dialog's, owned by it
    bool busyCursor_ = false;
    bool closeRequested_ = false;
    std::unique_ptr<QObject> closeWatch_;  // sets closeRequested_
};

}  // namespace varnel::app
