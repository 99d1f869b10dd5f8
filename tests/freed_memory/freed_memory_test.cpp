// Nothing that the engine or the commands hand back to the allocator may
// still hold plaintext or key material. Plaintext lines and keys carry a
// marker, and every block freed while they are worked on is searched for it
// (allocation_watch.h). The line lengths straddle the strings' growth steps
// and the allocator's size classes, rising, falling and by turns, so that
// the strings the engine reuses grow from many sizes to many others. The same
// for varnel-cli: its key from a file, a descriptor and the terminal, and a
// whole command from its input file to its output.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "allocation_watch.h"
#include "cipher/blowfish.h"
#include "commands/commandflow.h"
#include "commands/commands.h"
#include "support/engine_modes.h"
#include "support/fake_command_window.h"
#include "support/platform_codepage.h"

#ifdef VARNEL_FREED_MEMORY_CLI
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "cipher/wipe.h"
#include "cli/opencodepage.h"
#include "cli/failure.h"
#include "cli/keysource.h"
#include "cli/options.h"
#include "cli/textcommand.h"
#endif

namespace varnel {

using test::Name;
namespace app {
void PrintTo(CommandKind kind, std::ostream* out) { *out << (kind == CommandKind::Encrypt ? "Encrypt" : "Decrypt"); }
}  // namespace app
}  // namespace varnel

