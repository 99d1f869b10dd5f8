#include "cipher/base64.h"

#include <algorithm>
#include <array>
#include <cstring>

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
    const char* src = text.data();
    std::size_t m = text.size();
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
