#include "win32/mainform.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cctype>
#include <cwctype>
#include <stdexcept>
#include <string>

#include "cipher/wipe.h"
#include "commands/codepagetable.h"
#include "commands/commandflow.h"
#include "commands/design.h"
#include "commands/texts.h"
#include "win32/application.h"
#include "win32/clipboard.h"
#include "win32/win32commandwindow.h"
#include "win32/dialogs.h"
#include "win32/mnemonic.h"
#include "win32/resource.h"
#include "platform/win32/widen.h"
#include "win32/textfile.h"

namespace varnel::win32 {
namespace {

namespace design = app::design;

// The text area's own context menu commands, which TrackPopupMenu returns.
enum TextAreaCommand : UINT { kUndo = 1, kRedo, kCut, kCopy, kPaste, kDelete, kSelectAll, kOpen, kSave };

UINT CodePageCommand(std::size_t item) noexcept { return static_cast<UINT>(IDM_CODEPAGE + IDM_CODEPAGE_STEP * item); }

bool IsSystemOption(std::string_view option) noexcept {
    constexpr std::string_view kSystem = "system";
    return std::equal(option.begin(), option.end(), kSystem.begin(), kSystem.end(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

constexpr FormDesign kDesign{
    .caption = L"Varnel",
    .clientWidth = design::kClientWidth,
    .clientHeight = design::kClientHeight,
    .font = design::kFormFont,
    .accelerators = L"MAINACCEL",
};

}  // namespace

MainWindow::MainWindow(Application& application)
    : Form(application, kDesign),
      Blowfish(std::make_unique<TBlowfish>()),
      codePage_(std::make_unique<WinCodePage>(SystemCodePage())),
      labelFont_(design::ControlNamed("LabelKey").font, Dpi()),
      editFont_(design::ControlNamed("Edit").font, Dpi()),
      memoFont_(design::ControlNamed("Memo").font, Dpi()) {
    codePageItems_.push_back(SystemCodePage());
    for (const app::CodePageInfo& info : app::kOfferedCodePages) codePageItems_.push_back(info.number);
}

// The window goes before the fonts its controls use.
MainWindow::~MainWindow() { DestroyWindowHandle(); }

void MainWindow::OnCreate() {
    // Created in tab order; the label first, so that it names the key box
    // for screen readers.
    const design::Control& label = design::ControlNamed("LabelKey");
    LabelKey.Create(*this, IDC_LABELKEY, label.bounds, Widen(WithMnemonic(label.caption)).c_str());
    LabelKey.SetFont(labelFont_);
    Edit.Create(*this, IDC_EDIT, design::ControlNamed("Edit").bounds, /*masked=*/true);
    Edit.SetFont(editFont_);
    Memo.Create(*this, IDC_MEMO, design::ControlNamed("Memo").bounds);
    Memo.SetFont(memoFont_);
    // The buttons take the form's font.
    const design::Control& encrypt = design::ControlNamed("Encrypt");
    Encrypt.Create(*this, IDC_ENCRYPT, encrypt.bounds, Widen(WithMnemonic(encrypt.caption)).c_str());
    const design::Control& decrypt = design::ControlNamed("Decrypt");
    Decrypt.Create(*this, IDC_DECRYPT, decrypt.bounds, Widen(WithMnemonic(decrypt.caption)).c_str());
    AddShowKeyToSystemMenu();
    SetUpCodePageMenus();
    AddCodePageTip();
    FormCreate();
}

void MainWindow::OnResize(int width, int height) {
    // The text area keeps its distance to every side as the design has it
    // (anchored to all four): it takes whatever the window grows by.
    const design::Control& memo = design::ControlNamed("Memo");
    const int right = design::kClientWidth - memo.bounds.left - memo.bounds.width;
    const int bottom = design::kClientHeight - memo.bounds.top - memo.bounds.height;
    if (Memo.Handle() == nullptr) return;
    SetWindowPos(Memo.Handle(), nullptr, Scale(memo.bounds.left), Scale(memo.bounds.top),
                 std::max(0, width - Scale(memo.bounds.left) - Scale(right)),
                 std::max(0, height - Scale(memo.bounds.top) - Scale(bottom)), SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::FormCreate() {
    App().SetTitle(Widen(app::texts::kTitle));
    SetCaption(App().Title());
}

bool MainWindow::OnCommand(int id, int notification) {
    switch (id) {
    case IDC_ENCRYPT:
        if (notification == BN_CLICKED) EncryptClick();
        return true;
    case IDC_DECRYPT:
        if (notification == BN_CLICKED) DecryptClick();
        return true;
    case IDC_EDIT:
    case IDC_MEMO:
        if (notification == EN_CHANGE) {
            EditOf(id).TextChanged();
            // Typing, Undo, a paste: a command's ciphertext no more.
            if (id == IDC_MEMO) textIsCiphertext_ = false;
        }
        return false;
    case IDOK:
        // Enter, which the dialog keys send as IDOK when the focus is not
        // on a default button: it presses the focused button, as Space does.
        // In the key box it does nothing; the text area takes it as a line break.
        if (GetFocus() == Encrypt.Handle() || GetFocus() == Decrypt.Handle()) SendMessageW(GetFocus(), BM_CLICK, 0, 0);
        return true;
    case IDM_SHOWKEY:  // Ctrl+H
        ToggleKeyShown();
        return true;
    case IDM_UNDO:  // Ctrl+Z
        FocusedEdit().Undo();
        return true;
    case IDM_REDO:  // Ctrl+Y, Ctrl+Shift+Z
        FocusedEdit().Redo();
        return true;
    case IDM_OPENFILE:  // Ctrl+O
        ChooseFileToOpen();
        return true;
    case IDM_SAVEFILE:  // Ctrl+S
        ChooseFileToSave();
        return true;
    default:
        // An item of a submenu of the system menu comes as WM_COMMAND, not
        // as WM_SYSCOMMAND: its menu is not the system menu itself.
        return OnCodePageCommand(static_cast<unsigned>(id));
    }
}

bool MainWindow::OnSystemCommand(unsigned command) {
    if (OnCodePageCommand(command)) return true;
    if (command != IDM_SHOWKEY) return false;
    ToggleKeyShown();
    return true;
}

EditControl& MainWindow::EditOf(int id) noexcept {
    if (id == IDC_EDIT) return Edit;
    return Memo;
}

EditControl& MainWindow::FocusedEdit() noexcept {
    // The text area also when a button has the focus, as it has after a
    // command: Ctrl+Z then takes the command back.
    if (GetFocus() == Edit.Handle()) return Edit;
    return Memo;
}

void MainWindow::EncryptClick() { RunOnText(app::CommandKind::Encrypt); }

void MainWindow::DecryptClick() { RunOnText(app::CommandKind::Decrypt); }

void MainWindow::RunOnText(app::CommandKind kind) noexcept {
    if (commandRunning_) return;
    commandRunning_ = true;
    const ScopeGuard notRunning([this]() noexcept { commandRunning_ = false; });
    bool close = false;
    try {
        Win32CommandWindow window(*this, Edit, Memo, kind, codePage_->Number(), progressDelay_);
        app::RunWindowCommand(kind, *Blowfish, ShowableCodePage(*codePage_), window);
        close = window.CloseRequested();
        if (window.Replaced()) {
            textIsDecrypted_ = kind == app::CommandKind::Decrypt;
            textIsCiphertext_ = kind == app::CommandKind::Encrypt;
        }
    } catch (...) {
        // Only preparing the window can fail here, before anything of the
        // key or the text is read; the flow shows its own failures.
        ShowFixedErrorBox(Handle(), App().Title());
    }
    // Closed the way Windows closes it, now that nothing of the command is left.
    if (close) PostMessageW(Handle(), WM_CLOSE, 0, 0);
}

void MainWindow::ToggleKeyShown() noexcept {
    const bool show = Edit.Masked();
    Edit.SetMasked(!show);
    CheckMenuItem(GetSystemMenu(Handle(), FALSE), IDM_SHOWKEY, MF_BYCOMMAND | (show ? MF_CHECKED : MF_UNCHECKED));
}

void MainWindow::AddShowKeyToSystemMenu() {
    const HMENU menu = GetSystemMenu(Handle(), FALSE);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | MF_UNCHECKED, IDM_SHOWKEY,
                Widen(std::string("&") + app::texts::kShowKey + "\t" + app::texts::kShowKeyShortcut).c_str());
}

HMENU MainWindow::MakeCodePageMenu() const noexcept {
    const HMENU menu = CreatePopupMenu();
    if (menu == nullptr) return nullptr;
    for (std::size_t item = 0; item < codePageItems_.size(); ++item) {
        std::wstring label;
        try {
            label = item == 0 ? L"System (" + std::to_wstring(codePageItems_[0]) + L")"
                              : Widen(app::CodePageLabel(codePageItems_[item]));
        } catch (...) {
            DestroyMenu(menu);
            return nullptr;
        }
        AppendMenuW(menu, MF_STRING, CodePageCommand(item), label.c_str());
    }
    if (checkedItem_ < codePageItems_.size())
        CheckMenuRadioItem(menu, CodePageCommand(0), CodePageCommand(codePageItems_.size() - 1),
                           CodePageCommand(checkedItem_), MF_BYCOMMAND);
    return menu;
}

void MainWindow::SetUpCodePageMenus() noexcept {
    // Beside "Show key" in the system menu, which owns the submenu from now on.
    systemCodePageMenu_ = MakeCodePageMenu();
    if (systemCodePageMenu_ != nullptr)
        AppendMenuW(GetSystemMenu(Handle(), FALSE), MF_POPUP, reinterpret_cast<UINT_PTR>(systemCodePageMenu_),
                    L"&Code page");
    // The text area's context menu is the edit control's own: the window
    // shows its own in its place, with the same edit commands. The text
    // area takes a dropped file, the key box none (it does not ask for them).
    SetWindowSubclass(Memo.Handle(), TextAreaProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
    DragAcceptFiles(Memo.Handle(), TRUE);
}

void MainWindow::AddCodePageTip() noexcept {
    codePageTip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr, App().Instance(), nullptr);
    if (codePageTip_ == nullptr) return;  // a courtesy: the menus name it too
    UpdateCodePageTip();
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(Memo.Handle());
    tool.lpszText = codePageTipText_.data();
    SendMessageW(codePageTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void MainWindow::UpdateCodePageTip() noexcept {
    try {
        // "Code page 874 (Thai)": the code page as messages name it.
        std::wstring text = Widen(app::DescribeCodePage(codePage_->Number()));
        if (!text.empty()) text[0] = static_cast<wchar_t>(std::towupper(text[0]));
        codePageTipText_ = std::move(text);
    } catch (...) {
        return;  // the tip keeps what it said
    }
    if (codePageTip_ == nullptr) return;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(Memo.Handle());
    tool.lpszText = codePageTipText_.data();
    SendMessageW(codePageTip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void MainWindow::SetCodePage(std::string_view option) {
    if (IsSystemOption(option)) return ChooseCodePageItem(0);
    std::unique_ptr<WinCodePage> codePage = MakeCodePage(option);
    const std::size_t item = CodePageItemOf(codePage->Number());
    codePage_ = std::move(codePage);
    CheckCodePageItem(item);
}

std::size_t MainWindow::CodePageItemOf(unsigned number) {
    // An offered one's item, else the system's, as the menus name them.
    const auto offered = std::find(codePageItems_.begin() + 1, codePageItems_.end(), number);
    if (offered != codePageItems_.end()) return static_cast<std::size_t>(offered - codePageItems_.begin());
    if (number == codePageItems_[0]) return 0;
    // One outside the list (a double-byte one not the system's) gets an
    // item of its own, so that the menus show the code page in use.
    codePageItems_.push_back(number);
    const std::size_t item = codePageItems_.size() - 1;
    if (systemCodePageMenu_ != nullptr)
        AppendMenuW(systemCodePageMenu_, MF_STRING, CodePageCommand(item), Widen(app::CodePageLabel(number)).c_str());
    return item;
}

void MainWindow::ChooseCodePageItem(std::size_t item) {
    codePage_ = std::make_unique<WinCodePage>(codePageItems_.at(item));
    CheckCodePageItem(item);
}

void MainWindow::CheckCodePageItem(std::size_t item) noexcept {
    UpdateCodePageTip();
    checkedItem_ = std::min(item, codePageItems_.size());
    if (systemCodePageMenu_ == nullptr) return;
    // An item outside the range checks none.
    for (std::size_t i = 0; i < codePageItems_.size(); ++i)
        CheckMenuItem(systemCodePageMenu_, CodePageCommand(i), MF_BYCOMMAND | MF_UNCHECKED);
    if (checkedItem_ < codePageItems_.size())
        CheckMenuRadioItem(systemCodePageMenu_, CodePageCommand(0), CodePageCommand(codePageItems_.size() - 1),
                           CodePageCommand(checkedItem_), MF_BYCOMMAND);
}

bool MainWindow::OnCodePageCommand(unsigned command) noexcept {
    if (command < IDM_CODEPAGE || (command - IDM_CODEPAGE) % IDM_CODEPAGE_STEP != 0) return false;
    const std::size_t item = (command - IDM_CODEPAGE) / IDM_CODEPAGE_STEP;
    if (item >= codePageItems_.size()) return false;
    try {
        ChooseCodePageItem(item);
    } catch (const std::exception& error) {
        App().ShowException(error);
    }
    return true;
}

namespace {

// Room for a long path ("\\?\" and 32,767 characters) in the file dialogs.
constexpr DWORD kPathRoom = 32768;

// A file dialog's settings that Open and Save as share.
OPENFILENAMEW FileDialog(HWND owner, std::wstring& path, const wchar_t* title) {
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = L"Text files (*.txt)\0*.txt\0All files (*.*)\0*.*\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrTitle = title;
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_HIDEREADONLY;
    return dialog;
}

}  // namespace

void MainWindow::ChooseFileToOpen() noexcept {
    if (commandRunning_) return;
    try {
        std::wstring path(kPathRoom, L'\0');
        const std::wstring caption = Widen(app::texts::kOpenCaption);  // the dialog keeps its address
        OPENFILENAMEW dialog = FileDialog(Handle(), path, caption.c_str());
        dialog.Flags |= OFN_FILEMUSTEXIST;
        if (!GetOpenFileNameW(&dialog)) return;  // cancelled
        path.resize(path.find(L'\0'));
        OpenFile(path);
    } catch (...) {
        ShowFixedErrorBox(Handle(), App().Title());
    }
}

void MainWindow::ChooseFileToSave() noexcept {
    if (commandRunning_) return;
    try {
        std::wstring path(kPathRoom, L'\0');
        const std::wstring caption = Widen(app::texts::kSaveAsCaption);  // the dialog keeps its address
        OPENFILENAMEW dialog = FileDialog(Handle(), path, caption.c_str());
        dialog.lpstrDefExt = L"txt";
        dialog.Flags |= OFN_OVERWRITEPROMPT | OFN_NOREADONLYRETURN;
        if (!GetSaveFileNameW(&dialog)) return;  // cancelled
        path.resize(path.find(L'\0'));
        SaveFile(path);
    } catch (...) {
        ShowFixedErrorBox(Handle(), App().Title());
    }
}

void MainWindow::OpenDroppedFile(HDROP drop) noexcept {
    // The first file, as the text area holds one text.
    std::wstring path;
    try {
        const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
        path.resize(static_cast<std::size_t>(length) + 1);
        path.resize(DragQueryFileW(drop, 0, path.data(), length + 1));
    } catch (...) {
        path.clear();
    }
    DragFinish(drop);
    if (!path.empty()) OpenFile(path);
}

void MainWindow::ShowFileError(const std::string& message, const std::string& informative) noexcept {
    try {
        ShowErrorBox(Handle(), App().Title(), {message, informative});
    } catch (...) {
        ShowFixedErrorBox(Handle(), App().Title());
    }
}

void MainWindow::OpenFile(const std::wstring& path) noexcept {
    if (commandRunning_) return;
    std::wstring text;
    const ScopeGuard wipeText([&text]() noexcept { WipeString(text); });
    try {
        text = ReadTextFile(path);
    } catch (const TextFileError& error) {
        return ShowFileError(error.what(), app::texts::kNotChanged);
    } catch (...) {
        return ShowFileError(app::texts::kFileNotOpened, app::texts::kNotChanged);
    }
    // As a command's result: one Undo step, the text area's only one.
    SendMessageW(Memo.Handle(), EM_EMPTYUNDOBUFFER, 0, 0);
    Memo.ReplaceAllUndoable(text);
    textIsDecrypted_ = false;
}

void MainWindow::SaveFile(const std::wstring& path) noexcept {
    if (commandRunning_) return;
    std::wstring text;
    std::string bytes;
    const ScopeGuard wipe([&]() noexcept {
        WipeString(text);
        WipeString(bytes);
    });
    try {
        text = Memo.Text();
        bytes = TextFileBytes(text);
        WriteTextFile(path, bytes, !textIsCiphertext_);
    } catch (const TextFileError& error) {
        ShowFileError(error.what(), error.Reason());
    } catch (...) {
        ShowFixedErrorBox(Handle(), App().Title());
    }
}

void MainWindow::ShowTextContextMenu(LPARAM position) noexcept {
    const HWND text = Memo.Handle();
    // The menu acts on the text area: the focus there, as after a left
    // click, so that a selection it makes shows and Undo is the text's.
    SetFocus(text);
    POINT at{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    if (position == -1) {  // from the keyboard: at the text area's corner
        at = {0, 0};
        ClientToScreen(text, &at);
    }
    DWORD start = 0, end = 0;
    SendMessageW(text, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const UINT selected = start != end ? MF_ENABLED : MF_GRAYED;
    std::wstring codePagesLabel, openLabel, saveAsLabel;
    try {
        codePagesLabel = Widen(app::texts::kCodePageMenu);
        openLabel = Widen(std::string("&") + app::texts::kOpen + "\t" + app::texts::kOpenShortcut);
        saveAsLabel = Widen(std::string("&") + app::texts::kSaveAs + "\t" + app::texts::kSaveAsShortcut);
    } catch (...) {
        return;  // no memory for a menu
    }
    const HMENU menu = CreatePopupMenu();
    const HMENU codePages = MakeCodePageMenu();
    if (menu == nullptr || codePages == nullptr) {
        if (menu != nullptr) DestroyMenu(menu);
        if (codePages != nullptr) DestroyMenu(codePages);
        return;
    }
    // As Ctrl+Z and Ctrl+Y would act now.
    AppendMenuW(menu, Memo.CanUndo() ? MF_ENABLED : MF_GRAYED, kUndo, L"&Undo\tCtrl+Z");
    AppendMenuW(menu, Memo.CanRedo() ? MF_ENABLED : MF_GRAYED, kRedo, L"&Redo\tCtrl+Y");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, selected, kCut, L"Cu&t");
    AppendMenuW(menu, selected, kCopy, L"&Copy");
    AppendMenuW(menu, IsClipboardFormatAvailable(CF_UNICODETEXT) ? MF_ENABLED : MF_GRAYED, kPaste, L"&Paste");
    AppendMenuW(menu, selected, kDelete, L"&Delete");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_ENABLED, kSelectAll, L"Select &All");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_ENABLED, kOpen, openLabel.c_str());
    AppendMenuW(menu, MF_ENABLED, kSave, saveAsLabel.c_str());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    // The context menu owns the submenu and destroys it with itself.
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(codePages), codePagesLabel.c_str());
    const UINT command = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, Handle(), nullptr));
    DestroyMenu(menu);
    switch (command) {
    case kUndo:
        Memo.Undo();
        break;
    case kRedo:
        Memo.Redo();
        break;
    case kCut:
        SendMessageW(text, WM_CUT, 0, 0);
        break;
    case kCopy:
        SendMessageW(text, WM_COPY, 0, 0);
        break;
    case kPaste:
        SendMessageW(text, WM_PASTE, 0, 0);
        break;
    case kDelete:
        SendMessageW(text, WM_CLEAR, 0, 0);
        break;
    case kSelectAll:
        SendMessageW(text, EM_SETSEL, 0, -1);
        break;
    case kOpen:
        ChooseFileToOpen();
        break;
    case kSave:
        ChooseFileToSave();
        break;
    default:
        OnCodePageCommand(command);
    }
}

LRESULT CALLBACK MainWindow::TextAreaProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                               UINT_PTR /*subclassId*/, DWORD_PTR self) {
    auto& form = *reinterpret_cast<MainWindow*>(self);
    switch (message) {
    case WM_CONTEXTMENU:
        form.ShowTextContextMenu(lParam);
        return 0;
    case WM_COPY:
    case WM_CUT: {
        // A copy of decrypted text is kept out of clipboard history and
        // cleared when the window closes; a ciphertext needs neither.
        const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        form.privateCopy_ = form.textIsDecrypted_ ? MarkClipboardPrivate(window) : 0;
        return result;
    }
    case WM_DROPFILES:
        form.OpenDroppedFile(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_DESTROY:
        ClearClipboardIfUnchanged(window, form.privateCopy_);
        break;
    default:
        break;
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, TextAreaProcedure, 0);
    return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace varnel::win32
