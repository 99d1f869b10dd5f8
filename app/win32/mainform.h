#pragma once
// TForm1, the program's window on Windows: the key box, the text area and
// the Encrypt and Decrypt commands, with one TBlowfish that the window owns.

#include <memory>
#include <string>

#include "cipher/blowfish.h"
#include "win32/codepage874.h"
#include "commands/commands.h"
#include "win32/controls.h"
#include "win32/form.h"

namespace varnel::win32 {

class TForm1 : public TForm {
public:
    explicit TForm1(TApplication& application);
    ~TForm1() override;

    // The form's parts, as its design declares them.
    std::unique_ptr<TBlowfish> Blowfish;  // CBC, smEncode; freed with the form
    TButton Encrypt;
    TButton Decrypt;
    TLabel LabelKey;
    TMemo Memo;
    TEdit Edit;

protected:
    void OnCreate() override;
    bool OnCommand(int id, int notification) override;
    bool OnSystemCommand(unsigned command) override;

private:
    // The copies of key and text that one command makes, wiped however it ends.
    struct CommandSecrets {
        std::wstring keyText;
        std::string key;
        std::wstring text;
        std::string bytes;
        app::CommandOutcome outcome;
        std::wstring result;

        CommandSecrets() = default;
        CommandSecrets(const CommandSecrets&) = delete;
        CommandSecrets& operator=(const CommandSecrets&) = delete;
        ~CommandSecrets();
    };

    void FormCreate();
    void EncryptClick();
    void DecryptClick();
    // Converts every line of Memo, or shows why not and changes nothing.
    void ConvertText(app::CommandKind kind);
    // Reads key and text and runs the command on them; throws CommandError.
    void Compute(app::CommandKind kind, CommandSecrets& secrets);
    void ReplaceMemoText(const std::wstring& text) noexcept;
    void ToggleKeyShown() noexcept;
    TCustomEdit& EditOf(int id) noexcept;
    // Where Undo and Redo act: the key box when it has the focus, else the text.
    TCustomEdit& FocusedEdit() noexcept;
    void AddShowKeyToSystemMenu() noexcept;

    // How the commands judge a decrypted line: by this program's own conversion.
    CodePage874 codePage_;
    TFont labelFont_;
    TFont editFont_;
    TFont memoFont_;
};

}  // namespace varnel::win32
