#pragma once
// varnel-cli's command line, parsed by CLI11.

#include <optional>
#include <string>
#include <vector>

#include "commands/commands.h"

namespace varnel::cli {

struct Options {
    app::CommandKind kind = app::CommandKind::Encrypt;
    std::string input = "-";   // "-": standard input
    std::string output = "-";  // "-": standard output
    std::optional<std::string> keyFile;
    std::optional<int> keyFd;
    std::string codePage;  // empty: the platform's default
    bool raw = false;
    bool force = false;
};

// What the command line asks for: a command to run, or a text (the help, the
// version) already written to standard output.
struct Parsed {
    std::optional<Options> options;
};

// Parses the arguments (UTF-8, without the program's name). Throws Failure
// with ExitStatus::kUsage for a wrong command line, and for an attempt to
// give the key as an argument, without repeating the argument.
Parsed ParseOptions(const std::vector<std::string>& arguments);

}  // namespace varnel::cli
