// The broadphase kept from one scene's world to the next starts over as a new one would.
#include <gtest/gtest.h>

#include <vector>

#include "platform/physics/physics_scene.h"

namespace platform::physicstest {
namespace {

using detail::PhysicsShared;

std::vector<int> TakeHandles(PhysicsShared& shared, int count, std::vector<btBroadphaseProxy*>& out) {
  std::vector<int> ids;
  for (int i = 0; i < count; ++i) {
    const btVector3 at(static_cast<float>(i % 7), static_cast<float>(i / 7), 0);
    btBroadphaseProxy* p = shared.broadphase.createProxy(at, at + btVector3(1, 1, 1), BOX_SHAPE_PROXYTYPE, nullptr, 1,
                                                         -1, &shared.dispatcher);
    out.push_back(p);
    ids.push_back(p->getUid());
  }
  return ids;
}

void GiveBack(PhysicsShared& shared, std::vector<btBroadphaseProxy*>& proxies, const std::vector<size_t>& order) {
  for (size_t i : order) shared.broadphase.destroyProxy(proxies[i], &shared.dispatcher);
  proxies.clear();
}

// Pairs are ordered by handle: a world must get the handles a fresh broadphase would give,
// whatever the last world took and gave back, in whatever order.
TEST(Broadphase, OnceEmptiedAndResetItGivesOutHandlesAsANewOne) {
  PhysicsShared fresh;
  std::vector<btBroadphaseProxy*> held;
  const std::vector<int> expected = TakeHandles(fresh, 60, held);

  PhysicsShared kept;
  std::vector<btBroadphaseProxy*> proxies;
  // Uses of growing and shrinking size, given back out of order.
  for (int use : {40, 12, 55}) {
    SCOPED_TRACE(use);
    TakeHandles(kept, use, proxies);
    std::vector<size_t> order;
    for (size_t i = 0; i < proxies.size(); ++i) order.push_back((i * 7) % proxies.size());
    std::vector<bool> seen(proxies.size());
    std::vector<size_t> unique;
    for (size_t i : order)
      if (!seen[i]) seen[i] = true, unique.push_back(i);
    for (size_t i = 0; i < proxies.size(); ++i)
      if (!seen[i]) unique.push_back(i);
    GiveBack(kept, proxies, unique);
    kept.broadphase.resetPool(&kept.dispatcher);
  }
  EXPECT_EQ(TakeHandles(kept, 60, proxies), expected);
}

// A reset while something still holds a handle changes nothing (as the base one does).
TEST(Broadphase, AResetWhileAHandleIsHeldLeavesTheListAsItIs) {
  PhysicsShared shared;
  std::vector<btBroadphaseProxy*> proxies;
  TakeHandles(shared, 5, proxies);
  shared.broadphase.destroyProxy(proxies[1], &shared.dispatcher);
  shared.broadphase.resetPool(&shared.dispatcher);
  std::vector<btBroadphaseProxy*> more;
  EXPECT_EQ(TakeHandles(shared, 1, more), std::vector<int>{proxies[1]->getUid()}) << "the freed one comes first";
}

}  // namespace
}  // namespace platform::physicstest
