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
#include "platform/qt/qtwipe.h"

namespace varnel::qt {
namespace {

QString Message(app::TextFileFault fault, const QString& path) {
    return QString::fromStdString(app::texts::TextFileMessage(fault, QFileInfo(path).fileName().toStdString()));
}

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)) + u'.'; }

// A descriptor closed however the scope ends.
class Descriptor {
public:
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const noexcept { return fd_; }
    // Closes it now, reporting the error that close may give.
    int Close() noexcept {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

void WriteAll(int fd, QByteArrayView bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.data() + done, static_cast<std::size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw errno;
        done += written;
    }
}

mode_t NewFileMode(bool secret) {
    if (secret) return 0600;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

QString ReadTextFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0)
        throw TextFileError(Message(app::TextFileFault::kNotOpened, path), SystemReason(errno));
    // A folder, a device or a FIFO, which could block or never end.
    if (!S_ISREG(status.st_mode)) throw TextFileError(Message(app::TextFileFault::kNotAFile, path));
    if (status.st_size > app::kMaxTextFileBytes) throw TextFileError(Message(app::TextFileFault::kTooLarge, path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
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
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray temporary = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                             QStringLiteral(".varnel-XXXXXX"));
    const auto fail = [&path](int error) {
        return TextFileError(Message(app::TextFileFault::kNotSaved, path), SystemReason(error));
    };
    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    // mkstemp makes the file 0600: nobody else can open it while the text goes in.
    Descriptor fd(::mkstemp(temporary.data()));
    if (fd.get() < 0) throw fail(errno);
    bool renamed = false;
    const ScopeGuard removeTemporary([&]() noexcept {
        if (!renamed) ::unlink(temporary.constData());
    });
    try {
        WriteAll(fd.get(), utf8);
    } catch (int error) {
        throw fail(error);
    }
    const mode_t mode = exists ? (existing.st_mode & 07777) : NewFileMode(secret);
    if (::fchmod(fd.get(), mode) != 0 || ::fsync(fd.get()) != 0 || fd.Close() != 0) throw fail(errno);
    if (::rename(temporary.constData(), target.constData()) != 0) throw fail(errno);
    renamed = true;
}

}  // namespace varnel::qt
