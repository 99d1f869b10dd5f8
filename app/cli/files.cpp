#include "cli/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "cipher/wipe.h"
#include "cli/console.h"
#include "cli/failure.h"
#include "cli/platformfiles.h"

namespace varnel::cli {
namespace {

Failure InputOutputError(const std::string& name, const char* what, int error) {
    return Failure(ExitStatus::kInputOutput, name + ": " + what + ": " + std::strerror(error));
}

// A folder is neither read nor replaced: said at once, before the key is asked.
const std::string& NotAFolder(const std::string& path) {
    if (path != "-" && IsFolder(path)) throw Failure(ExitStatus::kInputOutput, path + ": is a folder, not a file");
    return path;
}

// The result in memory, wiped when it goes; standard output gets it whole.
// It is kept in blocks that never grow beyond the room reserved for them:
// one string grown to hold it all would copy the whole result again and
// again (and wipe each old copy), which took longer than decrypting it.
class StandardOutput final : public Output {
public:
    ~StandardOutput() override {
        for (std::string& block : blocks_) WipeString(block);
    }
    void Write(std::string_view bytes) override {
        if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < bytes.size()) {
            blocks_.emplace_back();
            blocks_.back().reserve(std::max(bytes.size(), kBlockBytes));
        }
        blocks_.back().append(bytes);
    }
    void Commit() override {
        errno = 0;
        for (const std::string& block : blocks_)
            if (!WriteToConsole(stdout, block) && std::fwrite(block.data(), 1, block.size(), stdout) != block.size())
                throw InputOutputError("(standard output)", "cannot write", errno);
        if (std::fflush(stdout) != 0) throw InputOutputError("(standard output)", "cannot write", errno);
    }

private:
    static constexpr std::size_t kBlockBytes = std::size_t{8} << 20;
    std::vector<std::string> blocks_;
};

}  // namespace

InputFile::InputFile(const std::string& path)
    : file_(path == "-" ? stdin : OpenForReading(NotAFolder(path))),
      owned_(path != "-"),
      name_(path == "-" ? "(standard input)" : path) {
    if (!file_) throw InputOutputError(name_, "cannot open", errno);
    if (!owned_) console_ = OpenStandardInputConsole();
}

InputFile::InputFile(std::FILE* stream, std::string name) : file_(stream), owned_(false), name_(std::move(name)) {
    if (stream == stdin) console_ = OpenStandardInputConsole();
}

InputFile::~InputFile() { Close(); }

void InputFile::Close() noexcept {
    if (owned_) std::fclose(file_);
    owned_ = false;
}

std::size_t InputFile::Read(char* to, std::size_t size) {
    if (console_) return console_->Read(to, size);
    const std::size_t read = std::fread(to, 1, size, file_);
    if (read < size && std::ferror(file_)) throw InputOutputError(name_, "cannot read", errno);
    return read;
}

std::optional<std::size_t> InputFile::Size() const {
    struct stat status {};
    if (fstat(fileno(file_), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return static_cast<std::size_t>(status.st_size);
}

LineReader::LineReader(InputFile& input, std::size_t pieceBytes) : input_(input) { buffer_.resize(pieceBytes); }

LineReader::~LineReader() { WipeString(buffer_); }

std::string_view LineReader::Next() {
    // What is left of the last read moves to the front, then the buffer
    // fills up behind it, until a piece can end in a line break.
    for (;;) {
        std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(start_),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
        end_ -= start_;
        start_ = 0;
        if (!atEnd_) {
            const std::size_t read = input_.Read(buffer_.data() + end_, buffer_.size() - end_);
            atEnd_ = end_ + read < buffer_.size();
            end_ += read;
        }
        const std::string_view unread(buffer_.data(), end_);
        std::size_t cut = unread.size();
        if (!atEnd_) {
            // A "\r" at the very end may be the first half of a "\r\n".
            const std::string_view whole = unread.back() == '\r' ? unread.substr(0, unread.size() - 1) : unread;
            const std::size_t lastBreak = whole.find_last_of("\r\n");
            cut = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
        }
        if (cut > 0 || atEnd_) {
            start_ = cut;
            done_ += cut;
            return unread.substr(0, cut);
        }
        // One line fills the whole buffer: it grows to hold more of it.
        ReserveWiped(buffer_, buffer_.size() * 2);
        buffer_.resize(buffer_.capacity());
    }
}

std::unique_ptr<Output> Output::Open(const std::string& path) {
    if (path == "-") return std::make_unique<StandardOutput>();
    return OpenFileOutput(NotAFolder(path));
}

}  // namespace varnel::cli
