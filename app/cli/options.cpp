#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/failure.h"
#include "commands/codepagetable.h"

namespace varnel::cli {
namespace {

#ifdef _WIN32
constexpr const char* kKeyOnCommandLine =
    "the key cannot be given on the command line, where other programs and logs can read it: use --key-file "
    "PATH, or type it on the console when asked";
constexpr const char* kKeyFdOnWindows =
    "--key-fd is for Linux: on Windows give the key with --key-file PATH, or type it on the console when asked";

constexpr const char* kFooter = R"(Usage: varnel-cli encrypt|decrypt [OPTIONS] [FILE]; varnel-cli encrypt --help
lists the options.

No option takes the key itself: the command line can be read by other
programs and ends up in logs. The key is the first line of --key-file PATH;
without it varnel-cli asks for it on the console without echo, twice for
encrypt.
)";
#else
constexpr const char* kKeyOnCommandLine =
    "the key cannot be given on the command line, where other users (ps, /proc) and shell histories and "
    "logs can read it: use --key-file PATH, --key-fd N, or type it when asked";

constexpr const char* kFooter = R"(Usage: varnel-cli encrypt|decrypt [OPTIONS] [FILE]; varnel-cli encrypt --help
lists the options.

No option takes the key itself: the command line and the environment can be
read by other users (ps, /proc) and end up in shell histories and logs. The
key is the first line of --key-file PATH or of what --key-fd N reads;
without them varnel-cli asks for it on the terminal without echo, twice for
encrypt.
)";
#endif

constexpr std::string_view kCommands[] = {"encrypt", "decrypt"};
constexpr const char* kKeyFdNumber = "--key-fd takes the number of an open file descriptor, 0 or more";
constexpr const char* kUsageHint = " (varnel-cli --help tells the usage)";

// The help fits a terminal's usual 80 columns: CLI11 puts each option's
// description after a column of its names, and breaks no line itself.
constexpr std::size_t kHelpWidth = 80;
constexpr std::size_t kOptionColumn = 30;

// words broken into lines of at most width columns (a longer word has one of
// its own), the first starting after first, each other after indent.
std::string Wrapped(std::string_view words, std::size_t width, std::string first = {}, const std::string& indent = {}) {
    std::string wrapped;
    std::string line = std::move(first);
    const std::size_t start = line.size();
    while (!words.empty()) {
        const std::size_t space = words.find(' ');
        const std::string_view word = words.substr(0, space);
        if (line.size() > start && line.size() + 1 + word.size() > width) {
            wrapped += line + '\n';
            line = indent;
        } else if (line.size() > start && line.size() > indent.size()) {
            line += ' ';
        }
        line += word;
        words = space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
    }
    return wrapped + line;
}

// An option's description as CLI11 shows it after the column of names: it
// indents each line after a "\n" to that column.
std::string OptionHelp(std::string_view words) { return Wrapped(words, kHelpWidth - kOptionColumn); }

// The help's table of exit statuses, each meaning wrapped under its number.
std::string ExitStatusHelp() {
    std::string help = "\nExit status:\n";
    for (const ExitStatusMeaning& status : kExitStatusMeanings)
        help += Wrapped(status.meaning, kHelpWidth, "  " + std::to_string(status.number) + "  ", std::string(5, ' ')) +
                '\n';
    return help + "On any failure nothing is written.";
}

Failure UsageError(const std::string& message) { return Failure(ExitStatus::kUsage, message + kUsageHint); }

// An argument that would put the key on the command line: refused with the
// reason, and never echoed, as it may be the key itself.
bool GivesTheKey(std::string_view argument) {
    for (const std::string_view option : {"--key", "--password", "--pass", "--passphrase"})
        if (argument == option || (argument.starts_with(option) && argument[option.size()] == '=')) return true;
    return argument.starts_with("-k") || argument.starts_with("-p");
}

// The name of an option as given, without a value joined to it ("--ke" of
// "--ke=secret", "-x" of "-xsecret"): what an error may repeat of it.
std::string_view OptionName(std::string_view argument) {
    if (!argument.starts_with("--")) return argument.substr(0, std::min<std::size_t>(argument.size(), 2));
    return argument.substr(0, argument.find('='));
}

