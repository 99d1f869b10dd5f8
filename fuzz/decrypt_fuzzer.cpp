// Fuzz target: DecryptString on any input, with any key of 1 to 56 bytes, any
// IV text (or none), and any chaining mode and string mode, for a chain of
// several strings.
//
// Every call either returns the plaintext that the reference chain of the
// test support library gives, or raises one of the engine's exceptions with
// its documented message, exactly when the input calls for it, leaving the
// chain as it was. Nothing else may escape: an exception of any other type
// ends the run as a crash. The calls take the engine's paths in turn.

#include <FuzzedDataProvider.h>

#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

#include "cipher/blowfish.h"
#include "fuzz/cipher_paths.h"
#include "fuzz/fuzz_check.h"
#include "support/engine_modes.h"
#include "support/reference_chain.h"

namespace {

using namespace varnel;
using varnel::test::ReferenceChain;
using varnel::test::ReferenceModeOf;

constexpr std::size_t kMaxStrings = 32;
// What the output argument holds before a call, to see whether it was touched.
constexpr std::string_view kUntouched = "output before the call";

bool AllInAlphabet(std::string_view text) noexcept {
    return text.find_first_not_of(Base64Alphabet) == std::string_view::npos;
}

// The failure a call must raise, or nullptr when it must succeed.
const char* ExpectedFailure(const TBlowfish& cipher, std::string_view input) {
    if (!cipher.KeySet()) return messages::kKeyNotSet;
    if (cipher.CipherMode() != TCipherMode::ECB && !cipher.IVSet()) return messages::kIVNotSet;
    if (input.empty()) return nullptr;
    const bool encoded = cipher.StringMode() == TStringMode::smEncode;
    if (encoded && !AllInAlphabet(input)) return messages::kInvalidCharacter;
    const std::size_t bytes = encoded ? DecodedBase64Length(input.size()) : input.size();
    if (bytes < 8) return messages::kTooShort;
    if (bytes % 8 != 0) return messages::kPartialBlock;
    return nullptr;
}

// The class each message belongs to.
bool HasClassOf(const Exception& e, std::string_view message) {
    if (message == messages::kKeyNotSet || message == messages::kIVNotSet) return typeid(e) == typeid(EKeyError);
    if (message == messages::kInvalidCharacter) return typeid(e) == typeid(EConvertError);
    return typeid(e) == typeid(EInputError);
}

struct Call {
    TCipherMode mode;
    TStringMode stringMode;
    bool inPlace;  // the input is the output argument itself
    bool checked;  // DecryptStringChecked rather than DecryptString
    std::string input;
};

Call NextCall(FuzzedDataProvider& provider) {
    Call call;
    call.mode = static_cast<TCipherMode>(provider.ConsumeIntegralInRange(0, 3));
    call.stringMode = provider.ConsumeBool() ? TStringMode::smNormal : TStringMode::smEncode;
    call.inPlace = provider.ConsumeBool();
    call.checked = provider.ConsumeBool();
    call.input = provider.ConsumeRandomLengthString();
    return call;
}

// Runs the call; returns the exception it raised, if any, which must be one
// of the engine's.
std::optional<std::string> Run(TBlowfish& cipher, const Call& call, std::string& output, bool& wellPadded) {
    output = call.inPlace ? call.input : std::string(kUntouched);
    const std::string_view input = call.inPlace ? std::string_view(output) : std::string_view(call.input);
    try {
        if (call.checked)
            wellPadded = cipher.DecryptStringChecked(input, output);
        else
            cipher.DecryptString(input, output);
    } catch (const Exception& e) {
        VARNEL_FUZZ_CHECK(HasClassOf(e, e.what()));
        return e.what();
    }
    return std::nullopt;
}

// Without key or IV the output argument is left alone; the other failures
// leave it empty.
void CheckFailure(const Call& call, const std::string& output, std::string_view expected, std::string_view raised) {
    VARNEL_FUZZ_CHECK(raised == expected);
    if (raised == messages::kKeyNotSet || raised == messages::kIVNotSet)
        VARNEL_FUZZ_CHECK(output == (call.inPlace ? std::string_view(call.input) : kUntouched));
    else
        VARNEL_FUZZ_CHECK(output.empty());
}

void CheckSuccess(const TBlowfish& cipher, const Call& call, const std::string& output, bool wellPadded,
                  ReferenceChain& reference) {
    if (call.input.empty()) {
        VARNEL_FUZZ_CHECK(output.empty());
        return;
    }
    const std::string data = call.stringMode == TStringMode::smEncode ? DecodeBase64(call.input) : call.input;
    const std::string work = reference.Decrypt(ReferenceModeOf(call.mode), data);
    VARNEL_FUZZ_CHECK(output == test::Unpad(work));
    if (call.checked) VARNEL_FUZZ_CHECK(wellPadded == test::WellPadded(work));
    if (call.mode == TCipherMode::CBC || call.mode == TCipherMode::CFB) {
        // The register ends on the last ciphertext block.
        VARNEL_FUZZ_CHECK(std::string_view(reinterpret_cast<const char*>(cipher.FeedbackRegister().data()), 8) ==
                          std::string_view(data).substr(data.size() - 8));
    }
}

void DecryptOne(TBlowfish& cipher, const Call& call, std::optional<ReferenceChain>& reference) {
    cipher.SetCipherMode(call.mode);
    cipher.SetStringMode(call.stringMode);
    const char* expected = ExpectedFailure(cipher, call.input);
    const auto registerBefore = cipher.FeedbackRegister();
    std::string output;
    bool wellPadded = false;
    const std::optional<std::string> raised = Run(cipher, call, output, wellPadded);
    if (raised || expected) {
        VARNEL_FUZZ_CHECK(raised && expected);
        CheckFailure(call, output, expected, *raised);
        VARNEL_FUZZ_CHECK(cipher.FeedbackRegister() == registerBefore);
        return;
    }
    CheckSuccess(cipher, call, output, wellPadded, *reference);
    VARNEL_FUZZ_CHECK(cipher.FeedbackRegister() == reference->Feedback());
}

// Key and IV, in either order, either of them possibly left out. Returns the
// reference chain for them when the key was set: an IV left out leaves the
// register at zero, as an empty IV text folds.
std::optional<ReferenceChain> SetUp(TBlowfish& cipher, FuzzedDataProvider& provider) {
    const bool setKey = provider.ConsumeIntegralInRange(0, 7) != 0;
    const bool setIV = provider.ConsumeIntegralInRange(0, 7) != 0;
    const bool ivFirst = provider.ConsumeBool();
    const std::string key = provider.ConsumeBytesAsString(provider.ConsumeIntegralInRange<std::size_t>(1, 56));
    const std::string iv = provider.ConsumeRandomLengthString(24);
    if (setIV && ivFirst) cipher.SetIV(iv);
    if (setKey) {
        try {
            cipher.SetKey(key);
            VARNEL_FUZZ_CHECK(!key.empty());
        } catch (const EKeyError& e) {  // the data ran out before the key
            VARNEL_FUZZ_CHECK(key.empty());
            VARNEL_FUZZ_CHECK(std::string_view(e.what()) == messages::kKeyLength);
        }
    }
    if (setIV && !ivFirst) cipher.SetIV(iv);
    std::optional<ReferenceChain> reference;
    if (cipher.KeySet()) reference.emplace(key, setIV ? std::string_view(iv) : std::string_view());
    return reference;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    TBlowfish cipher;
    std::optional<ReferenceChain> reference = SetUp(cipher, provider);
    for (std::size_t n = 0; n < kMaxStrings && provider.remaining_bytes() > 0; ++n) {
        varnel::fuzz::UsePathOfTurn(size + n);
        DecryptOne(cipher, NextCall(provider), reference);
    }
    return 0;
}
