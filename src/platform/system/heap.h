// The program's heap, set up for a quick start: the first load builds several megabytes of
// small objects (parsed documents, the scene), and on a virtual machine every 4 KB page
// touched for the first time costs microseconds in the kernel.
#pragma once

namespace platform {

// Grows the heap once, in one large step, and asks the kernel for 2 MB pages there (where
// it offers them: transparent huge pages "madvise" or "always"), so the start-up's memory
// comes in a few page faults instead of a thousand. Memory is committed only as it is
// touched. Call it first thing in main; a no-op where the C library is not glibc.
void PrepareHeap();

}  // namespace platform
