/*
 * Parses a name=value fixture into a key and a list of lines, and joins one chosen field of those
 * lines into a multi-line text. The order of rows matters: a text row opens a line, and the bytes
 * and cipher rows after it fill that line.
 */
#include "support/known_answer.h"

#include <fstream>
#include <stdexcept>
#include <string_view>

namespace varnel::test {
namespace {

// A row's hex value; a bad one names the row.
std::string Bytes(const std::string& value, const std::string& row) {
    try {
        return FromHex(value);
    } catch (const std::invalid_argument& e) {
        throw std::runtime_error(std::string(e.what()) + " in: " + row);
    }
}

// The member pointer picks the field to join. Empty fields keep their place: "a", "" and "b" give
// "a\n\nb".
std::string Join(const std::vector<KnownAnswerLine>& lines, std::string KnownAnswerLine::*field) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += lines[i].*field;
    }
    return joined;
}

}  // namespace

std::string KnownAnswer::JoinedText() const { return Join(lines, &KnownAnswerLine::text); }
std::string KnownAnswer::JoinedBytes() const { return Join(lines, &KnownAnswerLine::bytes); }
std::string KnownAnswer::JoinedCipher() const { return Join(lines, &KnownAnswerLine::cipher); }

KnownAnswer LoadKnownAnswer(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    KnownAnswer fixture;
    std::string row;
    while (std::getline(in, row)) {
        if (!row.empty() && row.back() == '\r') row.pop_back();
        if (row.empty() || row[0] == '#') continue;
        const std::size_t equals = row.find('=');
        if (equals == std::string::npos) throw std::runtime_error("no '=' in: " + row);
        const std::string_view name = std::string_view(row).substr(0, equals);
        // The split is at the first '=' only, so "text=a=b" has the value "a=b".
        const std::string value = row.substr(equals + 1);
        if (name == "key") {
            fixture.key = value;
        } else if (name == "key874") {
            fixture.keyBytes = Bytes(value, row);
        } else if (name == "text") {
            fixture.lines.push_back({value, {}, {}});
        } else if (name == "bytes" && !fixture.lines.empty()) {
            // Before the first text row there is no line to fill, so a bytes or cipher row there
            // falls through to the error.
            fixture.lines.back().bytes = Bytes(value, row);
        } else if (name == "cipher" && !fixture.lines.empty()) {
            fixture.lines.back().cipher = value;
        } else {
            throw std::runtime_error("unexpected row: " + row);
        }
    }
    // Only the key and the presence of a line are required; keyBytes and a line's own fields may
    // be empty.
    if (fixture.key.empty() || fixture.lines.empty()) throw std::runtime_error("incomplete fixture " + path);
    return fixture;
}

KnownAnswer LoadWindowKnownAnswer() { return LoadKnownAnswer(VARNEL_TEST_DATA_DIR "/window_known_answer.txt"); }

}  // namespace varnel::test
