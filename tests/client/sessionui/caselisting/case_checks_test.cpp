// The case-listing pre-run checks on sessions built in the dialog's copy: the column variables, plain columns on one
// base field, merged columns, the person shading decision, and the defaults of a new session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/sessionui/caselisting/case_list_dialog.h"
#include "client/sessionui/caselisting/case_selection_page.h"
#include "client/sessionui/caselisting/case_table_page.h"
#include "client/sessionui/common/property_tab.h"
#include "client/shell/repeat_warning.h"
#include "engine/session/case_listing_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "tests/client/sessionui/frequency/freq_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

// The type of the plain notices, which offer nothing but OK.
constexpr uint32_t kAlert = MB_OK | MB_ICONEXCLAMATION;

// Each test fills the dialog's session directly, announces the boxes it expects and calls
// VerifySession. The boxes open inside that call, so an expectation must be set before it;
// ui.Done() then confirms that they were all shown.
class CaseChecksTest : public FreqFixture {
 protected:
  // The dialog of a new case listing, its copy replaced by an empty case-listing session.
  TCaseListDialog& Dialog() {
    TCaseListDialog& dialog = CaseWindow(nullptr).Case();
    TSession session(statistic_codes::kCaseListing);
    // Replacing the session would also drop the database chosen by the new dialog, so its id is
    // carried over first.
    session.SetParameter(case_listing_parameters::kDatabaseId,
                         dialog.Session.GetParameter(case_listing_parameters::kDatabaseId));
    dialog.Session = session;
    // Starts on the first page, so that a check that moves the user to another page shows in the
    // tab's Current.
    dialog.SelectPage(0);
    return dialog;
  }
  // The variable is built on the base field and renamed afterwards, so several columns can have
  // different names and still share one base field.
  static TSessionVar Column(const std::string& name, const std::string& base) {
    TSessionVar variable = GroupedVariable(base, TSessionVar::kColumn, {"1"});
    variable.SetName(name.c_str());
    return variable;
  }
};

TEST_F(CaseChecksTest, AListingNeedsAColumnAndThenRefusesWithoutShading) {
  TCaseListDialog& dialog = Dialog();
  dialog.Session.SetParameter(case_listing_parameters::kSelectionType, 1);
  dialog.Session.SetParameter(case_listing_parameters::kPersonShading, 1);
  ui.ExpectBox("ALERT:\n\nAt least one column variable is required.", "Execute").WithType(kAlert).Answer(IDOK);
  EXPECT_FALSE(dialog.VerifySession());
  EXPECT_TRUE(ui.Done());
  // Page 2 is the table page, where columns are added; the refusal takes the user there.
  EXPECT_EQ(dialog.GetTab()->Current, 2);
  // Shading was set to 1 above, and the refused run has cleared it without any notice of its own.
  EXPECT_EQ(dialog.Session.GetParameter(case_listing_parameters::kPersonShading), 0);
}

TEST_F(CaseChecksTest, PlainColumnsOnOneBaseFieldAreWarnedAboutOnceAndTheRunGoesOn) {
  TCaseListDialog& dialog = Dialog();
  // Three columns share the base Sex, yet one box is expected. Race stands alone on its base, and
  // the differing names play no part.
  for (const auto& [name, base] : std::vector<std::pair<std::string, std::string>>{
           {"Sex", "Sex"}, {"Sex Groups", "Sex"}, {"Sex Again", "Sex"}, {"Race", "Race"}}) {
    dialog.Session.AddVariable(Column(name, base));
  }
  ui.ExpectBox(
        "WARNING:\n\nColumn variables that are not merged variables and that share the same base field will be "
        "displayed as a single field in the matrix.",
        "Execute")
      .WithType(kAlert)
      .Answer(IDOK);
  EXPECT_TRUE(dialog.VerifySession());
  EXPECT_TRUE(ui.Done());
}

