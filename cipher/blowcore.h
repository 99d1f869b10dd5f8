#pragma once
// The Blowfish block cipher: 64-bit blocks, 16 rounds, keys of 1 to 56 bytes.
//
// Not constant-time. The round function indexes the key-dependent S-boxes with
// bytes of the data, so which cache lines it touches depends on key and data.
// That is acceptable for a desktop program that encrypts text locally; do not
// use this core where an attacker can time it.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace varnel {

#define VARNEL_INLINE [[gnu::always_inline]] inline

// Halves of a block are big-endian 32-bit words. Each is moved as one 32-bit
// access: written byte by byte, GCC does not always merge the stores of
// interleaved blocks and spends eight instructions on each word.
VARNEL_INLINE std::uint32_t ByteSwapOnLittleEndian(std::uint32_t w) noexcept {
    if constexpr (std::endian::native == std::endian::big) return w;
    // The pattern compilers turn into a single byte-swap instruction.
    return (w >> 24) | ((w >> 8) & 0xFF00) | ((w << 8) & 0xFF0000) | (w << 24);
}

VARNEL_INLINE std::uint32_t LoadBigEndian(const std::uint8_t* p) noexcept {
    std::uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return ByteSwapOnLittleEndian(w);
}

VARNEL_INLINE void StoreBigEndian(std::uint8_t* p, std::uint32_t w) noexcept {
    w = ByteSwapOnLittleEndian(w);
    std::memcpy(p, &w, sizeof w);
}

// Expanded key and working block. One core lives inside each cipher component
// for the component's whole life; it is never copied. P, S and Block lie one
// after another so that one zero fill (Wipe) clears every secret it holds.
struct alignas(64) TBlowCore {
    std::uint32_t P[18]{};      // round subkeys
    std::uint32_t S[4][256]{};  // S-boxes
    std::uint8_t Block[8]{};    // the block that EncipherBlock/DecipherBlock work on
    std::uint32_t* Left = nullptr;   // the words that Encipher/Decipher work on
    std::uint32_t* Right = nullptr;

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

    // The round function. The bytes are taken from a 64-bit copy so that they
    // serve as table offsets without a further zero extension each.
    VARNEL_INLINE std::uint32_t F(std::uint32_t x) const noexcept {
        const std::uint64_t w = x;
        return ((S[0][w >> 24] + S[1][(w >> 16) & 0xFF]) ^ S[2][(w >> 8) & 0xFF]) + S[3][w & 0xFF];
    }

    // N independent blocks at once. Their rounds are interleaved so that the
    // table loads of one block overlap the arithmetic of the others; with N = 1
    // this is the plain cipher. Each round is written out (no loop over rounds).
    template <std::size_t N>
    VARNEL_INLINE void EncipherLanes(std::uint32_t (&l)[N], std::uint32_t (&r)[N]) const noexcept {
        XorLanes(l, P[0]);
        Round(r, l, P[1]);   Round(l, r, P[2]);   Round(r, l, P[3]);   Round(l, r, P[4]);
        Round(r, l, P[5]);   Round(l, r, P[6]);   Round(r, l, P[7]);   Round(l, r, P[8]);
        Round(r, l, P[9]);   Round(l, r, P[10]);  Round(r, l, P[11]);  Round(l, r, P[12]);
        Round(r, l, P[13]);  Round(l, r, P[14]);  Round(r, l, P[15]);  Round(l, r, P[16]);
        SwapOut(l, r, P[17]);
    }

    template <std::size_t N>
    VARNEL_INLINE void DecipherLanes(std::uint32_t (&l)[N], std::uint32_t (&r)[N]) const noexcept {
        XorLanes(l, P[17]);
        Round(r, l, P[16]);  Round(l, r, P[15]);  Round(r, l, P[14]);  Round(l, r, P[13]);
        Round(r, l, P[12]);  Round(l, r, P[11]);  Round(r, l, P[10]);  Round(l, r, P[9]);
        Round(r, l, P[8]);   Round(l, r, P[7]);   Round(r, l, P[6]);   Round(l, r, P[5]);
        Round(r, l, P[4]);   Round(l, r, P[3]);   Round(r, l, P[2]);   Round(l, r, P[1]);
        SwapOut(l, r, P[0]);
    }

    VARNEL_INLINE void EncipherWords(std::uint32_t& left, std::uint32_t& right) const noexcept {
        std::uint32_t l[1] = {left}, r[1] = {right};
        EncipherLanes(l, r);
        left = l[0];
        right = r[0];
    }

    VARNEL_INLINE void DecipherWords(std::uint32_t& left, std::uint32_t& right) const noexcept {
        std::uint32_t l[1] = {left}, r[1] = {right};
        DecipherLanes(l, r);
        left = l[0];
        right = r[0];
    }

private:
    template <std::size_t N>
    VARNEL_INLINE static void XorLanes(std::uint32_t (&w)[N], std::uint32_t k) noexcept {
#pragma GCC unroll 8
        for (std::size_t i = 0; i < N; ++i) w[i] ^= k;
    }

    // One Feistel round on every lane: target ^= F(source) ^ subkey.
    template <std::size_t N>
    VARNEL_INLINE void Round(std::uint32_t (&target)[N], const std::uint32_t (&source)[N],
                             std::uint32_t subkey) const noexcept {
#pragma GCC unroll 8
        for (std::size_t i = 0; i < N; ++i) target[i] ^= F(source[i]) ^ subkey;
    }

    // The last subkey, and the swap of the halves that the 16th round leaves undone.
    template <std::size_t N>
    VARNEL_INLINE static void SwapOut(std::uint32_t (&l)[N], std::uint32_t (&r)[N],
                                      std::uint32_t k) noexcept {
#pragma GCC unroll 8
        for (std::size_t i = 0; i < N; ++i) {
            const std::uint32_t t = l[i];
            l[i] = r[i] ^ k;
            r[i] = t;
        }
    }
};

}  // namespace varnel
