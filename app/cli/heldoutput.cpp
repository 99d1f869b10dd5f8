#include "cli/heldoutput.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/wipe.h"
#include "cli/console.h"
#include "cli/failure.h"
#include "cli/platformfiles.h"
#include "cli/spillfile.h"

namespace varnel::cli {
namespace {

Failure WriteError(const std::string& name, int error) {
    return Failure(ExitStatus::kInputOutput, name + ": cannot write: " + SystemErrorText(error));
}

// Memory holds the first heldBytes of the result in blocks that never grow
// beyond the room reserved for them (one string grown to hold it all would
// copy it again and again, and wipe each old copy); the rest goes to the
// temporary file, opened when it is first needed. Both hold the result,
// plaintext after decrypt: the blocks are wiped when they go, the file
// leaves with its last handle.
class HeldInMemoryFirst final : public Output {
public:
    HeldInMemoryFirst(StreamOpener openStream, std::string name, std::size_t heldBytes)
        : openStream_(std::move(openStream)), name_(std::move(name)), heldBytes_(heldBytes) {}
    ~HeldInMemoryFirst() override {
        for (std::string& block : blocks_) WipeString(block);
    }

    // A write is held whole or spilled whole, so that each block holds
    // whole lines for a console (console.h); once anything is spilled, all
    // that follows is too, to keep the order.
    void Write(std::string_view bytes) override {
        if (!spill_ && held_ + bytes.size() <= heldBytes_) return Hold(bytes);
        if (!spill_) spill_.emplace(name_);
        spill_->Write(bytes);
    }

    void Commit() override {
        std::FILE* const stream_ = openStream_();
        for (const std::string& block : blocks_) {
            if (WriteToConsole(stream_, block)) continue;
            errno = 0;
            if (std::fwrite(block.data(), 1, block.size(), stream_) != block.size()) throw WriteError(name_, errno);
        }
        if (spill_) spill_->CopyTo(stream_);
        errno = 0;
        if (std::fflush(stream_) != 0) throw WriteError(name_, errno);
    }

private:
    static constexpr std::size_t kFirstBlockBytes = std::size_t{64} << 10;
    static constexpr std::size_t kBlockBytes = std::size_t{8} << 20;

    void Hold(std::string_view bytes) {
        if (bytes.empty()) return;
        if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < bytes.size()) {
            blocks_.emplace_back();
            // As large as what is held so far, up to kBlockBytes: a short
            // output takes (and wipes) little more memory than its own.
            blocks_.back().reserve(std::max(bytes.size(), std::clamp(held_, kFirstBlockBytes, kBlockBytes)));
        }
        blocks_.back().append(bytes);
        held_ += bytes.size();
    }

    StreamOpener openStream_;
    std::string name_;
    std::size_t heldBytes_;
    std::size_t held_ = 0;
    std::vector<std::string> blocks_;
    std::optional<SpillFile> spill_;
};

}  // namespace

std::unique_ptr<Output> HeldOutput(StreamOpener openStream, std::string name, std::size_t heldBytes) {
    return std::make_unique<HeldInMemoryFirst>(std::move(openStream), std::move(name), heldBytes);
}

}  // namespace varnel::cli
