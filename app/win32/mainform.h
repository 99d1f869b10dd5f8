#pragma once
// TForm1, the program's window on Windows: the key box, the text area and
// the Encrypt and Decrypt commands, with one TBlowfish that the window owns.

#include <chrono>
#include <memory>

#include "cipher/blowfish.h"
#include "commands/commands.h"
#include "win32/codepage874.h"
#include "win32/controls.h"
#include "win32/form.h"

namespace varnel::win32 {

class TForm1 : public TForm {
public:
    explicit TForm1(TApplication& application);
    ~TForm1() override;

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

protected:
    void OnCreate() override;
    bool OnCommand(int id, int notification) override;
    bool OnSystemCommand(unsigned command) override;

private:
    void FormCreate();
    void EncryptClick();
    void DecryptClick();
    // Runs a command on the key and the whole text through the command flow.
    void RunCommand(app::CommandKind kind) noexcept;
    void ToggleKeyShown() noexcept;
    TCustomEdit& EditOf(int id) noexcept;
    // Where Undo and Redo act: the key box when it has the focus, else the text.
    TCustomEdit& FocusedEdit() noexcept;
    void AddShowKeyToSystemMenu() noexcept;

    // How the commands judge a decrypted line: by this program's own conversion.
    CodePage874 codePage_;
    std::chrono::milliseconds progressDelay_{500};
    // A command is running: a second one, by whatever way it comes, waits
    // for none and does not start.
    bool commandRunning_ = false;
    TFont labelFont_;
    TFont editFont_;
    TFont memoFont_;
};

}  // namespace varnel::win32
