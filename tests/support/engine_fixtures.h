#pragma once
// Helpers shared by the engine tests on either platform: the vector files under tests/data,
// checks for the engine's exceptions, and the engine's modes for the
// reference chain of the test support library.

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "cipher/blowfish.h"
#include "support/engine_modes.h"
#include "support/hex.h"
#include "support/reference_chain.h"

namespace varnel::test {

inline constexpr TCipherMode kAllModes[] = {TCipherMode::ECB, TCipherMode::CBC, TCipherMode::CFB, TCipherMode::OFB};
inline constexpr TCipherMode kChainedModes[] = {TCipherMode::CBC, TCipherMode::CFB, TCipherMode::OFB};
inline constexpr TStringMode kStringModes[] = {TStringMode::smEncode, TStringMode::smNormal};

// The engine's messages, written out here rather than taken from its
// header, so that a change to any of them shows.
namespace message {
inline constexpr const char* kKeyLength = "Blowfish: Key must be between 1 and 56 bytes";
inline constexpr const char* kKeyNotSet = "Blowfish: Key not set";
inline constexpr const char* kIVNotSet = "Blowfish: IV not set";
inline constexpr const char* kTooShort = "Blowfish: Input not valid - too short";
inline constexpr const char* kPartialBlock = "Blowfish: Input not valid - length not a multiple of 8 bytes";
inline constexpr const char* kInvalidCharacter = "Blowfish: Error converting from Base64 - invalid character";
}  // namespace message

using test::FromHex;
using test::Name;
using test::ReferenceModeOf;
using test::ToHex;

inline std::span<const std::uint8_t> AsBytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
inline std::string AsString(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// One line of a vector file, split at blanks. Lines starting with '#' and
// blank lines are skipped.
struct Record {
    int line;
    std::vector<std::string> fields;
};
// Reads tests/data/<file>. Throws if the file cannot be read, holds no
// record, or a line has another number of fields.
std::vector<Record> ReadRecords(std::string_view file, std::size_t fields);

// Runs action and expects an exception of exactly the given type, derived
// from varnel::Exception, carrying exactly message. Any other exception
// escapes to the test framework, which reports it.
void ExpectError(const std::function<void()>& action, std::type_index type, std::string_view message);
template <typename E>
void ExpectError(const std::function<void()>& action, std::string_view message) {
    ExpectError(action, typeid(E), message);
}

}  // namespace varnel::test
