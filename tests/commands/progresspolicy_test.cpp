// When a window shows a command's progress and what closing it does, on a
// clock that the test moves.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "commands/progresspolicy.h"
#include "commands/texts.h"

namespace {

using namespace std::chrono_literals;
using varnel::app::CommandCancelled;
using varnel::app::CommandKind;
using varnel::app::ProgressPolicy;

// The clock's epoch. Just the distances from it matter, since the tests hand each time to the
// policy and none has to wait.
const ProgressPolicy::Clock::time_point kStart{};

ProgressPolicy Policy(std::chrono::milliseconds delay = 500ms) { return {CommandKind::Encrypt, delay, kStart}; }

TEST(ProgressPolicy, SaysWhatTheCommandDoes) {
    EXPECT_STREQ(ProgressPolicy(CommandKind::Encrypt, 0ms, kStart).WorkingText(), varnel::app::texts::kEncrypting);
    EXPECT_STREQ(ProgressPolicy(CommandKind::Decrypt, 0ms, kStart).WorkingText(), varnel::app::texts::kDecrypting);
    EXPECT_STREQ(ProgressPolicy::ReplacingText(), varnel::app::texts::kReplacing);
}

// The delay is inclusive: at 499 ms nothing shows, at 500 ms it does. A delay of 0 shows from the
// start.
TEST(ProgressPolicy, ShowsOnceTheCommandHasWorkedForTheDelay) {
    const struct {
        std::chrono::milliseconds delay, at;
        bool shows;
    } cases[] = {{500ms, 0ms, false}, {500ms, 499ms, false}, {500ms, 500ms, true}, {0ms, 0ms, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at.count());
        EXPECT_EQ(Policy(c.delay).ShowsWhileConverting(kStart + c.at), c.shows);
    }
}

// 300 ms of work pass before the box, which stays open until 10 s. The wait is not counted, so 200
// ms of the delay remain: 199 ms after the answer is too early, 200 ms is not.
TEST(ProgressPolicy, TheTimeABoxWaitsIsNotTheCommands) {
    ProgressPolicy policy = Policy(500ms);
    policy.BeforeQuestion(kStart + 300ms);
    EXPECT_TRUE(policy.AfterQuestion(true, kStart + 10s));
    EXPECT_FALSE(policy.ShowsWhileConverting(kStart + 10s + 199ms));
    EXPECT_TRUE(policy.ShowsWhileConverting(kStart + 10s + 200ms));
}

TEST(ProgressPolicy, OnceShownItStays) {
    ProgressPolicy policy = Policy(500ms);
    policy.Shown();
    // Asked at the start, with no time worked, the policy would say no if Shown had not been
    // called.
    EXPECT_TRUE(policy.ShowsWhileConverting(kStart));
    EXPECT_EQ(policy.BeforeReplacing(kStart + 1ms), kStart + 1ms);
}

// The replacement's progress shows at once when the whole command will
// probably outlast the delay (replacing takes some times as long as
// converting), else from the delay on while it runs.
TEST(ProgressPolicy, WhenTheReplacementShowsItsProgress) {
    // The switch lies at a quarter of the delay: 4 × 125 ms reaches 500 ms, so progress shows at
    // once, while 4 × 124 ms is 496 ms, so it waits for the rest of the delay, 500 - 124 = 376 ms.
    const struct {
        const char* name;
        std::chrono::milliseconds converted, delay, showsAfter;
    } cases[] = {
        {"a quick conversion: at the delay", 10ms, 500ms, 490ms},
        {"a conversion that predicts a long replacement: at once", 125ms, 500ms, 0ms},
        {"just short of that: at the delay", 124ms, 500ms, 376ms},
        {"no delay: at once", 0ms, 0ms, 0ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressPolicy policy = Policy(c.delay);
        const auto now = kStart + c.converted;
        // The policy returns a point in time, not a duration. The time passed in, returned
        // unchanged, means at once.
        EXPECT_EQ(policy.BeforeReplacing(now), now + c.showsAfter);
    }
}

// Were the minute at the box counted as converting, a long replacement would be predicted and its
// progress would show at once.
TEST(ProgressPolicy, TheConversionEndsAtTheWrongKeyQuestion) {
    ProgressPolicy policy = Policy(500ms);
    policy.BeforeQuestion(kStart + 10ms);
    ASSERT_TRUE(policy.AfterQuestion(true, kStart + 1min));
    // Converting took 10 ms; 10 ms of the delay have passed.
    EXPECT_EQ(policy.BeforeReplacing(kStart + 1min), kStart + 1min + 490ms);
}

// Cancel is passed in with each call, whereas a close request is remembered: after it, Continues
// says no even when told that nothing was cancelled.
TEST(ProgressPolicy, CancelOrACloseRequestStopsTheCommand) {
    ProgressPolicy policy = Policy();
    EXPECT_TRUE(policy.Continues(false));
    EXPECT_FALSE(policy.Continues(true));
    policy.RequestClose();
    EXPECT_TRUE(policy.CloseRequested());
    EXPECT_FALSE(policy.Continues(false));
}

TEST(ProgressPolicy, AskedToCloseWhileABoxAskedNothingIsReplaced) {
    ProgressPolicy policy = Policy();
    policy.BeforeQuestion(kStart + 1ms);
    policy.RequestClose();
    // The user chose to proceed, but the close request made while the box was open outweighs the
    // answer.
    EXPECT_FALSE(policy.AfterQuestion(true, kStart + 2ms));
    // A second barrier: a caller that goes on to replace in spite of the answer is stopped by the
    // exception that also ends a cancelled command.
    EXPECT_THROW(policy.BeforeReplacing(kStart + 2ms), CommandCancelled);
}

}  // namespace
