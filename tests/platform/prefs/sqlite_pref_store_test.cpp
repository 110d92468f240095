// The SQLite store's own promises: writes survive a killed process, damaged files are
// moved aside untouched, failures are reported instead of thrown.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/prefs/pref_store.h"
#include "platform/prefs/prefs_internal.h"
#include "prefs_test_support.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using prefs_test::ErrorLog;
using prefs_test::ReadBytes;
using prefs_test::TempDir;
using prefs_test::WriteBytes;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;

// A second connection, as another program (or another copy of the game) would have.
class OtherConnection {
 public:
  explicit OtherConnection(const fs::path& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "cannot open " << path;
  }
  ~OtherConnection() { sqlite3_close(db_); }
  OtherConnection(const OtherConnection&) = delete;
  OtherConnection& operator=(const OtherConnection&) = delete;

  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (error ? error : "?");
    }
    sqlite3_free(error);
  }

  std::string QueryText(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      out = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

std::string Garbage(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

// Files moved aside: "prefs.sqlite3.damaged-*" without their -wal / -shm companions.
std::vector<fs::path> DamagedFilesIn(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    bool companion = name.ends_with("-wal") || name.ends_with("-shm");
    if (name.starts_with("prefs.sqlite3.damaged-") && !companion) found.push_back(entry.path());
  }
  return found;
}

class SqlitePrefStoreTest : public testing::Test {
 protected:
  std::unique_ptr<SqlitePrefStore> Open() { return SqlitePrefStore::Open(path_, log_.Sink()); }

  // Runs `write` in a child process that kills itself with SIGKILL as soon as it returns.
  void WriteThenGetKilled(const std::function<void(PrefStore&)>& write) {
    pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
      auto store = SqlitePrefStore::Open(path_, nullptr);
      if (store == nullptr) _exit(3);
      write(*store);
      kill(getpid(), SIGKILL);
      _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended with status " << status;
  }

  std::vector<fs::path> DamagedFiles() const { return DamagedFilesIn(dir_.path()); }

  TempDir dir_;
  fs::path path_ = dir_.path() / "prefs.sqlite3";
  ErrorLog log_;
};

TEST_F(SqlitePrefStoreTest, ValuesSurviveClosingAndReopeningInNewFolders) {
  path_ = dir_.path() / "data" / "somersault" / "prefs.sqlite3";
  {
    auto store = Open();
    ASSERT_NE(store, nullptr);
    store->SetInt("best", 12);
    store->SetFloat("volume", 0.75f);
    store->SetString("character", "acrobat");
  }
  auto store = Open();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->GetInt("best"), 12);
  EXPECT_EQ(store->GetFloat("volume"), 0.75f);
  EXPECT_EQ(store->GetString("character"), "acrobat");
  EXPECT_EQ(store->path(), path_);
  EXPECT_THAT(log_.messages, IsEmpty());
}

TEST_F(SqlitePrefStoreTest, AWriteSurvivesTheProcessBeingKilledRightAfterIt) {
  using Step = std::function<void(PrefStore&)>;
  const std::vector<Step> steps = {
      [](PrefStore& s) { s.SetInt("score", 41); },
      [](PrefStore& s) { s.SetFloat("volume", 0.25f); },
      [](PrefStore& s) { s.SetString("name", "Ana"); },
      [](PrefStore& s) { s.SetInt("score", 42); },
      [](PrefStore& s) { s.Delete("volume"); },
      [](PrefStore& s) { s.SetString("score", "forty-three"); },
  };
  MemoryPrefStore expected;
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    WriteThenGetKilled(steps[i]);
    steps[i](expected);
    auto store = Open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->List(), expected.List());
  }
  EXPECT_THAT(log_.messages, IsEmpty());
}

// Builds a healthy store spread over many pages, closed and folded into one file.
void MakeBigStore(const fs::path& path) {
  auto store = SqlitePrefStore::Open(path, nullptr);
  ASSERT_NE(store, nullptr);
  for (int i = 0; i < 300; ++i) store->SetString("key " + std::to_string(i), std::string(200, 'v'));
}

