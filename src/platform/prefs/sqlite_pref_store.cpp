#include <sqlite3.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "platform/prefs/pref_store.h"
#include "platform/prefs/prefs_internal.h"
#include "platform/system/host.h"
#include "platform/system/printable.h"

namespace platform {

namespace {

using std::chrono::milliseconds;
using TimePoint = std::chrono::steady_clock::time_point;

// A read of a file another process is writing waits this long before it fails (rare in WAL
// mode, and a read that fails would show the game a default instead of the stored value).
constexpr milliseconds kReadWait{100};
// The last try at unsaved writes when the store closes.
constexpr milliseconds kCloseWait{1000};
// How soon WritePending() tries again after a failure: a busy file is usually free within
// milliseconds; a full disk or an I/O error is not; reopening a file costs a read of it.
constexpr milliseconds kBusyRetry{50};
constexpr milliseconds kRetry{1000};
constexpr milliseconds kReopenRetry{5000};
// Safety valve for a session that never pauses: fold the log in once it holds this many
// pages (about 40 MB at 4 KiB a page). Writes are about one page each.
constexpr int kWalPageLimit = 10000;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) "
    "WITHOUT ROWID";

using Value = prefs_internal::PrefValue;

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Leaves the statement ready for its next use, whatever happened while stepping it.
class ResetOnExit {
 public:
  explicit ResetOnExit(sqlite3_stmt* statement) : statement_(statement) {}
  ~ResetOnExit() { sqlite3_reset(statement_); }
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;

 private:
  sqlite3_stmt* statement_;
};

int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  // An empty view may have no data pointer, and a null pointer would bind NULL.
  const char* data = text.data() != nullptr ? text.data() : "";
  return sqlite3_bind_text64(statement, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  int bytes = sqlite3_column_bytes(statement, column);
  return text != nullptr ? std::string(text, static_cast<size_t>(bytes)) : std::string();
}

// A row someone else wrote can hold anything; such a row reads as absent.
std::optional<Value> ReadValue(sqlite3_stmt* statement, int typeColumn, int valueColumn) {
  if (sqlite3_column_type(statement, typeColumn) != SQLITE_INTEGER) return std::nullopt;
  const sqlite3_int64 type = sqlite3_column_int64(statement, typeColumn);
  const int storage = sqlite3_column_type(statement, valueColumn);
  if (type == static_cast<int>(PrefType::Int) && storage == SQLITE_INTEGER) {
    sqlite3_int64 value = sqlite3_column_int64(statement, valueColumn);
    if (value < INT_MIN || value > INT_MAX) return std::nullopt;
    return Value(std::in_place_index<0>, static_cast<int>(value));
  }
  if (type == static_cast<int>(PrefType::Float)) {
    // SQLite turns NaN into NULL.
    if (storage == SQLITE_NULL) return Value(std::in_place_index<1>, std::nanf(""));
    if (storage != SQLITE_FLOAT) return std::nullopt;
    double value = sqlite3_column_double(statement, valueColumn);
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) return std::nullopt;
    return Value(std::in_place_index<1>, static_cast<float>(value));
  }
  if (type == static_cast<int>(PrefType::String) && storage == SQLITE_TEXT) {
    return Value(std::in_place_index<2>, ColumnText(statement, valueColumn));
  }
  return std::nullopt;
}

int Primary(int rc) { return rc & 0xff; }
bool IsBusy(int rc) { return Primary(rc) == SQLITE_BUSY || Primary(rc) == SQLITE_LOCKED; }
// What SQLite says of a file it cannot read as a database; everything else (busy, full,
// read-only, I/O errors, no permission) says nothing against the file itself.
bool IsDamage(int rc) { return Primary(rc) == SQLITE_NOTADB || Primary(rc) == SQLITE_CORRUPT; }

struct OpenFailure {
  std::string what;
  bool damaged = false;  // not a store (SQLite says so, or the schema is not ours): move it aside
  bool busy = false;     // healthy but held by another process
};

struct Connection {
  DbHandle db;  // first, so it closes after the statements are finalized
  Statement get, upsert, remove, list;
  std::string warning;  // reported, but the store is usable
};

class Opener {
 public:
  Opener(const std::filesystem::path& path, milliseconds wait) : path_(path), wait_(wait) {}

