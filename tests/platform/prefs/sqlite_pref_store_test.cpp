// The SQLite store's own promises: writes survive a killed process, damaged files are
// moved aside untouched, healthy ones are never moved, and a write that fails is kept,
// reported and written later instead of lost.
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
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"
#include "platform/prefs/prefs_internal.h"
#include "faulty_files.h"
#include "prefs_test_support.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using prefs_test::ErrorLog;
using prefs_test::ReadBytes;
using prefs_test::TempDir;
using prefs_test::WriteBytes;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;

// A second connection, as another program (or another copy of the game) would have.
class OtherConnection {
 public:
  // A failed open is recorded with ADD_FAILURE because gtest's fatal ASSERT macros cannot be used
  // in a constructor. SQLite normally hands back a handle even when opening fails, so the
  // destructor has something to close either way.
  explicit OtherConnection(const fs::path& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "cannot open " << path;
  }
  ~OtherConnection() { sqlite3_close(db_); }
  // The destructor closes db_, so a copy would close the same handle a second time.
  OtherConnection(const OtherConnection&) = delete;
  OtherConnection& operator=(const OtherConnection&) = delete;

  // Runs every statement in the string, separated by semicolons. A failure is recorded but does
  // not stop the test. SQLite allocates the error text, so it must go back through sqlite3_free,
  // which does nothing for the null left by a success.
  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (error ? error : "?");
    }
    sqlite3_free(error);
  }

  // Gives the first column of the first row. SQL that fails and a query without rows both give an
  // empty string, so a comparison with the expected value fails in either case. The text belongs
  // to the statement and must be copied into `out` before sqlite3_finalize releases it.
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

// The standard fixes the output of mt19937, so a seed gives the same bytes on every run and a
// failing case can be repeated.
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
    // Companions are skipped so that one store moved aside counts as one file, however many logs
    // went with it. The tests rely on this when they expect exactly one.
    bool companion = name.ends_with("-wal") || name.ends_with("-shm");
    if (name.starts_with("prefs.sqlite3.damaged-") && !companion) found.push_back(entry.path());
  }
  return found;
}

// gtest builds a new fixture for each test, so folder, path and log start fresh. Stores opened in
// a test body are locals and close before the fixture goes, which keeps the log_ that their sink
// points to alive long enough.
class SqlitePrefStoreTest : public testing::Test {
 protected:
  // Reads path_ at the time of the call, so a test may point it elsewhere first.
  std::unique_ptr<SqlitePrefStore> Open() { return SqlitePrefStore::Open(path_, log_.Sink()); }

  // Runs `write` in a child process that kills itself with SIGKILL as soon as it returns.
  void WriteThenGetKilled(const std::function<void(PrefStore&)>& write) {
    // The child leaves only through SIGKILL or _exit, so it never runs the fixture's destructors
    // or returns into gtest. Exit code 3 means the store did not open, 4 that the kill did not
    // take effect. The ASSERTs return from this helper only, not from the test that called it.
    pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
      auto store = SqlitePrefStore::Open(path_, nullptr);
      if (store == nullptr) _exit(3);
      write(*store);
      // SIGKILL cannot be caught, so the store's destructor does not run and closing cannot finish
      // a write that was still waiting.
      kill(getpid(), SIGKILL);
      _exit(4);
    }
    int status = 0;
    // Besides collecting the status, this guarantees that the child is gone and its file locks are
    // released before the parent opens the same path.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended with status " << status;
  }

  std::vector<fs::path> DamagedFiles() const { return DamagedFilesIn(dir_.path()); }

  TempDir dir_;
  // Must stay below dir_: members are initialised in order of declaration and this one uses dir_.
  fs::path path_ = dir_.path() / "prefs.sqlite3";
  ErrorLog log_;
};

