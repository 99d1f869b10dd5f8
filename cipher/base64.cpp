#include "cipher/base64.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define VARNEL_BASE64_SSSE3 1
#endif

#include "cipher/exceptions.h"
#include "cipher/wipe.h"

namespace varnel {
namespace {

constexpr std::uint8_t kInvalid = 0xFF;

// Character code -> 6-bit value, kInvalid outside the alphabet.
constexpr std::array<std::uint8_t, 256> MakeValueTable() {
    std::array<std::uint8_t, 256> table{};
    table.fill(kInvalid);
    for (std::size_t v = 0; v < Base64Alphabet.size(); ++v)
        table[static_cast<unsigned char>(Base64Alphabet[v])] = static_cast<std::uint8_t>(v);
    return table;
}

// 12-bit value -> its two characters, so that a group of three bytes takes
// two lookups instead of four.
constexpr std::array<std::array<char, 2>, 4096> MakePairTable() {
    std::array<std::array<char, 2>, 4096> table{};
    for (std::size_t v = 0; v < table.size(); ++v) table[v] = {Base64Alphabet[v >> 6], Base64Alphabet[v & 63]};
    return table;
}

constexpr auto kValues = MakeValueTable();
alignas(64) constexpr auto kPairs = MakePairTable();

// Eight bytes as one number, the first byte highest (compilers make this one
// load and a byte swap).
std::uint64_t LoadBigEndian64(const unsigned char* p) noexcept {
    return std::uint64_t{p[0]} << 56 | std::uint64_t{p[1]} << 48 | std::uint64_t{p[2]} << 40 |
           std::uint64_t{p[3]} << 32 | std::uint64_t{p[4]} << 24 | std::uint64_t{p[5]} << 16 |
           std::uint64_t{p[6]} << 8 | std::uint64_t{p[7]};
}

// Writes the two characters of a 12-bit value.
void StorePair(char* out, std::uint64_t value) noexcept { std::memcpy(out, kPairs[value].data(), 2); }

// The alphabet in the form of a decoder that takes sixteen characters at
// once, whose table lookups are byte shuffles: tables of sixteen entries,
// indexed by a character's high or low four bits. A character is in the
// alphabet when the classes of its low bits share one with the class of its
// high bits (each high half has one class: the set of low halves that
// complete it to a character of the alphabet). Its value is the character
// plus the shift of its high half, plus oddShift for oddOne, the one
// character whose shift differs from the others' of its high half.
struct NibbleTables {
    std::array<std::uint8_t, 16> lowClasses{};
    std::array<std::uint8_t, 16> highClass{};
    std::array<std::uint8_t, 16> shift{};
    std::uint8_t oddOne = 0;
    std::uint8_t oddShift = 0;
    bool built = false;  // false when the alphabet has no such form
};

constexpr NibbleTables MakeNibbleTables() {
    NibbleTables t;
    std::array<unsigned, 8> lowsOfHigh{};  // bit l set: high half h and low half l make a character
    for (const char c : Base64Alphabet) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) return t;
        lowsOfHigh[u >> 4] |= 1u << (u & 15);
    }
    std::array<unsigned, 8> classes{};  // the distinct sets of low halves, one bit each
    std::size_t count = 0;
    for (std::size_t h = 0; h < 8; ++h) {
        if (lowsOfHigh[h] == 0) continue;
        std::size_t bit = 0;
        while (bit < count && classes[bit] != lowsOfHigh[h]) ++bit;
        if (bit == count) {
            if (count == 8) return t;
            classes[count++] = lowsOfHigh[h];
        }
        t.highClass[h] = static_cast<std::uint8_t>(1u << bit);
        for (unsigned l = 0; l < 16; ++l)
            if (lowsOfHigh[h] >> l & 1u) t.lowClasses[l] |= t.highClass[h];
    }
    std::array<bool, 8> shiftSet{};
    bool oddSet = false;
    for (std::size_t v = 0; v < Base64Alphabet.size(); ++v) {
        const auto u = static_cast<unsigned char>(Base64Alphabet[v]);
        const auto shift = static_cast<std::uint8_t>(v - u);
        if (!shiftSet[u >> 4]) {
            t.shift[u >> 4] = shift;
            shiftSet[u >> 4] = true;
        } else if (shift != t.shift[u >> 4]) {
            if (oddSet) return t;
            t.oddOne = u;
            t.oddShift = static_cast<std::uint8_t>(shift - t.shift[u >> 4]);
            oddSet = true;
        }
    }
    t.built = true;
    return t;
}

