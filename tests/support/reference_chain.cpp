// OpenSSL's low-level Blowfish is deprecated in 3.0 but still the plainest
// reference for single blocks in CBC.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "reference_chain.h"

#include <openssl/blowfish.h>
#include <openssl/crypto.h>

#include <stdexcept>

namespace varnel::test {

struct ReferenceChain::Schedule {
    BF_KEY key{};
    ~Schedule() { OPENSSL_cleanse(&key, sizeof key); }
};

std::string Radix64(std::string_view bytes) {
    static constexpr std::string_view kAlphabet =
        "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string text;
    std::size_t i = 0;
    auto byte = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned bits = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        for (int shift = 18; shift >= 0; shift -= 6) text += kAlphabet[(bits >> shift) & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 2) {
        const unsigned bits = byte(i) << 8 | byte(i + 1);  // 16 bits as 18, two zero bits below
        text += kAlphabet[bits >> 10];
        text += kAlphabet[(bits >> 4) & 63];
        text += kAlphabet[(bits << 2) & 63];
    } else if (rest == 1) {
        const unsigned bits = byte(i);  // 8 bits as 12, four zero bits below
        text += kAlphabet[bits >> 2];
        text += kAlphabet[(bits << 4) & 63];
    }
    return text;
}

ReferenceChain::ReferenceChain(std::string_view key, std::string_view ivText)
    : schedule_(std::make_unique<Schedule>()) {
    if (key.empty() || key.size() > 72) throw std::invalid_argument("key length");
    BF_set_key(&schedule_->key, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(key.data()));
    for (std::size_t i = 0; i < ivText.size(); ++i) iv_[i % 8] ^= static_cast<unsigned char>(ivText[i]);
}

ReferenceChain::~ReferenceChain() = default;

std::string ReferenceChain::EncryptBlocks(std::string_view blocks) {
    if (blocks.size() % 8 != 0) throw std::invalid_argument("not whole blocks");
    std::string out(blocks.size(), '\0');
    BF_cbc_encrypt(reinterpret_cast<const unsigned char*>(blocks.data()), reinterpret_cast<unsigned char*>(out.data()),
                   static_cast<long>(blocks.size()), &schedule_->key, iv_.data(), BF_ENCRYPT);
    return out;
}

std::string ReferenceChain::DecryptBlocks(std::string_view blocks) {
    if (blocks.size() % 8 != 0) throw std::invalid_argument("not whole blocks");
    std::string out(blocks.size(), '\0');
    BF_cbc_encrypt(reinterpret_cast<const unsigned char*>(blocks.data()), reinterpret_cast<unsigned char*>(out.data()),
                   static_cast<long>(blocks.size()), &schedule_->key, iv_.data(), BF_DECRYPT);
    return out;
}

std::string ReferenceChain::EncryptLine(std::string_view line) {
    std::string padded(line);
    const std::size_t pad = 8 - line.size() % 8;
    padded.append(pad, static_cast<char>(pad));
    return Radix64(EncryptBlocks(padded));
}

std::vector<std::string> ReferenceEncryptLines(std::string_view key, const std::vector<std::string>& lines) {
    ReferenceChain chain(key, "Plum Garden");
    std::vector<std::string> out;
    for (const std::string& line : lines) out.push_back(line.empty() ? std::string() : chain.EncryptLine(line));
    return out;
}

}  // namespace varnel::test