  // A ready connection, or nothing with `failure()` saying why.
  std::optional<Connection> Run() {
    Connection c;
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    c.db.reset(raw);
    if (rc != SQLITE_OK) {
      Fail(c.db.get(), rc);
      return std::nullopt;
    }
    db_ = c.db.get();
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, static_cast<int>(wait_.count()));
    // Until the file has passed its checks, closing must not fold a log into it: a damaged
    // file is kept byte for byte.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    bool hasTable = false;
    if (!CheckSchema(hasTable) || !CheckIntegrity() || (hasTable && !CheckRows(c.warning))) return std::nullopt;
    // SQLite falls back to reading a file it may not write; the game needs to write it.
    if (sqlite3_db_readonly(db_, "main") == 1) {
      Fail("it can only be read, not written", false);
      return std::nullopt;
    }

    std::string mode;
    if (!QueryText("PRAGMA journal_mode=WAL", mode)) return std::nullopt;
    if (mode != "wal") {
      AddWarning(c.warning, "the file system refused the write-ahead log (journal mode \"" + mode +
                                "\"), so writes will be slower");
    }
    for (const char* sql : {"PRAGMA synchronous=NORMAL", "PRAGMA wal_autocheckpoint=0", kCreateTable}) {
      rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) {
        Fail(db_, rc);
        return std::nullopt;
      }
    }
    // Only after wal_autocheckpoint=0, which clears the hook.
    sqlite3_wal_hook(db_, &Opener::OnWalCommit, nullptr);

    const std::pair<Statement*, const char*> statements[] = {
        {&c.get, "SELECT type, value FROM prefs WHERE key = ?1"},
        {&c.upsert,
         "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
         "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
        {&c.remove, "DELETE FROM prefs WHERE key = ?1"},
        {&c.list, "SELECT key, type, value FROM prefs ORDER BY key"},
    };
    for (const auto& [statement, sql] : statements) {
      if (!Prepare(sql, *statement, SQLITE_PREPARE_PERSISTENT)) return std::nullopt;
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return c;
  }

  const OpenFailure& failure() const { return failure_; }

 private:
  bool Fail(sqlite3* db, int rc) {
    failure_.what = db != nullptr && sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    failure_.damaged = IsDamage(rc);
    failure_.busy = IsBusy(rc);
    return false;
  }

  // A fault of our own finding: the schema or the contents are not the store's.
  bool Fail(std::string what, bool damaged = true) {
    failure_.what = std::move(what);
    failure_.damaged = damaged;
    failure_.busy = false;
    return false;
  }

  static void AddWarning(std::string& warning, const std::string& more) {
    warning += (warning.empty() ? "" : "; ") + more;
  }

  bool Prepare(const char* sql, Statement& statement, unsigned flags = 0) {
    sqlite3_stmt* prepared = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql, -1, flags, &prepared, nullptr);
    statement.reset(prepared);
    return rc == SQLITE_OK || Fail(db_, rc);
  }

  // First column of the first row, or "" when there is no row.
  bool QueryText(const char* sql, std::string& out) {
    Statement statement;
    if (!Prepare(sql, statement)) return false;
    int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW) out = ColumnText(statement.get(), 0);
    return rc == SQLITE_ROW || rc == SQLITE_DONE || Fail(db_, rc);
  }

  // An empty file becomes a store; anything else must already be one.
  bool CheckSchema(bool& hasTable) {
    std::string kind, objects;
    if (!QueryText("SELECT type FROM sqlite_schema WHERE name = 'prefs'", kind)) return false;
    if (!QueryText("SELECT count(*) FROM sqlite_schema", objects)) return false;
    if (kind.empty()) {
      hasTable = false;
      return objects == "0" || Fail("it is an SQLite database without a prefs table");
    }
    if (kind != "table") return Fail("its prefs is a " + kind + ", not a table");

    Statement columns;
    if (!Prepare("SELECT name, type, pk FROM pragma_table_info('prefs') ORDER BY cid", columns)) return false;
    const std::string expected = "key TEXT pk, type INTEGER, value";
    std::string found;
    int rc;
    while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
      if (!found.empty()) found += ", ";
      found += ColumnText(columns.get(), 0);
      std::string type = ColumnText(columns.get(), 1);
      if (!type.empty()) found += " " + type;
      if (sqlite3_column_int(columns.get(), 2) != 0) found += " pk";
    }
    if (rc != SQLITE_DONE) return Fail(db_, rc);
    if (sqlite3_stricmp(found.c_str(), expected.c_str()) != 0) {
      return Fail("its prefs table has columns (" + found + "), expected (" + expected + ")");
    }
    hasTable = true;
    return true;
  }

  // A real read of every page, so garbage inside the file is found now and not mid-game.
  bool CheckIntegrity() {
    std::string result;
    if (!QueryText("PRAGMA quick_check", result)) return false;
    std::replace(result.begin(), result.end(), '\n', ' ');  // messages are one line
    return result == "ok" || Fail("it failed the integrity check: " + result);
  }

  // Rows written by someone else can hold anything; they read as absent, the rest is kept.
  bool CheckRows(std::string& warning) {
    Statement rows;
    if (!Prepare("SELECT key, type, value FROM prefs", rows)) return false;
    int unreadable = 0;
    std::string example;
    int rc;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
      bool keyIsText = sqlite3_column_type(rows.get(), 0) == SQLITE_TEXT;
      if (keyIsText && ReadValue(rows.get(), 1, 2)) continue;
      if (unreadable++ == 0) example = keyIsText ? Quoted(ColumnText(rows.get(), 0)) : "a key that is not text";
    }
    if (rc != SQLITE_DONE) return Fail(db_, rc);
    if (unreadable > 0) {
      AddWarning(warning, std::to_string(unreadable) + (unreadable == 1 ? " entry" : " entries") +
                              " with an unknown type or value will read as absent (first: " + example + ")");
    }
    return true;
  }

  static int OnWalCommit(void*, sqlite3* db, const char* name, int pages) {
    if (pages >= kWalPageLimit) sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
  }

  const std::filesystem::path& path_;
  milliseconds wait_;
  sqlite3* db_ = nullptr;
  OpenFailure failure_;
};

