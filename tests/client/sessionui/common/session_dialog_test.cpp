// The session dialog base and the session page base over a generated registry database.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/sessionui/common/page_access.h"
#include "client/sessionui/common/ungrouped_values.h"
#include "engine/prefs/preferences.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session_parameters.h"
#include "engine/session/statistic_codes.h"
#include "library/files/qm_field.h"
#include "platform/ui/list_box.h"
#include "tests/client/sessionui/common/session_fixture.h"
#include "tests/support/io_test_support.h"

namespace session_test {
namespace {

TEST(ParseNumberList, AcceptsAscendingRangesAndSingleNumbers) {
  struct TCase {
    std::string text;
    bool ok;
    int32_t largest;
    bool charactersValid;
  };
  // Each range must ascend, but the entries need not: "10-12,2" gives 12, so the largest is not
  // simply the last number. Zero, a leading minus and an empty entry fail, yet an entirely empty
  // text is accepted with 0. Of these texts just the one with a semicolon is reported for its
  // characters; "a1" fails without that.
  const TCase cases[] = {
      {"1-5,8", true, 8, true}, {"5-1", false, 0, true}, {"0,3", false, 0, true}, {"1-2-3", false, 0, true},
      {"1;2", false, 0, false}, {"", true, 0, true},     {"3-3", true, 3, true},  {"10-12,2", true, 12, true},
      {"1,,2", false, 0, true}, {"-1", false, 0, true},  {"a1", false, 0, true},
  };
  for (const TCase& c : cases) {
    // Starts at a value no case expects, so a successful call has to write it, even for the empty
    // text. After a failure its content is not checked, and the zeros in those rows mean nothing.
    int32_t largest = 99;
    bool charactersValid = true;
    EXPECT_EQ(TVELLDialog::ParseNumberList(c.text, largest, charactersValid), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(largest, c.largest) << c.text;
    }
    EXPECT_EQ(charactersValid, c.charactersValid) << c.text;
  }
}

using SessionDialogTest = SessionFixture;

TEST_F(SessionDialogTest, IncidenceDefaultsTakeTheStoredLevelsAndZeroBecomesFivePercent) {
  // This object is not handed to the dialog; the levels reach it through the stored preferences,
  // so they must be written before the defaults are set.
  const TPreferences preferences;
  preferences.SetSignificanceLevel(rate_parameters::kPLevelRate, 0.01);
  preferences.SetSignificanceLevel(rate_parameters::kPLevelApc, 0.1);
  preferences.SetSignificanceLevel(rate_parameters::kPLevelApcToZero, 0.02);
  // A stored level of 0 is taken as not set and becomes 0.05, while the other three levels are
  // passed on as they are.
  preferences.SetSignificanceLevel(rate_parameters::kPLevelApcToApc, 0);
  TKindDialog& dialog = MakeDialog(1);
  dialog.SetIncidenceDefaults();
  const TSession& s = dialog.Session;
  // 3140 is 0x4 | 0x40 | 0x400 | 0x800, that is 4 + 64 + 1024 + 2048: all four standard selections
  // on.
  const std::vector<std::pair<int, double>> expected{{rate_parameters::kGeneralStandardSelections, 3140},
                                                     {rate_parameters::kStdSelectionMalignant, 1},
                                                     {rate_parameters::kPercentagesDimension, 0},
                                                     {rate_parameters::kRatesAsCasesPer, -1},
                                                     {rate_parameters::kMaximumAge, 0},
                                                     {rate_parameters::kMinimumAge, 0},
                                                     {rate_parameters::kStandardPopulationYear, 0},
                                                     {rate_parameters::kPLevelRate, 0.01},
                                                     {rate_parameters::kPLevelApc, 0.1},
                                                     {rate_parameters::kPLevelApcToZero, 0.02},
                                                     {rate_parameters::kPLevelApcToApc, 0.05}};
  for (const auto& [parameter, value] : expected) {
    EXPECT_DOUBLE_EQ(s.GetParameter(parameter), value) << "parameter " << parameter;
  }
}

TEST_F(SessionDialogTest, AValidatedStoreStopsAtTheFirstRefusingPageWithTheQuietFlagsOff) {
  TKindDialog& dialog = MakeDialog(3);
  Show(dialog, {0, 1});
  // The refusal stays set for the rest of the test, so the unvalidated store further down meets
  // the same refusing page.
  dialog.Page(1).refuse = true;
  log.clear();
  EXPECT_FALSE(dialog.StorePages(true));
  EXPECT_EQ(log, (TLog{"Page0 store", "Page1 store"}));
  // The log above shows stores without "quiet", so the flags were off during the validated store.
  // They must be on again afterwards for all three pages, even though the store stopped at the
  // second.
  EXPECT_TRUE(dialog.Page(0).QuietStore);
  EXPECT_TRUE(dialog.Page(1).QuietStore);
  EXPECT_TRUE(dialog.Page(2).QuietStore);

  // Unvalidated: every created page, answers ignored; storing alone leaves the session unedited.
  log.clear();
  dialog.Session.SetParameter(session_parameters::kModified, 0);
  dialog.Page(0).SetModified();
  // Marking the page also marks the session, so the session is cleared once more. That leaves a
  // changed page in an unedited session, and the store must not turn the session's mark on.
  dialog.Session.SetParameter(session_parameters::kModified, 0);
  EXPECT_TRUE(dialog.StorePages(false));
  EXPECT_EQ(log, (TLog{"Page0 store quiet", "Page1 store quiet", "Page2 store quiet"}));
  // The title of the refusing page is there too, which shows that its data was written and its
  // answer ignored.
  EXPECT_EQ(Titles(dialog.Session), (TLog{"Page0", "Page1", "Page2"}));
  EXPECT_EQ(dialog.Session.GetParameter(session_parameters::kModified), 0);
}

TEST_F(SessionDialogTest, SavingWithAnInvalidPageAsksAndNoWritesNothing) {
  TKindDialog& dialog = MakeDialog(2);
  Show(dialog, {0, 1});
  dialog.Page(1).invalid = true;
  const std::string file = Folder("out") + "/first.vf";
  // The folder is made first, so that the file's absence after the answer No comes from the
  // refusal and not from a path that could not be written.
  std::filesystem::create_directories(Folder("out"));
  ui.ExpectBox("This form contains invalid data.  Would you like to save anyway?", "Orbalux").Answer(IDNO);
  log.clear();
  EXPECT_FALSE(dialog.SaveSession(file.c_str(), false));
  // Just the invalid page is asked to report, and no page has stored anything: the question comes
  // before the session is touched.
  EXPECT_EQ(log, (TLog{"Page1 reports"}));
  EXPECT_FALSE(std::filesystem::exists(file));

  // The page is still invalid, so the question comes again; this time Yes lets the save go ahead
  // with the data as it is.
  ui.ExpectBox("This form contains invalid data.  Would you like to save anyway?", "Orbalux").Answer(IDYES);
  // Without a changed page the check after the save could not tell whether the save cleared
  // anything.
  dialog.Page(0).SetModified();
  EXPECT_TRUE(dialog.SaveSession(file.c_str(), false));
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_FALSE(dialog.IsModified()) << "a binary save clears the pages";
  EXPECT_EQ(application->FindEntry(file), 0) << "and puts the file first among the recent files";
}

TEST_F(SessionDialogTest, ATextSaveNeitherJoinsTheRecentFilesNorClearsThePages) {
  const TSession survival(statistic_codes::kRelativeSurvival);
  TKindDialog& dialog = MakeDialog(2, &survival);
  Show(dialog, {0});
  dialog.Page(0).SetModified();
  std::filesystem::create_directories(Folder("out"));
  const std::string file = Folder("out") + "/first.txt";
  // The true asks for the text form. It writes the file but is treated as an export: the pages
  // stay modified, and the file is not found among the recent files, which gives -1.
  EXPECT_TRUE(dialog.SaveSession(file.c_str(), true));
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_TRUE(dialog.IsModified());
  EXPECT_EQ(application->FindEntry(file), -1);
}

TEST_F(SessionDialogTest, SetModifiedAlwaysMarksTheSessionAndClearModifiedNeverUnmarksIt) {
  TKindDialog& dialog = MakeDialog(2);
  Show(dialog, {0});
  TKindPage& page = dialog.Page(0);
  page.SetModified();
  // The page is already marked while the session is not, a state in which a SetModified that
  // returned early for a marked page would leave the session unmarked.
  dialog.Session.SetParameter(session_parameters::kModified, 0);
  page.SetModified();
  EXPECT_EQ(dialog.Session.GetParameter(session_parameters::kModified), 1) << "already changed, still marks";
  // The page's mark and the session's are separate. Clearing the page says nothing about whether
  // the session has been edited, so the session keeps its 1.
  page.ClearModified();
  EXPECT_FALSE(page.IsModified());
  EXPECT_EQ(dialog.Session.GetParameter(session_parameters::kModified), 1);
  dialog.SetPagesModified();
  EXPECT_TRUE(page.IsModified());
  EXPECT_TRUE(dialog.Page(1).IsModified());
}

TEST_F(SessionDialogTest, APageThatCannotLoadClosesItsWindowWhenMade) {
  TKindDialog& dialog = MakeDialog(2, nullptr, false);
  // The dialog is made without being created, because the page loads during Create and has to be
  // told to fail before that.
  dialog.Page(1).loads = false;
  dialog.Create();
  EXPECT_EQ(host_->closeRequests, 1);
}

TEST_F(SessionDialogTest, APendingDatabaseChangeReachesEveryLaterPageAndEndsWithTheLast) {
  TKindDialog& dialog = MakeDialog(3, nullptr, false);
  // The change is announced in the middle of the first page's loading, so that page is itself the
  // first to be told, right after its load; the others follow in turn, each loaded before it hears
  // of the change.
  dialog.Page(0).whileLoading = [&dialog] { dialog.DatabaseChangePending = true; };
  bool pendingAtLastPage = false;
  // The flag has to be read from inside the last page's loading, since by the time Create returns
  // it has been cleared.
  dialog.Page(2).whileLoading = [&] { pendingAtLastPage = dialog.DatabaseChangePending; };
  dialog.Create();
  EXPECT_EQ(log, (TLog{"Page0 load", "Page0 database changed quiet", "Page1 load", "Page1 database changed quiet",
                       "Page2 load", "Page2 database changed quiet"}));
  EXPECT_TRUE(pendingAtLastPage);
  EXPECT_FALSE(dialog.DatabaseChangePending) << "the last page ends it";
}

TEST_F(SessionDialogTest, EnterAndEscapeInAPageDoNothing) {
  TKindDialog& dialog = MakeDialog(1);
  Show(dialog, {0});
  TKindPage& page = dialog.Page(0);
  // The true means the command was handled. The page has to swallow both, because the usual
  // handling of OK and Cancel would close a window that is just one tab of the dialog.
  EXPECT_TRUE(page.DoCommand(IDOK));
  EXPECT_TRUE(page.DoCommand(IDCANCEL));
  EXPECT_TRUE(dialog.IsWindow());
  EXPECT_TRUE(page.IsWindow());
  EXPECT_EQ(host_->closeRequests, 0);
}

TEST_F(SessionDialogTest, AListVariableNeedsExactlyOneKnownSelectedItem) {
  RegisterDialogTemplate(
      {"ListPage", "", {200, 100}, kDialogFont, {{120, kListBox | kMultipleSel, "", {4, 4, 100, 60}}}});
  TKindDialog& dialog = MakeDialog(1);
  Show(dialog, {0});
  TKindPage& page = dialog.Page(0);
  TListBox list(&page, 120, kListBox | kMultipleSel, "", TRect{0, 0, 100, 80});
  list.Create();
  QmField& known = dialog.Database->GetFieldByNumber(0);
  list.AddString(known.GetName().GetCString());
  list.AddString("No Such Variable");
  TFieldSelection selection;
  // A value other than -1 is put in before the failing calls, so that -1 afterwards proves the
  // call reset the selection and did not merely leave it alone.
  selection.category = 5;
  EXPECT_FALSE(page.GetListVariable(list, selection)) << "none selected";
  EXPECT_EQ(selection.category, -1);
  // Item 0 is the known variable and item 1 the unknown one. Selecting both, then item 1 alone,
  // then item 0 alone separates the failure by number from the failure by name.
  list.SetSel(0, true);
  list.SetSel(1, true);
  selection.category = 5;
  EXPECT_FALSE(page.GetListVariable(list, selection)) << "two selected";
  EXPECT_EQ(selection.category, -1);
  list.SetSel(0, false);
  EXPECT_FALSE(page.GetListVariable(list, selection)) << "an unknown one";
  EXPECT_EQ(selection.category, -1);
  list.SetSel(1, false);
  list.SetSel(0, true);
  // Being the one known item is not quite enough: the answer also depends on the field having a
  // category of 0 or more. The category and name are filled in from the field in either case.
  EXPECT_EQ(page.GetListVariable(list, selection), known.GetCategory() >= 0);
  EXPECT_EQ(selection.category, known.GetCategory());
  EXPECT_EQ(selection.name, known.GetName().GetCString());
  // The selection still holds the variable found just above, so the page's own lookup must empty
  // both the category and the name when it has none to give.
  EXPECT_FALSE(page.GetSelectedVariable(selection));
  EXPECT_EQ(selection.category, -1);
  EXPECT_EQ(selection.name, "");
}

// A page of another class on the second tab.
class TOtherPage : public TKindPage {
 public:
  using TKindPage::TKindPage;
};

TEST_F(SessionDialogTest, APageAccessorOfTheWrongClassAnswersNull) {
  TKindDialog& dialog = MakeDialog(1, nullptr, false);
  dialog.AddPage("Other", std::make_unique<TOtherPage>("Other", log));
  dialog.Create();
  // The accessor goes by the page's actual class. TOtherPage derives from TKindPage, so the cast
  // to it is refused for page 0, and an index past the last page gives null as well; callers have
  // to test the result.
  EXPECT_EQ(PageAs<TKindPage>(&dialog, 0), &dialog.Page(0));
  EXPECT_EQ(PageAs<TOtherPage>(&dialog, 0), nullptr) << "the first page is no TOtherPage";
  EXPECT_NE(PageAs<TOtherPage>(&dialog, 1), nullptr);
  EXPECT_EQ(PageAs<TKindPage>(&dialog, 2), nullptr) << "no such page";
  EXPECT_EQ(SiblingPageAs<TOtherPage>(dialog.Page(0), 1), PageAs<TOtherPage>(&dialog, 1));
  EXPECT_EQ(DialogAs<TKindDialog>(dialog.Page(0)), &dialog);
  EXPECT_EQ(DialogAs<TKindDialog>(*dialog.GetPage(1)), &dialog);
}

TEST(UncoveredValues, SingleAgesBeyondTheGroupsRemainAndWideRangesStayIntervals) {
  const std::vector<TValueRange> groups{{0, 4}, {5, 9}};
  std::vector<int32_t> single;
  // Each age is asked about as a range of one value, so both of its ends are the same: 0 to 9 lie
  // in a group and give nothing, and 10 to 99 come back unchanged.
  for (int32_t age = 0; age <= 99; ++age) {
    for (const auto& [from, to] : UncoveredValues({age, age}, groups)) {
      for (int32_t v = from; v <= to; ++v) {
        single.push_back(v);
      }
    }
  }
  std::vector<int32_t> expected;
  for (int32_t v = 10; v <= 99; ++v) {
    expected.push_back(v);
  }
  EXPECT_EQ(single, expected);

  // A group covers only when an end of the source range lies in it.
  EXPECT_EQ(UncoveredValues({0, 99}, groups), (std::vector<TValueRange>{{5, 99}}));
  // The range 0 to 99 above loses 0 to 4 but keeps 5 to 9, as neither 0 nor 99 lies in that group.
  // Here both ends are covered, and the two billion values between stay one interval instead of
  // being listed one by one.
  EXPECT_EQ(UncoveredValues({0, 2000000000}, {{0, 4}, {1999999990, 2000000000}}),
            (std::vector<TValueRange>{{5, 1999999989}}));
  EXPECT_EQ(UncoveredValues({3, 7}, {{0, 9}}), (std::vector<TValueRange>{}));
  EXPECT_EQ(UncoveredValues({3, 7}, {}), (std::vector<TValueRange>{{3, 7}}));
  // The upper group ends at the largest 32-bit value, where stepping one past the end would
  // overflow. The groups also come in descending order, so the result may not depend on their
  // being sorted.
  EXPECT_EQ(UncoveredValues({2147483640, 2147483647}, {{2147483645, 2147483647}, {2147483640, 2147483641}}),
            (std::vector<TValueRange>{{2147483642, 2147483644}}));
}

TEST_F(SessionDialogTest, PagesLookUpTheDatabasesStandardVariablesAndTheDataType) {
  TKindDialog& dialog = MakeDialog(1);
  TKindPage& page = dialog.Page(0);
  for (const int32_t kind : {0, 1, 6, 7, 11, 12}) {
    EXPECT_EQ(page.DatabaseHasVariable(kind), dialog.Database->HasSpecialVar(kind, true)) << kind;
  }
  // Case does not matter in the type names, and a text that names none of the four other types,
  // the empty one included, gives 0.
  const std::pair<const char*, int32_t> types[] = {{"Populations", 1}, {"standardpops", 2}, {"EXPECTEDRATES", 3},
                                                   {"Accounting", 4},  {"Cases", 0},        {"", 0}};
  for (const auto& [text, type] : types) {
    // Set to a value none of the texts yields, so that the 0 expected for "Cases" and the empty
    // text must have been written and is not left from before.
    dialog.Session.SetPrimaryDataType(9);
    page.SetPrimaryDataTypeFromText(text);
    EXPECT_EQ(dialog.Session.GetPrimaryDataType(), type) << text;
  }
}

}  // namespace
}  // namespace session_test
