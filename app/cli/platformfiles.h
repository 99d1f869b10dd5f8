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

// Whether path names a folder (through symbolic links): no file to read
// or replace, which the command finds out before it asks for the key.
bool IsFolder(const std::string& path);
// A file opened for reading one byte at a time with no C library buffer
// (open(2), or _wopen in binary mode on Windows): the key file, whose bytes
// must not stay behind in a buffer freed unwiped. -1 with errno set on failure.
int OpenUnbuffered(const std::string& path);
// Reads up to size bytes (read(2), or _read); 0 at the end, -1 with errno set.
long ReadUnbuffered(int fd, char* to, std::size_t size);
void CloseUnbuffered(int fd);
// fopen in binary mode for reading; nullptr with errno set on failure.
std::FILE* OpenForReading(const std::string& path);
// The system's own words for why the call just made failed, which set
// errno to error: strerror on Linux; on Windows the sentence Windows has for
// the system's error code (GetLastError), "The system cannot find the file
// specified" where the C library would say "No such file or directory".
std::string SystemErrorText(int error);
// Standard input and output carry bytes, unchanged (Windows would turn
// "\n" into "\r\n" and stop at Ctrl-Z).
void UseBinaryStandardStreams();
// The output to a file: a temporary file beside path, renamed onto it.
// newFileAtMost: as Output::Open takes it.
std::unique_ptr<Output> OpenFileOutput(const std::string& path, std::optional<unsigned> newFileAtMost);

}  // namespace varnel::cli
