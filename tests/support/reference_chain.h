#pragma once
// An independent model of the engine's ciphertext. The Blowfish rounds and
// the four chaining modes are libgcrypt's own (Debian has it for Linux and
// for mingw-w64, so both builds test against the same reference); the IV
// folding and the chain carried from call to call are written here from
// their description, as are the padding (padding.h) and the radix-64 text
// (radix64.h). Nothing here includes or links the engine.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/padding.h"
#include "support/radix64.h"

namespace varnel::test {

using Block = std::array<std::uint8_t, 8>;

// A text of any length folded into 8 bytes: byte i is xor-ed into position
// i mod 8 of a zero block.
Block FoldIV(std::string_view text);

// The 64-bit chaining modes: CFB and OFB feed back whole blocks.
enum class ReferenceMode { ECB, CBC, CFB, OFB };

// Blowfish over whole 8-byte blocks. One feedback register carries the chain
// from call to call, also when the mode changes between calls: it starts at
// the folded IV; CBC and CFB leave the last ciphertext block in it, OFB the
// last block of key stream, ECB leaves it as it was.
class ReferenceChain {
public:
    // key: 1..72 bytes, what libgcrypt's Blowfish takes.
    ReferenceChain(std::string_view key, std::string_view ivText);
    ~ReferenceChain();
    ReferenceChain(ReferenceChain&&) noexcept;
    ReferenceChain& operator=(ReferenceChain&&) noexcept;

    // As many bytes out as in; throws std::invalid_argument unless whole blocks.
    std::string Encrypt(ReferenceMode mode, std::string_view blocks);
    std::string Decrypt(ReferenceMode mode, std::string_view blocks);

    // The window's mode, CBC: blocks as they are, no padding added or removed.
    std::string EncryptBlocks(std::string_view blocks) { return Encrypt(ReferenceMode::CBC, blocks); }
    std::string DecryptBlocks(std::string_view blocks) { return Decrypt(ReferenceMode::CBC, blocks); }
    // A line as the window writes it: padded, encrypted in CBC, in radix-64.
    std::string EncryptLine(std::string_view line);

    const Block& Feedback() const noexcept { return feedback_; }

private:
    std::string Run(ReferenceMode mode, std::string_view blocks, bool encrypt);

    struct Ciphers;  // libgcrypt's handles, one for each mode
    std::unique_ptr<Ciphers> ciphers_;
    Block feedback_;
};

// The window's text: every non-empty line encrypted in one chain from the IV
// text "Plum Garden", empty lines kept empty.
std::vector<std::string> ReferenceEncryptLines(std::string_view key, const std::vector<std::string>& lines);

}  // namespace varnel::test
