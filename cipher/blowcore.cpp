#include "cipher/blowcore.h"

#include <cstring>

#include "cipher/internal.h"
#include "cipher/wipe.h"

namespace varnel {

using detail::DecipherWords;
using detail::EncipherWords;
using detail::LoadBigEndian;
using detail::StoreBigEndian;

static_assert(sizeof(TBlowCore::P) + sizeof(TBlowCore::S) == sizeof(detail::kInitialTables));

void TBlowCore::LoadTables() noexcept {
    std::memcpy(P, detail::kInitialTables, sizeof P);
    std::memcpy(S, detail::kInitialTables + 18, sizeof S);
}

void TBlowCore::ExpandKey(std::span<const std::uint8_t> key) noexcept {
    LoadTables();

    // XOR the key, used cyclically in big-endian groups of four, into P.
    const std::size_t n = key.size();
    std::size_t i = 0;
    for (std::uint32_t& subkey : P) {
        std::uint32_t w = 0;
        for (int b = 0; b < 4; ++b) {
            w = (w << 8) | key[i];
            i = (i + 1 == n) ? 0 : i + 1;
        }
        subkey ^= w;
    }

    // Replace P and then the S-boxes by a chain of encipherments of a zero
    // block, each one using the tables as they stand after the one before.
    std::uint32_t l = 0, r = 0;
    for (std::size_t j = 0; j < 18; j += 2) {
        EncipherWords(*this, l, r);
        P[j] = l;
        P[j + 1] = r;
    }
    for (auto& box : S) {
        for (std::size_t m = 0; m < 256; m += 2) {
            EncipherWords(*this, l, r);
            box[m] = l;
            box[m + 1] = r;
        }
    }
}

void TBlowCore::Encipher() noexcept { EncipherWords(*this, *Left, *Right); }

void TBlowCore::Decipher() noexcept { DecipherWords(*this, *Left, *Right); }

void TBlowCore::EncipherBlock() noexcept {
    std::uint32_t l = LoadBigEndian(Block), r = LoadBigEndian(Block + 4);
    EncipherWords(*this, l, r);
    StoreBigEndian(Block, l);
    StoreBigEndian(Block + 4, r);
}

void TBlowCore::DecipherBlock() noexcept {
    std::uint32_t l = LoadBigEndian(Block), r = LoadBigEndian(Block + 4);
    DecipherWords(*this, l, r);
    StoreBigEndian(Block, l);
    StoreBigEndian(Block + 4, r);
}

void TBlowCore::Wipe() noexcept {
    SecureWipe(P, sizeof P);
    SecureWipe(S, sizeof S);
    SecureWipe(Block, sizeof Block);
}

}  // namespace varnel
