// The record grid's work over a case listing of 10^6 cases (the case-listing calculation over a synthetic registry
// generated once into $TMPDIR), each beside a baseline measured in the same run:
//   BM_PlainCopy      the baseline of saving: the listing's file copied with read(2) and write(2) in pieces of
//                     32,648 bytes;
//   BM_SaveListing    the listing saved as a case-listing table file (session, structure, records copied) into a
//                     file beside the target that then replaces it; "x_plain_copy" is its time over the baseline's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "bench/bench_timing.h"
#include "bench/generated_registry.h"
#include "engine/calc/case_calc.h"
#include "engine/calc/case_list_header.h"
#include "engine/calc/case_list_writer.h"
#include "engine/session/session.h"
#include "library/core/qm_progress.h"
#include "library/drivers/cbf_file.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"

namespace {

constexpr int32_t kCases = 1'000'000;

namespace registry = synthetic_registry;

const bench_registry::GeneratedDatabase& Database() {
  static const bench_registry::GeneratedDatabase database(kCases, 20240612);
  return database;
}

TSessionVar Variable(registry::CaseField field) {
  TSessionVar variable(registry::CaseFieldName(field), TSessionVar::kColumn, 255, TSessionVar::kNotSpecial);
  variable.SetName(registry::CaseFieldName(field));
  variable.AddFormat("all", "0-255", nullptr);
  return variable;
}

// The listing of every case, made once.
const std::string& Listing() {
  static const std::string path = [] {
    const bench_registry::GeneratedDatabase& database = Database();
    TSession session(8);
    for (const std::string& file : database.CaseFiles()) {
      session.AddFile(TVellFile::kCase, file.c_str());
    }
    session.AddFile(TVellFile::kCaseHeader, database.File(registry::kCaseHeader).c_str());
    for (const registry::CaseField field : {registry::kPatientId, registry::kYearOfDiagnosis,
                                            registry::kAgeAtDiagnosis, registry::kSex, registry::kPrimarySite,
                                            registry::kStage}) {
      session.AddVariable(Variable(field));
    }
    // The calculation writes the table without a session; the grid's file has one.
    const std::string table = database.Scratch("grid-listing.tmp");
    std::filesystem::remove(table);
    TCaseCalc calc(&session, nullptr);
    calc.Calculate(table.c_str());
    QmIO stream(table.c_str(), QM_IO_READ);
    QmIniFile descriptor;
    descriptor.ReadBinary(stream);
    CBFFile file;
    file.Open(stream.Tell(), table.c_str(), QM_IO_READ, &descriptor);
    const std::string listing = database.Scratch("grid-listing.vlm");
    TCaseListWriter writer(listing.c_str());
    writer.Write(file, session, QmDefaultProgress);
    writer.Commit();
    return listing;
  }();
  return path;
}

double theCopySeconds = 0;

void BM_PlainCopy(benchmark::State& state) {
  const std::string& listing = Listing();
  const std::string target = Database().Scratch("grid-copy.vlm");
  std::vector<char> piece(TCaseListWriter::kCopyPiece);
  theCopySeconds = bench_timing::TimeIterations(state, kCases, [&] {
    const int source = ::open(listing.c_str(), O_RDONLY);
    const int copy = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (ssize_t got; (got = ::read(source, piece.data(), piece.size())) > 0;) {
      if (::write(copy, piece.data(), static_cast<size_t>(got)) != got) {
        state.SkipWithError("the copy could not be written");
      }
    }
    ::close(copy);
    ::close(source);
  });
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->MinTime(2.0);

void BM_SaveListing(benchmark::State& state) {
  TSession session;
  CBFFile file;
  if (ReadCaseListMatrixHeader(Listing().c_str(), session, file) != kCaseListOpened ||
      file.GetNumRecords() != kCases) {
    state.SkipWithError("the listing does not hold every case");
    return;
  }
  const std::string target = Database().Scratch("grid-saved.vlm");
  const double seconds = bench_timing::TimeIterations(state, kCases, [&] {
    TCaseListWriter writer(target.c_str());
    writer.Write(file, session, QmDefaultProgress);
    writer.Commit();
  });
  state.counters["x_plain_copy"] = seconds / theCopySeconds;
}
BENCHMARK(BM_SaveListing)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->MinTime(2.0);

}  // namespace
