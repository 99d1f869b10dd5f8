#include "cli/standarderror.h"

#include <cstdio>
#include <string>

#include "cli/console.h"
#include "cli/controlcharacters.h"

namespace varnel::cli {

void Say(std::string_view message) noexcept {
    try {
        const std::string line = "varnel-cli: " + WithControlsAsCodes(message) + "\n";
        try {
            if (WriteToConsole(stderr, line)) return;
        } catch (...) {
            // The console refused it: the bytes, as to a file.
        }
        std::fwrite(line.data(), 1, line.size(), stderr);
    } catch (...) {
        // Out of memory for the line: the message as it is.
        std::fprintf(stderr, "varnel-cli: %.*s\n", static_cast<int>(message.size()), message.data());
    }
}

}  // namespace varnel::cli
