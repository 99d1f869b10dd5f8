// Fuzz target: a round trip through one chain. Several strings, each with any
// bytes and its own chaining mode and string mode, are encrypted one after
// another with any key of 1 to 56 bytes and any IV text; decrypting the
// ciphertexts in the same order, from the same IV, gives every string back.
//
// On the way the ciphertext and the feedback register are held against the
// reference chain of the test support library, so that a fault which
// encryption and decryption share does not cancel out. The strings take the
// engine's paths in turn, each decrypted on another path than the one that
// encrypted it (where the processor has more than one).

#include <FuzzedDataProvider.h>

#include <string>
#include <string_view>
#include <vector>

#include "cipher/blowfish.h"
#include "fuzz/cipher_paths.h"
#include "fuzz/fuzz_check.h"
#include "support/engine_modes.h"
#include "support/reference_chain.h"

namespace {

using namespace varnel;
using varnel::test::ReferenceChain;
using varnel::test::ReferenceModeOf;
using Register = varnel::test::Block;

constexpr std::size_t kMaxStrings = 16;

struct Link {
    TCipherMode mode;
    TStringMode stringMode;
    bool inPlace;  // the input is the output argument itself
    std::string plaintext;
    std::string ciphertext;
    Register registerAfter;  // the feedback register after encrypting it
};

Link NextLink(FuzzedDataProvider& provider) {
    Link link;
    link.mode = static_cast<TCipherMode>(provider.ConsumeIntegralInRange(0, 3));
    link.stringMode = provider.ConsumeBool() ? TStringMode::smNormal : TStringMode::smEncode;
    link.inPlace = provider.ConsumeBool();
    link.plaintext = provider.ConsumeRandomLengthString();
    return link;
}

// Runs encrypt or decrypt on input, into a separate output or in place.
template <typename Operation>
std::string Convert(const std::string& input, bool inPlace, Operation operation) {
    if (!inPlace) {
        std::string output = "output before the call";
        operation(std::string_view(input), output);
        return output;
    }
    std::string buffer = input;
    operation(std::string_view(buffer), buffer);
    return buffer;
}

std::string ExpectedCiphertext(const Link& link, ReferenceChain& reference) {
    if (link.plaintext.empty()) return {};
    const std::string raw = reference.Encrypt(ReferenceModeOf(link.mode), test::Pad(link.plaintext));
    return link.stringMode == TStringMode::smEncode ? test::Radix64(raw) : raw;
}

void Encrypt(TBlowfish& cipher, Link& link, ReferenceChain& reference) {
    cipher.SetCipherMode(link.mode);
    cipher.SetStringMode(link.stringMode);
    link.ciphertext = Convert(link.plaintext, link.inPlace,
                              [&](std::string_view in, std::string& out) { cipher.EncryptString(in, out); });
    link.registerAfter = cipher.FeedbackRegister();
    VARNEL_FUZZ_CHECK(link.ciphertext == ExpectedCiphertext(link, reference));
    VARNEL_FUZZ_CHECK(link.registerAfter == reference.Feedback());
}

void Decrypt(TBlowfish& cipher, const Link& link) {
    cipher.SetCipherMode(link.mode);
    cipher.SetStringMode(link.stringMode);
    bool wellPadded = false;
    const std::string plaintext = Convert(link.ciphertext, link.inPlace, [&](std::string_view in, std::string& out) {
        wellPadded = cipher.DecryptStringChecked(in, out);
    });
    VARNEL_FUZZ_CHECK(plaintext == link.plaintext);
    VARNEL_FUZZ_CHECK(wellPadded);
    VARNEL_FUZZ_CHECK(cipher.FeedbackRegister() == link.registerAfter);
}

// Key and IV in either order.
void SetKeyAndIV(TBlowfish& cipher, std::string_view key, std::string_view iv, bool ivFirst) {
    if (ivFirst) cipher.SetIV(iv);
    cipher.SetKey(key);
    if (!ivFirst) cipher.SetIV(iv);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const bool ivFirst = provider.ConsumeBool();
    const bool burnBetween = provider.ConsumeBool();  // or just restart the chain
    const std::string key = provider.ConsumeBytesAsString(provider.ConsumeIntegralInRange<std::size_t>(1, 56));
    const std::string iv = provider.ConsumeRandomLengthString(24);
    if (key.empty()) return 0;  // the data ran out before the key

    std::vector<Link> chain;
    while (chain.size() < kMaxStrings && provider.remaining_bytes() > 0) chain.push_back(NextLink(provider));

    TBlowfish cipher;
    SetKeyAndIV(cipher, key, iv, ivFirst);
    ReferenceChain reference(key, iv);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        varnel::fuzz::UsePathOfTurn(size + i);
        Encrypt(cipher, chain[i], reference);
    }

    if (burnBetween) {
        cipher.Burn();
        SetKeyAndIV(cipher, key, iv, !ivFirst);
    } else {
        cipher.SetIV(iv);
    }
    for (std::size_t i = 0; i < chain.size(); ++i) {
        varnel::fuzz::UsePathOfTurn(size + i + 1);
        Decrypt(cipher, chain[i]);
    }
    return 0;
}