TEST_F(CaseChecksTest, MergedColumnsAreAskedAboutWithAtMostSixteenNames) {
  // Starts in the middle of a sentence, since the name and the words "is a" before it are added
  // per box.
  const std::string footer =
      "merged variable.  Orbalux can not determine if\nmerged variables contain overlapping groupings.\n\nFor each "
      "merged variable, Orbalux will use the\nfirst grouping that the record matches.  For example,\nif the first "
      "grouping is \"Total\", every record will\nhave \"Total\" as the value for the variable.\n\nWould you like to "
      "continue?";
  for (const int answer : {IDYES, IDNO}) {
    TCaseListDialog& dialog = Dialog();
    // A plain column beside the merged one; the box must not list it.
    dialog.Session.AddVariable(Column("Sex", "Sex"));
    dialog.Session.AddVariable(MergedVariable("Sites", TSessionVar::kColumn, {{"All", "{main.Sex} = 1"}}));
    ui.ExpectBox("ALERT:\n\nThe following variable:\n\n\tSites\n\nis a " + footer, "Merged Variables")
        .WithType(MB_YESNO | MB_ICONQUESTION)
        .Answer(answer);
    // Yes lets the run go on and No stops it. Either way the user stays on page 0, unlike with the
    // missing column.
    EXPECT_EQ(dialog.VerifySession(), answer == IDYES);
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(dialog.GetTab()->Current, 0);
    // The next round opens a new window, so this one is closed first.
    CloseSessionWindows();
  }
  TCaseListDialog& dialog = Dialog();
  std::string names;
  for (int n = 1; n <= 17; ++n) {
    const std::string name = "M" + std::to_string(n);
    dialog.Session.AddVariable(MergedVariable(name, TSessionVar::kColumn, {{"All", "{main.Sex} = 1"}}));
    // Names M1 to M16 are listed; the 17th adds nothing here and is covered by "(and others...)"
    // in the box.
    names += n <= 16 ? "\t" + name + "\n" : "";
  }
  ui.ExpectBox("ALERT:\n\nThe following variables:\n\n" + names + "\t(and others...)\n\nare " +
                   "merged variables.  Orbalux can not determine if\nmerged variables contain overlapping "
                   "groupings.\n\nFor each merged variable, Orbalux will use the\nfirst grouping that the record "
                   "matches.  For example,\nif the first grouping is \"Total\", every record will\nhave \"Total\" as "
                   "the value for the variable.\n\nWould you like to continue?",
               "Merged Variables")
      .Answer(IDYES);
  EXPECT_TRUE(dialog.VerifySession());
  EXPECT_TRUE(ui.Done());
}

