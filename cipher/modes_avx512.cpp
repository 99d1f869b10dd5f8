// The modes over independent blocks with AVX-512: 16 blocks to a vector, the
// S-boxes read by gathers. x86-64 builds other than Windows only: there GCC
// keeps vectors spilled to the stack at addresses the stack's alignment
// does not guarantee (GCC bug 54412).

#include "cipher/parallel_modes.h"

#if defined(__x86_64__) && !defined(_WIN32)
// GCC 12 takes the "undefined" vectors that its AVX-512 intrinsics start
// from for uninitialised variables, and warns of them (GCC bug 105593).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif

#define VARNEL_VECTOR_TARGET __attribute__((target("avx512f,avx512bw")))
#include "cipher/vector_modes.h"

namespace varnel::detail {
namespace {

#define VARNEL_AVX512 [[gnu::always_inline]] inline VARNEL_VECTOR_TARGET

struct Avx512 {
    using Reg = __m512i;
    static constexpr std::size_t kLanes = 16;
    static constexpr TCipherPath kPath = TCipherPath::Avx512;

    // Each 32-bit word's bytes reversed: blocks hold big-endian words.
    VARNEL_AVX512 static Reg ByteSwap(Reg v) {
        const Reg order = _mm512_set4_epi32(0x0C0D0E0F, 0x08090A0B, 0x04050607, 0x00010203);
        return _mm512_shuffle_epi8(v, order);
    }

    // Words 0..15 of a, then b: the even ones are the left halves.
    VARNEL_AVX512 static void Load(const std::uint8_t* in, Reg& l, Reg& r) {
        const Reg a = ByteSwap(_mm512_loadu_si512(in));
        const Reg b = ByteSwap(_mm512_loadu_si512(in + 64));
        l = _mm512_permutex2var_epi32(a, _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0),
                                      b);
        r = _mm512_permutex2var_epi32(a, _mm512_set_epi32(31, 29, 27, 25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1),
                                      b);
    }

    VARNEL_AVX512 static void Store(std::uint8_t* out, Reg l, Reg r) {
        const Reg a =
            _mm512_permutex2var_epi32(l, _mm512_set_epi32(23, 7, 22, 6, 21, 5, 20, 4, 19, 3, 18, 2, 17, 1, 16, 0), r);
        const Reg b = _mm512_permutex2var_epi32(
            l, _mm512_set_epi32(31, 15, 30, 14, 29, 13, 28, 12, 27, 11, 26, 10, 25, 9, 24, 8), r);
        _mm512_storeu_si512(out, ByteSwap(a));
        _mm512_storeu_si512(out + 64, ByteSwap(b));
    }

    VARNEL_AVX512 static Reg Broadcast(std::uint32_t w) { return _mm512_set1_epi32(static_cast<int>(w)); }
    VARNEL_AVX512 static Reg Xor(Reg a, Reg b) { return _mm512_xor_si512(a, b); }

    // Each S-box is gathered from its own base, which saves adding its offset.
    VARNEL_AVX512 static Reg F(const TBlowCore& core, Reg x) {
        const Reg byte = _mm512_set1_epi32(0xFF);
        const Reg s0 = _mm512_i32gather_epi32(_mm512_srli_epi32(x, 24), core.S[0], 4);
        const Reg s1 = _mm512_i32gather_epi32(_mm512_and_si512(_mm512_srli_epi32(x, 16), byte), core.S[1], 4);
        const Reg s2 = _mm512_i32gather_epi32(_mm512_and_si512(_mm512_srli_epi32(x, 8), byte), core.S[2], 4);
        const Reg s3 = _mm512_i32gather_epi32(_mm512_and_si512(x, byte), core.S[3], 4);
        return _mm512_add_epi32(_mm512_xor_si512(_mm512_add_epi32(s0, s1), s2), s3);
    }

    // Lanes 15 of before, then 0..14 of current.
    VARNEL_AVX512 static Reg Previous(Reg current, Reg before) { return _mm512_alignr_epi32(current, before, 15); }

    VARNEL_AVX512 static std::uint32_t LastLane(Reg v) {
        return static_cast<std::uint32_t>(_mm_extract_epi32(_mm512_extracti32x4_epi32(v, 3), 3));
    }

    // VZEROALL clears registers 0 to 15; 16 to 31 are cleared one by one.
    VARNEL_AVX512 static void ClearRegisters() {
        _mm256_zeroall();
        asm volatile(
            "vpxord %%zmm16, %%zmm16, %%zmm16\n\tvpxord %%zmm17, %%zmm17, %%zmm17\n\t"
            "vpxord %%zmm18, %%zmm18, %%zmm18\n\tvpxord %%zmm19, %%zmm19, %%zmm19\n\t"
            "vpxord %%zmm20, %%zmm20, %%zmm20\n\tvpxord %%zmm21, %%zmm21, %%zmm21\n\t"
            "vpxord %%zmm22, %%zmm22, %%zmm22\n\tvpxord %%zmm23, %%zmm23, %%zmm23\n\t"
            "vpxord %%zmm24, %%zmm24, %%zmm24\n\tvpxord %%zmm25, %%zmm25, %%zmm25\n\t"
            "vpxord %%zmm26, %%zmm26, %%zmm26\n\tvpxord %%zmm27, %%zmm27, %%zmm27\n\t"
            "vpxord %%zmm28, %%zmm28, %%zmm28\n\tvpxord %%zmm29, %%zmm29, %%zmm29\n\t"
            "vpxord %%zmm30, %%zmm30, %%zmm30\n\tvpxord %%zmm31, %%zmm31, %%zmm31" ::
                : "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22", "xmm23", "xmm24", "xmm25", "xmm26",
                  "xmm27", "xmm28", "xmm29", "xmm30", "xmm31");
    }
};

#undef VARNEL_AVX512

// Three groups (48 blocks) in flight: on the processors measured, the gathers'
// latency was hidden from two on, and more gained nothing.
constexpr std::size_t kGroupsInFlight = 3;

}  // namespace

const ParallelModes* Avx512Modes() noexcept { return &vector::kModes<Avx512, kGroupsInFlight>; }

}  // namespace varnel::detail

#else

const varnel::detail::ParallelModes* varnel::detail::Avx512Modes() noexcept { return nullptr; }

#endif
