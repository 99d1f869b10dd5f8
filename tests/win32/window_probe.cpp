// window_probe: describes the visible top-level windows with a given caption
// the way Windows keeps them, for the end-to-end test of the Windows program,
// which runs it under Wine beside the program. Client area, styles, the
// controls with their places at 96 dpi, the tab order, and the texts of the
// message boxes: all read from the window manager, across processes.
//
// Usage: window_probe.exe CAPTION [CONTROL_ID]. Prints UTF-8 lines to stdout:
//   window class=... dpi=96 client=665x457 centred=1 caption=1 sysmenu=1 minimize=1 maximize=0 sizing=0
//   control class=Edit id=102 at=36,14 size=456x21 tabstop=1 password=1 multiline=0 hscroll=0 vscroll=0 text=...
//   taborder=102,103,104,105
// Positions and sizes are given back at 96 dpi, so that they read the same
// at any DPI; exact only where the scaled values divide evenly.
// With CONTROL_ID, prints instead where to click that control: the screen
// coordinates of its centre, "x y", which are X's under Wine.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// What a control holds now. GetWindowText does not ask a window of another
// process, whose edit box would read as it was created; WM_GETTEXT does, and
// Windows carries the text across. A password box still keeps its text.
std::wstring ControlText(HWND control) {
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

// The centre of a control in screen coordinates; false when there is none.
bool PrintCentre(HWND window, int id) {
    const HWND control = GetDlgItem(window, id);
    RECT rect{};
    if (control == nullptr || !GetWindowRect(control, &rect)) return false;
    std::printf("%ld %ld\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: window_probe CAPTION [CONTROL_ID]\n");
        return 2;
    }
    Search search{argv[1], {}};
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
    if (argc == 3) {
        const bool found = search.found.size() == 1 && PrintCentre(search.found.front(), _wtoi(argv[2]));
        std::fflush(stdout);
        return found ? 0 : 1;
    }
    for (const HWND window : search.found) DescribeWindow(window);
    std::fflush(stdout);
    return search.found.empty() ? 1 : 0;
}
