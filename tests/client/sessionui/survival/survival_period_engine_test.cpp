// End to end over the sample database: survival sessions made in the survival dialog - relative survival with
// special intervals, a cumulative summary and Z tests, period survival, and a survival case listing - computed by
// the survival calculation in the program from the session the dialog hands to Execute, give the cells or records
// that run-session gives for the files the dialog saved; the period selection takes the cases that
// make_period_cases.py counted from the generator's CSV copies of the data (tests/fixtures/sessionui/period_cases.txt);
// and the survival samples reopened in the dialog store back what make-samples wrote for the Parameters page.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "apps/make_samples/sample_sessions.h"
#include "client/sessionui/survival/survival_dialog.h"
#include "client/sessionui/survival/survival_parameters_page.h"
#include "client/sessionui/survival/survival_statistic_page.h"
#include "client/sessionui/survival/survival_table_page.h"
#include "engine/catalog/ob_calc_database.h"
#include "engine/catalog/ob_database.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "engine/session/survival_parameters.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_file_record.h"
#include "library/search/qm_search.h"
#include "tests/client/sessionui/survival/survival_fixture.h"
#include "tests/support/engine_round_trip.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using P = TSrvParamtersPage;

const std::string kSamples = ORBALUX_SAMPLES;

// The period switch of the Statistic page, the notice it gives for the new session's intervals, and the subset
// type of the period's diagnosis years.
constexpr int kPeriodSurvivalId = 119;
const std::string kToPeriodChanged =
    "For Period Survival, all calculations will be performed on a monthly basis.\nHowever, only annual intervals can "
    "be displayed in the summary tables and\nused for special intervals/conditional survival.\n\nTHESE PARAMETERS "
    "HAVE BEEN CHANGED.  Please verify the changes.";
constexpr int32_t kPeriodYearsSubset = 14;

// make_period_cases.py's table: (years per cohort, case file, year code) -> cases.
std::map<std::array<int32_t, 3>, int32_t> ReferencePeriodCases() {
  std::ifstream table(PERIOD_CASES_TABLE);
  std::map<std::array<int32_t, 3>, int32_t> cases;
  std::string line;
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream fields(line);
    std::array<int32_t, 3> key{};
    int32_t count = 0;
    fields >> key[0] >> key[1] >> key[2] >> count;
    cases[key] = count;
  }
  return cases;
}

class SrvEngineTest : public SurvivalFixture {
 protected:
  SrvEngineTest() {
    catalogue_.Clear();
    catalogue_.AddLocation((kSamples + "/database").c_str());
    EXPECT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));
    TPreferences().SetWarning("Survival Case Listing", false);
  }
  ~SrvEngineTest() override { TPreferences().RestoreWarning("Survival Case Listing"); }

  // A new survival session from File New on the sample database, its Parameters page shown.
  TSurvivalDialog& New() {
    TSurvivalDialog& dialog = SurvivalWindow(nullptr).Survival();
    dialog.SelectPage(TSurvivalDialog::kParametersTab);
    return dialog;
  }
  static P& Page(TSurvivalDialog& dialog) { return *dialog.GetParametersPage(); }

  // The session computed here and by run-session on the saved file: both cell lines, equal and not empty.
  void ExpectSameCells(TSurvivalDialog& dialog, const std::string& name) {
    ASSERT_TRUE(dialog.StorePages(true) && dialog.VerifySession() && dialog.CheckDatabaseRequirements()) << name;
    EXPECT_TRUE(ui.Done()) << name;
    const std::string saved = folder_.Path(name + ".vs");
    ASSERT_TRUE(dialog.SaveSession(saved.c_str(), false)) << name;
    const std::string mine = engine_round_trip::ComputedCells(dialog.Session, folder_.Path(name + ".out"));
    EXPECT_FALSE(mine.empty()) << name;
    EXPECT_TRUE(mine == engine_round_trip::ProgramCells(RUN_SESSION_PROGRAM, saved)) << name;
  }

  io_test::TempDir folder_;
};

