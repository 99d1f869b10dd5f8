#pragma once
// What varnel-cli says on standard error: each message one line after
// "varnel-cli: ", with any control character in it (a file name's, a
// mistyped command's) shown as its U+ code, never sent to the terminal.

#include <string_view>

namespace varnel::cli {

// Writes the message; a standard error that takes no writes loses it.
void Say(std::string_view message) noexcept;

}  // namespace varnel::cli
