// What sealing and the store's bookkeeping cost on top of SQLite: secure and plain Set
// and Get beside bare INSERT OR REPLACE and SELECT on a table of the same shape, with the
// same durability settings (WAL, synchronous=NORMAL, one commit per write). Printed at
// the end as ratios of one run, so the figures compare on any machine.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/store/profile_stores.h"
#include "tests/services/temp_dir.h"

namespace trelvona {
namespace {

constexpr int kKeys = 64;  // about the number of keys a garage visit touches

using BenchDirectory = testing::TempDir;

std::vector<std::string> Keys() {
  std::vector<std::string> keys;
  for (int i = 0; i < kKeys; ++i) keys.push_back("PassatColor" + std::to_string(i) + "Wheel");
  return keys;
}

std::unique_ptr<ProfileStores> OpenStores(const std::string& dir) {
  auto opened = ProfileStores::Open(dir);
  if (!opened.stores) {
    std::fprintf(stderr, "%s\n", opened.error->c_str());
    std::exit(1);
  }
  return std::move(opened.stores);
}

template <bool kSecure>
void StoreSet(benchmark::State& state) {
  BenchDirectory dir;
  auto stores = OpenStores(dir.path());
  std::vector<std::string> keys = Keys();
  int i = 0;
  for (auto _ : state) {
    const std::string& key = keys[static_cast<size_t>(i % kKeys)];
    if constexpr (kSecure) {
      stores->secure().SetInt(key, i);
    } else {
      stores->plain().SetInt(key, i);
    }
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

template <bool kSecure>
void StoreGet(benchmark::State& state) {
  BenchDirectory dir;
  auto stores = OpenStores(dir.path());
  std::vector<std::string> keys = Keys();
  for (int k = 0; k < kKeys; ++k) {
    if constexpr (kSecure) {
      stores->secure().SetInt(keys[static_cast<size_t>(k)], k);
    } else {
      stores->plain().SetInt(keys[static_cast<size_t>(k)], k);
    }
  }
  int i = 0;
  for (auto _ : state) {
    const std::string& key = keys[static_cast<size_t>(i++ % kKeys)];
    if constexpr (kSecure) {
      benchmark::DoNotOptimize(stores->secure().GetInt(key));
    } else {
      benchmark::DoNotOptimize(stores->plain().GetInt(key));
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// Bare SQLite with the store's settings and table shape, prepared statements reused.
class RawTable {
 public:
  explicit RawTable(const std::string& dir) {
    sqlite3_open((dir + "/raw.db").c_str(), &db_);
    sqlite3_exec(db_,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL)"
                 " WITHOUT ROWID",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO kv(key, type, value) VALUES(?1, 0, ?2)", -1, &insert_, nullptr);
    sqlite3_prepare_v2(db_, "SELECT type, value FROM kv WHERE key = ?1", -1, &select_, nullptr);
  }
  ~RawTable() {
    sqlite3_finalize(insert_);
    sqlite3_finalize(select_);
    sqlite3_close(db_);
  }
  void Insert(const std::string& key, int value) {
    sqlite3_bind_text(insert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(insert_, 2, value);
    sqlite3_step(insert_);
    sqlite3_reset(insert_);
  }
  int Select(const std::string& key) {
    sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int value = sqlite3_step(select_) == SQLITE_ROW ? sqlite3_column_int(select_, 1) : 0;
    sqlite3_reset(select_);
    return value;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
};

void SqliteInsertOrReplace(benchmark::State& state) {
  BenchDirectory dir;
  RawTable table(dir.path());
  std::vector<std::string> keys = Keys();
  int i = 0;
  for (auto _ : state) {
    table.Insert(keys[static_cast<size_t>(i % kKeys)], i);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

void SqliteSelect(benchmark::State& state) {
  BenchDirectory dir;
  RawTable table(dir.path());
  std::vector<std::string> keys = Keys();
  for (int k = 0; k < kKeys; ++k) table.Insert(keys[static_cast<size_t>(k)], k);
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(table.Select(keys[static_cast<size_t>(i++ % kKeys)]));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(SqliteInsertOrReplace)->UseRealTime();
BENCHMARK(StoreSet<false>)->Name("PlainSetInt")->UseRealTime();
BENCHMARK(StoreSet<true>)->Name("SecureSetInt")->UseRealTime();
BENCHMARK(SqliteSelect)->UseRealTime();
BENCHMARK(StoreGet<false>)->Name("PlainGetInt")->UseRealTime();
BENCHMARK(StoreGet<true>)->Name("SecureGetInt")->UseRealTime();

// The console report as usual, then each store operation against its bare SQLite twin.
// The repetitions of all six run interleaved in a random order, so a slow minute of the
// machine falls on every figure alike; a ratio is taken from the medians.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      auto it = run.counters.find("items_per_second");
      if (it != run.counters.end()) perSecond_[run.run_name.function_name].push_back(it->second.value);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf(
        "\nper second (median of %zu interleaved repetitions), and as a share of bare SQLite"
        " with the same durability:\n",
        perSecond_.empty() ? size_t{0} : perSecond_.begin()->second.size());
    Ratio("PlainSetInt", "SqliteInsertOrReplace");
    Ratio("SecureSetInt", "SqliteInsertOrReplace");
    Ratio("PlainGetInt", "SqliteSelect");
    Ratio("SecureGetInt", "SqliteSelect");
  }

 private:
  static double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  void Ratio(const std::string& name, const std::string& baseline) {
    if (!perSecond_.count(name) || !perSecond_.count(baseline)) return;
    double op = Median(perSecond_[name]), base = Median(perSecond_[baseline]);
    if (base <= 0) return;
    std::printf("  %-13s %12.0f/s   %5.2f x %s (%.0f/s)\n", name.c_str(), op, op / base, baseline.c_str(), base);
  }
  std::map<std::string, std::vector<double>> perSecond_;
};

}  // namespace
}  // namespace trelvona

int main(int argc, char** argv) {
  // Interleaved repetitions unless the command line asks for something else.
  std::vector<char*> args(argv, argv + argc);
  bool chosen = false;
  for (int i = 1; i < argc; ++i) chosen |= std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
  std::string repetitions = "--benchmark_repetitions=9", interleave = "--benchmark_enable_random_interleaving=true";
  if (!chosen) {
    args.push_back(repetitions.data());
    args.push_back(interleave.data());
  }
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  trelvona::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
