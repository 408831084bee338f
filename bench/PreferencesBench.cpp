/*
 * Times a SQLite preference store on a file: integer writes, and reads of one integer and one
 * string. A benchmark function opens its own BenchProfile, which puts the store in a fresh
 * temporary directory, and skips with the store's message when opening gave no store. Key names
 * are built before the timed loop, so string building is not measured.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Log.h"
#include "platform/store/SqlitePreferences.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

// A profile in its own temporary directory, removed with it.
class BenchProfile {
 public:
  BenchProfile() {
    // The process id keeps two processes apart and the counter keeps profiles within one process
    // apart, since the library may call a benchmark function several times.
    static int counter = 0;
    dir_ = fs::temp_directory_path() / ("cw-prefs-bench-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::error_code ec;
    fs::remove_all(dir_, ec);
    log_.SetStderrLevel(LogLevel::Warning);
    auto result = SqlitePreferences::Open((dir_ / "profile.db").string(), log_);
    store_ = std::move(result.store);
    error_ = result.message;
  }
  ~BenchProfile() {
    // The store goes first, so that its database file is closed before the directory is deleted.
    store_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  BenchProfile(const BenchProfile&) = delete;
  BenchProfile& operator=(const BenchProfile&) = delete;

  SqlitePreferences* Store() { return store_.get(); }
  const std::string& Error() const { return error_; }

 private:
  fs::path dir_;
  Log log_;
  std::unique_ptr<SqlitePreferences> store_;
  std::string error_;
};

std::vector<std::string> Keys(int count) {
  std::vector<std::string> keys;
  for (int i = 0; i < count; ++i) keys.push_back("stat.key" + std::to_string(i));
  return keys;
}

// Every write is committed before it returns, so this is the rate the game can save at. Wall-clock time, since
// waiting on the file is part of a write's cost.
void BM_PreferencesCommittedWrite(benchmark::State& state) {
  BenchProfile profile;
  if (profile.Store() == nullptr) {
    state.SkipWithError(profile.Error().c_str());
    return;
  }
  const std::vector<std::string> keys = Keys(100);
  std::size_t next = 0;
  int value = 0;
  for (auto _ : state) {
    // The value rises on every write, so a key never gets the number it already holds: key0 gets
    // 1, then 101 after the index wraps from 99 to 0.
    profile.Store()->SetInt(keys[next], ++value);
    next = next + 1 == keys.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PreferencesCommittedWrite)->UseRealTime();

enum class ReadKind { Int, String };

void BM_PreferencesRead(benchmark::State& state, ReadKind kind) {
  BenchProfile profile;
  if (profile.Store() == nullptr) {
    state.SkipWithError(profile.Error().c_str());
    return;
  }
  const std::vector<std::string> keys = Keys(100);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    profile.Store()->SetInt(keys[i], static_cast<int>(i));
  }
  // Both timed reads look up keys that exist: stat.key42 holds 42 from the loop above, and this is
  // the string.
  profile.Store()->SetString("hero.name", "Wren the Pale");
  const SqlitePreferences& store = *profile.Store();
  if (kind == ReadKind::Int) {
    for (auto _ : state) benchmark::DoNotOptimize(store.GetInt("stat.key42"));
  } else {
    for (auto _ : state) benchmark::DoNotOptimize(store.GetString("hero.name"));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_PreferencesRead, int, ReadKind::Int);
BENCHMARK_CAPTURE(BM_PreferencesRead, string, ReadKind::String);

}  // namespace
}  // namespace cw
