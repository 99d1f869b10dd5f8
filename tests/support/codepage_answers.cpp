/*
 * Parses two line-based fixtures into memory and throws on a row that doesn't fit. The answers
 * come in sections: a bracketed number opens a record, and the name=value rows after it fill that
 * record until the next bracket. The tables have the code page number before '=' and 256 entries
 * after it.
 */
#include "support/codepage_answers.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "support/hex.h"

namespace varnel::test {
namespace {

// An unknown name throws inside the try as well, so it gets the same ending as bad hex: "foo=1"
// reports "unexpected row in: foo=1".
void SetField(CodePageAnswer& answer, std::string_view name, const std::string& value, const std::string& row) {
    try {
        if (name == "key")
            answer.key = value;
        else if (name == "keyBytes")
            answer.keyBytes = FromHex(value);
        else if (name == "text")
            answer.text = value;
        else if (name == "bytes")
            answer.bytes = FromHex(value);
        else if (name == "cipher")
            answer.cipher = value;
        else
            throw std::runtime_error("unexpected row");
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string(e.what()) + " in: " + row);
    }
}

}  // namespace

std::vector<CodePageAnswer> LoadCodePageAnswers() {
    const std::string path = VARNEL_TEST_DATA_DIR "/codepage_answers.txt";
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::vector<CodePageAnswer> answers;
    std::string row;
    while (std::getline(in, row)) {
        // Binary mode keeps the '\r' of a CRLF ending, which would otherwise hide a closing
        // bracket or end up in the value.
        if (!row.empty() && row.back() == '\r') row.pop_back();
        if (row.empty() || row[0] == '#') continue;
        if (row.front() == '[' && row.back() == ']') {
            answers.push_back({});
            answers.back().codePage = static_cast<unsigned>(std::stoul(row.substr(1, row.size() - 2)));
            continue;
        }
        const std::size_t equals = row.find('=');
        // A field row ahead of the first bracket has no record to fill, and back() on an empty
        // vector is undefined.
        if (equals == std::string::npos || answers.empty()) throw std::runtime_error("unexpected row: " + row);
        SetField(answers.back(), std::string_view(row).substr(0, equals), row.substr(equals + 1), row);
    }
    for (const CodePageAnswer& answer : answers)
        if (answer.keyBytes.empty() || answer.bytes.empty() || answer.cipher.empty())
            throw std::runtime_error("incomplete answer for code page " + std::to_string(answer.codePage));
    if (answers.empty()) throw std::runtime_error("no answers in " + path);
    return answers;
}

std::map<unsigned, ByteTable> LoadCodePageTables() {
    const std::string path = VARNEL_TEST_DATA_DIR "/codepage_tables.txt";
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::map<unsigned, ByteTable> tables;
    std::string row;
    while (std::getline(in, row)) {
        if (row.empty() || row[0] == '#') continue;
        const std::size_t equals = row.find('=');
        if (equals == std::string::npos) throw std::runtime_error("no '=' in a row of " + path);
        ByteTable& table = tables[static_cast<unsigned>(std::stoul(row.substr(0, equals)))];
        std::istringstream entries(row.substr(equals + 1));
        std::string entry;
        std::size_t byte = 0;
        // A '-' uses up a position but leaves its slot empty, so later entries stay at their own
        // byte.
        for (; byte < table.size() && entries >> entry; ++byte)
            if (entry != "-") table[byte] = static_cast<char32_t>(std::stoul(entry, nullptr, 16));
        // Too few entries leave byte below 256; a 257th is still in the stream and gets read here.
        // A trailing '\r' is whitespace to >> and doesn't count.
        if (byte != table.size() || entries >> entry) throw std::runtime_error("not 256 entries in a row of " + path);
    }
    return tables;
}

}  // namespace varnel::test
