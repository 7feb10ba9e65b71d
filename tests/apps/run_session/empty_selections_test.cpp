// The selections users make that leave little, over every kind of session: nobody at all, exactly one case, nobody
// in one row, column or page group, everybody removed by a later rule of the run (all alive with no survival time,
// all outside the expected-rate table, all outside the prevalence duration, no index record with an event), and a
// database whose case files hold no record. Each sample session of a small synthetic registry gets the selection as
// a subset of the type its kind searches, is written in both forms, and runs through run-session and through the
// calculation as the program's job runs it: every run ends with 0 and the same table in both forms and both ways,
// whose cells are numbers or missing and whose first page says what the selection left (a survival listing of
// nobody ended run-session, and the program with every unsaved session, with signal 11 in its sort).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "apps/make_database/database_generator.h"
#include "apps/make_samples/mpsir_sample.h"
#include "apps/make_samples/referent_rate_sample.h"
#include "apps/make_samples/sample_sessions.h"
#include "apps/run_session/local_run_copy.h"
#include "apps/run_session/run_failure.h"
#include "apps/run_session/session_file.h"
#include "apps/run_session/session_result.h"
#include "apps/run_session/session_run.h"
#include "client/jobs/local_job.h"
#include "engine/prerun/pre_run_checks.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/subset.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_memory_stream.h"
#include "library/core/qm_progress.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_index.h"
#include "library/io/qm_io.h"
#include "library/startup/qm_library.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/client/jobs/job_test_support.h"
#include "tests/engine/support/stream_bytes.h"
#include "tests/support/cached_registry_database.h"
#include "tests/support/io_test_support.h"
#include "tests/support/scoped_environment.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kCases = 2000;
constexpr uint64_t kSeed = 5;

// The case files and the summary file of the registry, and the descriptor each is written with; emptied, they make
// the empty database.
struct DataFile {
  const char* name;
  const char* descriptor;
};
constexpr DataFile kCaseFiles[] = {{"cases1", "cases1.qds"}, {"cases2", "cases1.qds"}, {"summary1", "summary1.qds"}};

// A data file of no record where the file was, with the index files of its indexed fields.
void EmptyDataFile(const fs::path& folder, const DataFile& file) {
  std::vector<fs::path> old;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().stem() == file.name && entry.path().extension() != ".qds") {
      old.push_back(entry.path());
    }
  }
  for (const fs::path& path : old) {
    fs::remove(path);
  }
  CBFFile emptied;
  emptied.Open((folder / (std::string(file.name) + ".cbf")).c_str(), QM_IO_READ | QM_IO_WRITE | QM_IO_CREATE, nullptr,
               (folder / file.descriptor).c_str(), nullptr);
  emptied.VerifyIndexExists(false, QmDefaultProgress, QmIndex::kVersion);
  emptied.Close();
}

// The registry, its copy whose case and summary files hold no record, and the sample sessions over the registry
// (the MP-SIR sample over the referent-rate table the referent-rates sample made), made once for the program.
struct Registry {
  io_test::TempDir dir;
  std::string folder = dir.Path("registry");
  std::string empty = dir.Path("empty");
  std::vector<sample_sessions::SampleSession> samples;
  // A statement that selects exactly one case: the first record of the first case file.
  std::string oneCase;

  Registry() {
    synthetic_registry::RegistryDatabaseOptions options;
    options.folder = folder;
    options.cases = kCases;
    options.seed = kSeed;
    options.csv = true;
    test_support::WriteCachedRegistryDatabase(options);
    samples = sample_sessions::MakeSampleSessions(folder);
    for (const sample_sessions::SampleSession& sample : samples) {
      if (sample.fileName == sample_sessions::kReferentRatesSample) {
        WriteReferentRateSample(folder, sample.session, dir.Path(""));
      }
    }
    samples.push_back({sample_sessions::kMPSIRSample, sample_sessions::MakeMPSIRSample(folder)});
    fs::copy(folder, empty, fs::copy_options::recursive);
    for (const DataFile& file : kCaseFiles) {
      EmptyDataFile(empty, file);
    }
    std::ifstream csv(folder + "/cases1.csv");
    std::string names;
    std::string first;
    std::getline(csv, names);
    std::getline(csv, first);
    std::istringstream fields(first);
    std::string patient;
    std::string record;
    std::getline(fields, patient, ',');
    std::getline(fields, record, ',');
    oneCase = "{main.Patient ID}=" + patient + " And {main.Record Number}=" + record;
  }

