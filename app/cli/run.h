#pragma once
// varnel-cli from its arguments to its exit status, the same on every
// platform; main() only brings the arguments in as UTF-8.

#include <string>
#include <vector>

namespace varnel::cli {

// Runs the command line (without the program's name) and gives the exit
// status; a failure is one line on standard error. Never throws.
int Main(const std::vector<std::string>& arguments) noexcept;

}  // namespace varnel::cli
