#pragma once
// What opening and replacing files takes on each platform (POSIX calls on
// Linux, the wide-character Windows API on Windows, where a path in UTF-8
// must be widened).

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/files.h"

namespace varnel::cli {

// fopen in binary mode for reading; nullptr with errno set on failure.
std::FILE* OpenForReading(const std::string& path);
// Standard input and output carry bytes, unchanged (Windows would turn
// "\n" into "\r\n" and stop at Ctrl-Z).
void UseBinaryStandardStreams();
// The output to a file: a temporary file beside path, renamed onto it.
// newFileAtMost: as Output::Open takes it.
std::unique_ptr<Output> OpenFileOutput(const std::string& path, std::optional<unsigned> newFileAtMost);

}  // namespace varnel::cli
