#include "cli/progressline.h"

#include <cstdio>

#include "cli/terminal.h"

namespace varnel::cli {

ProgressLine::ProgressLine(const char* doing, std::optional<std::size_t> total) : doing_(doing) {
    if (total && *total > kProgressFromBytes && StandardErrorIsTerminal()) total_ = *total;
}

ProgressLine::~ProgressLine() {
    // Blanks rather than an erase sequence, which not every console knows.
    if (shown_) std::fprintf(stderr, "\r%60s\r", "");
}

void ProgressLine::Show(std::size_t done) {
    if (total_ == 0) return;
    const int percent = static_cast<int>(done * 100 / total_);
    if (percent == percent_) return;
    percent_ = percent;
    shown_ = true;
    std::fprintf(stderr, "\rvarnel-cli: %s: %d%%", doing_, percent);
    std::fflush(stderr);
}

}  // namespace varnel::cli
