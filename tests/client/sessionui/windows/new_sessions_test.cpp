// New sessions made in the program over the sample database, as a new user makes them: File > New of each kind, the
// dialog's defaults and one variable in the table, then Execute, run without an error and save; so they do over a
// database whose fields have no category. The rate dialog's new
// session (age-adjusted rates over the database's age variable and the standard population it offers) by year of
// diagnosis and sex gives the rates of the age-adjusted sample's years. A selection on a field of the linked patient
// database runs (through the link fields' indexes).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "apps/make_database/database_generator.h"
#include "client/sessionui/caselisting/case_list_dialog.h"
#include "client/sessionui/caselisting/case_table_page.h"
#include "client/sessionui/frequency/freq_dialog.h"
#include "client/sessionui/frequency/freq_selection_page.h"
#include "client/sessionui/frequency/freq_table_page.h"
#include "client/sessionui/mpsir/sir_dialog.h"
#include "client/sessionui/mpsir/sir_table_page.h"
#include "client/sessionui/prevalence/prev_dialog.h"
#include "client/sessionui/prevalence/prev_table_page.h"
#include "client/sessionui/rate/rate_dialog.h"
#include "client/sessionui/rate/rate_table_page.h"
#include "client/sessionui/survival/survival_dialog.h"
#include "client/sessionui/survival/survival_table_page.h"
#include "client/shell/shell_ids.h"
#include "engine/catalog/ob_database.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "engine/subset/ob_subset.h"
#include "library/files/qm_field.h"
#include "tests/client/sessionui/windows/sample_fixture.h"
#include "tests/support/cached_registry_database.h"
#include "tests/support/sample_referent_rates.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

// The column heading flag of a rate.
constexpr uint32_t kRateColumn = 0x40;

// Adds the variable to the axis of a Table page of the table-page family.
template <class TPage>
void AddToAxis(TPage* page, const char* axis, const char* variable) {
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->AddToAxis(page->GetAxisTree(), axis, variable)) << variable;
}

// The text of a warning box.
constexpr int kWarningTextId = 22010;

// Each kind's File > New command, the table variable its session gets and the warnings its run shows (beginnings of
// their texts), each answered OK.
struct TKind {
  const char* name;
  uint32_t command;
  std::function<void(TVELLDialog&)> addVariable;
  std::vector<const char*> warnings;
};

// Each kind's new session over the catalogue's database: one table variable, Execute, the result; then saved.
std::vector<TKind> Kinds() {
  return {
      {"rate",
       CM_NEWRATE,
       [](TVELLDialog& d) { AddToAxis(static_cast<TRateDialog&>(d).GetTablePage(), "Row", "Sex"); },
       {}},
      {"frequency",
       CM_NEWFREQ,
       [](TVELLDialog& d) { AddToAxis(static_cast<TFreqDialog&>(d).GetTablePage(), "Row", "Sex"); },
       {}},
      {"survival",
       CM_NEWSURV,
       [](TVELLDialog& d) { AddToAxis(static_cast<TSurvivalDialog&>(d).GetTablePage(), "Row", "Sex"); },
       {}},
      {"prevalence",
       CM_NEWPREV,
       [](TVELLDialog& d) { AddToAxis(static_cast<TPrevDialog&>(d).GetTablePage(), "Row", "Sex"); },
       {"WARNING!\n\nThe following variable:\n\nSex <Table tab>\n\nmight not be represented in the survival cohorts."}},
      {"MP-SIR",
       CM_NEWSIR,
       [](TVELLDialog& d) { AddToAxis(static_cast<TSIRDialog&>(d).GetTablePage(), "Row", "Sex"); },
       {}},
      {"case listing",
       CM_NEWCASE,
       [](TVELLDialog& d) {
         auto& listing = static_cast<TCaseListDialog&>(d);
         listing.SelectPage(TCaseListDialog::kTableTab);
         TCaseTablePage& table = *listing.GetTablePage();
         TFieldSelection sex;
         sex.name = "Sex";
         sex.category = listing.Database->GetFieldByName("Sex", false, true)->GetCategory();
         table.GetTree().SelectField(&sex);
         table.UpdateAddButtons();
         TDialogDriver(table).Click(TCaseTablePage::kAddColumnId);
       },
       {}},
  };
}

class NewSessionsTest : public SampleFixture {
 protected:
  // A new session of every kind with its defaults and one table variable runs, and saves.
  void ExpectEveryKindRuns() {
    for (const TKind& kind : Kinds()) {
      SCOPED_TRACE(kind.name);
      for (const char* warning : kind.warnings) {
        ui.ExpectDialog("WarningRepeatBox", [warning](TDialogDriver& box) {
          EXPECT_TRUE(box.GetText(kWarningTextId).starts_with(warning)) << box.GetText(kWarningTextId);
          box.Click(IDOK);
        });
      }
      TMDISession& window = New(kind.command);
      kind.addVariable(window.Dialog());
      EXPECT_FALSE(Run(window).empty());
      EXPECT_TRUE(window.Dialog().SaveSession(Path(std::string(kind.name) + ".session").c_str(), false));
      EXPECT_TRUE(ui.Done());
      CloseSessionWindows();
    }
  }
};

