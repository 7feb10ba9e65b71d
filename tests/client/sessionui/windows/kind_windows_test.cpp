// The session windows of the rate, frequency and case-listing kinds: their numbering and captions, menus and icons,
// the Session menu's MP-SIR Rates and Person Selection with their states, the case listing's Dictionary, and the
// shell's File New and File Open making them.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "client/jobs/job_templates.h"
#include "client/results/result_templates.h"
#include "client/results/table_templates.h"
#include "client/sessionui/caselisting/case_list_dialog.h"
#include "client/sessionui/caselisting/case_table_page.h"
#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/common/selection_page.h"
#include "client/sessionui/frequency/freq_dialog.h"
#include "client/sessionui/rate/rate_dialog.h"
#include "client/sessionui/windows/kind_session_windows.h"
#include "client/sessionui/windows/session_windows.h"
#include "client/shell/repeat_warning.h"
#include "client/shell/shell_ids.h"
#include "engine/catalog/ob_database.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/menu.h"
#include "tests/client/sessionui/frequency/freq_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

// Opens session windows on the test catalogue and checks what the user sees around them: captions,
// menus, icons and the state of menu commands. Window makes and shows a window of a given class,
// and the tests then send commands and state queries through the frame, as a menu would, and read
// the effect in the window's dialog. Commands carry no window of their own, so several tests close
// their windows before they go on. The constructor registers the session menus first, since the
// windows and the menu lookups need them.
class KindWindowsTest : public FreqFixture {
 protected:
  KindWindowsTest() { RegisterSessionMenus(); }

  // Without a session the window gets a new one with the statistic code of its class. A database
  // ID of 0 is replaced by 1, so a plain Window<TMDIRateSession>() opens on database 1, while a
  // session that already names a database keeps it. The client takes ownership; the returned
  // reference is good only until the window is destroyed.
  template <class W>
  W& Window(const TSession* session = nullptr, const std::string& path = "") {
    TSession copy = session != nullptr ? *session : TSession(kStatistic<W>);
    if (copy.GetParameter(session_parameters::kDatabaseId) == 0) {
      copy.SetParameter(session_parameters::kDatabaseId, 1);
    }
    auto& window = static_cast<W&>(Client().Adopt(std::make_unique<W>(Client(), &copy, path, catalogue_)));
    window.Create();
    return window;
  }
  // A class that is neither the rate nor the frequency window gets 8, the code meant for
  // TMDICaseSession; a further kind needs a branch of its own here.
  template <class W>
  static constexpr int32_t kStatistic = std::is_same_v<W, TMDIRateSession>
                                            ? 2
                                            : (std::is_same_v<W, TMDIFreqSession> ? 0 : 8);

  // Routes an enabler through the frame and returns the check state it was left with. An empty
  // optional equals neither BF_CHECKED nor BF_UNCHECKED, so a command that sets no check fails
  // either comparison.
  std::optional<int> Check(uint32_t id) const {
    TCommandEnabler enabler(id);
    Frame().RouteCommandEnable(enabler);
    return enabler.GetCheck();
  }
  // Reads the bar anew at each call, so that a test can compare it before and after windows close.
  std::vector<std::string> MenuTitles() const {
    std::vector<std::string> titles;
    TMenu bar = Frame().GetMenuBar();
    for (int i = 0; i < bar.GetMenuItemCount(); ++i) {
      titles.push_back(bar.GetMenuString(i));
    }
    return titles;
  }
};

TEST_F(KindWindowsTest, EveryChildWindowHasTheSameWindowMenu) {
  // The fixture registers the session menus alone; the job, result and table templates must be
  // added before their menus are looked up below.
  RegisterJobTemplates();
  RegisterResultTemplates();
  RegisterTableTemplates();
  using TItems = std::vector<std::pair<std::string, uint32_t>>;
  // Gathers the items of every popup titled &Window. A menu without one yields an empty list and a
  // menu with two yields the items twice, and both differ from the expected list, as does a
  // changed order.
  const auto windowMenu = [](const char* menu) {
    TItems items;
    for (const TMenuItemTemplate& popup : FindMenuTemplate(menu).popups) {
      if (popup.text == "&Window") {
        for (const TMenuItemTemplate& item : popup.popup) {
          items.emplace_back(item.text, item.id);
        }
      }
    }
    return items;
  };
  const TItems expected{{"&Tile", CM_TILECHILDREN},          {"&Cascade", CM_CASCADECHILDREN},
                        {"Arrange &Icons", CM_ARRANGEICONS}, {"", 0},
                        {"C&lose All", CM_CLOSEALL},         {"&Minimize All", CM_MINIMIZEALL}};
  for (const char* menu : {"RateSessionMenu", "FreqSessionMenu", "CaseSessionMenu", "SurvSessionMenu", "ThreadMenu",
                           "MatrixMenu", "TableMenu"}) {
    EXPECT_EQ(windowMenu(menu), expected) << menu;
  }
}

