// 10^4 appends to a CBF table of two fields (ID, NAME), each run on a new, empty table in $TMPDIR:
//   BM_OldStyleAppends  the appends through the table's own old-style transaction, each applied at once: the
//                       baseline;
//   BM_LoggedAppends    the same appends through a logged transaction, each written into the table's unbuffered
//                       ".qlg" log, then all applied by its Commit with an inverse file.
// The ratio of the two times is the price of the log.
//
// The first transaction of an opening for writing, started and rolled back, on a table whose log holds nothing
// (BM_FirstTransactionOfAnEmptyLog, the baseline) and on one whose log holds the 10^4 logged appends
// (BM_FirstTransactionOfAFullLog): the ratio is the price of the check of the log's blocks before its first new
// transaction, which walks the whole log.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "bench/bench_size.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_file_record.h"
#include "library/io/qm_io_interface.h"
#include "library/startup/qm_library.h"

namespace {

const auto kAppends = static_cast<uint32_t>(bench_size::Scaled(10'000, 100));

// A folder of its own in $TMPDIR, removed at the end.
class BenchFolder {
 public:
  BenchFolder() {
    QmInitializeLibrary();
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/orbalux-log-XXXXXX";
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    folder_ = mkdtemp(folder.data()) != nullptr ? folder.data() : "/tmp";
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    QmShutdownLibrary();
  }

  // A new, empty table of that name (its data, descriptor and log files removed first); returns the data file's path.
  std::string NewTable(const std::string& name = "cases") const {
    for (const char* extension : {".cbf", ".qds", ".qlg"}) {
      std::error_code ignored;
      std::filesystem::remove(folder_ + "/" + name + extension, ignored);
    }
    QmFieldList fields;
    for (const auto& [name, type, length] : {std::tuple{"ID", 'W', 0}, std::tuple{"NAME", 'A', 12}}) {
      auto field = std::make_unique<CBFField>();
      field->SetName(name, nullptr, nullptr, -1);
      field->SetType(type);
      field->SetLength(static_cast<int16_t>(length));
      fields.push_back(field.release());
    }
    CBFFile creator;
    creator.PackFields(fields);
    creator.Create((folder_ + "/" + name).c_str(), fields, 0, false);
    return folder_ + "/" + name + ".cbf";
  }

 private:
  std::string folder_;
};

BenchFolder& TheFolder() {
  static BenchFolder folder;
  return folder;
}

// The appends through the transaction that begin makes and end finishes, on the open table.
template <class Begin, class End>
void Append(CBFFile& table, Begin begin, End end) {
  std::unique_ptr<QmFileRecord> record = table.GetNewRecord();
  record->PutAlpha(1, "SURNAME");
  auto transaction = begin(table);
  for (uint32_t id = 1; id <= kAppends; ++id) {
    record->PutUnsignedLong(0, id);
    table.AppendRecord(*transaction, *record);
  }
  end(table, transaction);
}

std::unique_ptr<QmTransaction> StartLogged(CBFFile& table) {
  return table.StartTransaction(1, "benchmark");
}

void CommitLogged(CBFFile&, std::unique_ptr<QmTransaction>& transaction) {
  transaction->Commit();
  transaction.reset();
}

// Runs the appends through the transaction that begin makes and end finishes, on a new table per iteration.
template <class Begin, class End>
void RunAppends(benchmark::State& state, Begin begin, End end) {
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = TheFolder().NewTable();
    state.ResumeTiming();
    CBFFile table(path.c_str(), QM_IO_READ | QM_IO_WRITE);
    Append(table, begin, end);
    benchmark::DoNotOptimize(table.GetNumRecords());
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}

// Opens the table (made once, its log holding the logged appends when full) for writing and starts and rolls back a
// transaction, each iteration.
void RunFirstTransactions(benchmark::State& state, bool full) {
  const std::string name = full ? "full" : "empty";
  const std::string path = TheFolder().NewTable(name);
  {
    CBFFile table(path.c_str(), QM_IO_READ | QM_IO_WRITE);
    if (full) {
      Append(table, StartLogged, CommitLogged);
    }
  }
  for (auto _ : state) {
    CBFFile table(path.c_str(), QM_IO_READ | QM_IO_WRITE);
    StartLogged(table).reset();
  }
}

void BM_OldStyleAppends(benchmark::State& state) {
  RunAppends(
      state, [](CBFFile& table) { return table.BeginTransaction(true); },
      [](CBFFile& table, QmTransaction* transaction) { table.EndTransaction(*transaction); });
}
BENCHMARK(BM_OldStyleAppends)->Unit(benchmark::kMillisecond);

void BM_LoggedAppends(benchmark::State& state) {
  RunAppends(state, StartLogged, CommitLogged);
}
BENCHMARK(BM_LoggedAppends)->Unit(benchmark::kMillisecond);

void BM_FirstTransactionOfAnEmptyLog(benchmark::State& state) {
  RunFirstTransactions(state, false);
}
BENCHMARK(BM_FirstTransactionOfAnEmptyLog)->Unit(benchmark::kMillisecond);

void BM_FirstTransactionOfAFullLog(benchmark::State& state) {
  RunFirstTransactions(state, true);
}
BENCHMARK(BM_FirstTransactionOfAFullLog)->Unit(benchmark::kMillisecond);

}  // namespace
