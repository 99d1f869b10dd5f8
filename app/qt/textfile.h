#pragma once
// Text files for the text area, by the rules of commands/textfiles.h: read
// whole before anything changes, and replaced by the rules of
// platform/posix/replacefile.h, so that a failed save leaves the file as it
// was.

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <stdexcept>

namespace varnel::qt {

// Why a file could not be read or written, as the error box says it:
// "“notes.txt” is not UTF-8 text."
class TextFileError : public std::runtime_error {
public:
    TextFileError(const QString& message, const QString& reason = {})
        : std::runtime_error(message.toStdString()), message_(message), reason_(reason) {}
    const QString& message() const noexcept { return message_; }
    // The system's reason, when there is one.
    const QString& reason() const noexcept { return reason_; }

private:
    QString message_;
    QString reason_;
};

// The text of the regular file at path, which must be UTF-8 without NUL
// characters (a byte order mark at the start is dropped). Throws TextFileError.
QString ReadTextFile(const QString& path);

// Writes utf8 to the regular file at path, or a new one (posix::FileReplacement):
// an existing file keeps its owner, mode and attributes; a new one gets the
// mode that the umask leaves, or 0600 if secret. Throws TextFileError; the
// file is then as it was.
void WriteTextFile(const QString& path, QByteArrayView utf8, bool secret);

}  // namespace varnel::qt
