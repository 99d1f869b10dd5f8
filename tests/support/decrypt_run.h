#pragma once
// Decrypting a text given in pieces through a CommandChain, either batched
// (DecryptPiece) or line by line (Convert), and what that gave: the two
// must agree in everything, errors, suspect lines and the chain included.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/codepage.h"

namespace varnel::test {

struct DecryptRun {
    std::string text;
    std::optional<std::string> error;  // "line:character:code point: message"
    std::size_t suspect = 0;
    std::size_t lines = 0;
    std::array<std::uint8_t, 8> chain{};
    bool operator==(const DecryptRun&) const = default;
};

void PrintTo(const DecryptRun& run, std::ostream* out);

DecryptRun DecryptPieces(const app::CodePage& codePage, std::string_view key,
                         const std::vector<std::string_view>& pieces, bool batched);

}  // namespace varnel::test
