/*
 * Reads whitespace-separated vector files and checks thrown engine exceptions by exact type and
 * message.
 */
#include "support/engine_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace varnel::test {

std::vector<Record> ReadRecords(std::string_view file, std::size_t fields) {
    const std::string path = std::string(VARNEL_TEST_DATA_DIR) + "/" + std::string(file);
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<Record> records;
    std::string text;
    // Skipped lines are counted as well, so the number in a Record or an error is the line's real
    // place in the file.
    for (int line = 1; std::getline(in, text); ++line) {
        if (text.empty() || text[0] == '#') continue;
        Record record{line, {}};
        std::istringstream words(text);
        for (std::string word; words >> word;) record.fields.push_back(word);
        // A line of blanks alone gets past the empty test above but yields no words.
        if (record.fields.empty()) continue;
        if (record.fields.size() != fields)
            throw std::runtime_error(path + ":" + std::to_string(line) + ": expected " + std::to_string(fields) +
                                     " fields");
        records.push_back(std::move(record));
    }
    if (records.empty()) throw std::runtime_error(path + " holds no vectors");
    return records;
}

void ExpectError(const std::function<void()>& action, std::type_index type, std::string_view message) {
    try {
        action();
        ADD_FAILURE() << "nothing thrown; expected \"" << message << '"';
    } catch (const Exception& e) {
        // typeid on the reference gives the thrown object's dynamic type, so a class merely
        // derived from the expected one fails the check.
        EXPECT_TRUE(std::type_index(typeid(e)) == type)
            << "thrown type " << typeid(e).name() << ", expected " << type.name();
        EXPECT_EQ(std::string_view(e.what()), message);
    }
}

}  // namespace varnel::test