// How many single-letter edits turn a into b (Levenshtein), for naming a
// mistyped command: a word this close to a command is no key.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The command comes first. Any other first word is named only when it is a
// near miss of a command: anything else may be the key, typed in the wrong place.
void CheckCommand(const std::vector<std::string>& arguments) {
    if (arguments.empty()) throw UsageError("a command is required: encrypt or decrypt");
    const std::string& first = arguments.front();
    if (std::ranges::find(kCommands, first) != std::end(kCommands)) return;
    if (first.starts_with("-")) throw UsageError("the command comes first: encrypt or decrypt");
    for (const std::string_view command : kCommands)
        if (EditDistance(first, command) <= 2)
            throw UsageError("unknown command \"" + first + "\": did you mean " + std::string(command) + "?");
    throw UsageError("unknown command (not repeated here: it may be a key): use encrypt or decrypt");
}

// How messages name an option: its long name.
std::string LongName(const CLI::Option& option) {
    return option.get_lnames().empty() ? option.get_name() : "--" + option.get_lnames().front();
}

// What is wrong with a command line that CLI11 refused, in words that never
// repeat an argument but for the name of an option: any other may hold the key.
std::string DescribeParseError(const CLI::ParseError& error, const std::vector<std::string>& arguments) {
    const std::string what = error.what();
    if (dynamic_cast<const CLI::ConversionError*>(&error) || dynamic_cast<const CLI::ValidationError*>(&error)) {
        for (const char* option : {"--raw", "--force", "--key-fd"})
            if (what.find(option) != std::string::npos)
                return std::string_view(option) == "--key-fd" ? kKeyFdNumber : std::string(option) + " takes no value";
        return "an option was given a wrong value";
    }
    // These name options alone: "--key-file excludes --key-fd", "--output:
    // At Most 1 required but received 2".
    if (dynamic_cast<const CLI::ExcludesError*>(&error)) {
        constexpr std::string_view kExcludes = " excludes ";
        const std::size_t excludes = what.find(kExcludes);
        if (excludes != std::string::npos)
            return what.substr(0, excludes) + " and " + what.substr(excludes + kExcludes.size()) +
                   " exclude each other";
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && what.find("At Most 1 required") != std::string::npos)
        return what.substr(0, what.find(':')) + " is given more than once";
    std::string described = what;
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        // "The following argument(s) was/were not expected: EXTRA ..."
        const std::size_t colon = what.rfind(": ");
        const std::string_view extra = colon == std::string::npos ? "" : std::string_view(what).substr(colon + 2);
        described = extra.starts_with("-")
                        ? "unknown option " + std::string(OptionName(extra.substr(0, extra.find(' '))))
                        : "one FILE at most: a word more was given (not repeated here: it may be a key)";
    }
    if (described != what) return described;
    // Whatever else CLI11 says is kept only when it repeats no argument.
    for (const std::string& argument : arguments) {
        const bool name = argument.starts_with("-") && OptionName(argument) == argument;
        if (!name && std::ranges::find(kCommands, argument) == std::end(kCommands) &&
            described.find(argument) != std::string::npos)
            return "the command line is wrong (not repeated here: it may hold a key)";
    }
    return described;
}

// The help or the version, which CLI11 wrote to std::cout, reached standard
// output: a full disk or a closed pipe is a failure, as for the result.
void WrittenOut() {
    errno = 0;
    std::cout.flush();
    if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
    throw Failure(ExitStatus::kInputOutput,
                  std::string("(standard output): cannot write: ") + std::strerror(errno != 0 ? errno : EIO));
}

