// The small-block store under objects and components: blocks never overlap, come back
// after use, may be freed on another thread, and odd sizes and alignments are honoured.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "platform/object/block_pool.h"
#include "probe.h"

namespace object_test {
namespace {

using platform::detail::GiveBlock;
using platform::detail::TakeBlock;

TEST(BlockPool, LiveBlocksOfEverySizeKeepTheirOwnBytes) {
  // Sizes at and around each step of the store's classes, up to past its largest.
  const std::vector<size_t> sizes = {0, 1, 15, 16, 17, 24, 40, 100, 255, 256, 257, 1000, 1023, 1024, 1025, 5000};
  struct Live {
    unsigned char* at;
    size_t size;
    unsigned char fill;
  };
  for (int pass = 0; pass < 2; ++pass) {  // the second pass gets back what the first freed
    std::vector<Live> live;
    for (int copy = 0; copy < 40; ++copy)
      for (size_t size : sizes) {
        auto* at = static_cast<unsigned char*>(TakeBlock(size));
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % alignof(std::max_align_t), 0u) << "size " << size;
        const auto fill = static_cast<unsigned char>(live.size() * 7 + 1);
        std::memset(at, fill, size);
        live.push_back({at, size, fill});
      }
    for (const Live& b : live)
      for (size_t i = 0; i < b.size; ++i)
        ASSERT_EQ(b.at[i], b.fill) << "a block of " << b.size << " bytes was written through another";
    for (const Live& b : live) GiveBlock(b.at, b.size);
  }
}

TEST(BlockPool, AFreedBlockIsHandedOutAgainForItsSize) {
  if (!platform::detail::kBlocksReused) GTEST_SKIP() << "blocks come from the heap in this build";
  void* first = TakeBlock(48);
  GiveBlock(first, 48);
  void* again = TakeBlock(48);
  EXPECT_EQ(again, first);
  GiveBlock(again, 48);
}

TEST(BlockPool, BlocksFreedOnAnotherThreadStayUsable) {
  std::vector<void*> taken;
  for (int i = 0; i < 200; ++i) taken.push_back(TakeBlock(64));
  std::thread([&] {
    for (void* b : taken) GiveBlock(b, 64);
    // That thread's next blocks of the size are those; they are whole and apart.
    std::set<void*> again;
    for (int i = 0; i < 200; ++i) {
      void* b = TakeBlock(64);
      std::memset(b, i, 64);
      again.insert(b);
    }
    EXPECT_EQ(again.size(), 200u);
    for (void* b : again) GiveBlock(b, 64);
  }).join();
  // This thread goes on with blocks of its own.
  void* mine = TakeBlock(64);
  std::memset(mine, 0, 64);
  GiveBlock(mine, 64);
}

// Components of unusual make: one larger than the store's classes, one over-aligned.
class Bulky : public platform::Component {
 public:
  char payload[4096] = {};
};
class Aligned : public platform::Component {
 public:
  alignas(64) float lanes[16] = {};
};

TEST(BlockPool, ComponentsAndObjectsOfAnySizeAndAlignmentLiveAndGo) {
  auto engine = MakeProbeEngine();
  auto& world = engine->world();
  std::vector<platform::Ref<platform::Component>> made;
  for (int i = 0; i < 50; ++i) {
    platform::GameObject& o = world.CreateObject("Holder");
    auto& bulky = o.AddComponent<Bulky>();
    bulky.payload[4095] = 1;
    auto& aligned = o.AddComponent<Aligned>();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned.lanes) % 64, 0u);
    auto& probe = o.AddComponent<Probe>();
    probe.label = "probe number " + std::to_string(i) + " with a name too long to fit in place";
    made.emplace_back(&bulky);
    made.emplace_back(&aligned);
    made.emplace_back(&probe);
  }
  engine->RunFrame();
  for (auto& o : world.objects()) world.Destroy(*o);
  engine->RunFrame();
  for (auto& ref : made) EXPECT_FALSE(ref);
  EXPECT_TRUE(world.objects().empty());
}

}  // namespace
}  // namespace object_test