  const TSession& Sample(const std::string& name) const {
    for (const sample_sessions::SampleSession& sample : samples) {
      if (sample.fileName == name) {
        return sample.session;
      }
    }
    throw std::runtime_error("no sample " + name);
  }
};

// The library, started for the program, and the registry, made for the first test that needs it.
class RegistryEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { QmInitializeLibrary(); }
  void TearDown() override {
    registry.reset();
    QmShutdownLibrary();
  }
  std::unique_ptr<Registry> registry;
};
RegistryEnvironment* const theEnvironment =
    static_cast<RegistryEnvironment*>(::testing::AddGlobalTestEnvironment(new RegistryEnvironment));

const Registry& TheRegistry() {
  if (theEnvironment->registry == nullptr) {
    theEnvironment->registry = std::make_unique<Registry>();
  }
  return *theEnvironment->registry;
}

// What a run left: its status, the sentence of a refusal, and the result's first page and cells.
struct Outcome {
  int32_t status = -1;
  std::string refusal;
  std::string firstPage;
  std::string cells;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << "status " << outcome.status << " " << outcome.refusal << "\n" << outcome.firstPage;
}

// The standard output and error of this process into files while it lives.
class CapturedStreams {
 public:
  explicit CapturedStreams(const io_test::TempDir& dir)
      : output_(dir.Path("stdout")),
        errors_(dir.Path("stderr")),
        savedOutput_(dup(STDOUT_FILENO)),
        savedErrors_(dup(STDERR_FILENO)) {
    std::fflush(nullptr);
    Redirect(output_, STDOUT_FILENO);
    Redirect(errors_, STDERR_FILENO);
  }
  CapturedStreams(const CapturedStreams&) = delete;
  CapturedStreams& operator=(const CapturedStreams&) = delete;
  ~CapturedStreams() {
    std::fflush(nullptr);
    dup2(savedOutput_, STDOUT_FILENO);
    dup2(savedErrors_, STDERR_FILENO);
    close(savedOutput_);
    close(savedErrors_);
  }
  std::string Output() const { return io_test::ReadAll(output_); }

 private:
  static void Redirect(const std::string& path, int descriptor) {
    FILE* file = std::fopen(path.c_str(), "w");
    dup2(fileno(file), descriptor);
    std::fclose(file);
  }

  std::string output_;
  std::string errors_;
  int savedOutput_;
  int savedErrors_;
};

// The session file run by run-session (in this process), with the database folder as --data when one is given.
Outcome RunThroughRunSession(const std::string& file, const std::string& data) {
  const io_test::TempDir dir;
  run_session::RunSessionCommand command;
  command.session = file;
  command.data = data;
  command.cells = dir.Path("cells.tsv");
  Outcome outcome;
  {
    const CapturedStreams captured(dir);
    try {
      outcome.status = run_session::RunSession(command);
    } catch (const QmException&) {
      outcome.status = 1;
      outcome.refusal = run_session::RunFailureText(std::current_exception());
    }
    outcome.firstPage = captured.Output();
  }
  outcome.cells = io_test::ReadAll(command.cells);
  return outcome;
}

// The session file opened as the program opens it, made into the copy that runs as Execute makes it (from the database
// folder given, else the one the session names), and run as the program's local job runs it; its result read as the
// result window reads it.
Outcome RunAsTheProgramsJob(const std::string& file, const std::string& data) {
  Outcome outcome;
  try {
    TSession session;
    run_session::ReadSessionFile(file.c_str(), session);
    TUnwatchedAnswers answers;
    run_session::MakeLocalRunCopy(session, data, answers);
    job_test::RecordingWindow window;
    TLocalJob job(window, "Job", session);
    job.Start();
    outcome.status = window.WaitForEnd();
    job.Join();
    job.CalcDone(outcome.status);
    if (outcome.status == TJob::kLibraryException) {
      outcome.status = 1;
      outcome.refusal = job.GetFailure().GetErrorMessage();
    } else if (outcome.status != 0) {
      const std::vector<std::string> records = window.Records();
      outcome.refusal = records.empty() ? std::string() : records.back();
    } else {
      const std::unique_ptr<run_session::SessionResult> result =
          run_session::ReadSessionResult(job.GetOutputName().GetCString(), job.GetSession());
      outcome.firstPage = result->FirstPageText(job.GetSession());
      QmMemoryStream cells;
      result->WriteCellLines(cells);
      outcome.cells = record_test::BytesOf(cells);
    }
  } catch (const QmException& refusal) {
    outcome.status = 1;
    outcome.refusal = refusal.GetErrorMessage();
  }
  return outcome;
}

