// The cipher component TBlowfish: chaining across calls, padding, the IV,
// every error and the state it leaves, Burn, and unpadding.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <typeindex>
#include <vector>

#include "cipher/blowfish.h"
#include "support/engine_fixtures.h"

namespace varnel::test {
namespace {

using namespace std::string_literals;
using TCM = TCipherMode;
using TSM = TStringMode;

// Component() falls back on this key and on kIV, so two components made without other arguments
// start from the same schedule and the same register. The tests that compare a component with a
// twin rely on that.
const std::string kKey = "Lindenallee";
// Bytes 9 to 11 are XORed onto the first three: 'P' ^ 'd' = 34, 'l' ^ 'e' = 09, 'u' ^ 'n' = 1B in
// hex, and the other five bytes stay as they are.
const std::string kIV = "Plum Garden";  // 11 bytes: folds over

// Each call returns a component of its own at the start of its chain. An iv of exactly eight bytes
// folds to itself, so passing the register of another component here takes up that component's
// chain where it stands.
std::unique_ptr<TBlowfish> Component(TCM mode, TSM stringMode, std::string_view key = kKey, std::string_view iv = kIV) {
    auto bf = std::make_unique<TBlowfish>();
    bf->SetCipherMode(mode);
    bf->SetStringMode(stringMode);
    bf->SetKey(key);
    bf->SetIV(iv);
    return bf;
}

// The call moves the chain of bf on in the chained modes, so the order of calls matters. Some
// tests drop the result and want only that effect.
std::string Encrypt(TBlowfish& bf, std::string_view input) {
    std::string out;
    bf.EncryptString(input, out);
    return out;
}

// Strings must come in the order they were encrypted unless the IV is set again. The verdict on
// the padding is not passed on; tests that need it call DecryptStringChecked themselves.
std::string Decrypt(TBlowfish& bf, std::string_view input) {
    std::string out;
    bf.DecryptString(input, out);
    return out;
}

// Returns a copy, so a value saved before a call can be compared with the register after it.
std::string Register(const TBlowfish& bf) { return AsString(bf.FeedbackRegister()); }

// ---- Behaviour common to every cipher mode and string mode.

class EveryMode : public ::testing::TestWithParam<std::tuple<TCM, TSM>> {
protected:
    TCM Mode() const { return std::get<0>(GetParam()); }
    // Tells whether ciphertexts are radix-64 text, whose length differs from that of the
    // enciphered bytes.
    bool Encoded() const { return std::get<1>(GetParam()) == TSM::smEncode; }
    // The IV is the default one in every case. Only the key can be replaced, which the wrong-key
    // test uses to build a decryptor that differs in nothing else.
    std::unique_ptr<TBlowfish> Make(std::string_view key = kKey) const {
        return Component(Mode(), std::get<1>(GetParam()), key);
    }
};

// Runs each EveryMode test once for every pair of cipher mode and string mode.
INSTANTIATE_TEST_SUITE_P(Modes, EveryMode,
                         ::testing::Combine(::testing::ValuesIn(kAllModes), ::testing::ValuesIn(kStringModes)),
                         [](const auto& info) {
                             // Joined by an underscore because GoogleTest accepts only letters,
                             // digits and underscores in the name of a parameterised test.
                             return Name(std::get<0>(info.param)) + "_" + Name(std::get<1>(info.param));
                         });

// The feedback register carries on from one call to the next, so a string
// encrypted twice gives two ciphertexts (except in ECB, which has no chain),
// and a fresh SetIV starts the same sequence again.
TEST_P(EveryMode, ChainCarriesOnAcrossCalls) {
    const auto bf = Make();
    const std::string text = "the same line, twice over";
    const std::string first = Encrypt(*bf, text);
    const std::string second = Encrypt(*bf, text);
    if (Mode() == TCM::ECB)
        EXPECT_EQ(first, second);
    else
        EXPECT_NE(first, second);

    // The two calls above have moved the register on; setting the same IV text puts it back to the
    // folded value that the first call started from.
    bf->SetIV(kIV);
    EXPECT_EQ(Encrypt(*bf, text), first);

    // Needed again because the encryption just above moved the chain. From here the two
    // ciphertexts must be decrypted in the order they were made, since the second starts from the
    // register the first one leaves.
    bf->SetIV(kIV);
    EXPECT_EQ(Decrypt(*bf, first), text);
    EXPECT_EQ(Decrypt(*bf, second), text);
}

// Padding adds 1 to 8 bytes: a whole block when the length is already a
// multiple of 8.
TEST_P(EveryMode, OutputLengths) {
    // The text form has no fill characters, so its length is the bits divided by 6, rounded up: 8
    // bytes are 64 bits and give 11 characters, 24 bytes are 192 bits and give exactly 32.
    const struct {
        std::size_t input, bytes, characters;
    } lengths[] = {{1, 8, 11},   {7, 8, 11},   {8, 16, 22},  {9, 16, 22},
                   {15, 16, 22}, {16, 24, 32}, {17, 24, 32}, {24, 32, 43}};
    for (const auto& l : lengths) {
        SCOPED_TRACE(std::to_string(l.input) + " bytes in");
        const std::string text(l.input, 'x');
        // A fresh component for each direction makes both start from the same IV, so the lengths
        // do not depend on one another.
        const std::string cipher = Encrypt(*Make(), text);
        EXPECT_EQ(cipher.size(), Encoded() ? l.characters : l.bytes);
        EXPECT_EQ(Decrypt(*Make(), cipher), text);
    }
}

// Both components make the same calls except the two empty ones, which only bf gets. Any effect of
// those shows as a difference between the two.
TEST_P(EveryMode, EmptyInputLeavesTheChainAlone) {
    const auto bf = Make(), twin = Make();
    Encrypt(*bf, "moves the chain on");
    Encrypt(*twin, "moves the chain on");
    const std::string chain = Register(*bf);

    // The old content proves that the output is really cleared, not just left alone.
    std::string out = "stale";
    bf->EncryptString("", out);
    EXPECT_EQ(out, "");
    out = "stale";
    bf->DecryptString("", out);
    EXPECT_EQ(out, "");

    // The register is compared first, then the next ciphertext, which would also show a change in
    // state that the register does not hold.
    EXPECT_EQ(Register(*bf), chain);
    EXPECT_EQ(Encrypt(*bf, "next line"), Encrypt(*twin, "next line"));
}

// Every length, and plaintexts whose final byte looks like padding (0..8).
TEST_P(EveryMode, GenuineCiphertextsEndInWellFormedPadding) {
    // One pair serves all 41 lengths, so the chain runs through the whole loop and dec has to
    // follow enc string by string.
    const auto enc = Make(), dec = Make();
    for (std::size_t n = 0; n <= 40; ++n) {
        // At n = 8 the text is eight bytes of 08 and its padding is eight more of the same; only
        // the last eight may go. At n = 9 the byte is 0 again.
        const std::string text(n, static_cast<char>(n % 9));
        std::string plain;
        EXPECT_TRUE(dec->DecryptStringChecked(Encrypt(*enc, text), plain)) << n << " bytes";
        EXPECT_EQ(plain, text) << n << " bytes";
    }
}

// A wrong key raises nothing: the result is other bytes, one to eight bytes
// shorter than the data, and (as a rule) not ending in well-formed padding.
TEST_P(EveryMode, WrongKeyGivesOtherBytesNotAnError) {
    // The two differ only in the key. What comes out is fixed by the key, the IV and the texts
    // below, so the checks give the same result on every run.
    const auto enc = Make(), dec = Make("a wrong key");
    for (const std::string& text :
         {"a"s, "short"s, "exactly8"s, "a line of thirty bytes or so.."s, std::string(50, 'z')}) {
        SCOPED_TRACE(text);
        const std::string cipher = Encrypt(*enc, text);
        // The length of the enciphered bytes, before padding is removed. The text form has to be
        // decoded first because it is longer.
        const std::size_t data = Encoded() ? DecodeBase64(cipher).size() : cipher.size();
        std::string plain;
        // Garbled data ends in a lone 01 about once in 256 tries and would then pass as well
        // padded. Another key, IV or text here can therefore make this line fail although the
        // engine is right.
        EXPECT_FALSE(dec->DecryptStringChecked(cipher, plain));
        EXPECT_NE(plain, text);
        EXPECT_LT(plain.size(), data);
        // A final byte of 1 to 8 removes that many bytes, any other value removes one. No text in
        // the list is empty, so data is at least 8 and the subtraction cannot wrap.
        EXPECT_GE(plain.size(), data - 8);
    }
}

// Strings short enough to live inside the string object, and longer ones.
TEST_P(EveryMode, OutputMayBeTheInput) {
    // All three go through both texts, so each chain moves on by the same amount and the second
    // text is compared at the same place.
    const auto bf = Make(), twin = Make(), back = Make();
    for (const std::string& text : {"short"s, std::string(100, 'L')}) {
        std::string s = text;
        // The output is longer than the input it replaces: 100 bytes become 104 raw ones or 139
        // characters. The engine must not lose input it still needs when it writes or resizes the
        // string.
        bf->EncryptString(s, s);
        EXPECT_EQ(s, Encrypt(*twin, text));
        back->DecryptString(s, s);
        EXPECT_EQ(s, text);
    }
}

// ---- The state of a component.

TEST(Component, NewComponentHasNoKeyAndNoIV) {
    const TBlowfish bf;
    EXPECT_FALSE(bf.KeySet());
    EXPECT_FALSE(bf.IVSet());
    // Eight zero bytes are also what an empty IV text folds to, so the register alone cannot tell
    // whether an IV was set; IVSet() does.
    EXPECT_EQ(ToHex(Register(bf)), ToHex(std::string(8, '\0')));
    // Other tests build a bare TBlowfish and count on these two defaults.
    EXPECT_EQ(bf.CipherMode(), TCM::ECB);
    EXPECT_EQ(bf.StringMode(), TSM::smEncode);
}

TEST(Component, EcbNeedsNoIV) {
    TBlowfish bf;  // ECB by default
    bf.SetKey(kKey);
    const std::string text = "no IV needed";
    const std::string cipher = Encrypt(bf, text);
    EXPECT_FALSE(bf.IVSet());
    // A component with an IV gives the same ciphertext, so in ECB the register plays no part in
    // the result.
    EXPECT_EQ(Encrypt(*Component(TCM::ECB, TSM::smEncode, kKey, "any IV at all"), text), cipher);
    EXPECT_EQ(Decrypt(bf, cipher), text);
}

TEST(Component, SetIVFoldsTheTextIntoEightBytes) {
    // Byte i goes to position i mod 8. Two equal halves cancel to zero. Of twenty FF bytes,
    // positions 0 to 3 get three each and stay FF, while positions 4 to 7 get two each and become
    // 0.
    const struct {
        std::string text, folded;
    } cases[] = {
        {"", std::string(8, '\0')},
        {"abc", "abc\0\0\0\0\0"s},
        {"\0\x01\xFE\xFFIV!!"s, "\0\x01\xFE\xFFIV!!"s},
        {"ABCDEFGHI",
         "\x08"
         "BCDEFGH"},  // 'A' ^ 'I', then bytes two to eight
        {"12345678"
         "12345678",
         std::string(8, '\0')},
        {std::string(20, '\xFF'), "\xFF\xFF\xFF\xFF\0\0\0\0"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("IV text " + ToHex(c.text));
        TBlowfish bf;
        // Fills the register with something other than zero first, so a SetIV that XORed into the
        // old value instead of starting afresh would be caught.
        bf.SetIV("a register to be replaced");
        bf.SetIV(c.text);
        // Holds for the empty text too: it counts as an IV, although the register is all zeros.
        EXPECT_TRUE(bf.IVSet());
        EXPECT_EQ(ToHex(Register(bf)), ToHex(c.folded));
    }
}

// SetIV must not need a key, and SetKey must neither clear the IV nor touch the register.
TEST(Component, KeyAndIVInEitherOrder) {
    TBlowfish keyFirst, ivFirst;
    keyFirst.SetCipherMode(TCM::CBC);
    ivFirst.SetCipherMode(TCM::CBC);
    keyFirst.SetKey(kKey);
    keyFirst.SetIV(kIV);
    ivFirst.SetIV(kIV);
    ivFirst.SetKey(kKey);
    EXPECT_EQ(Encrypt(keyFirst, "some text"), Encrypt(ivFirst, "some text"));
}

// Each change acts from the next call on and resets nothing: the chain goes
// on from the register as the call before left it.
TEST(Component, ChangesTakeEffectAtTheNextCall) {
    // The last three fields describe the component as it should be after the change; every case
    // starts from CBC, smEncode and kKey.
    const struct {
        const char* name;
        void (*change)(TBlowfish&);
        TCM mode;
        TSM stringMode;
        std::string key;
    } cases[] = {
        {"CipherMode OFB", [](TBlowfish& bf) { bf.SetCipherMode(TCM::OFB); }, TCM::OFB, TSM::smEncode, kKey},
        {"CipherMode ECB", [](TBlowfish& bf) { bf.SetCipherMode(TCM::ECB); }, TCM::ECB, TSM::smEncode, kKey},
        {"StringMode smNormal", [](TBlowfish& bf) { bf.SetStringMode(TSM::smNormal); }, TCM::CBC, TSM::smNormal, kKey},
        {"another key", [](TBlowfish& bf) { bf.SetKey("another key"); }, TCM::CBC, TSM::smEncode, "another key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bf = Component(TCM::CBC, TSM::smEncode);
        Encrypt(*bf, "first line");
        // Saved after a first line, so the register no longer holds the folded IV, and a change
        // that went back to the IV would show.
        const std::string chain = Register(*bf);
        c.change(*bf);
        EXPECT_EQ(ToHex(Register(*bf)), ToHex(chain));
        EXPECT_TRUE(bf->IVSet());
        // A component set up as the changed one, its IV the register's bytes.
        const auto expected = Component(c.mode, c.stringMode, c.key, chain);
        // The saved register is eight bytes long and folds to itself as IV text, so both
        // components start this line from the same chain.
        EXPECT_EQ(Encrypt(*bf, "second line"), Encrypt(*expected, "second line"));
    }
}

TEST(Component, NormalStringModeGivesRawBytes) {
    // With the core: the block that enciphers to eight zero bytes under kKey,
    // and the cipher of a block of padding.
    TBlowCore core;
    // The core is used directly, without modes or padding, to work out the expected blocks
    // independently of the component.
    core.ExpandKey(AsBytes(kKey));
    // Deciphering a zero block gives the plaintext that enciphers to zeros. The output then holds
    // zero bytes, which would be lost if it were handled as a C string.
    std::memset(core.Block, 0, 8);
    core.DecipherBlock();
    const std::string toZeros = AsString(core.Block);
    // The first 8 is the value and the second the count: the full block of padding that an
    // eight-byte input gets.
    std::memset(core.Block, 8, 8);
    core.EncipherBlock();
    const std::string padding = AsString(core.Block);

    EXPECT_EQ(ToHex(Encrypt(*Component(TCM::ECB, TSM::smNormal), toZeros)), ToHex(std::string(8, '\0') + padding));
}

TEST(Component, BurnWipesTheKeyAndAsksForKeyAndIVAgain) {
    const auto bf = Component(TCM::CBC, TSM::smEncode);
    const std::string text = "before Burn";
    const std::string cipher = Encrypt(*bf, text);
    const std::string chain = Register(*bf);
    bf->Burn();

    // A reference to the component's own core, so the checks below read the memory that Burn has
    // just wiped.
    const TBlowCore& core = bf->Core();
    const auto zero = [](auto w) { return w == 0; };
    EXPECT_TRUE(std::all_of(std::begin(core.P), std::end(core.P), zero));
    EXPECT_TRUE(std::all_of(&core.S[0][0], &core.S[0][0] + 4 * 256, zero));
    // The work block is checked as well as the schedule, since it can hold data from the last
    // block handled.
    EXPECT_TRUE(std::all_of(std::begin(core.Block), std::end(core.Block), zero));
    EXPECT_FALSE(bf->KeySet());
    EXPECT_FALSE(bf->IVSet());
    EXPECT_EQ(ToHex(Register(*bf)), ToHex(chain));  // Burn leaves the register

    std::string out;
    // Key and IV are both missing here, and the key is the one reported: it is checked first.
    ExpectError<EKeyError>([&] { bf->EncryptString(text, out); }, message::kKeyNotSet);
    bf->SetKey(kKey);
    // A new key alone does not bring the IV back, even though the register still holds its old
    // bytes.
    ExpectError<EKeyError>([&] { bf->EncryptString(text, out); }, message::kIVNotSet);
    bf->SetIV(kIV);
    // The same ciphertext as before Burn, so nothing of the earlier chain is carried over.
    EXPECT_EQ(Encrypt(*bf, text), cipher);
}

// In ECB every block stands alone, so the leading blocks of a ciphertext
// form a ciphertext of their own, ending in any plaintext block we choose.
TEST(Component, UnpaddingFollowsTheFinalByte) {
    // The kept text follows from the final byte alone; wellFormed says in addition whether all the
    // bytes it names agree.
    const struct {
        std::string lastBlock, kept;
        bool wellFormed;
    } cases[] = {
        {"abcdefg\x01", "abcdefg", true},
        {"abcdef\x02\x02", "abcdef", true},
        {"\x08\x08\x08\x08\x08\x08\x08\x08", "", true},
        {"abcdefg\x02", "abcdef", false},  // the other padding bytes are not examined
        {"\x07\x08\x08\x08\x08\x08\x08\x08", "", false},
        {"abcdefg\0"s, "abcdefg", false},  // outside 1..8: only the final byte goes
        {"abcdefg\x09", "abcdefg", false},
        {"abcdefg\xFF", "abcdefg", false},
    };
    // A block in front of the one under test shows that unpadding never reaches past the last
    // block.
    const std::string first = "ABCDEFGH";
    const auto enc = Component(TCM::ECB, TSM::smNormal), dec = Component(TCM::ECB, TSM::smNormal);
    for (const auto& c : cases) {
        SCOPED_TRACE("final block " + ToHex(c.lastBlock));
        // The 16 bytes encrypt to 24, the last 8 being the cipher of the padding. Cutting those
        // off leaves the chosen block as the final one.
        const std::string cipher = Encrypt(*enc, first + c.lastBlock).substr(0, 16);
        std::string plain;
        EXPECT_EQ(dec->DecryptStringChecked(cipher, plain), c.wellFormed);
        EXPECT_EQ(ToHex(plain), ToHex(first + c.kept));
        EXPECT_EQ(Decrypt(*dec, cipher), plain);
    }
}

// Strings decrypted in another order than they were encrypted: in CBC and CFB
// a string's first block depends on the ciphertext before it, in OFB every
// block on its place in the running key stream.
TEST(Component, DecryptingInAnotherOrderGarbles) {
    enum Outcome { Intact, FirstBlockGarbled, AllGarbled };
    // Twelve bytes each, so a line takes two blocks: eight bytes of text, then four of text and
    // four of padding.
    const std::string lines[] = {"line number1", "line number2", "line number3", "line number4"};
    // Line number3 follows its true predecessor and decrypts whole in CBC and CFB; the other three
    // find the wrong register. In OFB only line number4 sits at its own place in the key stream,
    // the fourth, so only it survives.
    const std::size_t order[] = {1, 2, 0, 3};
    const struct {
        TCM mode;
        Outcome outcomes[4];  // in the order of decryption
    } cases[] = {
        {TCM::ECB, {Intact, Intact, Intact, Intact}},
        {TCM::CBC, {FirstBlockGarbled, Intact, FirstBlockGarbled, FirstBlockGarbled}},
        {TCM::CFB, {FirstBlockGarbled, Intact, FirstBlockGarbled, FirstBlockGarbled}},
        {TCM::OFB, {AllGarbled, AllGarbled, AllGarbled, Intact}},
    };
    for (const auto& c : cases) {
        const auto enc = Component(c.mode, TSM::smEncode), dec = Component(c.mode, TSM::smEncode);
        std::vector<std::string> ciphers;
        // All four are encrypted in one chain in their natural order; only the decryption below
        // changes the order.
        for (const std::string& line : lines) ciphers.push_back(Encrypt(*enc, line));
        for (std::size_t k = 0; k < 4; ++k) {
            const std::string& line = lines[order[k]];
            SCOPED_TRACE(Name(c.mode) + ", " + line);
            const std::string plain = Decrypt(*dec, ciphers[order[k]]);
            switch (c.outcomes[k]) {
            case Intact:
                EXPECT_EQ(plain, line);
                break;
            case FirstBlockGarbled:
                // The padding lies in the second block, which is intact, so the length is right.
                // The assertion also keeps the substr calls below in range.
                ASSERT_EQ(plain.size(), line.size());
                EXPECT_NE(plain.substr(0, 8), line.substr(0, 8));
                EXPECT_EQ(plain.substr(8), line.substr(8));
                break;
            case AllGarbled:  // the padding too, so the length may differ
                // Of 16 decrypted bytes at most 8 are removed, so at least 8 remain. With fewer,
                // substr(8) would throw.
                ASSERT_GE(plain.size(), 8u);
                EXPECT_NE(plain.substr(0, 8), line.substr(0, 8));
                EXPECT_NE(plain.substr(8), line.substr(8));
                break;
            }
        }
    }
}

// ---- Errors: the exact type and message, and nothing changed by them.

void Nothing(TBlowfish&) {}
void IVOnly(TBlowfish& bf) { bf.SetIV(kIV); }
void KeyOnly(TBlowfish& bf) { bf.SetKey(kKey); }
// The extra line moves the register away from the folded IV in the chained modes. Otherwise a
// failing call that reset the chain to the IV would go unnoticed.
void KeyIVAndChain(TBlowfish& bf) {
    bf.SetIV(kIV);
    bf.SetKey(kKey);
    Encrypt(bf, "moves the chain on");
}

// In the table below the key and IV errors leave the output as it was, while errors in the data to
// decrypt empty it.
enum class OutputAfter { Untouched, Empty };

// prepare runs on both components of ErrorTest, fail only on the one under test. Both are plain
// function pointers, so the lambdas in the table cannot capture anything.
struct ErrorCase {
    const char* name;
    TSM stringMode;
    // A missing IV is no error in ECB, so those cases have nothing to raise there.
    bool inEcb;  // false: CBC, CFB and OFB only
    void (*prepare)(TBlowfish&);
    void (*fail)(TBlowfish&, std::string& output);
    std::type_index type;
    const char* message;
    OutputAfter output;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by name instead of
// dumping the bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// 11 characters carry 66 bits: eight whole bytes and two bits over.
const std::string kEightBytesAsText = "HK3iHK3iHK3";  // 11 characters

// Lengths count after decoding: four characters give 3 bytes, a single one gives none, 12 give 9
// and 23 give 17. The cases with an invalid character have lengths that are not all whole blocks,
// yet the character is what gets reported. Empty input still demands a key, and an IV outside ECB,
// although it would produce nothing.
const ErrorCase kErrorCases[] = {
    {"EmptyKey", TSM::smEncode, true, KeyIVAndChain, [](TBlowfish& bf, std::string&) { bf.SetKey(""); },
     typeid(EKeyError), message::kKeyLength, OutputAfter::Untouched},
    {"Key57Bytes", TSM::smEncode, true, KeyIVAndChain,
     [](TBlowfish& bf, std::string&) { bf.SetKey(std::string(57, 'k')); }, typeid(EKeyError), message::kKeyLength,
     OutputAfter::Untouched},
    {"EncryptWithoutKey", TSM::smEncode, true, IVOnly,
     [](TBlowfish& bf, std::string& out) { bf.EncryptString("text", out); }, typeid(EKeyError), message::kKeyNotSet,
     OutputAfter::Untouched},
    {"EncryptEmptyWithoutKey", TSM::smEncode, true, Nothing,
     [](TBlowfish& bf, std::string& out) { bf.EncryptString("", out); }, typeid(EKeyError), message::kKeyNotSet,
     OutputAfter::Untouched},
    {"DecryptWithoutKey", TSM::smEncode, true, IVOnly,
     [](TBlowfish& bf, std::string& out) { bf.DecryptString(kEightBytesAsText, out); }, typeid(EKeyError),
     message::kKeyNotSet, OutputAfter::Untouched},
    {"DecryptEmptyWithoutKey", TSM::smNormal, true, Nothing,
     [](TBlowfish& bf, std::string& out) { bf.DecryptString("", out); }, typeid(EKeyError), message::kKeyNotSet,
     OutputAfter::Untouched},
    {"EncryptWithoutIV", TSM::smEncode, false, KeyOnly,
     [](TBlowfish& bf, std::string& out) { bf.EncryptString("text", out); }, typeid(EKeyError), message::kIVNotSet,
     OutputAfter::Untouched},
    {"EncryptEmptyWithoutIV", TSM::smNormal, false, KeyOnly,
     [](TBlowfish& bf, std::string& out) { bf.EncryptString("", out); }, typeid(EKeyError), message::kIVNotSet,
     OutputAfter::Untouched},
    {"DecryptWithoutIV", TSM::smEncode, false, KeyOnly,
     [](TBlowfish& bf, std::string& out) { bf.DecryptString(kEightBytesAsText, out); }, typeid(EKeyError),
     message::kIVNotSet, OutputAfter::Untouched},
    {"TextOfThreeBytes", TSM::smEncode, true, KeyIVAndChain,
     [](TBlowfish& bf, std::string& out) { bf.DecryptString("HK3i", out); }, typeid(EInputError), message::kTooShort,
     OutputAfter::Empty},
    {"TextOfNoByte", TSM::smEncode, true, KeyIVAndChain,
     [](TBlowfish& bf, std::string& out) { bf.DecryptString("+", out); }, typeid(EInputError), message::kTooShort,
     OutputAfter::Empty},
    {"SevenRawBytes", TSM::smNormal, true, KeyIVAndChain,
     [](TBlowfish& bf, std::string& out) { bf.DecryptString("\0\x01\x02\x03\x04\x05\x06"s, out); }, typeid(EInputError),
     message::kTooShort, OutputAfter::Empty},
    {"NineRawBytes", TSM::smNormal, true, KeyIVAndChain,
     [](TBlowfish& bf, std::string& out) { bf.DecryptString(std::string(9, '\x09'), out); }, typeid(EInputError),
     message::kPartialBlock, OutputAfter::Empty},
    {"FifteenRawBytes", TSM::smNormal, true, KeyIVAndChain,
     [](TBlowfish& bf, std::string& out) { bf.DecryptString(std::string(15, '\0'), out); }, typeid(EInputError),
     message::kPartialBlock, OutputAfter::Empty},
    {"TextOfNineBytes", TSM::smEncode, true, KeyIVAndChain,
     [](TBlowfish& bf, std::string& out) { bf.DecryptString(std::string(12, 'Q'), out); }, typeid(EInputError),
     message::kPartialBlock, OutputAfter::Empty},
    {"TextOfSeventeenBytes", TSM::smEncode, true, KeyIVAndChain,
     [](TBlowfish& bf, std::string& out) { bf.DecryptString(std::string(23, 'Q'), out); }, typeid(EInputError),
     message::kPartialBlock, OutputAfter::Empty},
    {"TrailingBlank", TSM::smEncode, true, KeyIVAndChain,
     [](TBlowfish& bf, std::string& out) { bf.DecryptString(kEightBytesAsText + " ", out); }, typeid(EConvertError),
     message::kInvalidCharacter, OutputAfter::Empty},
    {"LeadingEquals", TSM::smEncode, true, KeyIVAndChain,
     [](TBlowfish& bf, std::string& out) { bf.DecryptString("=" + std::string(21, 'Q'), out); }, typeid(EConvertError),
     message::kInvalidCharacter, OutputAfter::Empty},
    {"LineBreakInside", TSM::smEncode, true, KeyIVAndChain,
     [](TBlowfish& bf, std::string& out) { bf.DecryptString("QQQQQ\nQQQQQ", out); }, typeid(EConvertError),
     message::kInvalidCharacter, OutputAfter::Empty},
};

// What an error must leave as it was.
struct State {
    bool keySet, ivSet;
    std::string chain;
    // The 18 words of P, then the 1024 of S.
    std::vector<std::uint32_t> schedule;
    // Compares every member, so a field added here is checked by ErrorTest once StateOf fills it.
    bool operator==(const State&) const = default;
};

// The modes are not part of the state; if a failing call changed one, only the comparison with the
// twin's next ciphertext could show it.
State StateOf(const TBlowfish& bf) {
    const TBlowCore& core = bf.Core();
    // The values are given by position and must keep the order in which State declares its
    // members.
    State s{bf.KeySet(), bf.IVSet(), Register(bf), {std::begin(core.P), std::end(core.P)}};
    s.schedule.insert(s.schedule.end(), &core.S[0][0], &core.S[0][0] + 4 * 256);
    return s;
}

// Only the error case is a parameter; the cipher modes are looped over inside the test, so that a
// case can leave out ECB.
class ErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorTest, ExactErrorAndNothingChanged) {
    const ErrorCase& c = GetParam();
    for (const TCM mode : kAllModes) {
        if (mode == TCM::ECB && !c.inEcb) continue;
        SCOPED_TRACE(Name(mode));
        TBlowfish bf, twin;  // twin: the same calls without the failing one
        for (TBlowfish* x : {&bf, &twin}) {
            x->SetCipherMode(mode);
            x->SetStringMode(c.stringMode);
            c.prepare(*x);
        }
        const State before = StateOf(bf);
        // Not empty, so that an output left alone can be told from one that was cleared.
        std::string out = "sentinel";
        ExpectError([&] { c.fail(bf, out); }, c.type, c.message);
        EXPECT_TRUE(StateOf(bf) == before);
        EXPECT_EQ(out, c.output == OutputAfter::Untouched ? "sentinel" : "");

        for (TBlowfish* x : {&bf, &twin}) {
            // Supplies only what prepare left out. Setting the IV again where there is one would
            // put both registers back to the start and hide a chain that the failing call had
            // moved.
            if (!x->KeySet()) x->SetKey(kKey);
            if (!x->IVSet()) x->SetIV(kIV);
        }
        // The final check that the failed call left no trace: the next ciphertext is the one the
        // twin gives without it.
        EXPECT_EQ(Encrypt(bf, "next line"), Encrypt(twin, "next line"));
    }
}

// The names become part of the test names, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Component, ErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The longest key allowed; the case Key57Bytes above covers the first length that is refused.
TEST(Component, KeyOf56BytesIsAccepted) {
    TBlowfish bf;
    bf.SetKey(std::string(56, 'k'));
    EXPECT_TRUE(bf.KeySet());
}

}  // namespace
}  // namespace varnel::test
