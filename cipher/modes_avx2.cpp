// The modes over independent blocks with AVX2: 8 blocks to a vector, the
// S-boxes read by gathers. x86-64 builds other than Windows only, as with
// AVX-512 (modes_avx512.cpp).

#include "cipher/parallel_modes.h"

#if defined(__x86_64__) && !defined(_WIN32)
#include <immintrin.h>

#define VARNEL_VECTOR_TARGET __attribute__((target("avx2")))
#include "cipher/vector_modes.h"

namespace varnel::detail {
namespace {

#define VARNEL_AVX2 [[gnu::always_inline]] inline VARNEL_VECTOR_TARGET

struct Avx2 {
    using Reg = __m256i;
    static constexpr std::size_t kLanes = 8;
    static constexpr TCipherPath kPath = TCipherPath::Avx2;

    // Each 32-bit word's bytes reversed: blocks hold big-endian words.
    VARNEL_AVX2 static Reg ByteSwap(Reg v) {
        const Reg order = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,  //
                                           3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
        return _mm256_shuffle_epi8(v, order);
    }

    // a holds blocks 0..3, b blocks 4..7. The shuffles work within 128-bit
    // halves and leave the left halves as 0 1 4 5 | 2 3 6 7; the 64-bit
    // permutation puts them in order.
    VARNEL_AVX2 static void Load(const std::uint8_t* in, Reg& l, Reg& r) {
        const __m256 a = _mm256_castsi256_ps(ByteSwap(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in))));
        const __m256 b = _mm256_castsi256_ps(ByteSwap(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32))));
        constexpr int kInOrder = _MM_SHUFFLE(3, 1, 2, 0);
        l = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))), kInOrder);
        r = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))), kInOrder);
    }

    // The unpacks give blocks 0 1 | 4 5 and 2 3 | 6 7.
    VARNEL_AVX2 static void Store(std::uint8_t* out, Reg l, Reg r) {
        const Reg low = _mm256_unpacklo_epi32(l, r);
        const Reg high = _mm256_unpackhi_epi32(l, r);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), ByteSwap(_mm256_permute2x128_si256(low, high, 0x20)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), ByteSwap(_mm256_permute2x128_si256(low, high, 0x31)));
    }

    VARNEL_AVX2 static Reg Broadcast(std::uint32_t w) { return _mm256_set1_epi32(static_cast<int>(w)); }
    VARNEL_AVX2 static Reg Xor(Reg a, Reg b) { return _mm256_xor_si256(a, b); }

    // Each S-box is gathered from its own base, which saves adding its offset.
    VARNEL_AVX2 static Reg F(const TBlowCore& core, Reg x) {
        const Reg byte = _mm256_set1_epi32(0xFF);
        const auto* s = reinterpret_cast<const int*>(core.S);
        const Reg s0 = _mm256_i32gather_epi32(s, _mm256_srli_epi32(x, 24), 4);
        const Reg s1 = _mm256_i32gather_epi32(s + 256, _mm256_and_si256(_mm256_srli_epi32(x, 16), byte), 4);
        const Reg s2 = _mm256_i32gather_epi32(s + 512, _mm256_and_si256(_mm256_srli_epi32(x, 8), byte), 4);
        const Reg s3 = _mm256_i32gather_epi32(s + 768, _mm256_and_si256(x, byte), 4);
        return _mm256_add_epi32(_mm256_xor_si256(_mm256_add_epi32(s0, s1), s2), s3);
    }

    // Both rotated up by one lane; lane 0 then comes from before.
    VARNEL_AVX2 static Reg Previous(Reg current, Reg before) {
        const Reg up = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
        return _mm256_blend_epi32(_mm256_permutevar8x32_epi32(current, up), _mm256_permutevar8x32_epi32(before, up),
                                  0x01);
    }

    VARNEL_AVX2 static std::uint32_t LastLane(Reg v) { return static_cast<std::uint32_t>(_mm256_extract_epi32(v, 7)); }

    // VZEROALL: without AVX-512 there are 16 vector registers.
    VARNEL_AVX2 static void ClearRegisters() { _mm256_zeroall(); }
};

#undef VARNEL_AVX2

// Two groups (16 blocks) in flight: with 16 registers, three spill.
constexpr std::size_t kGroupsInFlight = 2;

}  // namespace

const ParallelModes* Avx2Modes() noexcept { return &vector::kModes<Avx2, kGroupsInFlight>; }

}  // namespace varnel::detail

#else

const varnel::detail::ParallelModes* varnel::detail::Avx2Modes() noexcept { return nullptr; }

#endif
