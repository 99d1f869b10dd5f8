#pragma once
// Zero fills for secrets that the compiler may not optimise away.

#include <cstddef>
#include <string>

namespace varnel {

// Overwrites n bytes at p with zeros, even when the memory is about to be freed.
void SecureWipe(void* p, std::size_t n) noexcept;

// Wipes every byte a string owns (its whole capacity, so bytes cut off by an
// earlier resize go too), then empties it. Short strings keep their bytes
// inside the string object itself, which this reaches through data().
void WipeString(std::string& s) noexcept;

// Wipes an object or array of trivially copyable type in place.
template <typename T>
void WipeObject(T& object) noexcept {
    SecureWipe(&object, sizeof object);
}

}  // namespace varnel
