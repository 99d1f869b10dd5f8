// Files in and out of the text area: a text file dropped on it or opened
// (Ctrl+O) replaces the text with the file's UTF-8 text as one Undo step, or
// changes nothing and says why; "Save as…" (Ctrl+S) writes the text as UTF-8
// by the rules of replacing a file (through a link to its file, never into
// a file the user may not write), a decrypted text with a mode no wider
// than 0600 unless the file exists.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextDocument>
#include <QUrl>
#include <QtTest>

#include <chrono>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "qt/appinfo.h"
#include "qt/mainform.h"
#include "window_driver.h"

using namespace Qt::Literals::StringLiterals;

namespace {

unsigned ModeOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return 0;
    return status.st_mode & 07777U;
}

}  // namespace

class FilesTest : public QObject, varnel::test::WindowDriver {
    Q_OBJECT

private:
    QTemporaryDir dir;

    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }

    // Drops the URLs on the text area as a file manager does, with their
    // addresses as text beside them.
    bool Drop(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        data.setText(urls.front().toString());
        QWidget* target = Memo()->viewport();
        const QPoint at(20, 20);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }

    QAction* MenuItem(QMenu& menu, const QString& text) {
        for (QAction* action : menu.actions())
            if (action->text() == text) return action;
        return nullptr;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // The user's settings folder, where Qt's file dialog would keep its history.
        QVERIFY(QDir(dir.path()).mkpath(u"config"_s));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(u"config"_s)));
        varnel::qt::DescribeApplication();
    }

    void init() { QVERIFY(Open()); }

    void cleanup() { QVERIFY(Close()); }

    void droppedOrOpenedFileReplacesTheText_data() {
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        for (const bool drop : {true, false}) {
            const char* how = drop ? "dropped" : "opened";
            QTest::addRow("%s, Thai and an empty line", how) << drop << "สวัสดี\n\nline 3\n"_ba << u"สวัสดี\n\nline 3\n"_s;
            QTest::addRow("%s, CR LF", how) << drop << "a\r\nb"_ba << u"a\nb"_s;
            QTest::addRow("%s, byte order mark", how) << drop << "\xEF\xBB\xBFtext"_ba << u"text"_s;
            QTest::addRow("%s, empty", how) << drop << QByteArray() << QString();
        }
    }

    void droppedOrOpenedFileReplacesTheText() {
        QFETCH(bool, drop);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const QString path = Write(u"in.txt"_s, bytes);
        SetText(u"before"_s);
        if (drop)
            QVERIFY(Drop({QUrl::fromLocalFile(path)}));
        else
            form->OpenFile(path);
        QVERIFY(NoBoxes());
        QCOMPARE(Text(), text);
        Memo()->undo();
        QCOMPARE(Text(), u"before"_s);
    }

    void unreadableFileChangesNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("Latin-1, not UTF-8")
            << u"latin1.txt"_s << "caf\xE9"_ba << u"\u201Clatin1.txt\u201D is not UTF-8 text."_s;
        QTest::newRow("a NUL byte") << u"binary.dat"_s << "ab\0cd"_ba << u"\u201Cbinary.dat\u201D is not UTF-8 text."_s;
        QTest::newRow("no such file") << u"missing.txt"_s << QByteArray()
                                      << u"\u201Cmissing.txt\u201D could not be opened."_s;
        QTest::newRow("a folder") << u"folder"_s << QByteArray() << u"\u201Cfolder\u201D is not a file."_s;
        QTest::newRow("a FIFO") << u"fifo"_s << QByteArray() << u"\u201Cfifo\u201D is not a file."_s;
    }

    void unreadableFileChangesNothing() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QString path = dir.filePath(name);
        if (name == u"folder"_s)
            QVERIFY(QDir(dir.path()).mkpath(name));
        else if (name == u"fifo"_s)
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 || errno == EEXIST);
        else if (name != u"missing.txt"_s)
            path = Write(name, bytes);
        SetText(u"before"_s);
        QVERIFY(Drop({QUrl::fromLocalFile(path)}));
        QCOMPARE(boxes->errors.size(), std::size_t{1});
        QCOMPARE(boxes->errors[0].caption, u"Varnel"_s);
        QCOMPARE(boxes->errors[0].text, message);
        QCOMPARE(boxes->errors[0].informative, u"The text was not changed."_s);
        QCOMPARE(Text(), u"before"_s);
        QVERIFY(!Memo()->document()->isUndoAvailable());
    }

    // A FIFO put in a file's place between a look at its path and its
    // opening (the preloaded swap_on_stat plays the other process) hung
    // the window in the open: the file is opened first, then looked at.
    void openReadsTheFileItLooksAt() {
        if (!qEnvironmentVariable("LD_PRELOAD").contains(u"swap_on_stat"_s))
            QSKIP("needs the preloaded swap_on_stat library (ctest runs it so)");
        const QString path = Write(u"swapped.txt"_s, "the file's text"_ba);
        const QByteArray name = QFile::encodeName(path);
        QVERIFY(::mkfifo((name + ".fifo").constData(), 0600) == 0);
        qputenv("VARNEL_SWAP_ON_STAT", name);
        // Lets a window stuck in the FIFO's open go on after a while, so
        // that the test fails rather than hangs.
        std::thread release([name] {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        });
        form->OpenFile(path);
        qunsetenv("VARNEL_SWAP_ON_STAT");
        release.join();
        QVERIFY(NoBoxes());
        QCOMPARE(Text(), u"the file's text"_s);
    }

    void contextMenuOpensAndSaves() {
        const std::unique_ptr<QMenu> context = form->CreateTextContextMenu();
        QAction* open = MenuItem(*context, u"Open\u2026"_s);
        QAction* save = MenuItem(*context, u"Save as\u2026"_s);
        QVERIFY(open != nullptr);
        QVERIFY(save != nullptr);
        QCOMPARE(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
        QCOMPARE(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    }

    // Open… and Save as… leave no trace: Qt's dialog keeps the folders
    // visited in the user's settings unless the program stops it.
    void fileDialogsStoreNothing() {
        const std::unique_ptr<QMenu> context = form->CreateTextContextMenu();
        for (const QString& item : {u"Open\u2026"_s, u"Save as\u2026"_s}) {
            QTimer closer;
            connect(&closer, &QTimer::timeout, [] {
                if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                    dialog->setDirectory(QDir::tempPath());
                    dialog->reject();
                }
            });
            closer.start(20);
            MenuItem(*context, item)->trigger();
        }
        QCOMPARE(QDir(dir.filePath(u"config"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void saveWritesUtf8WithTheRightMode_data() {
        QTest::addColumn<bool>("decrypted");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<unsigned>("mode");  // 0: as the umask leaves a new file
        QTest::newRow("decrypted, new file") << true << false << 0600u;
        QTest::newRow("decrypted, existing file keeps its mode") << true << true << 0640u;
        QTest::newRow("ciphertext, new file") << false << false << 0u;
        QTest::newRow("ciphertext, existing file keeps its mode") << false << true << 0640u;
    }

    void saveWritesUtf8WithTheRightMode() {
        QFETCH(bool, decrypted);
        QFETCH(bool, exists);
        QFETCH(unsigned, mode);
        const QString path = dir.filePath(u"out-%1-%2.txt"_s.arg(decrypted).arg(exists));
        QFile::remove(path);
        if (exists) {
            Write(QFileInfo(path).fileName(), "old contents that are longer than the new"_ba);
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        }
        const QString plain = u"สวัสดี\n\nline\u00A03"_s;
        SetKey(u"key"_s);
        SetText(plain);
        Encrypt();
        if (decrypted) Decrypt();
        QVERIFY(NoBoxes());
        const QString saved = Text();

        form->SaveFile(path);
        QVERIFY(NoBoxes());
        QCOMPARE(QString::fromUtf8(Read(path)), saved);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        QCOMPARE(ModeOf(path), mode != 0 ? mode : (0666u & ~unsigned(mask)));
        // No temporary file stays behind.
        QCOMPARE(QDir(dir.path())
                     .entryList({u"*out-%1-%2*"_s.arg(decrypted).arg(exists)}, QDir::Files | QDir::Hidden)
                     .size(),
                 1);
    }

    // The file that a link leads to gets the text, as varnel-cli -o writes
    // through a link; the link stays a link.
    void saveThroughALinkReplacesTheFileItLeadsTo() {
        QVERIFY(QDir(dir.path()).mkpath(u"real"_s));
        const QString target = Write(u"real/notes.txt"_s, "old text\n"_ba);
        const QString link = dir.filePath(u"link.txt"_s);
        QVERIFY(::symlink("real/notes.txt", QFile::encodeName(link).constData()) == 0);
        SetText(u"new text"_s);
        form->SaveFile(link);
        QVERIFY(NoBoxes());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(Read(target), "new text"_ba);
    }

    // Another user's file in a folder that the user may write: refused, as
    // the shell's `>` refuses it, where the window once made it the user's.
    // The window saves in a child process run as an ordinary user.
    void saveRefusesAFileTheUserMayNotWrite() {
        if (::geteuid() != 0) QSKIP("needs root to play an ordinary user beside another");
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        QVERIFY(QDir(dir.path()).mkpath(u"shared"_s));
        QVERIFY(::chmod(QFile::encodeName(dir.filePath(u"shared"_s)).constData(), 0777) == 0);
        const QString path = Write(u"shared/roots.txt"_s, "kept\n"_ba);
        SetText(u"new text"_s);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(4545) != 0 || ::setuid(4545) != 0) ::_exit(2);
            form->SaveFile(path);
            const bool refused =
                boxes->errors.size() == 1 && boxes->errors[0].informative == u"You may not write to it."_s;
            ::_exit(refused ? 0 : 1);
        }
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(Read(path), "kept\n"_ba);
        struct stat owner {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &owner) == 0);
        QCOMPARE(owner.st_uid, uid_t{0});
    }

    void failedSaveLeavesTheFileAsItWas() {
        const QString path = dir.filePath(u"no-such-folder/out.txt"_s);
        SetText(u"text"_s);
        form->SaveFile(path);
        QCOMPARE(boxes->errors.size(), std::size_t{1});
        QCOMPARE(boxes->errors[0].text, u"\u201Cout.txt\u201D could not be saved."_s);
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(FilesTest)
#include "files_test.moc"
