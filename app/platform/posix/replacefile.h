#pragma once
// Replacing a file with new content, the one way both the window's Save as
// and varnel-cli's -o do it on a POSIX system. The rules:
//
// - Symbolic links are followed only where the kernel's protection of
//   shared folders would follow them: in a folder that others may write
//   and that has the sticky bit (like /tmp), only a link of the user's own
//   or of the folder's owner. The file that the link leads to is replaced;
//   the link stays.
// - The new content goes to a file without a name (O_TMPFILE) in the
//   target's folder, or where the file system has none, to a 0600 file
//   with a name that is removed on every failure; it is named and renamed
//   onto the target in one step at Commit, so the target is whole, old or
//   new, whatever happens.
// - An existing file keeps its owner and group (where the user may give
//   them), its mode, its access list and its other extended attributes,
//   read from the file that is replaced, never by a second lookup of the
//   path. A file that the user may not write is refused, as the shell's
//   `>` refuses it.
// - A new file gets the mode that the umask leaves, at most newFileAtMost;
//   one that is narrowed so keeps no access list inherited from its folder.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/posix/uniquefd.h"

namespace varnel::posix {

// Why a file could not be written: what failed ("cannot replace") and why,
// the system's reason or the program's own.
class FileError : public std::runtime_error {
public:
    FileError(const std::string& action, int error);
    FileError(const std::string& action, const std::string& reason);
    const std::string& action() const noexcept { return action_; }
    const std::string& reason() const noexcept { return reason_; }
    // The errno value, or 0 for a reason of the program's own.
    int error() const noexcept { return error_; }

private:
    std::string action_;
    std::string reason_;
    int error_;
};

// What an output path names, by what it is rather than how it is spelt.
struct OutputTarget {
    enum class Kind {
        kFile,        // a regular file, or nothing yet: replaced or made
        kDescriptor,  // a name of a descriptor of this process (/dev/stdout, //dev/./fd/1 ...)
        kSpecial,     // a device or FIFO: written in place, never replaced
        kSocket,      // which open(2) cannot open
        kFolder,
    };
    Kind kind;
    int descriptor = -1;  // for kDescriptor
};
// Throws FileError when a link on the way may not be followed.
OutputTarget ExamineOutput(const std::string& path);

// Opens a kSpecial output for writing, following links as ExamineOutput
// allowed. -1 with errno set on failure.
int OpenSpecialForWriting(const std::string& path);

// Told when the temporary file has a name in the target's folder, and when
// it no longer has, so that a signal handler may remove it with
// unlinkat(folder, name, 0). Both are called with every signal blocked.
struct TemporaryNameWatch {
    void (*named)(int folder, const char* name) noexcept = nullptr;
    void (*unnamed)() noexcept = nullptr;
};

class FileReplacement {
public:
    // Finds the file that path names, checks that it may be replaced and
    // opens the temporary file beside it. Throws FileError.
    FileReplacement(const std::string& path, std::optional<unsigned> newFileAtMost, TemporaryNameWatch watch = {});
    // Without Commit, the target is left as it was and nothing named stays.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    void Write(std::string_view bytes);
    // Gives the new file the old one's owner, mode and attributes, makes it
    // durable and puts it in the target's place. Throws FileError.
    void Commit();

private:
    void FindExisting(const std::string& path);
    void FindNew(const std::string& path);
    void OpenTemporary();
    void TakeOverAttributes();
    void NameTemporary();
    void RemoveNamedTemporary() noexcept;

    std::optional<unsigned> newFileAtMost_;
    TemporaryNameWatch watch_;
    UniqueFd target_;   // the existing file (O_PATH), or none
    UniqueFd folder_;   // the folder that holds it
    std::string name_;  // its name there
    UniqueFd temporary_;
    std::string temporaryName_;  // while the temporary file has a name
};

// A file for scratch data in folder (or, where that cannot hold one,
// /tmp), open for reading and writing, that no other process can find and
// the system removes when the last descriptor closes: O_TMPFILE, or a 0600
// file removed as soon as it is made. Throws FileError naming what failed.
UniqueFd OpenScratchFile(const std::string& folder);

}  // namespace varnel::posix
