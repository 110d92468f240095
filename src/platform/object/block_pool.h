// Small blocks for scene objects: GameObjects, components and their life tokens.
//
// A scene reload frees hundreds of these and asks for as many again at once; the general
// heap spends more on that churn (bin searches, merging freed chunks) than the build does.
// Freed blocks go on a list by size and are handed out again as they are; memory taken
// for them stays with the program. Each thread keeps its own lists, so a block may be
// freed on another thread than the one that took it. Builds with AddressSanitizer use the
// general heap, so that a use after free is still caught.
#pragma once

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define PLATFORM_BLOCKS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLATFORM_BLOCKS_FROM_HEAP 1
#endif
#endif

namespace platform {

namespace detail {
#if defined(PLATFORM_BLOCKS_FROM_HEAP)
inline constexpr bool kBlocksReused = false;
#else
inline constexpr bool kBlocksReused = true;
#endif
void* TakeBlock(std::size_t size);
void GiveBlock(void* block, std::size_t size) noexcept;
}  // namespace detail

// The class-level allocation functions of a type whose instances come from the blocks
// (a derived type inherits them: its own size is passed).
#define PLATFORM_POOLED_ALLOCATION                                                                       \
  static void* operator new(std::size_t size) { return ::platform::detail::TakeBlock(size); }           \
  static void operator delete(void* p, std::size_t size) noexcept { ::platform::detail::GiveBlock(p, size); } \
  static void* operator new(std::size_t size, std::align_val_t a) { return ::operator new(size, a); }   \
  static void operator delete(void* p, std::size_t, std::align_val_t a) noexcept {                       \
    ::operator delete(p, a);                                                                              \
  }

// A standard allocator over the blocks (for std::allocate_shared).
template <class T>
struct BlockAllocator {
  using value_type = T;
  BlockAllocator() = default;
  template <class U>
  BlockAllocator(const BlockAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(detail::TakeBlock(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { detail::GiveBlock(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const BlockAllocator<U>&) const {
    return true;
  }
};

}  // namespace platform
