/*
 * Draws a percentage on one line of standard error, redrawn in place after a carriage return, and
 * blanks it out again. Each object tracks its own line, while a process-wide flag lets a signal
 * handler ask whether one is showing.
 */
#include "cli/progressline.h"

#include <csignal>
#include <cstdio>

#include "cli/terminal.h"

namespace varnel::cli {
namespace {

volatile std::sig_atomic_t gShown = 0;

}  // namespace

bool ProgressLineShown() noexcept { return gShown != 0; }

ProgressLine::ProgressLine(const char* doing, std::optional<std::size_t> total) : doing_(doing) {
    // Otherwise total_ stays 0, which makes Show return before it divides.
    if (total && *total > kProgressFromBytes && StandardErrorIsTerminal()) total_ = *total;
}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Clear() {
    if (!shown_) return;
    // Blanks rather than an erase sequence, which not every console knows.
    std::fprintf(stderr, "\r%60s\r", "");
    std::fflush(stderr);
    shown_ = false;
    gShown = 0;
    percent_ = -1;
}

void ProgressLine::Show(std::size_t done) {
    if (total_ == 0) return;
    const int percent = static_cast<int>(done * 100 / total_);
    if (percent == percent_) return;
    percent_ = percent;
    shown_ = true;
    // Set before the text goes out, so a signal during the write already sees it.
    gShown = 1;
    std::fprintf(stderr, "\rvarnel-cli: %s: %d%%", doing_, percent);
    std::fflush(stderr);
}

}  // namespace varnel::cli
