// End to end over the sample database: the sample MP-SIR session opened in the dialog, as SIR tables, frequencies
// or a case listing, and handed to Execute (its pages stored, every check passed, the variables only a run needs
// added), computed by the MP-SIR calculation in the program, gives the cells or records that run-session gives for
// the file the dialog saved, and the case listing exports what run-session exports for it. With latency cut at 1 and
// 5 years and attained ages in five-year groups, the observed events and person-years are those the MP-SIR
// reference script (mpsir_cells.py) computes from the records for those groups. On a referent-rate
// table made without the cohort's last calendar year 2021, that year's default inclusion (the rates of 2020) and its
// exclusion give the observed and expected events and person-years that the MP-SIR reference script (mpsir_cells.py)
// computes from the records when told that the table ends with 2020.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/make_samples/sample_sessions.h"
#include "apps/run_session/matrix_text.h"
#include "apps/run_session/session_result.h"
#include "client/sessionui/mpsir/sir_parameters_page.h"
#include "client/sessionui/mpsir/sir_rates_page.h"
#include "client/sessionui/mpsir/sir_statistic_page.h"
#include "engine/calc/calc.h"
#include "engine/calculations/run_preparation.h"
#include "engine/calculations/session_calculations.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/catalog/referent_rate_registration.h"
#include "engine/export/export_mpsir_rates.h"
#include "engine/export/export_settings.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "library/core/qm_progress.h"
#include "tests/apps/run_session/label_texts.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/client/sessionui/mpsir/sir_fixture.h"
#include "tests/support/engine_round_trip.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

class SIREngineTest : public SIRFixture {
 protected:
  // The session computed here, its result read into matrix.
  void Compute(const TSession& session, VellMatrix3& matrix, const std::string& name) {
    engine_round_trip::ComputeMatrix(session, folder_.Path(name), matrix);
  }
  // A folder of a user's table 50000: the sample referent-rate session with its calendar years up to 2020 only,
  // prepared as a run prepares it, computed and exported as the rate export does.
  std::string TableTo2020() {
    const std::string users = Folder("users") + "/";
    for (sample_sessions::SampleSession& sample : sample_sessions::MakeSampleSessions(SampleFolder())) {
      if (sample.fileName != sample_sessions::kReferentRatesSample) {
        continue;
      }
      TSession& session = sample.session;
      std::vector<std::pair<std::string, std::string>> years;
      for (int year = 1992; year <= 2020; ++year) {
        years.emplace_back(std::to_string(year - 1800), std::to_string(year));
      }
      SetGroupings(session, sample_sessions::kSingleYearsName, years);
      PrepareSessionForRun(session);
      VellMatrix3 matrix;
      Compute(session, matrix, "rates.vim");
      const std::string table = ReferentRateTablePath(users, 50000);
      std::string refusal;
      EXPECT_TRUE(ExportMPSIRRates(
          QmDefaultProgress, [&refusal](const char* text, const char*) { refusal = text; }, matrix, session,
          table.c_str()))
          << refusal;
      RegisterReferentRateTable(users, "Rates to 2020", 50000, session);
    }
    return users;
  }

  io_test::TempDir folder_;
};

