// The job status panel: the statistic line of every session kind with its count of cells, pages or variables, the
// database line, the place of Cancel without Finish Offline, what a progress record changes, and the lines a long
// message gets.
#include <gtest/gtest.h>

#include <QRect>
#include <QWidget>

#include <cstring>
#include <string>
#include <vector>

#include "client/jobs/job_status_dialog.h"
#include "client/jobs/job_templates.h"
#include "engine/calc/calc_progress.h"
#include "engine/session/frequency_parameters.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/core/qm_exception.h"
#include "tests/client/jobs/job_window_fixture.h"
#include "tests/support/ui/ui_test_support.h"

namespace job_window_test {
namespace {

// Makes a variable with the given number of groups. The panel's counts depend on the dimension and
// on how many groups there are, so the groups are simply labelled by their index, from "0" up.
TSessionVar Grouped(int32_t dimension, int32_t formats) {
  TSessionVar variable("V", dimension, formats, TSessionVar::kNotSpecial);
  for (int32_t i = 0; i < formats; ++i) {
    variable.AddFormat(std::to_string(i).c_str(), std::to_string(i).c_str(), nullptr);
  }
  return variable;
}

// A session of the statistic with the parameters set and one variable of each (dimension, groups).
TSession Session(int32_t statistic, const std::vector<std::pair<int32_t, double>>& parameters,
                 const std::vector<std::pair<int32_t, int32_t>>& variables) {
  TSession session(statistic);
  for (const auto& [index, value] : parameters) {
    session.SetParameter(index, value);
  }
  // A dimension may appear more than once, since each pair adds a variable of its own; the MP-SIR
  // listing below has two of the same kind.
  for (const auto& [dimension, formats] : variables) {
    session.AddVariable(Grouped(dimension, formats));
  }
  return session;
}

// Tests the panel alone, with no job or window around it: a test hands it a session or a progress
// record and reads the controls back by number. Control 100 shows the name, 101 the statistic, 102
// the database, 103 the message, and 104 and 105 are the gauges of the step and of the whole job.
class JobStatusPanelTest : public ::testing::Test {
 protected:
  JobStatusPanelTest() { panel_.Create(); }

  // The templates are registered before the panel is made.
  static TWindow* NoParent() {
    RegisterJobTemplates();
    return nullptr;
  }