// The first page with every run of blanks made one and no blank at a line's end, so that the fragments a test
// looks for do not depend on the widths of the columns.
std::string Normalized(const std::string& page) {
  std::string text;
  for (const char c : page) {
    if (c == ' ' && (text.empty() || text.back() == ' ' || text.back() == '\n')) {
      continue;
    }
    if (c == '\n' && !text.empty() && text.back() == ' ') {
      text.pop_back();
    }
    text += c;
  }
  return text;
}

// Every cell line holds page, row, column, a finite value or "." and the flag word (a listing of nobody has none).
void ExpectFiniteCells(const std::string& cells, const std::string& where) {
  std::istringstream lines(cells);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string page;
    std::string row;
    std::string column;
    std::string value;
    std::string flags;
    ASSERT_TRUE(std::getline(fields, page, '\t') && std::getline(fields, row, '\t') &&
                std::getline(fields, column, '\t') && std::getline(fields, value, '\t') &&
                std::getline(fields, flags) && fields.eof())
        << where << ": " << line;
    if (value != ".") {
      char* end = nullptr;
      const double number = std::strtod(value.c_str(), &end);
      ASSERT_TRUE(*end == '\0' && std::isfinite(number)) << where << ": " << line;
    }
  }
}

// A selection: the sample, the subset's type and statement (none: the sample as it is), the sample's parameters set
// otherwise, whether it runs on the empty database, and what its first page shows (its blanks as Normalized leaves
// them).
struct Selection {
  std::string name;
  std::string sample;
  int32_t type = TSubset::kAny;
  std::string statement;
  std::vector<std::pair<int32_t, double>> parameters;
  bool emptyDatabase = false;
  std::vector<std::string> shows;
};

// The statement the registry's one case stands for.
constexpr const char* kOneCase = "one case";

Selection Selected(const char* name, const char* sample, int32_t type, const std::string& statement,
                   std::vector<std::string> shows) {
  Selection selection;
  selection.name = name;
  selection.sample = sample;
  selection.type = type;
  selection.statement = statement;
  selection.shows = std::move(shows);
  return selection;
}

// The selection of a session that reads the summary files, made from the case files: one that selects cases by
// fields the summary files lack.
Selection FromTheCaseFiles(Selection selection) {
  selection.parameters.emplace_back(session_parameters::kUseSummaryFiles, 0);
  return selection;
}

// The sample as it is, on the database whose case files hold no record.
Selection OnTheEmptyDatabase(const char* name, const char* sample, std::vector<std::string> shows) {
  Selection selection = Selected(name, sample, TSubset::kAny, "", std::move(shows));
  selection.emptyDatabase = true;
  return selection;
}

void PrintTo(const Selection& selection, std::ostream* out) {
  *out << selection.name;
}

class EmptySelectionsTest : public ::testing::TestWithParam<Selection> {
 protected:
  // The sample with the selection, written in both forms into the test's folder; the two paths.
  std::vector<std::string> Forms(const Selection& selection) const {
    TSession session = TheRegistry().Sample(selection.sample);
    if (selection.type != TSubset::kAny) {
      const std::string statement = selection.statement == kOneCase ? TheRegistry().oneCase : selection.statement;
      session.AddSubset(statement.c_str(), statement.c_str(), selection.type);
    }
    for (const auto& [index, value] : selection.parameters) {
      session.SetParameter(index, value);
    }
    const std::string binary = dir_.Path(selection.sample);
    EXPECT_TRUE(session.WriteFile(binary.c_str()));
    session.ExportAsText((binary + ".txt").c_str());
    return {binary, binary + ".txt"};
  }

