#pragma once
// Two independent Blowfish implementations from the system's libraries, used
// as reference peers in the benchmark: OpenSSL's low-level BF_* calls and
// libgcrypt. Each object holds one expanded key and one running chain, like a
// TBlowfish in one chaining mode, so a sequence of calls continues the chain.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "cipher/tblowfish.h"

namespace varnel::bench {

using Bytes = std::span<const std::uint8_t>;

class OpenSslBlowfish {
public:
    OpenSslBlowfish(TCipherMode mode, Bytes key, Bytes iv);
    ~OpenSslBlowfish();
    OpenSslBlowfish(const OpenSslBlowfish&) = delete;
    OpenSslBlowfish& operator=(const OpenSslBlowfish&) = delete;

    // n is a multiple of 8 in ECB and CBC.
    void Encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t n);
    void Decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t n);

    // Runs the key schedule again (the chain is kept).
    void SetKey(Bytes key);

private:
    struct State;
    void Run(const std::uint8_t* in, std::uint8_t* out, std::size_t n, bool encrypt);

    TCipherMode mode_;
    std::unique_ptr<State> state_;
};

class GcryptBlowfish {
public:
    GcryptBlowfish(TCipherMode mode, Bytes key, Bytes iv);
    ~GcryptBlowfish();
    GcryptBlowfish(const GcryptBlowfish&) = delete;
    GcryptBlowfish& operator=(const GcryptBlowfish&) = delete;

    void Encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t n);
    void Decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t n);

    // Runs the key schedule again on this object's handle.
    void SetKey(Bytes key);

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

}  // namespace varnel::bench
