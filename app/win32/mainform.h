#pragma once
// MainWindow, the program's window on Windows (the design's form Form1):
// the key box, the text area and the Encrypt and Decrypt commands, with one
// TBlowfish that the window owns.

#include <windows.h>

#include <shellapi.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/blowfish.h"
#include "commands/commands.h"
#include "platform/win32/codepage.h"
#include "win32/controls.h"
#include "win32/form.h"

namespace varnel::win32 {

class MainWindow : public Form {
public:
    explicit MainWindow(Application& application);
    ~MainWindow() override;

    // The form's parts, as its design declares them.
    std::unique_ptr<TBlowfish> Blowfish;  // the commands set it up; freed with the form
    TButton Encrypt;
    TButton Decrypt;
    TLabel LabelKey;
    TMemo Memo;
    TEdit Edit;

    // How long a command runs before its progress window shows; tests
    // shorten it.
    void SetProgressDelay(std::chrono::milliseconds delay) noexcept { progressDelay_ = delay; }

    // The code page of the key and the text until the window closes: the
    // system's at first. option as --code-page takes it ("system", "1252",
    // "utf-8"); throws std::invalid_argument for an unknown one, and
    // std::runtime_error when Windows lacks it, keeping the one it had.
    void SetCodePage(std::string_view option);
    unsigned CodePageNumber() const noexcept { return codePage_->Number(); }
    // The "Code page" submenu's items: the system's, then the offered ones.
    std::size_t CodePageItems() const noexcept { return codePageItems_.size(); }
    // The item checked in the menus: a code page from the command line
    // outside the list has an item of its own at the end.
    std::size_t CheckedCodePageItem() const noexcept { return checkedItem_; }

    // Replaces the text by the text file at path as one Undo step, or
    // changes nothing and says why in an error box. Open…, Ctrl+O and a file
    // dropped on the text area come here, after the dialog when there is one.
    void OpenFile(const std::wstring& path) noexcept;
    // Saves the text as UTF-8 to path, a text that is not a command's
    // ciphertext with access for the user alone when the file is new; an
    // error box says why when it cannot. "Save as…" and Ctrl+S come here.
    void SaveFile(const std::wstring& path) noexcept;

protected:
    void OnCreate() override;
    bool OnCommand(int id, int notification) override;
    bool OnSystemCommand(unsigned command) override;
    void OnResize(int width, int height) override;

private:
    void FormCreate();
    void EncryptClick();
    void DecryptClick();
    // Runs a command on the key and the whole text through the command flow.
    void RunOnText(app::CommandKind kind) noexcept;
    void ToggleKeyShown() noexcept;
    EditControl& EditOf(int id) noexcept;
    // Where Undo and Redo act: the key box when it has the focus, else the text.
    EditControl& FocusedEdit() noexcept;
    void AddShowKeyToSystemMenu();
    // The text area's tooltip, which names the code page in use, and
    // brings it up to date.
    void AddCodePageTip() noexcept;
    void UpdateCodePageTip() noexcept;
    // The "Code page" submenu, with its item checked, for the system menu
    // or the text area's context menu; nullptr when Windows cannot make it.
    HMENU MakeCodePageMenu() const noexcept;
    void SetUpCodePageMenus() noexcept;
    // The item of a code page, made when the menus have none for it.
    std::size_t CodePageItemOf(unsigned number);
    // Takes the code page of an item, and checks that item in the menus.
    void ChooseCodePageItem(std::size_t item);
    void CheckCodePageItem(std::size_t item) noexcept;
    // A command of a code page item: takes it, or says why it cannot.
    bool OnCodePageCommand(unsigned command) noexcept;
    // The file dialogs for Open… and Save as…, then the file.
    void ChooseFileToOpen() noexcept;
    void ChooseFileToSave() noexcept;
    void OpenDroppedFile(HDROP drop) noexcept;
    void ShowFileError(const std::string& message, const std::string& informative) noexcept;
    // The text area's context menu: its edit commands, Open… and Save as…,
    // then "Code page".
    void ShowTextContextMenu(LPARAM position) noexcept;
    static LRESULT CALLBACK TextAreaProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                              UINT_PTR subclassId, DWORD_PTR self);

    // The key's and the text's code page, by this program's own conversion;
    // the commands judge decrypted lines by it too.
    std::unique_ptr<WinCodePage> codePage_;
    std::vector<unsigned> codePageItems_;  // each item's code page
    std::size_t checkedItem_ = 0;
    HMENU systemCodePageMenu_ = nullptr;  // owned by the system menu
    HWND codePageTip_ = nullptr;          // destroyed with the form, its owner
    std::wstring codePageTipText_;
    std::chrono::milliseconds progressDelay_{500};
    // A command is running: a second one, by whatever way it comes, waits
    // for none and does not start.
    bool commandRunning_ = false;
    // The text area holds what a Decrypt gave (until an Encrypt replaces
    // it); the clipboard's sequence number after the last copy from it, when
    // that was such a text, else 0.
    bool textIsDecrypted_ = false;
    // The text area holds what an Encrypt gave, unchanged since: its saved
    // file needs no narrower access than its folder gives.
    bool textIsCiphertext_ = false;
    DWORD privateCopy_ = 0;
    ScaledFont labelFont_;
    ScaledFont editFont_;
    ScaledFont memoFont_;
};

}  // namespace varnel::win32
