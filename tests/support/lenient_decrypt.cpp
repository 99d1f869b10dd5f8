/*
 * Decrypts the fixture's lines with a single cipher object and rebuilds the text with its line
 * breaks.
 */
#include "support/lenient_decrypt.h"

#include <cstddef>

#include "cipher/blowfish.h"
#include "commands/commands.h"

namespace varnel::test {

std::string LenientDecrypt(const KnownAnswer& fixture, std::string_view key) {
    TBlowfish lenient;
    lenient.SetCipherMode(TCipherMode::CBC);
    lenient.SetIV(app::kIVText);
    lenient.SetKey(key);
    std::string expected, line;
    for (std::size_t i = 0; i < fixture.lines.size(); ++i) {
        if (i > 0) expected += '\n';
        // An empty line adds only its '\n' and leaves the cipher's chain untouched.
        if (fixture.lines[i].cipher.empty()) continue;
        lenient.DecryptString(fixture.lines[i].cipher, line);
        expected += line;
    }
    return expected;
}

}  // namespace varnel::test
