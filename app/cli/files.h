#pragma once
// varnel-cli's input and output: a text read as pieces of whole lines, and a
// result that reaches its file or standard output only whole, once the
// command has succeeded.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::cli {

class ConsoleInput;

// A file opened for reading in binary mode, or standard input for "-".
// Throws Failure(kInputOutput) naming the file.
class InputFile {
public:
    explicit InputFile(const std::string& path);
    // A stream that is already open, read but not closed here.
    InputFile(std::FILE* stream, std::string name);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads up to size bytes; fewer only at the end. Throws Failure(kInputOutput).
    std::size_t Read(char* to, std::size_t size);
    // The size of a regular file, for progress; nothing for a pipe.
    std::optional<std::size_t> Size() const;
    // The permission bits of a regular file; nothing for a pipe or device.
    std::optional<unsigned> Permissions() const;
    // Closes a file once it is read, so that the output may replace it
    // (Windows refuses to replace a file that is open).
    void Close() noexcept;
    // How errors name it: the path, or "(standard input)".
    const std::string& name() const noexcept { return name_; }

private:
    std::FILE* file_;
    bool owned_;
    std::string name_;
    std::unique_ptr<ConsoleInput> console_;  // standard input that is a console (Windows)
};

// Splits what an InputFile gives into pieces of whole lines that a
// CommandChain takes: each piece ends in a line break, but never between the
// "\r" and "\n" of one "\r\n"; the last piece may end without one. A line
// longer than a piece makes the piece grow to hold it. The buffer is wiped
// when it grows and at the end: it holds the text.
class LineReader {
public:
    LineReader(InputFile& input, std::size_t pieceBytes);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next piece, valid until the next call; empty at the end.
    std::string_view Next();
    // The bytes of the input given out in pieces so far.
    std::size_t done() const noexcept { return done_; }

private:
    InputFile& input_;
    std::string buffer_;
    std::size_t start_ = 0;  // the unread rest: buffer_[start_, end_)
    std::size_t end_ = 0;
    bool atEnd_ = false;
    std::size_t done_ = 0;
};

// Where the result goes: with a path, a temporary file beside it, renamed
// onto it by Commit; with "-", memory and beyond it an unnamed temporary file
// (heldoutput.h), which Commit writes to standard output, as it writes a
// device, FIFO or socket that a path names. Without Commit
// nothing reaches the output: the temporary files are removed, the memory
// wiped.
class Output {
public:
    virtual ~Output() = default;
    virtual void Write(std::string_view bytes) = 0;
    virtual void Commit() = 0;
    // newFileAtMost: the permission bits that a file made new may have at
    // most, beside the umask. Throws Failure(kInputOutput) naming the file.
    static std::unique_ptr<Output> Open(const std::string& path, std::optional<unsigned> newFileAtMost);
};

}  // namespace varnel::cli
