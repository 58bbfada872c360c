/*
 * Prints how many list items were skipped to standard output and flushes at once.
 */
#include "core/JsonItemStream.h"

#include <cstdio>

void reportSkippedJsonItems(qsizetype skipped, qsizetype total)
{
    std::printf("[xtream] skipped %lld malformed of %lld items\n", static_cast<long long>(skipped),
        static_cast<long long>(total));
    std::fflush(stdout);
}
