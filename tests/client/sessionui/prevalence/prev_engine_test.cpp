// End to end over the sample database: the prevalence sessions the dialog stores for a run, computed by the
// prevalence calculation in the program, give the cells that run-session gives for the files the dialog saved: the
// sample session opened in the dialog (which stores what the sample holds, and what the sample's choices made on a
// new session's pages store), and a counts-only session made from File New, displayed by discrete periods before
// the prevalence date, whose counts per row are those that make_prevalence_counts.py counted from the generator's
// CSV copies of the data (tests/fixtures/sessionui/prevalence_counts.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "apps/make_samples/sample_sessions.h"
#include "apps/run_session/matrix_text.h"
#include "client/sessionui/prevalence/prev_cohorts_page.h"
#include "client/sessionui/prevalence/prev_dialog.h"
#include "client/sessionui/prevalence/prev_output_page.h"
#include "client/sessionui/prevalence/prev_selection_page.h"
#include "client/sessionui/prevalence/prev_statistic_page.h"
#include "client/sessionui/prevalence/prev_table_page.h"
#include "client/shell/field_trees.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/subset.h"
#include "engine/session/vell_file.h"
#include "library/files/qm_field.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "library/io/qm_io.h"
#include "tests/client/sessionui/prevalence/prev_fixture.h"
#include "tests/support/engine_round_trip.h"
#include "tests/support/io_test_support.h"
#include "tests/support/session_difference.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

const std::string kSamples = ORBALUX_SAMPLES;

// The lines of make_prevalence_counts.py's table: sex, the period's first and last month, known alive, lost, dead
// and the lost cases' summed survival.
std::vector<std::vector<std::string>> PrevalenceCounts() {
  std::ifstream table(PREVALENCE_COUNTS_TABLE);
  std::vector<std::vector<std::string>> lines;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream fields(line);
    std::vector<std::string> values;
    for (std::string value; std::getline(fields, value, '\t');) {
      values.push_back(value);
    }
    lines.push_back(values);
  }
  return lines;
}

class PrevEngineTest : public PrevFixture {
 protected:
  // A copy of the sample database that offers the prevalence kind.
  PrevEngineTest() {
    const std::string copy = folder_.Path("database");
    std::filesystem::copy(kSamples + "/database", copy, std::filesystem::copy_options::recursive);
    {
      const std::string path = copy + "/" + kDatabaseIniName;
      QmIniFile ini(path.c_str(), true, false, kCatalogIniOpenMode);
      ini.GetSection("Database 1")->SetString("Prevalence", "true");
      ini.Write(true, kCatalogIniOpenMode);
    }
    catalogue_.Clear();
    catalogue_.AddLocation((copy + "/").c_str());
    EXPECT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));
  }

  // The prevalence sample as its file holds it.
  static TSession Sample() {
    TSession sample;
    QmIO stream((kSamples + "/prevalence.vp").c_str(), QM_IO_READ);
    sample.Read(stream);
    return sample;
  }
  // The session (a new one when null) in a prevalence window whose pages have all been made.
  TPrevDialog& Opened(const TSession* session) {
    TPrevDialog& dialog = PrevWindow(session).Prev();
    for (int n = 5; n >= 0; --n) {
      dialog.SelectPage(n);
    }
    return dialog;
  }

  // The sample's regrouping of the years of diagnosis, defined in the user's dictionary (of the database's copy).
  static void DefineCohortYears(TPrevDialog& dialog) {
    const TSession sample = Sample();
    const TSessionVar& regrouping = *sample.GetVariable(sample_sessions::kCohortYearsName);
    UserVarStruct definition;
    definition.name = regrouping.GetName();
    definition.baseName = regrouping.GetBaseName();
    definition.description = regrouping.GetUserDescription();
    definition.format.SetName(regrouping.GetName());
    for (int32_t f = 0; f < regrouping.GetNumFormats(); ++f) {
      definition.format.AddLine(regrouping.GetFormat(f)->GetValue(), regrouping.GetFormat(f)->GetLabel());
    }
    definition.saveToFile = true;
    dialog.ApplyUserVariable(definition, nullptr);
  }

  // The field added on the Cohorts page (a field of no category is under "Other and Unspecified").
  static void AddCohort(TPrevDialog& dialog, const char* name) {
    TPrevCohortsPage& cohorts = *dialog.GetCohortsPage();
    dialog.SelectPage(TPrevDialog::kCohortsTab);
    TFieldSelection selection;
    selection.name = name;
    const int16_t category = dialog.Database->GetFieldByName(name, false, true)->GetCategory();
    selection.category = category > 0 ? category : static_cast<int16_t>(TCategoryFldListBox::kOtherCategory);
    cohorts.GetTree().SelectField(&selection);
    cohorts.UpdateButtons();
    TDialogDriver(cohorts).Click(TPrevCohortsPage::kAddId);
  }

  // Stores the dialog's pages for a run, saves the session, and compares the cells computed here with those
  // run-session computes from the saved file; the result computed here is read into matrix.
  void ExpectSameCells(TPrevDialog& dialog, const std::string& name, VellMatrix3& matrix) {
    ASSERT_TRUE(dialog.StorePages(true));
    ASSERT_TRUE(dialog.CheckDatabaseRequirements());
    const std::string saved = folder_.Path(name + ".vp");
    ASSERT_TRUE(dialog.SaveSession(saved.c_str(), false));
    engine_round_trip::ComputeMatrix(dialog.Session, folder_.Path(name + ".vpm"), matrix);
    const std::string lines = run_session::MatrixCellLines(matrix);
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(lines, engine_round_trip::ProgramCells(RUN_SESSION_PROGRAM, saved));
  }

  io_test::TempDir folder_;
};

