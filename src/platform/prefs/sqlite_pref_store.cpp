#include <sqlite3.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <utility>

#include "platform/prefs/pref_store.h"
#include "platform/prefs/prefs_internal.h"

namespace platform {

namespace {

// A blocked write (another copy of the game holding the file) waits this long, then fails.
constexpr int kBusyTimeoutMs = 200;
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

// Keys go into one-line messages: control characters escaped, long keys cut.
std::string Quoted(std::string_view key) {
  constexpr size_t kMaxShown = 80;
  std::string out = "\"";
  for (size_t i = 0; i < key.size() && i < kMaxShown; ++i) {
    unsigned char c = static_cast<unsigned char>(key[i]);
    if (c < 0x20 || c == 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (key.size() > kMaxShown) out += "...";
  out += "\"";
  return out;
}

struct OpenFailure {
  std::string what;
  bool locked = false;  // the file is healthy but held by someone else
};

struct Connection {
  DbHandle db;  // first, so it closes after the statements are finalized
  Statement get, upsert, remove, list;
  std::string warning;  // reported, but the store is usable
};

class Opener {
 public:
  explicit Opener(const std::filesystem::path& path) : path_(path) {}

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
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // Until the file has passed its checks, closing must not fold a log into it: a damaged
    // file is kept byte for byte.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    bool hasTable = false;
    if (!CheckSchema(hasTable) || !CheckIntegrity() || (hasTable && !CheckRows(c.warning))) return std::nullopt;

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
    int primary = rc & 0xff;
    failure_.locked = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    return false;
  }

  bool Fail(std::string what) {
    failure_.what = std::move(what);
    failure_.locked = false;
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
  sqlite3* db_ = nullptr;
  OpenFailure failure_;
};

}  // namespace

struct SqlitePrefStore::Impl {
  std::filesystem::path path;
  ErrorSink onError;
  Connection c;

  void Report(const std::string& message) const {
    if (onError) onError(message);
  }

  void ReportFailure(const char* action, std::string_view key, int rc) const {
    sqlite3* db = c.db.get();
    Report("prefs: could not " + std::string(action) + " " + Quoted(key) + " in " + path.string() + ": " +
           (sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
  }

  // Only a value stored as T.
  template <typename T>
  std::optional<T> Get(std::string_view key) const {
    std::optional<Value> value = Get(key);
    if (T* typed = value ? std::get_if<T>(&*value) : nullptr) return std::move(*typed);
    return std::nullopt;
  }

  std::optional<Value> Get(std::string_view key) const {
    sqlite3_stmt* statement = c.get.get();
    ResetOnExit reset(statement);
    int rc = BindText(statement, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) return ReadValue(statement, 0, 1);
    if (rc != SQLITE_DONE) ReportFailure("read", key, rc);
    return std::nullopt;
  }

  // Each write is its own autocommit statement: on disk (in the log) when this returns.
  void Set(std::string_view key, PrefType type, const auto& bindValue) {
    sqlite3_stmt* statement = c.upsert.get();
    ResetOnExit reset(statement);
    int rc = BindText(statement, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(statement, 2, static_cast<int>(type));
    if (rc == SQLITE_OK) rc = bindValue(statement, 3);
    if (rc == SQLITE_OK) rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE) ReportFailure("save", key, rc);
  }
};

SqlitePrefStore::SqlitePrefStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SqlitePrefStore::~SqlitePrefStore() { Checkpoint(); }

std::unique_ptr<SqlitePrefStore> SqlitePrefStore::Open(const std::filesystem::path& path, ErrorSink onError) {
  auto report = [&](const std::string& message) {
    if (onError) onError(message);
  };
  const std::string name = path.string();
  std::error_code ec;
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
      report("prefs: could not create the folder " + path.parent_path().string() + " for " + name + ": " +
             ec.message());
      return nullptr;
    }
  }
  const bool existed = prefs_internal::PathTaken(path);

  auto make = [&](Connection c) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->onError = std::move(onError);
    impl->c = std::move(c);
    return std::unique_ptr<SqlitePrefStore>(new SqlitePrefStore(std::move(impl)));
  };

  Opener firstTry(path);
  if (auto c = firstTry.Run()) {
    if (!c->warning.empty()) report("prefs: " + name + ": " + c->warning);
    return make(std::move(*c));
  }
  const OpenFailure& first = firstTry.failure();
  if (first.locked) {
    report("prefs: " + name + " is locked by another process (" + first.what + "); left it alone");
    return nullptr;
  }
  if (!existed) {
    report("prefs: could not create the store " + name + ": " + first.what);
    return nullptr;
  }

  // The log goes along: it may hold the last writes, and left here it would be taken for the
  // fresh store's own.
  const std::filesystem::path aside = prefs_internal::DamagedPathFor(path, std::chrono::system_clock::now());
  const std::string problem = "prefs: " + name + " could not be read as the preference store (" + first.what + ")";
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string from = name + suffix;
    if (!prefs_internal::PathTaken(from)) continue;
    std::filesystem::rename(from, aside.string() + suffix, ec);
    if (ec) {
      report(problem + " and could not be moved to " + aside.string() + suffix + ": " + ec.message());
      return nullptr;
    }
  }

