#pragma once
// TBlowfish: encrypts and decrypts byte strings with Blowfish in one of four
// chaining modes, pads them to whole blocks, and can write the ciphertext as
// radix-64 text. The feedback register carries on from call to call: strings
// encrypted one after another are decrypted with the same IV and key, in the
// same order.
//
// Byte strings are std::string (any byte value, 0 included). One component
// must not be used by two threads at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cipher/blowcore.h"
#include "cipher/lockedpages.h"

namespace varnel {

namespace detail {
struct ChainWords;
}

enum class TCipherMode : std::uint8_t { ECB, CBC, CFB, OFB };
enum class TStringMode : std::uint8_t {
    smEncode,  // ciphertext as radix-64 text
    smNormal,  // ciphertext as raw bytes
};

// The padding at the end of a decrypted string: its final byte v announces v
// bytes (1..8), all equal to v when well-formed. A final byte outside 1..8
// (a wrong key, say) is taken as one byte of padding, not well-formed.
struct TPadding {
    std::size_t length;
    bool wellFormed;
};
// decrypted holds at least one block.
TPadding FindPadding(std::string_view decrypted) noexcept;

class TBlowfish {
public:
    TBlowfish();
    ~TBlowfish();  // wipes key schedule, registers and scratch
    TBlowfish(const TBlowfish&) = delete;
    TBlowfish& operator=(const TBlowfish&) = delete;

    // The longest key in bytes that Blowfish takes; the shortest is 1 byte.
    static constexpr std::size_t kMaxKeyBytes = 56;

    // Runs the key schedule; throws EKeyError unless 1 <= key.size() <= kMaxKeyBytes.
    // Keeps the IV and the chain.
    void SetKey(std::string_view key);
    // Folds any text into the 8-byte feedback register (byte i goes to i mod 8)
    // and restarts the chain.
    void SetIV(std::string_view text) noexcept;
    // Pads with 1..8 bytes of the pad length and encrypts. Throws EKeyError.
    void EncryptString(std::string_view input, std::string& output);
    // Decrypts and removes the padding. Throws EKeyError, EConvertError (text
    // outside the alphabet in smEncode) or EInputError (not whole blocks).
    // A wrong key raises nothing; it yields other bytes.
    void DecryptString(std::string_view input, std::string& output);
    // DecryptString, and tells whether the data ended in well-formed padding:
    // a final byte v in 1..8 and the last v bytes all equal to v. Padding that
    // is not well-formed is the usual sign of a wrong key or damaged text.
    bool DecryptStringChecked(std::string_view input, std::string& output);
    // Deciphers whole blocks in place, continuing the chain, with neither
    // the text code nor the padding: the ciphertexts of strings encrypted one
    // after another, decoded into one buffer, go through in one call, their
    // independent blocks interleaved as in one long string. Throws EKeyError,
    // or EInputError when size is not a whole number of blocks.
    void DecryptBlocksInPlace(char* data, std::size_t size);
    // Wipes the key schedule; key and IV must be set again.
    void Burn() noexcept;

    TCipherMode CipherMode() const noexcept { return FCipherMode; }
    void SetCipherMode(TCipherMode mode) noexcept { FCipherMode = mode; }
    TStringMode StringMode() const noexcept { return FStringMode; }
    void SetStringMode(TStringMode mode) noexcept { FStringMode = mode; }

    // Read-only views of the state.
    bool KeySet() const noexcept { return FKeySet; }
    bool IVSet() const noexcept { return FIVSet; }
    const std::array<std::uint8_t, 8>& FeedbackRegister() const noexcept { return FIV; }
    const TBlowCore& Core() const noexcept { return *FCore; }

private:
    using Chain = detail::ChainWords;  // the feedback register while a string is processed

    void CheckKeys() const;
    void EncryptBlocks(Chain& chain, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const noexcept;
    void DecryptBlocks(Chain& chain, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const noexcept;

    LockedPtr<TBlowCore> FCore;  // in locked pages: the expanded key stays out of swap
    bool FKeySet = false;
    bool FIVSet = false;
    std::array<std::uint8_t, 8> FIV{};  // feedback register: the IV, then the chain
    TCipherMode FCipherMode = TCipherMode::ECB;
    TStringMode FStringMode = TStringMode::smEncode;
    std::string FData;  // raw ciphertext between cipher and codec; reused
};

}  // namespace varnel
