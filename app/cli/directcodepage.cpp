#include "cli/directcodepage.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define VARNEL_DIRECT_SSSE3 1
#endif

#include "cli/unicode.h"
#include "commands/codepagetable.h"
#include "commands/utf16.h"

namespace varnel::cli {
namespace {

bool IsSingleByte(unsigned codePage) noexcept { return codePage == 874 || (codePage >= 1250 && codePage <= 1258); }

bool IsContinuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// How many of the eight bytes at in are ASCII before the first that is not
// (8 when all are).
std::size_t AsciiInWord(const unsigned char* in) noexcept {
    std::uint64_t eight;
    std::memcpy(&eight, in, 8);
    const std::uint64_t high = eight & 0x8080808080808080u;
    if (high == 0) return 8;
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::size_t>(std::countr_zero(high)) / 8;
    else
        return static_cast<std::size_t>(std::countl_zero(high)) / 8;
}

// The text of bytes as the code page's Decode and AppendUtf8 give it.
std::string PlatformUtf8(const app::ConvertingCodePage& codePage, std::string_view bytes) {
    std::u16string wide;
    codePage.Decode(bytes, wide);
    std::string utf8;
    AppendUtf8(wide, utf8);
    return utf8;
}

#ifdef VARNEL_DIRECT_SSSE3
// The window's way pays off where a code page has a script of its own in
// one window; fewer characters there (a few punctuation marks) leave the
// text character by character.
constexpr std::size_t kWindowCharacters = 48;

// For each mask of the eight bytes to keep, the shuffle that moves them to
// the front (0x80: a byte shuffled to zero).
constexpr std::array<std::array<std::uint8_t, 8>, 256> MakeKeepShuffles() {
    std::array<std::array<std::uint8_t, 8>, 256> shuffles{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        shuffles[mask].fill(0x80);
        std::size_t k = 0;
        for (std::uint8_t bit = 0; bit < 8; ++bit)
            if (mask >> bit & 1u) shuffles[mask][k++] = bit;
    }
    return shuffles;
}
alignas(64) constexpr auto kKeepShuffles = MakeKeepShuffles();

__m128i KeepShuffle(unsigned mask) noexcept {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeepShuffles[mask].data()));
}

// POPCNT as well: the blocks count the bytes they keep.
bool HasSsse3() noexcept {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt"));
    return has;
}

