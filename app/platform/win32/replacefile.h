#pragma once
// A file replaced whole, by the rules that varnel-cli.exe's -o and the
// window's Save as share:
//  - the text goes to a new file beside the target ("NAME.varnel-PID-N"),
//    which takes the target's place only when complete: a failed write
//    leaves the target as it was;
//  - the new file is marked for deletion by the system from the moment it
//    is made until it takes the target's place, so that nothing is left
//    behind however the process ends (an error, Ctrl+C, TerminateProcess,
//    a crash); no other process may open it meanwhile;
//  - an existing target keeps its access list and attributes (hidden,
//    system, archive, its creation time): they are copied onto the new file
//    before it takes the place;
//  - a read-only file is refused, as the shell's ">" refuses it, and so are
//    a folder and a device: nothing is written;
//  - a new file takes its folder's access list, or, if secret, access for
//    the user alone (a protected list, nothing inherited from the folder).
// A device name (NUL, CON, COM1, "\\.\...") is no file to replace: the
// caller writes it as it is (IsDeviceName).

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace varnel::win32 {

// Who may open a file that the replacement makes new.
enum class NewFileAccess {
    kFolders,   // as its folder's list gives it
    kUserAlone  // the user running the program, as a file mode of 0600
};

// Why a file was not replaced: what() in words for a message ("the file is
// read-only", "cannot write"), and the system's error code, ERROR_SUCCESS
// (0) where the rules refused it.
class ReplaceFileError : public std::runtime_error {
public:
    ReplaceFileError(const std::string& what, unsigned long code) : std::runtime_error(what), code_(code) {}
    unsigned long Code() const noexcept { return code_; }

private:
    unsigned long code_;
};

// One replacement of the file at path (UTF-16, relative or full). Throws
// ReplaceFileError; the target is then as it was.
class FileReplacement {
public:
    FileReplacement(const std::wstring& path, NewFileAccess access);
    // Without Commit the new file goes and the target stays.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    void Write(std::string_view bytes);
    // Puts the written file in the target's place.
    void Commit();

private:
    class NewFile;
    std::wstring target_;
    std::unique_ptr<NewFile> file_;
};

// Waits for a Commit under way to end and keeps any other from starting,
// for good: for the process's last moments (a console's Ctrl+C), so that it
// never ends between the steps of a Commit, which would leave the new file
// under its name.
void StopReplacingFiles() noexcept;

// Whether path names one of Windows' devices rather than a file: a path in
// the device space ("\\.\COM1", "\\.\pipe\name"), or a file name that
// Windows takes for a device in any folder, any case, with any extension
// (NUL, CON, PRN, AUX, COM1-9, LPT1-9, "C:\dir\nul.txt"), or CONIN$ and
// CONOUT$.
bool IsDeviceName(std::wstring_view path);

}  // namespace varnel::win32