TEST_F(SqlitePrefStoreTest, ValuesSurviveClosingAndReopeningInNewFolders) {
  // Neither "data" nor "somersault" exists in the fresh folder, so Open has to create both levels.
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
  // Each step runs in a process of its own on the file the earlier steps left. Together they cover
  // a new key, an overwrite, a delete and a change of type: "score" goes from 41 to 42 and then
  // becomes a string.
  const std::vector<Step> steps = {
      [](PrefStore& s) { s.SetInt("score", 41); },
      [](PrefStore& s) { s.SetFloat("volume", 0.25f); },
      [](PrefStore& s) { s.SetString("name", "Ana"); },
      [](PrefStore& s) { s.SetInt("score", 42); },
      [](PrefStore& s) { s.Delete("volume"); },
      [](PrefStore& s) { s.SetString("score", "forty-three"); },
  };
  // The memory store takes the same steps and serves as the model. Comparing whole lists also
  // catches a key that should be gone, such as "volume" after step 4.
  MemoryPrefStore expected;
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    WriteThenGetKilled(steps[i]);
    steps[i](expected);
    // This store closes at the end of each round, so the next fork does not carry an open SQLite
    // connection into the child.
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
  // The values alone take 300 * 200 = 60,000 bytes, so cutting the file in half or overwriting
  // bytes 12,288 to 16,383 hits real content.
  for (int i = 0; i < 300; ++i) store->SetString("key " + std::to_string(i), std::string(200, 'v'));
}

// The connection is a temporary that closes at the end of the statement, so the file is complete
// when the caller reads it. Opening a path that does not exist creates the database.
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
         // The first page with SQLite's header survives the cut, so the file still looks like a
         // database until the missing pages are noticed.
         fs::resize_file(p, fs::file_size(p) / 2);
       },
       ""},
      {"a store with one page overwritten",
       [](const fs::path& p) {
         MakeBigStore(p);
         // Opening with both in and out keeps the content; out alone would truncate the store to
         // nothing.
         std::fstream file(p, std::ios::binary | std::ios::in | std::ios::out);
         // The junk starts at byte 12,288, so the header and everything else before it stay intact
         // and a check of the header alone would not find the damage.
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
         // The view offers columns called key, type and value, so this case turns on what kind of
         // object prefs is, not on its column names.
         MakeForeignDb(p, "CREATE TABLE t(key, type, value); CREATE VIEW prefs AS SELECT * FROM t");
       },
       "view"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each case, so files moved aside by an earlier case are not counted in this one.
    TempDir dir;
    const fs::path path = dir.path() / "prefs.sqlite3";
    c.damage(path);
    // Must be read before Open, which moves the file and puts a fresh one at the same path.
    const std::string bytes = ReadBytes(path);

    // Declared before the store so that it outlives it and can still take a message sent while the
    // store closes.
    ErrorLog log;
    auto store = SqlitePrefStore::Open(path, log.Sink());
    ASSERT_NE(store, nullptr);
    EXPECT_THAT(store->List(), IsEmpty());
    // Fatal, because the lines below index messages[0].
    ASSERT_THAT(log.messages, SizeIs(1));
    EXPECT_THAT(log.messages[0], HasSubstr(path.string()));
    EXPECT_THAT(log.messages[0], HasSubstr(c.reason));
    EXPECT_EQ(log.messages[0].find('\n'), std::string::npos);

    std::vector<fs::path> aside = DamagedFilesIn(dir.path());
    ASSERT_THAT(aside, SizeIs(1));
    EXPECT_THAT(log.messages[0], HasSubstr(aside[0].string()));
    // Compared inside EXPECT_TRUE so that a mismatch does not print kilobytes of binary data.
    EXPECT_TRUE(ReadBytes(aside[0]) == bytes) << "the damaged file must keep its bytes";

    // The fresh store is a real one.
    store->SetInt("after", 1);
    // Closes the first store before the second opens. Plain assignment would run Open while the
    // old connection was still alive.
    store.reset();
    store = SqlitePrefStore::Open(path, log.Sink());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("after"), 1);
    // Still the one message from the first Open: the replacement file opens without complaint.
    EXPECT_THAT(log.messages, SizeIs(1));
  }
}

