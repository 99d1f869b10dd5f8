#pragma once
// Control characters, which a terminal acts on rather than shows: an escape
// sequence in a decrypted line or in a file name could set the terminal's
// title or its clipboard. Two ways to show them instead:
// - in the result, as cat -v does: ^[ for ESC, ^G for BEL, ^? for DEL, and
//   M- before the same for a C1 control (U+0080 to U+009F, M-^[ for U+009B)
//   and for a byte that starts no UTF-8 character (M-a for 0xE1);
// - in a message, as the character's U+ code (U+001B), and such a byte as
//   \xNN.
// Tab and the line breaks (LF, CR) are no such control: a line keeps them.

#include <string>
#include <string_view>

namespace varnel::cli {

// Whether text holds a control character (tab and line breaks aside), or a
// byte that starts no UTF-8 character.
bool HoldsControls(std::string_view text) noexcept;

// Appends text to out with each control character and stray byte shown as
// cat -v shows it; out grows only through ReserveWiped, as it may hold
// plaintext.
void AppendVisible(std::string_view text, std::string& out);

// text with every control character, tab and line breaks too (a message is
// one line), shown as its U+ code, and each stray byte as \xNN.
std::string WithControlsAsCodes(std::string_view text);

}  // namespace varnel::cli
