#pragma once
// Bytes written as hex digits, as the vector files and the known-answer
// fixture give them, and as test output shows bytes.

#include <string>
#include <string_view>

namespace varnel::test {

// "0a1B" -> "\x0A\x1B": digits of either case, two to a byte. Throws
// std::invalid_argument on an odd count or a character that is no digit.
std::string FromHex(std::string_view hex);
// "\x0A\x1B" -> "0A1B".
std::string ToHex(std::string_view bytes);

}  // namespace varnel::test
