// Signals: connections bound to their owners, and what changes made during an emit do.
#include "platform/object/signal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/object/world.h"
#include "testing/allocation_counter.h"
#include "testing/engine_fixture.h"

namespace {

using platform::Component;
using platform::GameObject;
using platform::Signal;
using platform::SignalConnection;

// A listener that writes its name into a shared journal when the signal reaches it.
class Listener : public Component {
 public:
  std::string name;
  // MakeListener points this at the fixture's journal. Hear writes through it without a check, so
  // a Listener added by other means must have it set before a signal reaches it.
  std::vector<std::string>* journal = nullptr;
  void Hear(int value) { journal->push_back(name + ":" + std::to_string(value)); }
};

// A component that raises a signal, so a listener can destroy the signal with its object.
class Raiser : public Component {
 public:
  // The signal lives inside the component, so destroying the Raiser's object destroys the signal
  // too, even while one of its emits is still running.
  Signal<int> changed;
};

class SignalTest : public ::testing::Test {
 protected:
  std::unique_ptr<platform::Engine> engine = testing_support::MakePlatformEngine();
  std::vector<std::string> journal;

  // The world owns the listener; the returned reference is good until its object is destroyed.
  // Object and component share the name, and Hear turns it into entries such as a:3.
  Listener& MakeListener(const std::string& name) {
    GameObject& object = engine->world().CreateObject(name);
    Listener& l = object.AddComponent<Listener>();
    l.name = name;
    l.journal = &journal;
    return l;
  }
  // Takes effect before it returns, unlike the world's Destroy, which waits for the end of the
  // frame. The whole object goes, so the caller's reference to the component must not be used
  // afterwards.
  void Destroy(Component& c) { engine->world().DestroyImmediate(c.gameObject()); }
};

TEST_F(SignalTest, CallsEveryListenerInConnectionOrderWithTheArguments) {
  Signal<int, const std::string&> signal;
  Listener& a = MakeListener("a");
  signal.Connect(a, [&](int n, const std::string& s) { journal.push_back("a:" + std::to_string(n) + s); });
  signal.Connect([&](int n, const std::string& s) { journal.push_back("free:" + std::to_string(n) + s); });
  Listener& b = MakeListener("b");
  signal.Connect(b, [&](int n, const std::string& s) { journal.push_back("b:" + std::to_string(n) + s); });
  signal.Emit(7, "x");
  EXPECT_EQ(journal, (std::vector<std::string>{"a:7x", "free:7x", "b:7x"}));
  EXPECT_EQ(signal.connectionCount(), 3);
}

TEST_F(SignalTest, AMemberConnectionCallsTheOwnersMethod) {
  Signal<int> signal;
  Listener& a = MakeListener("a");
  signal.Connect(a, &Listener::Hear);
  signal.Emit(3);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:3"}));
}

TEST_F(SignalTest, AConnectionReadsConnectedUntilItIsDisconnectedOrItsOwnerDies) {
  Signal<int> signal;
  Listener& a = MakeListener("a");
  Listener& b = MakeListener("b");
  const SignalConnection first = signal.Connect(a, &Listener::Hear);
  const SignalConnection second = signal.Connect(b, &Listener::Hear);
  const SignalConnection unbound = signal.Connect([](int) {});
  EXPECT_TRUE(signal.connected(first) && signal.connected(second) && signal.connected(unbound));
  EXPECT_FALSE(signal.connected(SignalConnection{}));
  signal.Disconnect(first);
  Destroy(b);
  EXPECT_FALSE(signal.connected(first));
  EXPECT_FALSE(signal.connected(second));
  EXPECT_TRUE(signal.connected(unbound));
  // During an emit: a disconnect reads at once, a connect made in it reads as connected.
  SignalConnection late;
  // This listener runs inside Emit, where changes to the set of listeners are otherwise held back:
  // a disconnected listener may still be called by that emit, yet connected() already answers for
  // the state after it.
  signal.Connect([&](int) {
    signal.Disconnect(unbound);
    EXPECT_FALSE(signal.connected(unbound));
    if (!late) late = signal.Connect([](int) {});
    EXPECT_TRUE(signal.connected(late));
  });
  signal.Emit(1);
  EXPECT_TRUE(signal.connected(late));
}

TEST_F(SignalTest, ADestroyedOwnersConnectionIsSkippedAndDropped) {
  Signal<int> signal;
  Listener& a = MakeListener("a");
  Listener& b = MakeListener("b");
  signal.Connect(a, &Listener::Hear);
  signal.Connect(b, &Listener::Hear);
  Destroy(a);
  EXPECT_EQ(signal.connectionCount(), 1);
  signal.Emit(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"b:1"}));
}