TEST_F(SqlitePrefStoreTest, AStaleLogGoesAsideWithItsDamagedFile) {
  MakeBigStore(path_);
  // Killed before a checkpoint: the last write lives only in the -wal file.
  WriteThenGetKilled([](PrefStore& s) { s.SetString("key 7", "changed"); });
  const std::string wal = ReadBytes(path_.string() + "-wal");
  // With an empty log the comparison at the end would prove nothing, so the test stops here if the
  // child left none.
  ASSERT_FALSE(wal.empty());
  // Only the main file is overwritten; the -wal beside it stays. The size is taken while the
  // arguments are evaluated, before WriteBytes truncates the file.
  WriteBytes(path_, Garbage(fs::file_size(path_), 3));

  auto store = Open();
  ASSERT_NE(store, nullptr);
  EXPECT_THAT(store->List(), IsEmpty()) << "nothing of the old log may leak into the fresh store";
  EXPECT_THAT(log_.messages, SizeIs(1));
  std::vector<fs::path> aside = DamagedFiles();
  ASSERT_THAT(aside, SizeIs(1));
  // SQLite looks for a log under the database's name plus "-wal", so the moved log must carry the
  // moved file's new name to remain its companion.
  EXPECT_TRUE(ReadBytes(aside[0].string() + "-wal") == wal);
}

TEST_F(SqlitePrefStoreTest, RowsOfUnknownTypeReadAsAbsentAndTheRestIsKept) {
  {
    auto store = Open();
    ASSERT_NE(store, nullptr);
    store->SetInt("good", 1);
  }
  // These rows go in behind the store's back, and each is wrong in its own way: a type number of
  // 7, text where type 0 holds an int, and 9,999,999,999, which is above the 32-bit limit of
  // 2,147,483,647.
  OtherConnection(path_).Exec(
      "INSERT INTO prefs VALUES('unknown type', 7, 1);"
      "INSERT INTO prefs VALUES('int as text', 0, 'seven');"
      "INSERT INTO prefs VALUES('too big for int', 0, 9999999999);");

  auto store = Open();
  ASSERT_NE(store, nullptr);
  ASSERT_THAT(log_.messages, SizeIs(1));
  // One message sums up the three bad rows; the healthy "good" row is not counted.
  EXPECT_THAT(log_.messages[0], HasSubstr("3 entries"));
  EXPECT_THAT(log_.messages[0], HasSubstr(path_.string()));
  EXPECT_THAT(DamagedFiles(), IsEmpty());
  EXPECT_EQ(store->GetInt("good"), 1);
  for (const char* key : {"unknown type", "int as text", "too big for int"}) {
    EXPECT_FALSE(store->HasKey(key)) << key;
    EXPECT_EQ(store->GetInt(key), std::nullopt) << key;
  }
  EXPECT_THAT(store->List(), ElementsAre(PrefEntry{"good", PrefType::Int, "1"}));
  // An unreadable row does not block its key: a new value takes its place, and no second message
  // follows.
  store->SetInt("unknown type", 2);
  EXPECT_EQ(store->GetInt("unknown type"), 2);
  EXPECT_THAT(log_.messages, SizeIs(1));
}

// A clock the test moves by hand: retries and the busy window follow it.
struct HandClock {
  std::chrono::steady_clock::time_point now{};
  void Advance(std::chrono::milliseconds by) { now += by; }
  // The returned function points at this object, so the clock must stay in place and outlive the
  // store. The tests declare it first for that reason.
  SqlitePrefStore::Clock Get() {
    return [this] { return now; };
  }
};

// Messages of one store, errors and notices apart.
struct StoreLog {
  std::vector<std::string> errors, notices;
  // The callbacks hold a pointer to this log, and messages can still arrive while a store closes,
  // so the log too must be declared before the store.
  SqlitePrefStore::Options Options(HandClock& clock) {
    SqlitePrefStore::Options o;
    o.onError = [this](std::string_view m) { errors.emplace_back(m); };
    o.onInfo = [this](std::string_view m) { notices.emplace_back(m); };
    o.clock = clock.Get();
    o.openWait = std::chrono::milliseconds(20);
    return o;
  }
};

// A store holding what a player has earned, folded into its file and closed.
void MakePlayedStore(const fs::path& path) {
  auto store = SqlitePrefStore::Open(path, nullptr);
  ASSERT_TRUE(store->attached());
  store->SetInt("BestFlipCount", 10);
  store->SetInt("CurrentSkinIndex", 2);
}

