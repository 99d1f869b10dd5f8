/*
 * Does Blowfish CBC over libgcrypt's single-block ECB, behind OpenSSL's function names. BF_set_key
 * only stores the key bytes, so it must come before BF_cbc_encrypt, which opens a cipher from
 * them, does the chaining itself and closes the cipher on return. Between calls the chain lives
 * only in the caller's ivec. Bad lengths and libgcrypt errors are thrown as exceptions.
 */
#include <gcrypt.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "openssl/blowfish.h"
#include "openssl/crypto.h"
#include "cipher/wipe.h"

namespace {

void Check(gcry_error_t error, const char* what) {
    // A weak key (a repeated S-box entry) is still set; Blowfish allows it.
    if (error != 0 && gcry_err_code(error) != GPG_ERR_WEAK_KEY)
        throw std::runtime_error(std::string("libgcrypt ") + what + ": " + gcry_strerror(error));
}

void Initialise() {
    // The static runs this once per process; if it throws, the next call tries again. libgcrypt
    // wants the version check first and secure memory settled before initialization is declared
    // finished.
    static const bool done = [] {
        if (gcry_check_version(GCRYPT_VERSION) == nullptr) throw std::runtime_error("libgcrypt: version mismatch");
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)done;
}

// One libgcrypt Blowfish in ECB for the length of a call.
class Cipher {
public:
    explicit Cipher(const BF_KEY& key) {
        Initialise();
        Check(gcry_cipher_open(&handle_, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_ECB, 0), "open");
        Check(gcry_cipher_setkey(handle_, key.key, static_cast<std::size_t>(key.length)), "setkey");
    }
    ~Cipher() { gcry_cipher_close(handle_); }
    Cipher(const Cipher&) = delete;
    Cipher& operator=(const Cipher&) = delete;

    // A null input of length 0 makes libgcrypt work in place on the 8 bytes.
    void Encrypt(unsigned char* block) { Check(gcry_cipher_encrypt(handle_, block, 8, nullptr, 0), "encrypt"); }
    void Decrypt(unsigned char* block) { Check(gcry_cipher_decrypt(handle_, block, 8, nullptr, 0), "decrypt"); }

private:
    gcry_cipher_hd_t handle_ = nullptr;
};

}  // namespace

void BF_set_key(BF_KEY* key, int length, const unsigned char* data) {
    // Lengths 1 to 72 fit the array; 0 or 73 throws before anything is copied.
    if (length < 1 || length > static_cast<int>(sizeof key->key)) throw std::invalid_argument("key length");
    std::memcpy(key->key, data, static_cast<std::size_t>(length));
    key->length = length;
}

void BF_cbc_encrypt(const unsigned char* in, unsigned char* out, long length, const BF_KEY* key,
                    unsigned char* ivec, int encrypt) {
    // A length of 12 throws before any output; 0 writes nothing and leaves ivec as it was.
    if (length % 8 != 0) throw std::invalid_argument("not whole blocks");
    Cipher cipher(*key);
    for (long at = 0; at < length; at += 8) {
        unsigned char block[8];
        // Working on a copy lets in and out be the same buffer.
        std::memcpy(block, in + at, 8);
        if (encrypt == BF_ENCRYPT) {
            for (int i = 0; i < 8; ++i) block[i] ^= ivec[i];
            cipher.Encrypt(block);
            std::memcpy(ivec, block, 8);
        } else {
            unsigned char next[8];
            // The ciphertext is kept before block is decrypted in place, because it is the next
            // block's chaining value.
            std::memcpy(next, block, 8);
            cipher.Decrypt(block);
            for (int i = 0; i < 8; ++i) block[i] ^= ivec[i];
            std::memcpy(ivec, next, 8);
        }
        std::memcpy(out + at, block, 8);
    }
}

void OPENSSL_cleanse(void* p, std::size_t length) { varnel::SecureWipe(p, length); }
