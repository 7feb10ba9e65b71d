// Frequency, case-listing and survival sessions made in their dialogs store back equal, parameter by parameter, after
// they went through their binary and text files and File Open opened them again in a window of their kind.
#include <gtest/gtest.h>

#include <string>

#include "client/sessionui/caselisting/case_list_dialog.h"
#include "client/sessionui/caselisting/case_output_page.h"
#include "client/sessionui/caselisting/case_table_page.h"
#include "client/sessionui/frequency/freq_dialog.h"
#include "client/sessionui/frequency/freq_output_page.h"
#include "client/sessionui/frequency/freq_statistic_page.h"
#include "client/sessionui/frequency/freq_table_page.h"
#include "client/sessionui/survival/survival_dialog.h"
#include "client/sessionui/survival/survival_output_page.h"
#include "client/sessionui/survival/survival_selection_page.h"
#include "client/sessionui/survival/survival_statistic_page.h"
#include "client/sessionui/survival/survival_table_page.h"
#include "client/sessionui/windows/kind_session_windows.h"
#include "client/sessionui/windows/session_windows.h"
#include "client/sessionui/windows/survival_session_window.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/frequency_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/files/qm_field.h"
#include "library/io/qm_io.h"
#include "tests/client/sessionui/frequency/freq_fixture.h"
#include "tests/support/session_difference.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

class KindRoundTripTest : public FreqFixture {
 protected:
  // The shell's windows made on the test catalogue, as the program makes them on its own; the program's catalogue
  // holds the same location, so that File Open finds its data locations usable.
  KindRoundTripTest() : previous_(GetShellWindows()), windows_(previous_, catalogue_) {
    GetObData().Clear();
    GetObData().AddLocation(Folder("registry").c_str());
    EXPECT_TRUE(GetObData().VerifyDataLocations(nullptr, false));
    RegisterSessionMenus();
    SetShellWindows(&windows_);
  }
  ~KindRoundTripTest() override {
    CloseSessionWindows();
    SetShellWindows(&previous_);
    GetObData().Clear();
  }

  // The session saved in both forms through the dialog (files named name, ending in extension), read back, opened
  // by File Open in a new window of its kind and stored again: equal to built.
  void ExpectRoundTrip(TVELLDialog& dialog, const TSession& built, const std::string& name,
                       const std::string& extension, const char* className) {
    for (const bool asText : {false, true}) {
      const std::string path = Path(name + (asText ? "-text" : "") + extension);
      ASSERT_TRUE(dialog.SaveSession(path.c_str(), asText));
      if (!asText) {
        TSession read(built.GetStatistic());
        QmIO stream(path.c_str(), QM_IO_READ);
        read.Read(stream);
        EXPECT_EQ(session_support::FirstSessionDifference(read, built), "");
      }
      ASSERT_TRUE(Client().OpenFile(path)) << path;
      TKindSessionWindow* reopened = nullptr;
      Client().ForEach([&reopened](TWindow& child) {
        if (auto* window = dynamic_cast<TKindSessionWindow*>(&child); window != nullptr && window->IsWindow()) {
          reopened = window;
        }
      });
      ASSERT_NE(reopened, nullptr) << path;
      EXPECT_STREQ(reopened->GetClassName(), className);
      if (!asText) {
        EXPECT_EQ(reopened->GetCaption(), name + extension) << "a binary session keeps its file's name";
      }
      ASSERT_TRUE(reopened->Dialog().StorePages(true));
      EXPECT_EQ(session_support::FirstSessionDifference(reopened->Dialog().Session, built), "") << path;
      EXPECT_TRUE(ui.Done()) << path;
      reopened->Dialog().Database->Close();
      reopened->Destroy();
    }
  }

  TShellWindows& previous_;
  TSessionWindows windows_;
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
  EXPECT_EQ(built.GetParameter(frequency_parameters::kPercentagesDimension), 2);
  ASSERT_NE(built.GetVariable("Sex"), nullptr);
  ExpectRoundTrip(dialog, built, "frequencies", ".vf", "TMDIFreqSession");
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
  EXPECT_EQ(built.GetStatistic(), statistic_codes::kCaseListing);
  ASSERT_NE(built.GetVariableAt(TSessionVar::kColumn, 2), nullptr);
  EXPECT_STREQ(built.GetVariableAt(TSessionVar::kRow, 1)->GetName(), "Sex");
  ExpectRoundTrip(dialog, built, "listing", ".vl", "TMDICaseSession");
}

// Kaplan-Meier relative survival of microscopically confirmed cases by sex, with a title.
TEST_F(KindRoundTripTest, ASurvivalSessionStoresBackEqualFromBothFileForms) {
  auto& window = static_cast<TMDISurvSession&>(
      Client().Adopt(std::make_unique<TMDISurvSession>(Client(), nullptr, "", catalogue_)));
  window.Survival().Session.SetParameter(survival_parameters::kDatabaseId, 1);
  window.Create();
  TSurvivalDialog& dialog = window.Survival();
  dialog.SelectPage(TSurvivalDialog::kStatisticTab);
  TDialogDriver(*dialog.GetStatisticPage()).Click(TSrvStatisticPage::kKaplanMeierId);
  dialog.SelectPage(TSurvivalDialog::kSelectionTab);
  TDialogDriver(*dialog.GetSelectionPage()).Click(TSrvSelectionPage::kMicroscopicId);
  TSrvTablePage& table = *dialog.GetTablePage();
  ASSERT_TRUE(table.AddToAxis(table.GetAxisTree(), "Row", "Sex"));
  dialog.SelectPage(TSurvivalDialog::kOutputTab);
  TDialogDriver(*dialog.GetOutputPage()).SetText(TSrvOutputPage::kTitleId, "Survival by sex");
  ASSERT_TRUE(dialog.StorePages(true));
  const TSession built = dialog.Session;
  EXPECT_EQ(built.GetParameter(survival_parameters::kKaplanMeier), 1);
  EXPECT_EQ(static_cast<int32_t>(built.GetParameter(survival_parameters::kSurvivalSelections)) & 0x1, 0x1);
  ASSERT_NE(built.GetVariable("Sex"), nullptr);
  ExpectRoundTrip(dialog, built, "survival", ".vs", "TMDISurvSession");
}

}  // namespace
}  // namespace session_test
