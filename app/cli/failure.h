#pragma once
// How varnel-cli ends: its exit statuses, one for each kind of failure, and
// the error that carries a failure to main with its status and message.

#include <stdexcept>
#include <string>

namespace varnel::cli {

enum class ExitStatus : int {
#define VARNEL_EXIT_STATUS(number, name, meaning) name = number,
#include "cli/exitstatuses.def"
#undef VARNEL_EXIT_STATUS
};

// Each status with what it means, in order.
struct ExitStatusMeaning {
    int number;
    const char* meaning;
};
inline constexpr ExitStatusMeaning kExitStatusMeanings[] = {
#define VARNEL_EXIT_STATUS(number, name, meaning) {number, meaning},
#include "cli/exitstatuses.def"
#undef VARNEL_EXIT_STATUS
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
