// One behaviour table run against both stores, so the in-memory store used by game tests
// never drifts from the file the player keeps. The SQLite store is also reopened between
// writing and checking, so every case doubles as a restart test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/prefs/pref_store.h"
#include "prefs_test_support.h"

namespace platform {

namespace {

using prefs_test::ErrorLog;
using prefs_test::TempDir;
using testing::ElementsAre;
using testing::IsEmpty;

// Has no file to go back to, so Reopen returns the same store and the second round of checks
// simply repeats the first. The error list exists only to match SqliteMaker and stays empty.
class MemoryMaker {
 public:
  PrefStore& Open() {
    store_ = std::make_unique<MemoryPrefStore>();
    return *store_;
  }
  PrefStore& Reopen() { return *store_; }
  const std::vector<std::string>& errors() const { return none_; }

 private:
  std::unique_ptr<MemoryPrefStore> store_;
  std::vector<std::string> none_;
};

class SqliteMaker {
 public:
  PrefStore& Open() {
    store_ = SqlitePrefStore::Open(dir_.path() / "prefs.sqlite3", log_.Sink());
    // Thrown because a reference must be returned. GoogleTest reports the exception as a failure
    // of the test.
    if (store_ == nullptr) throw std::runtime_error("the SQLite store did not open");
    return *store_;
  }
  PrefStore& Reopen() {
    // The old store has to be closed before Open runs. Assigning alone would open the second store
    // while the first still held the file, and no restart would be tested.
    store_.reset();
    return Open();
  }
  const std::vector<std::string>& errors() const { return log_.messages; }

 private:
  // Members are destroyed in reverse order, so the store goes first, while its log and its
  // directory still exist. Keep store_ last.
  TempDir dir_;
  ErrorLog log_;
  std::unique_ptr<SqlitePrefStore> store_;
};

template <typename Maker>
class PrefStoreBehaviour : public testing::Test {
 protected:
  void SetUp() override { store_ = &maker_.Open(); }
  // Makes every test also check that the store logged no error, even where the values came out
  // right.
  void TearDown() override { EXPECT_THAT(maker_.errors(), IsEmpty()); }

  PrefStore& store() { return *store_; }

  // Runs `check` on the store as written, then again after a restart of the store.
  void CheckNowAndAfterReopen(const std::function<void(const PrefStore&)>& check) {
    {
      SCOPED_TRACE("before reopening");
      check(*store_);
    }
    // For SQLite this destroys the store that was written to, so a reference taken earlier from
    // store() dangles from here on. Checks must use the store passed to them.
    store_ = &maker_.Reopen();
    {
      SCOPED_TRACE("after reopening");
      check(*store_);
    }
  }

 private:
  Maker maker_;
  PrefStore* store_ = nullptr;
};

using StoreMakers = testing::Types<MemoryMaker, SqliteMaker>;
class MakerNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    // Gives readable suite names, PrefStoreBehaviour/Memory and PrefStoreBehaviour/Sqlite, in
    // place of bare indexes.
    return std::is_same_v<T, MemoryMaker> ? "Memory" : "Sqlite";
  }
};
TYPED_TEST_SUITE(PrefStoreBehaviour, StoreMakers, MakerNames);

// What every getter says about one key.
struct Seen {
  // An empty optional means the getter found no value of its type under the key, which differs
  // from finding 0 or an empty string.
  std::optional<int> asInt;
  std::optional<float> asFloat;
  std::optional<std::string> asString;
  bool has = false;
  // Compares floats by value, so -0.0 equals 0.0 and a NaN never matches. The bit-exact test below
  // therefore does not use Seen.
  bool operator==(const Seen&) const = default;
  friend void PrintTo(const Seen& s, std::ostream* os) {
    *os << "{int " << testing::PrintToString(s.asInt) << ", float " << testing::PrintToString(s.asFloat)
        << ", string " << testing::PrintToString(s.asString) << ", has " << s.has << "}";
  }
};

Seen Look(const PrefStore& store, std::string_view key) {
  return {store.GetInt(key), store.GetFloat(key), store.GetString(key), store.HasKey(key)};
}

using Write = std::function<void(PrefStore&)>;