TEST_F(PrevEngineTest, TheSampleSessionStoredByTheDialogGivesTheCellsOfItsSavedFile) {
  const TSession sample = Sample();
  TPrevDialog& dialog = Opened(&sample);
  EXPECT_TRUE(ui.Done());
  VellMatrix3 matrix;
  ExpectSameCells(dialog, "sample", matrix);
}

// The sample session opened in the dialog stores what it holds (tests/client/sessionui/windows/sample_sessions_test.cpp
// compares the whole text): the files by name, the row variable by sex with its groupings, the cohort variable (the
// user's regrouping of the ten years of diagnosis before the prevalence date) and the age variable that the Statistic
// page adds for an age-adjusted percent, based on the database's age field.
TEST_F(PrevEngineTest, TheSampleSessionOpenedInTheDialogStoresWhatItHolds) {
  const TSession sample = Sample();
  TPrevDialog& dialog = Opened(&sample);
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_TRUE(ui.Done());
  const TSession& stored = dialog.Session;
  EXPECT_STREQ(stored.GetDatabase(), sample.GetDatabase());
  const std::string difference = session_support::FirstSessionDifference(stored, sample);
  EXPECT_TRUE(difference.empty() || difference.rfind("file 0:", 0) == 0) << difference;
  EXPECT_EQ(stored.GetNumSubsets(TSubset::kAny), sample.GetNumSubsets(TSubset::kAny));
  ASSERT_EQ(stored.GetNumFiles(TVellFile::kAny), sample.GetNumFiles(TVellFile::kAny));
  for (int32_t n = 0; n < sample.GetNumFiles(TVellFile::kAny); ++n) {
    const TVellFile& file = *stored.GetFile(TVellFile::kAny, n);
    const TVellFile& wanted = *sample.GetFile(TVellFile::kAny, n);
    EXPECT_EQ(file.GetType(), wanted.GetType()) << n;
    EXPECT_EQ(std::filesystem::path(file.GetPath()).filename(), std::filesystem::path(wanted.GetPath()).filename())
        << n;
  }
  // The groupings of a variable as "label = value" lines.
  const auto groupings = [](const TSessionVar& variable) {
    std::vector<std::string> lines;
    for (int32_t f = 0; f < variable.GetNumFormats(); ++f) {
      lines.push_back(std::string(variable.GetFormat(f)->GetLabel()) + " = " + variable.GetFormat(f)->GetValue());
    }
    return lines;
  };
  const TSessionVar* sex = stored.GetVariable("Sex");
  ASSERT_NE(sex, nullptr);
  EXPECT_EQ(sex->GetDimension(), sample.GetVariable("Sex")->GetDimension());
  EXPECT_EQ(sex->GetType(), sample.GetVariable("Sex")->GetType());
  EXPECT_EQ(groupings(*sex), groupings(*sample.GetVariable("Sex")));
  const TSessionVar* years = stored.GetVariable(sample_sessions::kCohortYearsName);
  ASSERT_NE(years, nullptr);
  EXPECT_EQ(years->GetType(), TSessionVar::kCohort);
  EXPECT_EQ(years->GetOrigin(), TSessionVar::kUser);
  EXPECT_EQ(years->GetDimension(), TSessionVar::kNotApplicable);
  EXPECT_EQ(groupings(*years), groupings(*sample.GetVariable(sample_sessions::kCohortYearsName)));
  EXPECT_EQ(years->GetNumFormats(), 10);
  const auto age = std::find_if(stored.GetVariables().begin(), stored.GetVariables().end(),
                                [](const auto& variable) { return variable->GetType() == TSessionVar::kOriginalAge; });
  ASSERT_NE(age, stored.GetVariables().end());
  EXPECT_STREQ((*age)->GetBaseName(), sample.GetSpecialString(special_strings::kAgeVar));
}

