// The sample MP-SIR session opened in the dialog, as SIR tables, frequencies or a case listing, stores back equal
// after it went through its binary and text files and File Open opened it again in an MP-SIR window; and the file
// opening shows the Rates page's kept original referent-rate session in a rate window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/sessionui/mpsir/rate_select_dialog.h"
#include "client/sessionui/mpsir/sir_rates_page.h"
#include "client/sessionui/mpsir/sir_statistic_page.h"
#include "client/sessionui/rate/rate_dialog.h"
#include "client/sessionui/windows/kind_session_windows.h"
#include "client/sessionui/windows/session_windows.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "library/io/qm_io.h"
#include "tests/client/sessionui/mpsir/sir_fixture.h"
#include "tests/support/session_difference.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

class SIRRoundTripTest : public SIRFixture {
 protected:
  // The shell's windows made on the test catalogue; the program's catalogue holds the same location.
  SIRRoundTripTest() : previous_(GetShellWindows()), windows_(previous_, catalogue_) {
    GetObData().Clear();
    GetObData().AddLocation(SampleFolder().c_str());
    GetObData().VerifyDataLocations(nullptr, true);
    SetShellWindows(&windows_);
  }
  ~SIRRoundTripTest() override {
    CloseSessionWindows();
    SetShellWindows(&previous_);
    GetObData().Clear();
  }
  // The MP-SIR window that File Open made last.
  TMDISIRSession* Reopened() {
    TMDISIRSession* reopened = nullptr;
    Client().ForEach([&reopened](TWindow& child) {
      if (auto* window = dynamic_cast<TMDISIRSession*>(&child); window != nullptr && window->IsWindow()) {
        reopened = window;
      }
    });
    return reopened;
  }

  // The dialog's session saved in binary and text form and opened again by File Open stores back equal to built.
  void StoresBackEqual(TSIRDialog& dialog, const TSession& built, const std::string& name) {
    for (const bool asText : {false, true}) {
      const std::string path = Path(name + (asText ? "-text" : "") + ".vm");
      ASSERT_TRUE(dialog.SaveSession(path.c_str(), asText));
      if (!asText) {
        TSession read(statistic_codes::kMpSir);
        QmIO stream(path.c_str(), QM_IO_READ);
        read.Read(stream);
        EXPECT_EQ(session_support::FirstSessionDifference(read, built), "");
      }
      ASSERT_TRUE(Client().OpenFile(path)) << path;
      TMDISIRSession* reopened = Reopened();
      ASSERT_NE(reopened, nullptr) << path;
      ASSERT_TRUE(reopened->SIR().StorePages(true));
      EXPECT_EQ(session_support::FirstSessionDifference(reopened->SIR().Session, built), "") << path;
      EXPECT_TRUE(ui.Done()) << path;
      reopened->SIR().Database->Close();
      reopened->Destroy();
    }
  }

  TShellWindows& previous_;
  TSessionWindows windows_;
};

TEST_F(SIRRoundTripTest, TheSampleSessionStoresBackEqualFromBothFileForms) {
  const TSession sample = SampleSession();
  TSIRDialog& dialog = SIRWindow(&sample).SIR();
  EXPECT_TRUE(ui.Done()) << "the sample's own table is usable";
  ASSERT_TRUE(dialog.StorePages(true));
  const TSession built = dialog.Session;
  EXPECT_EQ(built.GetParameter(mpsir_parameters::kRateTableId), kSampleTableId);
  EXPECT_STREQ(built.GetRateTable(), "Synthetic Registry Crude Rates by Sex, Year, Age and Primary Site");
  // The sample's variables, among them the event base variable that the Events page keeps beside the event variable.
  for (const auto& variable : sample.GetVariables()) {
    EXPECT_NE(built.GetVariable(variable->GetName()), nullptr) << variable->GetName();
  }
  EXPECT_EQ(built.GetNumVariables(), sample.GetNumVariables());
  ASSERT_NE(built.GetVariable("Primary Site"), nullptr);
  EXPECT_EQ(built.GetVariable("Primary Site")->GetDimension(), TSessionVar::kNotApplicable);
  StoresBackEqual(dialog, built, "mpsir");
}

TEST_F(SIRRoundTripTest, ASessionOfEachOutputTypeStoresBackEqual) {
  struct Case {
    int statisticButton;
    const char* name;
  };
  const std::vector<Case> cases = {{TSIRStatisticPage::kFrequenciesId, "frequencies"},
                                   {TSIRStatisticPage::kCaseListingId, "listing"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSIRDialog& dialog = SampleOfOutputType(c.statisticButton);
    ASSERT_TRUE(dialog.StorePages(true));
    const TSession built = dialog.Session;
    EXPECT_NE(built.GetVariable("Reason for Exit"), nullptr);
    EXPECT_NE(built.GetVariable("First Event.Race"), nullptr);
    StoresBackEqual(dialog, built, c.name);
  }
}

TEST_F(SIRRoundTripTest, OpeningAFileShowsTheKeptOriginalRateSessionInARateWindow) {
  TSession session = SampleSession();
  session.SetParameter(mpsir_parameters::kRateTableId, 50009);
  session.SetRateTable("Lost Rates");
  const std::string path = Path("lost.vm");
  ASSERT_TRUE(session.WriteFile(path.c_str()));
  ui.ExpectDialog("RateSelectBox", [](TDialogDriver& box) { box.Click(TRateSelectDlg::kViewOriginalId); });
  ASSERT_TRUE(Client().OpenFile(path));
  EXPECT_TRUE(ui.Done());
  TMDIRateSession* rates = nullptr;
  Client().ForEach([&rates](TWindow& child) {
    if (auto* window = dynamic_cast<TMDIRateSession*>(&child); window != nullptr) {
      rates = window;
    }
  });
  ASSERT_NE(rates, nullptr);
  ASSERT_EQ(rates->Rate().Session.GetNumTitleLines(), 1);
  EXPECT_STREQ(rates->Rate().Session.GetTitleLine(0), "Lost Rates");
  ASSERT_NE(Reopened(), nullptr);
  EXPECT_FALSE(Reopened()->SIR().GetRatesPage()->HasOriginalRateSession());
}

}  // namespace
}  // namespace session_test
