#include "process_memory.h"

#include <malloc.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace varnel::bench {
namespace {

// One "Name:   1234 kB" field of /proc/self/status, in bytes.
std::size_t StatusField(std::string_view name) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(name) && line.size() > name.size() && line[name.size()] == ':')
            return std::stoull(line.substr(name.size() + 1)) * 1024;
    throw std::runtime_error("no " + std::string(name) + " in /proc/self/status");
}

}  // namespace

std::size_t ResidentBytes() { return StatusField("VmRSS"); }

std::size_t PeakResidentBytes() { return StatusField("VmHWM"); }

void ResetPeakResident() {
    // "5" resets the peak resident set size (see proc(5), clear_refs).
    std::ofstream clearRefs("/proc/self/clear_refs");
    if (!(clearRefs << "5" << std::flush)) throw std::runtime_error("cannot reset VmHWM through /proc/self/clear_refs");
}

void ReturnFreedMemory() { malloc_trim(0); }

}  // namespace varnel::bench
