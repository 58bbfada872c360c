/*
 * Flushes the C output streams first, because _exit would drop their buffers.
 */
#include "platform/process/ProcessExit.h"

#include <cstdio>
#include <unistd.h>

void endProcessNow(int code)
{
    std::fflush(nullptr);
    _exit(code);
}
