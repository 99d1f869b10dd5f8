#pragma once
// The padding of the ciphertext, written from its description: every string
// is padded to whole 8-byte blocks before it is encrypted, and the padding
// comes off after decryption.

#include <string>
#include <string_view>

namespace varnel::test {

// Appends 1..8 bytes, each holding their count: a string that already fills
// whole blocks gains a block of eight 8s.
std::string Pad(std::string_view text);

// What decryption keeps of the decrypted bytes: a final byte v in 1..8
// removes the last v bytes; any other final byte removes itself alone.
// Throws std::invalid_argument on empty bytes.
std::string Unpad(std::string_view decrypted);

// Whether the bytes end in well-formed padding: a final byte v in 1..8 and
// the last v bytes all equal to v. Empty bytes are not well padded.
bool WellPadded(std::string_view decrypted);

}  // namespace varnel::test