void MakeForeignDb(const fs::path& path, const std::string& sql) { OtherConnection(path).Exec(sql); }

TEST_F(SqlitePrefStoreTest, ADamagedFileIsMovedAsideUntouchedAndAFreshStoreStarts) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
    const char* reason;  // part of the message
  };
  const std::vector<Case> cases = {
      {"garbage bytes", [](const fs::path& p) { WriteBytes(p, Garbage(8192, 1)); }, "not a database"},
      {"a text file", [](const fs::path& p) { WriteBytes(p, "volume=0.5\nname=Ana\n"); }, "not a database"},
      {"a store cut in half",
       [](const fs::path& p) {
         MakeBigStore(p);
         fs::resize_file(p, fs::file_size(p) / 2);
       },
       ""},
      {"a store with one page overwritten",
       [](const fs::path& p) {
         MakeBigStore(p);
         std::fstream file(p, std::ios::binary | std::ios::in | std::ios::out);
         file.seekp(4096 * 3);
         std::string junk = Garbage(4096, 2);
         file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
       },
       ""},
      {"a prefs table with other columns",
       [](const fs::path& p) { MakeForeignDb(p, "CREATE TABLE prefs(name TEXT, score REAL); INSERT INTO prefs VALUES('a', 1)"); },
       "columns (name TEXT, score REAL)"},
      {"another program's database",
       [](const fs::path& p) { MakeForeignDb(p, "CREATE TABLE scores(player TEXT, points INTEGER)"); },
       "without a prefs table"},
      {"prefs as a view",
       [](const fs::path& p) {
         MakeForeignDb(p, "CREATE TABLE t(key, type, value); CREATE VIEW prefs AS SELECT * FROM t");
       },
       "view"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path path = dir.path() / "prefs.sqlite3";
    c.damage(path);
    const std::string bytes = ReadBytes(path);

    ErrorLog log;
    auto store = SqlitePrefStore::Open(path, log.Sink());
    ASSERT_NE(store, nullptr);
    EXPECT_THAT(store->List(), IsEmpty());
    ASSERT_THAT(log.messages, SizeIs(1));
    EXPECT_THAT(log.messages[0], HasSubstr(path.string()));
    EXPECT_THAT(log.messages[0], HasSubstr(c.reason));
    EXPECT_EQ(log.messages[0].find('\n'), std::string::npos);

    std::vector<fs::path> aside = DamagedFilesIn(dir.path());
    ASSERT_THAT(aside, SizeIs(1));
    EXPECT_THAT(log.messages[0], HasSubstr(aside[0].string()));
    EXPECT_TRUE(ReadBytes(aside[0]) == bytes) << "the damaged file must keep its bytes";

    // The fresh store is a real one.
    store->SetInt("after", 1);
    store.reset();
    store = SqlitePrefStore::Open(path, log.Sink());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("after"), 1);
    EXPECT_THAT(log.messages, SizeIs(1));
  }
}

TEST_F(SqlitePrefStoreTest, AStaleLogGoesAsideWithItsDamagedFile) {
  MakeBigStore(path_);
  // Killed before a checkpoint: the last write lives only in the -wal file.
  WriteThenGetKilled([](PrefStore& s) { s.SetString("key 7", "changed"); });
  const std::string wal = ReadBytes(path_.string() + "-wal");
  ASSERT_FALSE(wal.empty());
  WriteBytes(path_, Garbage(fs::file_size(path_), 3));

  auto store = Open();
  ASSERT_NE(store, nullptr);
  EXPECT_THAT(store->List(), IsEmpty()) << "nothing of the old log may leak into the fresh store";
  EXPECT_THAT(log_.messages, SizeIs(1));
  std::vector<fs::path> aside = DamagedFiles();
  ASSERT_THAT(aside, SizeIs(1));
  EXPECT_TRUE(ReadBytes(aside[0].string() + "-wal") == wal);
}

