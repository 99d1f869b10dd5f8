#pragma once
// The engine's internals: the modes over independent blocks on a vector path,
// written once for any vector width. A path's file (modes_avx2.cpp,
// modes_avx512.cpp) defines VARNEL_VECTOR_TARGET, the target attribute that
// every function here carries (intrinsics inline only into functions of
// their target), and a traits class V with:
//   Reg                       a vector of V::kLanes 32-bit lanes
//   Load(in, l, r)            kLanes blocks to their left and right halves
//                             as big-endian words, block i in lane i
//   Store(out, l, r)          the reverse
//   Broadcast(w), Xor(a, b)
//   F(core, x)                the round function on every lane (gathers)
//   Previous(current, before) the lanes moved up by one: lane i takes lane
//                             i - 1, lane 0 the last lane of before
//   LastLane(v)
//   ClearRegisters()          zeros every vector register, so that no
//                             subkey, S-box entry or plaintext stays in one
// Groups of kLanes blocks go through G at a time, their rounds interleaved,
// so that the gathers of one group overlap those of the others; then single
// groups; the last blocks, fewer than kLanes, go the scalar way. The loops
// over the groups are unrolled: otherwise GCC keeps the groups' vectors in
// memory, which cost a sixth of the speed.

#ifndef VARNEL_VECTOR_TARGET
#error "define VARNEL_VECTOR_TARGET before including vector_modes.h"
#endif

#include <cstddef>
#include <cstdint>

#include "cipher/blowcore.h"
#include "cipher/parallel_modes.h"

