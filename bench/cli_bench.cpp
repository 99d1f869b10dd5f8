// varnel-cli on a text of 100 MB in lines of 60 characters, the real
// executable run as a child process, beside the engine alone on the same
// bytes:
//   Engine/<command>/<text>          the cipher in the command's setup (CBC,
//                                    smEncode, the IV text), one EncryptString
//                                    or DecryptString per line into one text,
//                                    on the code page bytes held in memory
//   Cli/<command>/<text>/<output>    varnel-cli reading the page-cached file
//                                    and writing to "-o" a file ("file"), to
//                                    standard output on /dev/null ("null") or
//                                    on a file ("stdout-file")
// <text> is "mixed", Thai and Latin words (a Thai character takes three bytes
// of UTF-8 and one of the code page), or "ascii". Decrypt reads the
// ciphertext of the same text. Times are wall-clock, and processor time
// (the child's user and system time for the Cli rows) as cpu_ms, the steadier
// figure on a shared machine; the Cli rows also report
// the child's peak resident memory (wait4's ru_maxrss) as peak_MB and over
// the size of its input file as peak_ratio. Every output file is checked
// against the expected text after its run, outside the timing.
//
//   Peer/<command>/mixed             openssl enc -bf-cbc, as a child, on the
//                                    mixed text's code page bytes as one
//                                    binary file (decrypt: on its own
//                                    ciphertext of them), to a file
//   Large/<command>/mixed/<output>   with --large: varnel-cli on 300 MB of
//                                    the mixed text, for its peak memory
//                                    ("file" and "stdout-file")
//   LongLine/<command>/<output>      varnel-cli on one line of 100 MB
//                                    (ASCII words; decrypt: its ciphertext
//                                    line, 133 MB), for its peak memory over
//                                    the line's size ("file", "stdout-file")
//
// After the run a summary prints, for every Cli row, its wall and processor
// time over the engine's on the same text and command (target 1.3) and its
// peak over its input's size (target 3); varnel-cli's "-o" processor time
// over openssl's (targets: decrypt 0.5, encrypt 1.3); and the Large rows'
// peaks (target: below 64 MB); the LongLine rows' peaks over their line
// (target 2.5: the line, its result and a constant).
//
//   cli_bench [--large] [--benchmark options]; VARNEL_BENCH_DIR chooses
//   where the text files go (default: the system's temporary folder).

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/blowfish.h"
#include "commands/commands.h"
#include "commands/lines.h"
#include "platform/qt/codepage.h"
#include "window_texts.h"

extern char** environ;

