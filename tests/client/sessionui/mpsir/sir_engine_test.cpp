// End to end over the sample database: the sample MP-SIR session opened in the dialog, as SIR tables, frequencies
// or a case listing, and handed to Execute (its pages stored, every check passed), computed by the MP-SIR
// calculation in the program, gives the cells or records that run-session gives for the file the dialog saved. With
// latency cut at 1 and 5 years and attained ages in five-year groups, the observed events and person-years are
// those the MP-SIR reference script (mpsir_cells.py) computes from the records for those groups. On a referent-rate
// table made without the cohort's last calendar year 2021, that year's default inclusion (the rates of 2020) and its
// exclusion give the observed and expected events and person-years that the MP-SIR reference script (mpsir_cells.py)
// computes from the records when told that the table ends with 2020.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "apps/make_samples/sample_sessions.h"
#include "apps/run_session/matrix_text.h"
#include "client/sessionui/mpsir/sir_parameters_page.h"
#include "client/sessionui/mpsir/sir_rates_page.h"
#include "client/sessionui/mpsir/sir_statistic_page.h"
#include "engine/calculations/run_preparation.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/catalog/referent_rate_registration.h"
#include "engine/export/export_mpsir_rates.h"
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

  // A listing's cell lines (page, record, field, value, flags) of the fields before count, and the number of fields.
  static std::string ListedFields(const std::string& lines, int count, int& fields) {
    std::string kept;
    fields = 0;
    std::istringstream stream(lines);
    for (std::string line; std::getline(stream, line);) {
      int page = 0;
      int record = 0;
      int field = 0;
      std::istringstream(line) >> page >> record >> field;
      fields = std::max(fields, field + 1);
      if (field < count) {
        kept += line + "\n";
      }
    }
    return kept;
  }

  io_test::TempDir folder_;
};

TEST_F(SIREngineTest, TheExecutedSessionOfEachOutputTypeGivesTheCellsOfTheSavedFile) {
  struct Case {
    int statisticButton;
    const char* name;
    bool listing;
  };
  const std::vector<Case> cases = {{TSIRStatisticPage::kSirTablesId, "tables", false},
                                   {TSIRStatisticPage::kFrequenciesId, "frequencies", false},
                                   {TSIRStatisticPage::kCaseListingId, "listing", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSIRDialog& dialog = SampleOfOutputType(c.statisticButton);
    ASSERT_TRUE(dialog.StorePagesForRun());
    ASSERT_TRUE(dialog.VerifySession());
    ASSERT_TRUE(dialog.CheckDatabaseRequirements());
    EXPECT_TRUE(ui.Done());
    // The copy handed to Execute, with the variables only a run needs.
    const TSession executed = dialog.Session;
    const std::string saved = folder_.Path(std::string(c.name) + ".vm");
    ASSERT_TRUE(dialog.SaveSession(saved.c_str(), false));

    const std::string computed = engine_round_trip::ComputedCells(executed, folder_.Path(std::string(c.name) + ".out"));
    EXPECT_FALSE(computed.empty());
    const std::string read = engine_round_trip::ProgramCells(RUN_SESSION_PROGRAM, saved);
    // The saved file lacks the listing columns only a run adds; they follow the chosen ones.
    int chosen = 0;
    int listed = 0;
    ListedFields(read, 0, chosen);
    EXPECT_TRUE((c.listing ? ListedFields(computed, chosen, listed) : computed) == read);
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
  ASSERT_TRUE(dialog.StorePagesForRun());
  ASSERT_TRUE(dialog.VerifySession());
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
