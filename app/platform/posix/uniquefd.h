#pragma once
// The one owner of a POSIX file descriptor: closed however the scope ends.

#include <unistd.h>

#include <utility>

namespace varnel::posix {

class UniqueFd {
public:
    UniqueFd() noexcept = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const noexcept { return fd_; }
    bool Valid() const noexcept { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int Release() noexcept { return std::exchange(fd_, -1); }
    // Closes it now, with the error that close may report (-1, errno set).
    int Close() noexcept { return fd_ >= 0 ? ::close(Release()) : 0; }
    void Reset() noexcept {
        if (fd_ >= 0) ::close(Release());
    }

private:
    int fd_ = -1;
};

}  // namespace varnel::posix
