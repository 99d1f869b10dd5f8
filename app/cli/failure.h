#pragma once
// How varnel-cli ends: its exit statuses, one for each kind of failure, and
// the error that carries a failure to main with its status and message.

#include <stdexcept>
#include <string>

namespace varnel::cli {

enum class ExitStatus : int {
    kDone = 0,
    kInputOutput = 1,  // a file or stream could not be read or written
    kUsage = 2,        // the command line is wrong
    kKey = 3,          // no key, an unreadable key, a key of the wrong length, keys that differ
    kLine = 4,         // a line could not be converted (not UTF-8, a character outside the code page,
                       // not ciphertext)
    kSuspect = 5,      // decrypt: the key is probably wrong (--force decrypts anyway)
    kUnexpected = 6,   // anything else, such as running out of memory
};

// A failure with the whole line that standard error shows after
// "varnel-cli: ", and the status to exit with.
class Failure : public std::runtime_error {
public:
    Failure(ExitStatus status, const std::string& message) : std::runtime_error(message), status_(status) {}
    ExitStatus status() const noexcept { return status_; }

private:
    ExitStatus status_;
};

}  // namespace varnel::cli
