/*
 * Runs Blowfish through OpenSSL and libgcrypt behind two classes of the same shape, so that both
 * can be driven with the same mode, key and buffers. Each constructor sets the key and then the
 * starting vector; Encrypt and Decrypt follow. The chaining state lives in the object and moves on
 * with each call, so a text may be fed in pieces, but a fresh start needs a new object. OpenSSL's
 * key schedule calls report nothing, while libgcrypt's error codes become exceptions.
 */
#include "peers.h"

#include <gcrypt.h>

#include <cstring>
#include <stdexcept>
#include <string>

// The BF_* calls are deprecated in OpenSSL 3 in favour of EVP, whose Blowfish
// needs the legacy provider; the low-level calls are what we compare against.
// Silence the deprecation in this file only.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

namespace varnel::bench {

// ---- OpenSSL ----------------------------------------------------------------

struct OpenSslBlowfish::State {
    BF_KEY key{};
    unsigned char iv[8]{};
    // Carries a partial block over to the next call: 20 bytes from a fresh start leave 4 here, and
    // the next call begins at the fifth byte of that keystream block.
    int num = 0;  // position inside the current CFB/OFB block
};

// Copies 8 bytes of iv in every mode, so even ECB, which never uses them, needs an iv of that
// length.
OpenSslBlowfish::OpenSslBlowfish(TCipherMode mode, Bytes key, Bytes iv)
    : mode_(mode), state_(std::make_unique<State>()) {
    SetKey(key);
    std::memcpy(state_->iv, iv.data(), sizeof state_->iv);
}

OpenSslBlowfish::~OpenSslBlowfish() = default;

// Replaces the key schedule only; the vector and the position in the block stay as they were.
void OpenSslBlowfish::SetKey(Bytes key) { BF_set_key(&state_->key, static_cast<int>(key.size()), key.data()); }

void OpenSslBlowfish::Encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t n) { Run(in, out, n, true); }

void OpenSslBlowfish::Decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t n) { Run(in, out, n, false); }

void OpenSslBlowfish::Run(const std::uint8_t* in, std::uint8_t* out, std::size_t n, bool encrypt) {
    const int enc = encrypt ? BF_ENCRYPT : BF_DECRYPT;
    State& s = *state_;
    switch (mode_) {
    case TCipherMode::ECB:  // the API takes one block per call
        // Whole blocks only: with n = 20 the blocks at 0 and 8 are done and the last 4 bytes of
        // out are left untouched.
        for (std::size_t i = 0; i + 8 <= n; i += 8) BF_ecb_encrypt(in + i, out + i, &s.key, enc);
        break;
    case TCipherMode::CBC:
        BF_cbc_encrypt(in, out, static_cast<long>(n), &s.key, s.iv, enc);
        break;
    case TCipherMode::CFB:
        BF_cfb64_encrypt(in, out, static_cast<long>(n), &s.key, s.iv, &s.num, enc);
        break;
    case TCipherMode::OFB:
        // No direction is passed, since OFB XORs the same keystream both ways.
        BF_ofb64_encrypt(in, out, static_cast<long>(n), &s.key, s.iv, &s.num);
        break;
    }
}

// ---- libgcrypt --------------------------------------------------------------

namespace {

void Check(gcry_error_t err, const char* what) {
    if (err != 0) throw std::runtime_error(std::string("libgcrypt ") + what + ": " + gcry_strerror(err));
}

int GcryptMode(TCipherMode mode) {
    switch (mode) {
    case TCipherMode::ECB:
        return GCRY_CIPHER_MODE_ECB;
    case TCipherMode::CBC:
        return GCRY_CIPHER_MODE_CBC;
    case TCipherMode::CFB:
        return GCRY_CIPHER_MODE_CFB;  // full-block feedback, CFB-64
    case TCipherMode::OFB:
        return GCRY_CIPHER_MODE_OFB;
    }
    throw std::logic_error("unknown mode");
}

// The library must be initialised once before its first use.
void InitialiseGcrypt() {
    // A static's initialiser runs once, even with several threads; if it throws, the next call
    // tries again.
    static const bool done = [] {
        if (gcry_check_version(GCRYPT_VERSION) == nullptr) throw std::runtime_error("libgcrypt: version mismatch");
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)done;
}

}  // namespace

struct GcryptBlowfish::Handle {
    gcry_cipher_hd_t hd = nullptr;
    ~Handle() { gcry_cipher_close(hd); }
};

// If a later step throws, handle_ is already built, so its destructor still closes the cipher.
GcryptBlowfish::GcryptBlowfish(TCipherMode mode, Bytes key, Bytes iv) : handle_(std::make_unique<Handle>()) {
    InitialiseGcrypt();
    Check(gcry_cipher_open(&handle_->hd, GCRY_CIPHER_BLOWFISH, GcryptMode(mode), 0), "open");
    SetKey(key);
    if (mode != TCipherMode::ECB) Check(gcry_cipher_setiv(handle_->hd, iv.data(), iv.size()), "setiv");
}

GcryptBlowfish::~GcryptBlowfish() = default;

void GcryptBlowfish::SetKey(Bytes key) { Check(gcry_cipher_setkey(handle_->hd, key.data(), key.size()), "setkey"); }

void GcryptBlowfish::Encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
    Check(gcry_cipher_encrypt(handle_->hd, out, n, in, n), "encrypt");
}

void GcryptBlowfish::Decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
    Check(gcry_cipher_decrypt(handle_->hd, out, n, in, n), "decrypt");
}

}  // namespace varnel::bench