  io_test::TempDir dir_;
  io_test::TempDir profile_;
  test_support::ScopedEnvironment config_{"XDG_CONFIG_HOME", profile_.Path().c_str()};
};

// Both forms, each through run-session and as the program's job, end with 0 and the same table, whose cells are
// numbers or missing and whose first page shows what the selection left.
TEST_P(EmptySelectionsTest, EndsWithTheTableOfWhatIsLeft) {
  const Selection& selection = GetParam();
  const std::string data = selection.emptyDatabase ? TheRegistry().empty : "";
  std::optional<Outcome> first;
  for (const std::string& file : Forms(selection)) {
    for (const auto& [way, run] :
         {std::pair{"run-session", &RunThroughRunSession}, {"the job", &RunAsTheProgramsJob}}) {
      const std::string where = file + " through " + way;
      const Outcome outcome = run(file, data);
      ASSERT_EQ(outcome.status, 0) << where << "\n" << outcome;
      ExpectFiniteCells(outcome.cells, where);
      const std::string page = Normalized(outcome.firstPage);
      for (const std::string& shown : selection.shows) {
        EXPECT_NE(page.find(shown), std::string::npos) << where << " does not show \"" << shown << "\":\n" << page;
      }
      if (first) {
        EXPECT_EQ(outcome.cells, first->cells) << where;
        EXPECT_EQ(outcome.firstPage, first->firstPage) << where;
      } else {
        first = outcome;
      }
    }
  }
}

constexpr int32_t kCaseSelection = TSubset::kSecondary;
constexpr const char* kNobody = "{main.Year of Diagnosis}=1900";
constexpr const char* kWomen = "{main.Sex}=2";
// Nobody for a period analysis, which may not select on the year of diagnosis its cohorts come from.
constexpr const char* kNobodyOfAPeriod = "{main.Patient ID}=0";
constexpr const char* kNoRecords = "0 records;";
constexpr const char* kNoPrevalence = "Male 0.00% 0\nFemale 0.00% 0";
constexpr const char* kNoPeriodMen = "Male 1 yr 0 0 ! ! ! ! !";
constexpr const char* kNoLifeTable = "1 < 1 yr 0\n2 1-<2 yr 0\n";
constexpr const char* kNoSecondPrimary = "Total 0 0.00 0 0.00 0 0.00 0 0.00 0 0.00 0 0.00";

std::string NameOf(const ::testing::TestParamInfo<Selection>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Nobody, EmptySelectionsTest,
    ::testing::Values(
        Selected("Frequency", "frequency.vf", kCaseSelection, kNobody, {"1992 0 ~ ~ 0 ~ ~ 0 ~ ~"}),
        // Without populations as well: no rate can be calculated.
        Selected("CrudeRates", "crude-rates.vi", TSubset::kPrimary, kNobody,
                 {"Male White ~ ~ ~ ~ 0 0\n", "Female Other ~ ~ ~ ~ 0 0 ~ ~ ~ ~"}),
        Selected("Trends", "age-adjusted-trends.vi", kCaseSelection, kNobody,
                 {"1992-2021 APC ~ ~ ~ ~ ~ ~ ~ ~", "1992 Rate 0.00 ~ 0.00"}),
        Selected("ReferentRates", "referent-rates.vi", TSubset::kPrimary, kNobody, {"1992 00 years ~ 0 0 ~ 0 0"}),
        Selected("CaseListing", "case-listing.vl", TSubset::kCaseList, kNobody, {kNoRecords}),
        Selected("SurvivalListing", "survival-listing.vs", TSubset::kSurvival, kNobody, {kNoRecords}),
        Selected("SurvivalLifeTables", "survival-relative.vs", TSubset::kSurvival, kNobody,
                 {kNoLifeTable, "0 2,000 {main.Year of Diagnosis}=1900"}),
        Selected("PeriodAnalysis", "survival-period.vs", TSubset::kSurvival, kNobodyOfAPeriod, {kNoPeriodMen}),
        Selected("Prevalence", "prevalence.vp", kCaseSelection, kNobody, {kNoPrevalence}),
        Selected("MpSir", "mpsir.vm", TSubset::kMpSir, kNobody,
                 {kNoSecondPrimary, "0 Number of people remaining after the User-defined Index Tumor Selection"})),
    NameOf);

