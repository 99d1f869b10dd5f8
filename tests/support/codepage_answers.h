#pragma once
// The code pages' known answers, tests/data/codepage_answers.txt: for each
// code page a key and a line of its own letters, in UTF-8 and as the code
// page's bytes (made by Python's codecs, see make_codepage_answers.py), and
// the line's ciphertext under the key (the reference chain's).

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varnel::test {

struct CodePageAnswer {
    unsigned codePage = 0;
    std::string key;       // UTF-8
    std::string keyBytes;  // in the code page
    std::string text;      // UTF-8, one line
    std::string bytes;     // in the code page
    std::string cipher;    // the ciphertext line
};

// Reads the fixture; throws std::runtime_error when it is malformed.
std::vector<CodePageAnswer> LoadCodePageAnswers();

// The single-byte code pages' tables as Microsoft's mapping tables have them
// (tests/data/codepage_tables.txt, made by Python's codecs): each byte's
// character, or none for a byte that the mapping table leaves out.
using ByteTable = std::array<std::optional<char32_t>, 256>;
std::map<unsigned, ByteTable> LoadCodePageTables();

}  // namespace varnel::test