TEST_F(SqlitePrefStoreTest, AHealthyStoreThatCannotBeWrittenStaysWhereItIsAndPlayGoesOnInMemory) {
  struct Case {
    const char* name;
    prefs_test::Fault fault;  // what the disk does until it is mended
    bool lockedByOther;       // another program holds the file locked instead
    const char* reason;       // part of the message
    bool valuesRead;          // the file's values are shown meanwhile
  };
  using prefs_test::Fault;
  const Case cases[] = {
      {"a read-only file", Fault::ReadOnlyFile, false, "can only be read", true},
      {"a folder that cannot be written", Fault::NoNewFiles, false, "unable to open", true},
      {"a drive that fails to read", Fault::ReadError, false, "disk I/O error", false},
      {"a file locked by another program", Fault::None, true, "locked", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path path = dir.path() / "prefs.sqlite3";
    // The store is made and closed before any fault or lock is set, so the file is healthy and
    // what follows is down to the disk or the other program.
    MakePlayedStore(path);
    const std::string bytes = ReadBytes(path);

    prefs_test::FaultyFiles disk;
    // Optional, so that the connection exists only in the locked case and can be dropped halfway
    // to release the lock.
    std::optional<OtherConnection> other;
    if (c.lockedByOther) {
      other.emplace(path);
      // In WAL mode BEGIN EXCLUSIVE alone still lets other connections read. The exclusive locking
      // mode has to be set first to shut them out of the file altogether.
      other->Exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE");
    }
    disk.Set(c.fault);
    HandClock clock;
    StoreLog log;
    auto store = SqlitePrefStore::Open(path, log.Options(clock));

    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->attached());
    ASSERT_THAT(log.errors, SizeIs(1));
    EXPECT_THAT(log.errors[0], HasSubstr(path.string()));
    EXPECT_THAT(log.errors[0], HasSubstr(c.reason));
    EXPECT_THAT(log.errors[0], HasSubstr("left it where it is"));
    EXPECT_THAT(DamagedFilesIn(dir.path()), IsEmpty()) << "a healthy file is never moved aside";
    // The drive that fails to read is the one case without the saved 10. There valuesKnown() is
    // false too, which lets a caller tell "could not be read" from "no such key".
    EXPECT_EQ(store->GetInt("BestFlipCount"), c.valuesRead ? std::optional<int>(10) : std::nullopt);
    EXPECT_EQ(store->valuesKnown(), c.valuesRead);

    // Play goes on: what the game writes reads back, and its key is named once (a file
    // in use by another program after its quiet while).
    clock.Advance(SqlitePrefStore::kBusyWindow);
    store->SetInt("BestFlipCount", 11);
    // Unsaved changes count by key, not by write: 11 and then 12 leave one entry holding 12. The
    // error count stays at two, one from opening and one for this key.
    store->SetInt("BestFlipCount", 12);
    EXPECT_EQ(store->GetInt("BestFlipCount"), 12);
    EXPECT_EQ(store->unsavedCount(), 1u);
    ASSERT_THAT(log.errors, SizeIs(2));
    EXPECT_THAT(log.errors[1], HasSubstr("\"BestFlipCount\""));
    EXPECT_THAT(log.errors[1], HasSubstr("kept in memory"));
    EXPECT_TRUE(ReadBytes(path) == bytes) << "the file is left as it was";

    // Mended: the next retry opens the file and writes back what changed meanwhile.
    disk.Set(Fault::None);
    other.reset();
    // The clock has not moved since the last attempt, so mending the disk alone does not bring the
    // file back.
    store->WritePending();
    EXPECT_FALSE(store->attached()) << "reopening waits for its turn";
    // Six seconds is enough to make the next attempt at reopening due.
    clock.Advance(std::chrono::seconds(6));
    store->WritePending();
    EXPECT_TRUE(store->attached());
    EXPECT_EQ(store->unsavedCount(), 0u);
    EXPECT_THAT(log.notices, ElementsAre(HasSubstr("wrote 1 change kept in memory")));
    store.reset();

    auto reopened = SqlitePrefStore::Open(path, nullptr);
    EXPECT_EQ(reopened->GetInt("BestFlipCount"), 12);
    // The pending change is merged into the file, not written over it: BestFlipCount becomes 12
    // while the untouched CurrentSkinIndex is still 2.
    EXPECT_EQ(reopened->GetInt("CurrentSkinIndex"), 2) << "what the file held is kept";
  }
}