  Opener freshTry(path);
  auto c = freshTry.Run();
  if (!c) {
    report(problem + "; moved it to " + aside.string() + " but could not create a fresh store: " +
           freshTry.failure().what);
    return nullptr;
  }
  report(problem + "; moved it to " + aside.string() + " and started a fresh store" +
         (c->warning.empty() ? "" : "; " + c->warning));
  return make(std::move(*c));
}

std::optional<int> SqlitePrefStore::GetInt(std::string_view key) const { return impl_->Get<int>(key); }

std::optional<float> SqlitePrefStore::GetFloat(std::string_view key) const { return impl_->Get<float>(key); }

std::optional<std::string> SqlitePrefStore::GetString(std::string_view key) const {
  return impl_->Get<std::string>(key);
}

bool SqlitePrefStore::HasKey(std::string_view key) const { return impl_->Get(key).has_value(); }

void SqlitePrefStore::SetInt(std::string_view key, int value) {
  impl_->Set(key, PrefType::Int,
             [value](sqlite3_stmt* statement, int index) { return sqlite3_bind_int(statement, index, value); });
}

void SqlitePrefStore::SetFloat(std::string_view key, float value) {
  impl_->Set(key, PrefType::Float, [value](sqlite3_stmt* statement, int index) {
    return sqlite3_bind_double(statement, index, static_cast<double>(value));
  });
}

void SqlitePrefStore::SetString(std::string_view key, std::string_view value) {
  impl_->Set(key, PrefType::String,
             [value](sqlite3_stmt* statement, int index) { return BindText(statement, index, value); });
}

void SqlitePrefStore::Delete(std::string_view key) {
  sqlite3_stmt* statement = impl_->c.remove.get();
  ResetOnExit reset(statement);
  int rc = BindText(statement, 1, key);
  if (rc == SQLITE_OK) rc = sqlite3_step(statement);
  if (rc != SQLITE_DONE) impl_->ReportFailure("delete", key, rc);
}

std::vector<PrefEntry> SqlitePrefStore::List() const {
  std::vector<PrefEntry> entries;
  sqlite3_stmt* statement = impl_->c.list.get();
  ResetOnExit reset(statement);
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    if (sqlite3_column_type(statement, 0) != SQLITE_TEXT) continue;
    auto value = ReadValue(statement, 1, 2);
    if (!value) continue;
    entries.push_back({ColumnText(statement, 0), static_cast<PrefType>(value->index()),
                       prefs_internal::PrintValue(*value)});
  }
  if (rc != SQLITE_DONE) impl_->Report("prefs: could not list " + impl_->path.string() + ": " +
                                       sqlite3_errmsg(impl_->c.db.get()));
  return entries;
}

void SqlitePrefStore::Checkpoint() {
  int rc = sqlite3_wal_checkpoint_v2(impl_->c.db.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY) {
    impl_->Report("prefs: could not fold the log into " + impl_->path.string() + ": " +
                  sqlite3_errmsg(impl_->c.db.get()));
  }
}

const std::filesystem::path& SqlitePrefStore::path() const { return impl_->path; }

}  // namespace platform