// In an unnamed namespace: each path's file has its own copy, compiled for
// its own target.
namespace varnel::detail::vector {
namespace {

#define VARNEL_VECTOR_INLINE [[gnu::always_inline]] inline VARNEL_VECTOR_TARGET

enum class Direction { Encipher, Decipher };

// The subkey of round i (0..17) in the order the direction takes them.
template <Direction direction>
VARNEL_VECTOR_INLINE std::uint32_t Subkey(const TBlowCore& core, std::size_t i) {
    return direction == Direction::Encipher ? core.P[i] : core.P[17 - i];
}

// The sixteen rounds on G groups of lanes.
template <typename V, std::size_t G, Direction direction>
VARNEL_VECTOR_INLINE void Cipher(const TBlowCore& core, typename V::Reg (&l)[G], typename V::Reg (&r)[G]) {
    using Reg = typename V::Reg;
    const Reg first = V::Broadcast(Subkey<direction>(core, 0));
#pragma GCC unroll 4
    for (std::size_t g = 0; g < G; ++g) l[g] = V::Xor(l[g], first);
    for (std::size_t i = 1; i <= 16; i += 2) {
        const Reg odd = V::Broadcast(Subkey<direction>(core, i));
#pragma GCC unroll 4
        for (std::size_t g = 0; g < G; ++g) r[g] = V::Xor(r[g], V::Xor(V::F(core, l[g]), odd));
        const Reg even = V::Broadcast(Subkey<direction>(core, i + 1));
#pragma GCC unroll 4
        for (std::size_t g = 0; g < G; ++g) l[g] = V::Xor(l[g], V::Xor(V::F(core, r[g]), even));
    }
    // The last subkey, and the swap of the halves that the 16th round leaves undone.
    const Reg last = V::Broadcast(Subkey<direction>(core, 17));
#pragma GCC unroll 4
    for (std::size_t g = 0; g < G; ++g) {
        const Reg t = l[g];
        l[g] = V::Xor(r[g], last);
        r[g] = t;
    }
}

template <typename V, std::size_t G, Direction direction>
VARNEL_VECTOR_INLINE void EcbStep(const TBlowCore& core, const std::uint8_t* in, std::uint8_t* out) {
    typename V::Reg l[G], r[G];
#pragma GCC unroll 4
    for (std::size_t g = 0; g < G; ++g) V::Load(in + 8 * V::kLanes * g, l[g], r[g]);
    Cipher<V, G, direction>(core, l, r);
#pragma GCC unroll 4
    for (std::size_t g = 0; g < G; ++g) V::Store(out + 8 * V::kLanes * g, l[g], r[g]);
}

// The ciphertext before each block: the chain's block `before` (its last
// lane), then the blocks of the groups. before ends as the last group.
// CBC: P = D(C) xor previous C. The ciphertext is read again after the
// rounds, rather than kept through them: the registers go to the rounds.
template <typename V, std::size_t G>
VARNEL_VECTOR_INLINE void CbcStep(const TBlowCore& core, typename V::Reg (&before)[2], const std::uint8_t* in,
                                  std::uint8_t* out) {
    typename V::Reg l[G], r[G];
#pragma GCC unroll 4
    for (std::size_t g = 0; g < G; ++g) V::Load(in + 8 * V::kLanes * g, l[g], r[g]);
    Cipher<V, G, Direction::Decipher>(core, l, r);
// Every block of the step is read before any is written: in may be out.
#pragma GCC unroll 4
    for (std::size_t g = 0; g < G; ++g) {
        typename V::Reg cl, cr;
        V::Load(in + 8 * V::kLanes * g, cl, cr);
        l[g] = V::Xor(l[g], V::Previous(cl, before[0]));
        r[g] = V::Xor(r[g], V::Previous(cr, before[1]));
        before[0] = cl;
        before[1] = cr;
    }
#pragma GCC unroll 4
    for (std::size_t g = 0; g < G; ++g) V::Store(out + 8 * V::kLanes * g, l[g], r[g]);
}

// CFB: P = C xor E(previous C).
template <typename V, std::size_t G>
VARNEL_VECTOR_INLINE void CfbStep(const TBlowCore& core, typename V::Reg (&before)[2], const std::uint8_t* in,
                                  std::uint8_t* out) {
    typename V::Reg l[G], r[G];
#pragma GCC unroll 4
    for (std::size_t g = 0; g < G; ++g) {
        typename V::Reg cl, cr;
        V::Load(in + 8 * V::kLanes * g, cl, cr);
        l[g] = V::Previous(cl, before[0]);
        r[g] = V::Previous(cr, before[1]);
        before[0] = cl;
        before[1] = cr;
    }
    Cipher<V, G, Direction::Encipher>(core, l, r);
#pragma GCC unroll 4
    for (std::size_t g = 0; g < G; ++g) {
        typename V::Reg cl, cr;
        V::Load(in + 8 * V::kLanes * g, cl, cr);
        V::Store(out + 8 * V::kLanes * g, V::Xor(l[g], cl), V::Xor(r[g], cr));
    }
}

enum class Mode { EcbEncipher, EcbDecipher, CbcDecipher, CfbDecipher };

template <typename V, std::size_t G, Mode mode>
VARNEL_VECTOR_INLINE void Step(const TBlowCore& core, typename V::Reg (&before)[2], const std::uint8_t* in,
                               std::uint8_t* out) {
    if constexpr (mode == Mode::EcbEncipher) EcbStep<V, G, Direction::Encipher>(core, in, out);
    if constexpr (mode == Mode::EcbDecipher) EcbStep<V, G, Direction::Decipher>(core, in, out);
    if constexpr (mode == Mode::CbcDecipher) CbcStep<V, G>(core, before, in, out);
    if constexpr (mode == Mode::CfbDecipher) CfbStep<V, G>(core, before, in, out);
}

// Whole steps of G groups, then single groups; gives the blocks done and, in
// CBC and CFB, leaves the chain on the last ciphertext block among them.
template <typename V, std::size_t G, Mode mode>
VARNEL_VECTOR_TARGET std::size_t Groups(const TBlowCore& core, ChainWords& chain, const std::uint8_t* in,
                                        std::uint8_t* out, std::size_t blocks) noexcept {
    typename V::Reg before[2] = {V::Broadcast(chain.l), V::Broadcast(chain.r)};
    std::size_t done = 0;
    for (; blocks - done >= G * V::kLanes; done += G * V::kLanes)
        Step<V, G, mode>(core, before, in + 8 * done, out + 8 * done);
    for (; blocks - done >= V::kLanes; done += V::kLanes) Step<V, 1, mode>(core, before, in + 8 * done, out + 8 * done);
    constexpr bool chained = mode == Mode::CbcDecipher || mode == Mode::CfbDecipher;
    if (chained && done > 0) chain = {V::LastLane(before[0]), V::LastLane(before[1])};
    V::ClearRegisters();
    return done;
}

// A mode's function for the path: the groups, then the rest the scalar way.
template <typename V, std::size_t G, Mode mode>
void Run(const TBlowCore& core, ChainWords& chain, const std::uint8_t* in, std::uint8_t* out,
         std::size_t blocks) noexcept {
    const std::size_t done = Groups<V, G, mode>(core, chain, in, out, blocks);
    if (done == blocks) return;
    constexpr ModeFunction ParallelModes::*scalar[] = {&ParallelModes::ecbEncipher, &ParallelModes::ecbDecipher,
                                                       &ParallelModes::cbcDecipher, &ParallelModes::cfbDecipher};
    (kScalarModes.*scalar[static_cast<int>(mode)])(core, chain, in + 8 * done, out + 8 * done, blocks - done);
}

template <typename V, std::size_t G>
constexpr ParallelModes kModes = {V::kPath, Run<V, G, Mode::EcbEncipher>, Run<V, G, Mode::EcbDecipher>,
                                  Run<V, G, Mode::CbcDecipher>, Run<V, G, Mode::CfbDecipher>};

#undef VARNEL_VECTOR_INLINE

}  // namespace
}  // namespace varnel::detail::vector
