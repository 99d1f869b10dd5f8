#include "cipher/tblowfish.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <type_traits>

#include "cipher/base64.h"
#include "cipher/exceptions.h"
#include "cipher/internal.h"
#include "cipher/wipe.h"

namespace varnel {

// The feedback register as two big-endian words, kept in registers while a
// string is processed and written back to FIV at the end.
struct TBlowfish::Chain {
    std::uint32_t l, r;
};

namespace {

using detail::DecipherLanes;
using detail::DecipherWords;
using detail::EncipherLanes;
using detail::EncipherWords;
using detail::LoadBigEndian;
using detail::StoreBigEndian;

// Independent blocks (ECB both ways, CBC and CFB decryption) go through the
// cipher this many at a time, their rounds interleaved so that the table loads
// of one block overlap the arithmetic of the others. Of 4 to 8 lanes, six
// gave the fewest instructions per block and ran among the fastest: fewer
// leave the processor waiting on each round's latency, more no longer fit in
// the registers and spill.
constexpr std::size_t kLanes = 6;
// A remainder of three or more blocks still goes through together: three
// lanes take hardly longer than one. (A padded string always ends in a
// remainder, so this is the common case for short strings.)
constexpr std::size_t kRemainderLanes = 3;

// smEncode in a chained mode encrypts and encodes this many bytes at a time:
// whole blocks and whole groups of the text code (six blocks, 64 characters).
// Measured on lines of 60 bytes, 48 beat both 24 (more calls) and the whole
// string (all of the encoding after the last block).
constexpr std::size_t kEncodePiece = 48;

template <std::size_t N>
using Lanes = std::integral_constant<std::size_t, N>;

// Calls step(Lanes<kLanes>) while that many blocks remain, then
// step(Lanes<kRemainderLanes>) and step(Lanes<1>) for the rest. The steps are
// lambdas marked __attribute__((always_inline)): GCC ignores the [[gnu::]]
// spelling in that place, and a batch called out of line loses its lanes'
// registers at the call.
template <typename Step>
VARNEL_INLINE void InBatches(std::size_t blocks, Step&& step) {
    for (; blocks >= kLanes; blocks -= kLanes) step(Lanes<kLanes>{});
    if (blocks >= kRemainderLanes) {
        step(Lanes<kRemainderLanes>{});
        blocks -= kRemainderLanes;
    }
    for (; blocks > 0; --blocks) step(Lanes<1>{});
}

template <std::size_t N>
VARNEL_INLINE void LoadLanes(const std::uint8_t* in, std::uint32_t (&l)[N], std::uint32_t (&r)[N]) {
#pragma GCC unroll 8
    for (std::size_t i = 0; i < N; ++i) {
        l[i] = LoadBigEndian(in + 8 * i);
        r[i] = LoadBigEndian(in + 8 * i + 4);
    }
}

template <std::size_t N>
VARNEL_INLINE void StoreLanes(std::uint8_t* out, const std::uint32_t (&l)[N], const std::uint32_t (&r)[N]) {
#pragma GCC unroll 8
    for (std::size_t i = 0; i < N; ++i) {
        StoreBigEndian(out + 8 * i, l[i]);
        StoreBigEndian(out + 8 * i + 4, r[i]);
    }
}

// XORs the blocks at mask, one after another, into the lanes from lane
// `first` on. The batches read ciphertext blocks again after the rounds rather
// than hold them in variables through them: the registers go to the rounds.
template <std::size_t N>
VARNEL_INLINE void XorLanes(const std::uint8_t* mask, std::uint32_t (&l)[N], std::uint32_t (&r)[N],
                            std::size_t first = 0) {
#pragma GCC unroll 8
    for (std::size_t i = first; i < N; ++i) {
        l[i] ^= LoadBigEndian(mask + 8 * (i - first));
        r[i] ^= LoadBigEndian(mask + 8 * (i - first) + 4);
    }
}

enum class Direction { Encipher, Decipher };

// ECB: every block on its own, kLanes at a time.
template <Direction direction>
VARNEL_INLINE void EcbBatches(const TBlowCore& core, const std::uint8_t* in, std::uint8_t* out,
                              std::size_t blocks) noexcept {
    InBatches(
        blocks, [&](auto lanes) __attribute__((always_inline)) {
            constexpr std::size_t N = decltype(lanes)::value;
            std::uint32_t l[N], r[N];
            LoadLanes(in, l, r);
            if constexpr (direction == Direction::Encipher)
                EncipherLanes(core, l, r);
            else
                DecipherLanes(core, l, r);
            StoreLanes(out, l, r);
            in += 8 * N;
            out += 8 * N;
        });
}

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

TBlowfish::TBlowfish() : FCore(std::make_unique<TBlowCore>()) {}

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
        EcbBatches<Direction::Encipher>(core, in, out, blocks);
        break;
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
    Chain fb = chain;  // in registers, as in EncryptBlocks
    switch (FCipherMode) {
    case TCipherMode::ECB:
        EcbBatches<Direction::Decipher>(core, in, out, blocks);
        break;
    case TCipherMode::CBC:  // P = D(C) xor previous C
        InBatches(
            blocks, [&](auto lanes) __attribute__((always_inline)) {
                constexpr std::size_t N = decltype(lanes)::value;
                std::uint32_t l[N], r[N];
                LoadLanes(in, l, r);
                DecipherLanes(core, l, r);
                // Lane 0 follows the chain, lane i the ciphertext block before it.
                l[0] ^= fb.l;
                r[0] ^= fb.r;
                XorLanes(in, l, r, 1);
                fb = {LoadBigEndian(in + 8 * (N - 1)), LoadBigEndian(in + 8 * (N - 1) + 4)};
                StoreLanes(out, l, r);
                in += 8 * N;
                out += 8 * N;
            });
        break;
    case TCipherMode::CFB:  // P = C xor E(previous C)
        InBatches(
            blocks, [&](auto lanes) __attribute__((always_inline)) {
                constexpr std::size_t N = decltype(lanes)::value;
                std::uint32_t l[N], r[N];
                // Lane 0 enciphers the chain, lane i the ciphertext block before it.
                l[0] = fb.l;
                r[0] = fb.r;
#pragma GCC unroll 8
                for (std::size_t i = 1; i < N; ++i) {
                    l[i] = LoadBigEndian(in + 8 * (i - 1));
                    r[i] = LoadBigEndian(in + 8 * (i - 1) + 4);
                }
                EncipherLanes(core, l, r);
                XorLanes(in, l, r);
                fb = {LoadBigEndian(in + 8 * (N - 1)), LoadBigEndian(in + 8 * (N - 1) + 4)};
                StoreLanes(out, l, r);
                in += 8 * N;
                out += 8 * N;
            });
        break;
    case TCipherMode::OFB:  // the same key stream as for encryption
        EncryptBlocks(fb, in, out, blocks);
        break;
    }
    chain = fb;
}

}  // namespace varnel