// The registry's one case: a man diagnosed in 2020 at 81, who died within the year.
INSTANTIATE_TEST_SUITE_P(
    OneCase, EmptySelectionsTest,
    ::testing::Values(FromTheCaseFiles(Selected("Frequency", "frequency.vf", kCaseSelection, kOneCase,
                                                {"2020 1 100.00% 100.00% 0 0.00% 100.00% 1 100.00% 100.00%"})),
                      Selected("CrudeRates", "crude-rates.vi", kCaseSelection, kOneCase,
                               {"Male White 0.43 0.43 0.01 2.37 1 234,844", "Female White 0.00 ~ 0.00"}),
                      Selected("Trends", "age-adjusted-trends.vi", kCaseSelection, kOneCase,
                               {"2017-2021 APC ~ ~ ~ ~ ~ ~ ~ ~", "2020 Rate 5.97 5.97"}),
                      Selected("CaseListing", "case-listing.vl", TSubset::kCaseList, kOneCase,
                               {" Record 1 2020 81 Male White Lung and Bronchus Distant\n1 record;"}),
                      Selected("SurvivalListing", "survival-listing.vs", TSubset::kSurvival, kOneCase, {"\n1 record;"}),
                      Selected("SurvivalLifeTables", "survival-relative.vs", TSubset::kSurvival, kOneCase,
                               {"1 1,999 {main.Patient ID}=", "1 0 Alive with no survival time"}),
                      Selected("PeriodAnalysis", "survival-period.vs", TSubset::kSurvival, kOneCase,
                               {"Male 1 yr 1 1 0.0000", "Female 1 yr 0 0 ! ! ! ! !"}),
                      Selected("Prevalence", "prevalence.vp", kCaseSelection, kOneCase, {kNoPrevalence}),
                      Selected("MpSir", "mpsir.vm", TSubset::kMpSir, kOneCase,
                               {"1 Number of people remaining after the User-defined Index Tumor Selection"})),
    NameOf);

// The women only: nobody in the men's rows, columns or pages.
INSTANTIATE_TEST_SUITE_P(NobodyInOneGroup, EmptySelectionsTest,
                         ::testing::Values(Selected("FrequencyColumn", "frequency.vf", kCaseSelection, kWomen,
                                                    {"1992 0 0.00% 0.00% 20 100.00%"}),
                                           Selected("CrudeRatesRows", "crude-rates.vi", kCaseSelection, kWomen,
                                                    {"Male Black 0.00 ~ 0.00 6.66 0 55,361 ~ ~ ~ ~"}),
                                           Selected("TrendsColumn", "age-adjusted-trends.vi", kCaseSelection, kWomen,
                                                    {"1992-2021 APC ~ ~ ~ ~ 1.09*", "1992 Rate 0.00 ~ 0.00"}),
                                           Selected("ReferentRatesPage", "referent-rates.vi", kCaseSelection, kWomen,
                                                    {"Page: Male\n", "1992 00 years 0.00 0 129 0.00 0 129"}),
                                           Selected("SurvivalListingRows", "survival-listing.vs", TSubset::kSurvival,
                                                    kWomen, {"Final Interval Expected (Lookup)\nFemale "}),
                                           Selected("SurvivalLifeTablePagesAndZTest", "survival-relative.vs",
                                                    TSubset::kSurvival, kWomen, {"Page: In situ/Male\n", kNoLifeTable}),
                                           Selected("PeriodAnalysisRows", "survival-period.vs", TSubset::kSurvival,
                                                    kWomen, {kNoPeriodMen, "Female 1 yr 32 32 0.8107"}),
                                           Selected("PrevalenceRows", "prevalence.vp", kCaseSelection, kWomen,
                                                    {"Male 0.00% 0\nFemale 0.87%! 159!"}),
                                           Selected("MpSirPages", "mpsir.vm", TSubset::kMpSir, kWomen,
                                                    {"Page: Male/1992-1999\n", kNoSecondPrimary})),
                         NameOf);

