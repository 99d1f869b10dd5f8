#include "win32/controls.h"

#include <commctrl.h>
#include <shellapi.h>

#include <stdexcept>
#include <utility>

#include "cipher/wipe.h"
#include "win32/application.h"
#include "win32/clipboard.h"
#include "win32/form.h"
#include "platform/win32/widen.h"

namespace varnel::win32 {
namespace {

// Closes the clipboard however a scope ends.
class OpenedClipboard {
public:
    explicit OpenedClipboard(HWND owner) noexcept : open_(OpenClipboard(owner) != FALSE) {}
    ~OpenedClipboard() {
        if (open_) CloseClipboard();
    }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
    bool IsOpen() const noexcept { return open_; }

private:
    bool open_;
};

// The text of clipboard data, locked while the object lives.
class LockedText {
public:
    explicit LockedText(HANDLE data) noexcept
        : data_(data), text_(data != nullptr ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr) {}
    ~LockedText() {
        if (text_ != nullptr) GlobalUnlock(data_);
    }
    LockedText(const LockedText&) = delete;
    LockedText& operator=(const LockedText&) = delete;
    const wchar_t* Text() const noexcept { return text_; }
    // In characters, whether or not the text ends in a NUL within it.
    std::size_t Capacity() const noexcept { return GlobalSize(data_) / sizeof(wchar_t); }

private:
    HANDLE data_;
    const wchar_t* text_;
};

// The clipboard's text up to its first line break (CR or LF); empty when it
// holds no text. A tab stays.
std::wstring ClipboardFirstLine(HWND owner) {
    const OpenedClipboard clipboard(owner);
    if (!clipboard.IsOpen()) return {};
    const LockedText locked(GetClipboardData(CF_UNICODETEXT));
    const wchar_t* const text = locked.Text();
    if (text == nullptr) return {};
    const std::size_t capacity = locked.Capacity();
    std::size_t length = 0;
    while (length < capacity && text[length] != L'\0' && text[length] != L'\r' && text[length] != L'\n') ++length;
    return std::wstring(text, length);
}

// Pastes only the first line of the clipboard's text, as one step that Undo
// takes back: a key with a line break in it could not be typed again. The
// edit control's own paste is not relied on for this: Wine's cuts at the
// first line feed (and a CR before it) but keeps a lone CR.
void PasteFirstLine(HWND edit) noexcept {
    if ((GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY) != 0) return;
    try {
        std::wstring line = ClipboardFirstLine(edit);
        SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(line.c_str()));
        WipeString(line);  // it may be a key
    } catch (...) {
        // No memory for the line: nothing is pasted.
        MessageBeep(MB_ICONWARNING);
    }
}

// Every way a one-line box pastes: WM_PASTE (Ctrl+V, the context menu), and
// Shift+Insert, which Wine's edit control handles without WM_PASTE. It
// takes no dropped file, and no DEL: Ctrl+Backspace, which Windows' edit
// control types as that character into the line (Wine's does not).
// A copy or cut of the shown key (the masked one copies nothing) carries the
// hints of a copy of decrypted text, and is cleared when the box goes with
// the window; the subclass's data keeps the clipboard's sequence number.
LRESULT CALLBACK OneLineEditProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR subclassId,
                                      DWORD_PTR copied) {
    switch (message) {
    case WM_PASTE:
        PasteFirstLine(window);
        return 0;
    case WM_COPY:
    case WM_CUT: {
        const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        if (const DWORD marked = MarkClipboardPrivate(window); marked != 0)
            SetWindowSubclass(window, OneLineEditProcedure, subclassId, marked);
        return result;
    }
    case WM_DESTROY:
        ClearClipboardIfUnchanged(window, static_cast<DWORD>(copied));
        break;
    case WM_DROPFILES:
        // Not asked for (no WS_EX_ACCEPTFILES); should one come, the path
        // is no key.
        DragFinish(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_CHAR:
        if (wParam == 0x7F) return 0;
        break;
    case WM_KEYDOWN:
        if (wParam == VK_INSERT && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0 &&
            GetKeyState(VK_MENU) >= 0) {
            PasteFirstLine(window);
            return 0;
        }
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, OneLineEditProcedure, subclassId);
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

namespace {

BYTE CharsetOf(app::design::Charset charset) noexcept {
    switch (charset) {
    case app::design::Charset::Western:
        return ANSI_CHARSET;
    case app::design::Charset::Thai:
        return THAI_CHARSET;
    case app::design::Charset::Default:
        break;
    }
    return DEFAULT_CHARSET;
}

}  // namespace

// A negative height asks for the character height: points at dpi pixels per
// inch (8 points are 11 pixels at 96 dpi).
ScaledFont::ScaledFont(const app::design::Font& font, int dpi)
    : handle_(CreateFontW(-MulDiv(font.points, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                          CharsetOf(font.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                          DEFAULT_PITCH | FF_DONTCARE, Widen(font.face).c_str())) {
    if (handle_ == nullptr) throw std::runtime_error("The font could not be created");
}

ScaledFont::~ScaledFont() {
    if (handle_ != nullptr) DeleteObject(handle_);
}

ScaledFont::ScaledFont(ScaledFont&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

ScaledFont& ScaledFont::operator=(ScaledFont&& other) noexcept {
    if (this != &other) {
        if (handle_ != nullptr) DeleteObject(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void Control::CreateChild(Form& parent, const wchar_t* windowClass, DWORD style, DWORD extendedStyle,
                          const wchar_t* text, int id, Bounds bounds) {
    handle_ = CreateWindowExW(extendedStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style,
                              parent.Scale(bounds.left), parent.Scale(bounds.top), parent.Scale(bounds.width),
                              parent.Scale(bounds.height), parent.Handle(),
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), parent.App().Instance(), nullptr);
    if (handle_ == nullptr) throw std::runtime_error("A control of the window could not be created");
    SetFont(parent.Font());
}

void Control::SetFont(const ScaledFont& font) noexcept {
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font.Handle()), TRUE);
}

std::wstring Control::Text() const {
    const int length = GetWindowTextLengthW(handle_);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(handle_, text.data(), length + 1)));
    return text;
}

void TLabel::Create(Form& parent, int id, Bounds bounds, const wchar_t* caption) {
    // "&" marks the mnemonic, which moves the focus to the next control.
    CreateChild(parent, L"Static", SS_LEFT, 0, caption, id, bounds);
}

void TButton::Create(Form& parent, int id, Bounds bounds, const wchar_t* caption) {
    CreateChild(parent, L"Button", WS_TABSTOP | BS_PUSHBUTTON, 0, caption, id, bounds);
}

bool EditControl::CanUndo() const noexcept { return !undone_ && SendMessageW(Handle(), EM_CANUNDO, 0, 0) != 0; }

void EditControl::Undo() noexcept {
    if (!CanUndo()) return;
    undoing_ = true;
    const bool undid = SendMessageW(Handle(), EM_UNDO, 0, 0) != 0;
    undoing_ = false;
    undone_ = undid;
}

void EditControl::Redo() noexcept {
    if (!undone_) return;
    undoing_ = true;
    SendMessageW(Handle(), EM_UNDO, 0, 0);
    undoing_ = false;
    undone_ = false;
}

void EditControl::TextChanged() noexcept {
    if (!undoing_) undone_ = false;
}

void TEdit::Create(Form& parent, int id, Bounds bounds, bool masked) {
    CreateChild(parent, L"Edit", WS_TABSTOP | ES_AUTOHSCROLL | (masked ? ES_PASSWORD : 0), WS_EX_CLIENTEDGE, L"", id,
                bounds);
    if (!SetWindowSubclass(Handle(), OneLineEditProcedure, 0, 0))
        throw std::runtime_error("A control of the window could not be created");
    if (masked) {
        const auto mask = static_cast<wchar_t>(SendMessageW(Handle(), EM_GETPASSWORDCHAR, 0, 0));
        if (mask != L'\0') maskCharacter_ = mask;
    }
}

bool TEdit::Masked() const noexcept { return SendMessageW(Handle(), EM_GETPASSWORDCHAR, 0, 0) != 0; }

void TEdit::SetMasked(bool masked) noexcept {
    SendMessageW(Handle(), EM_SETPASSWORDCHAR, masked ? maskCharacter_ : 0, 0);
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TMemo::Create(Form& parent, int id, Bounds bounds) {
    // No ES_AUTOHSCROLL would mean word wrap. ES_WANTRETURN: Enter starts a
    // new line rather than pressing a default button.
    CreateChild(parent, L"Edit",
                WS_TABSTOP | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN,
                WS_EX_CLIENTEDGE, L"", id, bounds);
    // Ciphertext is longer than its plaintext; lift the 32,767-character
    // limit that would otherwise cut a replaced text short.
    SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);
}

void TMemo::ReplaceAllUndoable(const std::wstring& text) noexcept {
    // One EM_REPLACESEL, all or nothing: the control takes the whole text or,
    // when it cannot get the memory for it, keeps what it had and tells its
    // parent EN_ERRSPACE. No half-replaced text can be left, and the limit
    // that would cut the text short is lifted in Create.
    SendMessageW(Handle(), EM_SETSEL, 0, -1);
    SendMessageW(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(Handle(), EM_SETSEL, 0, 0);
    SendMessageW(Handle(), EM_SCROLLCARET, 0, 0);
}

}  // namespace varnel::win32
