#pragma once
// The engine's internals, for its own .cpp files only: the modes whose blocks
// are independent of one another, once for each path (cipher_path.h). Every
// function takes whole blocks; in and out are the same buffer or do not
// overlap. The chaining ones start from chain (the previous ciphertext block)
// and leave the last ciphertext block in it.

#include <cstddef>
#include <cstdint>

#include "cipher/blowcore.h"
#include "cipher/cipher_path.h"

namespace varnel::detail {

// The feedback register as two big-endian words.
struct ChainWords {
    std::uint32_t l, r;
};

using ModeFunction = void (*)(const TBlowCore& core, ChainWords& chain, const std::uint8_t* in, std::uint8_t* out,
                              std::size_t blocks) noexcept;

struct ParallelModes {
    TCipherPath path;
    ModeFunction ecbEncipher;  // ECB ignores the chain
    ModeFunction ecbDecipher;
    ModeFunction cbcDecipher;  // P = D(C) xor previous C
    ModeFunction cfbDecipher;  // P = C xor E(previous C)
};

extern const ParallelModes kScalarModes;
// nullptr where this build has no such path (the processor may still lack it).
const ParallelModes* Avx2Modes() noexcept;
const ParallelModes* Avx512Modes() noexcept;

// The path in use (cipher_path.cpp), chosen at the first call.
const ParallelModes& ModesInUse() noexcept;

}  // namespace varnel::detail
