#include "controls.h"

#include <stdexcept>
#include <utility>

#include "application.h"
#include "form.h"

namespace varnel::win32 {

TFont::TFont(const wchar_t* face, int heightAt96Dpi, BYTE charset, int dpi)
    : handle_(CreateFontW(-MulDiv(heightAt96Dpi, dpi, USER_DEFAULT_SCREEN_DPI), 0, 0, 0, FW_NORMAL, FALSE,
                          FALSE, FALSE, charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                          DEFAULT_PITCH | FF_DONTCARE, face)) {
    if (handle_ == nullptr) throw std::runtime_error("The font could not be created");
}

TFont::~TFont() {
    if (handle_ != nullptr) DeleteObject(handle_);
}

TFont::TFont(TFont&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

TFont& TFont::operator=(TFont&& other) noexcept {
    if (this != &other) {
        if (handle_ != nullptr) DeleteObject(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void TControl::CreateChild(TForm& parent, const wchar_t* windowClass, DWORD style, DWORD extendedStyle,
                           const wchar_t* text, int id, TBounds bounds) {
    handle_ = CreateWindowExW(extendedStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style,
                              parent.Scale(bounds.left), parent.Scale(bounds.top), parent.Scale(bounds.width),
                              parent.Scale(bounds.height), parent.Handle(),
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), parent.Application().Instance(),
                              nullptr);
    if (handle_ == nullptr) throw std::runtime_error("A control of the window could not be created");
    SetFont(parent.Font());
}

void TControl::SetFont(const TFont& font) noexcept {
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font.Handle()), TRUE);
}

std::wstring TControl::Text() const {
    const int length = GetWindowTextLengthW(handle_);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(handle_, text.data(), length + 1)));
    return text;
}

void TLabel::Create(TForm& parent, int id, TBounds bounds, const wchar_t* caption) {
    CreateChild(parent, L"Static", SS_LEFT | SS_NOPREFIX, 0, caption, id, bounds);
}

void TButton::Create(TForm& parent, int id, TBounds bounds, const wchar_t* caption) {
    CreateChild(parent, L"Button", WS_TABSTOP | BS_PUSHBUTTON, 0, caption, id, bounds);
}

void TEdit::Create(TForm& parent, int id, TBounds bounds, bool masked) {
    CreateChild(parent, L"Edit", WS_TABSTOP | ES_AUTOHSCROLL | (masked ? ES_PASSWORD : 0), WS_EX_CLIENTEDGE, L"",
                id, bounds);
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

void TMemo::Create(TForm& parent, int id, TBounds bounds) {
    // No ES_AUTOHSCROLL would mean word wrap. ES_WANTRETURN: Enter starts a
    // new line rather than pressing a default button.
    CreateChild(parent, L"Edit",
                WS_TABSTOP | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL |
                    ES_WANTRETURN,
                WS_EX_CLIENTEDGE, L"", id, bounds);
    // Ciphertext is longer than its plaintext; lift the 32,767-character
    // limit that would otherwise cut a replaced text short.
    SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);
}

void TMemo::ReplaceAllUndoable(const std::wstring& text) noexcept {
    SendMessageW(Handle(), EM_SETSEL, 0, -1);
    SendMessageW(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(Handle(), EM_SETSEL, 0, 0);
    SendMessageW(Handle(), EM_SCROLLCARET, 0, 0);
}

}  // namespace varnel::win32