TEST_F(NewSessionsTest, ANewSessionOfEveryKindWithItsDefaultsAndOneTableVariableRuns) {
  ExpectEveryKindRuns();
}

// A registry's database whose fields carry no category (with the sample's referent-rate table, which a new MP-SIR
// session reads): the variables are in the trees all the same, and a new session of every kind runs.
TEST_F(NewSessionsTest, ANewSessionOfEveryKindOverADatabaseWhoseFieldsHaveNoCategoryRuns) {
  synthetic_registry::RegistryDatabaseOptions options;
  options.folder = Folder("uncategorised");
  options.cases = 2000;
  options.seed = 5;
  options.layout.categories = false;
  test_support::WriteCachedRegistryDatabase(options);
  test_support::WriteSampleReferentRates(options.folder, Folder("work"));
  GetObData().Clear();
  GetObData().AddLocation(options.folder.c_str());
  ASSERT_TRUE(GetObData().VerifyDataLocations(nullptr, false));
  ExpectEveryKindRuns();
}

// The rate of every (row, column group) of a result's first page: the rate column of each group, by the row's and
// the group's headings.
std::map<std::pair<std::string, std::string>, double> Rates(VellMatrix3& matrix) {
  std::map<std::pair<std::string, std::string>, double> rates;
  const VellMatrix2& page = *matrix.GetPage(0);
  for (int32_t column = 0; column < page.GetNumColLabels(); ++column) {
    const QmMatrixLabel& heading = *page.GetColLabel(column);
    if ((heading.GetFlags() & kRateColumn) == 0) {
      continue;
    }
    for (int32_t row = 0; row < page.GetNumRowLabels(); ++row) {
      rates[{page.GetRowLabel(row)->GetLabel(0), heading.GetLabel(0)}] = page.GetNumber(row, column);
    }
  }
  return rates;
}

TEST_F(NewSessionsTest, ANewAgeAdjustedRateSessionGivesTheRatesOfTheAgeAdjustedSample) {
  TMDISession& made = New(CM_NEWRATE);
  auto& rates = static_cast<TRateDialog&>(made.Dialog());
  AddToAxis(rates.GetTablePage(), "Row", "Year of Diagnosis");
  AddToAxis(rates.GetTablePage(), "Column", "Sex");
  ASSERT_FALSE(Run(made).empty());
  EXPECT_EQ(rates.Session.GetStatistic(), statistic_codes::kAgeAdjustedRates)
      << "a new rate session is of age-adjusted rates";
  const std::map<std::pair<std::string, std::string>, double> fresh = Rates(*results_.matrices.back());
  ASSERT_FALSE(Run(Open("age-adjusted-trends.vi")).empty());
  const std::map<std::pair<std::string, std::string>, double> sample = Rates(*results_.matrices.back());
  int compared = 0;
  for (const auto& [cell, rate] : sample) {
    // The sample's years are its trend variable's rate rows, "1992 Rate" and on.
    const std::string& row = cell.first;
    if (!row.ends_with(" Rate")) {
      continue;
    }
    const auto same = fresh.find({row.substr(0, row.size() - 5), cell.second});
    ASSERT_NE(same, fresh.end()) << row << " " << cell.second;
    EXPECT_EQ(same->second, rate) << row << " " << cell.second;
    ++compared;
  }
  EXPECT_EQ(compared, 60) << "30 years of two sexes";
  EXPECT_TRUE(ui.Done());
}

TEST_F(NewSessionsTest, ASelectionOnAFieldOfTheLinkedPatientDatabaseRuns) {
  TMDISession& made = New(CM_NEWFREQ);
  auto& frequency = static_cast<TFreqDialog&>(made.Dialog());
  AddToAxis(frequency.GetTablePage(), "Row", "Sex");
  frequency.SelectPage(TFreqDialog::kSelectionTab);
  auto& selection = static_cast<TFreqSelectionPage&>(*frequency.GetPage(TFreqDialog::kSelectionTab));
  selection.GetMainSelection().SetStatements(frequency.Database.get(), TSubset::kSecondary,
                                             "{Patient Characteristics.Marital Status} = 'Married'", "", false);
  ASSERT_FALSE(Run(made).empty());
  EXPECT_EQ(frequency.Session.GetFileLinkType(), 1) << "the selection searches the linked database";
  EXPECT_TRUE(ui.Done());
}

}  // namespace
}  // namespace session_test
