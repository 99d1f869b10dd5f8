#include "cli/console.h"

// A Linux terminal takes and gives the UTF-8 bytes themselves.

namespace varnel::cli {

bool WriteToConsole(std::FILE*, std::string_view) { return false; }

std::unique_ptr<ConsoleInput> OpenStandardInputConsole() { return nullptr; }

}  // namespace varnel::cli