// Sixteen bytes of UTF-8 a step, while the text holds only ASCII and
// characters that the window has. Each block gives the bytes of the
// characters that end in it, so that a block always starts sixteen bytes
// after the one before, whatever it holds: the next load never waits for
// this block's answer. A character that starts in one block ends in the
// next, whose test takes it over from the one before (pending: that
// block's leads, of which those at its last two bytes start characters
// that are not done). Stops at the start of the first block that it does
// not take (less the bytes of a character still pending from the block
// before), or where fewer than sixteen bytes are left; in and to are where
// it stopped, for the caller to go on character by character.
[[gnu::target("ssse3,popcnt")]] void EncodeWindowBlocks(const DirectWindow& window, const unsigned char*& in,
                                                        const unsigned char* end, char*& to) noexcept {
    const __m128i zero = _mm_setzero_si128();
    const __m128i leadByte = _mm_set1_epi8(static_cast<char>(window.lead));
    const __m128i secondByte = _mm_set1_epi8(static_cast<char>(window.secondEven));
    const __m128i offset = _mm_set1_epi8(static_cast<char>(window.offset));
    const __m128i present = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window.present));
    const __m128i bits = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const unsigned char* block = in;
    __m128i previous = zero;  // the block before, whose last byte comes before this one's first
    unsigned pending = 0;
    for (; end - block >= 16; block += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
        // No shortcut for a block of ASCII: in text of two scripts its
        // test is a branch that the processor cannot foresee.
        const auto nonAscii = static_cast<unsigned>(_mm_movemask_epi8(v));
        const auto leads = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, leadByte)));
        const unsigned seconds = (leads << 1 | pending >> 15) & 0xFFFF;
        const unsigned thirds = (leads << 2 | pending >> 14) & 0xFFFF;
        const auto isSecond = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xFE))), secondByte)));
        const auto isContinuation = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
            _mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0))), _mm_set1_epi8(static_cast<char>(0x80)))));
        // A character's place in the window, in the lane of its third
        // byte: the lowest bit of its second byte (the byte before), then
        // the six of its third.
        const __m128i secondBit = _mm_and_si128(_mm_alignr_epi8(v, previous, 15), _mm_set1_epi8(1));
        const __m128i place =
            _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(secondBit, _mm_set1_epi8(1)), _mm_set1_epi8(0x40)),
                         _mm_and_si128(v, _mm_set1_epi8(0x3F)));
        // Whether the code page has it: bit place % 8 of byte place / 8.
        const __m128i presentByte =
            _mm_shuffle_epi8(present, _mm_and_si128(_mm_srli_epi16(place, 3), _mm_set1_epi8(0x0F)));
        const __m128i placeBit = _mm_shuffle_epi8(bits, _mm_and_si128(place, _mm_set1_epi8(7)));
        const auto has =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(presentByte, placeBit), placeBit)));
        if (nonAscii != (leads | seconds | thirds) || (isSecond & seconds) != seconds ||
            (isContinuation & thirds) != thirds || (has & thirds) != thirds)
            break;
        const __m128i nonAsciiLanes = _mm_cmplt_epi8(v, zero);
        const __m128i values =
            _mm_or_si128(_mm_andnot_si128(nonAsciiLanes, v), _mm_and_si128(nonAsciiLanes, _mm_add_epi8(place, offset)));
        // Each character's byte stands where the character ends (an ASCII
        // byte, a third byte): those are kept, in order.
        const unsigned keep = (~nonAscii & 0xFFFF) | thirds;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(values, KeepShuffle(keep & 0xFF)));
        to += std::popcount(keep & 0xFF);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to),
                         _mm_shuffle_epi8(_mm_srli_si128(values, 8), KeepShuffle(keep >> 8)));
        to += std::popcount(keep >> 8);
        previous = v;
        pending = leads;
    }
    // A character begun in the last block taken is the caller's to convert.
    in = block - ((pending & 0x4000) != 0 ? 2 : (pending & 0x8000) != 0 ? 1 : 0);
}
#endif

}  // namespace

std::unique_ptr<DirectCodePage> DirectCodePage::Make(const app::ConvertingCodePage& codePage) {
    if (!IsSingleByte(codePage.Number())) return nullptr;
    auto direct = std::make_unique<DirectCodePage>();
    if (!direct->Build(codePage)) return nullptr;
    return direct;
}

// Each byte's character from the code page's Decode, and back through the code page:
// a character goes into the table of bytes only when the code page turns it
// into that byte again. U+FEFF stays out, as UTF-8 converters treat it at the
// start of a text in their own ways, and so does U+FFFD, which stands for the
// bytes that are no character: a piece that holds either goes the platform's
// way. The converters are asked once for all 256 bytes (each call may set a
// converter up, which for 256 calls took longer than a short command).
bool DirectCodePage::Build(const app::ConvertingCodePage& codePage) {
    std::string all(256, '\0');
    for (unsigned byte = 0; byte < 256; ++byte) all[byte] = static_cast<char>(byte);
    std::u16string wide;
    codePage.Decode(all, wide);
    if (wide.size() != all.size()) return false;  // not one character for each byte
    std::u16string characters;
    std::string theirBytes;
    for (unsigned byte = 0; byte < 256; ++byte) {
        std::string utf8;
        AppendUtf8(std::u16string_view(wide).substr(byte, 1), utf8);
        if (utf8.empty() || utf8.size() > 3) return false;
        std::memcpy(utf8_[byte].data(), utf8.data(), utf8.size());
        utf8_[byte][3] = static_cast<char>(utf8.size());
        const char16_t c = wide[byte];
        if (app::IsSurrogate(c) || c == u'\uFEFF' || c == u'\uFFFD') continue;
        characters += c;
        theirBytes += static_cast<char>(byte);
    }
    bytes_.fill(kNoByte);
    std::string encoded;
    if (!codePage.Encode(characters, encoded) && encoded == theirBytes) {
        for (std::size_t i = 0; i < characters.size(); ++i)
            bytes_[characters[i]] = static_cast<unsigned char>(theirBytes[i]);
    } else {
        // Some character does not come back as its byte: each on its own.
        for (std::size_t i = 0; i < characters.size(); ++i)
            if (!codePage.Encode(characters.substr(i, 1), encoded) && encoded == theirBytes.substr(i, 1))
                bytes_[characters[i]] = static_cast<unsigned char>(theirBytes[i]);
    }
    // ASCII is the same bytes in UTF-8 and the code page: the command takes
    // an ASCII piece as it is.
    for (unsigned c = 0; c < 0x80; ++c)
        if (bytes_[c] != c || utf8_[c][3] != 1 || utf8_[c][0] != static_cast<char>(c)) return false;
    if (!DecodesByteByByte(codePage) || !EncodesCharacterByCharacter(codePage)) return false;
    FindWindow();
    return true;
}