INSTANTIATE_TEST_SUITE_P(
    RemovedByALaterRule, EmptySelectionsTest,
    ::testing::Values(
        // Alive at the study cut-off, December 2021, in the month of their diagnosis.
        Selected("SurvivalListingAliveWithNoTime", "survival-listing.vs", TSubset::kSurvival,
                 "{main.Year of Diagnosis}=221 And {main.Month of Diagnosis}=12 And {main.Vital Status}=1",
                 {kNoRecords}),
        Selected("SurvivalLifeTablesAliveWithNoTime", "survival-relative.vs", TSubset::kSurvival,
                 "{main.Year of Diagnosis}=221 And {main.Month of Diagnosis}=12 And {main.Vital Status}=1",
                 {kNoLifeTable, "0 5 Alive with no survival time"}),
        // Older than the expected-rate table's ages (up to 110) or of unknown age.
        Selected("SurvivalListingOutsideTheExpectedRates", "survival-listing.vs", TSubset::kSurvival,
                 "{main.Age at Diagnosis}=111-255", {kNoRecords}),
        Selected("SurvivalLifeTablesOutsideTheExpectedRates", "survival-relative.vs", TSubset::kSurvival,
                 "{main.Age at Diagnosis}=111-255",
                 {kNoLifeTable, "0 4 Exclude age values not in expected rate table"}),
        // Last seen before 2001: diagnosed before the period's years.
        Selected("PeriodAnalysisOutsideThePeriodYears", "survival-period.vs", TSubset::kSurvival,
                 "{main.Year of Last Contact}=192-200", {kNoPeriodMen, "Female 1 yr 0 0 ! ! ! ! !"}),
        // Diagnosed more than ten years before the prevalence date.
        Selected("PrevalenceOutsideTheDuration", "prevalence.vp", kCaseSelection, "{main.Year of Diagnosis}=192-200",
                 {kNoPrevalence}),
        // Persons of one tumour: no index record is followed by an event.
        Selected("MpSirNoIndexRecordWithAnEvent", "mpsir.vm", TSubset::kMpSir, "{main.Number of Records}=1",
                 {kNoSecondPrimary})),
    NameOf);

INSTANTIATE_TEST_SUITE_P(
    EmptyDatabase, EmptySelectionsTest,
    ::testing::Values(OnTheEmptyDatabase("Frequency", "frequency.vf", {"1992 0 ~ ~ 0 ~ ~ 0 ~ ~"}),
                      OnTheEmptyDatabase("CrudeRates", "crude-rates.vi", {"Male White 0.00 ~ 0.00 1.57 0 234,844"}),
                      OnTheEmptyDatabase("Trends", "age-adjusted-trends.vi", {"1992-2021 APC ~ ~ ~ ~ ~ ~ ~ ~"}),
                      OnTheEmptyDatabase("ReferentRates", "referent-rates.vi", {"1992 00 years 0.00 0 129"}),
                      OnTheEmptyDatabase("CaseListing", "case-listing.vl", {kNoRecords}),
                      OnTheEmptyDatabase("SurvivalListing", "survival-listing.vs", {kNoRecords}),
                      OnTheEmptyDatabase("SurvivalLifeTables", "survival-relative.vs",
                                         {kNoLifeTable, "Total number of cases read: 0\n"}),
                      OnTheEmptyDatabase("PeriodAnalysis", "survival-period.vs",
                                         {kNoPeriodMen, "Total number of cases read: 0\n"}),
                      OnTheEmptyDatabase("Prevalence", "prevalence.vp", {kNoPrevalence}),
                      OnTheEmptyDatabase("MpSir", "mpsir.vm", {kNoSecondPrimary, "Total number of records read: 0\n"})),
    NameOf);

// The program itself, on the survival listing of nobody in its text form: it ends with 0 and prints the empty
// listing.
TEST(EmptySelectionsProgramTest, RunSessionListsNobodyAndEndsWith0) {
  const io_test::TempDir dir;
  TSession session = TheRegistry().Sample("survival-listing.vs");
  session.AddSubset(kNobody, kNobody, TSubset::kSurvival);
  const std::string file = dir.Path("nobody.vs.txt");
  session.ExportAsText(file.c_str());
  const run_session_test::ProgramRun run = run_session_test::RunProgram(RUN_SESSION_PROGRAM, {file}, dir.Path());
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find("\n0 records;"), std::string::npos) << run.output;
}

}  // namespace
