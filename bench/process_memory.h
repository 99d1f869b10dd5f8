#pragma once
// The process's own memory as the kernel counts it (/proc/self/status), so
// that a benchmark reports what the user would see in a task manager: pages
// actually resident, not what the allocator has merely reserved.

#include <cstddef>

namespace varnel::bench {

// VmRSS: resident now, in bytes.
std::size_t ResidentBytes();
// VmHWM: the most resident since the start or the last ResetPeakResident.
std::size_t PeakResidentBytes();
// Starts a new high-water mark at the present resident size. Throws
// std::runtime_error when the kernel does not offer it.
void ResetPeakResident();
// Gives freed heap pages back to the system, so that memory a previous step
// let go does not count as the next step's.
void ReturnFreedMemory();

inline double Megabytes(std::size_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

}  // namespace varnel::bench
