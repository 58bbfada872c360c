#pragma once

// Memory figures of the running process for the benchmarks (Linux): the peak resident size since the last
// reset, and the bytes the heap holds in use right now.
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace MemoryProbe {

inline long long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0)
            return std::stoll(line.substr(length + 1));
    }
    return -1;
}

// Resets the peak resident size to the current one.
inline void resetPeak()
{
    if (FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", file);
        std::fclose(file);
    }
}

inline long long peakBytes()
{
    return statusKb("VmHWM:") * 1024;
}

inline long long residentBytes()
{
    return statusKb("VmRSS:") * 1024;
}

inline long long heapInUseBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

// Hands freed heap pages back, so that the resident size shows what is really kept.
inline void trim()
{
    malloc_trim(0);
}

} // namespace MemoryProbe
