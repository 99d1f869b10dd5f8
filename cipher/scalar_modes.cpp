// The modes over independent blocks on the scalar path: the rounds of several
// blocks interleaved, so that the table loads of one block overlap the
// arithmetic of the others.

#include <type_traits>

#include "cipher/internal.h"
#include "cipher/parallel_modes.h"

namespace varnel::detail {
namespace {

// Blocks go through the cipher this many at a time. Of 4 to 8 lanes, six gave
// the fewest instructions per block and ran among the fastest: fewer leave
// the processor waiting on each round's latency, more no longer fit in the
// registers and spill.
constexpr std::size_t kLanes = 6;
// A remainder of three or more blocks still goes through together: three
// lanes take hardly longer than one. (A padded string always ends in a
// remainder, so this is the common case for short strings.)
constexpr std::size_t kRemainderLanes = 3;

template <std::size_t N>
using Lanes = std::integral_constant<std::size_t, N>;

// Calls step(Lanes<kLanes>) while that many blocks remain, then
// step(Lanes<kRemainderLanes>) and step(Lanes<1>) for the rest. The steps are
// lambdas marked __attribute__((always_inline)): GCC ignores the [[gnu::]]
// spelling in that place, and a batch called out of line loses its lanes'
// registers at the call.
template <typename Step>
VARNEL_INLINE void InBatches(std::size_t blocks, Step&& step) {
    for (; blocks >= kLanes; blocks -= kLanes) step(Lanes<kLanes>{});
    if (blocks >= kRemainderLanes) {
        step(Lanes<kRemainderLanes>{});
        blocks -= kRemainderLanes;
    }
    for (; blocks > 0; --blocks) step(Lanes<1>{});
}

template <std::size_t N>
VARNEL_INLINE void LoadLanes(const std::uint8_t* in, std::uint32_t (&l)[N], std::uint32_t (&r)[N]) {
#pragma GCC unroll 8
    for (std::size_t i = 0; i < N; ++i) {
        l[i] = LoadBigEndian(in + 8 * i);
        r[i] = LoadBigEndian(in + 8 * i + 4);
    }
}

template <std::size_t N>
VARNEL_INLINE void StoreLanes(std::uint8_t* out, const std::uint32_t (&l)[N], const std::uint32_t (&r)[N]) {
#pragma GCC unroll 8
    for (std::size_t i = 0; i < N; ++i) {
        StoreBigEndian(out + 8 * i, l[i]);
        StoreBigEndian(out + 8 * i + 4, r[i]);
    }
}

// XORs the blocks at mask, one after another, into the lanes from lane
// `first` on. The batches read ciphertext blocks again after the rounds rather
// than hold them in variables through them: the registers go to the rounds.
template <std::size_t N>
VARNEL_INLINE void XorBlocks(const std::uint8_t* mask, std::uint32_t (&l)[N], std::uint32_t (&r)[N],
                             std::size_t first = 0) {
#pragma GCC unroll 8
    for (std::size_t i = first; i < N; ++i) {
        l[i] ^= LoadBigEndian(mask + 8 * (i - first));
        r[i] ^= LoadBigEndian(mask + 8 * (i - first) + 4);
    }
}

enum class Direction { Encipher, Decipher };

// ECB: every block on its own.
template <Direction direction>
void Ecb(const TBlowCore& core, ChainWords&, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) noexcept {
    InBatches(
        blocks, [&](auto lanes) __attribute__((always_inline)) {
            constexpr std::size_t N = decltype(lanes)::value;
            std::uint32_t l[N], r[N];
            LoadLanes(in, l, r);
            if constexpr (direction == Direction::Encipher)
                EncipherLanes(core, l, r);
            else
                DecipherLanes(core, l, r);
            StoreLanes(out, l, r);
            in += 8 * N;
            out += 8 * N;
        });
}

// The chain is worked on in a local copy, which stays in registers: through
// the reference (which out might alias, as far as the compiler knows) every
// block stored and reloaded it.
void CbcDecipher(const TBlowCore& core, ChainWords& chain, const std::uint8_t* in, std::uint8_t* out,
                 std::size_t blocks) noexcept {
    ChainWords fb = chain;
    InBatches(
        blocks, [&](auto lanes) __attribute__((always_inline)) {
            constexpr std::size_t N = decltype(lanes)::value;
            std::uint32_t l[N], r[N];
            LoadLanes(in, l, r);
            DecipherLanes(core, l, r);
            // Lane 0 follows the chain, lane i the ciphertext block before it.
            l[0] ^= fb.l;
            r[0] ^= fb.r;
            XorBlocks(in, l, r, 1);
            fb = {LoadBigEndian(in + 8 * (N - 1)), LoadBigEndian(in + 8 * (N - 1) + 4)};
            StoreLanes(out, l, r);
            in += 8 * N;
            out += 8 * N;
        });
    chain = fb;
}

void CfbDecipher(const TBlowCore& core, ChainWords& chain, const std::uint8_t* in, std::uint8_t* out,
                 std::size_t blocks) noexcept {
    ChainWords fb = chain;
    InBatches(
        blocks, [&](auto lanes) __attribute__((always_inline)) {
            constexpr std::size_t N = decltype(lanes)::value;
            std::uint32_t l[N], r[N];
            // Lane 0 enciphers the chain, lane i the ciphertext block before it.
            l[0] = fb.l;
            r[0] = fb.r;
#pragma GCC unroll 8
            for (std::size_t i = 1; i < N; ++i) {
                l[i] = LoadBigEndian(in + 8 * (i - 1));
                r[i] = LoadBigEndian(in + 8 * (i - 1) + 4);
            }
            EncipherLanes(core, l, r);
            XorBlocks(in, l, r);
            fb = {LoadBigEndian(in + 8 * (N - 1)), LoadBigEndian(in + 8 * (N - 1) + 4)};
            StoreLanes(out, l, r);
            in += 8 * N;
            out += 8 * N;
        });
    chain = fb;
}

}  // namespace

const ParallelModes kScalarModes = {TCipherPath::Scalar, Ecb<Direction::Encipher>, Ecb<Direction::Decipher>,
                                    CbcDecipher, CfbDecipher};

}  // namespace varnel::detail