TEST_F(SrvEngineTest, ACohortSessionWithSpecialIntervalsSummaryAndZTestsGivesTheCellsOfTheSavedFile) {
  TSurvivalDialog& dialog = New();
  TSrvTablePage& table = *dialog.GetTablePage();
  ASSERT_TRUE(table.AddToAxis(table.GetAxisTree(), "Row", "Sex"));
  TDialogDriver page(Page(dialog));
  page.SetText(P::kIntervalCountId, "10");
  page.SetText(P::kMonthsPerIntervalId, "12");
  page.SetText(P::kSpecialIntervalsId, "1-5,3-5");
  page.SetText(P::kSummaryIntervalsId, "1,3,5");
  page.Click(P::kSpecialInSummaryId);
  page.Click(P::kStandardLifeId);
  page.Click(P::kZTestId);
  page.Select(P::kZTestIntervalId, 5);
  ExpectSameCells(dialog, "cohort");
  EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kZTestInterval), 5);
  EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kSpecialInSummary), 1);
}

TEST_F(SrvEngineTest, ASurvivalCaseListingGivesTheRecordsOfTheSavedFile) {
  TSurvivalDialog& dialog = New();
  dialog.ToggleCaseListing();
  ExpectSameCells(dialog, "listing");
  EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kCaseListing), 1);
}

// Period survival for the estimate year 2020 over 5 maximum years by sex, with 1 and with 3 years per cohort: the
// diagnosis-year selection the page adds takes the cases make_period_cases.py counted from the generator's CSV
// copies of the data, and the session gives the cells of the saved file.
TEST_F(SrvEngineTest, APeriodSessionSelectsTheContributingYearsAndGivesTheCellsOfTheSavedFile) {
  const std::map<std::array<int32_t, 3>, int32_t> reference = ReferencePeriodCases();
  for (const int32_t perCohort : {1, 3}) {
    const std::string name = "period-" + std::to_string(perCohort);
    TSurvivalDialog& dialog = New();
    ASSERT_TRUE(dialog.GetTablePage()->AddToAxis(dialog.GetTablePage()->GetAxisTree(), "Row", "Sex"));
    ui.ExpectBox(kToPeriodChanged, "Period Survival").Answer(IDOK);
    TDialogDriver(*dialog.GetStatisticPage()).Click(kPeriodSurvivalId);
    TDialogDriver page(Page(dialog));
    page.SetText(P::kMaximumYearsId, "5");
    page.SetText(P::kYearsPerCohortId, std::to_string(perCohort));
    page.SetText(P::kEstimateYearsId, "2020");
    ExpectSameCells(dialog, name);
    const TSubset* subset = dialog.Session.GetSubset(kPeriodYearsSubset, 0);
    ASSERT_NE(subset, nullptr) << name;
    EXPECT_EQ(dialog.Session.GetFileLinkType(), 0) << name << ": the years are a field of the case file";

    std::map<std::array<int32_t, 3>, int32_t> selected;
    TObCalcDatabase cases(&dialog.Session, TObCalcDatabase::kCases);
    for (int16_t n = 0; n < cases.GetNumFiles(); ++n) {
      cases.OpenFile(n);
      CBFFile& file = *cases.GetFile();
      file.AllRecords();
      QmExecSimpleSearch(file, subset->GetStatement(), true, QmDefaultProgress);
      const auto year = static_cast<uint16_t>(file.GetFieldNumber("Year of Diagnosis"));
      for (int32_t record = file.GotoFirstRecord(); record != 0; record = file.NextRecord()) {
        ++selected[std::array<int32_t, 3>{perCohort, n + 1, file.GetCurrentRecord()->GetFieldAsLong(year)}];
      }
    }
    std::map<std::array<int32_t, 3>, int32_t> expected;
    for (const auto& [key, count] : reference) {
      if (key[0] == perCohort) {
        expected[key] = count;
      }
    }
    EXPECT_FALSE(expected.empty()) << name;
    EXPECT_EQ(selected, expected) << name << ": " << subset->GetStatement();
    CloseSessionWindows();
  }
}

