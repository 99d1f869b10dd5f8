#include "support/reference_chain.h"

#include <gcrypt.h>

#include <stdexcept>
#include <string>
#include <type_traits>

namespace varnel::test {
namespace {

constexpr std::size_t kBlock = 8;

void Check(gcry_error_t error, const char* what) {
    if (error != 0) throw std::runtime_error(std::string("libgcrypt ") + what + ": " + gcry_strerror(error));
}

// libgcrypt must be initialised once before any other call.
void InitialiseLibgcrypt() {
    static const bool ready = [] {
        if (gcry_check_version(GCRYPT_VERSION) == nullptr)
            throw std::runtime_error("libgcrypt is older than its header " GCRYPT_VERSION);
        // Keys here are test data: no locked memory, and no warnings about it.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)ready;
}

int ModeOf(ReferenceMode mode) {
    switch (mode) {
    case ReferenceMode::ECB:
        return GCRY_CIPHER_MODE_ECB;
    case ReferenceMode::CBC:
        return GCRY_CIPHER_MODE_CBC;
    case ReferenceMode::CFB:
        return GCRY_CIPHER_MODE_CFB;  // full-block feedback: CFB-64 for Blowfish
    case ReferenceMode::OFB:
        return GCRY_CIPHER_MODE_OFB;
    }
    throw std::invalid_argument("no such mode");
}

struct HandleCloser {
    // Closing also wipes the key schedule.
    void operator()(gcry_cipher_hd_t handle) const noexcept { gcry_cipher_close(handle); }
};
using Handle = std::unique_ptr<std::remove_pointer_t<gcry_cipher_hd_t>, HandleCloser>;

}  // namespace

Block FoldIV(std::string_view text) {
    Block iv{};
    for (std::size_t i = 0; i < text.size(); ++i) iv[i % kBlock] ^= static_cast<std::uint8_t>(text[i]);
    return iv;
}

// A handle for a mode is opened the first time that mode is used, so that a
// chain in one mode runs one key schedule, not four; the key waits here and
// is wiped with the handles, as test keys are still keys.
struct ReferenceChain::Ciphers {
    explicit Ciphers(std::string_view k) : key(k) {}
    ~Ciphers() {
        volatile char* p = key.data();
        for (std::size_t i = 0; i < key.size(); ++i) p[i] = 0;
    }
    Ciphers(const Ciphers&) = delete;
    Ciphers& operator=(const Ciphers&) = delete;

    gcry_cipher_hd_t For(ReferenceMode mode) {
        Handle& handle = handles[static_cast<std::size_t>(mode)];
        if (!handle) {
            gcry_cipher_hd_t opened = nullptr;
            Check(gcry_cipher_open(&opened, GCRY_CIPHER_BLOWFISH, ModeOf(mode), 0), "open");
            Handle owned(opened);
            // libgcrypt refuses a key whose schedule repeats an S-box entry
            // unless told otherwise; Blowfish itself has no such rule.
            Check(gcry_cipher_ctl(owned.get(), GCRYCTL_SET_ALLOW_WEAK_KEY, nullptr, 1), "allow weak keys");
            const gcry_error_t set = gcry_cipher_setkey(owned.get(), key.data(), key.size());
            if (gcry_err_code(set) != GPG_ERR_WEAK_KEY) Check(set, "setkey");
            handle = std::move(owned);
        }
        return handle.get();
    }

    std::string key;
    std::array<Handle, 4> handles;
};

ReferenceChain::ReferenceChain(std::string_view key, std::string_view ivText) : feedback_(FoldIV(ivText)) {
    if (key.empty() || key.size() > 72) throw std::invalid_argument("key length");
    InitialiseLibgcrypt();
    ciphers_ = std::make_unique<Ciphers>(key);
}

ReferenceChain::~ReferenceChain() = default;
ReferenceChain::ReferenceChain(ReferenceChain&&) noexcept = default;
ReferenceChain& ReferenceChain::operator=(ReferenceChain&&) noexcept = default;

std::string ReferenceChain::Encrypt(ReferenceMode mode, std::string_view blocks) { return Run(mode, blocks, true); }
std::string ReferenceChain::Decrypt(ReferenceMode mode, std::string_view blocks) { return Run(mode, blocks, false); }

std::string ReferenceChain::Run(ReferenceMode mode, std::string_view blocks, bool encrypt) {
    if (!ciphers_) throw std::logic_error("a reference chain that was moved from");
    if (blocks.size() % kBlock != 0) throw std::invalid_argument("not whole blocks");
    std::string out(blocks.size(), '\0');
    if (blocks.empty()) return out;
    const gcry_cipher_hd_t handle = ciphers_->For(mode);
    // Every call starts from the register, whatever mode the call before ran in.
    if (mode != ReferenceMode::ECB) Check(gcry_cipher_setiv(handle, feedback_.data(), kBlock), "setiv");
    Check(encrypt ? gcry_cipher_encrypt(handle, out.data(), out.size(), blocks.data(), blocks.size())
                  : gcry_cipher_decrypt(handle, out.data(), out.size(), blocks.data(), blocks.size()),
          encrypt ? "encrypt" : "decrypt");

    const std::string_view cipher = encrypt ? std::string_view(out) : blocks;
    const std::string_view plain = encrypt ? blocks : std::string_view(out);
    const std::size_t last = blocks.size() - kBlock;
    for (std::size_t i = 0; i < kBlock; ++i) {
        const auto c = static_cast<std::uint8_t>(cipher[last + i]);
        const auto p = static_cast<std::uint8_t>(plain[last + i]);
        switch (mode) {
        case ReferenceMode::ECB:
            break;
        case ReferenceMode::CBC:
        case ReferenceMode::CFB:
            feedback_[i] = c;
            break;
        case ReferenceMode::OFB:
            feedback_[i] = c ^ p;
            break;  // the key stream
        }
    }
    return out;
}

std::string ReferenceChain::EncryptLine(std::string_view line) { return Radix64(EncryptBlocks(Pad(line))); }

std::vector<std::string> ReferenceEncryptLines(std::string_view key, const std::vector<std::string>& lines) {
    ReferenceChain chain(key, "Plum Garden");
    std::vector<std::string> out;
    for (const std::string& line : lines) out.push_back(line.empty() ? std::string() : chain.EncryptLine(line));
    return out;
}

}  // namespace varnel::test
