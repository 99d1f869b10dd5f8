// The window's commands on a text area of 100,000 lines of 60 characters
// (about 6 MB), beside the two parts they cannot do without:
//   Engine/<command>       the command logic alone (RunCommand on the bytes)
//   Replacement/<command>  the text area's own cost: the whole text replaced by
//                          the result in one edit block, as the command does it
//   Command/<command>      the whole command through the window, from reading
//                          the text area to the replaced text, its progress
//                          dialog held off (as for a command under half a second)
//   CommandWithProgress/<command>  the same with the progress dialog shown from
//                          the start, as on a slower machine or a larger text
// Encrypt works on the plaintext, Decrypt on its ciphertext. Every benchmark
// also reports memory: the process with the text loaded (loaded_MB), the peak
// during the step (peak_MB), their ratio (peak_ratio), and the same ratio over
// the text's own share, the memory of the process with an empty text area
// taken off both (text_peak_ratio).
//
// Times are the process's processor time, which other work on a shared
// machine does not inflate; everything runs on the one GUI thread. After the
// run a summary prints, for each command, its time over the sum of engine and
// replacement, and its peak memory over the memory with the text loaded.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qt/appinfo.h"
#include "cipher/blowfish.h"
#include "platform/qt/codepage.h"
#include "commands/commands.h"
#include "qt/heapsettings.h"
#include "qt/mainform.h"
#include "qt/messageboxes.h"
#include "process_memory.h"
#include "window_texts.h"

using namespace Qt::Literals::StringLiterals;
using varnel::app::CommandKind;

namespace varnel::bench {
namespace {

constexpr std::size_t kLines = 100'000;
constexpr std::size_t kLineLength = 60;
constexpr double kTimeTarget = 1.25;
constexpr double kMemoryTarget = 2.5;

// Boxes that nobody answers: any box is a failed run.
class CountingBoxes final : public qt::MessageBoxes {
public:
    void ShowError(QWidget*, const qt::BoxText& box) override { Record(box); }
    bool Confirm(QWidget*, const qt::BoxText& box, const QString&) override {
        Record(box);
        return false;
    }
    std::size_t shown = 0;
    std::string last;

private:
    void Record(const qt::BoxText& box) {
        ++shown;
        last = (box.text + u' ' + box.informative).toStdString();
    }
};

std::u16string_view View(QStringView text) { return {text.utf16(), static_cast<std::size_t>(text.size())}; }

// The window's first code page, Thai (874), made once.
const qt::QtCodePage& CodePage874() {
    static const qt::QtCodePage codePage(874);
    return codePage;
}

std::string Bytes874(const QString& text) {
    std::string bytes;
    CodePage874().Encode(View(text), bytes);
    return bytes;
}

QString FromBytes874(std::string_view bytes) {
    std::u16string text;
    CodePage874().Decode(bytes, text);
    return QString::fromStdU16String(text);
}

// The window, its key and the two texts, made once for every benchmark.
struct Fixture {
    Fixture() {
        form.show();
        auto counting = std::make_unique<CountingBoxes>();
        boxes = counting.get();
        form.SetMessageBoxes(std::move(counting));
        form.findChild<QLineEdit*>(u"Edit"_s)->setText(key);

        plainText = MakeUniformText(kLines, kLineLength);
        plainBytes = Bytes874(plainText);
        TBlowfish cipher;
        cipher.SetCipherMode(TCipherMode::CBC);
        cipherBytes = app::RunCommand(cipher, CommandKind::Encrypt, Bytes874(key), plainBytes, codePage).text;
        cipherText = FromBytes874(cipherBytes);
    }

    QPlainTextEdit& Memo() { return *form.findChild<QPlainTextEdit*>(u"Memo"_s); }
    const QString& Input(CommandKind kind) const { return kind == CommandKind::Encrypt ? plainText : cipherText; }
    const QString& Output(CommandKind kind) const { return kind == CommandKind::Encrypt ? cipherText : plainText; }
    const std::string& InputBytes(CommandKind kind) const {
        return kind == CommandKind::Encrypt ? plainBytes : cipherBytes;
    }

