#include "cli/platformfiles.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "cli/failure.h"
#include "cli/windows/endingevents.h"
#include "platform/win32/widen.h"

namespace varnel::cli {
namespace {

using win32::SystemMessage;

Failure OutputError(const std::string& path, const char* what, const std::string& reason) {
    return Failure(ExitStatus::kInputOutput, path + ": " + what + ": " + reason);
}

// Held while the finished output is moved onto its file: a console control
// event waits for it (EndOnControlEvent), so that the process never ends
// between the two steps of Commit.
SRWLOCK commitLock = SRWLOCK_INIT;

class CommitUnderWay {
public:
    CommitUnderWay() noexcept { AcquireSRWLockExclusive(&commitLock); }
    ~CommitUnderWay() { ReleaseSRWLockExclusive(&commitLock); }
    CommitUnderWay(const CommitUnderWay&) = delete;
    CommitUnderWay& operator=(const CommitUnderWay&) = delete;
};

// Runs on a thread of its own. It takes the lock and never gives it back:
// a commit under way ends first, none starts after. Then the process ends
// as Windows' default handler ends it, whatever the event; the system
// closes the temporary file's handle, and so removes the file.
BOOL WINAPI EndOnControlEvent(DWORD /*event*/) {
    AcquireSRWLockExclusive(&commitLock);
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

std::wstring FullPath(const std::string& path) {
    const std::wstring wide = win32::Widen(path);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (size == 0) return wide;  // the rename then names the error
        if (size < full.size()) {
            full.resize(size);
            return full;
        }
        full.resize(size);
    }
}

// The output goes to a temporary file beside it, in the same folder so that
// it is moved onto the output in one step; the output is untouched until
// Commit.
//
// The temporary file is marked for deletion as soon as it is made
// (FileDispositionInfo): the system removes it when its one handle closes,
// however the process ends: an error, Ctrl+C, the console closed,
// TerminateProcess or a crash. Commit takes the mark away and renames the
// file through its handle, two steps that a console control event does not
// cut in two (EndOnControlEvent). FILE_FLAG_DELETE_ON_CLOSE would do the
// first half, but its mark cannot be taken away again. Left behind are only
// an empty file, when the process dies between making and marking it, and
// the file under its name after a power cut or TerminateProcess in the
// microseconds of Commit. No other process may open the file (share mode
// 0) while it holds plaintext.
class FileOutput final : public Output {
public:
    explicit FileOutput(const std::string& path) : path_(path) {
        DWORD error = ERROR_SUCCESS;
        for (unsigned attempt = 0; attempt < 100 && file_ == INVALID_HANDLE_VALUE; ++attempt) {
            temporary_ = path + ".varnel-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
            // CREATE_NEW fails when the name exists, rather than truncate it.
            file_ = CreateFileW(win32::Widen(temporary_).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
            error = GetLastError();
            if (file_ == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS) break;
        }
        if (file_ == INVALID_HANDLE_VALUE)
            throw OutputError(path_, "cannot create a temporary file beside it", SystemMessage(error));
        if (!MarkForDeletion(true)) {
            error = GetLastError();
            CloseHandle(file_);
            DeleteFileW(win32::Widen(temporary_).c_str());
            throw OutputError(path_, "cannot create a temporary file beside it", SystemMessage(error));
        }
    }
    ~FileOutput() override {
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
        if (!committed_ && !markedForDeletion_) DeleteFileW(win32::Widen(temporary_).c_str());
    }
    FileOutput(const FileOutput&) = delete;
    FileOutput& operator=(const FileOutput&) = delete;

    // No stdio buffer: it would hold a copy of the text, freed unwiped.
    void Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
            DWORD written = 0;
            if (!WriteFile(file_, bytes.data(), chunk, &written, nullptr))
                throw OutputError(path_, "cannot write", SystemMessage(GetLastError()));
            bytes.remove_prefix(written);
        }
    }

    void Commit() override {
        if (!FlushFileBuffers(file_)) throw OutputError(path_, "cannot write", SystemMessage(GetLastError()));
        std::vector<std::uint64_t> rename = RenameOntoOutput();
        {
            const CommitUnderWay underWay;
            if (!MarkForDeletion(false)) throw OutputError(path_, "cannot replace", SystemMessage(GetLastError()));
            if (!SetFileInformationByHandle(file_, FileRenameInfo, rename.data(),
                                            static_cast<DWORD>(rename.size() * sizeof(std::uint64_t)))) {
                const DWORD error = GetLastError();
                MarkForDeletion(true);  // if refused, the destructor deletes it by name
                throw OutputError(path_, "cannot replace", SystemMessage(error));
            }
            committed_ = true;
        }
        const HANDLE file = file_;
        file_ = INVALID_HANDLE_VALUE;
        if (!CloseHandle(file)) throw OutputError(path_, "cannot write", SystemMessage(GetLastError()));
    }

private:
    bool MarkForDeletion(bool mark) {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = mark ? TRUE : FALSE;
        if (!SetFileInformationByHandle(file_, FileDispositionInfo, &disposition, sizeof disposition)) return false;
        markedForDeletion_ = mark;
        return true;
    }

    // FILE_RENAME_INFO with the output's full path, which replaces it; in
    // 8-byte words, the structure's alignment.
    std::vector<std::uint64_t> RenameOntoOutput() const {
        const std::wstring target = FullPath(path_);
        const std::size_t nameBytes = target.size() * sizeof(wchar_t);
        const std::size_t bytes = offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t);
        std::vector<std::uint64_t> words((bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);
        auto* const info = reinterpret_cast<FILE_RENAME_INFO*>(words.data());
        info->ReplaceIfExists = TRUE;
        info->RootDirectory = nullptr;
        info->FileNameLength = static_cast<DWORD>(nameBytes);
        std::memcpy(info->FileName, target.data(), nameBytes);
        return words;
    }

    std::string path_;
    std::string temporary_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    bool markedForDeletion_ = false;
    bool committed_ = false;
};

}  // namespace

void HandleEndingEvents() { SetConsoleCtrlHandler(EndOnControlEvent, TRUE); }

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(win32::Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int OpenUnbuffered(const std::string& path) {
    int fd = -1;
    const errno_t error = _wsopen_s(&fd, win32::Widen(path).c_str(), _O_RDONLY | _O_BINARY, _SH_DENYNO, 0);
    if (error != 0) errno = error;
    return error == 0 ? fd : -1;
}

long ReadUnbuffered(int fd, char* to, std::size_t size) {
    return _read(fd, to, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

void CloseUnbuffered(int fd) { _close(fd); }

std::FILE* OpenForReading(const std::string& path) { return _wfopen(win32::Widen(path).c_str(), L"rb"); }

void UseBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

// Windows files have no permission bits to narrow: a new file takes its
// folder's access rights.
std::unique_ptr<Output> OpenFileOutput(const std::string& path, std::optional<unsigned> /*newFileAtMost*/) {
    return std::make_unique<FileOutput>(path);
}

}  // namespace varnel::cli
