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

// Parses the arguments (UTF-8, without the program's name): the command to
// run, or nothing when the command line asked for a text (the help, the
// version), which is then already written to standard output. Throws Failure
// with ExitStatus::kUsage for a wrong command line, and for an attempt to
// give the key as an argument, without repeating the argument.
std::optional<Options> ParseOptions(const std::vector<std::string>& arguments);

}  // namespace varnel::cli