// The sample's choices made on the pages of a new session store what the sample opened in the dialog stores:
// age-adjusted percents at January 1, 2021 over ten years by sex, cases of known age without death-certificate or
// autopsy-only reports, cohorts by the user's regrouping of the years of diagnosis 2011 to 2020 (in the user's
// dictionary), the survival summary, two decimals, no minimums, the title.
TEST_F(PrevEngineTest, TheSampleChoicesMadeOnTheNewSessionsPagesStoreWhatTheOpenedSampleStores) {
  const TSession sample = Sample();
  TPrevDialog& opened = Opened(&sample);
  ASSERT_TRUE(opened.StorePages(true));
  const TSession expected = opened.Session;
  TPrevDialog& dialog = Opened(nullptr);
  DefineCohortYears(dialog);
  TDialogDriver selection(*dialog.GetSelectionPage());
  for (const int id :
       {TPrevSelectionPage::kMalignantId, TPrevSelectionPage::kSexId, TPrevSelectionPage::kLimitedUseId}) {
    selection.Click(id);
  }
  TDialogDriver statistic(*dialog.GetStatisticPage());
  statistic.SelectString(TPrevStatisticPage::kYearId, "2021");
  statistic.SetText(TPrevStatisticPage::kDurationId, "10");
  statistic.Click(TPrevStatisticPage::kAgeAdjustedId);
  TPrevTablePage& table = *dialog.GetTablePage();
  ASSERT_TRUE(table.AddToAxis(table.GetAxisTree(), "Row", "Sex"));
  AddCohort(dialog, sample_sessions::kCohortYearsName);
  TDialogDriver output(*dialog.GetOutputPage());
  output.Click(TPrevOutputPage::kSummaryId);
  output.Select(TPrevOutputPage::kDecimalPlacesId, 1);
  // A minimum's number is typed while its box is checked; the box unchecked again keeps it.
  for (const auto& [box, edit] : {std::pair{TPrevOutputPage::kHideFewCasesId, TPrevOutputPage::kMinCasesId},
                                  std::pair{TPrevOutputPage::kFlagFirstId, TPrevOutputPage::kMinFirstId},
                                  std::pair{TPrevOutputPage::kFlagLastId, TPrevOutputPage::kMinLastId}}) {
    output.Click(box);
    output.SetText(edit, "0");
    output.Click(box);
  }
  output.SetText(TPrevOutputPage::kTitleId, sample.GetTitleLine(0));
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(session_support::FirstSessionDifference(dialog.Session, expected), "");
}