TEST_F(CaseChecksTest, PersonShadingNeedsTheSortKeysToBeginWithThePersonIdentifiers) {
  // One set of person identifiers and sort keys, with the notice, the outcome of the run and the
  // shading they must lead to.
  struct Case {
    double selectionType;
    const char* personIds;
    std::vector<std::string> sortKeys;
    std::vector<std::string> listed;  // the notice's entries; none when no notice
    bool notice;
    int answer;
    bool runs;
    double shading;
  };
  // Identifiers are separated by "~". A, B, C begins with A, B and keeps the shading. B, A has the
  // wrong order and A alone is too short, so both give the notice, which lists every identifier
  // and not just the misplaced one. Without sort keys the shading stays; with selection type 0 or
  // 2 it is off without a notice. Cancel stops the run and still leaves the shading at 0.
  const std::vector<Case> cases = {
      {1, "A~B", {"A", "B", "C"}, {}, false, 0, true, 1},
      {1, "A~B", {"B", "A"}, {"A", "B"}, true, IDOK, true, 0},
      {1, "A~B", {"A"}, {"A", "B"}, true, IDOK, true, 0},
      {1, "", {"A"}, {}, true, IDOK, true, 0},
      {1, "A~B", {}, {}, false, 0, true, 1},
      {0, "A~B", {"B", "A"}, {}, false, 0, true, 0},
      {2, "A~B", {"B", "A"}, {}, false, 0, true, 0},
      {1, "A~B", {"B", "A"}, {"A", "B"}, true, IDCANCEL, false, 0},
  };
  for (const Case& c : cases) {
    TCaseListDialog& dialog = Dialog();
    dialog.Session.SetParameter(case_listing_parameters::kSelectionType, c.selectionType);
    dialog.Session.SetSpecialString(special_strings::kPersonIdVars, c.personIds);
    dialog.Session.AddVariable(Column("Sex", "Sex"));
    // Sort keys are row variables, and the order in which they are added is the sort order under
    // test.
    for (const std::string& key : c.sortKeys) {
      dialog.Session.AddVariable(GroupedVariable(key, TSessionVar::kRow, {"1"}));
    }
    // Kept outside the callback because the box is open only during VerifySession, while the text
    // is compared afterwards.
    std::string message;
    if (c.notice) {
      ui.ExpectDialog("WarningRepeatBox", [&message, &c](TDialogDriver& box) {
        EXPECT_EQ(box.Dialog().GetCaption(), "Execute");
        // The cast to a reference throws if another kind of dialog opens, so a wrong box cannot
        // pass unnoticed.
        message = dynamic_cast<TWarningRepeatDlg&>(box.Dialog()).GetMessage();
        box.Click(c.answer);
      });
    }
    EXPECT_EQ(dialog.VerifySession(), c.runs) << c.personIds;
    EXPECT_TRUE(ui.Done());
    // No case sets the shading beforehand, so the differing results of 1 and 0 come from the check
    // itself.
    EXPECT_EQ(dialog.Session.GetParameter(case_listing_parameters::kPersonShading), c.shading) << c.personIds;
    if (c.notice) {
      // The plural starts at two entries; the case without identifiers lists none and uses the
      // singular.
      std::string expected = std::string("The following variable") + (c.listed.size() >= 2 ? "s" : "") +
                             " used for selecting persons:\n\n";
      for (const std::string& entry : c.listed) {
        expected += "     " + entry + "\n";
      }
      expected += std::string("\n") + (c.listed.size() >= 2 ? "were not " : "was not ") +
                  "first among the sort variables.  Therefore,\nshading will not be presented since records are "
                  "not\ngrouped by person.";
      // Searches within the message, so any text around this part is left open.
      EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
    CloseSessionWindows();
  }
}

TEST_F(CaseChecksTest, ANewListingGetsItsDefaultsAndAStoredOneKeepsItsValues) {
  TCaseListDialog& fresh = CaseWindow(nullptr).Case();
  EXPECT_EQ(fresh.Session.GetStatistic(), statistic_codes::kCaseListing);
  EXPECT_EQ(fresh.Session.GetParameter(case_listing_parameters::kMalignantOnly), 1);
  EXPECT_EQ(fresh.Session.GetParameter(case_listing_parameters::kGeneralStandardSelections), 3140);
  TSession session = Stored(statistic_codes::kCaseListing);
  // Both stored values differ from the defaults checked above, 3140 and 1, so defaults written
  // over a stored session would show.
  session.SetParameter(case_listing_parameters::kGeneralStandardSelections, 4);
  session.SetParameter(case_listing_parameters::kMalignantOnly, 0);
  TCaseListDialog& stored = CaseWindow(&session).Case();
  EXPECT_EQ(stored.Session.GetParameter(case_listing_parameters::kGeneralStandardSelections), 4);
  EXPECT_EQ(stored.Session.GetParameter(case_listing_parameters::kMalignantOnly), 0);
  EXPECT_EQ(stored.GetPageCount(), 4);
  // Fixes the page order that the other checks rely on when they compare page numbers.
  EXPECT_EQ(stored.GetSelectionPage(), stored.GetPage(1));
  EXPECT_EQ(stored.GetTablePage(), stored.GetPage(2));
  EXPECT_EQ(stored.GetTab()->Current, 0);
}

}  // namespace
}  // namespace session_test
