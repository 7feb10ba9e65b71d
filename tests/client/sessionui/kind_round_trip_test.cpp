// Frequency and case-listing sessions made in their dialogs store back equal, parameter by parameter, after they
// went through their binary and text files and were opened again in a window of their kind.
#include <gtest/gtest.h>

#include <string>

#include "client/sessionui/case_list_dialog.h"
#include "client/sessionui/case_output_page.h"
#include "client/sessionui/case_table_page.h"
#include "client/sessionui/freq_dialog.h"
#include "client/sessionui/freq_output_page.h"
#include "client/sessionui/freq_statistic_page.h"
#include "client/sessionui/freq_table_page.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "library/files/qm_field.h"
#include "library/io/qm_io.h"
#include "tests/client/sessionui/freq_fixture.h"
#include "tests/support/session_difference.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

class KindRoundTripTest : public FreqFixture {
 protected:
  // The session saved in both forms through the dialog, read back, opened in a new window of the kind by open and
  // stored again: equal to built.
  template <class Open>
  void ExpectRoundTrip(TVELLDialog& dialog, const TSession& built, const std::string& name, Open open) {
    for (const bool asText : {false, true}) {
      const std::string path = Path(name + (asText ? ".txt" : ".v"));
      ASSERT_TRUE(dialog.SaveSession(path.c_str(), asText));
      TSession read(built.GetStatistic());
      if (asText) {
        ASSERT_TRUE(read.ImportFromText(path.c_str()));
      } else {
        QmIO stream(path.c_str(), QM_IO_READ);
        read.Read(stream);
        EXPECT_EQ(session_support::FirstSessionDifference(read, built), "");
      }
      TVELLDialog& reopened = open(read);
      ASSERT_TRUE(reopened.StorePages(true));
      EXPECT_EQ(session_support::FirstSessionDifference(reopened.Session, built), "") << (asText ? "text" : "binary");
    }
  }
};

// Counts by year of diagnosis and sex with column percentages, and a title.
TEST_F(KindRoundTripTest, AFrequencySessionStoresBackEqualFromBothFileForms) {
  TFreqDialog& dialog = FreqWindow(nullptr).Freq();
  TFreqTablePage& table = *dialog.GetTablePage();
  ASSERT_TRUE(table.AddToAxis(table.GetAxisTree(), "Row", "Year of Diagnosis"));
  ASSERT_TRUE(table.AddToAxis(table.GetAxisTree(), "Column", "Sex"));
  dialog.SelectPage(TFreqDialog::kStatisticTab);
  TDialogDriver(*dialog.GetStatisticPage()).Click(TFreqStatisticPage::kColumnId);
  dialog.SelectPage(TFreqDialog::kOutputTab);
  dialog.GetOutputPage()->SetDlgItemText(TOutputPage::kTitleId, "Cases by year and sex\r\nSynthetic");
  ASSERT_TRUE(dialog.StorePages(true));
  const TSession built = dialog.Session;
  EXPECT_EQ(built.GetParameter(20), 2);
  ASSERT_NE(built.GetVariable("Sex"), nullptr);
  ExpectRoundTrip(dialog, built, "frequencies", [this](const TSession& read) -> TVELLDialog& {
    return FreqWindow(&read).Freq();
  });
}

// Columns sex, race and primary site; sorted by race, then sex; a title.
TEST_F(KindRoundTripTest, ACaseListingStoresBackEqualFromBothFileForms) {
  TCaseListDialog& dialog = CaseWindow(nullptr).Case();
  dialog.SelectPage(TCaseListDialog::kTableTab);
  TCaseTablePage& table = *dialog.GetTablePage();
  TDialogDriver d(table);
  for (const char* name : {"Race", "Sex", "Primary Site"}) {
    TFieldSelection selection;
    selection.name = name;
    selection.category = dialog.Database->GetFieldByName(name, false, true)->GetCategory();
    table.GetTree().SelectField(&selection);
    table.UpdateAddButtons();
    d.Click(std::string(name) == "Primary Site" ? TCaseTablePage::kAddColumnId : TCaseTablePage::kAddBothId);
  }
  dialog.SelectPage(TCaseListDialog::kOutputTab);
  TDialogDriver(*dialog.GetPage(TCaseListDialog::kOutputTab)).SetText(TCaseOutputPage::kTitleId, "Listing");
  ASSERT_TRUE(dialog.StorePages(true));
  const TSession built = dialog.Session;
  EXPECT_EQ(built.GetStatistic(), 8);
  ASSERT_NE(built.GetVariableAt(TSessionVar::kColumn, 2), nullptr);
  EXPECT_STREQ(built.GetVariableAt(TSessionVar::kRow, 1)->GetName(), "Sex");
  ExpectRoundTrip(dialog, built, "listing", [this](const TSession& read) -> TVELLDialog& {
    return CaseWindow(&read).Case();
  });
}

}  // namespace
}  // namespace session_test