TEST_F(SignalTest, AnOwnerDestroyedDuringAnEmitIsSkippedInThatEmitAndAfter) {
  Signal<int> signal;
  Listener& a = MakeListener("a");
  Listener& b = MakeListener("b");
  Listener& c = MakeListener("c");
  bool destroyed = false;
  signal.Connect(a, [&](int n) {
    a.Hear(n);
    // The flag keeps the second emit away from b, whose object is gone by then.
    if (!destroyed) Destroy(b);  // at once, as a scene change does
    destroyed = true;
  });
  signal.Connect(b, &Listener::Hear);
  signal.Connect(c, &Listener::Hear);
  signal.Emit(1);
  signal.Emit(2);
  // Emit 1 calls a, which destroys b before its turn, so the next call is c. That differs from a
  // plain disconnect during an emit, which still lets the listener hear the emit in progress.
  EXPECT_EQ(journal, (std::vector<std::string>{"a:1", "c:1", "a:2", "c:2"}));
  EXPECT_EQ(signal.connectionCount(), 2);
}

TEST_F(SignalTest, AnOwnerWhoseDestroyIsPendingHearsUntilTheEndOfTheFrame) {
  Signal<int> signal;
  Listener& a = MakeListener("a");
  signal.Connect(a, &Listener::Hear);
  engine->world().Destroy(a.gameObject());
  signal.Emit(1);  // still alive: a Destroy takes effect at the end of the frame
  // The end of the frame carries out the pending destroy, so from here on the test touches just
  // the signal and the journal, not a.
  engine->RunFrame();
  signal.Emit(2);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:1"}));
}

TEST_F(SignalTest, TheOwnersEnabledStatePlaysNoPart) {
  Signal<int> signal;
  Listener& a = MakeListener("a");
  signal.Connect(a, &Listener::Hear);
  a.SetEnabled(false);
  a.gameObject().SetActive(false);
  signal.Emit(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:1"}));
}

// What the first listener does during the first of two emits, and who hears each emit.
// Listeners "a" (the one acting), "b" and "c" are connected in that order.
struct ReentryCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and made of
  // letters, digits or underscores.
  const char* name;
  // Gets the signal, the connections of a, b and c at indexes 0 to 2, and the journal for
  // listeners it adds itself.
  std::function<void(Signal<int>&, std::vector<SignalConnection>&, std::vector<std::string>&)> act;
  std::vector<std::string> heard;
};

class Reentry : public SignalTest, public ::testing::WithParamInterface<ReentryCase> {};

