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
#include "cli/heldoutput.h"
#include "cli/platformfiles.h"

namespace varnel::cli {
namespace {

Failure InputOutputError(const std::string& name, const char* what, int error) {
    return Failure(ExitStatus::kInputOutput, name + ": " + what + ": " + SystemErrorText(error));
}

// A folder is neither read nor replaced: said at once, before the key is asked.
const std::string& NotAFolder(const std::string& path) {
    if (path != "-" && IsFolder(path)) throw Failure(ExitStatus::kInputOutput, path + ": is a folder, not a file");
    return path;
}

}  // namespace

InputFile::InputFile(const std::string& path)
    : file_(path == "-" ? stdin : OpenForReading(NotAFolder(path))),
      owned_(path != "-"),
      name_(path == "-" ? "(standard input)" : path) {
    if (!file_) throw InputOutputError(name_, "cannot open", errno);
    // Read straight into the line reader's buffer, which is wiped: a stdio
    // buffer would keep a copy of the text that is freed unwiped.
    std::setvbuf(file_, nullptr, _IONBF, 0);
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

std::optional<unsigned> InputFile::Permissions() const {
    struct stat status {};
    if (fstat(fileno(file_), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return static_cast<unsigned>(status.st_mode & 0777);
}

namespace {

// Gives buffer size bytes (more than it has), its content kept: grown by
// exactly that much, which ReserveWiped does not do, and the old storage wiped.
void GrowWiped(std::string& buffer, std::size_t size) {
    std::string grown(size, '\0');
    std::memcpy(grown.data(), buffer.data(), buffer.size());
    WipeString(buffer);
    buffer.swap(grown);
}

}  // namespace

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
        // One line fills the whole buffer: it grows to hold more of it,
        // twice as much, but no more than the rest of a file of known size
        // (and a byte to see its end): a line of 100 MB takes 100 MB, not 128 MiB.
        std::size_t grown = buffer_.size() * 2;
        if (const std::optional<std::size_t> size = input_.Size(); size && *size > done_ + end_)
            grown = std::min(grown, end_ + (*size - done_ - end_) + 1);
        GrowWiped(buffer_, std::max(grown, buffer_.size() + 1));
    }
}

std::unique_ptr<Output> Output::Open(const std::string& path, std::optional<unsigned> newFileAtMost) {
    if (path == "-") return HeldOutput([] { return stdout; }, "(standard output)");
    return OpenFileOutput(NotAFolder(path), newFileAtMost);
}

}  // namespace varnel::cli
