#pragma once
// Where varnel-cli takes the key from: never the command line or the
// environment, but a file, a file descriptor, or the terminal.

#include <string>

#include "cli/options.h"
#include "commands/codepage.h"

namespace varnel::cli {

// The key's bytes in the code page (or as they were, with --raw), checked
// for length: from the first line of --key-file or --key-fd, or typed
// without echo on the terminal, twice for encrypt. Throws Failure(kKey).
// The caller wipes the key.
std::string ReadKey(const Options& options, const app::CodePage& codePage);

}  // namespace varnel::cli
