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

#include "cli/failure.h"
#include "cli/heldoutput.h"
#include "cli/windows/endingevents.h"
#include "platform/win32/replacefile.h"
#include "platform/win32/widen.h"

namespace varnel::cli {
namespace {

using win32::SystemMessage;

Failure OutputError(const std::string& path, const char* what, unsigned long error) {
    return Failure(ExitStatus::kInputOutput, path + ": " + what + ": " + SystemMessage(error));
}

Failure ReplaceError(const std::string& path, const win32::ReplaceFileError& error) {
    const std::string reason = error.Code() == ERROR_SUCCESS ? "" : ": " + SystemMessage(error.Code());
    return Failure(ExitStatus::kInputOutput, path + ": " + error.what() + reason);
}

// Runs on a thread of its own: a file being put in place is put there
// first, none after (the process would end between the two steps, leaving
// the new file under its name). Then the process ends as Windows' default
// handler ends it, whatever the event; the system closes the new file's
// handle, and so removes it.
BOOL WINAPI EndOnControlEvent(DWORD /*event*/) {
    win32::StopReplacingFiles();
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

// The output to a file, replaced by the rules of replacefile.h. A decrypted
// text (newFileAtMost given) is a new file for the user alone: Windows has
// no permission bits to carry over from the input.
class FileOutput final : public Output {
public:
    FileOutput(const std::string& path, std::optional<unsigned> newFileAtMost) : path_(path) {
        try {
            replacement_.emplace(win32::Widen(path),
                                 newFileAtMost ? win32::NewFileAccess::kUserAlone : win32::NewFileAccess::kFolders);
        } catch (const win32::ReplaceFileError& error) {
            throw ReplaceError(path_, error);
        }
    }

    void Write(std::string_view bytes) override {
        try {
            replacement_->Write(bytes);
        } catch (const win32::ReplaceFileError& error) {
            throw ReplaceError(path_, error);
        }
    }

    void Commit() override {
        try {
            replacement_->Commit();
        } catch (const win32::ReplaceFileError& error) {
            throw ReplaceError(path_, error);
        }
    }

private:
    std::string path_;
    std::optional<win32::FileReplacement> replacement_;
};

// A device (NUL, CON, COM1, "\\.\pipe\name") is never replaced: it is
// opened as it is, once every line has converted, and written as standard
// output is.
class DeviceOutput final : public Output {
public:
    explicit DeviceOutput(const std::string& path) : path_(path) {
        held_ = HeldOutput([this] { return Open(); }, path_);
    }
    ~DeviceOutput() override {
        held_.reset();
        if (stream_) std::fclose(stream_);
    }
    DeviceOutput(const DeviceOutput&) = delete;
    DeviceOutput& operator=(const DeviceOutput&) = delete;

    void Write(std::string_view bytes) override { held_->Write(bytes); }
    void Commit() override {
        held_->Commit();
        std::FILE* const stream = stream_;
        stream_ = nullptr;
        SetLastError(ERROR_SUCCESS);
        if (std::fclose(stream) != 0) throw OutputError(path_, "cannot write", GetLastError());
    }

private:
    std::FILE* Open() {
        const HANDLE device =
            CreateFileW(win32::Widen(path_).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (device == INVALID_HANDLE_VALUE) throw OutputError(path_, "cannot open", GetLastError());
        const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(device), _O_BINARY | _O_WRONLY);
        if (fd < 0) {
            CloseHandle(device);
            throw OutputError(path_, "cannot open", ERROR_TOO_MANY_OPEN_FILES);
        }
        stream_ = _fdopen(fd, "wb");
        if (!stream_) {
            _close(fd);
            throw OutputError(path_, "cannot open", ERROR_NOT_ENOUGH_MEMORY);
        }
        // No stdio buffer: it would hold a copy of the text, freed unwiped.
        std::setvbuf(stream_, nullptr, _IONBF, 0);
        return stream_;
    }

    std::string path_;
    std::FILE* stream_ = nullptr;
    std::unique_ptr<Output> held_;
};

}  // namespace

void HandleEndingEvents() { SetConsoleCtrlHandler(EndOnControlEvent, TRUE); }

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(win32::Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The C library's calls below go to the system's, whose error GetLastError
// keeps for SystemErrorText; it is cleared first, so that an error that
// the C library finds itself is not given the reason of an older one.
int OpenUnbuffered(const std::string& path) {
    int fd = -1;
    const std::wstring wide = win32::Widen(path);
    SetLastError(ERROR_SUCCESS);
    const errno_t error = _wsopen_s(&fd, wide.c_str(), _O_RDONLY | _O_BINARY, _SH_DENYNO, 0);
    if (error != 0) errno = error;
    return error == 0 ? fd : -1;
}

long ReadUnbuffered(int fd, char* to, std::size_t size) {
    SetLastError(ERROR_SUCCESS);
    return _read(fd, to, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

void CloseUnbuffered(int fd) { _close(fd); }

std::FILE* OpenForReading(const std::string& path) {
    const std::wstring wide = win32::Widen(path);
    SetLastError(ERROR_SUCCESS);
    return _wfopen(wide.c_str(), L"rb");
}

std::string SystemErrorText(int error) {
    const DWORD system = GetLastError();
    return system != ERROR_SUCCESS ? SystemMessage(system) : std::strerror(error);
}

void UseBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

std::unique_ptr<Output> OpenFileOutput(const std::string& path, std::optional<unsigned> newFileAtMost) {
    if (win32::IsDeviceName(win32::Widen(path))) return std::make_unique<DeviceOutput>(path);
    return std::make_unique<FileOutput>(path, newFileAtMost);
}

}  // namespace varnel::cli
