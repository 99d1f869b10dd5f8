#pragma once
// The result on its way to standard output: held until the command has
// succeeded, so that standard output gets all of it or nothing, in flat
// memory at any size. Up to kHeldBytes wait in memory; the rest waits in a
// SpillFile, from where Commit copies it out after what memory held.

#include <cstddef>
#include <memory>

#include "cli/files.h"

namespace varnel::cli {

// What memory holds before the rest goes to the temporary file: a fraction
// of the 64 MB that the whole program keeps within, large enough that a
// text of a few megabytes never touches the disk.
inline constexpr std::size_t kHeldBytes = std::size_t{16} << 20;

std::unique_ptr<Output> OpenStandardOutput(std::size_t heldBytes = kHeldBytes);

}  // namespace varnel::cli
