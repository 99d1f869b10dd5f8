#pragma once
// UTF-8 to a single-byte code page (874, 1250 to 1258) and back in one pass
// through two tables, without the UTF-16 that the platform's converters go
// through. The tables are built at start-up from those converters (never
// written by hand) and checked there to convert byte by byte, so that the
// direct way gives what the platform's way gives; a code page whose
// converter does otherwise, UTF-8 itself and the double-byte code pages have
// no direct conversion.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commands/convertingcodepage.h"

namespace varnel::cli {

// The 128 characters that share the first byte of their three-byte UTF-8
// and all but the lowest bit of the second, where a code page has most of
// its characters (Thai for 874), when their bytes are one run: a
// character's byte is its place in the window plus offset. Text of ASCII
// and these characters converts sixteen bytes a step.
struct DirectWindow {
    std::uint8_t lead = 0;
    std::uint8_t secondEven = 0;
    std::uint8_t offset = 0;
    std::uint8_t present[16]{};  // bit place % 8 of byte place / 8: the code page has it
};

class DirectCodePage {
public:
    // The direct conversion of codePage; nothing for a code page that has none.
    static std::unique_ptr<DirectCodePage> Make(const app::ConvertingCodePage& codePage);

    // Writes utf8 in the code page to out, which has room for utf8.size()
    // bytes (no character takes more bytes there), and gives the number
    // written; nothing when utf8 holds what the tables do not convert (a
    // character outside the code page, or what is not UTF-8): the caller then
    // converts it the platform's way, which names what failed.
    std::optional<std::size_t> Encode(std::string_view utf8, char* out) const noexcept;

    // Writes the UTF-8 of bytes to out, which has room for
    // DecodedRoom(bytes.size()), and gives the number written: what the code
    // page's Decode and AppendUtf8 give, a byte that is no character of the code
    // page included.
    std::size_t Decode(std::string_view bytes, char* out) const noexcept;
    static constexpr std::size_t DecodedRoom(std::size_t bytes) noexcept { return 3 * bytes + 1; }

private:
    bool Build(const app::ConvertingCodePage& codePage);
    bool DecodesByteByByte(const app::ConvertingCodePage& codePage) const;
    bool EncodesCharacterByCharacter(const app::CodePage& codePage) const;
    void FindWindow();
    // One character, or a run of ASCII, from in; false when the tables do not convert it.
    bool EncodeCharacter(const unsigned char*& in, const unsigned char* end, char*& to) const noexcept;

    std::optional<DirectWindow> window_;

    static constexpr std::uint16_t kNoByte = 0xFFFF;
    static constexpr unsigned kPairRows = 32;
    // A character of the Basic Multilingual Plane to its byte, or kNoByte.
    std::array<std::uint16_t, 0x10000> bytes_{};
    // A byte to its UTF-8: up to three bytes, then their number. Decode
    // copies all four and moves on by the number, which the next character
    // overwrites.
    std::array<std::array<char, 4>, 256> utf8_{};
};

}  // namespace varnel::cli
