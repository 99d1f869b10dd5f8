#pragma once
// A result on its way to a terminal: a decrypted line may hold control
// characters, such as an escape sequence that would set the terminal's
// title or its clipboard. On a terminal they are shown, as cat -v shows
// them (controlcharacters.h), and standard error says so once; a file or
// pipe gets the bytes unchanged.

#include <memory>

#include "cli/files.h"

namespace varnel::cli {

// Whether standard output is a terminal (a console on Windows).
bool StandardOutputIsTerminal() noexcept;

// output, with the control characters of what is written to it shown.
// Each write must hold whole characters, as the command's pieces of whole
// lines do.
std::unique_ptr<Output> ShowingControls(std::unique_ptr<Output> output);

}  // namespace varnel::cli
