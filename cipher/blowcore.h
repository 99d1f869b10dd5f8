#pragma once
// The Blowfish block cipher: 64-bit blocks, 16 rounds, keys of 1 to 56 bytes.
//
// Not constant-time. The round function indexes the key-dependent S-boxes with
// bytes of the data, so which cache lines it touches depends on key and data.
// That is acceptable for a desktop program that encrypts text locally; do not
// use this core where an attacker can time it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace varnel {

// Expanded key and working block. One core lives inside each cipher component
// for the component's whole life; it is never copied. P, S and Block lie one
// after another so that one zero fill (Wipe) clears every secret it holds.
struct alignas(64) TBlowCore {
    std::uint32_t P[18]{};          // round subkeys
    std::uint32_t S[4][256]{};      // S-boxes
    std::uint8_t Block[8]{};        // the block that EncipherBlock/DecipherBlock work on
    std::uint32_t* Left = nullptr;  // the words that Encipher/Decipher work on
    std::uint32_t* Right = nullptr;

    TBlowCore() = default;
    // A copy would be one more expanded key to wipe.
    TBlowCore(const TBlowCore&) = delete;
    TBlowCore& operator=(const TBlowCore&) = delete;

    // Copies the initial constants into P and S.
    void LoadTables() noexcept;
    // The key schedule; the caller ensures 1 <= key.size() <= 56.
    void ExpandKey(std::span<const std::uint8_t> key) noexcept;
    // Encrypt / decrypt the words that Left and Right point to, in place.
    void Encipher() noexcept;
    void Decipher() noexcept;
    // Encrypt / decrypt Block in place, its halves read as big-endian words.
    void EncipherBlock() noexcept;
    void DecipherBlock() noexcept;
    // Zero-fills P, S and Block: the core is unusable until the next ExpandKey.
    void Wipe() noexcept;
};

}  // namespace varnel
