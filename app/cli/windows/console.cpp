#include "cli/console.h"

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "cipher/wipe.h"
#include "cli/failure.h"
#include "cli/unicode.h"
#include "commands/utf16.h"

namespace varnel::cli {
namespace {

// The console behind stream, or nullptr when it is a file or pipe.
HANDLE ConsoleOf(std::FILE* stream) noexcept {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

Failure ConsoleError(const char* name, const char* what) {
    return Failure(ExitStatus::kInputOutput,
                   std::string(name) + ": " + what + ": error " + std::to_string(GetLastError()));
}

// Units per WriteConsoleW: older consoles refuse much more in one call.
constexpr std::size_t kUnitsPerWrite = 8192;

class StandardInputConsole final : public ConsoleInput {
public:
    explicit StandardInputConsole(HANDLE console) : console_(console) { typed_.resize(kUnitsPerRead); }
    ~StandardInputConsole() override {
        WipeString(typed_);
        WipeString(pending_);
    }

    std::size_t Read(char* to, std::size_t size) override {
        std::size_t given = 0;
        while (given < size) {
            if (next_ == pending_.size() && !Fill()) break;
            const std::size_t count = std::min(size - given, pending_.size() - next_);
            std::copy_n(pending_.data() + next_, count, to + given);
            next_ += count;
            given += count;
        }
        return given;
    }

private:
    static constexpr std::size_t kUnitsPerRead = 4096;

    // The next text typed, as UTF-8 in pending_; false at the end.
    bool Fill() {
        pending_.clear();
        next_ = 0;
        while (pending_.empty() && !atEnd_) ReadOnce();
        return !pending_.empty();
    }

    // Reads what the console has next (a line, as it is typed) into
    // pending_. The end is Ctrl+Z, as Windows' own programs take it, or a
    // console that gives nothing more.
    void ReadOnce() {
        // A high surrogate that ended the last read waits there for its pair.
        const std::size_t kept = carried_ ? 1 : 0;
        DWORD read = 0;
        if (!ReadConsoleW(console_, typed_.data() + kept, static_cast<DWORD>(typed_.size() - kept), &read, nullptr))
            throw ConsoleError("(standard input)", "cannot read the console");
        std::size_t units = kept + read;
        const std::size_t stop = std::wstring_view(typed_.data(), units).find(L'\x1A');
        if (stop != std::wstring_view::npos || read == 0) {
            atEnd_ = true;
            units = std::min(units, stop);
        }
        carried_ = !atEnd_ && units > 0 && app::IsHighSurrogate(static_cast<char16_t>(typed_[units - 1]));
        const std::size_t whole = carried_ ? units - 1 : units;
        AppendUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(typed_.data()), whole), pending_);
        if (carried_) typed_[0] = typed_[units - 1];
        const std::size_t carry = carried_ ? 1 : 0;
        SecureWipe(typed_.data() + carry, (typed_.size() - carry) * sizeof(wchar_t));
    }

    HANDLE console_;
    std::wstring typed_;
    std::string pending_;  // UTF-8 not given out yet: pending_[next_, size)
    std::size_t next_ = 0;
    bool carried_ = false;
    bool atEnd_ = false;
};

}  // namespace

bool WriteToConsole(std::FILE* stream, std::string_view utf8) {
    HANDLE const console = ConsoleOf(stream);
    if (console == nullptr) return false;
    std::u16string wide;
    const ScopeGuard wipe([&wide]() noexcept { WipeString(wide); });
    if (!Utf8ToUtf16(utf8, wide)) return false;
    std::fflush(stream);
    const char* const name = stream == stderr ? "(standard error)" : "(standard output)";
    for (std::size_t at = 0; at < wide.size();) {
        std::size_t count = std::min(kUnitsPerWrite, wide.size() - at);
        // A surrogate pair is written whole.
        if (count < wide.size() - at && app::IsHighSurrogate(wide[at + count - 1])) --count;
        DWORD written = 0;
        if (!WriteConsoleW(console, wide.data() + at, static_cast<DWORD>(count), &written, nullptr) || written == 0)
            throw ConsoleError(name, "cannot write to the console");
        at += written;
    }
    return true;
}

std::unique_ptr<ConsoleInput> OpenStandardInputConsole() {
    HANDLE const console = ConsoleOf(stdin);
    if (console == nullptr) return nullptr;
    return std::make_unique<StandardInputConsole>(console);
}

}  // namespace varnel::cli
