// The significance-level dialog (levels typed as the digits after "0.", stored defaults) and the summary-interval
// dialog (lists built from a choice of steps, its enabling rules and its current-specification line).
#include <gtest/gtest.h>

#include <string>

#include "client/sessionui/common/interval_edit.h"
#include "client/sessionui/common/level_dialogs.h"
#include "client/sessionui/common/session_templates.h"
#include "client/shell/help_topics.h"
#include "engine/prefs/preferences.h"
#include "engine/session/rate_parameters.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/help_window.h"
#include "tests/client/shell/shell_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace {

// The four levels share this text, so the tests count the boxes and can't tell from the text which
// level failed.
constexpr const char* kInvalidLevel = "ALERT:\n\nEach p-value must be between greater than 0 and less than 1.";

// A dialog holding the caller's summary-interval edit.
class CallerBox : public TDialog {
 public:
  // The edit takes a list of whole numbers. Its value name is also the one shown when a list typed
  // in the summary-interval dialog is refused.
  CallerBox() : TDialog(nullptr, "IntervalCallerBox"), edit(this, 100, "Summary Intervals", false, false, true, 0) {}
  TObIntervalEdit edit;
};

class LevelDialogsTest : public shell_test::ShellFixture {
 protected:
  LevelDialogsTest() {
    RegisterSessionTemplates();
    RegisterDialogTemplate(
        {"IntervalCallerBox",
         "Survival",
         {200, 60},
         kDialogFont,
         {{100, kEdit | kBorder | kAutoHScroll, "", {4, 4, 120, 12}}, {IDOK, kDefPushButton, "OK", {140, 4, 50, 14}}}});
  }

  // Runs the p-value dialog on the levels with the script; answers what Execute answered.
  int RunLevels(const std::function<void(TDialogDriver&)>& script) {
    ui.ExpectDialog("SigLevelBox", script);
    // The dialog gets the addresses of the four levels and writes through them on OK. They are
    // members of the fixture, so a test can compare them after the dialog has gone.
    TPLevelDialog dialog(nullptr, &levels[0], &levels[1], &levels[2], &levels[3]);
    const int answer = dialog.Execute();
    EXPECT_TRUE(ui.Done());
    return answer;
  }

  // Runs the summary-interval dialog over a caller's edit holding text; script runs in the dialog.
  std::string RunIntervals(int16_t months, int16_t intervals, bool zero, bool yearly, const std::string& text,
                           const std::function<void(TDialogDriver&)>& script) {
    CallerBox caller;
    std::string result;
    // The summary-interval dialog runs inside the script of the caller's box, because it reads and
    // fills an edit whose window exists only while that box is open. The result is likewise
    // fetched before the outer OK closes it.
    ui.ExpectDialog("IntervalCallerBox", [&](TDialogDriver& outer) {
      caller.edit.SetText(text);
      ui.ExpectDialog("EstIntervalBox", script);
      TEstIntervalDialog(&caller, caller.edit, months, intervals, zero, yearly).Execute();
      result = caller.edit.GetText();
      outer.Click(IDOK);
    });
    caller.Execute();
    EXPECT_TRUE(ui.Done());
    return result;
  }

  // Four different values, so that a mix-up between fields would show. Without "0." they appear as
  // "05", "01", "1" and "001".
  double levels[4] = {0.05, 0.01, 0.1, 0.001};
};

TEST_F(LevelDialogsTest, LevelsShowAsDigitsAfterThePointAndReadBackOnOk) {
  const int answer = RunLevels([&](TDialogDriver& d) {
    EXPECT_EQ(d.GetText(100), "05");
    EXPECT_EQ(d.GetText(101), "01");
    EXPECT_EQ(d.GetText(102), "1");
    EXPECT_EQ(d.GetText(103), "001");
    d.SetText(100, "");
    // The letter and the point are dropped, leaving 1234567, and the limit of five cuts this to
    // 12345, read back as 0.12345.
    d.Type(100, "1x2.34567");
    EXPECT_EQ(d.GetText(100), "12345") << "digits only, five at most";
    // Zeros after the point count: "5" becomes 0.5 and "05" becomes 0.05. The fourth field isn't
    // touched and has to come back as 0.001.
    d.SetText(101, "5");
    d.SetText(102, "05");
    d.Click(IDOK);
  });
  EXPECT_EQ(answer, IDOK);
  EXPECT_DOUBLE_EQ(levels[0], 0.12345);
  EXPECT_DOUBLE_EQ(levels[1], 0.5);
  EXPECT_DOUBLE_EQ(levels[2], 0.05);
  EXPECT_DOUBLE_EQ(levels[3], 0.001);
}

