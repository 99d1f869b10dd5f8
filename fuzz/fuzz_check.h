#pragma once
// What every fuzz target shares: the libFuzzer entry point and a check that
// stops the run with a message when a property does not hold. A failed check
// aborts, which libFuzzer reports as a crash and the replay test as a failure.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace varnel::fuzz {

[[noreturn]] inline void Fail(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) noexcept {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace varnel::fuzz

// A macro, so that the message names the condition and where it stands.
#define VARNEL_FUZZ_CHECK(condition) ((condition) ? void() : ::varnel::fuzz::Fail(#condition, __FILE__, __LINE__))