void DirectCodePage::FindWindow() {
#ifdef VARNEL_DIRECT_SSSE3
    if (!HasSsse3()) return;
    // Windows of three-byte characters: U+0800 to U+FFFF, 128 each.
    std::size_t best = 0, most = 0;
    for (std::size_t w = 0x800 / 128; w < 0x10000 / 128; ++w) {
        const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(w * 128);
        const auto count =
            static_cast<std::size_t>(std::count_if(first, first + 128, [](std::uint16_t b) { return b != kNoByte; }));
        if (count > most) {
            best = w;
            most = count;
        }
    }
    if (most < kWindowCharacters) return;
    DirectWindow window;
    window.lead = static_cast<std::uint8_t>(0xE0 | best >> 5);
    window.secondEven = static_cast<std::uint8_t>(0x80 | (best << 1 & 0x3E));
    bool offsetSet = false;
    for (std::size_t place = 0; place < 128; ++place) {
        const std::uint16_t byte = bytes_[best * 128 + place];
        if (byte == kNoByte) continue;
        const auto offset = static_cast<std::uint8_t>(byte - place);
        if (offsetSet && offset != window.offset) return;  // not one run of bytes
        window.offset = offset;
        offsetSet = true;
        window.present[place / 8] = static_cast<std::uint8_t>(window.present[place / 8] | 1u << (place % 8));
    }
    window_ = window;
#endif
}

// Every pair of bytes, decoded together, gives what the table gives byte by
// byte: the code page composes no character of two bytes. The pairs go
// through kPairRows first bytes at a time, in texts of a few kilobytes: the
// fresh memory of one text of all pairs cost more than the conversions.
bool DirectCodePage::DecodesByteByByte(const app::ConvertingCodePage& codePage) const {
    std::string pairs, direct;
    for (unsigned row = 0; row < 256; row += kPairRows) {
        pairs.clear();
        for (unsigned first = row; first < row + kPairRows; ++first)
            for (unsigned second = 0; second < 256; ++second) {
                pairs += static_cast<char>(first);
                pairs += static_cast<char>(second);
            }
        direct.resize(DecodedRoom(pairs.size()));
        direct.resize(Decode(pairs, direct.data()));
        if (PlatformUtf8(codePage, pairs) != direct) return false;
    }
    return true;
}

// Every pair of the table's characters, encoded together, gives what the
// table gives character by character.
bool DirectCodePage::EncodesCharacterByCharacter(const app::CodePage& codePage) const {
    std::u16string characters;
    for (std::size_t c = 0; c < bytes_.size(); ++c)
        if (bytes_[c] != kNoByte) characters += static_cast<char16_t>(c);
    std::u16string pairs;
    std::string expected, encoded;
    for (std::size_t row = 0; row < characters.size(); row += kPairRows) {
        pairs.clear();
        expected.clear();
        for (std::size_t first = row; first < std::min(row + kPairRows, characters.size()); ++first)
            for (const char16_t second : characters) {
                pairs += characters[first];
                pairs += second;
                expected += static_cast<char>(bytes_[characters[first]]);
                expected += static_cast<char>(bytes_[second]);
            }
        if (codePage.Encode(pairs, encoded) || encoded != expected) return false;
    }
    return true;
}

