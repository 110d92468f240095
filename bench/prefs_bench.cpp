// Cost of one preference write and read on the SQLite store, in a fresh temp folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/prefs/pref_store.h"

namespace {

class TempStore {
 public:
  TempStore() {
    std::string pattern = (std::filesystem::temp_directory_path() / "somersault-prefs-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    store_ = platform::SqlitePrefStore::Open(dir_ / "prefs.sqlite3", [this](std::string_view message) {
      errors_ = true;
      error_ = message;
    });
  }
  ~TempStore() {
    store_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempStore(const TempStore&) = delete;
  TempStore& operator=(const TempStore&) = delete;

  platform::SqlitePrefStore* store() { return store_.get(); }
  // Marks the run as failed if the store reported anything.
  bool Check(benchmark::State& state) {
    if (store_ == nullptr || errors_) state.SkipWithError(error_.empty() ? "store did not open" : error_.c_str());
    return store_ != nullptr && !errors_;
  }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<platform::SqlitePrefStore> store_;
  bool errors_ = false;
  std::string error_;
};

// Includes the rare fold-in of the log past its size cap, as a long session would see it.
void BM_SqliteSetInt(benchmark::State& state) {
  TempStore temp;
  if (!temp.Check(state)) return;
  platform::SqlitePrefStore& store = *temp.store();
  int value = 0;
  for (auto _ : state) store.SetInt("best score", ++value);
  temp.Check(state);
}
BENCHMARK(BM_SqliteSetInt)->Unit(benchmark::kMicrosecond);

void BM_SqliteGetInt(benchmark::State& state) {
  TempStore temp;
  if (!temp.Check(state)) return;
  platform::SqlitePrefStore& store = *temp.store();
  for (int i = 0; i < 100; ++i) store.SetInt("key " + std::to_string(i), i);
  for (auto _ : state) benchmark::DoNotOptimize(store.GetInt("key 42"));
  temp.Check(state);
}
BENCHMARK(BM_SqliteGetInt)->Unit(benchmark::kMicrosecond);

// What a pause costs after a round's worth of writes.
void BM_SqliteCheckpointAfter20Writes(benchmark::State& state) {
  TempStore temp;
  if (!temp.Check(state)) return;
  platform::SqlitePrefStore& store = *temp.store();
  int value = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 20; ++i) store.SetInt("key " + std::to_string(i), ++value);
    state.ResumeTiming();
    store.Checkpoint();
  }
  temp.Check(state);
}
BENCHMARK(BM_SqliteCheckpointAfter20Writes)->Unit(benchmark::kMicrosecond);

}  // namespace