constexpr NibbleTables kNibbles = MakeNibbleTables();

// The nibble tables give every character the value, or the invalid mark,
// that the table of values gives.
constexpr bool NibblesMatchValues() {
    if (!kNibbles.built) return false;
    for (unsigned c = 0; c < 256; ++c) {
        const bool valid = c < 0x80 && (kNibbles.lowClasses[c & 15] & kNibbles.highClass[c >> 4]) != 0;
        const auto value =
            static_cast<std::uint8_t>(c + kNibbles.shift[c >> 4 & 15] + (c == kNibbles.oddOne ? kNibbles.oddShift : 0));
        if (valid != (kValues[c] != kInvalid) || (valid && value != kValues[c])) return false;
    }
    return true;
}
static_assert(NibblesMatchValues());

#ifdef VARNEL_BASE64_SSSE3
__m128i LoadTable(const std::array<std::uint8_t, 16>& table) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data()));
}

// Sixteen characters to twelve bytes a step, while all sixteen are in the
// alphabet; gives the characters decoded. Lines of ciphertext are some 90
// characters: most of each goes this way, its last few the group way.
[[gnu::target("ssse3")]] std::size_t DecodeBlocksSsse3(const char* text, std::size_t size,
                                                       unsigned char* out) noexcept {
    const __m128i lowClasses = LoadTable(kNibbles.lowClasses);
    const __m128i highClass = LoadTable(kNibbles.highClass);
    const __m128i shift = LoadTable(kNibbles.shift);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i oddOne = _mm_set1_epi8(static_cast<char>(kNibbles.oddOne));
    const __m128i oddShift = _mm_set1_epi8(static_cast<char>(kNibbles.oddShift));
    // Each group's bytes, first byte first, out of the 32-bit lane that
    // holds the group's 24 bits little-endian; the last four bytes unused.
    const __m128i groupBytes = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    std::size_t done = 0;
    for (; size - done >= 16; done += 16, out += 12) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + done));
        const __m128i high = _mm_and_si128(_mm_srli_epi32(chars, 4), nibble);
        const __m128i classes = _mm_and_si128(_mm_shuffle_epi8(lowClasses, _mm_and_si128(chars, nibble)),
                                              _mm_shuffle_epi8(highClass, high));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(classes, _mm_setzero_si128())) != 0) break;
        __m128i values = _mm_add_epi8(chars, _mm_shuffle_epi8(shift, high));
        values = _mm_add_epi8(values, _mm_and_si128(_mm_cmpeq_epi8(chars, oddOne), oddShift));
        // Pairs of values to 12 bits in 16-bit lanes, pairs of those to a
        // group's 24 bits in 32-bit lanes.
        const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
        const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
        const __m128i bytes = _mm_shuffle_epi8(groups, groupBytes);
        // Exactly twelve bytes: the caller's buffer may end there.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
        const auto last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 8)));
        std::memcpy(out + 8, &last, 4);
    }
    return done;
}
#endif

// Decodes whole blocks of sixteen characters where the processor has the
// instructions for it; gives the characters decoded, 0 where it has not.
std::size_t DecodeBlocks(const char* text, std::size_t size, unsigned char* out) noexcept {
#ifdef VARNEL_BASE64_SSSE3
    static const bool ssse3 = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
    if (ssse3) return DecodeBlocksSsse3(text, size, out);
#endif
    static_cast<void>(text);
    static_cast<void>(size);
    static_cast<void>(out);
    return 0;
}

[[noreturn]] void ThrowInvalidCharacter() { throw EConvertError(messages::kInvalidCharacter); }

