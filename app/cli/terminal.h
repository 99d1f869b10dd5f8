#pragma once
// The terminal (the console on Windows): the key typed without echo, and
// whether standard error is one.

#include <string>

namespace varnel::cli {

// Shows prompt on the terminal and reads one line typed without echo, as
// UTF-8, without its line break. Throws Failure(kKey) when there is no
// terminal to ask. The line is a secret: the caller wipes it.
std::string ReadHiddenLine(const char* prompt);

bool StandardErrorIsTerminal() noexcept;

}  // namespace varnel::cli