namespace varnel::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kTextBytes = 100'000'000;
constexpr std::size_t kLineLength = 60;
constexpr std::size_t kPoolLines = 4096;  // distinct lines, repeated to the size
constexpr std::string_view kKey = "a key of the bench";
constexpr std::size_t kLargeTextBytes = 300'000'000;
constexpr double kTimeTarget = 1.3;
constexpr double kMemoryTarget = 3.0;
constexpr double kLargePeakTarget = 64e6;
constexpr double kLongLinePeakTarget = 2.5;
// varnel-cli's "-o" processor time over openssl's on the same cipher work.
constexpr double kPeerDecryptTarget = 0.5;
constexpr double kPeerEncryptTarget = 1.3;
// openssl's key and IV (its Blowfish takes 16 bytes of key): any will do.
constexpr const char* kPeerKeyHex = "61206b6579206f66207468652062656e";
constexpr const char* kPeerIvHex = "506c756d20476172";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// Printable ASCII words of 1 to 8 letters, lines of exactly length characters.
std::vector<QString> AsciiLines(std::size_t count, std::size_t length) {
    std::vector<QString> lines;
    unsigned state = 12345;
    const auto next = [&state](unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    for (std::size_t i = 0; i < count; ++i) {
        QString line;
        while (static_cast<std::size_t>(line.size()) < length) {
            if (!line.isEmpty()) line += u' ';
            const unsigned word = 1 + next(8);
            for (unsigned j = 0; j < word; ++j) line += QChar(u'a' + next(26));
        }
        line.truncate(static_cast<qsizetype>(length));
        lines.push_back(line);
    }
    return lines;
}

std::vector<QString> MixedLines(std::size_t count, std::size_t length) {
    const QStringList lines = MakeUniformText(count, length).split(u'\n');
    return {lines.begin(), lines.end()};
}

// One text of the benchmark: its UTF-8 file, the code page bytes that the
// engine gets, the ciphertext (file and lines), all of about kTextBytes.
struct BenchText {
    fs::path plainFile;
    fs::path cipherFile;
    fs::path codePageFile;     // codePageText, for openssl
    std::string codePageText;  // the lines in code page 874, "\n" after each
    std::string cipherText;
    std::size_t plainBytes = 0;
};

BenchText MakeText(const fs::path& folder, const std::string& name, const std::vector<QString>& pool) {
    const qt::QtCodePage codePage(874);
    std::vector<std::string> utf8(pool.size()), bytes(pool.size());
    for (std::size_t i = 0; i < pool.size(); ++i) {
        utf8[i] = pool[i].toStdString() + '\n';
        const std::u16string wide(reinterpret_cast<const char16_t*>(pool[i].utf16()),
                                  static_cast<std::size_t>(pool[i].size()));
        if (codePage.Encode(wide, bytes[i])) throw std::logic_error("a bench line outside the code page");
        bytes[i] += '\n';
    }
    BenchText text;
    std::string plain;
    for (std::size_t i = 0; plain.size() < kTextBytes; ++i) {
        plain += utf8[i % pool.size()];
        text.codePageText += bytes[i % pool.size()];
    }
    text.plainBytes = plain.size();
    text.plainFile = folder / (name + ".txt");
    text.cipherFile = folder / (name + ".enc");
    WriteFile(text.plainFile, plain);
    text.codePageFile = folder / (name + ".cp874");
    WriteFile(text.codePageFile, text.codePageText);
    TBlowfish cipher;
    app::CommandChain chain(cipher, app::CommandKind::Encrypt, kKey, codePage);
    chain.Convert(text.codePageText, text.cipherText);
    WriteFile(text.cipherFile, text.cipherText);
    return text;
}

// The files live in a folder of their own, removed at the end.
struct Texts {
    fs::path folder;
    fs::path keyFile;
    std::map<std::string, BenchText> texts;

    Texts() {
        const char* base = std::getenv("VARNEL_BENCH_DIR");
        folder = fs::path(base ? base : fs::temp_directory_path().string()) /
                 ("varnel-cli-bench-" + std::to_string(getpid()));
        fs::create_directories(folder);
        keyFile = folder / "key";
        WriteFile(keyFile, std::string(kKey) + '\n');
        fs::permissions(keyFile, fs::perms::owner_read | fs::perms::owner_write);  // or varnel-cli warns
        texts.emplace("mixed", MakeText(folder, "mixed", MixedLines(kPoolLines, kLineLength)));
        texts.emplace("ascii", MakeText(folder, "ascii", AsciiLines(kPoolLines, kLineLength)));
    }
    ~Texts() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    Texts(const Texts&) = delete;
    Texts& operator=(const Texts&) = delete;
};

Texts& TheTexts() {
    static Texts texts;
    return texts;
}

double ProcessorSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The engine alone: the command's setup of the cipher, one call per line on
// the lines' bytes, the results appended to one text reserved up front.
void Engine(benchmark::State& state, app::CommandKind kind, const std::string& name) {
    const BenchText& text = TheTexts().texts.at(name);
    const bool encrypt = kind == app::CommandKind::Encrypt;
    std::vector<std::string_view> lines;
    for (std::string_view rest = encrypt ? text.codePageText : text.cipherText; !rest.empty();)
        lines.push_back(app::TakeLine(rest).content);
    // Its pages touched before the timing, as the command's reused buffers
    // are after its first piece: the kernel's cost of fresh pages is no work
    // of the engine's.
    std::string result(std::max(text.codePageText.size(), text.cipherText.size()), '\0');
    std::string converted;
    double cpuSeconds = 0;
    for (auto _ : state) {
        TBlowfish cipher;
        cipher.SetCipherMode(TCipherMode::CBC);
        cipher.SetStringMode(TStringMode::smEncode);
        cipher.SetIV(app::kIVText);
        cipher.SetKey(kKey);
        const auto start = Clock::now();
        const double cpuStart = ProcessorSeconds();
        result.clear();
        for (const std::string_view line : lines) {
            if (encrypt)
                cipher.EncryptString(line, converted);
            else
                cipher.DecryptString(line, converted);
            result += converted;
            result += '\n';
        }
        benchmark::DoNotOptimize(result.data());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        cpuSeconds += ProcessorSeconds() - cpuStart;
    }
    state.counters["cpu_ms"] = benchmark::Counter(1e3 * cpuSeconds, benchmark::Counter::kAvgIterations);
    if (result != (encrypt ? text.cipherText : text.codePageText)) state.SkipWithError("the engine's result differs");
}

enum class Destination { File, Null, StdoutFile };

// What one run of varnel-cli gave.
struct CliRun {
    int status = -1;        // the exit status, -1 when it did not exit normally
    long peakBytes = 0;     // ru_maxrss
    double seconds = 0;     // wall time from start to exit
    double cpuSeconds = 0;  // user and system time
};

// Starts varnel-cli for the benchmarks from a process forked at the start,
// while the bench is still small: a child's ru_maxrss begins at the peak of
// the memory that it was started from (posix_spawn shares it until exec), so
// started from the bench with its texts it would report the bench's memory.
class Launcher {
public:
    Launcher() {
        int requests[2], replies[2];
        if (pipe(requests) != 0 || pipe(replies) != 0) throw std::runtime_error("cannot make pipes");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("cannot fork");
        if (pid_ == 0) {
            close(requests[1]);
            close(replies[0]);
            Serve(requests[0], replies[1]);
            _exit(0);
        }
        close(requests[0]);
        close(replies[1]);
        requests_ = requests[1];
        replies_ = replies[0];
    }
    ~Launcher() {
        close(requests_);
        close(replies_);
        waitpid(pid_, nullptr, 0);
    }
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // Runs program (a path, or a name looked for on PATH) with arguments,
    // standard input on /dev/null, output and errors on the given files.
    CliRun Run(const std::string& program, const std::vector<std::string>& arguments, const fs::path& stdoutPath,
               const fs::path& stderrPath) {
        std::string request = program + '\0' + stdoutPath.string() + '\0' + stderrPath.string() + '\0';
        for (const std::string& argument : arguments) request += argument + '\0';
        const auto size = static_cast<std::uint32_t>(request.size());
        CliRun run;
        if (!WriteAll(requests_, &size, sizeof size) || !WriteAll(requests_, request.data(), request.size()) ||
            !ReadAll(replies_, &run, sizeof run))
            throw std::runtime_error("the launcher is gone");
        return run;
    }

private:
    static bool WriteAll(int fd, const void* data, std::size_t size) {
        return write(fd, data, size) == static_cast<ssize_t>(size);
    }
    static bool ReadAll(int fd, void* data, std::size_t size) {
        auto* to = static_cast<char*>(data);
        while (size > 0) {
            const ssize_t got = read(fd, to, size);
            if (got <= 0) return false;
            to += got;
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }

    [[noreturn]] static void Serve(int requests, int replies) {
        std::uint32_t size = 0;
        while (ReadAll(requests, &size, sizeof size)) {
            std::string request(size, '\0');
            if (!ReadAll(requests, request.data(), size)) break;
            std::vector<char*> fields;
            for (std::size_t at = 0; at < request.size(); at = request.find('\0', at) + 1)
                fields.push_back(request.data() + at);
            const CliRun run = Spawn(fields[0], fields[1], fields[2], {fields.begin() + 3, fields.end()});
            if (!WriteAll(replies, &run, sizeof run)) break;
        }
        _exit(0);
    }

    static double Seconds(const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    }

    static CliRun Spawn(char* program, const char* stdoutPath, const char* stderrPath, std::vector<char*> arguments) {
        std::vector<char*> argv{program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, stderrPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        CliRun run;
        const auto start = Clock::now();
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, program, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid) return run;
        run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.peakBytes = usage.ru_maxrss * 1024L;
        run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
        return run;
    }

    pid_t pid_ = -1;
    int requests_ = -1;
    int replies_ = -1;
};

Launcher* theLauncher = nullptr;

void Cli(benchmark::State& state, app::CommandKind kind, const std::string& name, Destination destination) {
    const Texts& texts = TheTexts();
    const BenchText& text = texts.texts.at(name);
    const bool encrypt = kind == app::CommandKind::Encrypt;
    const fs::path input = encrypt ? text.plainFile : text.cipherFile;
    const fs::path output = texts.folder / "out";
    std::vector<std::string> arguments = {encrypt ? "encrypt" : "decrypt", "--key-file", texts.keyFile.string()};
    if (destination == Destination::File) arguments.insert(arguments.end(), {"-o", output.string()});
    arguments.push_back(input.string());
    const fs::path stdoutPath = destination == Destination::StdoutFile ? output : fs::path("/dev/null");
    const std::string expected = encrypt ? text.cipherText : ReadFile(text.plainFile);
    benchmark::DoNotOptimize(ReadFile(input).size());  // in the page cache
    long peak = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        std::error_code ignored;
        fs::remove(output, ignored);
        const CliRun run = theLauncher->Run(VARNEL_CLI_PATH, arguments, stdoutPath, texts.folder / "stderr");
        if (run.status != 0) {
            state.SkipWithError(("varnel-cli failed: " + ReadFile(texts.folder / "stderr")).c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakBytes);
        cpuSeconds += run.cpuSeconds;
        state.PauseTiming();
        if (destination != Destination::Null && ReadFile(output) != expected)
            state.SkipWithError("varnel-cli's output differs from the expected text");
        state.ResumeTiming();
    }
    state.counters["cpu_ms"] = benchmark::Counter(1e3 * cpuSeconds, benchmark::Counter::kAvgIterations);
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_ratio"] = static_cast<double>(peak) / static_cast<double>(fs::file_size(input));
}

std::vector<std::string> PeerArguments(bool encrypt, const fs::path& input, const fs::path& output) {
    return {"enc",          encrypt ? "-e" : "-d", "-bf-cbc", "-provider", "legacy", "-provider",    "default",
            "-K",           kPeerKeyHex,           "-iv",     kPeerIvHex,  "-in",    input.string(), "-out",
            output.string()};
}

// openssl on the text's code page bytes; its encryption writes the
// ciphertext that its decryption reads (made first if that row runs alone).
void Peer(benchmark::State& state, app::CommandKind kind, const std::string& name) {
    const Texts& texts = TheTexts();
    const BenchText& text = texts.texts.at(name);
    const bool encrypt = kind == app::CommandKind::Encrypt;
    const fs::path cipherFile = texts.folder / (name + ".bf");
    const fs::path stderrPath = texts.folder / "stderr";
    if (!encrypt && !fs::exists(cipherFile) &&
        theLauncher->Run("openssl", PeerArguments(true, text.codePageFile, cipherFile), "/dev/null", stderrPath)
                .status != 0) {
        state.SkipWithError(("openssl failed: " + ReadFile(stderrPath)).c_str());
        return;
    }
    const fs::path input = encrypt ? text.codePageFile : cipherFile;
    const fs::path output = encrypt ? cipherFile : texts.folder / "out";
    benchmark::DoNotOptimize(ReadFile(input).size());  // in the page cache
    double cpuSeconds = 0;
    for (auto _ : state) {
        const CliRun run = theLauncher->Run("openssl", PeerArguments(encrypt, input, output), "/dev/null", stderrPath);
        if (run.status != 0) {
            state.SkipWithError(("openssl failed: " + ReadFile(stderrPath)).c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        cpuSeconds += run.cpuSeconds;
    }
    if (!encrypt && ReadFile(output) != text.codePageText) state.SkipWithError("openssl's result differs");
    state.counters["cpu_ms"] = benchmark::Counter(1e3 * cpuSeconds, benchmark::Counter::kAvgIterations);
}

// The mixed text at kLargeTextBytes and its ciphertext, written piece by
// piece (the bench need not hold them), made only when a Large row runs.
struct LargeText {
    fs::path plainFile;
    fs::path cipherFile;
};

LargeText MakeLargeText(const fs::path& folder) {
    const qt::QtCodePage codePage(874);
    const std::vector<QString> pool = MixedLines(kPoolLines, kLineLength);
    LargeText text{folder / "large.txt", folder / "large.enc"};
    std::ofstream plain(text.plainFile, std::ios::binary), cipher(text.cipherFile, std::ios::binary);
    TBlowfish blowfish;
    app::CommandChain chain(blowfish, app::CommandKind::Encrypt, kKey, codePage);
    std::string utf8, bytes, encrypted;
    for (std::size_t written = 0, i = 0; written < kLargeTextBytes;) {
        utf8.clear();
        bytes.clear();
        for (; utf8.size() < (1u << 20); ++i) {
            const QString& line = pool[i % pool.size()];
            utf8 += line.toStdString() + '\n';
            std::string lineBytes;
            const std::u16string wide(reinterpret_cast<const char16_t*>(line.utf16()),
                                      static_cast<std::size_t>(line.size()));
            if (codePage.Encode(wide, lineBytes)) throw std::logic_error("a bench line outside the code page");
            bytes += lineBytes + '\n';
        }
        encrypted.clear();
        chain.Convert(bytes, encrypted);
        plain.write(utf8.data(), static_cast<std::streamsize>(utf8.size()));
        cipher.write(encrypted.data(), static_cast<std::streamsize>(encrypted.size()));
        written += utf8.size();
    }
    if (!plain.flush() || !cipher.flush()) throw std::runtime_error("cannot write the large text");
    return text;
}

const LargeText& TheLargeText() {
    static const LargeText text = MakeLargeText(TheTexts().folder);
    return text;
}

// One line of kTextBytes, the ASCII pool's lines joined by blanks, and its
// ciphertext: a line that the program must hold whole.
LargeText MakeLongLine(const fs::path& folder) {
    const std::vector<QString> pool = AsciiLines(kPoolLines, kLineLength);
    std::string plain;
    plain.reserve(kTextBytes + kLineLength + 1);
    for (std::size_t i = 0; plain.size() < kTextBytes; ++i) plain += pool[i % pool.size()].toStdString() + ' ';
    plain.back() = '\n';
    const qt::QtCodePage codePage(874);
    TBlowfish blowfish;
    app::CommandChain chain(blowfish, app::CommandKind::Encrypt, kKey, codePage);
    std::string cipher;
    chain.Convert(plain, cipher);
    LargeText line{folder / "longline.txt", folder / "longline.enc"};
    WriteFile(line.plainFile, plain);
    WriteFile(line.cipherFile, cipher);
    return line;
}

const LargeText& TheLongLine() {
    static const LargeText line = MakeLongLine(TheTexts().folder);
    return line;
}

bool SameFiles(const fs::path& a, const fs::path& b) {
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    std::string one(1 << 20, '\0'), other(1 << 20, '\0');
    for (;;) {
        first.read(one.data(), static_cast<std::streamsize>(one.size()));
        second.read(other.data(), static_cast<std::streamsize>(other.size()));
        if (first.gcount() != second.gcount() || one.compare(0, static_cast<std::size_t>(first.gcount()), other, 0,
                                                             static_cast<std::size_t>(second.gcount())) != 0)
            return false;
        if (first.gcount() == 0) return true;
    }
}

// varnel-cli on the large text or the long line (files gives them), for
// its peak memory.
void Large(benchmark::State& state, app::CommandKind kind, Destination destination, const LargeText& (*files)()) {
    const Texts& texts = TheTexts();
    const LargeText& text = files();
    const bool encrypt = kind == app::CommandKind::Encrypt;
    const fs::path input = encrypt ? text.plainFile : text.cipherFile;
    const fs::path output = texts.folder / "out";
    std::vector<std::string> arguments = {encrypt ? "encrypt" : "decrypt", "--key-file", texts.keyFile.string()};
    if (destination == Destination::File) arguments.insert(arguments.end(), {"-o", output.string()});
    arguments.push_back(input.string());
    long peak = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        std::error_code ignored;
        fs::remove(output, ignored);
        const CliRun run = theLauncher->Run(VARNEL_CLI_PATH, arguments,
                                            destination == Destination::File ? fs::path("/dev/null") : output,
                                            texts.folder / "stderr");
        if (run.status != 0) {
            state.SkipWithError(("varnel-cli failed: " + ReadFile(texts.folder / "stderr")).c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakBytes);
        cpuSeconds += run.cpuSeconds;
    }
    if (!SameFiles(output, encrypt ? text.cipherFile : text.plainFile))
        state.SkipWithError("varnel-cli's output differs from the expected text");
    state.counters["cpu_ms"] = benchmark::Counter(1e3 * cpuSeconds, benchmark::Counter::kAvgIterations);
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["input_MB"] = static_cast<double>(fs::file_size(input)) / 1e6;
    state.counters["peak_ratio"] = static_cast<double>(peak) / static_cast<double>(fs::file_size(input));
}

// The console output, then each Cli row's median time over its engine's and
// its peak over its input.
class CliSummary : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const std::string name = run.run_name.function_name;
            times_[name].push_back(run.GetAdjustedRealTime());
            if (const auto cpu = run.counters.find("cpu_ms"); cpu != run.counters.end())
                cpuTimes_[name].push_back(cpu->second.value);
            if (const auto peak = run.counters.find("peak_ratio"); peak != run.counters.end())
                peaks_[name] = std::max(peaks_[name], peak->second.value);
            if (const auto peak = run.counters.find("peak_MB"); peak != run.counters.end())
                peakBytes_[name] = std::max(peakBytes_[name], peak->second.value * 1e6);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nvarnel-cli over the engine alone (targets: time %.1fx, peak memory %.0fx the input)\n",
                    kTimeTarget, kMemoryTarget);
        for (const auto& [name, times] : times_) {
            if (name.rfind("Cli/", 0) != 0) continue;
            // "Cli/<command>/<text>/<output>" against "Engine/<command>/<text>".
            const std::string engine = "Engine" + name.substr(3, name.rfind('/') - 3);
            if (!times_.count(engine)) continue;
            const double ratio = Median(times) / Median(times_.at(engine));
            const double cpuRatio = Median(cpuTimes_[name]) / Median(cpuTimes_[engine]);
            const double peak = peaks_[name];
            std::printf("  %-30s wall %5.2fx %-4s  processor %5.2fx %-4s  peak %4.2fx %s\n", name.c_str(), ratio,
                        Verdict(ratio <= kTimeTarget), cpuRatio, Verdict(cpuRatio <= kTimeTarget), peak,
                        Verdict(peak <= kMemoryTarget));
        }
        std::printf("\nvarnel-cli -o over openssl enc -bf-cbc, processor time\n");
        for (const auto& [name, cpuTimes] : cpuTimes_) {
            if (name.rfind("Peer/", 0) != 0) continue;
            // "Peer/<command>/<text>" against "Cli/<command>/<text>/file".
            const std::string cli = "Cli" + name.substr(4) + "/file";
            if (!cpuTimes_.count(cli)) continue;
            const double ratio = Median(cpuTimes_.at(cli)) / Median(cpuTimes);
            const double target = name.find("/decrypt/") != std::string::npos ? kPeerDecryptTarget : kPeerEncryptTarget;
            std::printf("  %-30s %5.2fx (target %.1fx) %s\n", cli.c_str(), ratio, target, Verdict(ratio <= target));
        }
        for (const auto& [name, peak] : peakBytes_) {
            if (name.rfind("Large/", 0) != 0) continue;
            std::printf("  %-30s peak %5.1f MB (target below %.0f MB) %s\n", name.c_str(), peak / 1e6,
                        kLargePeakTarget / 1e6, Verdict(peak < kLargePeakTarget));
        }
        for (const auto& [name, peak] : peakBytes_) {
            if (name.rfind("LongLine/", 0) != 0) continue;
            std::printf("  %-30s peak %5.1f MB, %4.2fx the line (target %.1fx) %s\n", name.c_str(), peak / 1e6,
                        peaks_[name], kLongLinePeakTarget, Verdict(peaks_[name] <= kLongLinePeakTarget));
        }
    }

private:
    static const char* Verdict(bool ok) { return ok ? "ok" : "OVER"; }
    static double Median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    std::map<std::string, std::vector<double>> times_;
    std::map<std::string, std::vector<double>> cpuTimes_;
    std::map<std::string, double> peaks_;
    std::map<std::string, double> peakBytes_;
};

void Register(bool large) {
    using app::CommandKind;
    const std::pair<const char*, CommandKind> commands[] = {{"encrypt", CommandKind::Encrypt},
                                                            {"decrypt", CommandKind::Decrypt}};
    const std::pair<const char*, Destination> destinations[] = {
        {"file", Destination::File}, {"null", Destination::Null}, {"stdout-file", Destination::StdoutFile}};
    for (const std::string text : {"mixed", "ascii"}) {
        for (const auto& [command, kind] : commands) {
            benchmark::RegisterBenchmark(("Engine/" + std::string(command) + "/" + text).c_str(), Engine, kind, text)
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
            for (const auto& [destinationName, destination] : destinations)
                benchmark::RegisterBenchmark(
                    ("Cli/" + std::string(command) + "/" + text + "/" + destinationName).c_str(), Cli, kind, text,
                    destination)
                    ->UseManualTime()
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
            if (text == "mixed")
                benchmark::RegisterBenchmark(("Peer/" + std::string(command) + "/" + text).c_str(), Peer, kind, text)
                    ->UseManualTime()
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
        }
    }
    for (const auto& [command, kind] : commands)
        for (const auto& [destinationName, destination] : destinations)
            if (destination != Destination::Null)
                benchmark::RegisterBenchmark(("LongLine/" + std::string(command) + "/" + destinationName).c_str(),
                                             Large, kind, destination, TheLongLine)
                    ->UseManualTime()
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
    if (!large) return;
    for (const auto& [command, kind] : commands)
        for (const auto& [destinationName, destination] : destinations)
            if (destination != Destination::Null)
                benchmark::RegisterBenchmark(("Large/" + std::string(command) + "/mixed/" + destinationName).c_str(),
                                             Large, kind, destination, TheLargeText)
                    ->UseManualTime()
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
}

}  // namespace
}  // namespace varnel::bench

int main(int argc, char** argv) {
    varnel::bench::Launcher launcher;  // first, while the process is small
    varnel::bench::theLauncher = &launcher;
    // --large adds the rows on 300 MB, which take most of a minute more.
    const auto largeFlag =
        std::remove_if(argv + 1, argv + argc, [](const char* a) { return std::string_view(a) == "--large"; });
    const bool large = largeFlag != argv + argc;
    argc = static_cast<int>(largeFlag - argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    varnel::bench::Register(large);
    varnel::bench::CliSummary reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
