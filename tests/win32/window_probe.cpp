// window_probe: describes the visible top-level windows with a given caption
// the way Windows keeps them, for the end-to-end test of the Windows program,
// which runs it under Wine beside the program. Client area, styles, the
// controls with their places at 96 dpi, the tab order, and the texts of the
// message boxes: all read from the window manager, across processes.
//
// Usage:
//   window_probe.exe CAPTION
//     Prints UTF-8 lines to stdout:
//       window class=... dpi=96 client=665x457 centred=1 caption=1 sysmenu=1 minimize=1 maximize=0 sizing=1
//       control class=Edit id=102 at=36,14 size=456x21 tabstop=1 password=1 multiline=0 hscroll=0 vscroll=0 text=...
//       taborder=102,103,104,105
//     Positions and sizes are given back at 96 dpi, so that they read the
//     same at any DPI; exact only where the scaled values divide evenly.
//   window_probe.exe CAPTION --quick
//     The same, without the texts of edit boxes (text= is left out there):
//     nothing is asked of the program itself, so this is quick beside a
//     text of megabytes, and works while the program is stopped.
//   window_probe.exe CAPTION --wait
//     Returns once the program of the windows takes messages again (after
//     a command, or in a box it shows), at most two minutes.
//   window_probe.exe CAPTION CONTROL_ID
//     Where to click that control (in whichever of the windows has it): the
//     screen coordinates of its centre, "x y", which are X's under Wine.
//   window_probe.exe --design DPI
//     The lines that CAPTION's output has for the main window as its design
//     (commands/design.h) draws it, at that DPI: what the window must show.
//   window_probe.exe --key-schedule KEY PID
//     Whether the memory of the Linux process PID (a program under Wine)
//     holds the Blowfish key schedule of KEY (its bytes in code page 874):
//     "loaded N" with the number of places, or "not loaded". A key whose
//     schedule has been wiped is not loaded, whatever else of it is left.
//   window_probe.exe --access PROGRAM.exe
//     The access list of each running process of that name, as another
//     process of the same user reads it back (GetSecurityInfo): one line
//     "access protected=1 user=0x00101001" per process, user being the
//     rights that the list allows this user (Wine gives protected=0 for
//     every process), or "no process".
//   window_probe.exe --terminate PROGRAM.exe
//     Ends each running process of that name as TerminateProcess does,
//     with no more right than that: "terminated N".

#include <windows.h>

#include <aclapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/blowcore.h"
#include "commands/design.h"
#include "win32/mnemonic.h"
#include "win32/resource.h"

namespace {

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// The text that Windows keeps for a window. GetWindowTextLength would send
// the window a message, which a stopped program never answers; for a window
// of another process GetWindowText sends none.
std::wstring WindowText(HWND window) {
    for (std::size_t size = 256;; size *= 2) {
        std::wstring text(size, L'\0');
        const int length = GetWindowTextW(window, text.data(), static_cast<int>(size));
        if (length < 0 || static_cast<std::size_t>(length) + 1 < size) {
            text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
            return text;
        }
    }
}

std::wstring ClassName(HWND window);

// --quick: edit boxes are not asked for their texts.
bool quick = false;

// What a control holds now. GetWindowText does not ask a window of another
// process, whose edit box would read as it was created; WM_GETTEXT does, and
// Windows carries the text across. A password box still keeps its text.
// Other controls' texts Windows keeps itself, as GetWindowText gives them:
// read so, they need nothing of the program, which may be stopped.
std::wstring ControlText(HWND control) {
    if (lstrcmpiW(ClassName(control).c_str(), L"Edit") != 0) return WindowText(control);
    constexpr UINT kTimeoutMs = 5000;
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kTimeoutMs, &length)) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                             kTimeoutMs, &copied))
        return {};
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

std::wstring ClassName(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// Line breaks as "\n", so that one text stays one line.
std::string OneLine(const std::wstring& text) {
    std::wstring line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
        if (text[i] == L'\r' || text[i] == L'\n')
            line += L"\\n";
        else
            line += text[i];
    }
    return Utf8(line);
}

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

int At96(int pixels, int dpi) { return MulDiv(pixels, USER_DEFAULT_SCREEN_DPI, dpi); }

int Flag(LONG_PTR style, LONG_PTR bit) { return (style & bit) == bit ? 1 : 0; }

