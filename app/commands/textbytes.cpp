/*
 * Turns text and key into code page bytes; where Encode returns the index of a character it
 * refused, throws a CommandError.
 */
#include "commands/textbytes.h"

#include "commands/commands.h"
#include "commands/lines.h"
#include "commands/texts.h"
#include "commands/utf16.h"

namespace varnel::app {

void EncodeText(const CodePage& codePage, std::u16string_view text, std::string& bytes, std::size_t firstLine) {
    if (const auto at = codePage.Encode(text, bytes))
        throw CommandError(texts::Unencodable(codePage.Number()) + " (" + NameCharacter(CodePointAt(text, *at)) + ")",
                           firstLine - 1 + LineNumberAt(text, *at));
}

void EncodeKey(const CodePage& codePage, std::u16string_view text, std::string& key) {
    if (codePage.Encode(text, key)) throw CommandError(texts::UnencodableKey(codePage.Number()), CommandError::kKey);
}

}  // namespace varnel::app
