#include "platform/process/MemoryRelease.h"

// Any C library header defines __GLIBC__ on glibc; without one included first, the test below is always false.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void returnFreedMemoryToSystem()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