BOOL CALLBACK DescribeControl(HWND control, LPARAM dpiParameter) {
    const int dpi = static_cast<int>(dpiParameter);
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    const std::wstring className = ClassName(control);
    std::printf("control class=%s id=%d at=%d,%d size=%dx%d tabstop=%d", Utf8(className).c_str(), GetDlgCtrlID(control),
                At96(rect.left, dpi), At96(rect.top, dpi), At96(rect.right - rect.left, dpi),
                At96(rect.bottom - rect.top, dpi), Flag(style, WS_TABSTOP));
    if (lstrcmpiW(className.c_str(), L"Edit") == 0)
        std::printf(" password=%d multiline=%d hscroll=%d vscroll=%d autohscroll=%d", Flag(style, ES_PASSWORD),
                    Flag(style, ES_MULTILINE), Flag(style, WS_HSCROLL), Flag(style, WS_VSCROLL),
                    Flag(style, ES_AUTOHSCROLL));
    if (quick && lstrcmpiW(className.c_str(), L"Edit") == 0) {
        std::printf("\n");
        return TRUE;
    }
    // A password box does not give its text to other processes.
    std::printf(" text=%s\n", OneLine(ControlText(control)).c_str());
    return TRUE;
}

void DescribeTabOrder(HWND window) {
    std::printf("taborder=");
    const HWND first = GetNextDlgTabItem(window, nullptr, FALSE);
    HWND control = first;
    const char* separator = "";
    do {
        std::printf("%s%d", separator, GetDlgCtrlID(control));
        separator = ",";
        control = GetNextDlgTabItem(window, control, FALSE);
    } while (control != nullptr && control != first);
    std::printf("\n");
}

