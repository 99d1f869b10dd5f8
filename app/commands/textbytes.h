#pragma once
// A front end's text and key, as characters, to the bytes of the code page
// that a command takes, with the error that every front end reports when the
// code page cannot represent a character.

#include <cstddef>
#include <string>
#include <string_view>

#include "commands/codepage.h"

namespace varnel::app {

// Replaces bytes by text in codePage. When the code page cannot represent a
// character of the text, throws the CommandError that names its line
// (counted from firstLine, for a text that continues an earlier piece) and
// its U+ code, with bytes emptied.
void EncodeText(const CodePage& codePage, std::u16string_view text, std::string& bytes, std::size_t firstLine = 1);

// Replaces key by text in codePage. A character that the code page cannot
// represent is an error in the key, which does not name the character: the
// key is secret.
void EncodeKey(const CodePage& codePage, std::u16string_view text, std::string& key);

}  // namespace varnel::app
