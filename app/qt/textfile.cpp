#include "qt/textfile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cipher/wipe.h"
#include "commands/textfiles.h"
#include "commands/texts.h"
#include "platform/posix/replacefile.h"
#include "platform/posix/uniquefd.h"
#include "platform/qt/qtwipe.h"

namespace varnel::qt {
namespace {

QString Message(app::TextFileFault fault, const QString& path) {
    return QString::fromStdString(app::texts::TextFileMessage(fault, QFileInfo(path).fileName().toStdString()));
}

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)) + u'.'; }

// The reason of a failed save as a sentence: "It is write-protected."
QString Reason(const posix::FileError& error) {
    QString reason = error.error() != 0 ? SystemReason(error.error()) : QString::fromStdString(error.reason()) + u'.';
    if (!reason.isEmpty()) reason[0] = reason[0].toUpper();
    return reason;
}

}  // namespace

QString ReadTextFile(const QString& path) {
    // Opened first and then looked at, so that what is read is what was
    // looked at; not waiting for a FIFO's writer meanwhile.
    const posix::UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.Valid()) throw TextFileError(Message(app::TextFileFault::kNotOpened, path), SystemReason(errno));
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0)
        throw TextFileError(Message(app::TextFileFault::kNotOpened, path), SystemReason(errno));
    // A folder, a device or a FIFO, which could block or never end.
    if (!S_ISREG(status.st_mode)) throw TextFileError(Message(app::TextFileFault::kNotAFile, path));
    if (status.st_size > app::kMaxTextFileBytes) throw TextFileError(Message(app::TextFileFault::kTooLarge, path));
    QFile file;
    if (::fcntl(fd.Get(), F_SETFL, 0) != 0 || !file.open(fd.Get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw TextFileError(Message(app::TextFileFault::kNotOpened, path), file.errorString());
    QByteArray bytes = file.read(app::kMaxTextFileBytes + 1);
    const ScopeGuard wipeBytes([&bytes]() noexcept { qt::WipeBytes(bytes); });
    if (bytes.size() > app::kMaxTextFileBytes) throw TextFileError(Message(app::TextFileFault::kTooLarge, path));
    const std::string_view content = app::WithoutByteOrderMark(std::string_view(bytes.constData(), bytes.size()));
    if (app::HoldsNul(content)) throw TextFileError(Message(app::TextFileFault::kNotUtf8Text, path));
    // No byte order mark is left for the decoder to drop: one after the
    // first is a character of the text.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(QByteArrayView(content.data(), static_cast<qsizetype>(content.size())));
    if (decoder.hasError()) {
        qt::WipeText(text);
        throw TextFileError(Message(app::TextFileFault::kNotUtf8Text, path));
    }
    return text;
}

void WriteTextFile(const QString& path, QByteArrayView utf8, bool secret) {
    const std::string name = QFile::encodeName(path).toStdString();
    try {
        // A device, FIFO or folder is no text file to save into.
        if (posix::ExamineOutput(name).kind != posix::OutputTarget::Kind::kFile)
            throw posix::FileError("cannot replace", "it is not a regular file");
        posix::FileReplacement replacement(name, secret ? std::optional<unsigned>(0600) : std::nullopt);
        replacement.Write(std::string_view(utf8.data(), static_cast<std::size_t>(utf8.size())));
        replacement.Commit();
    } catch (const posix::FileError& e) {
        throw TextFileError(Message(app::TextFileFault::kNotSaved, path), Reason(e));
    }
}

}  // namespace varnel::qt
