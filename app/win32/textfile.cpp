/*
 * Reads a disk file into text for an edit control and writes text back out as UTF-8 bytes. Reading
 * checks the path, then the open handle, collects the bytes, decodes them strictly and lastly
 * rewrites the line breaks. Saving takes two calls: TextFileBytes converts, then WriteTextFile
 * hands the bytes to a FileReplacement. Refusals of a file pass through Refused or the end of
 * WriteTextFile, which both put the file's bare name into a TextFileError.
 */
#include "win32/textfile.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstddef>

#include "cipher/wipe.h"
#include "commands/lines.h"
#include "commands/textfiles.h"
#include "commands/texts.h"
#include "platform/win32/replacefile.h"
#include "platform/win32/widen.h"

namespace varnel::win32 {
namespace {

using app::TextFileFault;

// The name of the file without its folder, for a message.
std::string FileName(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return Narrow(slash == std::wstring::npos ? std::wstring_view(path) : std::wstring_view(path).substr(slash + 1));
}

// Callers pass GetLastError() as an argument, so the code is fetched before the calls in here can
// change it. ERROR_SUCCESS means there is no system reason, and Reason() stays empty.
TextFileError Refused(TextFileFault fault, const std::wstring& path, DWORD error = ERROR_SUCCESS) {
    return TextFileError(app::texts::TextFileMessage(fault, FileName(path)),
                         error == ERROR_SUCCESS ? std::string() : SystemMessage(error) + ".");
}

// A file handle closed however the scope ends.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) noexcept : handle_(handle) {}
    ~FileHandle() {
        if (Valid()) CloseHandle(handle_);
    }
    // A copy would close the same handle a second time.
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool Valid() const noexcept { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const noexcept { return handle_; }

private:
    HANDLE handle_;
};

// The file's bytes, at most one more than a text file may have.
void ReadAll(HANDLE file, const std::wstring& path, std::string& bytes) {
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    constexpr auto kLimit = static_cast<std::size_t>(app::kMaxTextFileBytes);
    for (std::size_t done = 0;;) {
        // Each round grows the buffer by one chunk, reads behind the bytes already there, then
        // trims to what arrived; a read of 0 bytes marks the end of the file.
        ResizeWiped(bytes, done + kChunk);
        DWORD read = 0;
        if (!ReadFile(file, bytes.data() + done, static_cast<DWORD>(kChunk), &read, nullptr))
            throw Refused(TextFileFault::kNotOpened, path, GetLastError());
        done += read;
        bytes.resize(done);
        if (done > kLimit) throw Refused(TextFileFault::kTooLarge, path);
        if (read == 0) return;
    }
}

// text with each of its line breaks made "\r\n".
std::wstring WithEditLineBreaks(std::wstring_view text) {
    // The first pass only measures, so that the appends below fit the reserved space and no
    // reallocation leaves a stray copy of the text in freed memory. For "a\nb" it counts 1 + 2 + 1
    // = 4.
    std::size_t size = 0;
    for (std::wstring_view rest = text; !rest.empty();) {
        const app::Line<wchar_t> line = app::TakeLine(rest);
        size += line.content.size() + (line.lineBreak.empty() ? 0 : 2);
    }
    std::wstring edited;
    edited.reserve(size);
    for (std::wstring_view rest = text; !rest.empty();) {
        const app::Line<wchar_t> line = app::TakeLine(rest);
        edited += line.content;
        if (!line.lineBreak.empty()) edited += L"\r\n";
    }
    return edited;
}

}  // namespace

std::wstring ReadTextFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) throw Refused(TextFileFault::kNotOpened, path, GetLastError());
    // Tested before opening, because CreateFileW fails on a folder with an access error, which
    // would hide the real reason.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) throw Refused(TextFileFault::kNotAFile, path);
    const FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) throw Refused(TextFileFault::kNotOpened, path, GetLastError());
    // A device or a pipe, which could block or never end.
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) throw Refused(TextFileFault::kNotAFile, path);
    LARGE_INTEGER size{};
    // An early refusal only: the file is shared for writing and may still grow, and the size query
    // may fail, so ReadAll counts again.
    if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > app::kMaxTextFileBytes)
        throw Refused(TextFileFault::kTooLarge, path);
    std::string bytes;
    // Set up before the first read, so the bytes are wiped on every exit, exceptions included.
    const ScopeGuard wipeBytes([&bytes]() noexcept { WipeString(bytes); });
    ReadAll(file.Get(), path, bytes);
    const std::string_view content = app::WithoutByteOrderMark(bytes);
    if (app::HoldsNul(content)) throw Refused(TextFileFault::kNotUtf8Text, path);
    // A length of 0 makes MultiByteToWideChar fail, and an empty file would be refused as not
    // UTF-8.
    if (content.empty()) return {};
    const int length = ConverterLength(content.size());
    // This call only counts the UTF-16 units; with MB_ERR_INVALID_CHARS it returns 0 for malformed
    // UTF-8 instead of substituting characters.
    const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, content.data(), length, nullptr, 0);
    if (wide <= 0) throw Refused(TextFileFault::kNotUtf8Text, path);
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    const ScopeGuard wipeText([&text]() noexcept { WipeString(text); });
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, content.data(), length, text.data(), wide);
    return WithEditLineBreaks(text);
}

std::string TextFileBytes(std::wstring_view text) {
    if (text.empty()) return {};
    const int length = ConverterLength(text.size());
    // Counts bytes, which can exceed the UTF-16 units: "é\r\n" is 3 units but 4 bytes.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) throw std::runtime_error("The text could not be converted to UTF-8");
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

void WriteTextFile(const std::wstring& path, std::string_view bytes, bool secret) {
    try {
        FileReplacement file(path, secret ? NewFileAccess::kUserAlone : NewFileAccess::kFolders);
        file.Write(bytes);
        file.Commit();
    } catch (const ReplaceFileError& error) {
        // A nonzero code is a Windows failure, explained by the system's message; otherwise the
        // exception's own text is the reason.
        if (error.Code() != ERROR_SUCCESS) throw Refused(TextFileFault::kNotSaved, path, error.Code());
        // The rules' own reason, as a sentence: "The file is read-only.",
        // and "It is a device, not a file." for one said after a file name.
        std::string reason = error.what();
        if (reason.starts_with("is ")) reason.insert(0, "it ");
        // front() needs a non-empty string, and toupper needs a non-negative value, hence the cast
        // through unsigned char.
        if (!reason.empty())
            reason.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(reason.front())));
        throw TextFileError(app::texts::TextFileMessage(TextFileFault::kNotSaved, FileName(path)), reason + ".");
    }
}

}  // namespace varnel::win32
