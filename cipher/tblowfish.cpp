#include "cipher/tblowfish.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "cipher/base64.h"
#include "cipher/exceptions.h"
#include "cipher/internal.h"
#include "cipher/parallel_modes.h"
#include "cipher/wipe.h"

namespace varnel {

namespace {

using detail::EncipherWords;
using detail::LoadBigEndian;
using detail::ModesInUse;
using detail::StoreBigEndian;

// smEncode in a chained mode encrypts and encodes this many bytes at a time:
// whole blocks and whole groups of the text code (six blocks, 64 characters).
// Measured on lines of 60 bytes, 48 beat both 24 (more calls) and the whole
// string (all of the encoding after the last block).
constexpr std::size_t kEncodePiece = 48;

// Whether view lies within the storage that s owns, so that resizing s would
// invalidate it.
bool Overlaps(std::string_view view, const std::string& s) noexcept {
    const std::less_equal<const char*> le;
    const char* begin = s.data();
    const char* end = begin + s.capacity();
    return !view.empty() && le(begin, view.data()) && le(view.data(), end);
}

const std::uint8_t* Bytes(std::string_view s) noexcept { return reinterpret_cast<const std::uint8_t*>(s.data()); }

std::uint8_t* Bytes(std::string& s) noexcept { return reinterpret_cast<std::uint8_t*>(s.data()); }

}  // namespace

TBlowfish::TBlowfish() : FCore(MakeLocked<TBlowCore>()) {}

TBlowfish::~TBlowfish() {
    FCore->Wipe();
    WipeObject(FIV);
    WipeString(FData);
}

void TBlowfish::SetKey(std::string_view key) {
    if (key.empty() || key.size() > kMaxKeyBytes) throw EKeyError(messages::kKeyLength);
    FCore->Wipe();
    FCore->ExpandKey({Bytes(key), key.size()});
    FKeySet = true;
}

void TBlowfish::SetIV(std::string_view text) noexcept {
    FIV.fill(0);
    for (std::size_t i = 0; i < text.size(); ++i) FIV[i % 8] ^= static_cast<std::uint8_t>(text[i]);
    FIVSet = true;
}

void TBlowfish::Burn() noexcept {
    FCore->Wipe();
    FKeySet = false;
    FIVSet = false;
}

void TBlowfish::CheckKeys() const {
    if (!FKeySet) throw EKeyError(messages::kKeyNotSet);
    if (FCipherMode != TCipherMode::ECB && !FIVSet) throw EKeyError(messages::kIVNotSet);
}

void TBlowfish::EncryptString(std::string_view input, std::string& output) {
    CheckKeys();
    if (input.empty()) {
        output.clear();
        return;
    }
    const std::size_t pad = 8 - input.size() % 8;  // 1..8 bytes, each of value pad
    const std::size_t padded = input.size() + pad;
    const bool encode = FStringMode == TStringMode::smEncode;

    // In the chained modes each block waits on the one before, and the
    // processor has capacity to spare: encoding the ciphertext piece by piece
    // as it comes lets the encoding of one piece run during the rounds of the
    // next, instead of after the last. Such a piece of raw ciphertext goes
    // through FData, which thus holds one piece rather than the whole line
    // (a copy of a line of 100 MB cost 100 MB more).
    const bool pieces = encode && FCipherMode != TCipherMode::ECB;
    const std::size_t piece = pieces ? kEncodePiece : padded;

    // Every allocation comes before the chain moves, so a failed one leaves
    // the component as it was. Output that shares storage with the input is
    // built aside and moved in at the end. Both strings may have held
    // plaintext (FData does on every call, the output may from the caller's
    // earlier use), so growing them wipes the storage they give up.
    std::string aside;
    std::string& dest = Overlaps(input, output) ? aside : output;
    ResizeWiped(dest, encode ? EncodedBase64Length(padded) : padded);
    if (encode) ResizeWiped(FData, std::min(piece, padded));
    Chain chain{LoadBigEndian(FIV.data()), LoadBigEndian(FIV.data() + 4)};

    // Each piece of the padded plaintext (the input, then pad bytes of value
    // pad) is put where its ciphertext will stand and encrypted in place.
    // Nothing from here on can throw, and every byte gets encrypted, so no
    // plaintext stays behind.
    for (std::size_t done = 0; done < padded; done += piece) {
        const std::size_t n = std::min(piece, padded - done);
        std::uint8_t* const cipher = encode ? Bytes(FData) : Bytes(dest) + done;
        const std::size_t given = done < input.size() ? std::min(n, input.size() - done) : 0;
        if (given != 0) std::memcpy(cipher, input.data() + done, given);
        std::memset(cipher + given, static_cast<int>(pad), n - given);
        EncryptBlocks(chain, cipher, cipher, n / 8);
        if (encode) EncodeBase64To({reinterpret_cast<const char*>(cipher), n}, dest.data() + done / 3 * 4);
    }
    StoreBigEndian(FIV.data(), chain.l);
    StoreBigEndian(FIV.data() + 4, chain.r);

    if (&dest == &aside) {
        WipeString(output);  // it held the plaintext
        output = std::move(aside);
    }
}

void TBlowfish::DecryptString(std::string_view input, std::string& output) { DecryptStringChecked(input, output); }

bool TBlowfish::DecryptStringChecked(std::string_view input, std::string& output) {
    CheckKeys();
    if (input.empty()) {
        output.clear();
        return true;
    }
    std::string_view data = input;
    if (FStringMode == TStringMode::smEncode) {
        try {
            DecodeBase64To(input, FData);
        } catch (const EConvertError&) {
            output.clear();
            throw;
        }
        data = FData;
    }
    if (data.size() < 8) {
        output.clear();
        throw EInputError(messages::kTooShort);
    }
    // No ciphertext of this engine ends in a partial block.
    if (data.size() % 8 != 0) {
        output.clear();
        throw EInputError(messages::kPartialBlock);
    }

    // The output usually holds the previous string's plaintext: growing it
    // must not free that as it is.
    std::string aside;
    std::string& dest = Overlaps(data, output) ? aside : output;
    ResizeWiped(dest, data.size());

    Chain chain{LoadBigEndian(FIV.data()), LoadBigEndian(FIV.data() + 4)};
    DecryptBlocks(chain, Bytes(data), Bytes(dest), data.size() / 8);
    StoreBigEndian(FIV.data(), chain.l);
    StoreBigEndian(FIV.data() + 4, chain.r);

    // Remove the padding that the final byte announces.
    const TPadding padding = FindPadding(dest);
    SecureWipe(dest.data() + dest.size() - padding.length, padding.length);
    dest.resize(dest.size() - padding.length);
    if (&dest == &aside) {
        // The output held the ciphertext, and beyond its end perhaps the
        // caller's earlier, longer plaintext.
        WipeString(output);
        output = std::move(aside);
    }
    return padding.wellFormed;
}

void TBlowfish::DecryptBlocksInPlace(char* data, std::size_t size) {
    CheckKeys();
    if (size % 8 != 0) throw EInputError(messages::kPartialBlock);
    auto* bytes = reinterpret_cast<std::uint8_t*>(data);
    Chain chain{LoadBigEndian(FIV.data()), LoadBigEndian(FIV.data() + 4)};
    DecryptBlocks(chain, bytes, bytes, size / 8);
    StoreBigEndian(FIV.data(), chain.l);
    StoreBigEndian(FIV.data() + 4, chain.r);
}

TPadding FindPadding(std::string_view decrypted) noexcept {
    const auto pad = static_cast<std::uint8_t>(decrypted.back());
    const bool padInRange = pad >= 1 && pad <= 8;
    const std::size_t length = padInRange ? pad : 1;
    return {length, padInRange && decrypted.find_first_not_of(static_cast<char>(pad), decrypted.size() - length) ==
                                      std::string_view::npos};
}

// The chaining modes over whole blocks. Each block is read before its output
// is written, so in and out may be the same buffer.
void TBlowfish::EncryptBlocks(Chain& chain, const std::uint8_t* in, std::uint8_t* out,
                              std::size_t blocks) const noexcept {
    const TBlowCore& core = *FCore;
    // The chain is worked on in a local copy, which stays in registers:
    // through the reference (which out might alias, as far as the compiler
    // knows) every block stored and reloaded it.
    Chain fb = chain;
    switch (FCipherMode) {
    case TCipherMode::ECB:
        // The chain itself, not fb: a local whose address is taken no longer
        // stays in registers in the other modes' loops.
        ModesInUse().ecbEncipher(core, chain, in, out, blocks);
        return;
    case TCipherMode::CBC:  // C = E(P xor FB); FB = C
        for (; blocks > 0; --blocks, in += 8, out += 8) {
            fb.l ^= LoadBigEndian(in);
            fb.r ^= LoadBigEndian(in + 4);
            EncipherWords(core, fb.l, fb.r);
            StoreBigEndian(out, fb.l);
            StoreBigEndian(out + 4, fb.r);
        }
        break;
    case TCipherMode::CFB:  // C = P xor E(FB); FB = C
        for (; blocks > 0; --blocks, in += 8, out += 8) {
            EncipherWords(core, fb.l, fb.r);
            fb.l ^= LoadBigEndian(in);
            fb.r ^= LoadBigEndian(in + 4);
            StoreBigEndian(out, fb.l);
            StoreBigEndian(out + 4, fb.r);
        }
        break;
    case TCipherMode::OFB:  // FB = E(FB); C = P xor FB
        for (; blocks > 0; --blocks, in += 8, out += 8) {
            EncipherWords(core, fb.l, fb.r);
            StoreBigEndian(out, fb.l ^ LoadBigEndian(in));
            StoreBigEndian(out + 4, fb.r ^ LoadBigEndian(in + 4));
        }
        break;
    }
    chain = fb;
}

void TBlowfish::DecryptBlocks(Chain& chain, const std::uint8_t* in, std::uint8_t* out,
                              std::size_t blocks) const noexcept {
    const TBlowCore& core = *FCore;
    // The modes of independent blocks go the path chosen for this processor.
    switch (FCipherMode) {
    case TCipherMode::ECB:
        ModesInUse().ecbDecipher(core, chain, in, out, blocks);
        break;
    case TCipherMode::CBC:
        ModesInUse().cbcDecipher(core, chain, in, out, blocks);
        break;
    case TCipherMode::CFB:
        ModesInUse().cfbDecipher(core, chain, in, out, blocks);
        break;
    case TCipherMode::OFB:  // the same key stream as for encryption
        EncryptBlocks(chain, in, out, blocks);
        break;
    }
}

}  // namespace varnel