std::optional<std::size_t> DirectCodePage::Encode(std::string_view utf8, char* const out) const noexcept {
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* const end = in + utf8.size();
    char* to = out;
    while (in < end) {
#ifdef VARNEL_DIRECT_SSSE3
        if (window_) EncodeWindowBlocks(*window_, in, end, to);
#endif
        // What the window's way did not take: the next sixteen bytes or so
        // character by character (without a window, all of it).
        const unsigned char* const stop = window_ ? in + std::min<std::ptrdiff_t>(16, end - in) : end;
        while (in < stop)
            if (!EncodeCharacter(in, end, to)) return std::nullopt;
    }
    return static_cast<std::size_t>(to - out);
}

bool DirectCodePage::EncodeCharacter(const unsigned char*& in, const unsigned char* const end,
                                     char*& to) const noexcept {
    const unsigned char lead = *in;
    if (lead < 0x80) {
        // ASCII, and often more of it (the Latin words, the blanks
        // between the words of any script): eight bytes at a time, and
        // before a character that is not ASCII the bytes up to it in one
        // step rather than one by one (all eight are copied, and what
        // follows overwrites the rest: out never runs ahead of in, so
        // they fit).
        if (end - in >= 8) {
            const std::size_t ascii = AsciiInWord(in);
            std::memcpy(to, in, 8);
            in += ascii;
            to += ascii;
        } else {
            *to++ = static_cast<char>(lead);
            ++in;
        }
        return true;
    }
    // Three bytes (Thai and most other scripts above U+07FF) or two:
    // every character of a single-byte code page is in the Basic
    // Multilingual Plane. An overlong form, a surrogate and anything
    // else that is not UTF-8 finds no byte.
    char32_t c;
    std::ptrdiff_t length;
    if ((lead & 0xF0) == 0xE0 && end - in >= 3 && IsContinuation(in[1]) && IsContinuation(in[2])) {
        c = char32_t(lead & 0x0F) << 12 | char32_t(in[1] & 0x3F) << 6 | (in[2] & 0x3F);
        if (c < 0x800) return false;
        length = 3;
    } else if (lead >= 0xC2 && lead <= 0xDF && end - in >= 2 && IsContinuation(in[1])) {
        c = char32_t(lead & 0x1F) << 6 | (in[1] & 0x3F);
        length = 2;
    } else {
        return false;
    }
    const std::uint16_t byte = bytes_[c];
    if (byte == kNoByte) return false;
    *to++ = static_cast<char>(byte);
    in += length;
    return true;
}

std::size_t DirectCodePage::Decode(std::string_view bytes, char* const out) const noexcept {
    // Each copy writes four bytes, the character's and one beyond it that the
    // next overwrites: DecodedRoom leaves room for the last one's.
    char* to = out;
    const auto put = [this, &to](char byte) noexcept {
        const std::array<char, 4>& character = utf8_[static_cast<unsigned char>(byte)];
        std::uint32_t word;
        std::memcpy(&word, character.data(), 4);
        std::memcpy(to, &word, 4);
        // The number from the word already loaded rather than a second load.
        if constexpr (std::endian::native == std::endian::little)
            to += word >> 24;
        else
            to += word & 0xFF;
    };
    // Eight bytes a step: the loop's own count and test cost as much as a byte's copy.
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
#pragma GCC unroll 8
        for (std::size_t k = 0; k < 8; ++k) put(bytes[i + k]);
    }
    for (; i < bytes.size(); ++i) put(bytes[i]);
    return static_cast<std::size_t>(to - out);
}

}  // namespace varnel::cli
