#pragma once
// A window that a test plays for the command flow (RunWindowCommand): it
// lends the key and the text the test set, answers the wrong-key question
// and reports progress as told, fails where told, and records what the
// command asked and showed.

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commandflow.h"

namespace varnel::test {

class FakeCommandWindow final : public app::CommandWindow {
public:
    // What the window holds and answers.
    std::u16string key;
    std::u16string text;
    bool proceed = false;                 // the answer to the wrong-key question
    std::optional<std::size_t> cancelAt;  // cancels at the n-th progress report
    bool replaceFails = false;
    bool errorBoxFails = false;
    std::exception_ptr throwOnRead;  // thrown when the text is read

    // What the command did with it.
    std::vector<std::string> calls;  // "key", "text", "question", "replace", "error", in order
    std::vector<app::BoxMessage> errors;
    std::vector<app::BoxMessage> questions;
    std::vector<std::string> proceedLabels;  // one for each question
    std::optional<std::string> replacedBy;
    int fixedErrors = 0;

    void ReadKey(const app::TextUser& use) override;
    void ReadText(const app::TextUser& use) override;
    bool Progress(std::size_t done, std::size_t total) override;
    bool Confirm(const app::BoxMessage& question, const std::string& proceedLabel) override;
    void ReplaceText(std::string_view bytes) override;
    void ShowError(const app::BoxMessage& error) override;
    void ShowFixedError() noexcept override;

private:
    std::size_t reports_ = 0;
};

}  // namespace varnel::test