  // The initializer calls NoParent so that the registration runs before the panel's constructor;
  // the body of the fixture's constructor would be too late.
  TJobStatusDialog panel_{NoParent()};
};

TEST_F(JobStatusPanelTest, TheStatisticLineNamesTheStatisticAndTheSizeOfTheResult) {
  using V = TSessionVar;
  struct Case {
    const char* name;
    TSession session;
    const char* line;
  };
  TSession listing(statistic_codes::kCaseListing);
  for (int i = 0; i < 1234; ++i) {
    listing.AddVariable(TSessionVar("C", V::kColumn, 0, V::kNotSpecial));
  }
  // The row variable must not be counted: the session holds 1235 variables and the line says 1234.
  // The number has no thousands separator here, unlike a count of cells.
  listing.AddVariable(TSessionVar("R", V::kRow, 0, V::kNotSpecial));
  // Each expected size follows from the groups. The separators case has 127 x 9721 = 1,234,567
  // cells. MP-SIR frequencies multiply only the two alternate dimensions, 4 x 5 = 20, and leave
  // the 7 rows out. The survival case has 3 x 2 = 6 life pages plus 3 Z pages, 9 in all. The
  // survival listing counts its row and column variables as well, while the MP-SIR listing counts
  // its three listing variables and not the row. A size of one drops the plural.
  const std::vector<Case> cases = {
      // Age-adjusted rates have three columns (rate, count, population) for each column group.
      {"rates", Session(statistic_codes::kAgeAdjustedRates, {}, {{V::kRow, 12}}), "Age-Adjusted Rates\r\n36 cells"},
      {"one cell", Session(statistic_codes::kFrequency, {}, {}), "Frequencies\r\n1 cell"},
      {"separators", Session(statistic_codes::kFrequency, {}, {{V::kRow, 127}, {V::kColumn, 9721}}),
       "Frequencies\r\n1,234,567 cells"},
      {"row percents", Session(statistic_codes::kFrequency, {{frequency_parameters::kPercentagesDimension, 1}}, {}),
       "Frequencies (Row Percents)\r\n3 cells"},
      {"column percents", Session(statistic_codes::kFrequency, {{frequency_parameters::kPercentagesDimension, 2}}, {}),
       "Frequencies (Column Percents)\r\n6 cells"},
      {"trends", Session(statistic_codes::kFrequency, {{frequency_parameters::kTrendsOnFrequencies, 1}}, {}),
       "Trends (Frequency)\r\n2 cells"},
      {"case listing", listing, "Case Listing\r\n1234 variables"},
      {"survival listing",
       Session(statistic_codes::kCrudeProbSurvival, {{survival_parameters::kCaseListing, 1}},
               {{V::kRow, 2}, {V::kColumn, 2}, {V::kCaseListing, 2}}),
       "Crude Prob. of Death Using Expected Survival\r\nCase Listing - 3 variables"},
      {"MP-SIR listing",
       Session(statistic_codes::kMpSir, {{mpsir_parameters::kOutputTableType, 1}},
               {{V::kCaseListing, 1}, {V::kCaseListing, 1}, {V::kCaseListingSpecial, 1}, {V::kRow, 5}}),
       "Standardized Incidence Ratio\r\nCase Listing - 3 variables"},
      {"MP-SIR", Session(statistic_codes::kMpSir, {}, {{V::kRow, 7}, {V::kAltRow, 4}, {V::kAltColumn, 5}}),
       "Standardized Incidence Ratio\r\n91 cells"},
      {"MP-SIR frequencies",
       Session(statistic_codes::kMpSir, {{mpsir_parameters::kOutputTableType, 2}},
               {{V::kRow, 7}, {V::kAltRow, 4}, {V::kAltColumn, 5}}),
       "Standardized Incidence Ratio\r\n20 cells"},
      // Prevalence counts: 1 column x 4 rows, plus the 8 of the survival summary.
      {"prevalence",
       Session(statistic_codes::kPrevalenceCounts,
               {{prevalence_parameters::kStandardPrevalenceTable, 1}, {prevalence_parameters::kSurvivalSummary, 1}},
               {{V::kRow, 4}}),
       "Prevalence Counts\r\n12 cells"},
      // A life page for each of the 3 x 2 cohorts, a Z page for each row group comparing the columns.
      {"survival",
       Session(statistic_codes::kRelativeSurvival,
               {{survival_parameters::kStandardLifeTable, 1}, {survival_parameters::kZTestInterval, 1}},
               {{V::kRow, 3}, {V::kColumn, 2}}),
       "Relative Survival\r\n9 pages"},
      {"one page", Session(statistic_codes::kObservedSurvival, {{survival_parameters::kStandardLifeTable, 1}}, {}),
       "Observed Survival Only\r\n1 page"},
  };
  for (const Case& c : cases) {
    // One panel takes all the cases in turn, so each description must fully replace the one before
    // it.
    panel_.SetDescription(c.name, c.session);
    EXPECT_EQ(panel_.GetDlgItemText(100), c.name);
    EXPECT_EQ(panel_.GetDlgItemText(101), c.line) << c.name;
  }
}

TEST_F(JobStatusPanelTest, TheDatabaseLineEndsBeforeALinkedDatabase) {
  // The name is cut at " - Linked To "; the plain hyphen in 1975-2020 does not end it. When
  // nothing stands before the mark, the cut would leave an empty line, so the whole text is shown.
  const std::vector<std::pair<std::string, std::string>> cases = {{"Registry 1975-2020", "Registry 1975-2020"},
                                                                  {"Registry - Linked To Deaths", "Registry"},
                                                                  {"R - Linked To Deaths", "R"},
                                                                  {" - Linked To Deaths", " - Linked To Deaths"}};
  for (const auto& [database, shown] : cases) {
    TSession session(statistic_codes::kFrequency);
    session.SetDatabase(database.c_str());
    panel_.SetDescription("", session);
    EXPECT_EQ(panel_.GetDlgItemText(102), shown);
  }
}

// A registry database's name and the longest statistic lines show whole at the pinned font.
TEST_F(JobStatusPanelTest, TheLinesShowWholeInThePanel) {
  for (const int32_t statistic : {statistic_codes::kCrudeProbSurvival, statistic_codes::kCauseSpecificProbSurvival}) {
    TSession session(statistic);
    // The listing parameter adds a second part to the statistic line, which makes these the
    // demanding cases for its width.
    session.SetParameter(survival_parameters::kCaseListing, 1);
    session.SetDatabase(
        "Synthetic Registry Incidence, 4 Registries, 1992-2021 - Linked To Synthetic Registry Patients");
    panel_.SetDescription("survival-relative.vs", session);
    // CutTexts gives the texts that do not fit their controls, so an empty list means that every
    // line shows whole.
    EXPECT_EQ(ui_test::CutTexts(panel_), std::vector<std::string>{}) << statistic;
  }
}

TEST_F(JobStatusPanelTest, AnEmptyTextChangesOnlyTheGaugesAndLongTextsAreCut) {
  TJobProgress progress;
  std::strcpy(progress.text, "Reading cases");
  progress.stepPercent = 20;
  progress.overallPercent = 10;
  panel_.ShowStatus(progress);
  // An empty text means no new message: "Reading cases" must stay while both gauges move.
  progress.text[0] = '\0';
  // A percentage above 100 is held at the end of the gauge, so 150 reads back as 100.
  progress.stepPercent = 150;
  progress.overallPercent = 45;
  panel_.ShowStatus(progress);
  EXPECT_EQ(panel_.GetDlgItemText(103), "Reading cases");
  EXPECT_EQ(dynamic_cast<TGauge&>(*panel_.ChildWithId(104)).GetValue(), 100);
  EXPECT_EQ(dynamic_cast<TGauge&>(*panel_.ChildWithId(105)).GetValue(), 45);
  // Fills all but the last byte of the buffer, which is left for the terminating zero. The panel
  // then shows 99 characters.
  std::memset(progress.text, 'x', TJobProgress::kTextSize - 1);
  panel_.ShowStatus(progress);
  EXPECT_EQ(panel_.GetDlgItemText(103), std::string(99, 'x'));
}

class JobStatusWindowTest : public JobWindowFixture {};

TEST_F(JobStatusWindowTest, ALocalJobCentresCancelAndReportsTheFirst99Characters) {
  TScriptedThread& job = OpenScripted([](ScriptedJob& self) {
    // The text is longer than a progress record holds, so 120 characters go in and 99 are shown.
    self.SetStatus(std::string(120, 'y').c_str(), 5, 6);
    return 57;
  });
  ASSERT_TRUE(WaitForEnd(job));
  EXPECT_EQ(Text(job, 103), std::string(99, 'y'));
  const QWidget* cancel = job.GetPanel().GetControlWidget(IDCANCEL);
  const int width = job.GetPanel().GetClientRect().Width();
  // The two halves are rounded down separately. With a panel of 300 and a button of 75 this gives
  // 150 - 37 = 113, where halving the difference would give 112, so the expression has to keep
  // this form.
  EXPECT_EQ(cancel->x(), width / 2 - cancel->width() / 2);
  // Control 106 is hidden for a local job, which is why Cancel can have the middle to itself.
  EXPECT_FALSE(job.GetPanel().ChildWithId(106)->IsWindowVisible());
}

// The place of a control of the panel, in the panel's client coordinates.
QRect Place(const TMDIThread& job, int id) {
  return job.GetPanel().GetControlWidget(id)->geometry();
}

TEST_F(JobStatusWindowTest, AFailureLongerThanAProgressRecordShowsWholeAndTheWindowGrowsForIt) {
  const std::string message =
      "Index not found for field 0 in file: /home/registry/data/synthetic-registry-incidence-1992-2021/database/"
      "cases1.000";
  // The return type is spelled out because the body has no return statement and would otherwise be
  // deduced as void. The status set before the throw gives the gauges a position that the failure
  // must not disturb.
  TScriptedThread& job = OpenScripted([&message](ScriptedJob& self) -> int32_t {
    self.SetStatus("Counting", 40, 30);
    QmException::Throw(message.c_str(), "Scripted");
  });
  // A second job that ends without a message gives the ordinary layout, so that the growth is
  // measured against a real window and not against fixed numbers.
  TScriptedThread& reference = OpenScripted([](ScriptedJob&) { return 57; });
  ASSERT_TRUE(WaitForEnd(job));
  ASSERT_TRUE(WaitForEnd(reference));
  // The failure's text does not go through a progress record, so it is not cut at 99 characters.
  EXPECT_EQ(Text(job, 103), "ERROR: " + message);
  EXPECT_EQ(ui_test::CutTexts(job.GetPanel()), std::vector<std::string>{});
  // The window may grow in height only; the message wraps within the usual width.
  EXPECT_GT(job.GetWindowRect().Height(), reference.GetWindowRect().Height());
  EXPECT_EQ(job.GetWindowRect().Width(), reference.GetWindowRect().Width());
  // What lies below the message moved down with the panel's bottom: nothing overlaps, the buttons stay inside.
  EXPECT_GE(Place(job, 104).top(), Place(job, 103).bottom());
  // The distance between the gauges is unchanged, so they moved down together. The next check
  // measures Cancel from the bottom edge in the same way, which holds whatever the number of lines
  // the message needed.
  EXPECT_EQ(Place(job, 105).top() - Place(job, 104).top(), Place(reference, 105).top() - Place(reference, 104).top());
  EXPECT_EQ(job.GetPanel().GetClientRect().Height() - Place(job, IDCANCEL).top(),
            reference.GetPanel().GetClientRect().Height() - Place(reference, IDCANCEL).top());
  EXPECT_EQ(Place(job, IDCANCEL).x(), Place(reference, IDCANCEL).x()) << "Cancel stays centred";
  // The step gauge stays at the 40 reported before the failure.
  EXPECT_EQ(Gauge(job, 104), 40);
}

}  // namespace
}  // namespace job_window_test
