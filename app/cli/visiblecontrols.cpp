/*
 * Wraps another output so that control characters reach a terminal in visible form, and tells
 * whether standard output is a terminal. Each write is passed on, rewritten only if it holds
 * controls; the commit goes to the wrapped output first, then a note follows on standard error if
 * anything was rewritten.
 */
#include "cli/visiblecontrols.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "cipher/wipe.h"
#include "cli/controlcharacters.h"
#include "cli/standarderror.h"
#include "cli/terminal.h"

namespace varnel::cli {
namespace {

class ShowingControlsOutput final : public Output {
public:
    explicit ShowingControlsOutput(std::unique_ptr<Output> output) : output_(std::move(output)) {}
    // The buffer holds decrypted text, so it is wiped before its memory is freed.
    ~ShowingControlsOutput() override { WipeString(shown_); }
    ShowingControlsOutput(const ShowingControlsOutput&) = delete;
    ShowingControlsOutput& operator=(const ShowingControlsOutput&) = delete;

    void Write(std::string_view bytes) override {
        if (bytes.empty()) return;
        // Taken from the bytes as given, before any rewriting. An empty write has already
        // returned, so the last real byte still decides.
        endsLine_ = bytes.back() == '\n' || bytes.back() == '\r';
        if (!HoldsControls(bytes)) return output_->Write(bytes);
        shownAny_ = true;
        shown_.clear();
        AppendVisible(bytes, shown_);
        output_->Write(shown_);
    }

    void Commit() override {
        output_->Commit();
        // Only after the inner commit, as that output may hold the result back until then.
        if (!shownAny_) return;
        // The note starts a line of its own where the result, on the same
        // terminal, ends without a line break.
        if (!endsLine_ && StandardErrorIsTerminal()) std::fputs("\n", stderr);
        Say("the result holds control characters, shown here as ^X and M-^X; a file or pipe gets them as they are");
    }

private:
    std::unique_ptr<Output> output_;
    std::string shown_;  // a piece as shown, reused; plaintext
    bool shownAny_ = false;
    bool endsLine_ = true;
};

}  // namespace

bool StandardOutputIsTerminal() noexcept {
#ifdef _WIN32
    DWORD mode = 0;
    // The call fails for a handle that is not a console, such as a file or pipe.
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
#else
    return isatty(STDOUT_FILENO) == 1;
#endif
}

std::unique_ptr<Output> ShowingControls(std::unique_ptr<Output> output) {
    return std::make_unique<ShowingControlsOutput>(std::move(output));
}

}  // namespace varnel::cli