TEST_F(KindWindowsTest, UntitledWindowsAreNumberedByKindAndAFileTakesNoNumber) {
  TMDIFreqSession& firstFrequency = Window<TMDIFreqSession>();
  const int16_t frequency = firstFrequency.GetWindowNumber();
  TMDIRateSession& first = Window<TMDIRateSession>();
  // The starting number is read, not assumed to be 1, because windows made earlier in the same
  // process may have moved the count on. With n here, the file's window takes none, the second
  // untitled one gets n+1, and the one made after that is destroyed gets n+2.
  const int16_t n = first.GetWindowNumber();
  EXPECT_EQ(first.GetCaption(), "Rate Session-" + std::to_string(n));
  // The caption is the last part of the path, spaces and extension included.
  TMDIRateSession& file = Window<TMDIRateSession>(nullptr, "/somewhere/deep/down/Incidence 2020.vi");
  EXPECT_EQ(file.GetCaption(), "Incidence 2020.vi");
  TMDIRateSession& second = Window<TMDIRateSession>();
  EXPECT_EQ(second.GetCaption(), "Rate Session-" + std::to_string(n + 1));
  EXPECT_EQ(firstFrequency.GetCaption(), "Frequency Session-" + std::to_string(frequency));
  // Two untitled rate windows were made since the first frequency window, yet the frequency number
  // has risen by one only.
  EXPECT_EQ(Window<TMDIFreqSession>().GetWindowNumber(), frequency + 1) << "the kinds count apart";
  second.Destroy();
  EXPECT_EQ(Window<TMDIRateSession>().GetCaption(), "Rate Session-" + std::to_string(n + 2)) << "no number back";
  const std::string listing = Window<TMDICaseSession>(nullptr).GetCaption();
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the number open.
  EXPECT_EQ(listing.rfind("Case Listing Session-", 0), 0u) << listing;
}

TEST_F(KindWindowsTest, EachKindHasItsMenuIconAndClassName) {
  struct Kind {
    TKindSessionWindow* window;
    const char* menu;
    const char* className;
    const char* entry;
  };
  const std::vector<Kind> kinds = {
      {&Window<TMDIRateSession>(), "RateSessionMenu", "TMDIRateSession", "MP-SIR &Rates"},
      {&Window<TMDIFreqSession>(), "FreqSessionMenu", "TMDIFreqSession", "&Person Selection"},
      {&Window<TMDICaseSession>(), "CaseSessionMenu", "TMDICaseSession", "&Person Selection"}};
  for (const Kind& kind : kinds) {
    const TMenuDescr* menu = kind.window->GetMenuDescr();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetMenuId(), TResId(kind.menu));
    // One count for each menu group, three popups in all, which agrees with the three popups of
    // the template checked below. The array has six entries, so the loop relies on NumGroups being
    // no more than that.
    const int groups[] = {0, 1, 0, 1, 1, 0};
    for (int group = 0; group < TMenuDescr::NumGroups; ++group) {
      EXPECT_EQ(menu->GetGroupCount(group), groups[group]) << group;
    }
    EXPECT_STREQ(kind.window->GetClassName(), kind.className);
    const TMenuTemplate& popups = FindMenuTemplate(kind.menu);
    ASSERT_EQ(popups.popups.size(), 3u);
    EXPECT_EQ(popups.popups[1].popup.back().text, kind.entry);
  }
  // Three session windows are open, but the bar shows a single set of popups, not one for each
  // window.
  EXPECT_EQ(MenuTitles(), (std::vector<std::string>{"&File", "&Edit", "&Session", "&Window", "&Help"}));
  CloseSessionWindows();
  const std::vector<std::string> after = MenuTitles();
  EXPECT_EQ(std::count(after.begin(), after.end(), std::string("&Session")), 0);
}

TEST_F(KindWindowsTest, MpSirRatesNeedsAYearVariableAndShowsTheModeEvenWhenDisabled) {
  TMDIRateSession& window = Window<TMDIRateSession>();
  EXPECT_TRUE(Enabled(kMpSirRatesCommand));
  EXPECT_EQ(Check(kMpSirRatesCommand), BF_UNCHECKED);
  // No box is scripted in this test, so the warning is turned off before the command runs.
  TPreferences().SetWarning("ReferentRate", false);
  Command(kMpSirRatesCommand);
  EXPECT_TRUE(window.Rate().IsRateForSIR());
  EXPECT_EQ(window.Rate().GetTab()->Current, 1);
  // The year variable is taken away only after the mode is on. The command must then be disabled
  // but still checked, which shows that the check follows the dialog's mode and not whether the
  // command is available.
  window.Rate().Database->GetSection().SetString("Yearvar", "");
  EXPECT_FALSE(Enabled(kMpSirRatesCommand));
  EXPECT_EQ(Check(kMpSirRatesCommand), BF_CHECKED);
}

