// The cipher engine beside two independent Blowfish implementations (OpenSSL's
// low-level BF_* calls and libgcrypt), on the same buffers in one run:
//   KeySetup/<key bytes>/<impl>            key schedule
//   Throughput/<mode>/<dir>/<bytes>/<impl> one string (this engine: EncryptString
//                                          or DecryptString in smNormal); in the
//                                          modes of independent blocks also
//                                          varnel-<path>, each path forced
//   Lines/...                              the program's load: 100,000 lines in
//                                          one CBC chain, encoded and stored,
//                                          beside the cipher alone
// After the run a summary prints the medians and the ratio to the fastest peer,
// and which path the choice at first use took (VARNEL_CIPHER_PATH forces one).
//
// --quick runs every benchmark briefly (a smoke run for CI); otherwise the
// usual --benchmark_* flags apply, e.g. --benchmark_repetitions=5.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cipher/blowfish.h"
#include "peers.h"
#include "summary_reporter.h"

namespace varnel::bench {
namespace {

enum class Direction { Encrypt, Decrypt };

constexpr std::array kModes = {TCipherMode::ECB, TCipherMode::CBC, TCipherMode::CFB, TCipherMode::OFB};
constexpr std::array kDirections = {Direction::Encrypt, Direction::Decrypt};
constexpr std::array<std::size_t, 3> kSizes = {64, 4096, 1 << 20};
constexpr std::array<std::size_t, 2> kKeySizes = {16, 56};

constexpr std::size_t kLines = 100'000;
constexpr std::size_t kLineLength = 60;
constexpr std::size_t kPaddedLineLength = 64;  // 60 bytes and 4 bytes of padding

const char* ModeName(TCipherMode mode) {
    constexpr const char* names[] = {"ECB", "CBC", "CFB", "OFB"};
    return names[static_cast<int>(mode)];
}

const char* DirectionName(Direction direction) { return direction == Direction::Encrypt ? "encrypt" : "decrypt"; }

std::string SizeName(std::size_t bytes) {
    if (bytes >= (1 << 20)) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1 << 10)) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " B";
}

// Every benchmark works on these, so all implementations see the same bytes.
struct TestData {
    std::string key56;
    std::string iv;  // 8 bytes, so it is the feedback register as it stands
    std::string plaintext;
    std::vector<std::string> lines;  // printable, like the text of a window
    std::string paddedLines;         // the lines padded and joined: the cipher's bytes

    TestData() {
        std::mt19937 random(20240601);
        auto bytes = [&](std::size_t n, int low, int high) {
            std::uniform_int_distribution<int> value(low, high);
            std::string s(n, '\0');
            for (char& c : s) c = static_cast<char>(value(random));
            return s;
        };
        key56 = bytes(56, 0, 255);
        iv = bytes(8, 0, 255);
        plaintext = bytes(kSizes.back(), 0, 255);
        lines.reserve(kLines);
        for (std::size_t i = 0; i < kLines; ++i) {
            lines.push_back(bytes(kLineLength, 0x20, 0x7E));
            paddedLines += lines.back();
            paddedLines.append(kPaddedLineLength - kLineLength, kPaddedLineLength - kLineLength);
        }
    }

    std::string_view Key(std::size_t n) const { return std::string_view(key56).substr(0, n); }
};

const TestData& Data() {
    static const TestData data;
    return data;
}