// The file is read once, without writing anything, for a store that cannot be opened for
// writing: the game then shows the values it holds rather than defaults. Nothing if even
// that fails.
std::optional<std::map<std::string, Value, std::less<>>> ReadValuesOnly(const std::filesystem::path& path) {
  // Without the -shm file (a folder that cannot be written) SQLite reads WAL files only
  // as immutable, which sees what was folded into the main file.
  std::string uri = "file:";
  for (char ch : path.string()) {
    if (ch == '%' || ch == '?' || ch == '#') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[static_cast<unsigned char>(ch) >> 4];
      uri += kHex[static_cast<unsigned char>(ch) & 0xf];
    } else {
      uri += ch;
    }
  }
  uri += "?immutable=1";
  const std::pair<std::string, int> tries[] = {{path.string(), SQLITE_OPEN_READONLY},
                                               {uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI}};
  for (const auto& [name, flags] : tries) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    DbHandle db(raw);
    if (rc != SQLITE_OK) continue;
    sqlite3_busy_timeout(db.get(), static_cast<int>(kReadWait.count()));
    sqlite3_stmt* prepared = nullptr;
    rc = sqlite3_prepare_v2(db.get(), "SELECT key, type, value FROM prefs", -1, &prepared, nullptr);
    Statement rows(prepared);
    if (rc != SQLITE_OK) continue;
    std::map<std::string, Value, std::less<>> values;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
      if (sqlite3_column_type(rows.get(), 0) != SQLITE_TEXT) continue;
      if (auto value = ReadValue(rows.get(), 1, 2)) values.emplace(ColumnText(rows.get(), 0), std::move(*value));
    }
    if (rc == SQLITE_DONE) return values;
  }
  return std::nullopt;
}

