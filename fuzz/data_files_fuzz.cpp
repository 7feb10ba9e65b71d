// The data files a calculation opens itself, under a whole calculation as run-session makes it: a small synthetic
// registry database (made once, with its sample referent-rate table) whose case, population, expected-rate or
// referent-rate records the input replaces, then the sample session that reads that file, set up from the database,
// prepared and calculated. The first byte picks the file (and its session), the rest are replacements, each a
// 32-bit record number (taken modulo the records) and that record's bytes; a short last one replaces the start of
// its record. A calculation that ends with its own result code, or a library refusal, has refused the files; one that
// finishes leaves a result that reads, whose cells are written.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "apps/run_session/session_calculation.h"
#include "apps/run_session/session_result.h"
#include "engine/calc/case_list_header.h"
#include "engine/calculations/run_preparation.h"
#include "engine/session/session.h"
#include "engine/subset/session_database_setup.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/sample_registry.h"
#include "library/core/qm_memory_stream.h"
#include "library/drivers/cbf_file.h"
#include "library/io/qm_io.h"

namespace {

using orbalux_fuzz::Accepts;

// The most records one input replaces.
constexpr size_t kMostReplacements = 8;

// A data file of the database, the descriptor it shares with another (or none), and the sample session that reads it.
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
};

const TSession& Sample(const char* name) {
  for (const sample_sessions::SampleSession& sample : orbalux_fuzz::TheSampleRegistry().samples) {
    if (sample.fileName == name) {
      return sample.session;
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

// A copy of the database whose data files are links to the fixed ones, but the one named, which is a copy of its
// own with the input's records in it.
std::string DamagedDatabase(const DataFile& data, std::string_view replacements) {
  const char* name = data.name;
  const std::filesystem::path folder = orbalux_fuzz::ScratchFolder() / "registry";
  const std::string& fixed = orbalux_fuzz::TheSampleRegistry().folder;
  std::filesystem::copy(fixed, folder,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::create_hard_links);
  const std::filesystem::path damaged = folder / name;
  std::filesystem::remove(damaged);
  std::filesystem::copy_file(std::filesystem::path(fixed) / name, damaged);
  const Records records = RecordsOf(damaged, data.descriptor);
  if (records.length < 1 || records.count < 1) {
    orbalux_fuzz::Fail("the data file holds no records");
  }
  std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
  for (size_t n = 0; n < kMostReplacements && replacements.size() > 4; ++n) {
    const int64_t record = orbalux_fuzz::LittleEndianAt(replacements, 0) % records.count;
    const std::string_view bytes = replacements.substr(4, static_cast<size_t>(records.length));
    file.seekp(records.offset + record * records.length);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    replacements.remove_prefix(4 + bytes.size());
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
  const std::string database = DamagedDatabase(data, input.substr(1));
  TSession session = Sample(data.session);
  std::unique_ptr<run_session::SessionCalculation> calculation;
  if (!Accepts([&] {
        SetSessionFromDataFolder(session, database.c_str());
        PrepareSessionForRun(session);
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
  result->FirstPageText();
  QmMemoryStream cells;
  result->WriteCellLines(cells);
}
