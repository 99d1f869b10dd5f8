#include "win32/mainform.h"

#include <string>

#include "cipher/wipe.h"
#include "commands/commandflow.h"
#include "commands/design.h"
#include "win32/application.h"
#include "win32/commandwindow.h"
#include "win32/dialogs.h"
#include "win32/resource.h"
#include "win32/widen.h"

namespace varnel::win32 {
namespace {

namespace design = app::design;

constexpr TFormDesign kDesign{
    .caption = L"Varnel",
    .clientWidth = design::kClientWidth,
    .clientHeight = design::kClientHeight,
    .font = design::kFormFont,
    .accelerators = L"MAINACCEL",
};

}  // namespace

TForm1::TForm1(TApplication& application)
    : TForm(application, kDesign),
      Blowfish(std::make_unique<TBlowfish>()),
      labelFont_(design::ControlNamed("LabelKey").font, Dpi()),
      editFont_(design::ControlNamed("Edit").font, Dpi()),
      memoFont_(design::ControlNamed("Memo").font, Dpi()) {}

// The window goes before the fonts its controls use.
TForm1::~TForm1() { DestroyWindowHandle(); }

void TForm1::OnCreate() {
    // Created in tab order; the label first, so that it names the key box
    // for screen readers.
    const design::Control& label = design::ControlNamed("LabelKey");
    LabelKey.Create(*this, IDC_LABELKEY, label.bounds, Widen(label.caption).c_str());
    LabelKey.SetFont(labelFont_);
    Edit.Create(*this, IDC_EDIT, design::ControlNamed("Edit").bounds, /*masked=*/true);
    Edit.SetFont(editFont_);
    Memo.Create(*this, IDC_MEMO, design::ControlNamed("Memo").bounds);
    Memo.SetFont(memoFont_);
    // The buttons take the form's font.
    const design::Control& encrypt = design::ControlNamed("Encrypt");
    Encrypt.Create(*this, IDC_ENCRYPT, encrypt.bounds, Widen(encrypt.caption).c_str());
    const design::Control& decrypt = design::ControlNamed("Decrypt");
    Decrypt.Create(*this, IDC_DECRYPT, decrypt.bounds, Widen(decrypt.caption).c_str());
    AddShowKeyToSystemMenu();
    FormCreate();
}

void TForm1::FormCreate() {
    Application().SetTitle(Widen(app::texts::kTitle));
    SetCaption(Application().Title());
}

bool TForm1::OnCommand(int id, int notification) {
    switch (id) {
    case IDC_ENCRYPT:
        if (notification == BN_CLICKED) EncryptClick();
        return true;
    case IDC_DECRYPT:
        if (notification == BN_CLICKED) DecryptClick();
        return true;
    case IDC_EDIT:
    case IDC_MEMO:
        if (notification == EN_CHANGE) EditOf(id).TextChanged();
        return false;
    case IDM_SHOWKEY:  // Ctrl+H
        ToggleKeyShown();
        return true;
    case IDM_UNDO:  // Ctrl+Z
        FocusedEdit().Undo();
        return true;
    case IDM_REDO:  // Ctrl+Y, Ctrl+Shift+Z
        FocusedEdit().Redo();
        return true;
    default:
        return false;
    }
}

bool TForm1::OnSystemCommand(unsigned command) {
    if (command != IDM_SHOWKEY) return false;
    ToggleKeyShown();
    return true;
}

TCustomEdit& TForm1::EditOf(int id) noexcept {
    if (id == IDC_EDIT) return Edit;
    return Memo;
}

TCustomEdit& TForm1::FocusedEdit() noexcept {
    // The text area also when a button has the focus, as it has after a
    // command: Ctrl+Z then takes the command back.
    if (GetFocus() == Edit.Handle()) return Edit;
    return Memo;
}

void TForm1::EncryptClick() { RunCommand(app::CommandKind::Encrypt); }

void TForm1::DecryptClick() { RunCommand(app::CommandKind::Decrypt); }

void TForm1::RunCommand(app::CommandKind kind) noexcept {
    if (commandRunning_) return;
    commandRunning_ = true;
    const ScopeGuard notRunning([this]() noexcept { commandRunning_ = false; });
    bool close = false;
    try {
        TCommandWindow window(*this, Edit, Memo, kind, progressDelay_);
        app::RunWindowCommand(kind, *Blowfish, codePage_, window);
        close = window.CloseRequested();
    } catch (...) {
        // Only preparing the window can fail here, before anything of the
        // key or the text is read; the flow shows its own failures.
        ShowFixedErrorBox(Handle(), Application().Title());
    }
    // Closed the way Windows closes it, now that nothing of the command is left.
    if (close) PostMessageW(Handle(), WM_CLOSE, 0, 0);
}

void TForm1::ToggleKeyShown() noexcept {
    const bool show = Edit.Masked();
    Edit.SetMasked(!show);
    CheckMenuItem(GetSystemMenu(Handle(), FALSE), IDM_SHOWKEY, MF_BYCOMMAND | (show ? MF_CHECKED : MF_UNCHECKED));
}

void TForm1::AddShowKeyToSystemMenu() noexcept {
    const HMENU menu = GetSystemMenu(Handle(), FALSE);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | MF_UNCHECKED, IDM_SHOWKEY, L"&Show key\tCtrl+H");
}

}  // namespace varnel::win32