std::string CountOf(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

struct SqlitePrefStore::Impl {
  std::filesystem::path path;
  Options options;
  std::optional<Connection> c;  // empty: the file is not open for writing
  // Writes not on disk yet, newest value per key (nothing: a delete). Reads look here first.
  std::map<std::string, std::optional<Value>, std::less<>> unsaved;
  // While detached: what the file held when it was read last.
  std::map<std::string, Value, std::less<>> fileValues;
  // Keys already named in an error line since the last successful write.
  std::set<std::string, std::less<>> reported;
  bool valuesKnown = false;
  bool failing = false;
  bool lastBusy = false;
  TimePoint failingSince{}, nextTry{};
  std::string lastError;

  TimePoint Now() const { return options.clock ? options.clock() : std::chrono::steady_clock::now(); }
  void Error(const std::string& message) const {
    if (options.onError) options.onError(message);
  }
  void Info(const std::string& message) const {
    if (options.onInfo) options.onInfo(message);
  }
  std::string ErrorText(int rc) const {
    sqlite3* db = c ? c->db.get() : nullptr;
    return db != nullptr && sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  }
  void SetWait(milliseconds wait) const {
    if (c) sqlite3_busy_timeout(c->db.get(), static_cast<int>(wait.count()));
  }

  // ---- opening

  // Opens the file for writing: a damaged one is moved aside and replaced by a fresh store.
  // `first`: the first open reports why it failed; later tries stay quiet (the keys that
  // wait are named instead) unless they move a file.
  bool Attach(milliseconds wait, bool first) {
    const std::string name = path.string();
    std::error_code ec;
    if (path.has_parent_path()) {
      std::filesystem::create_directories(path.parent_path(), ec);
      if (ec) return Detached("could not create the folder " + path.parent_path().string() + " for " + name + ": " +
                                  ec.message(),
                              false, first);
    }
    const bool existed = prefs_internal::PathTaken(path);
    Opener firstTry(path, wait);
    if (auto opened = firstTry.Run()) return Attached(std::move(*opened), "");
    const OpenFailure& failure = firstTry.failure();
    if (!failure.damaged || !existed) {
      const std::string why = !existed ? "could not create the store " + name + ": " + failure.what
                                       : name + " could not be opened for writing (" + failure.what + ")";
      return Detached(why, failure.busy, first);
    }

    // The log goes along: it may hold the last writes, and left here it would be taken for
    // the fresh store's own.
    const std::filesystem::path aside = prefs_internal::DamagedPathFor(path, std::chrono::system_clock::now());
    const std::string problem = name + " could not be read as the preference store (" + failure.what + ")";
    for (const char* suffix : {"", "-wal", "-shm"}) {
      const std::string from = name + suffix;
      if (!prefs_internal::PathTaken(from)) continue;
      std::filesystem::rename(from, aside.string() + suffix, ec);
      if (ec) return Detached(problem + " and could not be moved to " + aside.string() + suffix + ": " + ec.message(), false, first);
    }
    Opener freshTry(path, wait);
    auto fresh = freshTry.Run();
    if (!fresh) {
      return Detached(problem + "; moved it to " + aside.string() + " but could not create a fresh store: " +
                          freshTry.failure().what,
                      freshTry.failure().busy, true);
    }
    return Attached(std::move(*fresh), "prefs: " + problem + "; moved it to " + aside.string() + " and started a fresh store");
  }

  bool Attached(Connection opened, std::string news) {
    c = std::move(opened);
    SetWait(milliseconds(0));
    fileValues.clear();
    valuesKnown = true;
    if (!c->warning.empty()) news += (news.empty() ? "prefs: " + path.string() + ": " : "; ") + c->warning;
    if (!news.empty()) Error(news);
    return true;
  }

  bool Detached(const std::string& why, bool busy, bool report) {
    c.reset();
    lastError = why;
    lastBusy = busy;
    const TimePoint now = Now();
    if (!failing) failing = true, failingSince = now;
    nextTry = now + kReopenRetry;
    if (!report) return false;
    std::string message = "prefs: " + why + "; left it where it is";
    valuesKnown = !prefs_internal::PathTaken(path);
    if (auto values = ReadValuesOnly(path)) {
      fileValues = std::move(*values);
      valuesKnown = true;
      message += ", read its " + CountOf(fileValues.size(), "value", "values") + " once";
    } else if (!valuesKnown) {
      message += ", could not read its values either (play starts from the defaults)";
    }
    Error(message + (busy ? "; it is in use by another process" : "") +
          "; changes are kept in memory until it can be written");
    return false;
  }

  // ---- reading

  std::optional<Value> Get(std::string_view key) const {
    if (auto it = unsaved.find(key); it != unsaved.end()) return it->second;
    if (!c) {
      auto it = fileValues.find(key);
      return it != fileValues.end() ? std::optional<Value>(it->second) : std::nullopt;
    }
    sqlite3_stmt* statement = c->get.get();
    ResetOnExit reset(statement);
    SetWait(kReadWait);
    int rc = BindText(statement, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(statement);
    SetWait(milliseconds(0));
    if (rc == SQLITE_ROW) return ReadValue(statement, 0, 1);
    if (rc != SQLITE_DONE) Error("prefs: could not read " + Quoted(key) + " in " + path.string() + ": " + ErrorText(rc));
    return std::nullopt;
  }

  template <typename T>
  std::optional<T> Get(std::string_view key) const {
    std::optional<Value> value = Get(key);
    if (T* typed = value ? std::get_if<T>(&*value) : nullptr) return std::move(*typed);
    return std::nullopt;
  }

  std::map<std::string, Value, std::less<>> All() const {
    std::map<std::string, Value, std::less<>> all;
    if (!c) {
      all = fileValues;
    } else {
      sqlite3_stmt* statement = c->list.get();
      ResetOnExit reset(statement);
      SetWait(kReadWait);
      int rc;
      while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (sqlite3_column_type(statement, 0) != SQLITE_TEXT) continue;
        if (auto value = ReadValue(statement, 1, 2)) all.emplace(ColumnText(statement, 0), std::move(*value));
      }
      SetWait(milliseconds(0));
      if (rc != SQLITE_DONE) Error("prefs: could not list " + path.string() + ": " + ErrorText(rc));
    }
    for (const auto& [key, value] : unsaved) {
      if (value) all.insert_or_assign(key, *value);
      else all.erase(key);
    }
    return all;
  }

  // ---- writing

  // One key, as its own autocommit statement: on disk (in the log) when it returns OK.
  int WriteOne(std::string_view key, const std::optional<Value>& value) {
    sqlite3_stmt* statement = value ? c->upsert.get() : c->remove.get();
    ResetOnExit reset(statement);
    int rc = BindText(statement, 1, key);
    if (value && rc == SQLITE_OK) {
      rc = sqlite3_bind_int(statement, 2, static_cast<int>(value->index()));
      if (rc == SQLITE_OK) {
        if (const int* i = std::get_if<int>(&*value)) rc = sqlite3_bind_int(statement, 3, *i);
        else if (const float* f = std::get_if<float>(&*value)) rc = sqlite3_bind_double(statement, 3, static_cast<double>(*f));
        else rc = BindText(statement, 3, std::get<std::string>(*value));
      }
    }
    if (rc == SQLITE_OK) rc = sqlite3_step(statement);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  // Every unsaved key in one transaction: all of them reach the file, or none.
  int WriteUnsaved(std::string& why) {
    sqlite3* db = c->db.get();
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (auto it = unsaved.begin(); rc == SQLITE_OK && it != unsaved.end(); ++it) rc = WriteOne(it->first, it->second);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return rc;
    why = ErrorText(rc);  // before the rollback clears it
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
  }

  void Write(std::string_view key, std::optional<Value> value) {
    if (c && unsaved.empty()) {
      int rc = WriteOne(key, value);
      if (rc == SQLITE_OK) return host::FilesChanged();
      const std::string why = ErrorText(rc);
      unsaved.insert_or_assign(std::string(key), std::move(value));
      return Failed(why, IsBusy(rc), false);
    }
    unsaved.insert_or_assign(std::string(key), std::move(value));
    if (Now() >= nextTry) TryUnsaved(milliseconds(0), false);
    else NameUnsaved(false);
  }

  // Writes what waits in memory; `wait` for a busy file. `force`: name the keys now even
  // while a busy file is still within its quiet window.
  bool TryUnsaved(milliseconds wait, bool force) {
    if (unsaved.empty()) return true;
    if (!c && !Attach(wait, false)) {
      Failed(lastError, lastBusy, force);
      return false;
    }
    SetWait(wait);
    std::string why;
    const int rc = WriteUnsaved(why);
    SetWait(milliseconds(0));
    if (rc != SQLITE_OK) {
      Failed(why, IsBusy(rc), force);
      return false;
    }
    host::FilesChanged();
    if (!reported.empty()) {
      Info("prefs: wrote " + CountOf(unsaved.size(), "change", "changes") + " kept in memory to " + path.string());
    }
    unsaved.clear();
    reported.clear();
    failing = false;
    lastError.clear();
    return true;
  }

  void Failed(const std::string& why, bool busy, bool force) {
    const TimePoint now = Now();
    if (!failing) failing = true, failingSince = now;
    lastError = why;
    lastBusy = busy;
    nextTry = now + (!c ? kReopenRetry : busy ? kBusyRetry : kRetry);
    NameUnsaved(force);
  }

  // One line for each key that waits and has not been named since the last success.
  void NameUnsaved(bool force) {
    // Another writer usually lets go within milliseconds: stay quiet for a while.
    if (lastBusy && !force && Now() - failingSince < kBusyWindow) return;
    for (const auto& [key, value] : unsaved) {
      if (!reported.insert(key).second) continue;
      Error("prefs: could not " + std::string(value ? "save " : "delete ") + Quoted(key) + " in " + path.string() +
            " (" + lastError + "); kept in memory, to be written when the file can be written");
    }
  }

  void Close() {
    if (unsaved.empty() || TryUnsaved(kCloseWait, false)) return;
    std::string keys;
    for (const auto& [key, value] : unsaved) keys += (keys.empty() ? "" : ", ") + Quoted(key);
    Error("prefs: could not write " + CountOf(unsaved.size(), "change", "changes") + " to " + path.string() + " (" +
          lastError + ") before closing; lost: " + keys);
  }
};

SqlitePrefStore::SqlitePrefStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SqlitePrefStore::~SqlitePrefStore() {
  impl_->Close();
  Checkpoint();
}

std::unique_ptr<SqlitePrefStore> SqlitePrefStore::Open(const std::filesystem::path& path, Options options) {
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->options = std::move(options);
  impl->Attach(impl->options.openWait, true);
  return std::unique_ptr<SqlitePrefStore>(new SqlitePrefStore(std::move(impl)));
}

std::unique_ptr<SqlitePrefStore> SqlitePrefStore::Open(const std::filesystem::path& path, ErrorSink onError) {
  Options options;
  options.onError = std::move(onError);
  return Open(path, std::move(options));
}

std::optional<int> SqlitePrefStore::GetInt(std::string_view key) const { return impl_->Get<int>(key); }

std::optional<float> SqlitePrefStore::GetFloat(std::string_view key) const { return impl_->Get<float>(key); }

std::optional<std::string> SqlitePrefStore::GetString(std::string_view key) const {
  return impl_->Get<std::string>(key);
}

bool SqlitePrefStore::HasKey(std::string_view key) const { return impl_->Get(key).has_value(); }

void SqlitePrefStore::SetInt(std::string_view key, int value) { impl_->Write(key, Value(std::in_place_index<0>, value)); }

void SqlitePrefStore::SetFloat(std::string_view key, float value) {
  impl_->Write(key, Value(std::in_place_index<1>, value));
}

void SqlitePrefStore::SetString(std::string_view key, std::string_view value) {
  impl_->Write(key, Value(std::in_place_index<2>, std::string(value)));
}

void SqlitePrefStore::Delete(std::string_view key) { impl_->Write(key, std::nullopt); }

std::vector<PrefEntry> SqlitePrefStore::List() const {
  std::vector<PrefEntry> entries;
  for (const auto& [key, value] : impl_->All())
    entries.push_back({key, static_cast<PrefType>(value.index()), prefs_internal::PrintValue(value)});
  return entries;
}

void SqlitePrefStore::Checkpoint() {
  // A moment to spare: what waits in memory gets a try first.
  impl_->TryUnsaved(milliseconds(0), false);
  if (!impl_->c) return;
  sqlite3* db = impl_->c->db.get();
  int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (rc != SQLITE_OK && !IsBusy(rc)) {
    impl_->Error("prefs: could not fold the log into " + impl_->path.string() + ": " + sqlite3_errmsg(db));
  }
}

void SqlitePrefStore::WritePending() {
  if (impl_->unsaved.empty() || impl_->Now() < impl_->nextTry) return;
  impl_->TryUnsaved(milliseconds(0), false);
}

size_t SqlitePrefStore::unsavedCount() const { return impl_->unsaved.size(); }

bool SqlitePrefStore::Flush(milliseconds wait) { return impl_->TryUnsaved(wait, true); }

bool SqlitePrefStore::attached() const { return impl_->c.has_value(); }

bool SqlitePrefStore::valuesKnown() const { return impl_->valuesKnown; }

const std::string& SqlitePrefStore::lastError() const { return impl_->lastError; }

const std::filesystem::path& SqlitePrefStore::path() const { return impl_->path; }

}  // namespace platform