TEST_F(SqlitePrefStoreTest, AStoreWhoseFolderCannotBeMadeRunsInMemoryUntilItCanBe) {
  // A plain file stands where the folder should go, so creating the folder fails whatever rights
  // the test runs with.
  WriteBytes(dir_.path() / "a file", "not a folder");
  path_ = dir_.path() / "a file" / "prefs.sqlite3";
  HandClock clock;
  StoreLog log;
  auto store = SqlitePrefStore::Open(path_, log.Options(clock));
  ASSERT_NE(store, nullptr);
  EXPECT_FALSE(store->attached());
  EXPECT_TRUE(store->valuesKnown()) << "there is nothing to read yet";
  ASSERT_THAT(log.errors, SizeIs(1));
  EXPECT_THAT(log.errors[0], HasSubstr((dir_.path() / "a file").string()));
  // The obstacle belongs to someone else, so the store must neither replace nor change it.
  EXPECT_EQ(ReadBytes(dir_.path() / "a file"), "not a folder");

  store->SetInt("RestartFlag", 1);
  EXPECT_EQ(store->GetInt("RestartFlag"), 1);
  // With the obstacle gone, the next due attempt can create the folder and the file and then write
  // the value kept in memory.
  fs::remove(dir_.path() / "a file");
  clock.Advance(std::chrono::seconds(6));
  store->WritePending();
  EXPECT_TRUE(store->attached());
  store.reset();
  EXPECT_EQ(SqlitePrefStore::Open(path_, nullptr)->GetInt("RestartFlag"), 1);
}

TEST_F(SqlitePrefStoreTest, AWriteBlockedByAnotherWriterIsRetriedQuietlyThenNamedAndWrittenWhenFree) {
  HandClock clock;
  StoreLog log;
  auto store = SqlitePrefStore::Open(path_, log.Options(clock));
  // Puts 1 on disk before the lock, so the "2" found at the end can only come from the retried
  // write.
  store->SetInt("coins", 1);
  OtherConnection other(path_);
  // BEGIN IMMEDIATE takes the write lock at once without changing anything, and readers are not
  // blocked.
  other.Exec("BEGIN IMMEDIATE");

  store->SetInt("coins", 2);
  EXPECT_EQ(store->GetInt("coins"), 2) << "the game reads what it wrote";
  EXPECT_EQ(store->unsavedCount(), 1u);
  clock.Advance(std::chrono::milliseconds(1000));
  store->WritePending();
  EXPECT_THAT(log.errors, IsEmpty()) << "a busy file gets a quiet while";

  // Together with the first second, the write has now been waiting longer than the busy window, so
  // the next failed retry is reported.
  clock.Advance(SqlitePrefStore::kBusyWindow);
  store->WritePending();
  ASSERT_THAT(log.errors, SizeIs(1));
  EXPECT_THAT(log.errors[0], HasSubstr("\"coins\""));
  EXPECT_THAT(log.errors[0], HasSubstr("locked"));
  EXPECT_THAT(log.errors[0], HasSubstr(path_.string()));
  EXPECT_EQ(store->unsavedCount(), 1u);

  other.Exec("ROLLBACK");
  // A tenth of a second is enough for the next retry; a locked file is tried again much sooner
  // than a store is reopened.
  clock.Advance(std::chrono::milliseconds(100));
  store->WritePending();
  EXPECT_EQ(store->unsavedCount(), 0u);
  // Asked through the other connection, so the answer comes from the file and not from the store's
  // memory.
  EXPECT_EQ(other.QueryText("SELECT value FROM prefs WHERE key = 'coins'"), "2");
  EXPECT_THAT(log.notices, SizeIs(1));
  EXPECT_THAT(log.errors, SizeIs(1));
}

