#include "win32/textfile.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "cipher/wipe.h"
#include "commands/lines.h"
#include "commands/textfiles.h"
#include "commands/texts.h"
#include "platform/win32/widen.h"

namespace varnel::win32 {
namespace {

using app::TextFileFault;

// The name of the file without its folder, for a message.
std::string FileName(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return Narrow(slash == std::wstring::npos ? std::wstring_view(path) : std::wstring_view(path).substr(slash + 1));
}

TextFileError Refused(TextFileFault fault, const std::wstring& path, DWORD error = ERROR_SUCCESS) {
    return TextFileError(app::texts::TextFileMessage(fault, FileName(path)),
                         error == ERROR_SUCCESS ? std::string() : SystemMessage(error) + ".");
}

// A file handle closed however the scope ends.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) noexcept : handle_(handle) {}
    ~FileHandle() {
        if (Valid()) CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool Valid() const noexcept { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const noexcept { return handle_; }
    // Closes it now, reporting whether the system could.
    bool Close() noexcept {
        const bool closed = CloseHandle(handle_) != FALSE;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_;
};

// The file's bytes, at most one more than a text file may have.
void ReadAll(HANDLE file, const std::wstring& path, std::string& bytes) {
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    constexpr auto kLimit = static_cast<std::size_t>(app::kMaxTextFileBytes);
    for (std::size_t done = 0;;) {
        ResizeWiped(bytes, done + kChunk);
        DWORD read = 0;
        if (!ReadFile(file, bytes.data() + done, static_cast<DWORD>(kChunk), &read, nullptr))
            throw Refused(TextFileFault::kNotOpened, path, GetLastError());
        done += read;
        bytes.resize(done);
        if (done > kLimit) throw Refused(TextFileFault::kTooLarge, path);
        if (read == 0) return;
    }
}

// text with each of its line breaks made "\r\n".
std::wstring WithEditLineBreaks(std::wstring_view text) {
    std::size_t size = 0;
    for (std::wstring_view rest = text; !rest.empty();) {
        const app::Line<wchar_t> line = app::TakeLine(rest);
        size += line.content.size() + (line.lineBreak.empty() ? 0 : 2);
    }
    std::wstring edited;
    edited.reserve(size);
    for (std::wstring_view rest = text; !rest.empty();) {
        const app::Line<wchar_t> line = app::TakeLine(rest);
        edited += line.content;
        if (!line.lineBreak.empty()) edited += L"\r\n";
    }
    return edited;
}

// Access for the user running the program alone, as a file mode of 0600
// gives it: a protected list (nothing inherited from the folder) with that
// user's one entry.
class UserOnlyAccess {
public:
    UserOnlyAccess() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) throw GetLastError();
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user_.resize(size / sizeof(std::uint64_t) + 1);
        const bool known = GetTokenInformation(token, TokenUser, user_.data(), size, &size) != FALSE;
        const DWORD error = GetLastError();
        CloseHandle(token);
        if (!known) throw error;
        const PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
        const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
        acl_.resize(aclSize / sizeof(std::uint64_t) + 1);
        auto* const acl = reinterpret_cast<ACL*>(acl_.data());
        if (!InitializeAcl(acl, aclSize, ACL_REVISION) ||
            !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
            !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
            !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
            throw GetLastError();
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = &descriptor_;
        attributes_.bInheritHandle = FALSE;
    }
    UserOnlyAccess(const UserOnlyAccess&) = delete;
    UserOnlyAccess& operator=(const UserOnlyAccess&) = delete;
    SECURITY_ATTRIBUTES* Attributes() noexcept { return &attributes_; }

private:
    std::vector<std::uint64_t> user_;  // TOKEN_USER, 8-byte aligned
    std::vector<std::uint64_t> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

std::wstring FullPath(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (size == 0) throw GetLastError();
        if (size < full.size()) {
            full.resize(size);
            return full;
        }
        full.resize(size);
    }
}

void WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), std::size_t{1} << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) throw GetLastError();
        bytes.remove_prefix(written);
    }
}

// Writes bytes to a new file beside target, "notes.txt.varnel-PID-N", and
// moves it onto target. Throws the system's error code.
void WriteThroughTemporary(const std::wstring& target, std::string_view bytes, bool secret) {
    const DWORD targetAttributes = GetFileAttributesW(target.c_str());
    const bool exists = targetAttributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (targetAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) throw static_cast<DWORD>(ERROR_ACCESS_DENIED);
    std::unique_ptr<UserOnlyAccess> userOnly;
    if (secret && !exists) userOnly = std::make_unique<UserOnlyAccess>();
    std::wstring temporary;
    HANDLE created = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = target + L".varnel-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
        // CREATE_NEW fails when the name exists, rather than truncate it; no
        // other process may open it (share mode 0) while the text goes in.
        created = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, userOnly ? userOnly->Attributes() : nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (created == INVALID_HANDLE_VALUE) throw GetLastError();
    bool moved = false;
    const ScopeGuard removeTemporary([&]() noexcept {
        if (!moved) DeleteFileW(temporary.c_str());
    });
    FileHandle file(created);
    WriteAll(file.Get(), bytes);
    if (!FlushFileBuffers(file.Get()) || !file.Close()) throw GetLastError();
    // ReplaceFileW keeps the replaced file's access rights, attributes and
    // streams, as a save in place would.
    const bool done = exists ? ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                            nullptr, nullptr) != FALSE
                             : MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
    if (!done) throw GetLastError();
    moved = true;
}

}  // namespace

std::wstring ReadTextFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) throw Refused(TextFileFault::kNotOpened, path, GetLastError());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) throw Refused(TextFileFault::kNotAFile, path);
    const FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) throw Refused(TextFileFault::kNotOpened, path, GetLastError());
    // A device or a pipe, which could block or never end.
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) throw Refused(TextFileFault::kNotAFile, path);
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > app::kMaxTextFileBytes)
        throw Refused(TextFileFault::kTooLarge, path);
    std::string bytes;
    const ScopeGuard wipeBytes([&bytes]() noexcept { WipeString(bytes); });
    ReadAll(file.Get(), path, bytes);
    const std::string_view content = app::WithoutByteOrderMark(bytes);
    if (app::HoldsNul(content)) throw Refused(TextFileFault::kNotUtf8Text, path);
    if (content.empty()) return {};
    const int length = ConverterLength(content.size());
    const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, content.data(), length, nullptr, 0);
    if (wide <= 0) throw Refused(TextFileFault::kNotUtf8Text, path);
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    const ScopeGuard wipeText([&text]() noexcept { WipeString(text); });
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, content.data(), length, text.data(), wide);
    return WithEditLineBreaks(text);
}

std::string TextFileBytes(std::wstring_view text) {
    if (text.empty()) return {};
    const int length = ConverterLength(text.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) throw std::runtime_error("The text could not be converted to UTF-8");
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

void WriteTextFile(const std::wstring& path, std::string_view bytes, bool secret) {
    try {
        WriteThroughTemporary(FullPath(path), bytes, secret);
    } catch (DWORD error) {
        throw Refused(TextFileFault::kNotSaved, path, error);
    }
}

}  // namespace varnel::win32
