#pragma once
// The engine's errors. Each carries a fixed English message; those of the
// engine begin with "Blowfish: ".

#include <stdexcept>
#include <string>

namespace varnel {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A key of the wrong length, or a string operation without key or IV.
class EKeyError : public Exception {
public:
    using Exception::Exception;
};

// Data that cannot be a ciphertext of this engine.
class EInputError : public Exception {
public:
    using Exception::Exception;
};

// Text that is not in the ciphertext alphabet.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

namespace messages {
inline constexpr const char* kKeyLength = "Blowfish: Key must be between 1 and 56 bytes";
inline constexpr const char* kKeyNotSet = "Blowfish: Key not set";
inline constexpr const char* kIVNotSet = "Blowfish: IV not set";
inline constexpr const char* kTooShort = "Blowfish: Input not valid - too short";
inline constexpr const char* kPartialBlock = "Blowfish: Input not valid - length not a multiple of 8 bytes";
inline constexpr const char* kInvalidCharacter = "Blowfish: Error converting from Base64 - invalid character";
}  // namespace messages

}  // namespace varnel