TEST_F(SqlitePrefStoreTest, RowsOfUnknownTypeReadAsAbsentAndTheRestIsKept) {
  {
    auto store = Open();
    ASSERT_NE(store, nullptr);
    store->SetInt("good", 1);
  }
  OtherConnection(path_).Exec(
      "INSERT INTO prefs VALUES('unknown type', 7, 1);"
      "INSERT INTO prefs VALUES('int as text', 0, 'seven');"
      "INSERT INTO prefs VALUES('too big for int', 0, 9999999999);");

  auto store = Open();
  ASSERT_NE(store, nullptr);
  ASSERT_THAT(log_.messages, SizeIs(1));
  EXPECT_THAT(log_.messages[0], HasSubstr("3 entries"));
  EXPECT_THAT(log_.messages[0], HasSubstr(path_.string()));
  EXPECT_THAT(DamagedFiles(), IsEmpty());
  EXPECT_EQ(store->GetInt("good"), 1);
  for (const char* key : {"unknown type", "int as text", "too big for int"}) {
    EXPECT_FALSE(store->HasKey(key)) << key;
    EXPECT_EQ(store->GetInt(key), std::nullopt) << key;
  }
  EXPECT_THAT(store->List(), ElementsAre(PrefEntry{"good", PrefType::Int, "1"}));
  store->SetInt("unknown type", 2);
  EXPECT_EQ(store->GetInt("unknown type"), 2);
  EXPECT_THAT(log_.messages, SizeIs(1));
}

TEST_F(SqlitePrefStoreTest, OpenGivesNothingWhenNoStoreCanBeCreated) {
  WriteBytes(dir_.path() / "a file", "not a folder");
  path_ = dir_.path() / "a file" / "prefs.sqlite3";
  EXPECT_EQ(Open(), nullptr);
  ASSERT_THAT(log_.messages, SizeIs(1));
  EXPECT_THAT(log_.messages[0], HasSubstr(path_.string()));
  EXPECT_EQ(ReadBytes(dir_.path() / "a file"), "not a folder");
}

TEST_F(SqlitePrefStoreTest, AFileLockedByAnotherProgramIsLeftAlone) {
  OtherConnection other(path_);
  other.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID");
  other.Exec("BEGIN EXCLUSIVE; INSERT INTO prefs VALUES('theirs', 0, 1)");

  EXPECT_EQ(Open(), nullptr);
  ASSERT_THAT(log_.messages, SizeIs(1));
  EXPECT_THAT(log_.messages[0], HasSubstr("locked"));
  EXPECT_THAT(DamagedFiles(), IsEmpty());

  other.Exec("COMMIT");
  auto store = Open();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->GetInt("theirs"), 1);
  EXPECT_THAT(log_.messages, SizeIs(1));
}

TEST_F(SqlitePrefStoreTest, AWriteBlockedByAnotherWriterIsReportedAndLaterWritesWork) {
  auto store = Open();
  ASSERT_NE(store, nullptr);
  store->SetInt("coins", 1);
  {
    OtherConnection other(path_);
    other.Exec("BEGIN IMMEDIATE");
    store->SetInt("coins", 2);
    ASSERT_THAT(log_.messages, SizeIs(1));
    EXPECT_THAT(log_.messages[0], HasSubstr("\"coins\""));
    EXPECT_THAT(log_.messages[0], HasSubstr(path_.string()));
    EXPECT_EQ(store->GetInt("coins"), 1);
    other.Exec("ROLLBACK");
  }
  store->SetInt("coins", 3);
  EXPECT_EQ(store->GetInt("coins"), 3);
  EXPECT_THAT(log_.messages, SizeIs(1));
}

