// End to end: a case selection made in the statement editor on labels of the sample database, stored in a case
// listing and run by the run-session program, lists exactly the cases whose codes those labels stand for, as
// make_listing_selection.py counted them from the generator's CSV copies of the case files
// (tests/fixtures/dictionary/listing_selection.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "client/dictionary/dictionary_templates.h"
#include "client/dictionary/ob_subset_ui.h"
#include "client/dictionary/search_dlg.h"
#include "engine/catalog/headless_database_services.h"
#include "engine/session/case_listing_parameters.h"
#include "engine/session/session.h"
#include "library/io/qm_io.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/engine/catalog/database_folder.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/scripted_modal_host.h"

namespace {

using S = TSearchDlg;
using Case = std::pair<std::string, std::string>;  // patient ID, record number

const std::string kSamples = ORBALUX_SAMPLES;

// The cases of the reference table, in file order.
std::vector<Case> ReferenceCases() {
  std::ifstream table(LISTING_SELECTION_TABLE);
  std::string line;
  std::vector<Case> cases;
  size_t count = 0;
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream fields(line);
    if (count == 0) {
      fields >> count;
      continue;
    }
    Case c;
    fields >> c.first >> c.second;
    cases.push_back(c);
  }
  EXPECT_EQ(cases.size(), count);
  return cases;
}

// The listed cases of run-session's cell lines (page, record, listed field, value, flag): the first two listed
// fields are the patient ID and the record number.
std::vector<Case> ListedCases(const std::string& cells) {
  std::map<int, Case> records;
  std::istringstream lines(cells);
  std::string page, record, field, value, flag;
  while (lines >> page >> record >> field >> value >> flag) {
    if (field == "0") {
      records[std::stoi(record)].first = value;
    } else if (field == "1") {
      records[std::stoi(record)].second = value;
    }
  }
  std::vector<Case> cases;
  for (const auto& [number, c] : records) {
    cases.push_back(c);
  }
  return cases;
}

// The value list's index of a label.
int IndexOf(TDialogDriver& d, const char* label) {
  const std::vector<std::string> items = d.GetItems(S::kValuesId);
  const auto it = std::find(items.begin(), items.end(), label);
  EXPECT_NE(it, items.end()) << label;
  return static_cast<int>(it - items.begin());
}

class ListingSelectionTest : public database_test::DatabaseFixture {
 protected:
  ListingSelectionTest() {
    RegisterDictionaryTemplates();
    SetDatabaseUI(&databaseUi_);
  }
  ~ListingSelectionTest() override { SetDatabaseUI(nullptr); }

  THeadlessDatabaseUI databaseUi_;
  TScriptedModalHost ui_;
  io_test::TempDir folder_;
};

TEST_F(ListingSelectionTest, AStatementMadeOnLabelsListsExactlyTheCasesOfTheirCodes) {
  catalogue_.AddLocation((kSamples + "/database").c_str());
  ASSERT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));
  QmIniSection* section = catalogue_.GetSectionByID(1, kDatabaseList);
  ASSERT_NE(section, nullptr);
  ASSERT_TRUE(database_.Open(*section, 0));

  TObSubsetUI subset;
  subset.SetStatements(&database_, TObSubset::kListingSelection, "", "", false);
  subset.Init(nullptr, "Case Selection", 0, true, true, true);
  ui_.ExpectDialog("SEARCH", [](TDialogDriver& d) {
    d.ClickTreeItem(S::kTreeId, {"Tumour", "Primary Site"});
    d.SelectItems(S::kValuesId, {IndexOf(d, "Stomach"), IndexOf(d, "Pancreas")});
    d.ClickTreeItem(S::kTreeId, {"Demographics", "Race"});
    d.SelectItems(S::kValuesId, {IndexOf(d, "Black")});
    d.ClickTreeItem(S::kTreeId, {"Tumour", "Stage"});
    d.Select(S::kOperatorId, 1);
    d.SelectItems(S::kValuesId, {IndexOf(d, "Unknown/unstaged")});
    d.Click(S::kOkId);
  });
  ASSERT_TRUE(subset.Edit());
  EXPECT_TRUE(ui_.Done());
  const std::string entered = subset.GetStatement().GetSearchStatement();
  const std::string converted = subset.GetConvertedStatement().GetSearchStatement();
  EXPECT_EQ(entered, QmSearchStatement("{Tumour.Primary Site} = 'Stomach','Pancreas'\r\n"
                                       "AND {Demographics.Race} = 'Black'\r\n"
                                       "AND {Tumour.Stage} != 'Unknown/unstaged'")
                         .GetSearchStatement());
  EXPECT_EQ(converted, QmSearchStatement("{main.Primary Site} = 2,4\r\nAND {main.Race} = 2\r\nAND {main.Stage} != 9")
                           .GetSearchStatement());

  // The sample case listing, every record of its own (no person selection), with the selection.
  TSession session;
  {
    QmIO stream((kSamples + "/case-listing.vl").c_str(), QM_IO_READ);
    session.Read(stream);
  }
  session.SetParameter(case_listing_parameters::kSelectionType, 0);
  session.SetParameter(case_listing_parameters::kPersonShading, 0);
  ASSERT_TRUE(session.AddSubset(converted.c_str(), entered.c_str(), TObSubset::kListingSelection));
  const std::string file = folder_.Path("selected.vl");
  ASSERT_TRUE(session.WriteFile(file.c_str()));

  const std::string cells = folder_.Path("cells.tsv");
  const run_session_test::ProgramRun run =
      run_session_test::RunProgram(RUN_SESSION_PROGRAM, {file, "--cells", cells}, folder_.Path());
  ASSERT_EQ(run.status, 0) << run.errors;
  std::vector<Case> listed = ListedCases(io_test::ReadAll(cells));
  std::vector<Case> expected = ReferenceCases();
  ASSERT_FALSE(expected.empty());
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
}

}  // namespace
