// The program's heap set up for its start: grown once, and what comes next begins on a 2 MB
// boundary, in a stretch advised for large pages before anything was written there.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/heap.h"

#if defined(__GLIBC__) && defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOMERSAULT_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SOMERSAULT_TEST_ASAN 1
#endif

namespace {

#if defined(__GLIBC__) && defined(__linux__) && !defined(SOMERSAULT_TEST_ASAN)
constexpr uintptr_t kLargePage = uintptr_t{2} << 20;

// The smaps entry of the mapping holding `at`: its VmFlags and AnonHugePages (kB).
struct Mapping {
  std::string flags;
  long hugeKb = -1;
};
Mapping MappingOf(uintptr_t at) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  Mapping m;
  while (std::getline(smaps, line)) {
    uintptr_t from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 && line.find(':') > line.find(' ')) {
      inside = at >= from && at < to;
      continue;
    }
    if (!inside) continue;
    if (line.rfind("AnonHugePages:", 0) == 0) m.hugeKb = std::atol(line.c_str() + 14);
    if (line.rfind("VmFlags:", 0) == 0) m.flags = line.substr(8);
  }
  return m;
}

// Whether this machine gives a large page to an advised, aligned, written 2 MB stretch.
bool LargePagesGiven() {
  const size_t size = 2 * kLargePage;
  void* raw = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return false;
  auto* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + kLargePage - 1) & ~(kLargePage - 1));
  madvise(aligned, kLargePage, MADV_HUGEPAGE);
  aligned[0] = 1;
  const bool given = MappingOf(reinterpret_cast<uintptr_t>(aligned)).hugeKb > 0;
  munmap(raw, size);
  return given;
}
#endif

TEST(Heap, GrowsOnceAndTheNextBlocksBeginOnAnAdvisedLargePage) {
#if !defined(__GLIBC__) || !defined(__linux__) || defined(SOMERSAULT_TEST_ASAN)
  GTEST_SKIP() << "glibc's own heap only";
#else
  const auto* before = static_cast<char*>(sbrk(0));
  platform::PrepareHeap();
  const auto* after = static_cast<char*>(sbrk(0));
  EXPECT_GE(after - before, 16 << 20) << "grown in one step";

  // A block no freed one can serve is carved from the top: it begins on the boundary.
  auto* first = static_cast<char*>(std::malloc(3 << 20));
  const auto at = reinterpret_cast<uintptr_t>(first);
  EXPECT_LT(at % kLargePage, 64u) << "the stretch before the boundary is skipped";
  const Mapping heap = MappingOf(at);
  EXPECT_NE(heap.flags.find(" hg"), std::string::npos) << "advised for large pages: " << heap.flags;
  std::memset(first, 1, 3 << 20);
  // Advice given after a first write there would leave the stretch on small pages.
  if (LargePagesGiven()) {
    EXPECT_GE(MappingOf(at).hugeKb, 2048) << "the first stretch is one large page";
  }

  // Everything a first load asks for after it fits in what was grown: no further step.
  std::vector<void*> blocks;
  for (int i = 0; i < 20000; ++i) blocks.push_back(std::malloc(100 + i % 400));
  EXPECT_EQ(static_cast<char*>(sbrk(0)), after);
  for (void* b : blocks) std::free(b);
  std::free(first);
#endif
}

}  // namespace
