// Relating a selection from a main file to a linked file, both CBF data files of 10^6 records generated once into
// $TMPDIR, with 10^5 distinct linking keys shared by about ten records on each side:
//   BM_FieldWalk       the baseline: every record of both files read (GotoRecord) and its key field taken out;
//   BM_RelateOneField  main -> link over KEY, from every main record or from one in ten;
//   BM_RelateTwoFields the same over the pair (A, B), whose combinations are the same 10^5 keys;
//   BM_WholeSetSteps   for scale: the three whole-file set steps (clear, add, remove) per distinct key with which
//                      relating over several fields intersected sets, for 10^4 keys (a relate has ten times as many).
// The linking fields' indexes are loaded before timing starts. Each relate reports "x_walk", its time over the walk's.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "bench/scratch_folder.h"
#include "library/core/qm_progress.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_file_record.h"
#include "library/files/qm_flag_type.h"
#include "library/files/qm_index.h"
#include "library/formats/qm_filter.h"
#include "library/io/qm_io_interface.h"
#include "library/search/qm_relate.h"
#include "library/search/qm_relate_tree.h"
#include "library/startup/qm_library.h"

namespace {

const int32_t kRecords = bench_size::Scaled(1'000'000, 10'000);
const int32_t kKeys = bench_size::Scaled(100'000, 1'000);
constexpr int32_t kKeysOfA = 317;
enum Field : uint16_t { kKey, kA, kB };

// The two generated files, made on first use and removed at exit.
class BenchFiles {
 public:
  BenchFiles() {
    QmInitializeLibrary();
    folder_ = bench_scratch::MakeFolder("relate");
    Generate("main", 12345);
    Generate("link", 54321);
  }
  ~BenchFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::string DataPath(const char* name) const { return folder_ + "/" + name + ".cbf"; }

 private:
  // Key k of record n is drawn at random; A and B split it in two.
  void Generate(const char* name, uint32_t seed) {
    QmFieldList fields;
    for (const auto& [field, type] : {std::tuple{"KEY", 'N'}, std::tuple{"A", 'U'}, std::tuple{"B", 'U'}}) {
      auto description = std::make_unique<CBFField>();
      description->SetName(field, nullptr, nullptr, -1);
      description->SetType(type);
      description->SetIndexCount(1);
      if (type == 'U') {
        description->SetNumberOfBits(16);
      }
      fields.push_back(description.release());
    }
    const std::string base = folder_ + "/" + name;
    CBFFile creator;
    creator.PackFields(fields);
    creator.Create(base.c_str(), fields, 0, false);
    {
      CBFFile file(DataPath(name).c_str(), QM_IO_READ | QM_IO_WRITE);
      std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
      uint32_t state = seed;
      for (int32_t n = 1; n <= kRecords; ++n) {
        state = state * 1103515245u + 12345u;
        const auto key = static_cast<int32_t>((state >> 8) % kKeys);
        record->PutNumber(kKey, key);
        record->PutUnsignedShort(kA, static_cast<uint16_t>(key / kKeysOfA));
        record->PutUnsignedShort(kB, static_cast<uint16_t>(key % kKeysOfA));
        file.DataAppend(*record);
      }
    }
    // Built once and written with their inverse maps when the file closes.
    CBFFile file(DataPath(name).c_str(), QM_IO_READ);
    for (const uint16_t field : {kKey, kA, kB}) {
      file.GetIndex(field);
    }
  }

  std::string folder_;
};

BenchFiles& TheFiles() {
  static BenchFiles files;
  return files;
}

double& WalkSeconds() {
  static double seconds = 0;
  return seconds;
}

void BM_FieldWalk(benchmark::State& state) {
  CBFFile main(TheFiles().DataPath("main").c_str(), QM_IO_READ);
  CBFFile link(TheFiles().DataPath("link").c_str(), QM_IO_READ);
  const std::unique_ptr<QmFileRecord> record = main.GetNewRecord();
  std::vector<char> value(static_cast<size_t>(QmRawValueSize(main.FieldGetInfo(kKey))));
  WalkSeconds() = bench_timing::TimeIterations(state, 2 * int64_t{kRecords}, [&] {
    for (CBFFile* file : {&main, &link}) {
      for (int32_t r = 1; r <= kRecords; ++r) {
        file->GotoRecord(r, record.get());
        record->GetField(kKey, value.data(), static_cast<uint32_t>(value.size()));
      }
    }
    benchmark::DoNotOptimize(value.data());
  });
}

// Relates from every main record (range(0) = 1) or from one in ten (10) over the linking fields.
void Relate(benchmark::State& state, const std::vector<const char*>& linkingFields) {
  CBFFile main(TheFiles().DataPath("main").c_str(), QM_IO_READ);
  CBFFile link(TheFiles().DataPath("link").c_str(), QM_IO_READ);
  QmRelateTree tree(main);
  auto node = std::make_unique<QmRelateNode>(&link);
  for (size_t i = 0; i < linkingFields.size(); ++i) {
    node->AddRelation(linkingFields[i], linkingFields[i], static_cast<int16_t>(i));
  }
  node->SetRelationType(3, true);
  tree.PutNode(main.GetFullPath(), std::move(node));
  QmSet from(kRecords, false);
  for (int32_t r = 1; r <= kRecords; r += static_cast<int32_t>(state.range(0))) {
    from.SelectRecord(r, true);
  }
  QmSet to(kRecords, false);
  QmRelate relate(tree);
  relate.Relate(main, link, &from, &to, 0, false, QmDefaultProgress);  // loads the indexes
  const double seconds = bench_timing::TimeIterations(state, kRecords, [&] {
    to.ClearAllRecords();
    relate.Relate(main, link, &from, &to, 0, false, QmDefaultProgress);
    benchmark::DoNotOptimize(to.GetNumInSet());
  });
  state.counters["selected"] = static_cast<double>(to.GetNumInSet());
  state.counters["x_walk"] = seconds / WalkSeconds();
}

void BM_RelateOneField(benchmark::State& state) {
  Relate(state, {"KEY"});
}

void BM_RelateTwoFields(benchmark::State& state) {
  Relate(state, {"A", "B"});
}

void BM_WholeSetSteps(benchmark::State& state) {
  QmSet selection(kRecords, true);
  QmSet match(kRecords, false);
  QmSet target(kRecords, false);
  const double seconds = bench_timing::TimeIterations(state, kKeys / 10, [&] {
    for (int32_t k = 0; k < kKeys / 10; ++k) {
      match.ClearAllRecords();
      match.SelectRecord(k + 1, true);
      target.OrSet(match);
      selection.RemoveSet(match);
    }
    benchmark::DoNotOptimize(target.GetNumInSet());
  });
  state.counters["x_walk"] = seconds / WalkSeconds();
}

void Arguments(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1)->Arg(10)->ArgName("every")->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));
}

BENCHMARK(BM_FieldWalk)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));
BENCHMARK(BM_RelateOneField)->Apply(Arguments);
BENCHMARK(BM_RelateTwoFields)->Apply(Arguments);
BENCHMARK(BM_WholeSetSteps)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(1));

}  // namespace
