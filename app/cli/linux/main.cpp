// varnel-cli on Linux: the arguments are UTF-8 already.

#include <string>
#include <vector>

#include "cli/linux/descriptors.h"
#include "cli/linux/endingsignals.h"
#include "cli/run.h"
#include "platform/posix/processprivacy.h"

int main(int argc, char** argv) {
    varnel::posix::KeepProcessPrivate();
    // Before anything is opened, even by the signal handling.
    varnel::cli::HoldClosedStandardDescriptors();
    varnel::cli::HandleEndingSignals();
    return varnel::cli::Main(std::vector<std::string>(argv + 1, argv + argc));
}
