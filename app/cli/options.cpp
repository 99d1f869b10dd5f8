#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string_view>

#include "cli/failure.h"
#include "commands/codepages.h"

namespace varnel::cli {
namespace {

constexpr const char* kKeyOnCommandLine =
    "the key cannot be given on the command line, where other users (ps, /proc) and shell histories and "
    "logs can read it: use --key-file PATH"
#ifndef _WIN32
    ", --key-fd N"
#endif
    ", or type it when asked";

constexpr const char* kFooter = R"(Usage: varnel-cli encrypt|decrypt [OPTIONS] [FILE]; varnel-cli encrypt --help
lists the options.

No option takes the key itself: the command line and the environment can be
read by other users (ps, /proc) and end up in shell histories and logs. The
key is the first line of --key-file PATH or of what --key-fd N reads (Linux);
without them varnel-cli asks for it on the terminal without echo, twice for
encrypt.

Exit status:
  0  done
  1  a file or stream could not be read or written
  2  the command line is wrong
  3  no key, a key that cannot be read, of the wrong length (1 to 56 bytes in the
     code page), or two different keys typed for encrypt
  4  a line cannot be converted: not UTF-8, a character outside the code page,
     or not ciphertext
  5  decrypt: a line does not decrypt to text, so the key is probably wrong
     (--force decrypts anyway)
  6  any other failure (such as too little memory)
On any failure nothing is written.)";

// An argument that would put the key on the command line: refused with the
// reason, and never echoed, as it may be the key itself.
bool GivesTheKey(std::string_view argument) {
    for (const std::string_view option : {"--key", "--password", "--pass", "--passphrase"})
        if (argument == option || (argument.starts_with(option) && argument[option.size()] == '=')) return true;
    return argument.starts_with("-k") || argument.starts_with("-p");
}

void AddCommandOptions(CLI::App& command, Options& options, bool decrypt) {
    command.add_option("FILE", options.input, "the text to read (default: standard input, also -)");
    command.add_option("-o,--output", options.output,
                       "write here instead of standard output, all at once when the command succeeds; may name "
                       "FILE itself");
    command.add_option("--key-file", options.keyFile,
                       "read the key from the first line of PATH (its line break is not part of the key)");
#ifndef _WIN32
    command.add_option("--key-fd", options.keyFd, "read the key from the first line of open file descriptor N")
        ->check(CLI::NonNegativeNumber);
    command.get_option("--key-fd")->excludes("--key-file");
#endif
#ifdef _WIN32
    command.add_option("--code-page", options.codePage,
                       "the code page of the cipher's bytes: " + app::CodePageOptionHelp(true) +
                           " (default: system, the system's ANSI code page)");
#else
    command.add_option("--code-page", options.codePage,
                       "the code page of the cipher's bytes: " + app::CodePageOptionHelp(false) +
                           " (default: 874, Thai)");
#endif
    command.add_flag("--raw", options.raw,
                     "take and give the bytes of the lines as they are, unconverted (a file and key in the code "
                     "page already)");
    if (decrypt)
        command.add_flag("--force", options.force, "decrypt even when a line shows that the key is probably wrong");
}

}  // namespace

Parsed ParseOptions(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--") break;
        if (GivesTheKey(argument)) throw Failure(ExitStatus::kUsage, kKeyOnCommandLine);
    }

    Options options;
    CLI::App app("Encrypts or decrypts the lines of a text with Blowfish, as the Varnel window does.", "varnel-cli");
    app.set_version_flag("--version", "varnel-cli " VARNEL_VERSION);
    app.footer(kFooter);
    app.require_subcommand(1);
    CLI::App* encrypt = app.add_subcommand("encrypt", "encrypt each non-empty line to a line of ciphertext");
    CLI::App* decrypt = app.add_subcommand("decrypt", "decrypt each non-empty line of ciphertext");
    AddCommandOptions(*encrypt, options, false);
    AddCommandOptions(*decrypt, options, true);

    std::vector<const char*> argv{"varnel-cli"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp& e) {
        app.exit(e);
        return {};
    } catch (const CLI::CallForAllHelp& e) {
        app.exit(e);
        return {};
    } catch (const CLI::CallForVersion& e) {
        app.exit(e);
        return {};
    } catch (const CLI::ParseError& e) {
        throw Failure(ExitStatus::kUsage, std::string(e.what()) + " (varnel-cli --help tells the usage)");
    }
    options.kind = decrypt->parsed() ? app::CommandKind::Decrypt : app::CommandKind::Encrypt;
    return {options};
}

}  // namespace varnel::cli
