#pragma once

#include <chrono>

// The waits and limits of the transfers. The app uses the defaults; tests shrink them so that ladders of
// seconds run in milliseconds. Log lines and texts always name the full-scale values ("retry 1/3 in 4s").
struct DownloadTimings
{
    // One second of the retry ladders (4, 8 and 16 s; 30 s at a connection limit; 2 to 16 s for gap filling).
    std::chrono::milliseconds second { 1000 };
    std::chrono::milliseconds headerTimeout { 25000 };
    std::chrono::milliseconds noDataTimeout { 25000 };
    std::chrono::milliseconds progressInterval { 250 };
    // How often a retry wait looks for a pause or a cancellation.
    std::chrono::milliseconds pollInterval { 400 };
    // Time limit of the connection probe that enqueue runs.
    std::chrono::milliseconds probeTimeout { 5000 };
};
