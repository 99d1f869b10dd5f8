#pragma once
// The text form of ciphertext: a radix-64 code with an alphabet of its own
// (in ascending character order, "+" being 0) and no padding character.
// Three bytes become four characters; a final pair becomes three characters,
// a final single byte two.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace varnel {

inline constexpr std::string_view Base64Alphabet = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

std::string EncodeBase64(std::string_view bytes);
// Throws EConvertError at the first character outside the alphabet.
std::string DecodeBase64(std::string_view text);
// The 6-bit value of one alphabet character; throws EConvertError otherwise.
std::uint8_t Base64Value(char c);

// Buffer forms, for callers that reuse their storage.
constexpr std::size_t EncodedBase64Length(std::size_t bytes) noexcept {
    return bytes / 3 * 4 + (bytes % 3 == 0 ? 0 : bytes % 3 + 1);
}
constexpr std::size_t DecodedBase64Length(std::size_t characters) noexcept {
    return characters / 4 * 3 + (characters % 4 == 0 ? 0 : characters % 4 - 1);
}
// Writes EncodedBase64Length(bytes.size()) characters to out.
void EncodeBase64To(std::string_view bytes, char* out) noexcept;
// Replaces out's contents by the decoded bytes. Throws EConvertError, leaving
// out with unspecified (non-secret) contents.
void DecodeBase64To(std::string_view text, std::string& out);
// Writes the DecodedBase64Length(text.size()) bytes of text to out, for a
// caller that decodes many texts into one buffer. Throws EConvertError,
// leaving out partly written (non-secret contents).
void DecodeBase64To(std::string_view text, char* out);
// Decodes the characters of text up to the first outside the alphabet (or
// its end), the run: writes DecodedBase64Length(run) bytes to out and gives
// the run's length. For a caller that splits lines of ciphertext as it
// decodes them, as a line break ends the run.
std::size_t DecodeBase64Run(std::string_view text, char* out) noexcept;

}  // namespace varnel