void AddCommandOptions(CLI::App& command, Options& options, bool decrypt) {
    command.add_option("FILE", options.input, OptionHelp("the text to read (default: standard input, also -)"))
        ->type_name("");
    command
        .add_option("-o,--output", options.output,
                    OptionHelp("write OUT instead of standard output (also -), all at once when the command "
                               "succeeds; may name FILE itself"))
        ->type_name("OUT");
    CLI::Option* keyFile = command.add_option(
        "--key-file", options.keyFile,
        OptionHelp("read the key from the first line of PATH (its line break is not part of the key); - reads "
                   "it from standard input, whose rest is then the text"));
    // The option text stands for the type name in the help, without the
    // "Excludes:" that CLI11 would glue onto it there.
    keyFile->type_name("PATH")->option_text("PATH");
#ifndef _WIN32
    command
        .add_option("--key-fd", options.keyFd,
                    OptionHelp("read the key from the first line of open file descriptor N (not with --key-file)"))
        ->type_name("N")
        ->option_text("N")
        ->excludes(keyFile);
#endif
#ifdef _WIN32
    command
        .add_option("--code-page", options.codePage,
                    OptionHelp("the code page of the cipher's bytes: " + app::CodePageOptionHelp(true) +
                               "; or a double-byte one: 932, 936, 949, 950 (default: system, the system's ANSI "
                               "code page)"))
        ->type_name("CP");
#else
    command
        .add_option("--code-page", options.codePage,
                    OptionHelp("the code page of the cipher's bytes: " + app::CodePageOptionHelp(false) +
                               " (default: 874, Thai)"))
        ->type_name("CP");
#endif
    command.add_flag("--raw", options.raw,
                     OptionHelp("take and give the bytes of the lines as they are, unconverted (a file and key in "
                                "the code page already)"));
    if (decrypt)
        command.add_flag("--force", options.force,
                         OptionHelp("decrypt even when a line shows that the key is probably wrong"));
}

// CLI11 takes the word after an option that wants a value as its value,
// even when that word is another option ("--code-page --key-file x" gives
// the code page "--key-file"): refused, naming both options.
void CheckValuesAreNoOptions(const CLI::App& command, const std::vector<std::string>& arguments) {
    for (std::size_t at = 1; at + 1 < arguments.size() && arguments[at] != "--"; ++at) {
        const CLI::Option* option = command.get_option_no_throw(arguments[at]);
        if (!option || option->get_items_expected_min() == 0) continue;
        const std::string_view next = OptionName(arguments[at + 1]);
        if (next.starts_with("-") && next != "-" && command.get_option_no_throw(std::string(next)))
            throw UsageError(LongName(*option) + " takes a value, not the option " + std::string(next));
    }
}
}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--") break;
        if (GivesTheKey(argument)) throw Failure(ExitStatus::kUsage, kKeyOnCommandLine);
#ifdef _WIN32
        if (OptionName(argument) == "--key-fd") throw Failure(ExitStatus::kUsage, kKeyFdOnWindows);
#endif
    }
    if (arguments.empty() ||
        (arguments.front() != "-h" && arguments.front() != "--help" && arguments.front() != "--version"))
        CheckCommand(arguments);

    Options options;
    CLI::App app(
        Wrapped("Encrypts or decrypts the lines of a text with Blowfish, as the Varnel window does.", kHelpWidth),
        "varnel-cli");
    app.set_version_flag("--version", "varnel-cli " VARNEL_VERSION);
    app.footer(std::string(kFooter) + ExitStatusHelp());
    app.require_subcommand(1);
    CLI::App* encrypt =
        app.add_subcommand("encrypt", OptionHelp("encrypt each non-empty line to a line of ciphertext"));
    CLI::App* decrypt = app.add_subcommand("decrypt", OptionHelp("decrypt each non-empty line of ciphertext"));
    AddCommandOptions(*encrypt, options, false);
    AddCommandOptions(*decrypt, options, true);

    CheckValuesAreNoOptions(decrypt->get_name() == arguments.front() ? *decrypt : *encrypt, arguments);

    std::vector<const char*> argv{"varnel-cli"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        // CLI11 ends a call for the help or the version with a "successful"
        // ParseError, after which its text is all there is to write.
        if (e.get_exit_code() != static_cast<int>(CLI::ExitCodes::Success))
            throw UsageError(DescribeParseError(e, arguments));
        app.exit(e);
        WrittenOut();
        return std::nullopt;
    }
    if (options.keyFd && *options.keyFd < 0) throw UsageError(kKeyFdNumber);
    if (options.output.empty()) throw UsageError("-o takes a file name, or - for standard output");
    options.kind = decrypt->parsed() ? app::CommandKind::Decrypt : app::CommandKind::Encrypt;
    return options;
}

}  // namespace varnel::cli
