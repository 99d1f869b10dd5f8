#pragma once
// varnel-cli's encrypt or decrypt of a file or stream: the window's command
// on a text of any size, read and converted a piece of lines at a time in
// one CBC chain, its result reaching the output only when every line has
// converted.

#include <cstddef>

#include "cli/options.h"

namespace varnel::cli {

// Big enough that the work per piece outweighs its overhead, small enough
// that the pieces' buffers (some five times a piece) stay in the
// processor's cache and take few pages: a piece of 1 MiB cost some 1,300
// more page faults than this one, each over ten microseconds on a virtual
// machine.
inline constexpr std::size_t kPieceBytes = std::size_t{128} << 10;

// Runs the command that options describe. Throws Failure.
void RunTextCommand(const Options& options);

}  // namespace varnel::cli
