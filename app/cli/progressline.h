#pragma once
// The progress of a long command on standard error, for a person watching
// a terminal: only when standard error is one and the input is large, so
// that scripts and logs never see it.

#include <cstddef>
#include <optional>
#include <string>

namespace varnel::cli {

// Below this a command is over too soon for its progress to matter.
inline constexpr std::size_t kProgressFromBytes = std::size_t{4} << 20;

class ProgressLine {
public:
    // total: the input's size, when it is known.
    ProgressLine(const char* doing, std::optional<std::size_t> total);
    // Clears the line, however the command ends.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Show(std::size_t done);
    // Blanks the line out, before anything else reaches the terminal; a
    // later Show draws it again.
    void Clear();

private:
    const char* doing_;
    std::size_t total_ = 0;
    bool shown_ = false;
    int percent_ = -1;
};

// Whether a progress line is on the terminal now: what a signal that ends
// the program must clear first. Safe to call in a signal handler.
bool ProgressLineShown() noexcept;

}  // namespace varnel::cli
