#include "win32/form.h"

#include <algorithm>
#include <stdexcept>

#include "win32/application.h"

namespace varnel::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"VarnelForm";
// A sizing border, no smaller than the design (WM_GETMINMAXINFO), system
// menu and minimise box.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_CLIPCHILDREN;
// Tab and arrow keys reach the controls inside.
constexpr DWORD kExtendedStyle = WS_EX_CONTROLPARENT;

// The program declares itself DPI-aware in its manifest, so this is the
// screen's real DPI, not 96.
int ScreenDpi() noexcept {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return USER_DEFAULT_SCREEN_DPI;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

HICON LoadMainIcon(HINSTANCE instance, int widthMetric, int heightMetric) noexcept {
    return static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(widthMetric),
                                         GetSystemMetrics(heightMetric), LR_SHARED));
}

bool IsSingleLineEdit(HWND control) noexcept {
    wchar_t className[16] = {};
    GetClassNameW(control, className, static_cast<int>(std::size(className)));
    return lstrcmpiW(className, L"Edit") == 0 && (GetWindowLongPtrW(control, GWL_STYLE) & ES_MULTILINE) == 0;
}

}  // namespace

Form::Form(Application& application, const FormDesign& design)
    : application_(application), design_(design), dpi_(ScreenDpi()), font_(design.font, dpi_) {}

Form::~Form() { DestroyWindowHandle(); }

void Form::DestroyWindowHandle() noexcept {
    if (handle_ == nullptr) return;
    // No more messages to this object while it goes.
    SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
    handle_ = nullptr;
}

int Form::Scale(int pixels) const noexcept { return MulDiv(pixels, dpi_, USER_DEFAULT_SCREEN_DPI); }

void Form::CreateWindowHandle() {
    RegisterWindowClass();
    RECT frame{0, 0, Scale(design_.clientWidth), Scale(design_.clientHeight)};
    AdjustWindowRectEx(&frame, kStyle, FALSE, kExtendedStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    minimumSize_ = {width, height};
    // Centred on the desktop, as Windows does not place it there by itself,
    // and inside the part that the taskbar leaves: a screen too small for
    // the window at its DPI shows at least its caption and its top left.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const int left =
        std::max<int>(area.left, std::min<int>((GetSystemMetrics(SM_CXSCREEN) - width) / 2, area.right - width));
    const int top =
        std::max<int>(area.top, std::min<int>((GetSystemMetrics(SM_CYSCREEN) - height) / 2, area.bottom - height));
    CreateWindowExW(kExtendedStyle, kWindowClass, design_.caption, kStyle, left, top, width, height, nullptr, nullptr,
                    application_.Instance(), this);
    if (handle_ == nullptr) throw std::runtime_error("The window could not be created");
    if (design_.accelerators != nullptr)
        accelerators_ = LoadAcceleratorsW(application_.Instance(), design_.accelerators);
}

void Form::Show(int showCommand) noexcept {
    ShowWindow(handle_, showCommand);
    UpdateWindow(handle_);
}

void Form::SetCaption(const std::wstring& caption) noexcept { SetWindowTextW(handle_, caption.c_str()); }

void Form::RegisterWindowClass() const {
    const HINSTANCE instance = application_.Instance();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    if (GetClassInfoExW(instance, kWindowClass, &windowClass)) return;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadMainIcon(instance, SM_CXICON, SM_CYICON);
    windowClass.hIconSm = LoadMainIcon(instance, SM_CXSMICON, SM_CYSMICON);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    if (RegisterClassExW(&windowClass) == 0) throw std::runtime_error("The window class could not be registered");
}

LRESULT CALLBACK Form::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Form* form = nullptr;
    if (message == WM_NCCREATE) {
        form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->handle_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    } else {
        form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    // An exception must not unwind through Windows' own code: it ends here,
    // shown as the platform shows an error a handler lets escape.
    try {
        return form->HandleMessage(window, message, wParam, lParam);
    } catch (const std::exception& error) {
        form->application_.ShowException(error);
    } catch (...) {
        form->application_.ShowException(std::runtime_error("Unknown error"));
    }
    return message == WM_CREATE ? -1 : 0;
}

LRESULT Form::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        OnCreate();
        return 0;
    case WM_COMMAND:
        if (OnCommand(LOWORD(wParam), HIWORD(wParam))) return 0;
        break;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are Windows' own.
        if (OnSystemCommand(static_cast<unsigned>(wParam & 0xFFF0))) return 0;
        break;
    case WM_CTLCOLORSTATIC: {
        // Labels are transparent on the form's button-face background.
        const HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_ACTIVATE:
        RememberOrRestoreFocus(LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0);
        return 0;
    case WM_NEXTDLGCTL:
        // Sent by edit controls and the dialog manager; only dialogs answer
        // it by themselves.
        MoveFocus(wParam, lParam);
        return 0;
    case WM_GETMINMAXINFO:
        // The design's size is the least the window takes.
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = minimumSize_;
        return 0;
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) OnResize(LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_DESTROY:
        application_.FormDestroyed(*this);
        return 0;
    case WM_NCDESTROY:
        handle_ = nullptr;
        focused_ = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void Form::RememberOrRestoreFocus(bool activating) noexcept {
    if (!activating) {
        const HWND focus = GetFocus();
        if (focus != nullptr && IsChild(handle_, focus)) focused_ = focus;
        return;
    }
    // The first control in the tab order when none had the focus yet.
    const HWND target =
        (focused_ != nullptr && IsWindow(focused_)) ? focused_ : GetNextDlgTabItem(handle_, nullptr, FALSE);
    if (target != nullptr) SetFocus(target);
}

void Form::MoveFocus(WPARAM wParam, LPARAM lParam) noexcept {
    const HWND target =
        LOWORD(lParam) != 0 ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(handle_, GetFocus(), wParam != 0);
    if (target == nullptr) return;
    SetFocus(target);
    // A one-line box entered from the keyboard selects its text, as in dialogs.
    if (IsSingleLineEdit(target)) SendMessageW(target, EM_SETSEL, 0, -1);
}

}  // namespace varnel::win32
