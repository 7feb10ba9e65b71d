// A prevalence session made in its dialog stores back equal, parameter by parameter, after it went through its
// binary and text files and File Open opened it again in a prevalence window.
#include <gtest/gtest.h>

#include <string>

#include "client/sessionui/prevalence/prev_cohorts_page.h"
#include "client/sessionui/prevalence/prev_dialog.h"
#include "client/sessionui/prevalence/prev_output_page.h"
#include "client/sessionui/prevalence/prev_statistic_page.h"
#include "client/sessionui/prevalence/prev_table_page.h"
#include "client/sessionui/windows/kind_session_windows.h"
#include "client/sessionui/windows/prev_session_window.h"
#include "client/sessionui/windows/session_windows.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "library/files/qm_field.h"
#include "library/io/qm_io.h"
#include "tests/client/sessionui/prevalence/prev_fixture.h"
#include "tests/support/session_difference.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

// Replaces two things shared by the whole program, the shell's windows and the catalogue of
// GetObData(), for the length of one test. The destructor puts the former windows back but leaves
// that catalogue empty.
class PrevRoundTripTest : public PrevFixture {
 protected:
  // The shell's windows made on the test catalogue; the program's catalogue holds the same location, so that File
  // Open finds its data locations usable.
  PrevRoundTripTest() : previous_(GetShellWindows()), windows_(previous_, catalogue_) {
    // Cleared first, so that the registry folder is the only location File Open can match against.
    GetObData().Clear();
    GetObData().AddLocation(Folder("registry").c_str());
    EXPECT_TRUE(GetObData().VerifyDataLocations(nullptr, false));
    RegisterSessionMenus();
    RegisterPrevSessionMenu();
    SetShellWindows(&windows_);
  }
  ~PrevRoundTripTest() override {
    // The session windows go while windows_ is still installed and alive; the base class closes
    // windows too, but only after this class's members are gone.
    CloseSessionWindows();
    SetShellWindows(&previous_);
    GetObData().Clear();
  }

  // Declared before windows_, which is constructed from it; members are initialised in the order
  // of declaration.
  TShellWindows& previous_;
  TSessionWindows windows_;
};

// Crude percents with intervals by sex and registry at July 1, 2020, ten years, displayed by discrete five-year
// periods before it; cohorts by sex and year of diagnosis; the survival summary; a title.
TEST_F(PrevRoundTripTest, APrevalenceSessionStoresBackEqualFromBothFileForms) {
  TPrevDialog& dialog = PrevWindow(nullptr).Prev();
  // Selecting each tab once, from 5 down to 0, makes every page, so the page getters used below
  // can be dereferenced.
  for (int n = 5; n >= 0; --n) {
    dialog.SelectPage(n);
  }
  TPrevTablePage& table = *dialog.GetTablePage();
  ASSERT_TRUE(table.AddToAxis(table.GetAxisTree(), "Row", "Sex"));
  ASSERT_TRUE(table.AddToAxis(table.GetAxisTree(), "Column", "Registry"));
  TDialogDriver statistic(*dialog.GetStatisticPage());
  // Index 1 is the second entry of the month list; it is stored as month 7, as checked below.
  statistic.Select(TPrevStatisticPage::kMonthId, 1);
  statistic.SelectString(TPrevStatisticPage::kYearId, "2020");
  statistic.SetText(TPrevStatisticPage::kDurationId, "10");
  statistic.Click(TPrevStatisticPage::kErrorsId);
  statistic.Click(TPrevStatisticPage::kDisplayTimeId);
  // One cut point at 5 splits the duration of 10 years into 0 to 5 and 5 to 10. The display box is
  // clicked before the cut point is typed.
  statistic.SetText(TPrevStatisticPage::kCutPointsId, "5");
  statistic.Click(TPrevStatisticPage::kDiscreteId);
  TPrevCohortsPage& cohorts = *dialog.GetCohortsPage();
  dialog.SelectPage(TPrevDialog::kCohortsTab);
  TDialogDriver d(cohorts);
  for (const char* name : {"Sex", "Year of Diagnosis"}) {
    TFieldSelection selection;
    selection.name = name;
    selection.category = dialog.Database->GetFieldByName(name, false, true)->GetCategory();
    cohorts.GetTree().SelectField(&selection);
    // The selection is made by code rather than by a click in the tree, so the buttons are brought
    // up to date before Add is clicked.
    cohorts.UpdateButtons();
    d.Click(TPrevCohortsPage::kAddId);
  }
  TDialogDriver output(*dialog.GetOutputPage());
  output.Click(TPrevOutputPage::kSummaryId);
  output.SetText(TPrevOutputPage::kTitleId, "Prevalence by sex and registry\r\nSynthetic");
  ASSERT_TRUE(dialog.StorePages(true));
  // A copy taken before any saving, the fixed reference for both file forms and for what the
  // reopened windows store.
  const TSession built = dialog.Session;
  EXPECT_EQ(built.GetParameter(prevalence_parameters::kPrevalenceMonth), 7);
  EXPECT_EQ(built.GetParameter(prevalence_parameters::kPrevalenceYear), 2020);
  // For the duration of 10 typed above, 10 * 12 + 1 = 121.
  EXPECT_EQ(built.GetParameter(prevalence_parameters::kMaxIntervals), 121);
  ASSERT_NE(built.GetVariable(TPrevStatisticPage::kDisplayTimeName), nullptr);
  ASSERT_NE(built.GetVariable("Year of Diagnosis"), nullptr);
  EXPECT_EQ(built.GetVariable("Year of Diagnosis")->GetType(), TSessionVar::kCohort);
  for (const bool asText : {false, true}) {
    const std::string path = Path(std::string("prevalence") + (asText ? "-text" : "") + ".vp");
    ASSERT_TRUE(dialog.SaveSession(path.c_str(), asText));
    // The binary file is also read straight into a session, which tells a fault in the file from
    // one in the dialog's loading. The text form is checked through File Open alone.
    if (!asText) {
      TSession read(built.GetStatistic());
      QmIO stream(path.c_str(), QM_IO_READ);
      read.Read(stream);
      EXPECT_EQ(session_support::FirstSessionDifference(read, built), "");
    }
    ASSERT_TRUE(Client().OpenFile(path)) << path;
    TMDIPrevSession* reopened = nullptr;
    Client().ForEach([&reopened](TWindow& child) {
      // The window the session was built in is a TPrevTestWindow, which does not derive from
      // TMDIPrevSession, so the cast passes over it and finds only windows opened by the program.
      // IsWindow() skips one that was already destroyed in the binary pass.
      if (auto* window = dynamic_cast<TMDIPrevSession*>(&child); window != nullptr && window->IsWindow()) {
        reopened = window;
      }
    });
    ASSERT_NE(reopened, nullptr) << path;
    // All pages are made again, so that the store below goes through the reopened pages and not
    // just through the session as loaded.
    for (int n = 5; n >= 0; --n) {
      reopened->Prev().SelectPage(n);
    }
    ASSERT_TRUE(reopened->Dialog().StorePages(true));
    EXPECT_EQ(session_support::FirstSessionDifference(reopened->Dialog().Session, built), "") << path;
    EXPECT_TRUE(ui.Done()) << path;
    // Each pass removes its own window, so the text pass cannot pick up the one from the binary
    // pass.
    reopened->Dialog().Database->Close();
    reopened->Destroy();
  }
}

}  // namespace
}  // namespace session_test
