#pragma once
// Standard streams that are a console (Windows): text goes there and comes
// from there as UTF-16, so that every character shows and reads as it is,
// whatever the console's code page. A file or a pipe carries UTF-8 bytes,
// as do Linux's terminals, and is none of this module's business.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>

namespace varnel::cli {

// Writes utf8 to stream when that is a console and gives true; false when it
// is not (a file or pipe; always on Linux), or when utf8 is not UTF-8 (the
// bytes of --raw), and then the caller writes the bytes. Throws
// Failure(kInputOutput) when the console refuses it.
bool WriteToConsole(std::FILE* stream, std::string_view utf8);

// Standard input when it is a console: the text typed until Ctrl+Z, as UTF-8.
// What it holds of the text is wiped.
class ConsoleInput {
public:
    virtual ~ConsoleInput() = default;
    // Reads up to size bytes; fewer only at the end. Throws Failure(kInputOutput).
    virtual std::size_t Read(char* to, std::size_t size) = 0;
};

// Standard input's console, or nullptr when standard input is no console
// (always on Linux).
std::unique_ptr<ConsoleInput> OpenStandardInputConsole();

}  // namespace varnel::cli