std::uint8_t ValueOf(char c) noexcept { return kValues[static_cast<unsigned char>(c)]; }

}  // namespace

std::uint8_t Base64Value(char c) {
    const std::uint8_t v = ValueOf(c);
    if (v == kInvalid) ThrowInvalidCharacter();
    return v;
}

void EncodeBase64To(std::string_view bytes, char* out) noexcept {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    // Two groups (six bytes, eight characters) at a time from one 8-byte
    // load, while eight bytes can be read: half the instructions of taking
    // the groups one by one, byte by byte.
    for (; n >= 8; n -= 6, in += 6, out += 8) {
        const std::uint64_t six = LoadBigEndian64(in) >> 16;  // the first six bytes
        StorePair(out, six >> 36);
        StorePair(out + 2, (six >> 24) & 0xFFF);
        StorePair(out + 4, (six >> 12) & 0xFFF);
        StorePair(out + 6, six & 0xFFF);
    }
    for (; n >= 3; n -= 3, in += 3, out += 4) {
        const std::uint32_t group = std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
        StorePair(out, group >> 12);
        StorePair(out + 2, group & 0xFFF);
    }
    // A final pair gives three characters, a final byte two: the leading
    // characters of a whole group whose missing bytes are zero.
    if (n > 0) {
        const std::uint32_t group = std::uint32_t{in[0]} << 16 | (n == 2 ? std::uint32_t{in[1]} << 8 : 0);
        out[0] = Base64Alphabet[group >> 18];
        out[1] = Base64Alphabet[(group >> 12) & 63];
        if (n == 2) out[2] = Base64Alphabet[(group >> 6) & 63];
    }
}

std::string EncodeBase64(std::string_view bytes) {
    std::string text(EncodedBase64Length(bytes.size()), '\0');
    EncodeBase64To(bytes, text.data());
    return text;
}

void DecodeBase64To(std::string_view text, std::string& out) {
    // out is reused storage, such as the engine's scratch string, which
    // holds plaintext on its way to ciphertext: what it gives up to grow is
    // wiped.
    ResizeWiped(out, DecodedBase64Length(text.size()));
    DecodeBase64To(text, out.data());
}

std::size_t DecodeBase64Run(std::string_view text, char* out) noexcept {
    auto* dst = reinterpret_cast<unsigned char*>(out);
    const std::size_t blocks = DecodeBlocks(text.data(), text.size(), dst);
    const char* src = text.data() + blocks;
    std::size_t m = text.size() - blocks;
    dst += blocks / 4 * 3;
    for (; m >= 4; m -= 4, src += 4, dst += 3) {
        const std::uint32_t a = ValueOf(src[0]), b = ValueOf(src[1]), c = ValueOf(src[2]), d = ValueOf(src[3]);
        if (((a | b | c | d) & 0x80) != 0) break;  // kInvalid has it set: the run ends in this group
        const std::uint32_t group = a << 18 | b << 12 | c << 6 | d;
        dst[0] = static_cast<unsigned char>(group >> 16);
        dst[1] = static_cast<unsigned char>(group >> 8);
        dst[2] = static_cast<unsigned char>(group);
    }
    // The last group, of one to three characters up to the end of the run,
    // gives what a final group of the text gives: one or two bytes, the bits
    // beyond whole bytes dropped; a lone character none.
    std::size_t k = 0;
    std::uint32_t group = 0;
    for (; k < std::min<std::size_t>(m, 3) && ValueOf(src[k]) != kInvalid; ++k)
        group |= std::uint32_t{ValueOf(src[k])} << (18 - 6 * k);
    if (k >= 2) dst[0] = static_cast<unsigned char>(group >> 16);
    if (k == 3) dst[1] = static_cast<unsigned char>(group >> 8);
    return text.size() - m + k;
}

void DecodeBase64To(std::string_view text, char* out) {
    if (DecodeBase64Run(text, out) != text.size()) ThrowInvalidCharacter();
}

std::string DecodeBase64(std::string_view text) {
    std::string bytes;
    DecodeBase64To(text, bytes);
    return bytes;
}

}  // namespace varnel
