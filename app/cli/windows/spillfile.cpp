/*
 * Holds output bytes in a temporary file until they are copied to a C stream. One handle, opened
 * by the constructor and closed by the destructor, serves both directions and carries a single
 * file position: Write continues from it, and CopyTo moves it back to the start and reads to the
 * end. Failed Windows calls become input/output failures that name the output and the folder.
 */
#include "cli/spillfile.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "cipher/wipe.h"
#include "cli/failure.h"
#include "cli/platformfiles.h"
#include "platform/win32/widen.h"

namespace varnel::cli {
namespace {

using win32::Narrow;
using win32::SystemMessage;

std::wstring TemporaryFolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    // On success the length leaves out the NUL, so it is at most MAX_PATH; a larger value is the
    // size needed, with folder not filled. The fallback is the current directory, its backslash
    // kept because the file name is appended directly.
    return length == 0 || length > MAX_PATH ? std::wstring(L".\\") : std::wstring(folder, length);
}

Failure SpillError(const std::string& output, const std::string& folder, const char* what, DWORD error) {
    return Failure(ExitStatus::kInputOutput, output + ": " + what + " in " + folder + ": " + SystemMessage(error));
}

HANDLE Handle(std::intptr_t handle) noexcept { return reinterpret_cast<HANDLE>(handle); }

// Writes and reads go in parts that a DWORD counts.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;

}  // namespace

SpillFile::SpillFile(std::string outputName) : outputName_(std::move(outputName)) {
    const std::wstring folder = TemporaryFolder();
    folder_ = Narrow(folder);
    // A new name of this process; deleted by the system at the last close of
    // its one handle, which the system closes when the process ends. No other
    // process may open it meanwhile.
    HANDLE file = INVALID_HANDLE_VALUE;
    // Starts as a name collision so that the loop is entered; afterwards only a real collision
    // tries the next number, and any other error ends the loop at once.
    DWORD error = ERROR_FILE_EXISTS;
    for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE && error == ERROR_FILE_EXISTS; ++attempt) {
        const std::wstring path = folder + L"varnel-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(attempt) + L".tmp";
        file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE) error = GetLastError();
    }
    if (file == INVALID_HANDLE_VALUE) throw SpillError(outputName_, folder_, "cannot make a temporary file", error);
    // Reached only with an open file: when the constructor throws, the destructor does not run, so
    // it never closes an invalid handle.
    handle_ = reinterpret_cast<std::intptr_t>(file);
}

SpillFile::~SpillFile() { CloseHandle(Handle(handle_)); }

void SpillFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        // 2.5 GiB, for example, goes as parts of 1, 1 and 0.5 GiB.
        const auto part = static_cast<DWORD>(std::min(bytes.size(), kMostAtOnce));
        if (!WriteFile(Handle(handle_), bytes.data(), part, &written, nullptr) || written == 0)
            throw SpillError(outputName_, folder_, "cannot write the temporary file", GetLastError());
        // Advances by what was really written, which may be less than part; a count of zero throws
        // above, as the loop would otherwise never end.
        bytes.remove_prefix(written);
    }
}

void SpillFile::CopyTo(std::FILE* out) {
    if (SetFilePointerEx(Handle(handle_), LARGE_INTEGER{}, nullptr, FILE_BEGIN) == 0)
        throw SpillError(outputName_, folder_, "cannot read the temporary file", GetLastError());
    std::string buffer(std::size_t{1} << 20, '\0');
    const ScopeGuard wipe([&buffer]() noexcept { WipeString(buffer); });
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(Handle(handle_), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
            throw SpillError(outputName_, folder_, "cannot read the temporary file", GetLastError());
        if (got == 0) return;
        // Cleared so that the message cannot report an error left by an earlier call.
        errno = 0;
        if (std::fwrite(buffer.data(), 1, got, out) != got)
            throw Failure(ExitStatus::kInputOutput, outputName_ + ": cannot write: " + SystemErrorText(errno));
    }
}

}  // namespace varnel::cli