Bytes AsBytes(std::string_view s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

// A fresh component in the given modes, keyed, with the chain at its start.
void Prepare(TBlowfish& engine, TCipherMode mode, TStringMode stringMode, std::size_t keyBytes = 16) {
    engine.SetCipherMode(mode);
    engine.SetStringMode(stringMode);
    engine.SetKey(Data().Key(keyBytes));
    engine.SetIV(Data().iv);
}

// The engine's ciphertext of the first n plaintext bytes: n + 8 bytes, the
// last block pure padding. The decrypt benchmarks feed it to every
// implementation (the peers take its first n bytes).
const std::string& EngineCiphertext(TCipherMode mode, std::size_t n) {
    static std::map<std::pair<TCipherMode, std::size_t>, std::string> cache;
    auto [it, added] = cache.try_emplace({mode, n});
    if (added) {
        TBlowfish engine;
        Prepare(engine, mode, TStringMode::smNormal);
        engine.EncryptString(std::string_view(Data().plaintext).substr(0, n), it->second);
    }
    return it->second;
}

std::string_view Input(Direction direction, TCipherMode mode, std::size_t n) {
    return direction == Direction::Encrypt ? std::string_view(Data().plaintext).substr(0, n)
                                           : std::string_view(EngineCiphertext(mode, n));
}

// ---- key setup ----------------------------------------------------------------

// The engine's rows run on the path chosen at first use, its varnel-<path>
// rows on that path; the benchmarks may run in any order, so each sets its
// own.
void UsePath(TCipherPath path) {
    if (!ForceCipherPath(path)) throw std::logic_error("a benchmark for a path this processor lacks");
}

void KeySetupEngine(benchmark::State& state, std::size_t keyBytes) {
    UsePath(ChosenCipherPath());
    TBlowfish engine;
    const std::string_view key = Data().Key(keyBytes);
    for (auto _ : state) {
        engine.SetKey(key);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

template <typename Peer>
void KeySetupPeer(benchmark::State& state, std::size_t keyBytes) {
    const Bytes key = AsBytes(Data().Key(keyBytes));
    Peer peer(TCipherMode::ECB, key, AsBytes(Data().iv));
    for (auto _ : state) {
        peer.SetKey(key);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// ---- throughput ---------------------------------------------------------------
// The chain runs on from one iteration to the next, as it does from string to
// string in the program. So after the first iteration the decrypted bytes
// differ from the plaintext (in OFB entirely, elsewhere in the first block);
// the work is the same.

void ThroughputEngine(benchmark::State& state, TCipherMode mode, Direction direction, std::size_t n, TCipherPath path) {
    UsePath(path);
    TBlowfish engine;
    Prepare(engine, mode, TStringMode::smNormal);
    const std::string_view input = Input(direction, mode, n);
    std::string output;
    for (auto _ : state) {
        if (direction == Direction::Encrypt)
            engine.EncryptString(input, output);
        else
            engine.DecryptString(input, output);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));  // payload bytes
}

template <typename Peer>
void ThroughputPeer(benchmark::State& state, TCipherMode mode, Direction direction, std::size_t n) {
    Peer peer(mode, AsBytes(Data().Key(16)), AsBytes(Data().iv));
    const std::uint8_t* input = AsBytes(Input(direction, mode, n)).data();
    std::vector<std::uint8_t> output(n);
    for (auto _ : state) {
        if (direction == Direction::Encrypt)
            peer.Encrypt(input, output.data(), n);
        else
            peer.Decrypt(input, output.data(), n);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

// ---- the program's load -------------------------------------------------------

// Every line encrypted in one CBC chain to radix-64 text and kept as a line of
// the result, as the program's commands do: one string for the whole text,
// reserved up front, and one reused string for the line being converted.
// The text's storage is reserved once, outside the timing: touching 8.8 MB of
// fresh pages costs the operating system anything from nothing to 15% of
// this run here, depending on what the allocator last did, and is no work of
// the engine's. (The cipher alone writes into storage it keeps, too.)
void LinesEngineText(benchmark::State& state) {
    UsePath(ChosenCipherPath());
    TBlowfish engine;
    Prepare(engine, TCipherMode::CBC, TStringMode::smEncode);
    const std::vector<std::string>& lines = Data().lines;
    const std::size_t lineText = EncodedBase64Length(kPaddedLineLength) + 1;  // and its line break
    std::string text;
    text.reserve(lines.size() * lineText);
    for (auto _ : state) {
        text.clear();
        std::string converted;
        for (const std::string& line : lines) {
            engine.EncryptString(line, converted);
            text += converted;
            text += '\n';
        }
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
}

// The same, with each result in a string of its own: one allocation per line,
// and the strings freed again, all in the timing.
void LinesEngineStrings(benchmark::State& state) {
    UsePath(ChosenCipherPath());
    TBlowfish engine;
    Prepare(engine, TCipherMode::CBC, TStringMode::smEncode);
    const std::vector<std::string>& lines = Data().lines;
    for (auto _ : state) {
        std::vector<std::string> encrypted(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) engine.EncryptString(lines[i], encrypted[i]);
        benchmark::DoNotOptimize(encrypted.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
}

// The cipher alone on the same padded bytes, in one call. The engine pads the
// final line itself, so it gets the joined lines without their last 4 padding
// bytes and enciphers exactly the same 800,000 blocks.
void LinesEngineAlone(benchmark::State& state) {
    UsePath(ChosenCipherPath());
    TBlowfish engine;
    Prepare(engine, TCipherMode::CBC, TStringMode::smNormal);
    const std::string_view padded = Data().paddedLines;
    const std::string_view input = padded.substr(0, padded.size() - (kPaddedLineLength - kLineLength));
    std::string output;
    for (auto _ : state) {
        engine.EncryptString(input, output);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * padded.size()));
}

template <typename Peer>
void LinesPeerAlone(benchmark::State& state) {
    const std::string& padded = Data().paddedLines;
    Peer peer(TCipherMode::CBC, AsBytes(Data().Key(16)), AsBytes(Data().iv));
    std::vector<std::uint8_t> output(padded.size());
    for (auto _ : state) {
        peer.Encrypt(AsBytes(padded).data(), output.data(), padded.size());
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * padded.size()));
}

// ---- registration -------------------------------------------------------------

// Independent blocks (ECB, CBC and CFB decryption) can be interleaved; chains
// are bound by the latency of one block after another.
bool Independent(TCipherMode mode, Direction direction) {
    return mode == TCipherMode::ECB || (direction == Direction::Decrypt && mode != TCipherMode::OFB);
}

double Target(TCipherMode mode, Direction direction) { return Independent(mode, direction) ? 1.15 : 1.0; }

struct Registry {
    double minTime = 0;  // 0: the library's default or --benchmark_min_time
    std::vector<SummarySection> sections;
    std::vector<OverheadRow> overheads;
    std::vector<std::string> notes = {"MB/s count the payload. This engine also enciphers its padding block: 9 blocks",
                                      "where the peers encipher 8 at 64 B, 513 where they encipher 512 at 4 KiB."};

    template <typename Function, typename... Args>
    void Add(const std::string& name, Function function, Args... args) {
        auto* bench = benchmark::RegisterBenchmark(name.c_str(), function, args...);
        if (minTime > 0) bench->MinTime(minTime);
    }

    void KeySetup() {
        SummarySection section{"Key setup (microseconds per key)", {}};
        for (const std::size_t bytes : kKeySizes) {
            const std::string name = "KeySetup/" + std::to_string(bytes);
            Add(name + "/" + kEngine, KeySetupEngine, bytes);
            Add(name + "/openssl", KeySetupPeer<OpenSslBlowfish>, bytes);
            Add(name + "/gcrypt", KeySetupPeer<GcryptBlowfish>, bytes);
            section.rows.push_back({name, std::to_string(bytes) + "-byte key", Measure::MicrosecondsPerKey, 1.0});
        }
        sections.push_back(std::move(section));
    }

    void Throughput() {
        SummarySection section{"Throughput (MB/s of payload)", {}};
        for (const TCipherMode mode : kModes) {
            for (const Direction direction : kDirections) {
                for (const std::size_t n : kSizes) {
                    const std::string name = std::string("Throughput/") + ModeName(mode) + "/" +
                                             DirectionName(direction) + "/" + std::to_string(n);
                    Add(name + "/" + kEngine, ThroughputEngine, mode, direction, n, ChosenCipherPath());
                    const bool byPath = Independent(mode, direction);
                    if (byPath) AddPaths(name, mode, direction, n);
                    Add(name + "/openssl", ThroughputPeer<OpenSslBlowfish>, mode, direction, n);
                    Add(name + "/gcrypt", ThroughputPeer<GcryptBlowfish>, mode, direction, n);
                    const std::string label =
                        std::string(ModeName(mode)) + " " + DirectionName(direction) + " " + SizeName(n);
                    section.rows.push_back({name, label, Measure::MegabytesPerSecond, Target(mode, direction), byPath});
                }
            }
        }
        sections.push_back(std::move(section));
    }

    // The mode's row again on each path the processor has.
    void AddPaths(const std::string& name, TCipherMode mode, Direction direction, std::size_t n) {
        for (const TCipherPath path : kAllCipherPaths)
            if (CipherPathAvailable(path))
                Add(name + "/varnel-" + CipherPathName(path), ThroughputEngine, mode, direction, n, path);
    }

    void Lines() {
        const std::string text = std::string("Lines/CBC-smEncode-text/") + kEngine;
        const std::string strings = std::string("Lines/CBC-smEncode-strings/") + kEngine;
        const std::string alone = "Lines/CBC-alone";
        Add(text, LinesEngineText);
        Add(strings, LinesEngineStrings);
        Add(alone + "/" + kEngine, LinesEngineAlone);
        Add(alone + "/openssl", LinesPeerAlone<OpenSslBlowfish>);
        Add(alone + "/gcrypt", LinesPeerAlone<GcryptBlowfish>);
        sections.push_back({"100,000 lines of 60 bytes: cipher alone on the padded bytes (lines per second)",
                            {{alone, "CBC encrypt, 64 B per line", Measure::LinesPerSecond, 1.0}}});
        overheads.push_back({"lines of one text (as the program)", text, alone + "/" + kEngine, 10.0});
        overheads.push_back({"a string per line", strings, alone + "/" + kEngine, 10.0});
    }
};

// Removes a flag of our own from the command line; tells whether it was there.
bool TakeFlag(int& argc, char** argv, std::string_view flag) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == flag) {
            std::memmove(argv + i, argv + i + 1, sizeof(char*) * static_cast<std::size_t>(argc - i));
            --argc;
            return true;
        }
    }
    return false;
}

}  // namespace
}  // namespace varnel::bench

int main(int argc, char** argv) {
    using namespace varnel::bench;
    using varnel::ChosenCipherPath;
    using varnel::CipherPathName;
    Registry registry;
    if (TakeFlag(argc, argv, "--quick")) registry.minTime = 0.01;
    registry.KeySetup();
    registry.Throughput();
    registry.Lines();
    const char* forced = std::getenv("VARNEL_CIPHER_PATH");
    registry.notes.push_back(
        std::string("The engine's rows ran on the path chosen at first use: ") + CipherPathName(ChosenCipherPath()) +
        (forced != nullptr ? std::string(" (VARNEL_CIPHER_PATH=") + forced + ")" : std::string(" (calibrated)")) +
        "; varnel-<path> rows force a path.");

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter(std::move(registry.sections), std::move(registry.overheads), std::move(registry.notes));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
