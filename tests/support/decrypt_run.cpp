/*
 * Runs the pieces through one cipher and one chain, so that state carries over from piece to
 * piece, and collects the outcome for comparison.
 */
#include "support/decrypt_run.h"

#include "cipher/blowfish.h"
#include "commands/commands.h"

namespace varnel::test {

void PrintTo(const DecryptRun& run, std::ostream* out) {
    *out << "{\"" << run.text << "\", suspect " << run.suspect << ", lines " << run.lines << ", "
         << run.error.value_or("no error") << "}";
}

DecryptRun DecryptPieces(const app::CodePage& codePage, std::string_view key,
                         const std::vector<std::string_view>& pieces, bool batched) {
    TBlowfish cipher;
    app::CommandChain chain(cipher, app::CommandKind::Decrypt, key, codePage);
    DecryptRun run;
    try {
        for (const std::string_view piece : pieces) {
            if (batched)
                chain.DecryptPiece(piece, run.text);
            else
                chain.Convert(piece, run.text);
        }
    } catch (const app::CommandError& e) {
        run.error = std::to_string(e.line()) + ":" + std::to_string(e.character()) + ":" +
                    std::to_string(e.codePoint()) + ": " + e.what();
    }
    // Read after an error too, so that failed runs can also be compared by the state they stopped
    // in.
    run.suspect = chain.suspectLine();
    run.lines = chain.lines();
    run.chain = cipher.FeedbackRegister();
    return run;
}

}  // namespace varnel::test