void DescribeWindow(HWND window) {
    const int dpi = ScreenDpi();
    RECT client{}, frame{};
    GetClientRect(window, &client);
    GetWindowRect(window, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const bool centred = frame.left == (GetSystemMetrics(SM_CXSCREEN) - width) / 2 &&
                         frame.top == (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    std::printf(
        "window class=%s dpi=%d client=%dx%d centred=%d caption=%d sysmenu=%d minimize=%d maximize=%d sizing=%d\n",
        Utf8(ClassName(window)).c_str(), dpi, At96(client.right, dpi), At96(client.bottom, dpi), centred ? 1 : 0,
        Flag(style, WS_CAPTION), Flag(style, WS_SYSMENU), Flag(style, WS_MINIMIZEBOX), Flag(style, WS_MAXIMIZEBOX),
        Flag(style, WS_THICKFRAME));
    EnumChildWindows(window, DescribeControl, dpi);
    DescribeTabOrder(window);
}

struct Search {
    std::wstring caption;
    std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND window, LPARAM searchParameter) {
    auto& search = *reinterpret_cast<Search*>(searchParameter);
    if (IsWindowVisible(window) && WindowText(window) == search.caption) search.found.push_back(window);
    return TRUE;
}

// The centre of a control in screen coordinates, in the one window that has
// it; false when none or more than one has.
bool PrintCentre(const std::vector<HWND>& windows, int id) {
    HWND control = nullptr;
    for (const HWND window : windows) {
        const HWND candidate = GetDlgItem(window, id);
        if (candidate == nullptr) continue;
        if (control != nullptr) return false;
        control = candidate;
    }
    RECT rect{};
    if (control == nullptr || !GetWindowRect(control, &rect)) return false;
    std::printf("%ld %ld\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    return true;
}

// The P-array of the key's schedule, as the engine keeps it in memory.
std::vector<char> KeySchedule(const std::wstring& key) {
    std::string bytes(key.size() * 2 + 1, '\0');
    const int length = WideCharToMultiByte(874, 0, key.data(), static_cast<int>(key.size()), bytes.data(),
                                           static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    varnel::TBlowCore core;
    core.LoadTables();
    core.ExpandKey({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    std::vector<char> p(sizeof core.P);
    std::memcpy(p.data(), core.P, sizeof core.P);
    return p;
}

// A Linux file, through Wine's drive Z:; closed with the object.
class LinuxFile {
public:
    explicit LinuxFile(const std::wstring& path)
        : handle_(CreateFileW((L"Z:" + path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr)) {}
    ~LinuxFile() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    LinuxFile(const LinuxFile&) = delete;
    LinuxFile& operator=(const LinuxFile&) = delete;
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

    // Up to size bytes from offset; fewer where the file ends or cannot be read.
    std::size_t Read(std::uint64_t offset, char* into, std::size_t size) {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(offset);
        DWORD read = 0;
        if (!SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) ||
            !ReadFile(handle_, into, static_cast<DWORD>(size), &read, nullptr))
            return 0;
        return read;
    }

private:
    HANDLE handle_;
};

// How many times the writable memory of the Linux process pid holds needle
// at a word boundary. Read as Linux shows it (/proc/PID/maps and mem), not
// through the Windows calls: those ask the process itself, which may be
// stopped.
int CountInMemoryOf(const std::wstring& pid, const std::vector<char>& needle) {
    LinuxFile mapsFile(L"/proc/" + pid + L"/maps");
    LinuxFile memory(L"/proc/" + pid + L"/mem");
    if (!mapsFile.IsOpen() || !memory.IsOpen()) return -1;
    std::string maps;
    char block[4096];
    for (std::size_t got; (got = mapsFile.Read(maps.size(), block, sizeof block)) > 0;) maps.append(block, got);

    constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::vector<char> buffer(kChunk + needle.size());
    int found = 0;
    std::size_t lineStart = 0;
    for (std::size_t lineEnd; (lineEnd = maps.find('\n', lineStart)) != std::string::npos; lineStart = lineEnd + 1) {
        unsigned long long start = 0, end = 0;
        char permissions[5] = {};
        if (std::sscanf(maps.c_str() + lineStart, "%llx-%llx %4s", &start, &end, permissions) != 3) continue;
        if (permissions[0] != 'r' || permissions[1] != 'w') continue;
        // The end of the chunk before is kept, for a needle across the cut.
        std::size_t kept = 0;
        for (unsigned long long at = start; at < end; at += kChunk) {
            const std::size_t want = static_cast<std::size_t>(std::min<unsigned long long>(kChunk, end - at));
            const std::size_t got = memory.Read(at, buffer.data() + kept, want);
            if (got == 0) {
                kept = 0;
                continue;
            }
            const std::size_t size = kept + got;
            for (std::size_t i = 0; i + needle.size() <= size; i += 4)
                if (std::memcmp(buffer.data() + i, needle.data(), needle.size()) == 0) ++found;
            kept = std::min(needle.size() - 1, size) / 4 * 4;
            std::memmove(buffer.data(), buffer.data() + size - kept, kept);
        }
    }
    return found;
}

namespace design = varnel::app::design;

// The control's identifier in the resources, by its name in the design.
int IdOf(std::string_view name) {
    constexpr struct {
        std::string_view name;
        int id;
    } kIds[] = {{"LabelKey", IDC_LABELKEY},
                {"Edit", IDC_EDIT},
                {"Memo", IDC_MEMO},
                {"Encrypt", IDC_ENCRYPT},
                {"Decrypt", IDC_DECRYPT}};
    for (const auto& entry : kIds)
        if (entry.name == name) return entry.id;
    std::fprintf(stderr, "window_probe: no identifier for the control %.*s\n", static_cast<int>(name.size()),
                 name.data());
    std::exit(2);
}

// What a control of that kind is on Windows: its class and the flags the
// probe reads.
const char* ClassAndFlags(design::Kind kind) {
    switch (kind) {
    case design::Kind::Label:
        return "class=Static id=%d at=%d,%d size=%dx%d tabstop=0";
    case design::Kind::KeyBox:
        return "class=Edit id=%d at=%d,%d size=%dx%d tabstop=1 password=1 multiline=0 hscroll=0 vscroll=0 "
               "autohscroll=1";
    case design::Kind::TextArea:
        return "class=Edit id=%d at=%d,%d size=%dx%d tabstop=1 password=0 multiline=1 hscroll=1 vscroll=1 "
               "autohscroll=1";
    case design::Kind::Button:
        break;
    }
    return "class=Button id=%d at=%d,%d size=%dx%d tabstop=1";
}

void PrintDesign(int dpi) {
    std::printf(
        "window class=VarnelForm dpi=%d client=%dx%d centred=1 caption=1 sysmenu=1 minimize=1 maximize=0 sizing=1\n",
        dpi, design::kClientWidth, design::kClientHeight);
    std::string tabOrder;
    for (const design::Control& control : design::kControls) {
        const design::Rect& r = control.bounds;
        std::printf("control ");
        std::printf(ClassAndFlags(control.kind), IdOf(control.name), r.left, r.top, r.width, r.height);
        const std::string caption =
            control.caption.empty() ? std::string() : varnel::win32::WithMnemonic(control.caption);
        std::printf(" text=%s\n", caption.c_str());
        if (control.kind == design::Kind::Label) continue;
        if (!tabOrder.empty()) tabOrder += ',';
        tabOrder += std::to_string(IdOf(control.name));
    }
    std::printf("taborder=%s\n", tabOrder.c_str());
}

// The rights that acl allows the user of this process.
DWORD RightsOfThisUser(const ACL* acl) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return 0;
    std::vector<std::uint64_t> user(64);
    DWORD size = 0;
    const bool known = GetTokenInformation(token, TokenUser, user.data(), 512, &size) != FALSE;
    CloseHandle(token);
    if (!known || acl == nullptr) return 0;
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
    DWORD rights = 0;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(const_cast<ACL*>(acl), i, &entry)) continue;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        const PSID aceSid = const_cast<DWORD*>(&allowed->SidStart);
        if (EqualSid(aceSid, sid)) rights |= allowed->Mask;
    }
    return rights;
}

// Calls act(process) for each running process of that name, opened with
// rights alone; gives how many it opened, or -1 when the processes cannot
// be listed.
template <typename Act>
int ForEachProcessNamed(const wchar_t* program, DWORD rights, Act act) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    int opened = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, program) != 0) continue;
        const HANDLE process = OpenProcess(rights, FALSE, entry.th32ProcessID);
        if (process == nullptr) continue;
        act(process);
        ++opened;
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return opened;
}

