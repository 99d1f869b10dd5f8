#pragma once
// Texts for the window's benchmarks: Latin and Thai words mixed, every
// character one byte in the program's code page (874), so that a text's
// length in characters is its length in bytes.

#include <QString>

#include <cstddef>

namespace varnel::bench {

// lines lines of exactly length characters each, joined by "\n" (no break
// after the last one); about one word in four is Thai.
QString MakeUniformText(std::size_t lines, std::size_t length);

// A text of about bytes bytes: lines of 1 to 200 characters, about one in
// five of them empty with runs of up to 19 empty lines among them, and ten
// lines of 1 MiB spread over it.
QString MakeLargeText(std::size_t bytes);

inline constexpr std::size_t kLongLineLength = std::size_t{1} << 20;

}  // namespace varnel::bench
