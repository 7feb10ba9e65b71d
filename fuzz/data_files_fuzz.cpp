// The data files a calculation opens itself, under a whole calculation as run-session makes it: a small synthetic
// registry database (made once, with its sample referent-rate table) whose case, population, standard-population,
// summary, expected-rate or referent-rate records, or whose descriptors, the input changes, then the sample session
// that reads that file (for the summary file the crude-rates sample made to read the summary set: Use Summary Files,
// no standard selections), set up from the database and made into the copy that runs as run-session --data makes
// it, and calculated. The first byte picks the file (and its session). For a data file the rest are replacements,
// each a 32-bit record number (taken modulo the records) and that record's bytes; a short last one replaces the start
// of its record. For a descriptor the rest is an ini document whose keys are set into it. A calculation that ends with
// its own result code, or a library refusal, has refused the files; one that finishes leaves a result that reads, whose
// cells are written.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "apps/run_session/local_run_copy.h"
#include "apps/run_session/session_calculation.h"
#include "apps/run_session/session_result.h"
#include "engine/calc/case_list_header.h"
#include "engine/prerun/pre_run_checks.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/sample_registry.h"
#include "library/core/qm_memory_stream.h"
#include "library/drivers/cbf_file.h"
#include "library/io/qm_io.h"

namespace {

using orbalux_fuzz::Accepts;

// The most records one input replaces.
constexpr size_t kMostReplacements = 8;

// The crude-rates sample, and the name of that sample made to read the summary set.
constexpr const char* kCrudeRates = "crude-rates.vi";
constexpr const char* kSummarySession = "summary";

// A file of the database, the descriptor a data file shares with another (or none), and the sample session that
// reads it.
struct DataFile {
  const char* name;
  const char* descriptor;
  const char* session;
};
constexpr DataFile kFiles[] = {
    {"cases1.cbf", nullptr, "crude-rates.vi"},
    {"cases1.cbf", nullptr, "survival-relative.vs"},
    {"cases2.cbf", "cases1.qds", "prevalence.vp"},
    {"populations.cbf", nullptr, "age-adjusted-trends.vi"},
    {"expected_rates.cbf", nullptr, "survival-relative.vs"},
    {"expected_rates.cbf", nullptr, "prevalence.vp"},
    {"DB1000/DBID.1000.rrb", nullptr, "mpsir.vm"},
    {"cases1.cbf", nullptr, "mpsir.vm"},
    {"stdpop_2000.cbf", nullptr, "age-adjusted-trends.vi"},
    {"stdpop_2000.cbf", nullptr, "prevalence.vp"},
    {"summary1.cbf", nullptr, kSummarySession},
    {"cases1.qds", nullptr, "crude-rates.vi"},
    {"cases1.qds", nullptr, "survival-relative.vs"},
    {"populations.qds", nullptr, "age-adjusted-trends.vi"},
    {"stdpop_2000.qds", nullptr, "age-adjusted-trends.vi"},
    {"expected_rates.qds", nullptr, "survival-relative.vs"},
    {"summary1.qds", nullptr, kSummarySession},
};

TSession Sample(const char* name) {
  const bool summary = std::string_view(name) == kSummarySession;
  for (const sample_sessions::SampleSession& sample : orbalux_fuzz::TheSampleRegistry().samples) {
    if (sample.fileName == (summary ? kCrudeRates : name)) {
      TSession session = sample.session;
      if (summary) {
        session.SetParameter(session_parameters::kUseSummaryFiles, 1);
        session.SetParameter(session_parameters::kGeneralStandardSelections, 0);
        session.SetParameter(rate_parameters::kStdSelectionMalignant, 0);
      }
      return session;
    }
  }
  orbalux_fuzz::Fail(std::string("no sample session ") + name);
}

// Where the records of a data file start and how long each is: a table file's behind its session, a data file's
// from its start.
struct Records {
  int64_t offset = 0;
  int64_t length = 0;
  int64_t count = 0;
};

Records RecordsOf(const std::filesystem::path& path, const char* descriptor) {
  if (path.extension() != ".rrb") {
    const std::string shared = descriptor != nullptr ? (path.parent_path() / descriptor).string() : std::string();
    CBFFile file(path.c_str(), QM_IO_READ, nullptr, descriptor != nullptr ? shared.c_str() : nullptr);
    return {file.GetOffset(), file.GetRecordLength(), file.GetNumRecords()};
  }
  CBFFile file;
  TSession session;
  if (ReadCaseListMatrixHeader(path.c_str(), session, file) != kCaseListOpened) {
    orbalux_fuzz::Fail("the referent-rate table does not open");
  }
  return {file.GetOffset(), file.GetRecordLength(), file.GetNumRecords()};
}

// A copy of the database whose files are links to the fixed ones, but the one named, which is a copy of its own
// with the input's changes in it.
std::string DamagedDatabase(const DataFile& data, std::string_view changes) {
  const std::filesystem::path folder = orbalux_fuzz::RegistryWithOwnFile(data.name);
  const std::filesystem::path damaged = folder / data.name;
  if (damaged.extension() == ".qds") {
    orbalux_fuzz::SetIniKeys(damaged, changes);
    return folder.string();
  }
  const Records records = RecordsOf(damaged, data.descriptor);
  if (records.length < 1 || records.count < 1) {
    orbalux_fuzz::Fail("the data file holds no records");
  }
  std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
  for (size_t n = 0; n < kMostReplacements && changes.size() > 4; ++n) {
    const int64_t record = orbalux_fuzz::LittleEndianAt(changes, 0) % records.count;
    const std::string_view bytes = changes.substr(4, static_cast<size_t>(records.length));
    file.seekp(records.offset + record * records.length);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    changes.remove_prefix(4 + bytes.size());
  }
  return folder.string();
}

}  // namespace

ORBALUX_FUZZ_TARGET(data_files) {
  // Made on the first input, which the fuzz program gives before it times any.
  orbalux_fuzz::TheSampleRegistry();
  if (input.empty()) {
    return;
  }
  const DataFile& data = kFiles[static_cast<unsigned char>(input.front()) % std::size(kFiles)];
  TSession session = Sample(data.session);
  std::string database;
  std::unique_ptr<run_session::SessionCalculation> calculation;
  if (!Accepts([&] {
        database = DamagedDatabase(data, input.substr(1));
        TUnwatchedAnswers answers;
        run_session::MakeLocalRunCopy(session, database, answers);
        calculation = run_session::MakeSessionCalculation(session, false);
      })) {
    return;
  }
  const std::string output = (orbalux_fuzz::ScratchFolder() / "output").string();
  int32_t code = 0;
  if (!Accepts([&] { code = calculation->Calculate(output.c_str()); }) || code != 0) {
    return;
  }
  const std::unique_ptr<run_session::SessionResult> result = run_session::ReadSessionResult(output.c_str(), session);
  result->FirstPageText(session);
  QmMemoryStream cells;
  result->WriteCellLines(cells);
}
