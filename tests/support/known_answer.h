#pragma once
// The window's known-answer fixture, tests/data/window_known_answer.txt:
// a key and the lines of a text, each with its bytes in code page 874 and
// its expected ciphertext line.

#include <string>
#include <vector>

#include "support/hex.h"

namespace varnel::test {

struct KnownAnswerLine {
    std::string text;    // UTF-8, as typed into the window
    std::string bytes;   // the same in code page 874
    std::string cipher;  // the expected ciphertext line
};

struct KnownAnswer {
    std::string key;       // UTF-8
    std::string keyBytes;  // code page 874
    std::vector<KnownAnswerLine> lines;

    // The lines' fields joined with "\n", as the text area holds them.
    std::string JoinedText() const;
    std::string JoinedBytes() const;
    std::string JoinedCipher() const;
};

// Reads the fixture; throws std::runtime_error when it is malformed.
KnownAnswer LoadKnownAnswer(const std::string& path);
// The fixture in the source tree's tests/data.
KnownAnswer LoadWindowKnownAnswer();

}  // namespace varnel::test
