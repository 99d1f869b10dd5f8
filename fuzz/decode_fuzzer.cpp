// Fuzz target: the radix-64 decoder on any bytes.
//
// DecodeBase64 either raises EConvertError, exactly when the text holds a
// character outside the alphabet, or returns the bytes that a plain decoder
// (six bits at a time into an accumulator) gives. Encoding those bytes again
// gives back the text when the text is canonical -- as EncodeBase64 writes
// it -- and the text's canonical form otherwise.

#include <string>
#include <string_view>

#include "cipher/blowfish.h"
#include "fuzz/fuzz_check.h"
#include "support/radix64.h"

namespace {

// The alphabet as the test support library writes it, not the engine's own.
constexpr std::string_view kAlphabet = varnel::test::kRadix64Alphabet;

constexpr auto kNotFound = std::string_view::npos;

bool InAlphabet(char c) noexcept { return kAlphabet.find(c) != kNotFound; }

bool AllInAlphabet(std::string_view text) noexcept {
    for (const char c : text)
        if (!InAlphabet(c)) return false;
    return true;
}

unsigned ValueOf(char c) noexcept { return static_cast<unsigned>(kAlphabet.find(c)); }

// The decoder the slow way: every character adds six bits, every eight bits
// make a byte, and what is left at the end is dropped.
std::string PlainDecode(std::string_view text) {
    std::string bytes;
    unsigned bits = 0;
    unsigned count = 0;
    for (const char c : text) {
        bits = (bits << 6) | ValueOf(c);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>(bits >> count);
            bits &= (1u << count) - 1;
        }
    }
    return bytes;
}

// The bits of the final character that do not reach a whole byte: the low
// four bits after a final pair of characters, the low two after a triple.
unsigned LeftoverMask(std::size_t length) noexcept {
    switch (length % 4) {
    case 2:
        return 0xF;
    case 3:
        return 0x3;
    default:
        return 0;
    }
}

// What the encoder writes for the bytes this text decodes to: a lone final
// character is dropped (it carries no whole byte) and the leftover bits of
// the final character are zero.
std::string CanonicalForm(std::string_view text) {
    if (text.size() % 4 == 1) text.remove_suffix(1);
    std::string canonical(text);
    if (const unsigned mask = LeftoverMask(text.size()); mask != 0)
        canonical.back() = kAlphabet[ValueOf(canonical.back()) & ~mask];
    return canonical;
}

// Base64Value gives every alphabet character its position, and rejects the
// first character outside the alphabet (one is enough: throwing is slow).
void CheckCharacterValues(std::string_view text) {
    for (const char c : text) {
        if (InAlphabet(c)) {
            VARNEL_FUZZ_CHECK(varnel::Base64Value(c) == ValueOf(c));
            continue;
        }
        try {
            varnel::Base64Value(c);
            VARNEL_FUZZ_CHECK(!"Base64Value accepted a character outside the alphabet");
        } catch (const varnel::EConvertError& e) {
            VARNEL_FUZZ_CHECK(std::string_view(e.what()) == varnel::messages::kInvalidCharacter);
        }
        return;
    }
}

void CheckRejected(std::string_view text) {
    VARNEL_FUZZ_CHECK(!AllInAlphabet(text));
    // The buffer form rejects it too, whatever its target held before.
    std::string reused = "previous contents";
    try {
        varnel::DecodeBase64To(text, reused);
        VARNEL_FUZZ_CHECK(!"DecodeBase64To accepted what DecodeBase64 rejected");
    } catch (const varnel::EConvertError&) {
    }
}

void CheckDecoded(std::string_view text, const std::string& bytes) {
    VARNEL_FUZZ_CHECK(AllInAlphabet(text));
    VARNEL_FUZZ_CHECK(bytes.size() == varnel::DecodedBase64Length(text.size()));
    VARNEL_FUZZ_CHECK(bytes == PlainDecode(text));

    std::string reused = "previous contents, longer than most of the decoded texts";
    varnel::DecodeBase64To(text, reused);
    VARNEL_FUZZ_CHECK(reused == bytes);

    const std::string encoded = varnel::EncodeBase64(bytes);
    VARNEL_FUZZ_CHECK(encoded.size() == varnel::EncodedBase64Length(bytes.size()));
    VARNEL_FUZZ_CHECK(encoded == CanonicalForm(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = varnel::fuzz::AsText(data, size);
    CheckCharacterValues(text);
    std::string bytes;
    try {
        bytes = varnel::DecodeBase64(text);
    } catch (const varnel::EConvertError& e) {
        VARNEL_FUZZ_CHECK(std::string_view(e.what()) == varnel::messages::kInvalidCharacter);
        CheckRejected(text);
        return 0;
    }
    CheckDecoded(text, bytes);
    return 0;
}
