// The store's static operations: key prefix, the saving switch, value types, diagnostic lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core_support.h"
#include "platform/system/log.h"

namespace core_test {
namespace {

using game::SaveManager;
using testing::ElementsAre;
using testing::Field;

// Set takes the types the store holds and refuses every other one when compiled, so a
// value can never be dropped silently.
template <class T>
concept Settable = requires(const T& value) { SaveManager::Set("Key", value); };
static_assert(Settable<int> && Settable<float> && Settable<std::string> && Settable<std::string_view> &&
              Settable<const char*>);
static_assert(!Settable<double> && !Settable<bool> && !Settable<long long> && !Settable<unsigned> &&
              !Settable<std::vector<int>>);

std::vector<std::string> StoredKeys(const platform::PrefStore& store) {
  std::vector<std::string> keys;
  for (auto& e : store.List()) keys.push_back(e.key);
  return keys;
}

struct PrefixCase {
  const char* key;
  const char* stored;  // with the scene's prefix "pre" in front, no separator
};

class SaveManagerPrefix : public testing::TestWithParam<PrefixCase> {};

TEST_P(SaveManagerPrefix, EveryOperationUsesThePlainConcatenation) {
  platform::MemoryPrefStore store;
  Game g(store, "found_core_prefixed");
  const std::string key = GetParam().key, stored = GetParam().stored;
  EXPECT_FALSE(SaveManager::HasKey(key));
  SaveManager::Set(key, 7);
  EXPECT_EQ(store.GetInt(stored), 7);
  EXPECT_FALSE(store.HasKey(key));
  EXPECT_TRUE(SaveManager::HasKey(key));
  EXPECT_EQ(SaveManager::Get(key, 0), 7);
  SaveManager::Delete(key);
  EXPECT_FALSE(store.HasKey(stored));
  EXPECT_EQ(SaveManager::Get(key, -3), -3);
}

INSTANTIATE_TEST_SUITE_P(Keys, SaveManagerPrefix,
                         testing::Values(PrefixCase{"RestartFlag", "preRestartFlag"},
                                         PrefixCase{"BestFlipCount", "preBestFlipCount"},
                                         PrefixCase{"ItemTrick0", "preItemTrick0"},
                                         PrefixCase{"ItemTrick12", "preItemTrick12"},
                                         PrefixCase{"", "pre"}));

TEST(SaveManager, WithSavingDisabledSetStoresNothingButReadsStillWork) {
  platform::MemoryPrefStore store;
  store.SetInt("BestFlipCount", 5);
  Game g(store, "found_core_nosave");
  auto before = store.List();

  SaveManager::Set("BestFlipCount", 8);
  SaveManager::Set("ItemTrick3", 1);
  SaveManager::Set("Name", std::string("x"));
  g.controller().SetRestartFlag(1);

  EXPECT_EQ(store.List(), before);
  EXPECT_EQ(SaveManager::Get("BestFlipCount", 0), 5);
  EXPECT_EQ(SaveManager::Get("GameLoseCount", 2), 2);
  EXPECT_TRUE(SaveManager::HasKey("BestFlipCount"));
  EXPECT_FALSE(SaveManager::HasKey("ItemTrick3"));
}

// Values of any other type do not compile (the Settable checks above).
TEST(SaveManager, StoresIntsFloatsAndStrings) {
  platform::MemoryPrefStore store;
  Game g(store);
  SaveManager::Set("Int", 3);
  SaveManager::Set("Float", 0.25f);
  SaveManager::Set("String", std::string("abc"));
  SaveManager::Set("Literal", "lit");

  EXPECT_THAT(StoredKeys(store), testing::UnorderedElementsAre("Int", "Float", "String", "Literal"));
  EXPECT_EQ(SaveManager::Get("Int", 0), 3);
  EXPECT_EQ(SaveManager::Get("Float", 0.0f), 0.25f);
  EXPECT_EQ(SaveManager::Get("String", ""), "abc");
  EXPECT_EQ(SaveManager::Get("Literal", std::string("none")), "lit");
  // A value read as another type than it was stored gives the default.
  EXPECT_EQ(SaveManager::Get("String", 11), 11);
  EXPECT_EQ(SaveManager::Get("Int", 1.5f), 1.5f);
  EXPECT_EQ(SaveManager::Get("Absent", "fallback"), "fallback");
}

TEST(SaveManager, SetAndLogStoresPastTheSavingSwitchAndSaysSo) {
  platform::MemoryPrefStore store;
  Game g(store, "found_core_nosave");
  SaveManager::Instance().SetAndLog("Forced", 4);
  EXPECT_EQ(store.GetInt("Forced"), 4);
  EXPECT_EQ(g->log().lines().back().text, "Ключ создан");
}

TEST(SaveManager, LogValueWritesTheValueOrSaysTheKeyIsAbsent) {
  platform::MemoryPrefStore store;
  store.SetInt("preInt", 42);
  store.SetFloat("preFloat", 0.5f);
  store.SetString("preText", "слово");
  Game g(store, "found_core_prefixed");
  SaveManager& s = SaveManager::Instance();
  size_t first = g->log().lines().size();

  s.LogValue<int>("Int");
  s.LogValue<float>("Float");
  s.LogValue<std::string>("Text");
  s.LogValue<int>("Missing");
  s.LogValue<int>("Text");  // stored as a string: read as an int with no default, 0

  std::vector<std::string> lines;
  for (size_t i = first; i < g->log().lines().size(); ++i) lines.push_back(g->log().lines()[i].text);
  EXPECT_THAT(lines, ElementsAre("42", "0.5", "слово", "Такого ключа не существует", "0"));
}

TEST(SaveManager, DeleteAndLogRemovesAStoredKeyAndLeavesEverythingElse) {
  platform::MemoryPrefStore store;
  store.SetInt("preGone", 1);
  store.SetInt("Gone", 2);
  Game g(store, "found_core_prefixed");
  SaveManager& s = SaveManager::Instance();

  s.DeleteAndLog("Gone");
  EXPECT_EQ(g->log().lines().back().text, "Ключ удалён");
  EXPECT_FALSE(store.HasKey("preGone"));
  EXPECT_TRUE(store.HasKey("Gone"));

  auto before = store.List();
  s.DeleteAndLog("Gone");
  EXPECT_EQ(g->log().lines().back().text, "Такого ключа не существует");
  EXPECT_EQ(store.List(), before);
}

TEST(SaveManager, TheDiagnosticsUseTheirOwnObjectsPrefix) {
  // A later store object (a duplicate on its way out): its diagnostics use its own
  // prefix, while the static operations keep using the first store object's.
  platform::MemoryPrefStore store;
  Game g(store);
  auto& other = g->world().CreateObject("Other").AddComponent<SaveManager>();
  other.keyPrefix = "other";
  other.SetAndLog("Key", 1);
  EXPECT_TRUE(store.HasKey("otherKey"));
  EXPECT_FALSE(SaveManager::HasKey("Key"));
}

}  // namespace
}  // namespace core_test