namespace varnel::test {
namespace {

using app::CommandCancelled;
using app::CommandError;
using app::CommandKind;
using app::CommandOutcome;
using app::RunCommand;

// In every plaintext line. '#' lies outside the text code's alphabet, so no
// radix-64 ciphertext holds the marker, and raw ciphertext holds these eight
// bytes at a given place by chance once in 2^64.
const app::CodePage& CodePage() { return test::PlatformCodePage874(); }

constexpr std::string_view kMarker = "#Marker#";
// 56 bytes, the longest key.
constexpr std::string_view kMarkedKey = "#KeyMrk##KeyMrk##KeyMrk##KeyMrk##KeyMrk##KeyMrk##KeyMrk#";
static_assert(kMarkedKey.size() == 56);

// A line of n bytes: the marker over and over, so that any piece of it left
// behind that is longer than the marker holds it whole. It is written into
// storage of its final size: growing it would free markers itself.
std::string MarkedLine(std::size_t n) {
    std::string line(n, '\0');
    for (std::size_t i = 0; i < n; ++i) line[i] = kMarker[i % kMarker.size()];
    return line;
}

std::string Describe(const std::vector<FreedFinding>& findings) {
    std::string text;
    for (const FreedFinding& f : findings)
        text +=
            "needle " + std::to_string(f.needle) + " in a freed block of " + std::to_string(f.blockSize) + " bytes\n";
    return text;
}

// Line lengths. Strings keep up to 15 bytes in themselves and then grow to
// at least twice their capacity; glibc's malloc rounds requests up to
// multiples of 16 (24, 40, 56, ... bytes usable).
struct Growth {
    const char* name;
    std::vector<std::size_t> lengths;  // 0: an empty line
};

const Growth kGrowths[] = {
    // A short marked line and then a long one: the reused output's first
    // growth past a plaintext.
    {"ShortThenLong", {40, 300}},
    {"Rising", {1,  7,  8,  9,  15, 16, 17, 23, 24,  25,  31,  32,  33,   40,   47,
                48, 49, 55, 56, 57, 63, 64, 65, 100, 255, 256, 300, 1000, 4095, 5000}},
    {"Sawtooth", {16, 300, 15, 1000, 17, 0, 5000, 23, 56, 24, 100, 0, 25, 31, 8, 32, 33, 1000, 9, 5000, 48}},
    {"Falling", {5000, 1000, 300, 100, 56, 33, 32, 31, 25, 24, 23, 17, 16, 15, 1}},
};

void PrintTo(const Growth& growth, std::ostream* out) { *out << growth.name; }

std::vector<std::string> MarkedLines(const Growth& growth) {
    std::vector<std::string> lines;
    for (const std::size_t n : growth.lengths)
        if (n > 0) lines.push_back(MarkedLine(n));
    return lines;
}

// ---- The watch itself -----------------------------------------------------------

// Keeps the compiler from dropping a block that is written and never read.
void Escape(void* p) { asm volatile("" : : "g"(p) : "memory"); }

void FillMarked(void* p, std::size_t n) {
    auto* bytes = static_cast<char*>(p);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = kMarker[i % kMarker.size()];
    Escape(p);
}

struct alignas(64) Overaligned {
    char bytes[100];
};

// One way of allocating and freeing a marked block; how many bytes it asks for.
struct OperatorForm {
    const char* name;
    std::size_t size;
    void (*roundTrip)();
};

constexpr std::size_t kBlock = 72;
constexpr auto kAligned = std::align_val_t{64};

const OperatorForm kForms[] = {
    {"New", kBlock,
     [] {
         void* p = ::operator new(kBlock);
         FillMarked(p, kBlock);
         ::operator delete(p);
     }},
    {"NewSizedDelete", kBlock,
     [] {
         void* p = ::operator new(kBlock);
         FillMarked(p, kBlock);
         ::operator delete(p, kBlock);
     }},
    {"NewArray", kBlock,
     [] {
         void* p = ::operator new[](kBlock);
         FillMarked(p, kBlock);
         ::operator delete[](p);
     }},
    {"NewArraySizedDelete", kBlock,
     [] {
         void* p = ::operator new[](kBlock);
         FillMarked(p, kBlock);
         ::operator delete[](p, kBlock);
     }},
    {"NewNothrow", kBlock,
     [] {
         void* p = ::operator new(kBlock, std::nothrow);
         FillMarked(p, kBlock);
         ::operator delete(p, std::nothrow);
     }},
    {"NewArrayNothrow", kBlock,
     [] {
         void* p = ::operator new[](kBlock, std::nothrow);
         FillMarked(p, kBlock);
         ::operator delete[](p, std::nothrow);
     }},
    {"NewAligned", kBlock,
     [] {
         void* p = ::operator new(kBlock, kAligned);
         FillMarked(p, kBlock);
         ::operator delete(p, kAligned);
     }},
    {"NewAlignedSizedDelete", kBlock,
     [] {
         void* p = ::operator new(kBlock, kAligned);
         FillMarked(p, kBlock);
         ::operator delete(p, kBlock, kAligned);
     }},
    {"NewArrayAligned", kBlock,
     [] {
         void* p = ::operator new[](kBlock, kAligned);
         FillMarked(p, kBlock);
         ::operator delete[](p, kAligned);
     }},
    {"NewArrayAlignedSizedDelete", kBlock,
     [] {
         void* p = ::operator new[](kBlock, kAligned);
         FillMarked(p, kBlock);
         ::operator delete[](p, kBlock, kAligned);
     }},
    {"NewAlignedNothrow", kBlock,
     [] {
         void* p = ::operator new(kBlock, kAligned, std::nothrow);
         FillMarked(p, kBlock);
         ::operator delete(p, kAligned, std::nothrow);
     }},
    {"NewArrayAlignedNothrow", kBlock,
     [] {
         void* p = ::operator new[](kBlock, kAligned, std::nothrow);
         FillMarked(p, kBlock);
         ::operator delete[](p, kAligned, std::nothrow);
     }},
    {"NewExpression", kBlock,
     [] {
         char* p = new char[kBlock];
         FillMarked(p, kBlock);
         delete[] p;
     }},
    {"NewExpressionOveraligned", sizeof(Overaligned),
     [] {
         auto* p = new Overaligned;
         FillMarked(p, sizeof *p);
         delete p;
     }},
    {"StringGrowth", 41,
     [] {
         std::string s = MarkedLine(40);
         Escape(s.data());
         s.reserve(300);  // frees the 40 marked bytes as they are
         Escape(s.data());
         WipeString(s);
     }},
};

void PrintTo(const OperatorForm& form, std::ostream* out) { *out << form.name; }

class Watch : public ::testing::TestWithParam<OperatorForm> {};

INSTANTIATE_TEST_SUITE_P(OperatorForms, Watch, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

// Every form of operator new and delete goes through the watch: a marked
// block freed by any of them is found, with the size it was asked for.
TEST_P(Watch, FindsTheMarkerInABlockFreedUnwiped) {
    FreedMemoryWatch watch({kMarker});
    GetParam().roundTrip();
    watch.Stop();
    const auto findings = watch.Findings();
    ASSERT_EQ(findings.size(), 1u) << Describe(findings);
    EXPECT_EQ(findings[0].needle, 0u);
    EXPECT_EQ(findings[0].blockSize, GetParam().size);
}

// And a block wiped before it is freed is not reported.
TEST(WatchControl, AWipedStringIsNotReported) {
    std::string s = MarkedLine(300);
    FreedMemoryWatch watch({kMarker});
    WipeString(s);
    s.shrink_to_fit();  // frees the wiped storage
    watch.Stop();
    EXPECT_EQ(watch.BlocksFreed(), 1u);
    EXPECT_TRUE(watch.Findings().empty()) << Describe(watch.Findings());
}

// ---- The engine ---------------------------------------------------------------

// How the output string of the engine is used from call to call.
enum class Use {
    Encrypt,             // EncryptString, every line into one string
    Decrypt,             // DecryptString, likewise
    DecryptChecked,      // DecryptStringChecked, likewise
    DecryptThenEncrypt,  // by turns into one string, as a caller that reuses it might
    InPlace,             // output and input the same string, first encrypting, then decrypting
};

const Use kUses[] = {Use::Encrypt, Use::Decrypt, Use::DecryptChecked, Use::DecryptThenEncrypt, Use::InPlace};

std::string Name(Use use) {
    switch (use) {
    case Use::Encrypt:
        return "Encrypt";
    case Use::Decrypt:
        return "Decrypt";
    case Use::DecryptChecked:
        return "DecryptChecked";
    case Use::DecryptThenEncrypt:
        return "DecryptThenEncrypt";
    case Use::InPlace:
        return "InPlace";
    }
    return "use";
}

void PrintTo(Use use, std::ostream* out) { *out << Name(use); }

class EngineOutput : public ::testing::TestWithParam<std::tuple<TCipherMode, TStringMode, Use, Growth>> {
protected:
    std::unique_ptr<TBlowfish> Component() const {
        auto bf = std::make_unique<TBlowfish>();
        bf->SetCipherMode(std::get<0>(GetParam()));
        bf->SetStringMode(std::get<1>(GetParam()));
        bf->SetKey(kMarkedKey);
        bf->SetIV("Plum Garden");
        return bf;
    }

    // The ciphertexts of lines, encrypted one after another by a fresh component.
    std::vector<std::string> EncryptAll(const std::vector<std::string>& lines) const {
        const auto bf = Component();
        std::vector<std::string> ciphers;
        for (const std::string& line : lines) {
            std::string cipher;
            bf->EncryptString(line, cipher);
            ciphers.push_back(std::move(cipher));
        }
        return ciphers;
    }
};

INSTANTIATE_TEST_SUITE_P(Engine, EngineOutput,
                         ::testing::Combine(::testing::Values(TCipherMode::ECB, TCipherMode::CBC, TCipherMode::CFB,
                                                              TCipherMode::OFB),
                                            ::testing::Values(TStringMode::smEncode, TStringMode::smNormal),
                                            ::testing::ValuesIn(kUses), ::testing::ValuesIn(kGrowths)),
                         [](const auto& info) {
                             return Name(std::get<0>(info.param)) + "_" + Name(std::get<1>(info.param)) + "_" +
                                    Name(std::get<2>(info.param)) + "_" + std::get<3>(info.param).name;
                         });

TEST_P(EngineOutput, FreesNoPlaintext) {
    const Use use = std::get<2>(GetParam());
    const std::vector<std::string> lines = MarkedLines(std::get<3>(GetParam()));
    const std::vector<std::string> ciphers = EncryptAll(lines);
    // What DecryptThenEncrypt encrypts: each line's successor.
    const std::vector<std::string> successors(lines.begin() + 1, lines.end());
    const std::vector<std::string> successorCiphers = EncryptAll(successors);

    const auto bf = Component(), other = Component();
    // Every result is copied aside, into storage reserved before the watch,
    // and compared after it.
    std::vector<std::string> decrypted, encrypted;
    decrypted.reserve(lines.size());
    encrypted.reserve(lines.size());
    std::size_t malformed = 0;
    std::string out;

    FreedMemoryWatch watch({kMarker});
    switch (use) {
    case Use::Encrypt:
        for (const std::string& line : lines) {
            bf->EncryptString(line, out);
            encrypted.push_back(out);
        }
        break;
    case Use::Decrypt:
        for (const std::string& cipher : ciphers) {
            bf->DecryptString(cipher, out);
            decrypted.push_back(out);
        }
        break;
    case Use::DecryptChecked:
        for (const std::string& cipher : ciphers) {
            if (!bf->DecryptStringChecked(cipher, out)) ++malformed;
            decrypted.push_back(out);
        }
        break;
    case Use::DecryptThenEncrypt:
        for (std::size_t i = 0; i < lines.size(); ++i) {
            bf->DecryptString(ciphers[i], out);
            decrypted.push_back(out);
            if (i + 1 == lines.size()) break;
            other->EncryptString(lines[i + 1], out);
            encrypted.push_back(out);
        }
        break;
    case Use::InPlace:
        // The string is wiped before it takes the next input, as a careful
        // caller would: only what the engine frees is in question.
        for (const std::string& line : lines) {
            WipeString(out);
            out = line;
            bf->EncryptString(out, out);
            encrypted.push_back(out);
        }
        for (const std::string& cipher : ciphers) {
            WipeString(out);
            out = cipher;
            other->DecryptString(out, out);
            decrypted.push_back(out);
        }
        break;
    }
    watch.Stop();

    EXPECT_TRUE(watch.Findings().empty()) << Describe(watch.Findings());
    EXPECT_EQ(malformed, 0u);
    if (use != Use::Encrypt) {
        EXPECT_EQ(decrypted, lines);
    }
    if (use == Use::Encrypt || use == Use::InPlace) {
        EXPECT_EQ(encrypted, ciphers);
    }
    if (use == Use::DecryptThenEncrypt) {
        EXPECT_EQ(encrypted, successorCiphers);
    }
}

// A string that held a long plaintext and now holds a short input, passed as
// both input and output. Where the engine builds the result aside (wherever
// the input is read straight from the string), it gives up the string's
// storage, whose tail still holds the earlier plaintext.
class InPlaceOverStalePlaintext : public ::testing::TestWithParam<std::tuple<TCipherMode, TStringMode, CommandKind>> {
protected:
    std::unique_ptr<TBlowfish> Component() const {
        auto bf = std::make_unique<TBlowfish>();
        bf->SetCipherMode(std::get<0>(GetParam()));
        bf->SetStringMode(std::get<1>(GetParam()));
        bf->SetKey(kMarkedKey);
        bf->SetIV("Plum Garden");
        return bf;
    }
};

INSTANTIATE_TEST_SUITE_P(Engine, InPlaceOverStalePlaintext,
                         ::testing::Combine(::testing::Values(TCipherMode::ECB, TCipherMode::CBC, TCipherMode::CFB,
                                                              TCipherMode::OFB),
                                            ::testing::Values(TStringMode::smEncode, TStringMode::smNormal),
                                            ::testing::Values(CommandKind::Encrypt, CommandKind::Decrypt)),
                         [](const auto& info) {
                             return Name(std::get<0>(info.param)) + "_" + Name(std::get<1>(info.param)) + "_" +
                                    (std::get<2>(info.param) == CommandKind::Encrypt ? "Encrypt" : "Decrypt");
                         });

TEST_P(InPlaceOverStalePlaintext, FreesNoPlaintext) {
    const bool encrypt = std::get<2>(GetParam()) == CommandKind::Encrypt;
    const std::string plain = MarkedLine(20);
    std::string cipher;
    Component()->EncryptString(plain, cipher);
    const auto bf = Component();

    std::string s = MarkedLine(300);
    s = encrypt ? plain : cipher;  // within its capacity: the rest stays
    FreedMemoryWatch watch({kMarker});
    if (encrypt)
        bf->EncryptString(s, s);
    else
        bf->DecryptString(s, s);
    watch.Stop();

    EXPECT_TRUE(watch.Findings().empty()) << Describe(watch.Findings());
    EXPECT_EQ(s, encrypt ? cipher : plain);
}

// ---- The commands -------------------------------------------------------------

// The window's cipher: CBC and radix-64 text.
struct Cipher {
    TBlowfish blowfish;
    Cipher() {
        blowfish.SetCipherMode(TCipherMode::CBC);
        blowfish.SetStringMode(TStringMode::smEncode);
    }
};

// The lines of growth, marked, each followed by lineBreak.
std::string MarkedText(const Growth& growth, std::string_view lineBreak) {
    std::string text;
    for (const std::size_t n : growth.lengths) {
        text += MarkedLine(n);
        text += lineBreak;
    }
    return text;
}

std::string Encrypted(std::string_view text) {
    Cipher cipher;
    return RunCommand(cipher.blowfish, CommandKind::Encrypt, kMarkedKey, text, CodePage()).text;
}

struct TextCase {
    Growth growth;
    std::string_view lineBreak;
};

const TextCase kTexts[] = {
    {kGrowths[0], "\n"},
    {kGrowths[1], "\r\n"},
    {kGrowths[2], "\n"},
    {kGrowths[3], "\r"},
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.growth.name; }

class CommandText : public ::testing::TestWithParam<std::tuple<CommandKind, TextCase>> {};

INSTANTIATE_TEST_SUITE_P(Commands, CommandText,
                         ::testing::Combine(::testing::Values(CommandKind::Encrypt, CommandKind::Decrypt),
                                            ::testing::ValuesIn(kTexts)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == CommandKind::Encrypt ? "Encrypt"
                                                                                                : "Decrypt") +
                                    "_" + std::get<1>(info.param).growth.name;
                         });

TEST_P(CommandText, FreesNoPlaintext) {
    const auto& [kind, textCase] = GetParam();
    const std::string text = MarkedText(textCase.growth, textCase.lineBreak);
    const std::string cipherText = Encrypted(text);
    Cipher cipher;
    CommandOutcome outcome;

    FreedMemoryWatch watch({kMarker});
    outcome =
        RunCommand(cipher.blowfish, kind, kMarkedKey, kind == CommandKind::Encrypt ? text : cipherText, CodePage());
    watch.Stop();

    EXPECT_TRUE(watch.Findings().empty()) << Describe(watch.Findings());
    EXPECT_EQ(outcome.text, kind == CommandKind::Encrypt ? cipherText : text);
    EXPECT_EQ(outcome.suspectLine, 0u);
}

// A command that fails or is cancelled after many lines have been converted.
struct ExitCase {
    const char* name;
    CommandKind kind;
    // The input, made from a marked text and its ciphertext.
    std::string (*input)(const std::string& text, const std::string& cipherText);
    bool cancel;  // the progress stops the command at its first report
    bool failsInLine;
};

std::string WithLastLine(const std::string& cipherText, std::string_view lastLine) {
    return cipherText + "\n" + std::string(lastLine);
}

const ExitCase kExits[] = {
    {"DecryptLastLineOutsideTheAlphabet", CommandKind::Decrypt,
     [](const std::string&, const std::string& c) { return WithLastLine(c, "AAAAAAAAAAA!"); }, false, true},
    {"DecryptLastLinePartialBlock", CommandKind::Decrypt,
     [](const std::string&, const std::string& c) { return WithLastLine(c, "AAAAAAAAAAAAAAAA"); }, false, true},
    {"DecryptCancelled", CommandKind::Decrypt, [](const std::string&, const std::string& c) { return c; }, true, false},
    {"EncryptCancelled", CommandKind::Encrypt, [](const std::string& t, const std::string&) { return t; }, true, false},
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

class CommandExit : public ::testing::TestWithParam<ExitCase> {};

INSTANTIATE_TEST_SUITE_P(Commands, CommandExit, ::testing::ValuesIn(kExits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(CommandExit, FreesNoPlaintext) {
    const ExitCase& c = GetParam();
    // Enough text for the progress to be told at least once.
    std::string text;
    while (text.size() < 2 * app::kProgressBytes) text += MarkedText(kGrowths[2], "\n");
    const std::string input = c.input(text, Encrypted(text));
    const app::CommandProgress stop = [](std::size_t, std::size_t) { return false; };
    Cipher cipher;
    bool failedInLine = false, cancelled = false;

    FreedMemoryWatch watch({kMarker});
    try {
        RunCommand(cipher.blowfish, c.kind, kMarkedKey, input, CodePage(), c.cancel ? stop : app::CommandProgress());
    } catch (const CommandError& e) {
        failedInLine = !e.inKey();
    } catch (const CommandCancelled&) {
        cancelled = true;
    }
    watch.Stop();

    EXPECT_TRUE(watch.Findings().empty()) << Describe(watch.Findings());
    EXPECT_EQ(failedInLine, c.failsInLine);
    EXPECT_EQ(cancelled, c.cancel);
}

// ---- The key schedule ---------------------------------------------------------

// What a key expands to: its subkeys, and the start of the last S-box.
struct Schedule {
    std::array<char, sizeof TBlowCore::P> p;
    std::array<char, 64> s3;
};

Schedule ScheduleOf(std::string_view key) {
    TBlowfish bf;
    bf.SetKey(key);
    Schedule schedule;
    std::memcpy(schedule.p.data(), bf.Core().P, schedule.p.size());
    std::memcpy(schedule.s3.data(), bf.Core().S[3], schedule.s3.size());
    return schedule;
}

std::string_view View(const auto& bytes) { return {bytes.data(), bytes.size()}; }

enum class KeyEnd {
    Destroyed,             // destroyed with the key set
    BurnedThenDestroyed,   // Burn, then destroyed
    RekeyedThenDestroyed,  // another key set over it, then destroyed
    AfterCommands,         // an Encrypt and a Decrypt command, then destroyed
};

struct KeyCase {
    const char* name;
    KeyEnd end;
};

const KeyCase kKeyEnds[] = {
    {"Destroyed", KeyEnd::Destroyed},
    {"BurnedThenDestroyed", KeyEnd::BurnedThenDestroyed},
    {"RekeyedThenDestroyed", KeyEnd::RekeyedThenDestroyed},
    {"AfterCommands", KeyEnd::AfterCommands},
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class KeySchedule : public ::testing::TestWithParam<KeyCase> {};

INSTANTIATE_TEST_SUITE_P(Component, KeySchedule, ::testing::ValuesIn(kKeyEnds),
                         [](const auto& info) { return std::string(info.param.name); });

// The core that held the expanded key is freed with TBlowfish, and by then
// holds none of it; nor does anything else freed on the way.
TEST_P(KeySchedule, FreedCoreHoldsNoExpandedKey) {
    const Schedule schedule = ScheduleOf(kMarkedKey);
    const std::string text = MarkedText(kGrowths[2], "\n");
    const std::string cipherText = Encrypted(text);
    CommandOutcome encrypted, decrypted;
    auto bf = std::make_unique<TBlowfish>();
    bf->SetCipherMode(TCipherMode::CBC);
    bf->SetStringMode(TStringMode::smEncode);
    const void* core = &bf->Core();

    FreedMemoryWatch watch({View(schedule.p), View(schedule.s3), kMarkedKey, kMarker}, core);
    switch (GetParam().end) {
    case KeyEnd::Destroyed:
        bf->SetKey(kMarkedKey);
        break;
    case KeyEnd::BurnedThenDestroyed:
        bf->SetKey(kMarkedKey);
        bf->Burn();
        break;
    case KeyEnd::RekeyedThenDestroyed:
        bf->SetKey(kMarkedKey);
        bf->SetKey("another key");
        break;
    case KeyEnd::AfterCommands:
        encrypted = RunCommand(*bf, CommandKind::Encrypt, kMarkedKey, text, CodePage());
        decrypted = RunCommand(*bf, CommandKind::Decrypt, kMarkedKey, cipherText, CodePage());
        break;
    }
    bf.reset();
    watch.Stop();

    EXPECT_TRUE(watch.WatchedFreed());
    EXPECT_TRUE(watch.Findings().empty()) << Describe(watch.Findings());
    if (GetParam().end == KeyEnd::AfterCommands) {
        EXPECT_EQ(encrypted.text, cipherText);
        EXPECT_EQ(decrypted.text, text);
    }
}

// ---- The window's command flow -------------------------------------------------

std::u16string Widened(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

TEST(CommandFlow, FreesNoKeyAndNoPlaintext) {
    const std::string text = MarkedText(kGrowths[2], "\r\n");
    test::FakeCommandWindow window;
    window.key = Widened(kMarkedKey);
    window.text = Widened(text);
    TBlowfish cipher;

    FreedMemoryWatch watch({kMarker, kMarkedKey.substr(0, 8)});
    app::RunWindowCommand(CommandKind::Encrypt, cipher, CodePage(), window);
    const std::string cipherText = window.replacedBy.value_or("");
    window.text = Widened(cipherText);
    app::RunWindowCommand(CommandKind::Decrypt, cipher, CodePage(), window);
    watch.Stop();

    EXPECT_TRUE(watch.Findings().empty()) << Describe(watch.Findings());
    EXPECT_TRUE(window.errors.empty());
    EXPECT_EQ(window.fixedErrors, 0);
    EXPECT_EQ(cipherText, Encrypted(text));
    EXPECT_EQ(window.replacedBy, text);
}

#ifdef VARNEL_FREED_MEMORY_CLI
// ---- varnel-cli ----------------------------------------------------------------

// A folder of files for one test, removed with what it holds.
class Folder {
public:
    Folder() {
        std::string name = std::filesystem::temp_directory_path() / "varnel-freed-XXXXXX";
        if (!mkdtemp(name.data())) throw std::runtime_error("cannot make a temporary folder");
        path_ = name;
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string Path(const char* name) const { return path_ / name; }
    std::string Write(const char* name, std::string_view bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        // Its owner's alone, as a key file should be (else a warning).
        std::filesystem::permissions(Path(name),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        return Path(name);
    }
    std::string Read(const char* name) const {
        std::ifstream file(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path path_;
};

// The key's line, and after it more of the file or stream, which is also
// not to be left behind (a buffer reading ahead would hold it).
std::string KeyLineAndMore() { return std::string(kMarkedKey) + "\n" + MarkedLine(300) + "\n"; }

const std::initializer_list<std::string_view> kKeyNeedles = {kMarkedKey.substr(0, 8), kMarker};

cli::Options KeyOptions() {
    cli::Options options;
    options.kind = CommandKind::Decrypt;
    options.codePage = "874";
    return options;
}

TEST(CliKey, FromAFileFreesNoKey) {
    const Folder folder;
    cli::Options options = KeyOptions();
    options.keyFile = folder.Write("key", KeyLineAndMore());
    const auto codePage = cli::OpenCodePage(options.codePage);
    std::string key;

    FreedMemoryWatch watch(kKeyNeedles);
    key = cli::ReadKey(options, *codePage);
    EXPECT_EQ(key, kMarkedKey);
    WipeString(key);
    watch.Stop();

    EXPECT_TRUE(watch.Findings().empty()) << Describe(watch.Findings());
}

TEST(CliKey, FromADescriptorFreesNoKeyAndLeavesTheRest) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string written = KeyLineAndMore();
    ASSERT_EQ(write(ends[1], written.data(), written.size()), static_cast<ssize_t>(written.size()));
    close(ends[1]);
    cli::Options options = KeyOptions();
    options.keyFd = ends[0];
    const auto codePage = cli::OpenCodePage(options.codePage);
    std::string key;

    FreedMemoryWatch watch(kKeyNeedles);
    key = cli::ReadKey(options, *codePage);
    EXPECT_EQ(key, kMarkedKey);
    WipeString(key);
    watch.Stop();

    EXPECT_TRUE(watch.Findings().empty()) << Describe(watch.Findings());
    std::string rest(written.size(), '\0');
    const ssize_t got = read(ends[0], rest.data(), rest.size());
    close(ends[0]);
    EXPECT_EQ(rest.substr(0, static_cast<std::size_t>(std::max<ssize_t>(got, 0))), MarkedLine(300) + "\n");
}

// Typed on a terminal: a child process in a session of its own, whose
// controlling terminal is a pseudo-terminal that this test types on. The
// child's exit status says what it found.
TEST(CliKey, TypedOnTheTerminalFreesNoKey) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string terminalName = ptsname(master);
    const auto codePage = cli::OpenCodePage("874");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Opened by a session leader without one, it becomes the controlling terminal.
        setsid();
        const int terminal = open(terminalName.c_str(), O_RDWR);
        if (terminal < 0) _exit(10);
        int status = 0;
        {
            std::string key;
            FreedMemoryWatch watch(kKeyNeedles);
            try {
                key = cli::ReadKey(KeyOptions(), *codePage);
            } catch (...) {
                status = 11;
            }
            if (status == 0 && key != kMarkedKey) status = 12;
            WipeString(key);
            watch.Stop();
            if (status == 0 && !watch.Findings().empty()) status = 13;
        }
        _exit(status);
    }
    // Types the key once the prompt shows.
    std::string shown;
    char chunk[256];
    while (shown.find("Key: ") == std::string::npos) {
        const ssize_t got = read(master, chunk, sizeof chunk);
        if (got <= 0) break;
        shown.append(chunk, static_cast<std::size_t>(got));
    }
    const std::string typed = std::string(kMarkedKey) + "\n";
    EXPECT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(master);
    ASSERT_TRUE(WIFEXITED(status));
    // 11: ReadKey failed; 12: another key; 13: a freed block held it.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The whole command: the key file, the input read a piece at a time, the
// output written to a file (replaced) or standard output (held in memory).
struct CliRun {
    const char* name;
    CommandKind kind;
    const char* output;  // "-": standard output
    bool failsInLastLine;
    bool longLine = false;  // one line longer than two pieces, which the reader grows to hold
};

const CliRun kCliRuns[] = {
    {"EncryptToAFile", CommandKind::Encrypt, "out", false},
    {"DecryptToAFile", CommandKind::Decrypt, "out", false},
    {"DecryptToStandardOutput", CommandKind::Decrypt, "-", false},
    {"DecryptFailingInTheLastLine", CommandKind::Decrypt, "out", true},
    {"EncryptALongLine", CommandKind::Encrypt, "out", false, true},
    {"DecryptALongLineToStandardOutput", CommandKind::Decrypt, "-", false, true},
};

void PrintTo(const CliRun& c, std::ostream* out) { *out << c.name; }

class CliCommand : public ::testing::TestWithParam<CliRun> {};

INSTANTIATE_TEST_SUITE_P(Cli, CliCommand, ::testing::ValuesIn(kCliRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// Standard output sent to a file for as long as it lives.
class StandardOutputTo {
public:
    explicit StandardOutputTo(const std::string& path) : saved_(dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, STDOUT_FILENO);
        close(file);
    }
    ~StandardOutputTo() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    StandardOutputTo(const StandardOutputTo&) = delete;
    StandardOutputTo& operator=(const StandardOutputTo&) = delete;

private:
    int saved_;
};

TEST_P(CliCommand, FreesNoKeyAndNoPlaintext) {
    const CliRun& run = GetParam();
    // Over two of the program's pieces, with lines of many lengths.
    std::string text;
    while (text.size() < 2 * cli::kPieceBytes + 1000) text += MarkedText(kGrowths[2], "\n");
    if (run.longLine) text += MarkedText(Growth{"Long", {40, 3 * cli::kPieceBytes, 300}}, "\n");
    const std::string cipherText = Encrypted(text);
    const Folder folder;
    const std::string input = run.kind == CommandKind::Encrypt ? text
                              : run.failsInLastLine            ? cipherText + "\nAAAAAAAAAAA!\n"
                                                               : cipherText;
    cli::Options options;
    options.kind = run.kind;
    options.codePage = "874";
    options.input = folder.Write("in", input);
    options.output = run.output == std::string_view("-") ? "-" : folder.Path(run.output);
    options.keyFile = folder.Write("key", KeyLineAndMore());
    bool failed = false;

    {
        const StandardOutputTo redirected(folder.Path("stdout"));
        FreedMemoryWatch watch(kKeyNeedles);
        try {
            cli::RunTextCommand(options);
        } catch (const cli::Failure&) {
            failed = true;
        }
        watch.Stop();
        EXPECT_TRUE(watch.Findings().empty()) << Describe(watch.Findings());
    }

    EXPECT_EQ(failed, run.failsInLastLine);
    if (failed) return;
    const std::string result = folder.Read(run.output == std::string_view("-") ? "stdout" : run.output);
    // Not EXPECT_EQ: a failure would print megabytes.
    EXPECT_TRUE(result == (run.kind == CommandKind::Encrypt ? cipherText : text)) << result.size() << " bytes";
}
#endif

}  // namespace
}  // namespace varnel::test