TEST_F(SqlitePrefStoreTest, AWriteOnAFullDiskIsReportedAndLosesNothingSaved) {
  // The disk is "full" through a file size limit, in a child so the limit stays there.
  pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    ErrorLog log;
    auto store = SqlitePrefStore::Open(path_, log.Sink());
    if (store == nullptr) _exit(10);
    store->SetInt("kept", 1);
    store->SetString("also kept", "yes");
    rlim_t largest = std::max(fs::file_size(path_), fs::file_size(path_.string() + "-wal"));
    rlimit limit{largest, largest};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(11);
    store->SetString("big", std::string(64 * 1024, 'b'));
    if (log.messages.size() != 1) _exit(12);
    if (log.messages[0].find("\"big\"") == std::string::npos) _exit(13);
    if (store->HasKey("big") || store->GetInt("kept") != 1) _exit(14);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child crashed, status " << status;
  ASSERT_EQ(WEXITSTATUS(status), 0) << "see the exit codes in the child";

  auto store = Open();
  ASSERT_NE(store, nullptr);
  EXPECT_THAT(store->List(), ElementsAre(PrefEntry{"also kept", PrefType::String, "yes"},
                                         PrefEntry{"kept", PrefType::Int, "1"}));
  EXPECT_THAT(log_.messages, IsEmpty());
}

// A copy of the main file alone shows what has been folded in from the log.
std::optional<int> IntInMainFileOnly(const fs::path& path, const fs::path& scratch, const char* key) {
  fs::remove(scratch.string() + "-wal");
  fs::copy_file(path, scratch, fs::copy_options::overwrite_existing);
  auto copy = SqlitePrefStore::Open(scratch, nullptr);
  return copy ? copy->GetInt(key) : std::nullopt;
}

TEST_F(SqlitePrefStoreTest, WritesStayInTheLogUntilCheckpointOrClose) {
  const fs::path scratch = dir_.path() / "copy.sqlite3";
  auto store = Open();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(OtherConnection(path_).QueryText("PRAGMA journal_mode"), "wal");

  store->SetInt("a", 1);
  EXPECT_EQ(IntInMainFileOnly(path_, scratch, "a"), std::nullopt) << "nothing folds the log in on its own";
  store->Checkpoint();
  EXPECT_EQ(IntInMainFileOnly(path_, scratch, "a"), 1);

  store->SetInt("b", 2);
  store.reset();
  EXPECT_EQ(IntInMainFileOnly(path_, scratch, "b"), 2);
  EXPECT_THAT(log_.messages, IsEmpty());
}

TEST_F(SqlitePrefStoreTest, ALongSessionWithoutCheckpointsStillFoldsTheLogIn) {
  const fs::path scratch = dir_.path() / "copy.sqlite3";
  auto store = Open();
  ASSERT_NE(store, nullptr);
  store->SetInt("first", 1);
  // About one log page per write; the store folds the log in on its own somewhere past
  // 10,000 pages so the file cannot grow without bound.
  for (int i = 0; i < 12'000; ++i) store->SetInt("counter", i);
  EXPECT_EQ(IntInMainFileOnly(path_, scratch, "first"), 1);
  EXPECT_LT(fs::file_size(path_.string() + "-wal"), 60u * 1024 * 1024);
  EXPECT_THAT(log_.messages, IsEmpty());
}

TEST(DamagedPathFor, StampsTheLocalTimeAndCountsUpWhileTheNameIsTaken) {
  setenv("TZ", "UTC", 1);
  tzset();
  using namespace std::chrono;
  const system_clock::time_point when = sys_days{year(2024) / March / 5} + hours(7) + minutes(8) + seconds(9);
  TempDir dir;
  const fs::path path = dir.path() / "prefs.sqlite3";
  const std::string stamp = path.string() + ".damaged-20240305-070809";

  EXPECT_EQ(prefs_internal::DamagedPathFor(path, when), stamp);
  WriteBytes(stamp, "");
  EXPECT_EQ(prefs_internal::DamagedPathFor(path, when), stamp + "-2");
  WriteBytes(stamp + "-2-wal", "");  // a leftover log alone also takes the name
  EXPECT_EQ(prefs_internal::DamagedPathFor(path, when), stamp + "-3");
}

}  // namespace
}  // namespace platform
