// The choice of the path for the modes over independent blocks: forced by
// VARNEL_CIPHER_PATH, or the fastest of those the processor has, timed once.

#include "cipher/cipher_path.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "cipher/parallel_modes.h"

namespace varnel {
namespace {

using detail::ChainWords;
using detail::ParallelModes;

// The modes of a path in this build, nullptr without it.
const ParallelModes* BuiltModes(TCipherPath path) noexcept {
    switch (path) {
    case TCipherPath::Scalar:
        return &detail::kScalarModes;
    case TCipherPath::Avx2:
        return detail::Avx2Modes();
    case TCipherPath::Avx512:
        return detail::Avx512Modes();
    }
    return nullptr;
}

bool ProcessorHas(TCipherPath path) noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    // These also tell whether the operating system saves the registers.
    switch (path) {
    case TCipherPath::Scalar:
        return true;
    case TCipherPath::Avx2:
        return __builtin_cpu_supports("avx2");
    case TCipherPath::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    }
    return false;
#else
    return path == TCipherPath::Scalar;
#endif
}

// The calibration: CBC decryption, the program's load, of this many blocks
// (8 KiB, well inside the first-level cache) on a key schedule of its own.
constexpr std::size_t kCalibrationBlocks = 1024;
// Each path is timed this many times in turn, after one run to warm up; the
// least time counts, as the one least disturbed by the rest of the machine.
constexpr int kCalibrationRuns = 4;
// A vector path must take at most this share of the scalar path's time: a
// close race may have been decided by noise, and where the race is close the
// scalar path, the engine's path before the vector ones, is kept.
constexpr double kVectorShareAtMost = 0.9;

class Calibration {
public:
    Calibration() : core_(std::make_unique<TBlowCore>()), buffer_(8 * kCalibrationBlocks) {
        constexpr std::string_view key = "a made-up key, for timing only";
        core_->ExpandKey({reinterpret_cast<const std::uint8_t*>(key.data()), key.size()});
        for (std::size_t i = 0; i < buffer_.size(); ++i) buffer_[i] = static_cast<std::uint8_t>(i * 131 + 7);
    }
    ~Calibration() { core_->Wipe(); }
    Calibration(const Calibration&) = delete;
    Calibration& operator=(const Calibration&) = delete;

    // The fastest of the candidates (scalar first among them).
    TCipherPath Fastest(const std::vector<const ParallelModes*>& candidates) {
        std::vector<double> best(candidates.size(), 1e300);
        for (const ParallelModes* modes : candidates) Time(*modes);
        for (int run = 0; run < kCalibrationRuns; ++run)
            for (std::size_t i = 0; i < candidates.size(); ++i) best[i] = std::min(best[i], Time(*candidates[i]));
        std::size_t fastest = 0;
        for (std::size_t i = 1; i < candidates.size(); ++i)
            if (best[i] <= kVectorShareAtMost * best[0] && best[i] < best[fastest]) fastest = i;
        return candidates[fastest]->path;
    }

private:
    // Seconds for one decryption of the buffer in place.
    double Time(const ParallelModes& modes) {
        ChainWords chain{0, 0};
        const auto start = std::chrono::steady_clock::now();
        modes.cbcDecipher(*core_, chain, buffer_.data(), buffer_.data(), kCalibrationBlocks);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    std::unique_ptr<TBlowCore> core_;
    std::vector<std::uint8_t> buffer_;
};

TCipherPath Named(std::string_view name) noexcept {
    for (const TCipherPath path : kAllCipherPaths)
        if (name == CipherPathName(path)) return CipherPathAvailable(path) ? path : TCipherPath::Scalar;
    return TCipherPath::Scalar;
}

TCipherPath Choose() {
    const char* forced = std::getenv("VARNEL_CIPHER_PATH");
    if (forced != nullptr && *forced != '\0' && std::string_view(forced) != "auto") return Named(forced);
    std::vector<const ParallelModes*> candidates;
    for (const TCipherPath path : kAllCipherPaths)
        if (CipherPathAvailable(path)) candidates.push_back(BuiltModes(path));
    if (candidates.size() == 1) return TCipherPath::Scalar;
    return Calibration().Fastest(candidates);
}

std::atomic<const ParallelModes*> inUse = nullptr;  // set by the choice, then by ForceCipherPath

// Made once, by the first thread to get here, while any other waits (a local
// static rather than std::call_once, which MinGW's win32 threads lack).
TCipherPath Chosen() noexcept {
    static const TCipherPath chosen = [] {
        TCipherPath path = TCipherPath::Scalar;
        // Only an allocation of the calibration can fail; scalar is then the choice.
        try {
            path = Choose();
        } catch (...) {
        }
        inUse.store(BuiltModes(path), std::memory_order_release);
        return path;
    }();
    return chosen;
}

}  // namespace

const char* CipherPathName(TCipherPath path) noexcept {
    switch (path) {
    case TCipherPath::Scalar:
        return "scalar";
    case TCipherPath::Avx2:
        return "avx2";
    case TCipherPath::Avx512:
        return "avx512";
    }
    return "?";
}

bool CipherPathAvailable(TCipherPath path) noexcept { return BuiltModes(path) != nullptr && ProcessorHas(path); }

TCipherPath ChosenCipherPath() noexcept { return Chosen(); }

TCipherPath CipherPathInUse() noexcept { return detail::ModesInUse().path; }

bool ForceCipherPath(TCipherPath path) noexcept {
    if (!CipherPathAvailable(path)) return false;
    Chosen();  // so that the choice, made later, cannot undo this
    inUse.store(BuiltModes(path), std::memory_order_release);
    return true;
}

const ParallelModes& detail::ModesInUse() noexcept {
    const ParallelModes* modes = inUse.load(std::memory_order_acquire);
    if (modes != nullptr) return *modes;
    Chosen();
    return *inUse.load(std::memory_order_acquire);
}

}  // namespace varnel