// A session file may place a variable the period method calculates on an axis, which no page makes: the Table page
// shows it there, and Execute refuses the store in the sentence a run of the file gives (where the page once looked
// for it among the database's variables, said it would leave it out, and refused the run at each Execute); moved to
// another axis, the sentence names that one; removed, the session runs.
TEST_F(SrvEngineTest, AnEstimateYearsVariableOnARowIsRefusedInTheSentenceOfTheRun) {
  for (sample_sessions::SampleSession& sample : sample_sessions::MakeSampleSessions(kSamples + "/database")) {
    if (sample.fileName != "survival-period.vs") {
      continue;
    }
    const std::string estimate = "Period Estimate Years (Calculated)";
    TSessionVar* placed = sample.session.GetVariable(estimate.c_str());
    ASSERT_NE(placed, nullptr);
    placed->SetDimension(TSessionVar::kRow);
    placed->SetDimensionLevel(1);
    TSurvivalDialog& dialog = SurvivalWindow(&sample.session).Survival();
    TTableAxisListBox& axes = dialog.GetTablePage()->GetAxisTree();
    ASSERT_TRUE(axes.ContainsVariable("Row", estimate));
    const std::string refusal =
        "ALERT:\n\nInvalid File - \"Dimension\" in section [Var3] is not \"3 (Not Applicable)\", "
        "the dimension of \"Period Estimate Years (Calculated)\", which the period method "
        "calculates: ";
    ui.ExpectBox(refusal + "\"0 (Row)\"", "Table").WithType(MB_OK | MB_ICONEXCLAMATION);
    EXPECT_FALSE(dialog.StoreForRun());
    EXPECT_TRUE(ui.Done());

    axes.RemoveVariable("Row", estimate);
    ASSERT_TRUE(axes.AddVariable("Column", estimate));
    ui.ExpectBox(refusal + "\"1 (Column)\"", "Table").WithType(MB_OK | MB_ICONEXCLAMATION);
    EXPECT_FALSE(dialog.StoreForRun());
    EXPECT_TRUE(ui.Done());

    axes.RemoveVariable("Column", estimate);
    ASSERT_TRUE(dialog.StoreForRun());
    EXPECT_TRUE(ui.Done());
    const TSessionVar* stored = dialog.Session.GetVariable(estimate.c_str());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetDimension(), TSessionVar::kNotApplicable);
    return;
  }
  FAIL() << "no survival-period.vs sample";
}