    varnel::qt::MainWindow form;
    const qt::QtCodePage codePage{874};
    CountingBoxes* boxes = nullptr;  // owned by the form
    const QString key = u"กุญแจลับ-Varnel7"_s;
    QString plainText, cipherText;
    std::string plainBytes, cipherBytes;
};

// Made at first use, and let go before the application object.
std::unique_ptr<Fixture> fixture;

Fixture& Data() {
    if (!fixture) fixture = std::make_unique<Fixture>();
    return *fixture;
}

// The text area as it is after the text has been typed or pasted: laid out
// and painted, no edit to undo.
void Load(QPlainTextEdit& memo, const QString& text) {
    memo.setPlainText(text);
    QCoreApplication::processEvents();
}

// Memory around one step, measured with the timer paused; keeps the
// iteration with the highest ratio.
class MemoryProbe {
public:
    // Before the text is loaded: the process with an empty text area.
    void Empty(QPlainTextEdit& memo) {
        Load(memo, QString());
        ReturnFreedMemory();
        current_.empty = ResidentBytes();
    }
    // With the text loaded, just before the step; starts the peak afresh.
    void Loaded() {
        ReturnFreedMemory();
        current_.loaded = ResidentBytes();
        ResetPeakResident();
    }
    void After() {
        current_.peak = PeakResidentBytes();
        if (current_.Ratio() > worst_.Ratio()) worst_ = current_;
    }
    void Report(benchmark::State& state) const {
        state.counters["empty_MB"] = Megabytes(worst_.empty);
        state.counters["loaded_MB"] = Megabytes(worst_.loaded);
        state.counters["peak_MB"] = Megabytes(worst_.peak);
        state.counters["peak_ratio"] = worst_.Ratio();
        state.counters["text_peak_ratio"] =
            static_cast<double>(worst_.peak - worst_.empty) / static_cast<double>(worst_.loaded - worst_.empty);
    }

private:
    struct Sizes {
        std::size_t empty = 0, loaded = 1, peak = 0;
        double Ratio() const { return static_cast<double>(peak) / static_cast<double>(loaded); }
    };
    Sizes current_, worst_;
};

void Engine(benchmark::State& state, CommandKind kind) {
    Fixture& data = Data();
    const std::string key = Bytes874(data.key);
    TBlowfish cipher;
    cipher.SetCipherMode(TCipherMode::CBC);
    for (auto _ : state) {
        app::CommandOutcome outcome = app::RunCommand(cipher, kind, key, data.InputBytes(kind), data.codePage);
        benchmark::DoNotOptimize(outcome.text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.InputBytes(kind).size()));
}

// What the window does to put a command's result in place.
void ReplaceAsTheCommandDoes(QPlainTextEdit& memo, const QString& text) {
    QTextCursor cursor(memo.document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    memo.moveCursor(QTextCursor::Start);
}

// Runs step on the loaded input of kind once per iteration, timed, and checks
// that it left the output of kind in the text area.
template <typename Step>
void OnTheTextArea(benchmark::State& state, CommandKind kind, Step step) {
    Fixture& data = Data();
    QPlainTextEdit& memo = data.Memo();
    MemoryProbe memory;
    for (auto _ : state) {
        state.PauseTiming();
        memory.Empty(memo);
        Load(memo, data.Input(kind));
        memory.Loaded();
        state.ResumeTiming();

        step(memo);

        state.PauseTiming();
        memory.After();
        const bool right = memo.document()->characterCount() == data.Output(kind).size() + 1;
        state.ResumeTiming();
        if (data.boxes->shown != 0) state.SkipWithError(("a box: " + data.boxes->last).c_str());
        if (!right) state.SkipWithError("the text area does not hold the expected result");
    }
    if (memo.toPlainText() != data.Output(kind)) state.SkipWithError("the text area does not hold the expected result");
    Load(memo, QString());
    memory.Report(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.InputBytes(kind).size()));
}

void Replacement(benchmark::State& state, CommandKind kind) {
    const QString& output = Data().Output(kind);
    OnTheTextArea(state, kind, [&output](QPlainTextEdit& memo) { ReplaceAsTheCommandDoes(memo, output); });
}

void RunCommandOnTheWindow(benchmark::State& state, CommandKind kind, std::chrono::milliseconds progressDelay) {
    varnel::qt::MainWindow& form = Data().form;
    form.SetProgressDelay(progressDelay);
    OnTheTextArea(state, kind, [&form, kind](QPlainTextEdit&) {
        kind == CommandKind::Encrypt ? form.EncryptClick() : form.DecryptClick();
    });
}

void Command(benchmark::State& state, CommandKind kind) { RunCommandOnTheWindow(state, kind, std::chrono::hours(1)); }

void CommandWithProgress(benchmark::State& state, CommandKind kind) {
    RunCommandOnTheWindow(state, kind, std::chrono::milliseconds(0));
}

// The wrong-key check alone: every decrypted line of the text judged in a
// code page, as Decrypt judges it. A single-byte code page looks each byte
// up in a table; UTF-8 converts the line both ways.
void WrongKeyCheck(benchmark::State& state, unsigned codePageNumber) {
    const qt::QtCodePage codePage(codePageNumber);
    std::string bytes;
    codePage.Encode(View(Data().plainText), bytes);
    std::vector<std::string_view> lines;
    for (std::string_view rest = bytes; !rest.empty();) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        lines.push_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    for (auto _ : state) {
        std::size_t text = 0;
        for (const std::string_view line : lines) text += codePage.IsText(line) ? 1 : 0;
        if (text != lines.size()) state.SkipWithError("a line of the text is not text");
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}

constexpr std::array kKinds = {CommandKind::Encrypt, CommandKind::Decrypt};

const char* KindName(CommandKind kind) { return kind == CommandKind::Encrypt ? "Encrypt" : "Decrypt"; }

void RegisterAll() {
    using Benchmark = void (*)(benchmark::State&, CommandKind);
    const std::array<std::pair<const char*, Benchmark>, 4> steps = {{{"Engine", Engine},
                                                                     {"Replacement", Replacement},
                                                                     {"Command", Command},
                                                                     {"CommandWithProgress", CommandWithProgress}}};
    for (const CommandKind kind : kKinds)
        for (const auto& [step, function] : steps)
            benchmark::RegisterBenchmark((std::string(step) + '/' + KindName(kind)).c_str(), function, kind)
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime();
    for (const unsigned codePage : {874u, 65001u})
        benchmark::RegisterBenchmark(("WrongKeyCheck/" + std::to_string(codePage)).c_str(), WrongKeyCheck, codePage)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
}

// The console output as usual, and each run kept for the summary.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Single runs, or the medians of repetitions when only those are reported.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred) continue;
            Result& result = results_[run.run_name.function_name];
            result.milliseconds.push_back(run.GetAdjustedCPUTime());
            for (const char* counter : {"peak_ratio", "text_peak_ratio", "peak_MB", "loaded_MB", "empty_MB"})
                if (auto it = run.counters.find(counter); it != run.counters.end())
                    result.counters[counter] = std::max(result.counters[counter], it->second.value);
        }
    }

