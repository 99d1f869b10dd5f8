#pragma once
// The few calls of OpenSSL's low-level Blowfish that the test helpers make,
// for the Windows build: Debian has no OpenSSL for mingw-w64 but has
// libgcrypt, another independent Blowfish, which does the work here. Only
// what the helpers use: the key schedule is not OpenSSL's layout.

#include <cstddef>

#define BF_ENCRYPT 1
#define BF_DECRYPT 0

// The key itself; each call expands it in libgcrypt.
struct BF_KEY {
    unsigned char key[72];
    int length;
};

void BF_set_key(BF_KEY* key, int length, const unsigned char* data);
// CBC over whole blocks; ivec carries the chain on, as OpenSSL's does.
void BF_cbc_encrypt(const unsigned char* in, unsigned char* out, long length, const BF_KEY* key,
                    unsigned char* ivec, int encrypt);