TYPED_TEST(PrefStoreBehaviour, EachValueReadsBackOnlyAsTheTypeItWasWrittenAs) {
  struct Case {
    const char* key;
    Write write;
    // Listed as int, float, string, has: {7, {}, {}, true} is a key that exists and answers only
    // to GetInt.
    Seen expected;
  };
  const std::vector<Case> cases = {
      {"int", [](PrefStore& s) { s.SetInt("int", 7); }, {7, {}, {}, true}},
      {"zero int", [](PrefStore& s) { s.SetInt("zero int", 0); }, {0, {}, {}, true}},
      {"float", [](PrefStore& s) { s.SetFloat("float", 2.5f); }, {{}, 2.5f, {}, true}},
      {"whole float", [](PrefStore& s) { s.SetFloat("whole float", 3.0f); }, {{}, 3.0f, {}, true}},
      {"string", [](PrefStore& s) { s.SetString("string", "hi"); }, {{}, {}, "hi", true}},
      {"digits string", [](PrefStore& s) { s.SetString("digits string", "12"); }, {{}, {}, "12", true}},
      {"empty string", [](PrefStore& s) { s.SetString("empty string", ""); }, {{}, {}, "", true}},
      {"never written", [](PrefStore&) {}, {{}, {}, {}, false}},
  };
  // All cases are written before any is checked, so one that disturbs another shows up. They share
  // a store, so each key must be unique. Members of the base need this-> because it depends on the
  // template parameter.
  for (const Case& c : cases) c.write(this->store());
  this->CheckNowAndAfterReopen([&](const PrefStore& store) {
    for (const Case& c : cases) EXPECT_EQ(Look(store, c.key), c.expected) << c.key;
  });
}

TYPED_TEST(PrefStoreBehaviour, WritingAKeyAgainReplacesItsValueAndType) {
  struct Case {
    const char* key;
    Write first, second;
    Seen expected;
  };
  const std::vector<Case> cases = {
      {"int to float", [](PrefStore& s) { s.SetInt("int to float", 1); },
       [](PrefStore& s) { s.SetFloat("int to float", 1.5f); }, {{}, 1.5f, {}, true}},
      {"float to string", [](PrefStore& s) { s.SetFloat("float to string", 1.5f); },
       [](PrefStore& s) { s.SetString("float to string", "x"); }, {{}, {}, "x", true}},
      {"string to int", [](PrefStore& s) { s.SetString("string to int", "5"); },
       [](PrefStore& s) { s.SetInt("string to int", 6); }, {6, {}, {}, true}},
      {"int to int", [](PrefStore& s) { s.SetInt("int to int", 1); },
       [](PrefStore& s) { s.SetInt("int to int", -2); }, {-2, {}, {}, true}},
      {"string to empty", [](PrefStore& s) { s.SetString("string to empty", "long text"); },
       [](PrefStore& s) { s.SetString("string to empty", ""); }, {{}, {}, "", true}},
  };
  for (const Case& c : cases) {
    c.first(this->store());
    c.second(this->store());
  }
  this->CheckNowAndAfterReopen([&](const PrefStore& store) {
    for (const Case& c : cases) EXPECT_EQ(Look(store, c.key), c.expected) << c.key;
    // Five keys written twice must list as five entries. A store that kept one slot per type would
    // list more, as three of the cases change the type.
    EXPECT_EQ(store.List().size(), cases.size()) << "a rewritten key must not appear twice";
  });
}

TYPED_TEST(PrefStoreBehaviour, DeleteRemovesAKeyOfAnyTypeAndLeavesTheOthers) {
  PrefStore& store = this->store();
  store.SetInt("a", 1);
  store.SetFloat("b", 2.0f);
  store.SetString("c", "3");
  store.SetString("d", "4");
  store.Delete("a");
  store.Delete("b");
  store.Delete("c");
  // Deleting a key that is missing or already gone must change nothing, and by the check in
  // TearDown it must not log an error either.
  store.Delete("never written");
  store.Delete("a");  // twice
  this->CheckNowAndAfterReopen([](const PrefStore& s) {
    // A default Seen has three empty optionals and has == false, so a deleted key must look just
    // like one never written.
    for (const char* gone : {"a", "b", "c", "never written"}) EXPECT_EQ(Look(s, gone), Seen{}) << gone;
    EXPECT_THAT(s.List(), ElementsAre(PrefEntry{"d", PrefType::String, "4"}));
  });
}

// The order is by unsigned bytes: "10" comes before "9" because '1' is 0x31 and '9' is 0x39, "B"
// before "a", and "a" before the longer "a b". Comparing bytes as signed would make 0xC3 negative
// and put the umlaut ahead of the letters.
TYPED_TEST(PrefStoreBehaviour, ListIsSortedByKeyBytesAndPrintsEachValue) {
  PrefStore& store = this->store();
  // Written out of order on purpose.
  store.SetString("\xC3\xA4", "umlaut");  // "ä" sorts after every ASCII letter
  store.SetInt("b", -5);
  // Must list as "0.1", the short form that reads back to the same float, and not with the extra
  // digits that widening to double would show.
  store.SetFloat("a b", 0.1f);
  store.SetFloat("B", -0.0f);
  store.SetFloat("9", 1e30f);
  store.SetInt("10", INT_MIN);
  store.SetString("a", "x y");
  store.SetFloat("", std::numeric_limits<float>::infinity());
  this->CheckNowAndAfterReopen([](const PrefStore& s) {
    EXPECT_THAT(s.List(), ElementsAre(PrefEntry{"", PrefType::Float, "inf"},
                                      PrefEntry{"10", PrefType::Int, "-2147483648"},
                                      PrefEntry{"9", PrefType::Float, "1e+30"},
                                      PrefEntry{"B", PrefType::Float, "-0"},
                                      PrefEntry{"a", PrefType::String, "x y"},
                                      PrefEntry{"a b", PrefType::Float, "0.1"},
                                      PrefEntry{"b", PrefType::Int, "-5"},
                                      PrefEntry{"\xC3\xA4", PrefType::String, "umlaut"}));
  });
}

