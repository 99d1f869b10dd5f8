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

// Gives s room for at least n bytes, keeping its content. Where the string's
// own reserve or resize would free its old storage as it is, this wipes it
// before letting it go: whatever it held, now or before a shorter content,
// does not stay behind in freed memory. It grows at least to twice the old
// capacity, as the string's own growth does, so that growing step by step
// stays linear. Throws std::bad_alloc (or std::length_error) with s unchanged.
void ReserveWiped(std::string& s, std::size_t n);

// s.resize(n), but growth goes through ReserveWiped. Within the capacity it
// is a plain resize: the one extra cost is a comparison.
inline void ResizeWiped(std::string& s, std::size_t n) {
    if (n > s.capacity()) ReserveWiped(s, n);
    s.resize(n);
}

// Wipes an object or array of trivially copyable type in place.
template <typename T>
void WipeObject(T& object) noexcept {
    SecureWipe(&object, sizeof object);
}

}  // namespace varnel