TEST_F(LevelDialogsTest, EachFailingLevelShowsItsBoxAndNothingIsWrittenOrStored) {
  const int answer = RunLevels([&](TDialogDriver& d) {
    for (const int id : {100, 101, 102, 103}) {
      d.SetText(id, "");
    }
    // The check doesn't stop at the first bad level: four empty fields bring four boxes from a
    // single click on OK.
    for (int box = 0; box < 4; ++box) {
      ui.ExpectBox(kInvalidLevel, "Invalid p-value").WithType(MB_OK | MB_ICONEXCLAMATION).Answer(IDOK);
    }
    d.Click(IDOK);
    EXPECT_TRUE(ui.Done());
    ASSERT_TRUE(d.IsOpen()) << "the dialog stays open";

    // "2" and "3" stand for 0.2 and 0.3 and pass, while "0" and "00" are both zero and fail, so
    // two boxes are due. Storing defaults is subject to the same check as OK, and a single bad
    // level keeps the good ones from being stored too.
    d.SetText(100, "2");
    d.SetText(101, "0");
    d.SetText(102, "00");
    d.SetText(103, "3");
    ui.ExpectBox(kInvalidLevel, "Invalid p-value").Answer(IDOK);
    ui.ExpectBox(kInvalidLevel, "Invalid p-value").Answer(IDOK);
    d.Click(TPLevelDialog::kSetDefaultId);
    EXPECT_TRUE(ui.Done());
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_DOUBLE_EQ(levels[0], 0.05) << "Cancel writes nothing";
  const TPreferences preferences;
  // The loop relies on the four parameters being consecutive, from kPLevelRate to kPLevelApcToApc.
  for (int32_t parameter = rate_parameters::kPLevelRate; parameter <= rate_parameters::kPLevelApcToApc; ++parameter) {
    EXPECT_DOUBLE_EQ(preferences.GetSignificanceLevel(parameter), 0.05) << "nothing stored, parameter " << parameter;
  }
}

TEST_F(LevelDialogsTest, DefaultsAreShownAndStoredWithoutTouchingTheCallersLevels) {
  RunLevels([&](TDialogDriver& d) {
    // The caller's levels were on show until now; the button replaces them in the fields, not in
    // the caller's variables.
    d.Click(TPLevelDialog::kDefaultsId);
    for (const int id : {100, 101, 102, 103}) {
      EXPECT_EQ(d.GetText(id), "05") << "nothing stored shows 0.05";
    }
    d.SetText(100, "2");
    d.SetText(101, "02");
    d.SetText(102, "002");
    d.SetText(103, "25");
    d.Click(TPLevelDialog::kSetDefaultId);
    ASSERT_TRUE(d.IsOpen());
    // The 9 is typed after storing, so it is not part of the defaults, and the next click brings
    // back the stored "2".
    d.SetText(100, "9");
    d.Click(TPLevelDialog::kDefaultsId);
    EXPECT_EQ(d.GetText(100), "2");
    EXPECT_EQ(d.GetText(102), "002");
    d.Click(TPLevelDialog::kHelpId);
    d.Click(IDCANCEL);
  });
  const TPreferences preferences;
  // The fields 100 to 103 go to these four parameters in this order, each read as digits after the
  // point.
  EXPECT_DOUBLE_EQ(preferences.GetSignificanceLevel(rate_parameters::kPLevelRate), 0.2);
  EXPECT_DOUBLE_EQ(preferences.GetSignificanceLevel(rate_parameters::kPLevelApc), 0.02);
  EXPECT_DOUBLE_EQ(preferences.GetSignificanceLevel(rate_parameters::kPLevelApcToZero), 0.002);
  EXPECT_DOUBLE_EQ(preferences.GetSignificanceLevel(rate_parameters::kPLevelApcToApc), 0.25);
  // The dialog was left with Cancel, so storing defaults has not changed the level that the caller
  // passed in.
  EXPECT_DOUBLE_EQ(levels[0], 0.05);
  ASSERT_NE(GetHelpWindow(), nullptr);
  EXPECT_EQ(GetHelpWindow()->GetPage(),
            std::string(ORBALUX_SOURCE_DIR) + "/help/P-Values_for_Frequency_or_Rate_Sessions.htm");
}

TEST_F(LevelDialogsTest, SummaryIntervalChoicesBuildTheirLists) {
  struct Case {
    int16_t months;
    int16_t intervals;
    bool zero;
    int choice;
    int everyIndex;  // the combo box's item with the "Every" choice
    const char* list;
  };
  // Intervals of 6 months make a year in steps of 2, giving 2 and 4, and the last interval, 5, is
  // always added. Semiannual steps over 3-month intervals give 2, 4, 6 and then 7. Item 1 of the
  // "Every" choice means every second interval, item 4 every fifth; 5 is then already the last one
  // and appears once.
  const Case cases[] = {
      {6, 5, false, TEstIntervalDialog::kAnnualId, 0, "2,4,5"},
      {12, 3, false, TEstIntervalDialog::kAllIntervalsId, 0, "1,2,3"},
      {12, 3, true, TEstIntervalDialog::kAllIntervalsId, 0, "0,1,2,3"},
      {3, 7, false, TEstIntervalDialog::kSemiAnnualId, 0, "2,4,6,7"},
      {12, 5, false, TEstIntervalDialog::kEveryId, 1, "2,4,5"},
      {12, 5, false, TEstIntervalDialog::kEveryId, 4, "5"},
  };
  for (const Case& c : cases) {
    // The caller's edit starts with "9", so a choice has to replace the old list and not add to
    // it.
    const std::string list = RunIntervals(c.months, c.intervals, c.zero, false, "9", [&](TDialogDriver& d) {
      d.Click(c.choice);
      if (c.choice == TEstIntervalDialog::kEveryId) {
        // The months box wakes up only with the "Every" choice, so the choice is clicked before an
        // item is selected.
        EXPECT_TRUE(d.IsEnabled(TEstIntervalDialog::kMonthsId));
        EXPECT_TRUE(d.IsEnabled(TEstIntervalDialog::kMonthsLabelId));
        d.Select(TEstIntervalDialog::kMonthsId, c.everyIndex);
      }
      d.Click(IDOK);
    });
    EXPECT_EQ(list, c.list) << c.months << " months, " << c.intervals << " intervals, choice " << c.choice;
  }
}

TEST_F(LevelDialogsTest, SummaryIntervalsOpenWithTheirRulesAndATypedListStandsAlone) {
  const std::string kept = RunIntervals(5, 10, false, false, "1,3", [&](TDialogDriver& d) {
    EXPECT_EQ(d.GetText(TEstIntervalDialog::kIntervalsId), "1,3");
    EXPECT_EQ(d.GetText(TEstIntervalDialog::kSpecsId), "[5 months each with maximum of 10]");
    // Neither 12 nor 6 months can be made up of whole 5-month intervals, so both choices are off,
    // while "Every" works for any length given in months.
    EXPECT_FALSE(d.IsEnabled(TEstIntervalDialog::kAnnualId));
    EXPECT_FALSE(d.IsEnabled(TEstIntervalDialog::kSemiAnnualId));
    EXPECT_TRUE(d.IsEnabled(TEstIntervalDialog::kEveryId));
    EXPECT_FALSE(d.IsEnabled(TEstIntervalDialog::kMonthsId));
    EXPECT_FALSE(d.IsEnabled(TEstIntervalDialog::kMonthsLabelId));
    // The combo box has one item for each possible step, from one interval up to the maximum of
    // 10.
    EXPECT_EQ(d.GetItems(TEstIntervalDialog::kMonthsId).size(), 10u);
    EXPECT_EQ(d.GetSelIndex(TEstIntervalDialog::kMonthsId), 0);
    for (const int id : {102, 103, 104, 105}) {
      EXPECT_FALSE(d.IsChecked(id)) << "no choice when the dialog opens";
    }
    d.Click(TEstIntervalDialog::kEveryId);
    // Item 0 is still selected and means a step of one interval, so the list names each of the
    // ten.
    EXPECT_EQ(d.GetText(TEstIntervalDialog::kIntervalsId), "1,2,3,4,5,6,7,8,9,10") << "every 5 months";
    d.Focus(IDOK);
    // Going into the list edit means typing a list by hand, so the choice is cleared and the
    // months box is disabled again.
    d.Focus(TEstIntervalDialog::kIntervalsId);
    EXPECT_FALSE(d.IsChecked(TEstIntervalDialog::kEveryId));
    EXPECT_FALSE(d.IsEnabled(TEstIntervalDialog::kMonthsId));
    // The repeated 4 breaks the strictly rising order. The box names the caller's value, and OK
    // leaves the dialog open.
    d.SetText(TEstIntervalDialog::kIntervalsId, "4,4");
    ui.ExpectBox("The value \"4,4\" is not valid for Summary Intervals.", "Invalid Input").Answer(IDOK);
    d.Click(IDOK);
    ASSERT_TRUE(d.IsOpen());
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(kept, "1,3") << "Cancel leaves the caller's list";

  RunIntervals(12, 10, false, false, "", [&](TDialogDriver& d) {
    EXPECT_EQ(d.GetText(TEstIntervalDialog::kSpecsId), "[12 months each with maximum of 10]");
    EXPECT_TRUE(d.IsEnabled(TEstIntervalDialog::kAnnualId));
    // An interval of 12 months fits a year exactly but is longer than half a year, so just one of
    // the two choices is on.
    EXPECT_FALSE(d.IsEnabled(TEstIntervalDialog::kSemiAnnualId));
    d.Click(TEstIntervalDialog::kHelpId);
    d.Click(IDCANCEL);
  });
  ASSERT_NE(GetHelpWindow(), nullptr);
  EXPECT_EQ(GetHelpWindow()->GetPage(), std::string(ORBALUX_SOURCE_DIR) + "/help/Define_Summary_Intervals.htm");

  // One month is written in the singular.
  RunIntervals(1, 1, false, false, "", [&](TDialogDriver& d) {
    EXPECT_EQ(d.GetText(TEstIntervalDialog::kSpecsId), "[1 month each with maximum of 1]");
    d.Click(IDCANCEL);
  });

  // With the yearly flag the 12 months passed in are not used for the choices: those that count in
  // months are off and the combo box is empty. The choice of all intervals still builds its list
  // from the maximum, here 1 to 4.
  const std::string yearly = RunIntervals(12, 4, false, true, "", [&](TDialogDriver& d) {
    EXPECT_EQ(d.GetText(TEstIntervalDialog::kSpecsId), "[Yearly intervals with maximum of 4]");
    EXPECT_FALSE(d.IsEnabled(TEstIntervalDialog::kAnnualId));
    EXPECT_FALSE(d.IsEnabled(TEstIntervalDialog::kSemiAnnualId));
    EXPECT_FALSE(d.IsEnabled(TEstIntervalDialog::kEveryId)) << "no months to choose";
    EXPECT_TRUE(d.GetItems(TEstIntervalDialog::kMonthsId).empty());
    d.Click(TEstIntervalDialog::kAllIntervalsId);
    d.Click(IDOK);
  });
  EXPECT_EQ(yearly, "1,2,3,4");
}

}  // namespace