TEST_F(SIREngineTest, TheExecutedSessionOfEachOutputTypeGivesTheCellsOfTheSavedFile) {
  struct Case {
    int statisticButton;
    const char* name;
  };
  const std::vector<Case> cases = {{TSIRStatisticPage::kSirTablesId, "tables"},
                                   {TSIRStatisticPage::kFrequenciesId, "frequencies"},
                                   {TSIRStatisticPage::kCaseListingId, "listing"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSIRDialog& dialog = SampleOfOutputType(c.statisticButton);
    // The copy handed to Execute, with the variables only a run needs; the saved file has none of them.
    ASSERT_TRUE(dialog.StoreForRun());
    EXPECT_TRUE(ui.Done());
    const TSession executed = dialog.Session;
    const std::string saved = folder_.Path(std::string(c.name) + ".vm");
    ASSERT_TRUE(dialog.SaveSession(saved.c_str(), false));
    EXPECT_EQ(dialog.Session.GetVariable("Person Time Years (Calculated)"), nullptr);

    const std::string computed = engine_round_trip::ComputedCells(executed, folder_.Path(std::string(c.name) + ".out"));
    EXPECT_FALSE(computed.empty());
    EXPECT_EQ(computed, engine_round_trip::ProgramCells(RUN_SESSION_PROGRAM, saved));
  }
}

TEST_F(SIREngineTest, TheExecutedCaseListingExportsWhatRunSessionExportsForTheSavedFile) {
  TSIRDialog& dialog = SampleOfOutputType(TSIRStatisticPage::kCaseListingId);
  ASSERT_TRUE(dialog.StoreForRun());
  EXPECT_TRUE(ui.Done());
  const TSession executed = dialog.Session;
  const std::string saved = folder_.Path("listing.vm");
  ASSERT_TRUE(dialog.SaveSession(saved.c_str(), false));
  const std::string output = folder_.Path("executed.out");
  const std::unique_ptr<TCalc> calc = CreateSessionCalc(executed, nullptr);
  ASSERT_EQ(calc->Calculate(output.c_str()), 0);
  const std::unique_ptr<run_session::SessionResult> result = run_session::ReadSessionResult(output.c_str(), executed);
  // The stored export settings, and the values' labels in place of their codes. Both export into the same files, the
  // program's first.
  for (const char* option : {"", "ExpVariableFormat=2"}) {
    SCOPED_TRACE(option);
    const std::string folder = folder_.Path(*option == '\0' ? "stored" : "labels");
    std::filesystem::create_directories(folder);
    const std::string data = folder + "/listing.txt";
    const std::string dictionary = folder + "/listing.dic";
    TExportSettings settings;
    std::vector<std::string> arguments = {saved, "--export", data};
    if (*option != '\0') {
      ASSERT_TRUE(settings.SetByValueName("ExpVariableFormat", 2));
      arguments.insert(arguments.end(), {"--export-option", option});
    }
    run_session::ExportRequest request;
    request.settings = &settings;
    request.data = data;
    request.dictionary = dictionary;
    request.resultFile = saved;
    ASSERT_TRUE(result->Export(request, executed, QmDefaultProgress, nullptr));
    const std::string programData = io_test::ReadAll(data);
    const std::string programDictionary = io_test::ReadAll(dictionary);
    const run_session_test::ProgramRun run = run_session_test::RunProgram(RUN_SESSION_PROGRAM, arguments, folder);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(io_test::ReadAll(data), programData);
    EXPECT_EQ(io_test::ReadAll(dictionary), programDictionary);
    // The record order's field goes out as the database labels it.
    EXPECT_NE(programData.find("\tRecord 1\t"), std::string::npos);
  }
}

TEST_F(SIREngineTest, OtherCutPointsGiveTheObservedEventsAndPersonYearsOfTheRecords) {
  const TSession sample = SampleSession();
  TSIRDialog& dialog = SIRWindow(&sample).SIR();
  dialog.SelectPage(TSIRDialog::kParametersTab);
  TDialogDriver parameters(*dialog.GetPage(TSIRDialog::kParametersTab));
  parameters.SetText(TSIRParametersPage::kLatencyId, "1y,5y");
  std::string ages;
  for (int age = 5; age <= 85; age += 5) {
    ages += (ages.empty() ? "" : ",") + std::to_string(age);
  }
  parameters.SetText(TSIRParametersPage::kAttainedAgeId, ages);
  ASSERT_TRUE(dialog.StoreForRun());
  EXPECT_TRUE(ui.Done());
  ASSERT_EQ(dialog.Session.GetVariable("Latency")->GetNumFormats(), 4);
  ASSERT_EQ(dialog.Session.GetVariable("Attained Age")->GetNumFormats(), 19);
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 is not installed: the cells are not checked against the records";
  }
  VellMatrix3 matrix;
  Compute(dialog.Session, matrix, "cuts.vim");
  const std::string cells = folder_.Path("cells.tsv");
  const std::string headings = folder_.Path("headings.tsv");
  std::ofstream(cells) << run_session::MatrixCellLines(matrix);
  std::ofstream(headings) << run_session_test::CellHeadings(matrix);
  const run_session_test::ProgramRun check =
      run_session_test::RunProgram("env",
                                   {"MPSIR_LATENCY_CUTS=12,60", "MPSIR_AGE_CUTS=" + ages, "python3", CHECK_CELLS_SCRIPT,
                                    SampleFolder(), "mpsir", cells, headings},
                                   folder_.Path());
  EXPECT_EQ(check.status, 0) << check.output << check.errors;
}

TEST_F(SIREngineTest, AnUncoveredLastYearIncludedOrExcludedTakesTheRatesOfTheTablesLastYear) {
  UseLocations({TableTo2020()});
  TSession sample = SampleSession();
  sample.SetParameter(mpsir_parameters::kRateTableId, 50000);
  TMDISIRSession& window = SIRWindow(&sample);
  EXPECT_TRUE(ui.Done());
  TSIRDialog& dialog = window.SIR();
  TSIRRatesPage& page = *dialog.GetRatesPage();
  ASSERT_EQ(dialog.Database->GetRatebase()->GetTableID(), 50000);
  TMultiColumnList& list = page.GetInclusionList();
  int year = -1;
  for (int row = 0; row < list.GetItemCount(); ++row) {
    if (list.GetItemText(row, TSIRRatesPage::kCohortVariableColumn) == "Attained Calendar Year") {
      year = row;
    }
  }
  ASSERT_GE(year, 0);
  EXPECT_EQ(list.GetItemText(year, TSIRRatesPage::kCohortValueColumn), "221");
  EXPECT_EQ(list.GetItemText(year, TSIRRatesPage::kProcessAsColumn), "2020");
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 is not installed: the cells are not checked against the records";
  }
  for (const bool excluded : {false, true}) {
    SCOPED_TRACE(excluded ? "excluded" : "included");
    if (excluded) {
      // The Include As choice stays disabled for calendar years: the row is set as a choice would set it.
      page.GetInclusionList().SetItemText(year, TSIRRatesPage::kUsageValueColumn, "0");
      page.GetInclusionList().SetItemText(year, TSIRRatesPage::kProcessAsColumn, "Excluded");
    }
    ASSERT_TRUE(dialog.StorePages(true));
    ASSERT_TRUE(dialog.VerifySession());
    EXPECT_EQ(
        dialog.Session.GetVariable((std::string(sample_sessions::kSingleYearsName) + ".Include").c_str()) == nullptr,
        excluded);
    VellMatrix3 matrix;
    Compute(dialog.Session, matrix, excluded ? "excluded.vim" : "included.vim");
    const std::string cells = folder_.Path("cells.tsv");
    const std::string headings = folder_.Path("headings.tsv");
    std::ofstream(cells) << run_session::MatrixCellLines(matrix);
    std::ofstream(headings) << run_session_test::CellHeadings(matrix);
    const run_session_test::ProgramRun check = run_session_test::RunProgram(
        "env", {"MPSIR_LAST_RATE_YEAR=2020", "python3", CHECK_CELLS_SCRIPT, SampleFolder(), "mpsir", cells, headings},
        folder_.Path());
    EXPECT_EQ(check.status, 0) << check.output << check.errors;
  }
}

}  // namespace
}  // namespace session_test
