/*
 * Logs calls in order, hands over preset input and fails on request, so that a test can inspect
 * what the command did.
 */
#include "support/fake_command_window.h"

#include <new>
#include <stdexcept>

namespace varnel::test {

void FakeCommandWindow::ReadKey(const app::TextUser& use) {
    calls.push_back("key");
    use(key);
}

void FakeCommandWindow::ReadText(const app::TextUser& use) {
    calls.push_back("text");
    // The call is logged before the throw, so a failed read still shows in calls.
    if (throwOnRead) std::rethrow_exception(throwOnRead);
    use(text);
}

bool FakeCommandWindow::Progress(std::size_t, std::size_t) {
    ++reports_;
    // With cancelAt 3, reports 1 and 2 return true, the third and later ones false; unset, it
    // never cancels.
    return !(cancelAt && reports_ >= *cancelAt);
}

bool FakeCommandWindow::Confirm(const app::BoxMessage& question, const std::string& proceedLabel) {
    calls.push_back("question");
    questions.push_back(question);
    proceedLabels.push_back(proceedLabel);
    return proceed;
}

void FakeCommandWindow::ReplaceText(std::string_view bytes) {
    calls.push_back("replace");
    // A failed replacement is logged but leaves replacedBy as it was.
    if (replaceFails) throw std::runtime_error("The text could not be replaced");
    replacedBy = std::string(bytes);
}

void FakeCommandWindow::ShowError(const app::BoxMessage& error) {
    calls.push_back("error");
    if (errorBoxFails) throw std::bad_alloc();
    errors.push_back(error);
}

void FakeCommandWindow::ShowFixedError() noexcept { ++fixedErrors; }

}  // namespace varnel::test
