#include "cli/platformfiles.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/failure.h"
#include "win32/widen.h"

namespace varnel::cli {
namespace {

Failure OutputError(const std::string& path, const char* what, const std::string& reason) {
    return Failure(ExitStatus::kInputOutput, path + ": " + what + ": " + reason);
}

std::string SystemMessage(DWORD error) {
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                   nullptr);
    std::string message(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(error) : message;
}

// A temporary file beside the output, in the same folder so that it is
// moved onto the output in one step; the output is untouched until Commit.
class FileOutput final : public Output {
public:
    explicit FileOutput(const std::string& path) : path_(path) {
        for (unsigned attempt = 0; attempt < 100 && !file_; ++attempt) {
            temporary_ = path + ".varnel-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
            // _O_EXCL: fails when the name exists, rather than truncate it.
            int fd = -1;
            const errno_t error =
                _wsopen_s(&fd, win32::Widen(temporary_).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _SH_DENYNO,
                          _S_IREAD | _S_IWRITE);
            if (error == 0) {
                file_ = _fdopen(fd, "wb");
                if (!file_) _close(fd);
            }
            if (!file_ && error != EEXIST) break;
        }
        if (!file_) throw OutputError(path_, "cannot create a temporary file beside it", std::strerror(errno));
    }
    ~FileOutput() override {
        if (file_) std::fclose(file_);
        if (!committed_) _wremove(win32::Widen(temporary_).c_str());
    }

    void Write(std::string_view bytes) override {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
            throw OutputError(path_, "cannot write", std::strerror(errno));
    }

    void Commit() override {
        std::FILE* const file = file_;
        file_ = nullptr;
        const bool flushed = std::fflush(file) == 0;
        if (std::fclose(file) != 0 || !flushed) throw OutputError(path_, "cannot write", std::strerror(errno));
        if (!MoveFileExW(win32::Widen(temporary_).c_str(), win32::Widen(path_).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            throw OutputError(path_, "cannot replace", SystemMessage(GetLastError()));
        committed_ = true;
    }

private:
    std::string path_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

}  // namespace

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

std::unique_ptr<Output> OpenFileOutput(const std::string& path) { return std::make_unique<FileOutput>(path); }

}  // namespace varnel::cli
