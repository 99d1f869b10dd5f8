#pragma once
// The descriptors varnel-cli starts with: standard input, output and error,
// and the one that --key-fd names. A closed one is found at once, before
// any file is opened: a file opened later would take its number (open(2)
// gives the lowest free one) and be taken for it, as a text file for the
// key, or the temporary file for standard output.

#include "cli/options.h"

namespace varnel::cli {

// Call first thing: each of 0, 1 and 2 that is closed gets a placeholder
// that reads nothing and takes no writes (/dev/null, read-only for 0, by
// O_PATH for 1 and 2), and is remembered as closed.
void HoldClosedStandardDescriptors() noexcept;

// Throws Failure when a descriptor that options take the text, the result or
// the key from cannot serve: standard input or output closed at the start,
// or --key-fd N not open for reading.
void CheckNamedDescriptors(const Options& options);

}  // namespace varnel::cli
