// The program's heap set up for its start: grown once, and what comes next begins on a 2 MB
// boundary (where large pages can back it).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/system/heap.h"

#if defined(__GLIBC__) && defined(__linux__)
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

TEST(Heap, GrowsOnceAndTheNextBlocksBeginOnALargePage) {
#if !defined(__GLIBC__) || !defined(__linux__) || defined(SOMERSAULT_TEST_ASAN)
  GTEST_SKIP() << "glibc's own heap only";
#else
  const auto* before = static_cast<char*>(sbrk(0));
  platform::PrepareHeap();
  const auto* after = static_cast<char*>(sbrk(0));
  EXPECT_GE(after - before, 16 << 20) << "grown in one step";

  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  // A block no freed one can serve is carved from the top: it begins on the boundary.
  void* first = std::malloc(3 << 20);
  EXPECT_LT(reinterpret_cast<uintptr_t>(first) % kLargePage, 64u) << "the stretch before the boundary is skipped";
  // Everything a first load asks for after it fits in what was grown: no further step.
  std::vector<void*> blocks;
  for (int i = 0; i < 20000; ++i) blocks.push_back(std::malloc(100 + i % 400));
  EXPECT_EQ(static_cast<char*>(sbrk(0)), after);
  for (void* b : blocks) std::free(b);
  std::free(first);
#endif
}

}  // namespace