TEST_F(KindWindowsTest, PersonSelectionNeedsPersonIdentifiersAndSelectsTheSelectionTabFirst) {
  struct Kind {
    bool frequency;
    int tab;
  };
  // The tab is the index of the Selection page: 2 in the frequency dialog, which has a Statistic
  // tab before it, and 1 in the case listing.
  for (const Kind& kind : {Kind{true, 2}, Kind{false, 1}}) {
    // The two window classes are different types, so one branch is cast to their common base to
    // give the conditional a single reference type.
    TKindSessionWindow& window =
        kind.frequency ? static_cast<TKindSessionWindow&>(Window<TMDIFreqSession>()) : Window<TMDICaseSession>();
    TVELLDialog& dialog = window.Dialog();
    auto& selection = static_cast<TSelectionPage&>(*dialog.GetPage(kind.tab));
    EXPECT_TRUE(Enabled(kPersonSelectionCommand));
    EXPECT_EQ(Check(kPersonSelectionCommand), BF_UNCHECKED);
    TPreferences().SetWarning("PersonSelection", false);
    Command(kPersonSelectionCommand);
    EXPECT_EQ(dialog.GetTab()->Current, kind.tab);
    EXPECT_TRUE(selection.IsPersonSelection());
    EXPECT_EQ(Check(kPersonSelectionCommand), BF_CHECKED);
    dialog.Database->GetSection().SetString("PersonIDVars", "");
    EXPECT_FALSE(Enabled(kPersonSelectionCommand));
    // The next kind starts with no other session window open, so that the frame's commands can
    // reach only the new one.
    CloseSessionWindows();
  }
}

TEST_F(KindWindowsTest, TheCaseListingDictionaryStoresThePagesUnvalidatedAndKeepsTheChangedMark) {
  TMDICaseSession& window = Window<TMDICaseSession>();
  TCaseListDialog& dialog = window.Case();
  dialog.SelectPage(3);
  // The title is typed into the page and not stored by the test, so it can reach the session only
  // through the store that the dictionary command makes.
  TDialogDriver(*dialog.GetPage(3)).SetText(121, "A title");
  dialog.SelectPage(2);
  // An item without a format: the store tells it (here, and again when the dictionary stores the windows on its
  // database) but refuses nothing, and the dictionary opens.
  dialog.GetTablePage()->GetColumnList().AddString("Nowhere");
  // Typing and adding the item may have marked the session as modified. Clearing the mark last
  // makes the final check speak of the dictionary command alone.
  dialog.Session.SetParameter(session_parameters::kModified, 0);
  for (int store = 0; store < 2; ++store) {
    ui.ExpectBox("ERROR:\n\nUnable to locate format 'Nowhere'. \n\nIt will not be included in session.", "Table")
        .Answer(IDOK);
  }
  ui.ExpectDialog("DictionaryMainBox", [](TDialogDriver& box) { box.Click(IDOK); });
  // Closed with OK, the dictionary has the pages look at the database again: the item goes, with its report.
  ui.ExpectDialog("RejectedVarBox", [](TDialogDriver& box) { box.Click(IDOK); });
  // The boxes above are queued beforehand because the command runs through all of them before it
  // returns.
  Command(1812);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(Titles(dialog.Session), (std::vector<std::string>{"A title"}));
  EXPECT_EQ(dialog.Session.GetParameter(session_parameters::kModified), 0);
}

TEST_F(KindWindowsTest, TheShellMakesTheThreeKindsAndLeavesTheOthersToTheStandIns) {
  // The windows installed before come back after the test.
  TShellWindows* previous = SetShellWindows(nullptr);
  SetShellWindows(previous);
  InstallSessionWindows();
  for (const auto& [kind, className] :
       std::vector<std::pair<int32_t, std::string>>{{TSession::kRate, "TMDIRateSession"},
                                                    {TSession::kFrequency, "TMDIFreqSession"},
                                                    {TSession::kCaseListing, "TMDICaseSession"},
                                                    {TSession::kSurvival, "TMDISurvSession"}}) {
    TMDIChild& window = GetShellWindows().MakeSessionWindow(Client(), kind, nullptr, "");
    EXPECT_EQ(window.GetClassName(), className);
    EXPECT_NE(dynamic_cast<TKindSessionWindow*>(&window), nullptr);
    window.Destroy();
  }
  // The loop uses EXPECT and never ASSERT, so a failed check still reaches this line and later
  // tests get their windows back.
  SetShellWindows(previous);
}

}  // namespace
}  // namespace session_test
