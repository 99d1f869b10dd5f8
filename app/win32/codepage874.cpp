#include "win32/codepage874.h"

#include <windows.h>

#include <limits>
#include <optional>
#include <stdexcept>

#include "cipher/wipe.h"
#include "win32/widen.h"

namespace varnel::win32 {
namespace {

int CheckedLength(std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw std::length_error("The text is too long to convert");
    return static_cast<int>(size);
}

// The number of bytes text takes in code page 874, and whether the code page
// has every character of it. WC_NO_BEST_FIT_CHARS matters: without it Windows
// writes a look-alike ("e" for "é") and does not report it as a substitution.
struct EncodedSize {
    int bytes = 0;
    bool complete = true;
};

EncodedSize MeasureIn874(std::wstring_view text) {
    if (text.empty()) return {};
    BOOL usedDefaultChar = FALSE;
    const int bytes = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, text.data(), CheckedLength(text.size()),
                                          nullptr, 0, nullptr, &usedDefaultChar);
    if (bytes <= 0) throw std::runtime_error("The text could not be converted to code page 874");
    return {bytes, usedDefaultChar == FALSE};
}

bool IsSurrogatePair(std::wstring_view text, std::size_t at) noexcept {
    return at + 1 < text.size() && IS_HIGH_SURROGATE(text[at]) && IS_LOW_SURROGATE(text[at + 1]);
}

// Below this many units the search looks at one character after another.
constexpr std::size_t kScanUnits = 64;

// Where the first character that code page 874 lacks starts; text holds one.
// Windows says only whether a whole text converts, so the search halves the
// part that holds the character, then looks at each character of what is
// left: a text of megabytes, on one line or many, costs about one more
// conversion, not a call for every character. A cut never falls inside a
// surrogate pair, so each half reads as it does in the whole text.
std::size_t FirstUnrepresentable(std::wstring_view text) {
    // Everything before begin converts; the character lies in [begin, end).
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (end - begin > kScanUnits) {
        std::size_t middle = begin + (end - begin) / 2;
        if (IsSurrogatePair(text, middle - 1)) ++middle;
        if (MeasureIn874(text.substr(begin, middle - begin)).complete)
            begin = middle;
        else
            end = middle;
    }
    for (std::size_t at = begin; at < end;) {
        const std::size_t units = IsSurrogatePair(text, at) ? 2 : 1;
        if (!MeasureIn874(text.substr(at, units)).complete) return at;
        at += units;
    }
    return begin;  // not reached: a part that does not convert holds such a character
}

// Drops every character from a NUL to the end of its line.
std::wstring CutLinesAtNul(std::wstring_view text) {
    std::wstring cut;
    cut.reserve(text.size());
    bool inCutPart = false;
    for (const wchar_t c : text) {
        if (c == L'\r' || c == L'\n')
            inCutPart = false;
        else if (c == L'\0')
            inCutPart = true;
        if (!inCutPart) cut.push_back(c);
    }
    return cut;
}

// The character of one byte, or none when Windows reports the byte invalid
// for these flags.
std::optional<wchar_t> DecodeByte(char byte, DWORD flags) noexcept {
    wchar_t decoded[2] = {};
    if (MultiByteToWideChar(kCodePage, flags, &byte, 1, decoded, 2) != 1) return std::nullopt;
    return decoded[0];
}

// Whether a character converts to exactly this byte, as Encode converts
// it: no default character, no look-alike.
bool EncodesTo(wchar_t character, char byte) noexcept {
    char encoded[4] = {};
    BOOL usedDefaultChar = FALSE;
    const int bytes = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, &character, 1, encoded,
                                          static_cast<int>(sizeof encoded), nullptr, &usedDefaultChar);
    return bytes == 1 && usedDefaultChar == FALSE && encoded[0] == byte;
}

}  // namespace

CodePage874::CodePage874() {
    // Without it every byte would look like no character, and every
    // decrypted line like the result of a wrong key.
    if (!IsValidCodePage(kCodePage)) throw std::runtime_error("The Thai code page (874) is not installed");
    for (unsigned value = 0; value < 256; ++value) {
        const char byte = static_cast<char>(value);
        // A byte is text when the character the window gets for it
        // (BytesToEditText874 decodes without flags) converts back to it as
        // Encode converts. MB_ERR_INVALID_CHARS alone would not do:
        // Wine reports the bytes that its table maps to private-use
        // characters (0xDB..0xDE, 0xFC..0xFF: U+F8C1..U+F8C8) as invalid,
        // yet converts those characters to these bytes without the default
        // character, so Encrypt takes them. A byte with no character decodes
        // to the default character, which does not convert back to it.
        const std::optional<wchar_t> character = DecodeByte(byte, 0);
        text_[value] = character && EncodesTo(*character, byte);
        const std::optional<wchar_t> valid = DecodeByte(byte, MB_ERR_INVALID_CHARS);
        characters_[value] = valid          ? static_cast<char32_t>(*valid)
                             : text_[value] ? static_cast<char32_t>(*character)
                                            : U'\uFFFD';
    }
}

bool CodePage874::IsText(std::string_view bytes) const noexcept {
    for (const char c : bytes)
        if (!text_[static_cast<unsigned char>(c)]) return false;
    return true;
}

std::optional<std::size_t> CodePage874::Encode(std::u16string_view text, std::string& out) const {
    const std::wstring_view wide = AsWide(text);
    const EncodedSize size = MeasureIn874(wide);
    // out may hold a secret: wiped before it grows, so that its old storage
    // goes back freed as zeros, and the bytes are written straight into it.
    WipeString(out);
    if (!size.complete) return FirstUnrepresentable(wide);
    out.resize(static_cast<std::size_t>(size.bytes));
    if (size.bytes > 0 && WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), CheckedLength(wide.size()),
                                              out.data(), size.bytes, nullptr, nullptr) != size.bytes) {
        WipeString(out);
        throw std::runtime_error("The text could not be converted to code page 874");
    }
    return std::nullopt;
}

std::u32string CodePage874::Characters(std::string_view bytes) const {
    std::u32string characters(bytes.size(), U'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) characters[i] = characters_[static_cast<unsigned char>(bytes[i])];
    return characters;
}

std::wstring BytesToEditText874(std::string_view bytes) {
    if (bytes.empty()) return {};
    const int length = CheckedLength(bytes.size());
    const int chars = MultiByteToWideChar(kCodePage, 0, bytes.data(), length, nullptr, 0);
    if (chars <= 0) throw std::runtime_error("The text could not be converted from code page 874");
    std::wstring text(static_cast<std::size_t>(chars), L'\0');
    MultiByteToWideChar(kCodePage, 0, bytes.data(), length, text.data(), chars);
    if (text.find(L'\0') == std::wstring::npos) return text;
    // A decrypted text: the uncut one is wiped, also when cutting fails.
    const ScopeGuard wipe([&text]() noexcept { WipeString(text); });
    return CutLinesAtNul(text);
}

}  // namespace varnel::win32