// Ends each running process of that name with TerminateProcess, asking for
// no more than that right; prints "terminated N".
int Terminate(const wchar_t* program) {
    int ended = 0;
    if (ForEachProcessNamed(program, PROCESS_TERMINATE,
                            [&ended](HANDLE process) { ended += TerminateProcess(process, 1) ? 1 : 0; }) < 0)
        return 1;
    std::printf("terminated %d\n", ended);
    std::fflush(stdout);
    return 0;
}

int PrintAccess(const wchar_t* program) {
    int read = 0;
    const int opened = ForEachProcessNamed(program, READ_CONTROL, [&read](HANDLE process) {
        ACL* acl = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (GetSecurityInfo(process, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl, nullptr,
                            &descriptor) != ERROR_SUCCESS)
            return;
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        GetSecurityDescriptorControl(descriptor, &control, &revision);
        std::printf("access protected=%d user=0x%08lx\n", (control & SE_DACL_PROTECTED) != 0 ? 1 : 0,
                    static_cast<unsigned long>(RightsOfThisUser(acl)));
        ++read;
        LocalFree(descriptor);
    });
    if (opened < 0) return 1;
    if (read == 0) std::printf("no process\n");
    std::fflush(stdout);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr,
                     "usage: window_probe CAPTION [CONTROL_ID | --quick], window_probe --design DPI, "
                     "window_probe --key-schedule KEY PID, window_probe --access|--terminate PROGRAM.exe\n");
        return 2;
    }
    if (argc == 3 && std::wcscmp(argv[1], L"--design") == 0) {
        PrintDesign(_wtoi(argv[2]));
        std::fflush(stdout);
        return 0;
    }
    if (argc == 3 && std::wcscmp(argv[1], L"--access") == 0) return PrintAccess(argv[2]);
    if (argc == 3 && std::wcscmp(argv[1], L"--terminate") == 0) return Terminate(argv[2]);
    if (argc == 4 && std::wcscmp(argv[1], L"--key-schedule") == 0) {
        const int found = CountInMemoryOf(argv[3], KeySchedule(argv[2]));
        if (found < 0) return 1;
        if (found == 0)
            std::printf("not loaded\n");
        else
            std::printf("loaded %d\n", found);
        std::fflush(stdout);
        return 0;
    }
    Search search{argv[1], {}};
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
    if (argc == 3 && std::wcscmp(argv[2], L"--wait") == 0) {
        constexpr UINT kTimeoutMs = 120000;
        bool answered = !search.found.empty();
        for (const HWND window : search.found) {
            DWORD_PTR result = 0;
            answered = answered && SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kTimeoutMs, &result) != 0;
        }
        return answered ? 0 : 1;
    }
    if (argc == 3 && std::wcscmp(argv[2], L"--quick") == 0) {
        quick = true;
        argc = 2;
    }
    if (argc == 3) {
        const bool found = PrintCentre(search.found, _wtoi(argv[2]));
        std::fflush(stdout);
        return found ? 0 : 1;
    }
    for (const HWND window : search.found) DescribeWindow(window);
    std::fflush(stdout);
    return search.found.empty() ? 1 : 0;
}
