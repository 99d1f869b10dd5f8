#include "commands/commandflow.h"

#include <exception>
#include <optional>

#include "commands/textbytes.h"
#include "commands/texts.h"

namespace varnel::app {
namespace {

// The key's bytes, converted as every front end converts a key.
void ReadKeyBytes(CommandWindow& window, const CodePage& codePage, std::string& key) {
    std::optional<CommandError> error;
    window.ReadKey([&](std::u16string_view text) {
        try {
            EncodeKey(codePage, text, key);
        } catch (const CommandError& e) {
            error.emplace(e);
        }
    });
    if (error) throw *error;
}

// The text's bytes. The first character that the code page cannot represent
// is an error that names its line and its code. The error waits until the
// window has taken its text back, as the window lends it only to a call that
// returns.
void ReadTextBytes(CommandWindow& window, const CodePage& codePage, std::string& bytes) {
    std::optional<CommandError> error;
    window.ReadText([&](std::u16string_view text) {
        try {
            EncodeText(codePage, text, bytes);
        } catch (const CommandError& e) {
            error.emplace(e);
        }
    });
    if (error) throw *error;
}

void Run(CommandKind kind, TBlowfish& cipher, const CodePage& codePage, CommandWindow& window) {
    const ScopeGuard burn([&cipher]() noexcept { cipher.Burn(); });
    std::string key, text;
    const ScopeGuard wipe([&]() noexcept {
        WipeString(key);
        WipeString(text);
    });
    // The key first: a key error is reported before anything of the text.
    ReadKeyBytes(window, codePage, key);
    CheckKey(key);
    ReadTextBytes(window, codePage, text);

    CommandOutcome outcome =
        RunCommand(cipher, kind, key, text, codePage,
                   [&window](std::size_t done, std::size_t total) { return window.Progress(done, total); });
    const ScopeGuard wipeOutcome([&outcome]() noexcept { WipeString(outcome.text); });
    // The text need not wait in memory beside its result.
    WipeString(text);

    if (outcome.suspectLine != 0 &&
        !window.Confirm({texts::kSuspect, DescribeSuspect(outcome.suspectLine)}, texts::kDecryptAnyway))
        return;
    window.ReplaceText(outcome.text);
}

BoxMessage DescribeException(const std::exception_ptr& failure, unsigned codePage) {
    try {
        std::rethrow_exception(failure);
    } catch (const CommandError& error) {
        return {WithFullStop(error.what()), DescribeFailure(error, codePage)};
    } catch (const std::exception& error) {
        return {WithFullStop(error.what()), texts::kNotChanged};
    } catch (...) {
        return {WithFullStop(texts::kUnexpected), texts::kNotChanged};
    }
}

// Shows why a command failed. Building the box may itself fail (only for
// want of memory): then the fixed box says that the command failed.
void ShowFailure(CommandWindow& window, const std::exception_ptr& failure, unsigned codePage) noexcept {
    try {
        window.ShowError(DescribeException(failure, codePage));
    } catch (...) {
        window.ShowFixedError();
    }
}

}  // namespace

void RunWindowCommand(CommandKind kind, TBlowfish& cipher, const CodePage& codePage, CommandWindow& window) noexcept {
    try {
        Run(kind, cipher, codePage, window);
    } catch (const CommandCancelled&) {
        // Stopped by the user before anything was replaced.
    } catch (...) {
        ShowFailure(window, std::current_exception(), codePage.Number());
    }
}

}  // namespace varnel::app
