#pragma once
// A temporary file that no one can find and nothing leaves behind, for what
// does not fit in memory: on Linux a file without a name (O_TMPFILE) in
// $TMPDIR or /tmp, on Windows a file in the user's temporary folder that the
// system deletes when it is closed. Either way the system removes it when
// the program ends, however it ends.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace varnel::cli {

class SpillFile {
public:
    // outputName: how errors name the output this holds for.
    // Throws Failure(kInputOutput) naming the folder.
    explicit SpillFile(std::string outputName);
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Appends bytes. Throws Failure(kInputOutput).
    void Write(std::string_view bytes);
    // Writes all that was written to out, after what out holds in its
    // buffer. Throws Failure(kInputOutput) naming the output.
    void CopyTo(std::FILE* out);

private:
    std::string outputName_;  // for messages
    std::string folder_;
    std::intptr_t handle_;
};

}  // namespace varnel::cli