TEST_P(Reentry, ChangesMadeDuringAnEmitTakeEffectAfterIt) {
  Signal<int> signal;
  std::vector<SignalConnection> connections;
  bool acted = false;
  connections.push_back(signal.Connect([&](int n) {
    journal.push_back("a:" + std::to_string(n));
    if (acted) return;
    // Set before act runs, because act may emit again: the nested call of a then returns after its
    // journal entry instead of acting once more without end.
    acted = true;
    GetParam().act(signal, connections, journal);
  }));
  connections.push_back(signal.Connect([&](int n) { journal.push_back("b:" + std::to_string(n)); }));
  connections.push_back(signal.Connect([&](int n) { journal.push_back("c:" + std::to_string(n)); }));
  signal.Emit(1);
  EXPECT_FALSE(signal.emitting());
  signal.Emit(2);
  EXPECT_EQ(journal, GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reentry,
    ::testing::Values(
        ReentryCase{"AConnectIsFirstHeardByTheNextEmit",
                    [](auto& s, auto&, auto& j) { s.Connect([&j](int n) { j.push_back("d:" + std::to_string(n)); }); },
                    {"a:1", "b:1", "c:1", "a:2", "b:2", "c:2", "d:2"}},
        ReentryCase{"ADisconnectedLaterListenerIsStillCalledByTheEmitInProgress",
                    [](auto& s, auto& c, auto&) { s.Disconnect(c[2]); },
                    {"a:1", "b:1", "c:1", "a:2", "b:2"}},
        ReentryCase{"AListenerMayDisconnectItself",
                    [](auto& s, auto& c, auto&) { s.Disconnect(c[0]); },
                    {"a:1", "b:1", "c:1", "b:2", "c:2"}},
        ReentryCase{"DisconnectingAllEndsEveryoneAfterTheEmit",
                    [](auto& s, auto&, auto&) { s.DisconnectAll(); },
                    {"a:1", "b:1", "c:1"}},
        ReentryCase{"AConnectionMadeAndRemovedDuringOneEmitNeverRuns",
                    [](auto& s, auto&, auto& j) {
                      s.Disconnect(s.Connect([&j](int) { j.push_back("never"); }));
                    },
                    {"a:1", "b:1", "c:1", "a:2", "b:2", "c:2"}},
        ReentryCase{"ANestedEmitCallsTheSameListenersAndDefersTheSameWay",
                    [](auto& s, auto& c, auto& j) {
                      // d joins and b leaves while Emit(1) runs, and the nested Emit(9) sees
                      // neither change: it calls a, b and c. Emit(1) then goes on with b and c,
                      // and Emit(2) is the first to reach a, c and d.
                      s.Connect([&j](int n) { j.push_back("d:" + std::to_string(n)); });
                      s.Disconnect(c[1]);
                      s.Emit(9);  // a is done acting: the nested emit reaches b, c
                    },
                    {"a:1", "a:9", "b:9", "c:9", "b:1", "c:1", "a:2", "c:2", "d:2"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SignalTest, AComponentDisconnectsOnlyItsOwnConnections) {
  Signal<int> signal;
  Listener& a = MakeListener("a");
  Listener& b = MakeListener("b");
  signal.Connect(a, &Listener::Hear);
  signal.Connect(b, &Listener::Hear);
  // A second connection of the same owner adds to the first. DisconnectAll(a) must remove both,
  // leaving two of the four.
  signal.Connect(a, [&](int n) { journal.push_back("a again:" + std::to_string(n)); });
  signal.Connect([&](int n) { journal.push_back("free:" + std::to_string(n)); });
  signal.DisconnectAll(a);
  signal.Emit(4);
  EXPECT_EQ(journal, (std::vector<std::string>{"b:4", "free:4"}));
  EXPECT_EQ(signal.connectionCount(), 2);
}

TEST_F(SignalTest, AListenerMayDestroyTheSignalsObjectAndTheEmitCarriesOn) {
  GameObject& raiserObject = engine->world().CreateObject("Raiser");
  Raiser& raiser = raiserObject.AddComponent<Raiser>();
  Listener& a = MakeListener("a");
  Listener& b = MakeListener("b");
  raiser.changed.Connect(a, [&](int n) {
    a.Hear(n);
    // Destroys the signal while its Emit is still calling this lambda, which the signal itself
    // stored. The emit has to keep its listeners alive until it returns, or the call of b would
    // read freed memory.
    Destroy(raiser);
  });
  raiser.changed.Connect(b, &Listener::Hear);
  raiser.changed.Emit(5);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:5", "b:5"}));
  EXPECT_EQ(engine->world().FindByPath("Raiser"), nullptr);
}

TEST_F(SignalTest, HeldListenersAreTheOnesConnectedWhenTakenHold) {
  Signal<int> signal;
  signal.Connect([&](int n) { journal.push_back("early:" + std::to_string(n)); });
  {
    // The inner block ends the hold before Emit(2). The late listener stays outside the held set,
    // so held.Emit(1) reaches early alone.
    auto held = signal.Hold();
    signal.Connect([&](int n) { journal.push_back("late:" + std::to_string(n)); });
    held.Emit(1);
  }
  signal.Emit(2);
  EXPECT_EQ(journal, (std::vector<std::string>{"early:1", "early:2", "late:2"}));
}

TEST_F(SignalTest, EmitsAndSteadyReconnectsAllocateNothing) {
  Signal<int> signal;
  Listener& a = MakeListener("a");
  Listener& b = MakeListener("b");
  int sum = 0;
  signal.Connect(a, [&sum](int n) { sum += n; });
  signal.Connect(b, [&sum](int n) { sum += n; });
  // As the chooser's action bar rewires its button every step: all off, one on.
  auto rewire = [&] {
    signal.DisconnectAll();
    signal.Connect(a, [&sum](int n) { sum += n; });
  };
  // One rewire before the count starts lets the signal grow whatever storage it reuses later, and
  // leaves a single listener connected.
  rewire();
  const long long before = testing_support::AllocationCount();
  for (int i = 0; i < 100; ++i) {
    signal.Emit(1);
    rewire();
  }
  EXPECT_EQ(testing_support::AllocationCount() - before, 0);
  // Each of the 100 emits reaches one listener and adds 1. A listener left over from an earlier
  // rewire would push the sum higher.
  EXPECT_EQ(sum, 100);
}

}  // namespace