// Counts only at January 1, 2021 over ten years by sex, cohorts by year of diagnosis (the user's regrouping of the ten
// years, whose groupings do not overlap as the checks before a run require), displayed by the periods of 0 to 2, 2 to
// 5 and 5 to 10 years before the prevalence date; the standard selections of a new session.
TEST_F(PrevEngineTest, ACountsOnlySessionByDiscreteYearsGivesTheCellsOfItsSavedFileAndTheCountedCases) {
  TPrevDialog& dialog = Opened(nullptr);
  TPrevTablePage& table = *dialog.GetTablePage();
  ASSERT_TRUE(table.AddToAxis(table.GetAxisTree(), "Row", "Sex"));
  TDialogDriver statistic(*dialog.GetStatisticPage());
  statistic.SelectString(TPrevStatisticPage::kYearId, "2021");
  statistic.SetText(TPrevStatisticPage::kDurationId, "10");
  statistic.Click(TPrevStatisticPage::kCountsId);
  statistic.Click(TPrevStatisticPage::kDisplayTimeId);
  statistic.SetText(TPrevStatisticPage::kCutPointsId, "2,5");
  statistic.Click(TPrevStatisticPage::kDiscreteId);
  DefineCohortYears(dialog);
  AddCohort(dialog, sample_sessions::kCohortYearsName);
  VellMatrix3 matrix;
  ExpectSameCells(dialog, "counts", matrix);
  EXPECT_EQ(dialog.Session.GetStatistic(), statistic_codes::kPrevalenceCounts);
  EXPECT_NE(dialog.Session.GetVariable(TPrevStatisticPage::kDisplayTimeName), nullptr);
  // Per sex, the whole duration and the three periods in the table's order; the counts exactly, the estimated count
  // (known alive plus the lost cases' summed survival) within 1e-12 relative.
  const std::vector<std::vector<std::string>> reference = PrevalenceCounts();
  const VellMatrix2& page = *matrix.GetPage(0);
  ASSERT_EQ(page.GetNumRowLabels(), static_cast<int32_t>(reference.size()));
  const auto column = [&page](const char* label) {
    for (int32_t c = 0; c < page.GetNumColLabels(); ++c) {
      if (std::string(page.GetColLabel(c)->GetLabel(0)) == label) {
        return c;
      }
    }
    ADD_FAILURE() << "no column " << label;
    return 0;
  };
  const int32_t count = column("Estimated~Prevalence~Count");
  const int32_t alive = column("Known~Alive");
  const int32_t lost = column("Lost");
  const int32_t survival = column("Lost~Estimated~Alive");
  const int32_t dead = column("Dead Prior~to Prevalence~Date");
  for (size_t n = 0; n < reference.size(); ++n) {
    const std::vector<std::string>& line = reference[n];
    const auto row = static_cast<int32_t>(n);
    const std::string where = "sex " + line[0] + " months " + line[1] + "-" + line[2];
    EXPECT_STREQ(page.GetRowLabel(row)->GetLabel(0), line[0] == "1" ? "Male" : "Female") << where;
    EXPECT_EQ(page.GetNumber(row, alive), std::stod(line[3])) << where;
    EXPECT_EQ(page.GetNumber(row, lost), std::stod(line[4])) << where;
    EXPECT_EQ(page.GetNumber(row, dead), std::stod(line[5])) << where;
    const double estimated = std::stod(line[3]) + std::stod(line[6]);
    EXPECT_NEAR(page.GetNumber(row, survival), std::stod(line[6]), 1e-12 * std::stod(line[6])) << where;
    EXPECT_NEAR(page.GetNumber(row, count), estimated, 1e-12 * estimated) << where;
  }
}

}  // namespace
}  // namespace session_test
