#pragma once
// When a window shows a command's progress, what it says, and what a request
// to close the window does meanwhile: the one policy of every window. The
// window shows and hides its progress window, sets the bar and lets
// messages through; this decides when.
//
// A command works in two steps. Converting the text can be cancelled, and
// a progress window with Cancel shows once the command has worked for the
// delay. Replacing the text cannot be cancelled: its progress window says
// so, has no Cancel, and shows at once if one showed already or if the
// whole command will probably outlast the delay, else as soon as the delay
// has passed during the replacement. The time a box waits for the user is
// not the command's. A request to close the window stops the command as
// Cancel does, also while a box asks, and never lets the text be replaced
// after it; the window closes once the command has ended.

#include <chrono>

#include "commands/commands.h"

namespace varnel::app {

class ProgressPolicy {
public:
    using Clock = std::chrono::steady_clock;

    // Replacing the text in a text area takes some three to five times as
    // long as converting it (app_bench), whatever the size of the text.
    static constexpr int kReplacingPerConverting = 3;

    // kind: which text the progress window says; delay: how long a command
    // works before its progress shows; start: when it began.
    ProgressPolicy(CommandKind kind, std::chrono::milliseconds delay, Clock::time_point start) noexcept;

    // What the progress window says while the text is converted, and while
    // it is replaced (UTF-8).
    const char* WorkingText() const noexcept;
    static const char* ReplacingText() noexcept;

    // While converting: whether the progress window should show now.
    bool ShowsWhileConverting(Clock::time_point now) const noexcept;
    // The window showed it.
    void Shown() noexcept { shown_ = true; }
    // Whether the command goes on; cancelled: the user pressed Cancel.
    bool Continues(bool cancelled) const noexcept { return !cancelled && !closeRequested_; }

    // A box asks the user something, and has been answered: the command's
    // working time stops meanwhile. AfterQuestion gives whether the command
    // proceeds: answered yes, and the window not asked to close meanwhile.
    void BeforeQuestion(Clock::time_point now) noexcept;
    bool AfterQuestion(bool proceed, Clock::time_point now) noexcept;

    // The window was asked to close.
    void RequestClose() noexcept { closeRequested_ = true; }
    bool CloseRequested() const noexcept { return closeRequested_; }

    // Before the text is replaced: throws CommandCancelled once the window
    // was asked to close, so that nothing is replaced. Gives when the
    // replacement's progress window is to show: now, or later if the
    // replacement is still running then.
    Clock::time_point BeforeReplacing(Clock::time_point now);

private:
    CommandKind kind_;
    std::chrono::milliseconds delay_;
    Clock::time_point workingSince_;  // the start, or the last answer of the user
    Clock::duration workedBefore_{};  // working time before the last question
    Clock::duration converting_{-1};  // how long converting took, once known
    bool shown_ = false;
    bool closeRequested_ = false;
};

}  // namespace varnel::app
