// End to end over the sample database: the case listing the dialog hands to Execute, computed by the case-listing
// calculation in the program, lists the records that run-session lists for the file the dialog saved; and they are
// the records, in their sort order, that make_listing_records.py took from the generator's CSV copies of the data
// under the database's standard selections of malignant behaviour, known age and male or female sex
// (tests/fixtures/sessionui/listing_records.txt: their number, then the first 200).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/sessionui/caselisting/case_list_dialog.h"
#include "client/sessionui/caselisting/case_table_page.h"
#include "client/sessionui/common/selection_page.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/case_listing_parameters.h"
#include "engine/session/session.h"
#include "library/files/qm_field.h"
#include "tests/client/sessionui/frequency/freq_fixture.h"
#include "tests/support/engine_round_trip.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

const std::string kSamples = ORBALUX_SAMPLES;

class CaseEngineTest : public FreqFixture {
 protected:
  CaseEngineTest() {
    catalogue_.Clear();
    catalogue_.AddLocation((kSamples + "/database").c_str());
    EXPECT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));
  }

  // Sex, race and year of diagnosis, sorted by patient and record number, made in the dialog.
  TCaseListDialog& Made() {
    TCaseListDialog& dialog = CaseWindow(nullptr).Case();
    // As for the rate sessions, the limited-use selection stays off.
    dialog.SelectPage(TCaseListDialog::kSelectionTab);
    TDialogDriver(*dialog.GetPage(TCaseListDialog::kSelectionTab)).Click(TSelectionPage::kLimitedUseId);
    dialog.SelectPage(TCaseListDialog::kTableTab);
    TCaseTablePage& table = *dialog.GetTablePage();
    TDialogDriver d(table);
    const auto add = [&](const char* name, int button) {
      TFieldSelection selection;
      selection.name = name;
      selection.category = dialog.Database->GetFieldByName(name, false, true)->GetCategory();
      table.GetTree().SelectField(&selection);
      table.UpdateAddButtons();
      d.Click(button);
    };
    for (const char* column : {"Sex", "Race", "Year of Diagnosis"}) {
      add(column, TCaseTablePage::kAddColumnId);
    }
    for (const char* key : {"Patient ID", "Record Number"}) {
      add(key, TCaseTablePage::kAddSortId);
    }
    return dialog;
  }
  io_test::TempDir folder_;
};

TEST_F(CaseEngineTest, TheExecutedListingGivesTheRecordsOfTheSavedFileInTheirSortOrder) {
  TCaseListDialog& dialog = Made();
  ASSERT_TRUE(dialog.StorePages(true) && dialog.VerifySession() && dialog.CheckDatabaseRequirements());
  EXPECT_EQ(dialog.Session.GetParameter(case_listing_parameters::kGeneralStandardSelections), 0x444);
  const std::string saved = folder_.Path("saved.vl");
  ASSERT_TRUE(dialog.SaveSession(saved.c_str(), false));
  const std::string computed = engine_round_trip::ComputedCells(dialog.Session, folder_.Path("computed.out"));
  EXPECT_FALSE(computed.empty());
  EXPECT_TRUE(computed == engine_round_trip::ProgramCells(RUN_SESSION_PROGRAM, saved));

  // page, record, field, value, flags: each record's values, its columns and then its sort keys.
  std::map<int, std::vector<std::string>> records;
  std::istringstream lines(computed);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int page = 0;
    int record = 0;
    int field = 0;
    std::string value;
    fields >> page >> record >> field >> value;
    records[record].push_back(value);
  }
  std::ifstream reference(LISTING_RECORDS_TABLE);
  std::string count;
  do {
    std::getline(reference, count);
  } while (!count.empty() && count[0] == '#');
  EXPECT_EQ(records.size(), std::stoul(count));
  int record = 0;
  while (std::getline(reference, line)) {
    std::istringstream fields(line);
    std::vector<std::string> expected(5);
    for (std::string& value : expected) {
      fields >> value;
    }
    EXPECT_EQ(records[record], expected) << "record " << record;
    ++record;
  }
  EXPECT_EQ(record, 200);
}

}  // namespace
}  // namespace session_test
