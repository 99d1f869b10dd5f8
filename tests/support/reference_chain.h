#pragma once
// An independent model of the window's ciphertext, for known answers: the
// Blowfish rounds come from OpenSSL; the padding, the IV folding, the chain
// from line to line and the radix-64 text are written here from their
// description, sharing no code with the program.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::test {

// Radix-64 text: alphabet "+-0-9A-Za-z" in that order, three bytes to four
// characters most significant bits first, a final pair to three characters,
// a final byte to two, no padding character.
std::string Radix64(std::string_view bytes);

// Blowfish in CBC over whole 8-byte blocks, the chain carried between calls.
class ReferenceChain {
public:
    // key: 1..72 bytes for OpenSSL; ivText folded into 8 bytes (byte i is
    // xor-ed into position i mod 8).
    ReferenceChain(std::string_view key, std::string_view ivText);
    ~ReferenceChain();
    ReferenceChain(const ReferenceChain&) = delete;
    ReferenceChain& operator=(const ReferenceChain&) = delete;

    // Encrypts bytes whose length is a multiple of 8, as they are.
    std::string EncryptBlocks(std::string_view blocks);
    // Pads with 1..8 bytes of the pad length, encrypts, writes radix-64.
    std::string EncryptLine(std::string_view line);
    // Decrypts whole blocks; no padding is removed.
    std::string DecryptBlocks(std::string_view blocks);

private:
    struct Schedule;  // OpenSSL's key schedule
    std::unique_ptr<Schedule> schedule_;
    std::array<unsigned char, 8> iv_{};
};

// The window's text: every non-empty line encrypted in one chain from the IV
// text "Plum Garden", empty lines kept empty.
std::vector<std::string> ReferenceEncryptLines(std::string_view key, const std::vector<std::string>& lines);

}  // namespace varnel::test
