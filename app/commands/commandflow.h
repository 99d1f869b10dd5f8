#pragma once
// A window's Encrypt or Decrypt from the click to the result, the same for
// every front end: the key is read and checked before the text, both are
// converted to the code page, the text is converted line by line, a suspect
// line is asked about, the text is replaced as one step that Undo takes
// back, and every failure is shown in a box that says the text was not
// changed. The key schedule and every copy of the key and the text are
// wiped however the command ends.
//
// A front end does only what its platform must, through CommandWindow.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "cipher/blowfish.h"
#include "commands/codepage.h"
#include "commands/commands.h"

namespace varnel::app {

// What a box says (UTF-8); its caption is the program's title.
struct BoxMessage {
    std::string text;
    std::string informative;
};

// A text of the window, lent for the time of one call.
using TextUser = std::function<void(std::u16string_view)>;

class CommandWindow {
public:
    virtual ~CommandWindow() = default;

    // Lend the key box's text, or the text area's whole text, to use; any
    // copy made for it is wiped once use returns.
    virtual void ReadKey(const TextUser& use) = 0;
    virtual void ReadText(const TextUser& use) = 0;

    // How far converting the text has got, in bytes; false once the user has
    // cancelled. A long command shows its progress with Cancel.
    virtual bool Progress(std::size_t done, std::size_t total) = 0;

    // The wrong-key question, Cancel its default; true for proceed.
    virtual bool Confirm(const BoxMessage& question, const std::string& proceed) = 0;

    // Replaces the whole text by bytes in the code page, as one step that
    // Undo takes back. Either the text is replaced, or it is as it was and
    // this throws.
    virtual void ReplaceText(std::string_view bytes) = 0;

    // An error box.
    virtual void ShowError(const BoxMessage& error) = 0;
    // An error box with a fixed text, for when ShowError itself failed:
    // builds nothing that could fail.
    virtual void ShowFixedError() noexcept = 0;
};

// Runs one command on the window. Sets the cipher up for the window's
// commands (CBC, text output) itself. Never throws: a failure is shown.
void RunWindowCommand(CommandKind kind, TBlowfish& cipher, const CodePage& codePage, CommandWindow& window) noexcept;

}  // namespace varnel::app
