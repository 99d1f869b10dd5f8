#include "platform/win32/replacefile.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <vector>

namespace varnel::win32 {
namespace {

// Held while the new file takes the target's place (StopReplacingFiles).
SRWLOCK placingLock = SRWLOCK_INIT;

class PlacingUnderWay {
public:
    PlacingUnderWay() noexcept { AcquireSRWLockExclusive(&placingLock); }
    ~PlacingUnderWay() { ReleaseSRWLockExclusive(&placingLock); }
    PlacingUnderWay(const PlacingUnderWay&) = delete;
    PlacingUnderWay& operator=(const PlacingUnderWay&) = delete;
};

[[noreturn]] void Fail(const char* what, DWORD code = GetLastError()) { throw ReplaceFileError(what, code); }

std::wstring FullPath(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (size == 0) Fail("cannot find its folder");
        if (size < full.size()) {
            full.resize(size);
            return full;
        }
        full.resize(size);
    }
}

// Access for the user running the program alone, as a file mode of 0600
// gives it: a protected list (nothing inherited from the folder) with that
// user's one entry.
class UserOnlyAccess {
public:
    UserOnlyAccess() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) Fail(kCannot);
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user_.resize(size / sizeof(std::uint64_t) + 1);
        const bool known = GetTokenInformation(token, TokenUser, user_.data(), size, &size) != FALSE;
        const DWORD error = GetLastError();
        CloseHandle(token);
        if (!known) Fail(kCannot, error);
        const PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
        const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
        acl_.resize(aclSize / sizeof(std::uint64_t) + 1);
        auto* const acl = reinterpret_cast<ACL*>(acl_.data());
        if (!InitializeAcl(acl, aclSize, ACL_REVISION) ||
            !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
            !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
            !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
            Fail(kCannot);
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = &descriptor_;
        attributes_.bInheritHandle = FALSE;
    }
    UserOnlyAccess(const UserOnlyAccess&) = delete;
    UserOnlyAccess& operator=(const UserOnlyAccess&) = delete;
    SECURITY_ATTRIBUTES* Attributes() noexcept { return &attributes_; }

private:
    static constexpr const char* kCannot = "cannot make an access list for the user alone";
    std::vector<std::uint64_t> user_;  // TOKEN_USER, 8-byte aligned
    std::vector<std::uint64_t> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

// What the target is now: nothing yet (a new file), or a file that the
// rules let be replaced. Throws for one they do not.
struct TargetState {
    bool exists = false;
    WIN32_FILE_ATTRIBUTE_DATA data{};
};

TargetState ReplaceableTarget(const std::wstring& target) {
    if (IsDeviceName(target)) Fail("is a device, not a file", ERROR_SUCCESS);
    TargetState state;
    state.exists = GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &state.data) != FALSE;
    if (!state.exists) {
        if (GetLastError() == ERROR_PATH_NOT_FOUND) Fail("the folder does not exist", ERROR_SUCCESS);
        return state;  // new, or unknown: making the new file tells
    }
    if ((state.data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) Fail("is a folder, not a file", ERROR_SUCCESS);
    if ((state.data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) Fail("the file is read-only", ERROR_SUCCESS);
    return state;
}

// The attributes that a replaced file keeps; archive is set, as the content
// changed since the last backup.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

// The file that the text goes to, beside the target.
//
// Marked for deletion as soon as it is made (FileDispositionInfo): the
// system removes it when its one handle closes, however the process ends.
// Placing takes the mark away and renames the file through its handle, two
// steps that StopReplacingFiles does not cut in two.
// FILE_FLAG_DELETE_ON_CLOSE would do the first half, but its mark cannot be
// taken away again. Left behind are only an empty file, when the process
// dies between making and marking it, and the file under its name after a
// power cut or TerminateProcess in the microseconds of placing it.
class FileReplacement::NewFile {
public:
    NewFile(const std::wstring& target, SECURITY_ATTRIBUTES* security) {
        DWORD error = ERROR_SUCCESS;
        for (unsigned attempt = 0; attempt < 100 && handle_ == INVALID_HANDLE_VALUE; ++attempt) {
            name_ = target + L".varnel-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
            // CREATE_NEW fails when the name exists, rather than truncate it;
            // share mode 0: no other process may open it.
            handle_ = CreateFileW(name_.c_str(), GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC, 0, security,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            error = GetLastError();
            if (handle_ == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS) break;
        }
        if (handle_ == INVALID_HANDLE_VALUE) {
            if (error == ERROR_PATH_NOT_FOUND) Fail("the folder does not exist", ERROR_SUCCESS);
            Fail("cannot write in its folder", error);
        }
        if (!MarkForDeletion(true)) {
            error = GetLastError();
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
            DeleteFileW(name_.c_str());
            Fail("cannot write in its folder", error);
        }
    }
    ~NewFile() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        if (!placed_ && !marked_) DeleteFileW(name_.c_str());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    void Write(std::string_view bytes) {
        while (!bytes.empty()) {
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), std::size_t{1} << 30));
            DWORD written = 0;
            if (!WriteFile(handle_, bytes.data(), chunk, &written, nullptr)) Fail("cannot write");
            bytes.remove_prefix(written);
        }
    }

    void Flush() {
        if (!FlushFileBuffers(handle_)) Fail("cannot write");
    }

