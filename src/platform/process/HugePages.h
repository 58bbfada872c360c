#pragma once

#include <cstddef>

// Asks the system to back the whole huge pages (2 MiB on x86-64) that fit in [data, data + bytes) with huge
// pages when they are first touched. Large buffers filled right after they are made (a playlist's entry list,
// its texts and its records, tens of megabytes each) otherwise take one page fault per 4 KiB, and those faults
// cost more than filling them. Only worth it for memory that is filled soon and completely; a range smaller than
// a huge page is left as it is. Does nothing where the system offers no such advice.
void adviseHugePages(void* data, std::size_t bytes);

// Hands the whole pages (4 KiB) in [data, data + bytes) back to the system: memory of a large buffer of one's own
// that was never written, or whose contents are no longer needed, inside a huge page that was touched as a whole.
// The pages read as zeros when they are touched again; those of a file mapped read-only are read from the file
// again instead (they leave the process's memory, not the system's file cache).
void releasePages(void* data, std::size_t bytes);
