#include "platform/system/heap.h"

#include <cstdint>
#include <cstdlib>  // before the test below: it defines __GLIBC__

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

#if defined(__GLIBC__) && defined(__linux__)

void PrepareHeap() {
  constexpr size_t kHugePage = size_t{2} << 20;
  // More than a first load and its first frame use, so they never grow the heap again.
  constexpr size_t kStep = size_t{16} << 20;
  // Blocks up to 4 MB come from the heap (on its large pages) rather than each from its own
  // small-paged mapping; what is freed stays for the next load instead of being handed back.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TOP_PAD, static_cast<int>(kStep));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kStep));
  auto* before = static_cast<char*>(sbrk(0));
  // A block larger than the heap's free top makes malloc extend it by the block and the pad.
  void* grow = std::malloc(size_t{1} << 20);
  asm volatile("" : : "r"(grow) : "memory");  // kept: the compiler may drop an unused malloc/free pair
  auto* after = static_cast<char*>(sbrk(0));
  std::free(grow);
  if (before == reinterpret_cast<char*>(-1) || after <= before) return;  // the heap is not brk-based here
  auto start = (reinterpret_cast<uintptr_t>(before) + kHugePage - 1) & ~(kHugePage - 1);
  auto end = reinterpret_cast<uintptr_t>(after) & ~(kHugePage - 1);
  // Advice only: without huge pages (or on an older kernel) nothing changes.
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

#else

void PrepareHeap() {}

#endif

}  // namespace platform