    // The replaced file's access list, attributes and creation time, as a
    // save in place would keep them. Its owner stays the user's: giving it
    // another takes a privilege.
    void TakeOver(const std::wstring& target, const WIN32_FILE_ATTRIBUTE_DATA& data) {
        DWORD size = 0;
        GetFileSecurityW(target.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
        std::vector<std::uint64_t> descriptor(size / sizeof(std::uint64_t) + 1);
        if (!GetFileSecurityW(target.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size))
            Fail("cannot read its access list");
        if (!SetKernelObjectSecurity(handle_, DACL_SECURITY_INFORMATION, descriptor.data()))
            Fail("cannot give the new file its access list");
        FILE_BASIC_INFO basic{};
        basic.CreationTime.LowPart = data.ftCreationTime.dwLowDateTime;
        basic.CreationTime.HighPart = static_cast<LONG>(data.ftCreationTime.dwHighDateTime);
        basic.FileAttributes = (data.dwFileAttributes & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE;
        if (!SetFileInformationByHandle(handle_, FileBasicInfo, &basic, sizeof basic))
            Fail("cannot give the new file its attributes");
    }

    // Renames the file onto target, which it replaces if replace.
    void Place(const std::wstring& target, bool replace) {
        std::vector<std::uint64_t> rename = RenameInfo(target, replace);
        {
            const PlacingUnderWay underWay;
            if (!MarkForDeletion(false)) Fail("cannot replace");
            if (!SetFileInformationByHandle(handle_, FileRenameInfo, rename.data(),
                                            static_cast<DWORD>(rename.size() * sizeof(std::uint64_t)))) {
                const DWORD error = GetLastError();
                MarkForDeletion(true);  // if refused, the destructor deletes it by name
                Fail("cannot replace", error);
            }
            placed_ = true;
        }
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        if (!CloseHandle(handle)) Fail("cannot write");
    }

private:
    bool MarkForDeletion(bool mark) {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = mark ? TRUE : FALSE;
        if (!SetFileInformationByHandle(handle_, FileDispositionInfo, &disposition, sizeof disposition)) return false;
        marked_ = mark;
        return true;
    }

    // FILE_RENAME_INFO with the target's full path; in 8-byte words, the
    // structure's alignment.
    static std::vector<std::uint64_t> RenameInfo(const std::wstring& target, bool replace) {
        const std::size_t nameBytes = target.size() * sizeof(wchar_t);
        const std::size_t bytes = offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t);
        std::vector<std::uint64_t> words((bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);
        auto* const info = reinterpret_cast<FILE_RENAME_INFO*>(words.data());
        info->ReplaceIfExists = replace ? TRUE : FALSE;
        info->RootDirectory = nullptr;
        info->FileNameLength = static_cast<DWORD>(nameBytes);
        std::memcpy(info->FileName, target.data(), nameBytes);
        return words;
    }

    std::wstring name_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool marked_ = false;
    bool placed_ = false;
};

FileReplacement::FileReplacement(const std::wstring& path, NewFileAccess access) : target_(FullPath(path)) {
    const TargetState state = ReplaceableTarget(target_);
    std::unique_ptr<UserOnlyAccess> userOnly;
    if (access == NewFileAccess::kUserAlone && !state.exists) userOnly = std::make_unique<UserOnlyAccess>();
    file_ = std::make_unique<NewFile>(target_, userOnly ? userOnly->Attributes() : nullptr);
}

FileReplacement::~FileReplacement() = default;

void FileReplacement::Write(std::string_view bytes) { file_->Write(bytes); }

void FileReplacement::Commit() {
    file_->Flush();
    // As the target is now, not as it was when the text began.
    const TargetState state = ReplaceableTarget(target_);
    if (state.exists) file_->TakeOver(target_, state.data);
    file_->Place(target_, state.exists);
}

void StopReplacingFiles() noexcept { AcquireSRWLockExclusive(&placingLock); }

bool IsDeviceName(std::wstring_view path) {
    // The device space; "\\?\" paths are files by any name.
    if (path.starts_with(L"\\\\.\\") || path.starts_with(L"//./") || path.starts_with(L"\\\\./") ||
        path.starts_with(L"//.\\"))
        return true;
    if (path.starts_with(L"\\\\?\\")) return false;
    std::wstring_view name = path.substr(path.find_last_of(L"\\/") + 1);  // npos + 1 == 0
    if (name.size() >= 2 && name[1] == L':' && path.find_first_of(L"\\/") == std::wstring_view::npos)
        name.remove_prefix(2);  // "C:NUL"
    std::wstring upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](wchar_t c) { return std::towupper(c); });
    if (upper == L"CONIN$" || upper == L"CONOUT$") return true;
    // Windows reads the device's name up to an extension or a colon, with
    // the blanks before it.
    upper.resize(std::min(upper.find_first_of(L".:"), upper.size()));
    while (!upper.empty() && upper.back() == L' ') upper.pop_back();
    for (const std::wstring_view device : {L"CON", L"PRN", L"AUX", L"NUL"})
        if (upper == device) return true;
    // COM1-9 and LPT1-9, and with the superscript digits ¹ ² ³.
    constexpr std::wstring_view kDigits = L"123456789\u00B9\u00B2\u00B3";
    return upper.size() == 4 && (upper.starts_with(L"COM") || upper.starts_with(L"LPT")) &&
           kDigits.find(upper[3]) != std::wstring_view::npos;
}

}  // namespace varnel::win32