TEST_F(SqlitePrefStoreTest, TheEngineRetriesAWriteThatWaitsAtTheEndOfEachFrame) {
  HandClock clock;
  StoreLog log;
  EngineOptions options;
  options.echoLog = false;
  options.prefs = SqlitePrefStore::Open(path_, log.Options(clock));
  // The engine takes over the store here. It is declared after the clock and the log, so it is
  // destroyed before them.
  Engine engine(std::move(options));
  {
    OtherConnection other(path_);
    other.Exec("BEGIN IMMEDIATE");
    engine.prefs().SetInt("BestFlipCount", 5);
    // The lock is still held during this frame, so its retry must fail and leave the write
    // waiting.
    engine.RunFrame();
    EXPECT_EQ(engine.prefs().unsavedCount(), 1u);
    other.Exec("ROLLBACK");
  }
  clock.Advance(std::chrono::milliseconds(100));
  // The test does not call WritePending itself; running the frame is what gets the value written.
  engine.RunFrame();
  EXPECT_EQ(engine.prefs().unsavedCount(), 0u);
  EXPECT_EQ(OtherConnection(path_).QueryText("SELECT value FROM prefs WHERE key = 'BestFlipCount'"), "5");
}

TEST_F(SqlitePrefStoreTest, AWriteThatFailsIsKeptInMemoryAndWrittenAtTheNextChance) {
  struct Chance {
    const char* name;
    std::function<void(SqlitePrefStore&, HandClock&)> take;
  };
  // The first two chances depend on a retry being due, so they move the clock two seconds. A
  // checkpoint and closing do not wait for that. The closing case does nothing itself because the
  // reset below does the work.
  const Chance chances[] = {
      {"the next write, once its retry is due",
       [](SqlitePrefStore& s, HandClock& clock) {
         clock.Advance(std::chrono::seconds(2));
         s.SetInt("later", 3);
       }},
      {"the retry between frames",
       [](SqlitePrefStore& s, HandClock& clock) {
         clock.Advance(std::chrono::seconds(2));
         s.WritePending();
       }},
      {"a pause", [](SqlitePrefStore& s, HandClock&) { s.Checkpoint(); }},
      {"closing the store", [](SqlitePrefStore&, HandClock&) {}},
  };
  for (const Chance& c : chances) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path path = dir.path() / "prefs.sqlite3";
    prefs_test::FaultyFiles disk;
    HandClock clock;
    StoreLog log;
    auto store = SqlitePrefStore::Open(path, log.Options(clock));
    // Written while the disk still works, so the later delete has a real row to remove.
    store->SetInt("kept", 1);

    disk.Set(prefs_test::Fault::DiskFull);
    store->SetInt("best", 7);
    store->Delete("kept");
    // Unlike a locked file, a full disk is reported at once: the clock has not moved and both
    // failures are already named.
    ASSERT_THAT(log.errors, SizeIs(2));
    EXPECT_THAT(log.errors[0], HasSubstr("could not save \"best\""));
    EXPECT_THAT(log.errors[0], HasSubstr("full"));
    EXPECT_THAT(log.errors[1], HasSubstr("could not delete \"kept\""));
    EXPECT_EQ(store->GetInt("best"), 7);
    EXPECT_FALSE(store->HasKey("kept"));
    store->WritePending();
    EXPECT_EQ(store->unsavedCount(), 2u) << "the disk is still full";

    disk.Set(prefs_test::Fault::None);
    c.take(*store, clock);
    store.reset();
    // A single notice means that both changes went out together and that closing had nothing left
    // to write again.
    EXPECT_THAT(log.notices, ElementsAre(HasSubstr("kept in memory")));
    EXPECT_THAT(log.errors, SizeIs(2));

    auto reopened = SqlitePrefStore::Open(path, nullptr);
    EXPECT_EQ(reopened->GetInt("best"), 7);
    EXPECT_FALSE(reopened->HasKey("kept"));
  }
}

