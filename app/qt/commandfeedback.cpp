#include "qt/commandfeedback.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProgressBar>
#include <QProgressDialog>
#include <QThread>
#include <QWindow>

#include <utility>

#include "commands/commands.h"
#include "commands/texts.h"
#include "qt/inputguard.h"

namespace varnel::qt {
namespace {

constexpr int kSteps = 1000;

// How long a command waits for the window system to show its dialog before
// it replaces the text all the same.
constexpr int kExposeWaitMs = 1000;

// The bar's value for done of total bytes: above the minimum, where a value
// would restart the dialog's own clock instead of showing it.
int Step(std::size_t done, std::size_t total) {
    if (total == 0) return kSteps;
    return 1 + static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * (kSteps - 1));
}

// Tells the policy that the window is asked to close. The window decides
// what to do with the request; the command only stops.
class CloseWatch final : public QObject {
public:
    CloseWatch(QWidget* window, app::ProgressPolicy& policy) : policy_(policy) {
        if (window != nullptr) window->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) policy_.RequestClose();
        return false;
    }

private:
    app::ProgressPolicy& policy_;
};

app::ProgressPolicy::Clock::time_point Now() noexcept { return app::ProgressPolicy::Clock::now(); }

}  // namespace

CommandFeedback::CommandFeedback(QWidget* window, app::CommandKind kind, std::chrono::milliseconds delay)
    : window_(window),
      policy_(kind, delay, Now()),
      closeWatch_(std::make_unique<CloseWatch>(window, policy_)),
      inputGuard_(std::make_unique<InputGuard>(window)) {
    SetBusyCursor(true);
}

CommandFeedback::~CommandFeedback() {
    dialog_.reset();
    SetBusyCursor(false);
}

bool CommandFeedback::Report(std::size_t done, std::size_t total) {
    if (dialog_) {
        dialog_->setValue(Step(done, total));
        if (dialog_->isVisible()) QCoreApplication::processEvents();  // Cancel, a close request
    } else if (policy_.ShowsWhileConverting(Now())) {
        ShowDialog(policy_.WorkingText());
        dialog_->setValue(Step(done, total));  // shows it
        QCoreApplication::processEvents();     // and draws it; the window takes no input already
    }
    return policy_.Continues(dialog_ && dialog_->wasCanceled());
}

void CommandFeedback::Pause() {
    policy_.BeforeQuestion(Now());
    if (dialog_) dialog_->hide();
    SetBusyCursor(false);
}

bool CommandFeedback::Resume(bool proceed) {
    SetBusyCursor(true);
    return policy_.AfterQuestion(proceed, Now());
}

void CommandFeedback::BeforeReplacing() {
    replacingShowsAt_ = policy_.BeforeReplacing(Now());
    if (Now() < replacingShowsAt_) return;
    ShowReplacingDialog();
    // Waiting for the dialog let the window system's requests through.
    if (policy_.CloseRequested()) throw app::CommandCancelled();
}

void CommandFeedback::Replaced(std::size_t done, std::size_t total) {
    if (!dialog_ && Now() >= replacingShowsAt_) ShowReplacingDialog();
    if (!dialog_ || !dialog_->isVisible()) return;
    const int step =
        total == 0 ? kSteps : static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * kSteps);
    if (step == bar_->value()) return;
    // The bar's own setValue, not the dialog's, which would let events through.
    bar_->setValue(step);
    bar_->repaint();
}

void CommandFeedback::AfterReplacing() {
    if (dialog_ && dialog_->isVisible()) QCoreApplication::processEvents();
}

void CommandFeedback::ShowReplacingDialog() {
    ShowDialog(app::ProgressPolicy::ReplacingText());
    dialog_->setCancelButton(nullptr);
    bar_->setValue(0);
    dialog_->show();
    // Draws the dialog before the replacement holds up the event loop; input
    // waits, as the dialog cannot be closed once replacing has begun. A new
    // window is on the screen only once the window system has said so.
    QDeadlineTimer deadline(kExposeWaitMs);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    while (!(dialog_->windowHandle() != nullptr && dialog_->windowHandle()->isExposed()) && !deadline.hasExpired()) {
        QThread::msleep(2);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    dialog_->repaint();
}

void CommandFeedback::ShowDialog(const char* label) {
    if (!dialog_) {
        dialog_ =
            std::make_unique<QProgressDialog>(QString(), QString::fromUtf8(app::texts::kCancel), 0, kSteps, window_);
        dialog_->setObjectName(QStringLiteral("Progress"));
        dialog_->setWindowTitle(QGuiApplication::applicationDisplayName());
        // Not modal: the window's input guard keeps input away instead.
        dialog_->setWindowModality(Qt::NonModal);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setMinimumDuration(0);  // shown by the next setValue above the minimum
        auto bar = std::make_unique<QProgressBar>();
        bar_ = bar.get();
        dialog_->setBar(bar.release());  // owned by the dialog
        dialog_->setRange(0, kSteps);
        policy_.Shown();
    }
    dialog_->setLabelText(QString::fromUtf8(label));
}

void CommandFeedback::SetBusyCursor(bool busy) {
    if (busy == busyCursor_) return;
    busyCursor_ = busy;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

}  // namespace varnel::qt
