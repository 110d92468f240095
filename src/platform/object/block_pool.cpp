#include "platform/object/block_pool.h"

#include <mutex>
#include <vector>

namespace platform::detail {

#if defined(PLATFORM_BLOCKS_FROM_HEAP)

void* TakeBlock(std::size_t size) { return ::operator new(size); }
// Unsized: clang before 19 has no sized global delete unless -fsized-deallocation is given.
void GiveBlock(void* block, std::size_t) noexcept { ::operator delete(block); }

#else

namespace {

constexpr std::size_t kGranule = 16;   // the heap's own alignment: any object fits
constexpr std::size_t kLargest = 1024;  // larger blocks come from the heap
constexpr std::size_t kClasses = kLargest / kGranule;
constexpr std::size_t kRegion = 64 * 1024;

struct FreeBlock {
  FreeBlock* next;
};

// Per thread, trivially destructible (no exit-time work). A thread that ends leaves its
// free blocks behind, within memory the program keeps.
struct Lists {
  FreeBlock* free[kClasses];
  char* next;  // the rest of the region blocks are cut from
  char* end;
};
thread_local Lists t_lists;

// Every region taken, kept reachable for the program's whole life.
std::mutex g_regionsMutex;
std::vector<void*>* g_regions = nullptr;

char* NewRegion() {
  void* region = ::operator new(kRegion);
  std::lock_guard lock(g_regionsMutex);
  if (!g_regions) g_regions = new std::vector<void*>();
  g_regions->push_back(region);
  return static_cast<char*>(region);
}

}  // namespace

void* TakeBlock(std::size_t size) {
  if (size == 0) size = 1;
  if (size > kLargest) return ::operator new(size);
  const std::size_t k = (size - 1) / kGranule;
  Lists& lists = t_lists;
  if (FreeBlock* b = lists.free[k]) {
    lists.free[k] = b->next;
    return b;
  }
  const std::size_t bytes = (k + 1) * kGranule;
  if (static_cast<std::size_t>(lists.end - lists.next) < bytes) {
    lists.next = NewRegion();
    lists.end = lists.next + kRegion;
  }
  void* block = lists.next;
  lists.next += bytes;
  return block;
}

void GiveBlock(void* block, std::size_t size) noexcept {
  if (!block) return;
  if (size == 0) size = 1;
  if (size > kLargest) return ::operator delete(block);
  const std::size_t k = (size - 1) / kGranule;
  Lists& lists = t_lists;
  auto* b = static_cast<FreeBlock*>(block);
  b->next = lists.free[k];
  lists.free[k] = b;
}

#endif

}  // namespace platform::detail
