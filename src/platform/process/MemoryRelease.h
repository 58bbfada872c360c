#pragma once

// Hands the heap's free pages back to the system. After a large piece of work (a catalog synchronisation reads
// and writes hundreds of megabytes of lists) the allocator keeps the freed memory for later use, so the
// process would stay at its peak size for the rest of the session. Takes a few milliseconds: call it off the
// event loop. Does nothing where the allocator offers no such call.
void returnFreedMemoryToSystem();
