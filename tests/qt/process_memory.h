#pragma once
// Searches the test program's own memory as another program of the user
// could read it (/proc/PID/mem): every readable mapping, the heap's free
// blocks included, for what a window must not have kept.

#include <cstddef>
#include <string_view>

namespace varnel::test {

// How many places in memory hold stretch consecutive characters of ascii
// (any of them) as UTF-16 code units, each a fixed number of bytes after the
// one before, from 2 (a string) to maxStride (the characters in a row of
// records, such as a line edit's undo entries). The text itself is only ever
// held as ASCII, so that the search never finds its own pattern.
std::size_t CountInMemory(std::string_view ascii, std::size_t stretch, std::size_t maxStride = 2);

}  // namespace varnel::test