    // The median processor time of a benchmark over its repetitions, or 0
    // when it did not run.
    double Milliseconds(const std::string& name) const {
        const auto it = results_.find(name);
        if (it == results_.end()) return 0;
        std::vector<double> times = it->second.milliseconds;
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        return times[times.size() / 2];
    }
    // The worst value of a counter over the repetitions.
    double Counter(const std::string& name, const char* counter) const {
        const auto it = results_.find(name);
        if (it == results_.end()) return 0;
        const auto value = it->second.counters.find(counter);
        return value == it->second.counters.end() ? 0 : value->second;
    }

private:
    struct Result {
        std::vector<double> milliseconds;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Result> results_;
};

const char* Verdict(double value, double target) { return value <= target ? "ok" : "MISSED"; }

void PrintSummary(const CollectingReporter& results) {
    std::printf("\nProcessor time: command / (engine + replacement), target <= %.2f\n", kTimeTarget);
    for (const CommandKind kind : kKinds) {
        const std::string name = KindName(kind);
        const double engine = results.Milliseconds("Engine/" + name);
        const double replacement = results.Milliseconds("Replacement/" + name);
        if (engine == 0 || replacement == 0) continue;
        for (const char* step : {"Command/", "CommandWithProgress/"}) {
            const double command = results.Milliseconds(step + name);
            if (command == 0) continue;
            const double ratio = command / (engine + replacement);
            std::printf("  %-28s %8.1f ms / (%7.1f ms + %7.1f ms) = %.2f  %s\n", (step + name).c_str(), command, engine,
                        replacement, ratio, Verdict(ratio, kTimeTarget));
        }
    }
    std::printf("Memory: peak during the step / process with the text loaded, target <= %.2f for a command\n",
                kMemoryTarget);
    for (const CommandKind kind : kKinds) {
        for (const char* step : {"Replacement/", "Command/", "CommandWithProgress/"}) {
            const std::string name = step + std::string(KindName(kind));
            const double ratio = results.Counter(name, "peak_ratio");
            if (ratio == 0) continue;
            std::printf("  %-28s %6.1f MB / %6.1f MB = %.2f  (over %.1f MB with an empty text area: %.2f)  %s\n",
                        name.c_str(), results.Counter(name, "peak_MB"), results.Counter(name, "loaded_MB"), ratio,
                        results.Counter(name, "empty_MB"), results.Counter(name, "text_peak_ratio"),
                        name.starts_with("Command") ? Verdict(ratio, kMemoryTarget) : "");
        }
    }
}

}  // namespace
}  // namespace varnel::bench

int main(int argc, char* argv[]) {
    // As the program starts; no display needed: the window is drawn off screen.
    varnel::qt::ReleaseLargeBuffersPromptly();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    varnel::qt::DescribeApplication();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    varnel::bench::RegisterAll();
    varnel::bench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    varnel::bench::fixture.reset();
    varnel::bench::PrintSummary(reporter);
    return 0;
}