TYPED_TEST(PrefStoreBehaviour, EmptyStoreListsNothing) {
  this->CheckNowAndAfterReopen([](const PrefStore& s) { EXPECT_THAT(s.List(), IsEmpty()); });
}

TYPED_TEST(PrefStoreBehaviour, KeysAndValuesAreStoredLiterally) {
  // The text with a NUL inside is given its length, 3 + 1 + 6 = 10, because a string built from a
  // plain literal would end at the NUL.
  const std::vector<std::string> texts = {
      "it's",
      "\"quoted\"",
      "'; DROP TABLE prefs; --",
      "x') ; DELETE FROM prefs WHERE ('1'='1",
      "?1 ?2 :name @p $v",
      "%s%n%d",
      "back\\slash",
      "line\nbreak\ttab\r",
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80",  // Привет, мир
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",                                      // 日本語
      "\xF0\x9F\xA4\xB8",                                                          // person cartwheeling
      std::string("nul\0inside", 10),
      std::string(100'000, 'z'),
  };
  PrefStore& store = this->store();
  // An unrelated entry that would vanish if one of the texts ran as SQL and emptied or dropped the
  // table.
  store.SetInt("sentinel", 1);
  // Each text as both key and value, so neither side is ever read as SQL.
  for (const std::string& text : texts) store.SetString(text, text);
  this->CheckNowAndAfterReopen([&](const PrefStore& s) {
    for (const std::string& text : texts) EXPECT_EQ(s.GetString(text), text) << testing::PrintToString(text);
    EXPECT_EQ(s.GetInt("sentinel"), 1);
    // Thirteen texts and the sentinel make 14 entries. Fewer would mean that two keys had been
    // merged or one lost.
    EXPECT_EQ(s.List().size(), texts.size() + 1);
    EXPECT_FALSE(s.HasKey("nul")) << "a key must not be cut at a NUL byte";
  });
}

TYPED_TEST(PrefStoreBehaviour, FloatsReadBackBitForBit) {
  const float values[] = {0.1f,
                          1.0f / 3.0f,
                          -0.0f,
                          FLT_MIN,
                          std::numeric_limits<float>::denorm_min(),
                          FLT_MAX,
                          std::numeric_limits<float>::lowest(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          16777216.0f};
  PrefStore& store = this->store();
  // The key is the bit pattern as a decimal number, so 0.1f is stored under "1036831949". Each
  // value gets a distinct key without depending on how floats are printed.
  for (float v : values) store.SetFloat(std::to_string(std::bit_cast<uint32_t>(v)), v);
  // Kept out of the list because only being a NaN is required of it, not the same bits.
  store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
  this->CheckNowAndAfterReopen([&](const PrefStore& s) {
    for (float v : values) {
      std::optional<float> back = s.GetFloat(std::to_string(std::bit_cast<uint32_t>(v)));
      // A failed ASSERT leaves only this lambda, so a failure before reopening does not keep the
      // reopened store from being checked.
      ASSERT_TRUE(back.has_value()) << v;
      // Compared as bits because == would accept 0.0 for -0.0 and so miss a lost sign.
      EXPECT_EQ(std::bit_cast<uint32_t>(*back), std::bit_cast<uint32_t>(v)) << v << " came back as " << *back;
    }
    std::optional<float> nan = s.GetFloat("nan");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
  });
}

TYPED_TEST(PrefStoreBehaviour, IntsReadBackAtTheirLimits) {
  // The neighbours of both limits are included to catch a store that clamps or rounds large
  // values: held as a float, INT_MAX - 1 would become 2147483648.
  const int values[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
  PrefStore& store = this->store();
  for (int v : values) store.SetInt(std::to_string(v), v);
  this->CheckNowAndAfterReopen([&](const PrefStore& s) {
    for (int v : values) EXPECT_EQ(s.GetInt(std::to_string(v)), v);
  });
}

}  // namespace
}  // namespace platform
