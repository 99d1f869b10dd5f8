/*
 * Counts a command's working time without the waits for the user, and decides from it when
 * progress shows. The time is workedBefore_, which grows at each question, plus the stretch
 * running since workingSince_. BeforeQuestion must be followed by AfterQuestion, or the wait
 * counts as work.
 */
#include "commands/progresspolicy.h"

#include "commands/texts.h"

namespace varnel::app {

ProgressPolicy::ProgressPolicy(CommandKind kind, std::chrono::milliseconds delay, Clock::time_point start) noexcept
    : kind_(kind), delay_(delay), workingSince_(start) {}

const char* ProgressPolicy::WorkingText() const noexcept {
    return kind_ == CommandKind::Encrypt ? texts::kEncrypting : texts::kDecrypting;
}

const char* ProgressPolicy::ReplacingText() noexcept { return texts::kReplacing; }

bool ProgressPolicy::ShowsWhileConverting(Clock::time_point now) const noexcept {
    return shown_ || workedBefore_ + (now - workingSince_) >= delay_;
}

void ProgressPolicy::BeforeQuestion(Clock::time_point now) noexcept {
    workedBefore_ += now - workingSince_;
    // Converting ends with the first question: the wrong-key question comes
    // after the whole text was converted.
    if (converting_ < Clock::duration::zero()) converting_ = workedBefore_;
    workingSince_ = now;
}

bool ProgressPolicy::AfterQuestion(bool proceed, Clock::time_point now) noexcept {
    workingSince_ = now;
    return proceed && !closeRequested_;
}

ProgressPolicy::Clock::time_point ProgressPolicy::BeforeReplacing(Clock::time_point now) {
    if (closeRequested_) throw CommandCancelled();
    const Clock::duration worked = workedBefore_ + (now - workingSince_);
    if (converting_ < Clock::duration::zero()) converting_ = worked;
    // With a delay of 1000 ms, converting for 250 ms predicts 250 * 4 = 1000 ms in all, so
    // progress shows at once; 200 ms predicts 800 and waits.
    if (shown_ || worked >= delay_ || converting_ * (1 + kReplacingPerConverting) >= delay_) return now;
    return now + (delay_ - worked);
}

}  // namespace varnel::app
