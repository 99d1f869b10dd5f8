#include "process_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnel::test {
namespace {

struct Range {
    std::uintptr_t start;
    std::uintptr_t end;
};

// The readable mappings; the kernel's [vvar] and [vsyscall] cannot be read.
std::vector<Range> ReadableMappings() {
    std::vector<Range> ranges;
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr) throw std::runtime_error("cannot read /proc/self/maps");
    char line[4096];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long start = 0;
        unsigned long end = 0;
        char permissions[5] = {};
        if (std::sscanf(line, "%lx-%lx %4s", &start, &end, permissions) != 3) continue;
        if (permissions[0] != 'r' || std::strstr(line, "[vvar]") != nullptr ||
            std::strstr(line, "[vsyscall]") != nullptr)
            continue;
        ranges.push_back({start, end});
    }
    std::fclose(maps);
    return ranges;
}

// Pages of their own for what is read, left out of the search: the copy of
// memory that the search looks at must not count as memory found.
class ScratchPages {
public:
    explicit ScratchPages(std::size_t size)
        : size_(size), data_(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {
        if (data_ == MAP_FAILED) throw std::runtime_error("cannot map pages to read into");
    }
    ~ScratchPages() { munmap(data_, size_); }
    ScratchPages(const ScratchPages&) = delete;
    ScratchPages& operator=(const ScratchPages&) = delete;

    unsigned char* data() const noexcept { return static_cast<unsigned char*>(data_); }
    std::size_t size() const noexcept { return size_; }
    // The parts of range outside these pages (the kernel may have joined
    // them to a mapping beside them).
    std::vector<Range> Outside(const Range& range) const {
        const auto start = reinterpret_cast<std::uintptr_t>(data_);
        const std::uintptr_t end = start + size_;
        if (range.end <= start || range.start >= end) return {range};
        std::vector<Range> parts;
        if (range.start < start) parts.push_back({range.start, start});
        if (range.end > end) parts.push_back({end, range.end});
        return parts;
    }

private:
    std::size_t size_;
    void* data_;
};

class MemoryFile {
public:
    MemoryFile() : fd_(open("/proc/self/mem", O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0) throw std::runtime_error("cannot open /proc/self/mem");
    }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    // Reads what it can at address; a page that cannot be read ends it.
    std::size_t Read(std::uintptr_t address, unsigned char* into, std::size_t size) const {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got = pread(fd_, into + done, size - done, static_cast<off_t>(address + done));
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

private:
    int fd_;
};

// What is searched for: stretches of a text's characters as UTF-16 code
// units at a fixed spacing. Each of the text's characters knows where in the
// text it stands, so that memory is read once and every position tried once.
class Pattern {
public:
    Pattern(std::string_view ascii, std::size_t stretch, std::size_t maxStride)
        : ascii_(ascii), stretch_(stretch), maxStride_(maxStride) {
        for (std::size_t i = 0; i + stretch <= ascii.size(); ++i)
            starts_[static_cast<unsigned char>(ascii[i])].push_back(i);
    }
    // How far past a place a match there may reach.
    std::size_t Span() const noexcept { return (stretch_ - 1) * maxStride_ + 2; }

    // Matches that start in data[0, starting), within data[0, size).
    std::size_t Count(const unsigned char* data, std::size_t starting, std::size_t size) const {
        std::size_t found = 0;
        for (std::size_t at = 0; at < starting && at + 1 < size; ++at) {
            if (data[at + 1] != 0) continue;
            for (const std::size_t first : starts_[data[at]])
                for (std::size_t stride = 2; stride <= maxStride_; stride += 2)
                    if (MatchesAt(data, size, at, first, stride)) ++found;
        }
        return found;
    }

private:
    bool MatchesAt(const unsigned char* data, std::size_t size, std::size_t at, std::size_t first,
                   std::size_t stride) const noexcept {
        if (at + (stretch_ - 1) * stride + 2 > size) return false;
        for (std::size_t i = 1; i < stretch_; ++i) {
            const unsigned char* unit = data + at + i * stride;
            if (unit[0] != static_cast<unsigned char>(ascii_[first + i]) || unit[1] != 0) return false;
        }
        return true;
    }

    std::string_view ascii_;
    std::size_t stretch_;
    std::size_t maxStride_;
    std::vector<std::size_t> starts_[256];
};

}  // namespace

std::size_t CountInMemory(std::string_view ascii, std::size_t stretch, std::size_t maxStride) {
    if (stretch == 0 || stretch > ascii.size() || maxStride < 2)
        throw std::invalid_argument("CountInMemory: a stretch of the text and a stride of 2 or more");
    const Pattern pattern(ascii, stretch, maxStride);
    constexpr std::size_t kPiece = std::size_t{4} << 20;
    const ScratchPages scratch(kPiece + pattern.Span());
    const MemoryFile memory;
    std::size_t found = 0;
    for (const Range& mapping : ReadableMappings())
        for (const Range& range : scratch.Outside(mapping))
            // Each piece is read with the span of a match beyond it, so that
            // a match that starts in it and ends in the next is found.
            for (std::uintptr_t at = range.start; at < range.end; at += kPiece) {
                const std::size_t want = std::min<std::uintptr_t>(kPiece + pattern.Span(), range.end - at);
                const std::size_t got = memory.Read(at, scratch.data(), want);
                found += pattern.Count(scratch.data(), std::min(got, kPiece), got);
            }
    return found;
}

}  // namespace varnel::test
