#pragma once
// The radix-64 text of the ciphertext, written from its description.

#include <string>
#include <string_view>

namespace varnel::test {

// The 64 characters in the order of their values 0..63.
inline constexpr std::string_view kRadix64Alphabet = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Three bytes to four characters, most significant bits first; a final pair
// of bytes to three characters and a final byte to two, the bits below them
// zero; no padding character.
std::string Radix64(std::string_view bytes);

}  // namespace varnel::test
