#pragma once
// The result on its way to standard output, or to a device, FIFO or socket
// that -o names: held until the command has succeeded, so that the output
// gets all of it or nothing, in flat memory at any size. Up to kHeldBytes wait in memory; the rest waits in a
// SpillFile, from where Commit copies it out after what memory held.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "cli/files.h"

namespace varnel::cli {

// What memory holds before the rest goes to the temporary file: enough
// that a text of a few megabytes never touches the disk, and no more. Each
// page of memory costs a fault the first time it is written, which on a
// virtual machine can cost more than writing the page to the file: 16 MiB
// made a long output to standard output a quarter slower than one to -o.
inline constexpr std::size_t kHeldBytes = std::size_t{4} << 20;

// Commit asks openStream for the stream, open and not a file to replace,
// only then: a FIFO without a reader holds up no run that fails before it.
// name is how errors name it.
using StreamOpener = std::function<std::FILE*()>;
std::unique_ptr<Output> HeldOutput(StreamOpener openStream, std::string name, std::size_t heldBytes = kHeldBytes);

}  // namespace varnel::cli
