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
  if (!grow || before == reinterpret_cast<char*>(-1) || after <= before) {  // the heap is not brk-based here
    std::free(grow);
    return;
  }
  // The block begins where the heap's free top did, and malloc has just written the new
  // top's header past its end: that page is a small one from now on, and so would be the
  // whole 2 MB stretch around it. The first large page begins at the next boundary; the
  // block is grown in place up to it and kept, never used nor freed (address space only: its
  // pages are never touched), so the blocks to come begin on that large page.
  const uintptr_t block = reinterpret_cast<uintptr_t>(grow);
  const uintptr_t header = block - 2 * sizeof(size_t);
  const uintptr_t start = (block + malloc_usable_size(grow) + 8 * sizeof(size_t) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(after) & ~(kHugePage - 1);
  if (end <= start) {
    std::free(grow);
    return;
  }
  // Advice only: without huge pages (or on an older kernel) nothing changes. Given before
  // anything is written there: a 2 MB stretch with one small page in it stays small-paged.
  madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  void* kept = std::realloc(grow, start - header - sizeof(size_t));  // a block takes its request and one word
  if (reinterpret_cast<uintptr_t>(kept) != block) std::free(kept);  // moved after all: nothing is kept
}

#else

void PrepareHeap() {}

#endif

}  // namespace platform
