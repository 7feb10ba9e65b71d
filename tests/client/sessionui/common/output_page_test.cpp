// The Output page base: the minimum of cases against the database's, the decimal places and their default, and
// the title lines.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QWidget>
#include <string>

#include "client/sessionui/common/output_page.h"
#include "engine/prefs/preferences.h"
#include "engine/session/frequency_parameters.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "tests/client/sessionui/common/session_fixture.h"

namespace session_test {
namespace {

// The smallest page that can be created: the help override does nothing, so everything tested is
// the base class's behaviour.
class TTestOutputPage : public TOutputPage {
 public:
  TTestOutputPage() : TOutputPage("RateOutputBox") {}
  void ShowHelp() override {}
};

class OutputPageTest : public SessionFixture {
 protected:
  // A dialog on the session (parameters 29 and 35) whose only page is an Output page.
  TTestOutputPage& Page(double minCases, double places) {
    // This session ends with the method, so the tests read results through the page's GetSession()
    // and never through this object.
    TSession session(statistic_codes::kFrequency);
    session.SetParameter(frequency_parameters::kMinCasesForRate, minCases);
    session.SetParameter(frequency_parameters::kDefaultDecimalPlaces, places);
    TKindDialog& dialog = MakeDialog(0, &session, false);
    // The dialog takes ownership of the page, and the reference stays good only as long as the
    // dialog does. The cast is valid because the object was made as this type on the same line.
    auto& page = static_cast<TTestOutputPage&>(dialog.AddPage("Output", std::make_unique<TTestOutputPage>()));
    dialog.Create();
    return page;
  }
  // A control of another kind would make the cast null, and the result is dereferenced, so the ID
  // must belong to a button.
  static QAbstractButton& Button(TOutputPage& page, int id) {
    return *qobject_cast<QAbstractButton*>(page.GetControlWidget(id));
  }
  static QComboBox& Places(TOutputPage& page) {
    return *qobject_cast<QComboBox*>(page.GetControlWidget(TOutputPage::kDecimalPlacesId));
  }
  static bool Enabled(TOutputPage& page, int id) { return page.GetControlWidget(id)->isEnabled(); }
};

TEST_F(OutputPageTest, WithoutADatabaseMinimumTheSessionsIsShownAndStored) {
  // A stored minimum of 0 means that no cases are hidden. The box then starts unchecked and the
  // edit disabled, but the edit already offers 25, which is what gets stored once the box is
  // checked.
  TTestOutputPage& page = Page(0, 2);
  EXPECT_FALSE(Button(page, TOutputPage::kHideFewCasesId).isChecked());
  EXPECT_TRUE(Enabled(page, TOutputPage::kHideFewCasesId));
  EXPECT_FALSE(Enabled(page, TOutputPage::kMinCasesId));
  EXPECT_EQ(page.GetDlgItemText(TOutputPage::kMinCasesId), "25");
  // Filling in the suggested 25 must not count as a change by the user.
  EXPECT_FALSE(page.IsModified());
  Button(page, TOutputPage::kHideFewCasesId).click();
  EXPECT_TRUE(Enabled(page, TOutputPage::kMinCasesId));
  EXPECT_TRUE(page.IsModified());
  ASSERT_TRUE(page.SaveToSession());
  EXPECT_EQ(page.GetSession()->GetParameter(frequency_parameters::kMinCasesForRate), 25);
  EXPECT_EQ(page.GetSession()->GetParameter(frequency_parameters::kDefaultDecimalPlaces), 2);

  // Five digits are more than a 16-bit number holds: the minimum is read whole.
  TTestOutputPage& large = Page(40000, 2);
  EXPECT_TRUE(Button(large, TOutputPage::kHideFewCasesId).isChecked());
  EXPECT_EQ(large.GetDlgItemText(TOutputPage::kMinCasesId), "40000");
  ASSERT_TRUE(large.SaveToSession());
  EXPECT_EQ(large.GetSession()->GetParameter(frequency_parameters::kMinCasesForRate), 40000);
}

TEST_F(OutputPageTest, ADatabaseMinimumRaisesTheSessionsAndCannotBeSwitchedOff) {
  // The key has to be in the catalogue before the page is made, because the page compares the two
  // minimums while loading. The larger wins: of 11 and 16, the edit shows 16.
  ExtendCatalogue([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("FreqRateMinCases", "16"); });
  TTestOutputPage& page = Page(11, 2);
  EXPECT_TRUE(Button(page, TOutputPage::kHideFewCasesId).isChecked());
  // The check box is locked on, while the edit stays open for changes.
  EXPECT_FALSE(Enabled(page, TOutputPage::kHideFewCasesId));
  EXPECT_TRUE(Enabled(page, TOutputPage::kMinCasesId));
  EXPECT_EQ(page.GetDlgItemText(TOutputPage::kMinCasesId), "16");
  ASSERT_TRUE(page.SaveToSession());
  EXPECT_EQ(page.GetSession()->GetParameter(frequency_parameters::kMinCasesForRate), 16);
}

TEST_F(OutputPageTest, DecimalPlacesComeFromTheSessionOrTheUsersDefault) {
  struct Case {
    double session;
    int32_t preference;
    const char* shown;
  };
  // A session value of 1 to 9 shows that many places, so 9 gives 0.000000001 whatever the
  // preference is. Zero falls back to the preference, here 3 for 0.001. With no usable preference
  // either, one place is shown, and 10, which lies beyond the nine choices, also ends at 0.1 here.
  for (const Case& c : {Case{0, 3, "0.001"}, Case{0, 0, "0.1"}, Case{10, 0, "0.1"}, Case{9, 3, "0.000000001"}}) {
    // The preference is read when the page loads, so it must be set before the page is made.
    TPreferences().SetIncDecimalPlaces(c.preference);
    TTestOutputPage& page = Page(0, c.session);
    EXPECT_EQ(Places(page).count(), 9);
    EXPECT_EQ(Places(page).currentText().toStdString(), c.shown) << c.session << " " << c.preference;
  }
  TTestOutputPage& page = Page(0, 1);
  // The entries start at one place, so index 3 stands for four places. That 4 is what both the
  // preference and the session receive.
  Places(page).setCurrentIndex(3);
  EXPECT_EQ(Places(page).currentText().toStdString(), "0.0001");
  Button(page, TOutputPage::kSetDefaultId).click();
  EXPECT_EQ(TPreferences().GetIncDecimalPlaces(), 4);
  ASSERT_TRUE(page.SaveToSession());
  EXPECT_EQ(page.GetSession()->GetParameter(frequency_parameters::kDefaultDecimalPlaces), 4);
}

TEST_F(OutputPageTest, TitlesLoadJoinedAndStoreWithoutEmptyLines) {
  TSession session(statistic_codes::kFrequency);
  session.AddTitleLine("First");
  session.AddTitleLine("Second");
  TKindDialog& dialog = MakeDialog(0, &session, false);
  auto& page = static_cast<TTestOutputPage&>(dialog.AddPage("Output", std::make_unique<TTestOutputPage>()));
  dialog.Create();
  EXPECT_EQ(page.GetDlgItemText(TOutputPage::kTitleId), "First\r\nSecond");
  // The text splits into One, an empty line, Two and an empty rest after the last break. Only the
  // two lines with text are stored.
  page.SetDlgItemText(TOutputPage::kTitleId, "One\r\n\r\nTwo\r\n");
  ASSERT_TRUE(page.SaveToSession());
  EXPECT_EQ(Titles(*page.GetSession()), (std::vector<std::string>{"One", "Two"}));
}

}  // namespace
}  // namespace session_test
