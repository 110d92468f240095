// The engine the game's static accessors go through, as engines come and go.
#include <gtest/gtest.h>

#include "testing/engine_fixture.h"

namespace {

using platform::Engine;

TEST(CurrentEngine, IsTheNewestAliveWhicheverOrderEnginesEndIn) {
  EXPECT_EQ(Engine::Current(), nullptr);
  auto a = testing_support::MakePlatformEngine();
  auto b = testing_support::MakePlatformEngine();
  EXPECT_EQ(Engine::Current(), b.get());
  // The newest engine b is current at first; running a frame of a takes that place, so being run
  // outranks being newest.
  a->RunFrame();
  EXPECT_EQ(Engine::Current(), a.get()) << "a running engine is the current one";
  a.reset();
  // Ending the current engine falls back to one that still lives, here b, and null comes when none
  // is left.
  EXPECT_EQ(Engine::Current(), b.get());
  b.reset();
  EXPECT_EQ(Engine::Current(), nullptr) << "never an engine that is gone";

  auto c = testing_support::MakePlatformEngine();
  auto d = testing_support::MakePlatformEngine();
  auto e = testing_support::MakePlatformEngine();
  c->RunFrame();
  // Since c has run, it is current although d and e are newer, so removing d must not trigger the
  // fallback.
  d.reset();
  EXPECT_EQ(Engine::Current(), c.get()) << "ending another engine leaves the current one";
}

// Notes, as it is destroyed, the engine the static accessors reach.
class NotesCurrentOnDestroy : public platform::Component {
 public:
  // Set this before the object is destroyed, because OnDestroy writes through it without a null
  // check.
  Engine** seen = nullptr;
  void OnDestroy() override { *seen = Engine::Current(); }
};

TEST(CurrentEngine, IsTheEndingEngineWhileItsObjectsAreDestroyed) {
  Engine* seen = nullptr;
  auto a = testing_support::MakePlatformEngine();
  Engine* aPtr = a.get();
  a->world().CreateObject("Noter").AddComponent<NotesCurrentOnDestroy>().seen = &seen;
  auto b = testing_support::MakePlatformEngine();
  a.reset();
  // Before the reset b was current, so seeing a here shows that an engine makes itself current for
  // its own teardown. aPtr is only compared, as its engine is gone by now.
  EXPECT_EQ(seen, aPtr);
  EXPECT_EQ(Engine::Current(), b.get());
}

}  // namespace
