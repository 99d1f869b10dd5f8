/*
 * Turns the arguments into an exit status: the standard streams become binary, the options are
 * parsed, and the command they describe runs. Whatever is thrown on the way ends here as one
 * message and a status.
 */
#include "cli/run.h"

#include <exception>
#include <new>
#include <optional>
#include <string>

#include "cli/failure.h"
#include "cli/options.h"
#include "cli/platformfiles.h"
#include "cli/standarderror.h"
#include "cli/textcommand.h"
#ifndef _WIN32
#include "cli/linux/descriptors.h"
#endif

namespace varnel::cli {
namespace {

int Report(ExitStatus status, const char* message) noexcept {
    Say(message);
    return static_cast<int>(status);
}

}  // namespace

int Main(const std::vector<std::string>& arguments) noexcept {
    try {
        UseBinaryStandardStreams();
        if (const std::optional<Options> options = ParseOptions(arguments)) {
#ifndef _WIN32
            // Comes before RunTextCommand, which opens the files.
            CheckNamedDescriptors(*options);
#endif
            RunTextCommand(*options);
        }
        // Also reached when parsing gives no options: nothing runs, and that counts as success.
        return static_cast<int>(ExitStatus::kDone);
    } catch (const Failure& failure) {
        return Report(failure.status(), failure.what());
    } catch (const std::bad_alloc&) {
        // bad_alloc is itself a std::exception, so its handler has to stand before the general
        // one.
        return Report(ExitStatus::kUnexpected, "not enough memory");
    } catch (const std::exception& e) {
        return Report(ExitStatus::kUnexpected, e.what());
    } catch (...) {
        return Report(ExitStatus::kUnexpected, "an unexpected error stopped the command");
    }
}

}  // namespace varnel::cli
