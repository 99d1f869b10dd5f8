#pragma once
// The chaining modes written the plain way, one block at a time through the
// core's Block, in the register steps that define them (X the block, FB the
// feedback register, T scratch). The fuzz targets hold the component's
// batched loops against it.

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "cipher/blowfish.h"

namespace varnel::fuzz {

using Register = std::array<std::uint8_t, 8>;

// The padding of EncryptString: 1..8 bytes, each holding the pad length.
inline std::string Pad(std::string_view input) {
    const std::size_t pad = 8 - input.size() % 8;
    std::string padded(input);
    padded.append(pad, static_cast<char>(pad));
    return padded;
}

// A final byte v in 1..8 removes v bytes; any other final byte removes itself.
inline std::string Unpad(std::string_view work) {
    const auto v = static_cast<std::uint8_t>(work.back());
    work.remove_suffix(v >= 1 && v <= 8 ? v : 1);
    return std::string(work);
}

// Whether the final byte v lies in 1..8 and the last v bytes all hold v.
inline bool WellPadded(std::string_view work) {
    const auto v = static_cast<std::uint8_t>(work.back());
    if (v < 1 || v > 8 || work.size() < v) return false;
    return work.substr(work.size() - v).find_first_not_of(static_cast<char>(v)) == std::string_view::npos;
}

class ReferenceChain {
public:
    // Takes over the key schedule that keyed has loaded and starts the chain
    // from the given feedback register.
    ReferenceChain(const TBlowCore& keyed, const Register& feedback)
        : core_(std::make_unique<TBlowCore>()), feedback_(feedback) {
        std::memcpy(core_->P, keyed.P, sizeof core_->P);
        std::memcpy(core_->S, keyed.S, sizeof core_->S);
    }
    ~ReferenceChain() { core_->Wipe(); }
    ReferenceChain(const ReferenceChain&) = delete;
    ReferenceChain& operator=(const ReferenceChain&) = delete;

    const Register& Feedback() const noexcept { return feedback_; }

    // Whole blocks in, as many bytes out.
    std::string Encrypt(TCipherMode mode, std::string_view blocks) {
        return EachBlock(blocks, [&] { EncryptBlock(mode); });
    }
    std::string Decrypt(TCipherMode mode, std::string_view blocks) {
        return EachBlock(blocks, [&] { DecryptBlock(mode); });
    }

private:
    template <typename Step>
    std::string EachBlock(std::string_view blocks, Step step) {
        std::string out(blocks);
        for (std::size_t at = 0; at + 8 <= out.size(); at += 8) {
            std::memcpy(core_->Block, out.data() + at, 8);
            step();
            std::memcpy(out.data() + at, core_->Block, 8);
        }
        return out;
    }

    void EncryptBlock(TCipherMode mode) {
        switch (mode) {
        case TCipherMode::ECB: E(); break;
        case TCipherMode::CBC: XorInto(X(), feedback_); E(); Copy(feedback_, X()); break;
        case TCipherMode::CFB: KeyStream(); Copy(feedback_, X()); break;
        case TCipherMode::OFB: KeyStream(); break;
        }
    }

    void DecryptBlock(TCipherMode mode) {
        switch (mode) {
        case TCipherMode::ECB: D(); break;
        case TCipherMode::CBC: Copy(temp_, X()); D(); XorInto(X(), feedback_); feedback_ = temp_; break;
        case TCipherMode::CFB: {
            const Register cipher = Bytes(X());
            KeyStream();
            feedback_ = cipher;
            break;
        }
        case TCipherMode::OFB: KeyStream(); break;
        }
    }

    // T := X; X := FB; E(X); FB := X; X := T xor FB.
    void KeyStream() {
        Copy(temp_, X());
        Copy(X(), feedback_);
        E();
        Copy(feedback_, X());
        XorInto(temp_, feedback_);
        Copy(X(), temp_);
    }

    std::uint8_t* X() noexcept { return core_->Block; }
    void E() noexcept { core_->EncipherBlock(); }
    void D() noexcept { core_->DecipherBlock(); }

    static Register Bytes(const std::uint8_t* p) noexcept {
        Register r;
        std::memcpy(r.data(), p, 8);
        return r;
    }
    static void Copy(std::uint8_t* to, const Register& from) noexcept { std::memcpy(to, from.data(), 8); }
    static void Copy(Register& to, const std::uint8_t* from) noexcept { std::memcpy(to.data(), from, 8); }
    static void XorInto(std::uint8_t* to, const Register& with) noexcept {
        for (std::size_t i = 0; i < 8; ++i) to[i] ^= with[i];
    }
    static void XorInto(Register& to, const Register& with) noexcept {
        for (std::size_t i = 0; i < 8; ++i) to[i] ^= with[i];
    }

    std::unique_ptr<TBlowCore> core_;
    Register feedback_;
    Register temp_{};
};

}  // namespace varnel::fuzz
