/*
 * Pads text to whole 8-byte blocks and takes padding off again; Unpad goes by the final byte
 * alone, while WellPadded also compares the rest of the run.
 */
#include "support/padding.h"

#include <stdexcept>

namespace varnel::test {
namespace {

constexpr std::size_t kBlock = 8;

// The final byte's value when it names a pad length, else 0.
std::size_t PadLength(std::string_view decrypted) {
    // back() needs at least one byte, so both callers deal with empty input first.
    const auto last = static_cast<unsigned char>(decrypted.back());
    return last >= 1 && last <= kBlock ? last : 0;
}

}  // namespace

std::string Pad(std::string_view text) {
    // Five bytes give 8 - 5 = 3, so three bytes of value 3 follow.
    const std::size_t pad = kBlock - text.size() % kBlock;
    std::string padded(text);
    padded.append(pad, static_cast<char>(pad));
    return padded;
}

std::string Unpad(std::string_view decrypted) {
    if (decrypted.empty()) throw std::invalid_argument("nothing to unpad");
    const std::size_t pad = PadLength(decrypted);
    const std::size_t removed = pad == 0 ? 1 : pad;
    // A lone byte 5 stops here; otherwise 1 - 5 would wrap and substr would keep everything.
    if (removed > decrypted.size()) throw std::invalid_argument("shorter than its padding");
    return std::string(decrypted.substr(0, decrypted.size() - removed));
}

bool WellPadded(std::string_view decrypted) {
    if (decrypted.empty()) return false;
    const std::size_t pad = PadLength(decrypted);
    if (pad == 0 || pad > decrypted.size()) return false;
    for (std::size_t i = decrypted.size() - pad; i < decrypted.size(); ++i)
        if (static_cast<unsigned char>(decrypted[i]) != pad) return false;
    return true;
}

}  // namespace varnel::test
