#pragma once
// Zero fills for secrets that the compiler may not optimise away.

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

namespace varnel {

// Overwrites n bytes at p with zeros, even when the memory is about to be freed.
void SecureWipe(void* p, std::size_t n) noexcept;

// Wipes every character a string owns (its whole capacity, so characters
// cut off by an earlier resize go too), then empties it. Short strings keep
// their characters inside the string object itself, which this reaches
// through data(). For narrow and wide strings alike.
template <typename Char, typename Traits, typename Allocator>
void WipeString(std::basic_string<Char, Traits, Allocator>& s) noexcept {
    // Growing the size into the capacity allocates nothing.
    s.resize(s.capacity());
    SecureWipe(s.data(), s.size() * sizeof(Char));
    s.clear();
}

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

// Runs an action when the scope ends, however it ends, unless dismissed
// first: wipes a secret, burns a key, restores a state.
template <typename Action>
class [[nodiscard]] ScopeGuard {
public:
    static_assert(std::is_nothrow_invocable_v<Action&>, "the action runs in a destructor: it must not throw");

    explicit ScopeGuard(Action action) noexcept(std::is_nothrow_move_constructible_v<Action>)
        : action_(std::move(action)) {}
    ~ScopeGuard() {
        if (armed_) action_();
    }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

    // The scope ended as planned: the action is not needed.
    void Dismiss() noexcept { armed_ = false; }

private:
    Action action_;
    bool armed_ = true;
};

}  // namespace varnel
