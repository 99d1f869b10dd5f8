/*
 * Turns bytes into radix-64 text, whole triples in the loop first, then the one or two bytes left
 * over.
 */
#include "support/radix64.h"

namespace varnel::test {

std::string Radix64(std::string_view bytes) {
    std::string text;
    // Rounds up to the exact length: 1, 2 and 3 bytes need 2, 3 and 4 characters.
    text.reserve((bytes.size() * 4 + 2) / 3);
    // Without the unsigned char step, bytes from 0x80 could sign-extend and overwrite their
    // neighbours' bits.
    auto byte = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned bits = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        for (int shift = 18; shift >= 0; shift -= 6) text += kRadix64Alphabet[(bits >> shift) & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 2) {
        const unsigned bits = byte(i) << 8 | byte(i + 1);  // 16 bits as 18, two zero bits below
        text += kRadix64Alphabet[bits >> 10];
        text += kRadix64Alphabet[(bits >> 4) & 63];
        text += kRadix64Alphabet[(bits << 2) & 63];
    } else if (rest == 1) {
        const unsigned bits = byte(i);  // 8 bits as 12, four zero bits below
        // 0xFF gives indices 63 and 48, so "zk".
        text += kRadix64Alphabet[bits >> 2];
        text += kRadix64Alphabet[(bits << 4) & 63];
    }
    return text;
}

}  // namespace varnel::test