TEST_F(SqlitePrefStoreTest, WhatStillCannotBeWrittenWhenTheStoreClosesIsNamedAsLost) {
  prefs_test::FaultyFiles disk;
  HandClock clock;
  StoreLog log;
  {
    auto store = SqlitePrefStore::Open(path_, log.Options(clock));
    store->SetInt("saved", 1);
    disk.Set(prefs_test::Fault::DiskFull);
    // The disk is still full when the store closes at the end of this block, so the last attempt
    // fails as well.
    store->SetInt("unsaved", 2);
  }
  EXPECT_THAT(log.errors, Contains(HasSubstr("lost: \"unsaved\"")));
  disk.Set(prefs_test::Fault::None);
  auto reopened = SqlitePrefStore::Open(path_, nullptr);
  EXPECT_THAT(reopened->List(), ElementsAre(PrefEntry{"saved", PrefType::Int, "1"}));
}

TEST_F(SqlitePrefStoreTest, AWriteOnAFullDiskIsReportedKeptAndWrittenOnceThereIsRoom) {
  // The disk is "full" through a file size limit, in a child so the limit stays there.
  pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    // Writing past the size limit raises SIGXFSZ, which kills the process by default. Ignored, it
    // lets the write fail with an error that the store can handle.
    signal(SIGXFSZ, SIG_IGN);
    ErrorLog log;
    auto store = SqlitePrefStore::Open(path_, log.Sink());
    store->SetInt("kept", 1);
    store->SetString("also kept", "yes");
    // The limit applies to each file, so it is set to the larger of the two: what exists can still
    // be rewritten, but neither file can grow past that size.
    rlim_t largest = std::max(fs::file_size(path_), fs::file_size(path_.string() + "-wal"));
    // Only the soft limit is lowered. A process without privileges could not raise the hard limit
    // again, and the child has to lift the restriction further down.
    rlimit limit{largest, RLIM_INFINITY};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(11);
    store->SetString("big", std::string(64 * 1024, 'b'));
    // A gtest failure in the child would not reach the parent's results, so each check has its own
    // exit code.
    if (log.messages.size() != 1) _exit(12);
    if (log.messages[0].find("\"big\"") == std::string::npos) _exit(13);
    if (store->GetString("big") != std::string(64 * 1024, 'b') || store->GetInt("kept") != 1) _exit(14);
    limit.rlim_cur = RLIM_INFINITY;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(15);
    store->Checkpoint();
    if (store->unsavedCount() != 0) _exit(16);
    // Leaves without destroying the store, so the parent sees what Checkpoint wrote and not what
    // closing might have added.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child crashed, status " << status;
  ASSERT_EQ(WEXITSTATUS(status), 0) << "see the exit codes in the child";

  auto store = Open();
  // The list comes back sorted by key, not in the order of writing, which was "kept", "also kept",
  // "big".
  EXPECT_THAT(store->List(), ElementsAre(PrefEntry{"also kept", PrefType::String, "yes"},
                                         PrefEntry{"big", PrefType::String, std::string(64 * 1024, 'b')},
                                         PrefEntry{"kept", PrefType::Int, "1"}));
  EXPECT_THAT(log_.messages, IsEmpty());
}