// The survival samples reopened in the dialog store back what make-samples wrote for the Parameters page: its
// parameters and special strings, the interval, summary-interval, period and case-listing variables with their
// groupings, and the period subset. Where the sample leaves the page's period settings unset in a session without
// period survival, the page stores its defaults. The other pages complete what the sample builder leaves to the
// database (the maxima and groupings of database variables, the classification of the sex variable, the standard
// selections), and in period mode the page adds the begin year variable; those are not compared here.
TEST_F(SrvEngineTest, TheSurvivalSamplesStoreBackTheirParametersPageChoices) {
  const std::vector<int32_t> parameters = {
      survival_parameters::kCutoffMonth,       survival_parameters::kCutoffYear,
      survival_parameters::kLostMonth,         survival_parameters::kLostYear,
      survival_parameters::kIntervalCount,     survival_parameters::kMonthsPerInterval,
      survival_parameters::kZTestInterval,     survival_parameters::kStandardLifeTable,
      survival_parameters::kCumObserved,       survival_parameters::kCumExpected,
      survival_parameters::kCumRelative,       survival_parameters::kCumStandardErrors,
      survival_parameters::kCumCrude,          survival_parameters::kCaseListing,
      survival_parameters::kPeriodMethod,      survival_parameters::kPeriodIntervalYears,
      survival_parameters::kPeriodDetail,      survival_parameters::kSummaryIntervals,
      survival_parameters::kPeriodSingleYear,  survival_parameters::kSpecialInSummary,
      survival_parameters::kZerothInterval,    survival_parameters::kSummaryDimension,
      survival_parameters::kCumulativeSummary, survival_parameters::kPeriodMaxYears,
      survival_parameters::kSummaryMedian};
  const std::vector<int32_t> strings = {special_strings::kBeginDate,
                                        special_strings::kBeginMonthVar,
                                        special_strings::kBeginYearVar,
                                        special_strings::kEndDate,
                                        special_strings::kEndMonthVar,
                                        special_strings::kEndYearVar,
                                        special_strings::kVitalStatusVar,
                                        special_strings::kSurvivalInterval,
                                        special_strings::kSurvivalSummaryInterval,
                                        special_strings::kPeriodSurvivalEstimateYears};
  // The page's period settings of a session without period survival: 3 years per cohort, 5 maximum years, no
  // single estimate year and the year before the database's cut-off as the estimate year.
  const std::map<int32_t, double> cohortDefaults = {{survival_parameters::kPeriodIntervalYears, 3},
                                                    {survival_parameters::kPeriodSingleYear, -1},
                                                    {survival_parameters::kPeriodMaxYears, 5}};
  const std::string defaultEstimate = "2020";
  int32_t compared = 0;
  for (sample_sessions::SampleSession& sample : sample_sessions::MakeSampleSessions(kSamples + "/database")) {
    if (sample.fileName.rfind("survival-", 0) != 0) {
      continue;
    }
    ++compared;
    const std::string& name = sample.fileName;
    TSession& expected = sample.session;
    // Opened as a saved session: edited, so that the page keeps its settings.
    expected.SetParameter(survival_parameters::kModified, 1);
    const bool period = expected.GetParameter(survival_parameters::kPeriodMethod) != 0;
    if (!period) {
      for (const auto& [parameter, value] : cohortDefaults) {
        expected.SetParameter(parameter, value);
      }
      expected.SetSpecialString(special_strings::kPeriodSurvivalEstimateYears, defaultEstimate.c_str());
    }
    TSurvivalDialog& dialog = SurvivalWindow(&expected).Survival();
    ASSERT_TRUE(dialog.StorePages(false)) << name;
    EXPECT_TRUE(ui.Done()) << name;
    const TSession& built = dialog.Session;
    for (const int32_t parameter : parameters) {
      EXPECT_EQ(built.GetParameter(parameter), expected.GetParameter(parameter)) << name << " parameter " << parameter;
    }
    for (const int32_t special : strings) {
      EXPECT_STREQ(built.GetSpecialString(special), expected.GetSpecialString(special))
          << name << " string " << special;
    }
    EXPECT_STREQ(built.GetInterval(), expected.GetInterval()) << name;
    EXPECT_STREQ(built.GetMatrixInterval(), expected.GetMatrixInterval()) << name;
    ASSERT_EQ(built.GetNumSubsets(kPeriodYearsSubset), expected.GetNumSubsets(kPeriodYearsSubset)) << name;
    if (period) {
      const TSubset& mine = *built.GetSubset(kPeriodYearsSubset, 0);
      const TSubset& theirs = *expected.GetSubset(kPeriodYearsSubset, 0);
      EXPECT_STREQ(mine.GetStatement(), theirs.GetStatement()) << name;
      EXPECT_STREQ(mine.GetDisplay(), theirs.GetDisplay()) << name;
    }
    for (const auto& variable : expected.GetVariables()) {
      const TSessionVar* stored = built.GetVariable(variable->GetName());
      ASSERT_NE(stored, nullptr) << name << ": " << variable->GetName();
      const std::string what = name + ": " + variable->GetName();
      EXPECT_STREQ(stored->GetBaseName(), variable->GetBaseName()) << what;
      EXPECT_EQ(stored->GetDimension(), variable->GetDimension()) << what;
      EXPECT_EQ(stored->GetOrigin(), variable->GetOrigin()) << what;
      if (variable->GetOrigin() != TSessionVar::kCalculated) {
        continue;
      }
      EXPECT_EQ(Groupings(*stored), Groupings(*variable)) << what;
      if (variable->GetDimension() != TSessionVar::kCaseListing &&
          std::string(variable->GetName()) != "Period Estimate Years (Calculated)") {
        EXPECT_EQ(stored->GetMaxValue(), variable->GetMaxValue()) << what;
      }
    }
    CloseSessionWindows();
  }
  EXPECT_EQ(compared, 3);
}

}  // namespace
}  // namespace session_test
