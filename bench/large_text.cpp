// A very large text through the window, off screen: about 50 MB of Thai and
// Latin lines, ten of them 1 MiB long and many empty, put into the text area,
// encrypted, decrypted, and checked to have come back byte for byte. Prints
// the time of each step and the process's memory: resident after each step
// and the peak during it (VmHWM).
//
//   large_text_scenario [megabytes]     (default 50)

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "qt/appinfo.h"
#include "platform/qt/codepage.h"
#include "qt/heapsettings.h"
#include "qt/mainform.h"
#include "qt/messageboxes.h"
#include "process_memory.h"
#include "window_texts.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Any box ends the scenario: nothing here should fail or look suspect.
class FailingBoxes final : public varnel::qt::MessageBoxes {
public:
    void ShowError(QWidget*, const varnel::qt::BoxText& box) override { Fail(box); }
    bool Confirm(QWidget*, const varnel::qt::BoxText& box, const QString&) override {
        Fail(box);
        return false;
    }

private:
    [[noreturn]] static void Fail(const varnel::qt::BoxText& box) {
        std::fprintf(stderr, "unexpected box: %s %s\n", qPrintable(box.text), qPrintable(box.informative));
        std::exit(1);
    }
};

QString RawText(const QPlainTextEdit& memo) {
    QString text = memo.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

double ProcessorMs() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Runs one step and lets the window lay out and paint what it changed; prints
// the time (on a shared machine the processor time is the steadier figure)
// and the memory before, at the peak and after.
void Step(const char* name, const std::function<void()>& step) {
    using namespace varnel::bench;
    ReturnFreedMemory();
    const std::size_t before = ResidentBytes();
    ResetPeakResident();
    QElapsedTimer clock;
    clock.start();
    const double processorStart = ProcessorMs();
    step();
    QCoreApplication::processEvents();
    std::printf("%-26s %8lld ms %8.0f ms %10.1f MB %9.1f MB %9.1f MB\n", name, static_cast<long long>(clock.elapsed()),
                ProcessorMs() - processorStart, Megabytes(before), Megabytes(PeakResidentBytes()),
                Megabytes(ResidentBytes()));
    std::fflush(stdout);
}

int Run(std::size_t megabytes) {
    using namespace varnel::bench;
    varnel::qt::MainWindow form;
    form.SetMessageBoxes(std::make_unique<FailingBoxes>());
    form.show();
    auto& memo = *form.findChild<QPlainTextEdit*>(u"Memo"_s);
    form.findChild<QLineEdit*>(u"Edit"_s)->setText(u"กุญแจลับ-Varnel7"_s);
    QCoreApplication::processEvents();

    std::printf("%-26s %11s %11s %13s %12s %12s\n", "step", "time", "processor", "memory before", "peak", "after");
    QString text;
    Step("make the text", [&] { text = MakeLargeText(megabytes << 20); });
    std::printf("  %lld characters (bytes in code page 874), %d lines\n", static_cast<long long>(text.size()),
                static_cast<int>(text.count(u'\n')) + 1);
    Step("put it into the text area", [&] { memo.setPlainText(text); });
    Step("Encrypt", [&] { form.EncryptClick(); });
    const qsizetype cipherSize = memo.document()->characterCount() - 1;
    Step("Decrypt", [&] { form.DecryptClick(); });

    bool same = false;
    Step("compare", [&] { same = RawText(memo) == text; });
    std::printf("ciphertext: %lld characters; the text came back %s\n", static_cast<long long>(cipherSize),
                same ? "byte for byte" : "CHANGED");
    return same ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    varnel::qt::ReleaseLargeBuffersPromptly();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    try {
        varnel::qt::DescribeApplication();
        return Run(argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 50);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "large_text_scenario: %s\n", error.what());
        return 1;
    }
}
