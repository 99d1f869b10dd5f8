#include "platform/win32/processprivacy.h"

#include <windows.h>

#include <aclapi.h>

#include <cstdint>
#include <vector>

namespace varnel::win32 {
namespace {

// What the user's other processes may still do to this one.
constexpr DWORD kUserRights = PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE;

// The SID of the user that runs the process, in 8-byte words (TOKEN_USER's alignment).
std::vector<std::uint64_t> TokenUser() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    GetTokenInformation(token, ::TokenUser, nullptr, 0, &size);
    std::vector<std::uint64_t> user(size / sizeof(std::uint64_t) + 1);
    const bool known = GetTokenInformation(token, ::TokenUser, user.data(), size, &size) != FALSE;
    CloseHandle(token);
    return known ? user : std::vector<std::uint64_t>();
}

void NarrowProcessAccess() noexcept {
    const std::vector<std::uint64_t> user = TokenUser();
    if (user.empty()) return;
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
    std::vector<std::uint64_t> system(SECURITY_MAX_SID_SIZE / sizeof(std::uint64_t) + 1);
    DWORD systemSize = SECURITY_MAX_SID_SIZE;
    if (!CreateWellKnownSid(WinLocalSystemSid, nullptr, system.data(), &systemSize)) return;
    const DWORD aclSize = sizeof(ACL) + 2 * sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid) + systemSize;
    std::vector<std::uint64_t> list(aclSize / sizeof(std::uint64_t) + 1);
    auto* const acl = reinterpret_cast<ACL*>(list.data());
    if (!InitializeAcl(acl, aclSize, ACL_REVISION) || !AddAccessAllowedAce(acl, ACL_REVISION, kUserRights, sid) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, PROCESS_ALL_ACCESS, system.data()))
        return;
    // Protected: nothing inherited widens it.
    SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT,
                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr);
}

}  // namespace

void KeepProcessPrivate() noexcept {
    // Found at run time: Windows 7 has it only with an update, and a
    // program importing it would not start without.
    using SetDirectories = BOOL(WINAPI*)(DWORD);
    constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
    if (const HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
        const auto setDirectories = reinterpret_cast<SetDirectories>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
        if (setDirectories) setDirectories(kSearchSystem32);
    }
    NarrowProcessAccess();
}

}  // namespace varnel::win32