// A child writes a counter and its text twin as fast as it can and tells the parent each
// pair that is on disk; the parent kills it at a random moment (opening the file for a
// quarter of the kills, after its first pair for the rest: the first write of a session
// waits for the log's header to reach the disk) and checks the file as the next launch
// would find it.
TEST_F(SqlitePrefStoreTest, KilledAtRandomMomentsTheFileStaysSoundAndKeepsEveryWriteReportedAsDone) {
  constexpr int kKills = 300;
  // The fixed seed repeats the same choices and pauses, though the moment at which each kill lands
  // still depends on scheduling.
  std::mt19937 random(20240611);
  int next = 1;      // the child's first counter
  int complete = 0;  // the last pair found whole on disk
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
      close(fds[0]);
      auto store = SqlitePrefStore::Open(path_, nullptr);
      for (int i = next;; ++i) {
        // The counter goes first and its text second, so on disk the counter is equal to the text
        // or one step ahead of it.
        store->SetInt("counter", i);
        store->SetString("text", std::to_string(i));
        // A pair is reported only when nothing is waiting in memory. An int is far below the size
        // up to which pipe writes are atomic, so the parent does not receive half a number.
        if (store->unsavedCount() == 0 && write(fds[1], &i, sizeof i) != sizeof i) _exit(5);
      }
    }
    // The parent must give up its copy of the write end, or the draining loop below would wait
    // forever instead of seeing the end of the pipe.
    close(fds[1]);
    const bool whileOpening = random() % 4 == 0;
    int value = 0;
    if (!whileOpening) {
      ASSERT_EQ(read(fds[0], &value, sizeof value), static_cast<ssize_t>(sizeof value));
    }
    const int pause = std::uniform_int_distribution<int>(0, whileOpening ? 3000 : 2000)(random);
    std::this_thread::sleep_for(std::chrono::microseconds(pause));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own, status " << status;
    // A child killed while opening may have reported nothing, so the last pair known from earlier
    // rounds is the starting point. Numbers already in the pipe can still be read after the
    // child's death, and the last of them counts.
    int confirmed = whileOpening ? complete : value;
    while (read(fds[0], &value, sizeof value) == sizeof value) confirmed = value;
    close(fds[0]);

    auto store = Open();
    ASSERT_TRUE(store->attached());
    ASSERT_THAT(log_.messages, IsEmpty()) << "a killed writer never damages the file";
    EXPECT_EQ(OtherConnection(path_).QueryText("PRAGMA integrity_check"), "ok");
    // The zeros cover a kill that comes before the very first pair was written.
    const int counter = store->GetInt("counter").value_or(0);
    const int text = std::stoi(store->GetString("text").value_or("0"));
    // What was confirmed is there; at most the pair being written when the kill came is newer.
    EXPECT_GE(text, confirmed);
    EXPECT_GE(counter, text);
    // next - 1 matters when an earlier kill split a pair. With counter 8 and text 7 on disk,
    // complete is 7 and next is 9; a child that then writes only its counter leaves 9, which is
    // max(7, 8) + 1.
    EXPECT_LE(counter, std::max(confirmed, next - 1) + 1);
    complete = text;
    next = counter + 1;
  }
}

// A copy of the main file alone shows what has been folded in from the log.
std::optional<int> IntInMainFileOnly(const fs::path& path, const fs::path& scratch, const char* key) {
  // A log left from an earlier copy would be replayed into the new one and show values that the
  // main file does not hold.
  fs::remove(scratch.string() + "-wal");
  fs::copy_file(path, scratch, fs::copy_options::overwrite_existing);
  auto copy = SqlitePrefStore::Open(scratch, nullptr);
  // The copy closes on return. A copy that does not open reads as nullopt, the same as a missing
  // key.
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
  // Closing must fold the log in without a Checkpoint call, so "b" is then found in the main file
  // alone.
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
  // "first" was written once, before the loop, and the test does not call Checkpoint. Finding it
  // in the main file while the store is still open shows that the log was folded in along the way.
  EXPECT_EQ(IntInMainFileOnly(path_, scratch, "first"), 1);
  EXPECT_LT(fs::file_size(path_.string() + "-wal"), 60u * 1024 * 1024);
  EXPECT_THAT(log_.messages, IsEmpty());
}

TEST(DamagedPathFor, StampsTheLocalTimeAndCountsUpWhileTheNameIsTaken) {
  // The name carries local time, so the zone is pinned to make the expected text the same on every
  // machine.
  setenv("TZ", "UTC", 1);
  tzset();
  using namespace std::chrono;
  const system_clock::time_point when = sys_days{year(2024) / March / 5} + hours(7) + minutes(8) + seconds(9);
  TempDir dir;
  const fs::path path = dir.path() / "prefs.sqlite3";
  const std::string stamp = path.string() + ".damaged-20240305-070809";

  EXPECT_EQ(prefs_internal::DamagedPathFor(path, when), stamp);
  // An empty file is enough: what counts is that the name exists, not what is in it.
  WriteBytes(stamp, "");
  EXPECT_EQ(prefs_internal::DamagedPathFor(path, when), stamp + "-2");
  WriteBytes(stamp + "-2-wal", "");  // a leftover log alone also takes the name
  EXPECT_EQ(prefs_internal::DamagedPathFor(path, when), stamp + "-3");
}

}  // namespace
}  // namespace platform
