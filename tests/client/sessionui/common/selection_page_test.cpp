// The Selection page: person selection and its narrowing loaded and stored, the standard selections against what
// the database offers, the first-match option a database asks for, the statement editor with the dictionary's
// hidden fields, the count's rules and the layout of both forms.
#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <string>

#include "client/dictionary/dictionary_templates.h"
#include "client/dictionary/search_dlg.h"
#include "client/sessionui/common/selection_page.h"
#include "client/shell/layout_metrics.h"
#include "client/shell/repeat_warning.h"
#include "engine/catalog/variable_flags.h"
#include "engine/session/frequency_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/subset.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/window_handles.h"
#include "tests/client/sessionui/common/page_round_trip.h"
#include "tests/client/sessionui/common/session_fixture.h"
#include "tests/support/ui/dialog_driver.h"
#include "tests/support/ui/ui_test_support.h"

namespace session_test {
namespace {

using P = TSelectionPage;

// The page shows a statement with a space before it and a line end after it, so the load test
// wraps these constants the same way; the session itself is given the bare text.
constexpr const char* kMainStatement = "{Demographics.Sex} = 'Male'";
constexpr const char* kPersonStatement = "{Tumour.Behavior} = 'Malignant'";
// One text serves two boxes: the OK-only box raised while a session opens and the OK/Cancel box
// raised by a change of database. Its line breaks and double spaces count, since the boxes are
// expected by their whole text.
constexpr const char* kNoPersons =
    "ALERT:\n\nThe session uses person selection, however the selected database\ndoes not support it.  Person "
    "selection will be turned off in this session.";

// The empty ShowHelp keeps a test from opening help, and the using declaration makes EvSize
// callable, so that the layout test can hand the page a client size without resizing a window.
class TTestSelectionPage : public TSelectionPage {
 public:
  TTestSelectionPage() : TSelectionPage("SelectionBox") {}
  void ShowHelp() override {}
  using TSelectionPage::EvSize;
};

// A frequency (or case-listing) session with person selection: at most 3 prior records, all records but the
// index record, and both statements.
TSession PersonSession(int32_t statistic) {
  TSession session(statistic);
  // Type 1 is person selection. The other values these tests use are 0 for none and 2 for the
  // first matching record of each person, which is why the first-match box and person selection
  // cannot both be in force.
  session.SetParameter(session_parameters::kSelectionType, 1);
  session.SetParameter(session_parameters::kSelectionOption, 1);
  // The stored operator is not the row of the list: code 0 is shown as row 1, "at most". Code 3
  // stands for no narrowing, and a code such as 7 is read as no narrowing too.
  session.SetParameter(session_parameters::kSelectionOperator, 0);
  session.SetParameter(session_parameters::kMatchCount, 3);
  session.SetParameter(session_parameters::kPersonSelectionType, 2);
  // The main statement lives in a different kind of subset for each statistic, while the person
  // statement below uses the same kind for both. A page that looked in the wrong kind would show
  // an empty main statement.
  session.AddSubset("", kMainStatement,
                    statistic == statistic_codes::kFrequency ? TSubset::kSecondary : TSubset::kCaseList);
  session.AddSubset("", kPersonStatement, TSubset::kPersonSpecific);
  return session;
}

class SelectionPageTest : public SessionFixture {
 protected:
  // The statement editor is a real dialog of the dictionary, so its templates must be registered
  // before a test clicks one of the edit buttons.
  SelectionPageTest() { RegisterDictionaryTemplates(); }

  // The dialog is made with no pages of its own and, through the false, not yet created, because
  // the Selection page has to be added before Create builds and loads the pages. The dialog owns
  // the page, so the reference returned is good for as long as the dialog lives. Boxes raised
  // while loading must be expected before this call.
  TTestSelectionPage& Page(const TSession& session) {
    TKindDialog& dialog = MakeDialog(0, &session, false);
    auto& page = static_cast<TTestSelectionPage&>(dialog.AddPage("Selection", std::make_unique<TTestSelectionPage>()));
    dialog.Create();
    return page;
  }
  // The cast is unchecked. It holds because Page() puts each page into a TKindDialog; a page made
  // in another way must not be passed here.
  static TKindDialog& DialogOf(TSelectionPage& page) { return *static_cast<TKindDialog*>(page.GetSessionDialog()); }
  static std::string TextOf(TSelectionPage& page, int id) { return ::GetWindowText(GetDlgItem(page.GetHandle(), id)); }
  // Reads the mark from the field of the page's open database and not from the editor, so it can
  // be asked both while the editor is up and after it has closed.
  static bool Hidden(TSelectionPage& page, const char* field) {
    return (page.GetDatabase()->GetFieldByName(field, false, false)->GetFlags(false) & kFieldHidden) != 0;
  }
};

TEST_F(SelectionPageTest, PersonSelectionLoadsIntoTheControlsAndStoresBackAlsoThroughBothFileForms) {
  // Both statistics are needed: they keep the main statement in different subset kinds, and the
  // inclusion list can be changed in a frequency session but is fixed in a case listing.
  for (const int32_t statistic : {statistic_codes::kFrequency, statistic_codes::kCaseListing}) {
    SCOPED_TRACE(statistic);
    TTestSelectionPage& page = Page(PersonSession(statistic));
    TDialogDriver d(page);
    EXPECT_TRUE(page.IsPersonSelection());
    EXPECT_TRUE(d.IsChecked(P::kNarrowId));
    EXPECT_EQ(d.GetSelIndex(P::kOperatorId), 1) << "at most";
    EXPECT_EQ(d.GetText(P::kCountId), "3");
    EXPECT_EQ(d.GetSelIndex(P::kRecordKindId), 1) << "prior record(s)";
    EXPECT_EQ(d.GetSelIndex(P::kInclusionId), 1) << "all records except the index record";
    EXPECT_EQ(d.IsEnabled(P::kInclusionId), statistic == statistic_codes::kFrequency);
    EXPECT_EQ(d.GetText(P::kMainId), std::string(" ") + kMainStatement + "\r\n");
    EXPECT_EQ(d.GetText(P::kPersonId), std::string(" ") + kPersonStatement + "\r\n");
    EXPECT_TRUE(d.IsVisible(P::kPersonId));
    EXPECT_FALSE(d.IsVisible(P::kFirstMatchId));
    EXPECT_EQ(TextOf(page, P::kStandardGroupId), "For Index Record and Other Selections, Select Only:");
    // Filling the controls must not count as an edit, or a session that was just opened would
    // already look changed.
    EXPECT_FALSE(page.IsModified());

    TKindDialog& dialog = DialogOf(page);
    ASSERT_TRUE(dialog.StorePages(true));
    // A copy, so that the values stay comparable while further dialogs are made from it below.
    const TSession stored = dialog.Session;
    // Compared with a freshly built session instead of literals, so the expectation follows
    // PersonSession when its values are altered. A wrong mapping between stored code and list row
    // would show here even if the controls looked right.
    for (const int32_t parameter : {session_parameters::kSelectionType, session_parameters::kSelectionOption,
                                    session_parameters::kSelectionOperator, session_parameters::kMatchCount,
                                    session_parameters::kPersonSelectionType}) {
      EXPECT_EQ(stored.GetParameter(parameter), PersonSession(statistic).GetParameter(parameter)) << parameter;
    }
    EXPECT_EQ(stored.GetParameter(session_parameters::kStandardSelectionsEnabled), 0x4 | 0x40 | 0x400 | 0x800)
        << "the database offers all four";
    EXPECT_EQ(stored.GetNumSubsets(TSubset::kPersonSpecific), 1);
    // The stored session goes through a file, into a new page and out again. Comparing the state
    // after this second store catches a value that is lost in the file as well as one the page
    // alters each time it loads and stores.
    for (const bool asText : {false, true}) {
      SCOPED_TRACE(asText ? "text" : "binary");
      const TSession back = Reloaded(stored, Path(asText ? "selection.txt" : "selection.ses"), asText);
      TTestSelectionPage& again = Page(back);
      ASSERT_TRUE(DialogOf(again).StorePages(true));
      EXPECT_EQ(StoredState(DialogOf(again).Session), StoredState(stored)) << (asText ? "text" : "binary");
    }
  }
}

// Every text of the page shows whole at the pinned font, with person selection and without (the first-match box).
TEST_F(SelectionPageTest, TheTextsShowWhole) {
  EXPECT_EQ(ui_test::CutTexts(Page(PersonSession(statistic_codes::kFrequency))), std::vector<std::string>{});
  TTestSelectionPage& plain = Page(TSession(statistic_codes::kFrequency));
  // The text check below is meant to include the first-match box, which is hidden during person
  // selection, so the test stops here if the plain form does not show it.
  ASSERT_TRUE(plain.ChildWithId(P::kFirstMatchId)->IsWindowVisible());
  EXPECT_EQ(ui_test::CutTexts(plain), std::vector<std::string>{});
}

TEST_F(SelectionPageTest, WithoutNarrowingTheOperatorIsNoneTheCountZeroAndTheRecordKindKept) {
  TSession session = PersonSession(statistic_codes::kFrequency);
  // The count of 3 and the person statement are still in the session, so the controls are off
  // because of the operator alone and not because there was nothing to load.
  session.SetParameter(session_parameters::kSelectionOperator, 7);
  TTestSelectionPage& page = Page(session);
  TDialogDriver d(page);
  EXPECT_FALSE(d.IsChecked(P::kNarrowId)) << "an operator of no known code leaves the narrowing off";
  EXPECT_FALSE(d.IsEnabled(P::kOperatorId));
  EXPECT_FALSE(d.IsEnabled(P::kEditPersonId));
  // Switching on does not bring back the session's 3 prior records; the controls start from row 0,
  // a count of 1 and row 0. Switching off again clears both lists to -1 and empties the count and
  // the statement.
  d.Click(P::kNarrowId);
  EXPECT_EQ(d.GetSelIndex(P::kOperatorId), 0) << "switched on: at least 1 additional record";
  EXPECT_EQ(d.GetText(P::kCountId), "1");
  EXPECT_EQ(d.GetSelIndex(P::kRecordKindId), 0);
  d.Click(P::kNarrowId);
  EXPECT_EQ(d.GetSelIndex(P::kOperatorId), -1);
  EXPECT_EQ(d.GetSelIndex(P::kRecordKindId), -1);
  EXPECT_EQ(d.GetText(P::kCountId), "");
  EXPECT_EQ(d.GetText(P::kPersonId), "") << "the person statement goes with the narrowing";
  // Put into the session directly, after the record-kind list has been cleared. With narrowing off
  // the save has no row to store, so the 2 must survive, while the operator becomes 3 and the
  // count 0. The selection type stays 1: dropping the narrowing does not end person selection.
  page.GetSession()->SetParameter(session_parameters::kSelectionOption, 2);
  ASSERT_TRUE(page.SaveToSession());
  EXPECT_EQ(page.GetSession()->GetParameter(session_parameters::kSelectionOperator), 3);
  EXPECT_EQ(page.GetSession()->GetParameter(session_parameters::kMatchCount), 0);
  EXPECT_EQ(page.GetSession()->GetParameter(session_parameters::kSelectionOption), 2);
  EXPECT_EQ(page.GetSession()->GetParameter(session_parameters::kSelectionType), 1);
}

TEST_F(SelectionPageTest, ACountOfZeroBecomesOneExceptWithExactlyAndTheSpinnerKeepsToItsRange) {
  TTestSelectionPage& page = Page(PersonSession(statistic_codes::kFrequency));
  TDialogDriver d(page);
  struct Case {
    int op;
    const char* typed;
    const char* shown;
  };
  // Rows 0 and 1 turn a typed 0 into 1, and row 2, "exactly", accepts it. Typing may go past the
  // spinner's limit, so 150 stays, and a character that is no digit is dropped, so "7x" leaves
  // "7".
  for (const Case& c :
       {Case{0, "0", "1"}, Case{1, "0", "1"}, Case{2, "0", "0"}, Case{0, "150", "150"}, Case{2, "7x", "7"}}) {
    d.Select(P::kOperatorId, c.op);
    // The field is emptied first so that the typed characters stand alone and are not added to the
    // count of the case before.
    d.SetText(P::kCountId, "");
    d.Type(P::kCountId, c.typed);
    EXPECT_EQ(d.GetText(P::kCountId), c.shown) << c.op << " " << c.typed;
  }
  struct Step {
    const char* from;
    bool up;
    const char* to;
  };
  // These steps depend on the operator left by the last case above, row 2, which allows a count of
  // 0; with another row, "1" down would end at 1. The spinner works from 0 to 99: 99 up stays, 0
  // down stays, and 150, already outside, is left as it is and not pulled back to 99.
  for (const Step& s : {Step{"5", true, "6"}, Step{"99", true, "99"}, Step{"0", false, "0"}, Step{"1", false, "0"},
                        Step{"150", false, "150"}}) {
    d.SetText(P::kCountId, s.from);
    d.PressUpDown(P::kSpinnerId, s.up);
    EXPECT_EQ(d.GetText(P::kCountId), s.to) << s.from << (s.up ? " up" : " down");
  }
  // The same step from 1 to 0 is repeated with row 0, so the rule against zero is shown to act on
  // the spinner's result as well as on typed text.
  d.Select(P::kOperatorId, 0);
  d.SetText(P::kCountId, "1");
  d.PressUpDown(P::kSpinnerId, false);
  EXPECT_EQ(d.GetText(P::kCountId), "1") << "stepped to 0 with at least: back to 1";
  EXPECT_TRUE(page.IsModified());
}

TEST_F(SelectionPageTest, PersonSelectionOnADatabaseWithoutPersonIdentifiersIsTurnedOffWhenOpened) {
  // An empty PersonIDVars is what marks a database as unable to do person selection. The catalogue
  // has to be changed before the page is made, since the page checks this while it loads.
  ExtendCatalogue([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("PersonIDVars", ""); });
  // The box comes up inside Page(), so it is expected beforehand. It offers just OK, as there is
  // no earlier database to go back to when a session is being opened.
  ui.ExpectBox(kNoPersons, "Error Opening Session").WithType(MB_OK | MB_ICONEXCLAMATION);
  TTestSelectionPage& page = Page(PersonSession(statistic_codes::kFrequency));
  EXPECT_TRUE(ui.Done());
  TDialogDriver d(page);
  EXPECT_FALSE(page.IsPersonSelection());
  EXPECT_EQ(d.GetText(P::kPersonId), "");
  EXPECT_FALSE(d.IsVisible(P::kPersonId));
  EXPECT_FALSE(d.IsEnabled(P::kFirstMatchId));
  EXPECT_FALSE(d.IsChecked(P::kFirstMatchId));
  // Loading normally leaves the page unmodified, but here it has dropped person selection and its
  // statement, so the page differs from the session it was given and must say so.
  EXPECT_TRUE(page.IsModified());
  ASSERT_TRUE(page.SaveToSession());
  EXPECT_EQ(page.GetSession()->GetParameter(session_parameters::kSelectionType), 0);
}

TEST_F(SelectionPageTest, APersonSelectionTheNewDatabaseCannotDoIsAskedAbout) {
  for (const int answer : {IDCANCEL, IDOK}) {
    TTestSelectionPage& page = Page(PersonSession(statistic_codes::kFrequency));
    // The identifiers are removed after the page has loaded, so it opens with person selection
    // intact and meets the poorer database in DatabaseChanged. Each answer gets a page of its own,
    // because OK ends the person selection the test starts from.
    page.GetDatabaseSection()->SetString("PersonIDVars", "");
    ui.ExpectBox(kNoPersons, "Selection").WithType(MB_OKCANCEL | MB_ICONEXCLAMATION).Answer(answer);
    if (answer == IDCANCEL) {
      // Cancel is reported by an exception, which lets the caller abandon the change of database.
      // It must leave before anything on the page is altered, hence the check that person
      // selection is still on.
      EXPECT_THROW(page.DatabaseChanged(), xCancelDatabaseChange);
      EXPECT_TRUE(page.IsPersonSelection());
    } else {
      page.DatabaseChanged();
      EXPECT_FALSE(page.IsPersonSelection());
      EXPECT_EQ(TDialogDriver(page).GetText(P::kPersonId), "");
      EXPECT_FALSE(TDialogDriver(page).IsVisible(P::kNarrowId));
    }
    EXPECT_TRUE(ui.Done());
  }
}

TEST_F(SelectionPageTest, TheFirstMatchOptionADatabaseAsksForIsTurnedOnWhenTheChangeMayTouchTheSession) {
  ExtendCatalogue([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("SelectFirstMatchingRecord", "1"); });
  constexpr const char* kTurnedOn =
      "ALERT:\n\nThe \"Select Only the First Matching Record for Each Person\" option has\nbeen turned on.  When "
      "working with the currently selected database,\nit is recommended that only one record per person is "
      "analyzed.\n";
  struct Case {
    bool quiet;
    double modified;
    double selectionType;
    bool turnedOn;
  };
  // The option is turned on when the session has type 0 and either the store is quiet or the
  // session is unmodified. The third case is neither quiet nor unmodified, so the user's choice
  // stands; the fourth already has type 2, so there is nothing to turn on and no box.
  for (const Case& c :
       {Case{true, 1, 0, true}, Case{false, 0, 0, true}, Case{false, 1, 0, false}, Case{true, 0, 2, false}}) {
    TSession session(statistic_codes::kFrequency);
    session.SetParameter(session_parameters::kSelectionType, c.selectionType);
    TTestSelectionPage& page = Page(session);
    // Both values are set after the page is made, so that they are what DatabaseChanged finds,
    // whatever loading did to them.
    page.QuietStore = c.quiet;
    page.GetSession()->SetParameter(session_parameters::kModified, c.modified);
    if (c.turnedOn) {
      ui.ExpectBox(kTurnedOn, "Selection").WithType(MB_OK | MB_ICONEXCLAMATION);
    }
    page.DatabaseChanged();
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(TDialogDriver(page).IsChecked(P::kFirstMatchId), c.turnedOn || c.selectionType == 2);
    // The session is changed at once by DatabaseChanged: the type is already 2 here without
    // SaveToSession having been called.
    EXPECT_EQ(page.GetSession()->GetParameter(session_parameters::kSelectionType), c.turnedOn ? 2 : c.selectionType);
  }
}

TEST_F(SelectionPageTest, StandardSelectionsFollowWhatTheDatabaseOffers) {
  // The empty PublicSelectVar takes the limited-use selection, bit 0x800, out of what the database
  // offers. In the text for sex, the part before the tilde is what the warning shows.
  ExtendCatalogue([](QmIniFile& ini) {
    QmIniSection& section = *ini.GetSection("Database 1");
    section.SetString("PublicSelectVar", "");
    section.SetString("SexSelectVarNagText", "Unknown sex is left out.~Sex_Selection");
  });
  TSession session(statistic_codes::kFrequency);
  session.SetParameter(session_parameters::kGeneralStandardSelections, 0x40);
  // This mask tells which selections the session knew when it was stored. Sex, 0x400, is in it but
  // not among the chosen ones, so it loads as off; 0x800 is absent, so it counts as new and starts
  // on.
  session.SetParameter(session_parameters::kStandardSelectionsEnabled, 0x4 | 0x40 | 0x400);
  session.SetParameter(frequency_parameters::kStdSelectionMalignant, 1);
  TTestSelectionPage& page = Page(session);
  TDialogDriver d(page);
  EXPECT_TRUE(d.IsChecked(P::kMalignantId)) << "the older malignant switch";
  EXPECT_FALSE(d.IsChecked(P::kSexId));
  EXPECT_TRUE(d.IsChecked(P::kKnownAgeId));
  EXPECT_FALSE(d.IsChecked(P::kLimitedUseId));
  EXPECT_FALSE(d.IsEnabled(P::kLimitedUseId));
  // The value is wider than what the boxes show: 0x800 is set although the limited-use box is
  // unchecked and disabled. A caller that needs just the offered selections has to mask it, as the
  // save further down does.
  EXPECT_EQ(page.GetStandardSelections(), 0x4u | 0x40u | 0x800u)
      << "a selection neither the session nor the database knew starts on";

  // The first click checks the box, and no warning is expected for it. The warning is set up for
  // the second click, which unchecks it.
  d.Click(P::kSexId);
  ui.ExpectDialog("WarningRepeatBox", [](TDialogDriver& box) {
    EXPECT_EQ(box.Dialog().GetCaption(), "Standard Selection");
    EXPECT_EQ(box.GetText(TWarningRepeatDlg::kMessageId), "WARNING!\n\nUnknown sex is left out.\n\n");
    box.Click(IDOK);
  });
  d.Click(P::kSexId);
  EXPECT_TRUE(ui.Done());
  d.Click(P::kMalignantId);
  EXPECT_EQ(page.GetStandardSelections(), 0x40u | 0x800u);
  EXPECT_TRUE(page.IsModified());
  ASSERT_TRUE(page.SaveToSession());
  // The save writes what the database offers, not what was checked, so 0x800 is left out. The same
  // bit is dropped from the chosen selections: 0x40 | 0x800 on the page becomes 0x40 in the
  // session.
  EXPECT_EQ(page.GetSession()->GetParameter(session_parameters::kStandardSelectionsEnabled), 0x4 | 0x40 | 0x400);
  EXPECT_EQ(page.GetSession()->GetParameter(session_parameters::kGeneralStandardSelections), 0x40);
  EXPECT_EQ(page.GetSession()->GetParameter(frequency_parameters::kStdSelectionMalignant), 1)
      << "the older switch is never reset here";

  // The malignant bit 0x4 was stored as off, yet the box is checked on reopening, because the
  // older switch still holds 1 and either of the two is enough to check it.
  TTestSelectionPage& reopened = Page(*page.GetSession());
  EXPECT_TRUE(TDialogDriver(reopened).IsChecked(P::kMalignantId));
}

TEST_F(SelectionPageTest, OneRecordPerPersonAndStandardSelectionsOffTheSummaryFilesSwitchThemOff) {
  struct Case {
    double selectionType;
    bool caseFile;
    uint32_t standard;
    double summaryFiles;
  };
  // Two separate rules are covered. One record per person, type 2, switches the summary files off
  // when a case file is present, as the second and third cases show. A selection on a variable
  // outside the summary files, 0x4 here, switches them off even without a case file.
  for (const Case& c :
       {Case{0, true, 0x40, 1}, Case{2, true, 0x40, 0}, Case{2, false, 0x40, 1}, Case{0, false, 0x4 | 0x40, 0}}) {
    TSession session(statistic_codes::kFrequency);
    session.SetParameter(session_parameters::kSelectionType, c.selectionType);
    session.SetParameter(session_parameters::kGeneralStandardSelections, c.standard);
    // All four are marked as known; otherwise an unmarked one would start on by itself and could
    // switch the summary files off for a reason the case does not intend.
    session.SetParameter(session_parameters::kStandardSelectionsEnabled, 0x4 | 0x40 | 0x400 | 0x800);
    TTestSelectionPage& page = Page(session);
    TSession& stored = *page.GetSession();
    page.GetDatabase()->CheckSummaryFiles(&stored, nullptr);
    // Set after the page and the check of the files have had their turn, so the save starts from 1
    // in each case and a 0 afterwards is its own doing.
    stored.SetParameter(session_parameters::kUseSummaryFiles, 1);
    if (c.caseFile) {
      stored.AddFile(1, "cases.cbf");
    }
    ASSERT_TRUE(page.SaveToSession());
    EXPECT_EQ(stored.GetParameter(session_parameters::kUseSummaryFiles), c.summaryFiles)
        << c.selectionType << " " << c.caseFile << " " << c.standard << ": the age selection's variable is in the "
        << "summary files, the behaviour's is not";
  }
}

TEST_F(SelectionPageTest, TheEditorSeesTheHiddenFieldsAndTheirMarksComeBackOnEveryPath) {
  TTestSelectionPage& page = Page(PersonSession(statistic_codes::kFrequency));
  TDialogDriver d(page);
  struct Case {
    bool raises;
    bool confirms;
  };
  // The three ways out of the editor are cancelling, an exception and OK. The field's mark has to
  // be restored on each of them, or later users of the same open database would find the field
  // hidden.
  for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    ui.ExpectDialog("SEARCH", [&](TDialogDriver& editor) {
      EXPECT_EQ(editor.Dialog().GetCaption(), "Person Selection");
      EXPECT_TRUE(Hidden(page, "Patient ID"));
      if (c.raises) {
        // Thrown while the editor is running inside the click on the edit button. The page is
        // expected to end in an exception box, which is why that box is queued after the editor.
        throw QmException("Statement editor failed", "Test", 0);
      }
      editor.Click(c.confirms ? TSearchDlg::kOkId : TSearchDlg::kCancelId);
    });
    if (c.raises) {
      ui.ExpectDialog("ExceptionBox", [](TDialogDriver& box) { box.Click(IDOK); });
    }
    // Cleared for each case, so that the flag checked at the end comes from this opening of the
    // editor; just the confirmed one may set it.
    page.ClearModified();
    d.Click(P::kEditPersonId);
    EXPECT_TRUE(ui.Done());
    EXPECT_FALSE(Hidden(page, "Patient ID")) << (c.raises ? "after the editor raised" : "after the editor");
    EXPECT_EQ(page.IsModified(), c.confirms);
  }

  // With the database closed the edit button must stop at the error box; no editor is expected,
  // since there would be no fields to offer.
  page.GetDatabase()->Close();
  ui.ExpectBox("ERROR:\n\nThe database must be chosen before the selection.", "Edit Selection")
      .WithType(MB_OK | MB_ICONSTOP);
  d.Click(P::kEditMainId);
  EXPECT_TRUE(ui.Done());
}

TEST_F(SelectionPageTest, TogglingPersonSelectionSetsTheInclusionAndWarnsInACaseListing) {
  ExtendCatalogue([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("SelectFirstMatchingRecord", "1"); });
  for (const int32_t statistic : {statistic_codes::kFrequency, statistic_codes::kCaseListing}) {
    TTestSelectionPage& page = Page(TSession(statistic));
    TDialogDriver d(page);
    EXPECT_FALSE(d.IsVisible(P::kNarrowId));
    EXPECT_EQ(d.IsVisible(P::kFirstMatchId), statistic == statistic_codes::kFrequency);
    // The warning belongs to switching on in a case listing. The toggle back at the end has no box
    // expected for either statistic.
    if (statistic == statistic_codes::kCaseListing) {
      ui.ExpectDialog("WarningRepeatBox", [](TDialogDriver& box) {
        EXPECT_EQ(box.Dialog().GetCaption(), "Person Selection");
        EXPECT_EQ(box.GetText(TWarningRepeatDlg::kMessageId),
                  "WARNING!\n\nWhen Person Selection is enabled, all records for each\n\nqualifying person will be "
                  "included in the resulting matrix.\n\n");
        box.Click(IDOK);
      });
    }
    page.TogglePersonSelection();
    EXPECT_TRUE(ui.Done());
    EXPECT_TRUE(page.IsPersonSelection());
    EXPECT_TRUE(d.IsVisible(P::kNarrowId));
    EXPECT_FALSE(d.IsChecked(P::kNarrowId));
    // A case listing is put on row 2, where the list cannot be changed, while a frequency session
    // starts on row 0.
    EXPECT_EQ(d.GetSelIndex(P::kInclusionId), statistic == statistic_codes::kFrequency ? 0 : 2);
    // The box is hidden at this point, and its check is kept for the moment it returns.
    EXPECT_TRUE(d.IsChecked(P::kFirstMatchId)) << "what the database asks for, shown again when person selection ends";
    EXPECT_TRUE(page.IsModified());
    page.TogglePersonSelection();
    EXPECT_FALSE(d.IsVisible(P::kNarrowId));
    EXPECT_EQ(TextOf(page, P::kStandardGroupId), "Select Only");
  }
}

TEST_F(SelectionPageTest, TheLayoutFollowsTheClientSizeTheScaleAndPersonSelection) {
  struct Case {
    double scale;
    bool person;
    QRect main;
    QPoint edit;
    QRect personStatement;
    QPoint count;
    QPoint inclusionOrFirstMatch;
  };
  // The places of the layout's measures.
  const Case cases[] = {
      {1, false, {12, 83, 494, 281}, {513, 83}, {}, {}, {12, 373}},
      {1, true, {12, 96, 494, 106}, {513, 96}, {24, 274, 470, 72}, {88, 247}, {180, 367}},
      {1.25, false, {15, 103, 469, 252}, {492, 103}, {}, {}, {15, 366}},
      {1.25, true, {15, 120, 469, 82}, {492, 120}, {30, 292, 439, 39}, {109, 258}, {225, 358}},
  };
  // The scale and the metrics are globals, so the original metrics are kept here and put back
  // after each case; otherwise the next page, and later tests, would be built with the scaled
  // ones.
  const TLayoutMetrics unscaled = LayoutMetrics;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale << (c.person ? " person" : ""));
    TTestSelectionPage& page =
        Page(c.person ? PersonSession(statistic_codes::kFrequency) : TSession(statistic_codes::kFrequency));
    // The page is made at scale 1 and then laid out for the new scale by EvSize alone. The client
    // stays 600 by 400 while the margins grow, so at 1.25 the left edge moves from 12 to 15 and
    // the statement narrows from 494 to 469.
    ScreenScale = c.scale;
    LayoutMetrics = ScaledLayoutMetrics(c.scale);
    page.EvSize(0, TSize{600, 400});
    const auto at = [&](int id) { return page.GetControlWidget(id)->geometry(); };
    EXPECT_EQ(at(P::kMainId), c.main);
    EXPECT_EQ(at(P::kEditMainId).topLeft(), c.edit);
    // The label sits 16 scaled units above the statement: at 1.25 that is 20, so with the
    // statement at 103 the label is at 83.
    EXPECT_EQ(at(P::kIndexLabelId).topLeft(), QPoint(c.main.left(), c.main.top() - static_cast<int>(16 * c.scale)));
    // The layout's measures were made for a narrower font: a control whose text needs more is as wide as the text,
    // and what follows it in its row moves along by as much.
    const auto extra = [&](int id, double measure) {
      // A text 70 wide against a measure of 60 gives 10 at scale 1, but at 1.25 the measure is 75
      // and the result is 0, because a control is not made narrower than its measure.
      const int ideal = dynamic_cast<TControl&>(*page.ChildWithId(id)).GetIdealSize().cx;
      return static_cast<int>(std::max(0.0, ideal - measure * c.scale));
    };
    if (c.person) {
      EXPECT_EQ(at(P::kPersonId), c.personStatement);
      // Makes sure that at scale 1 the shift is really more than zero; without it the next check
      // would pass even if the row never moved along.
      EXPECT_TRUE(c.scale > 1 || extra(P::kOperatorId, 60) > 0) << "\"at least\" needs more at the pinned font";
      EXPECT_EQ(at(P::kCountId).topLeft(), c.count + QPoint(extra(P::kOperatorId, 60), 0));
      EXPECT_EQ(at(P::kInclusionId).topLeft(), c.inclusionOrFirstMatch + QPoint(extra(P::kIncludeLabelId, 166), 0));
      EXPECT_EQ(ui_test::CutTexts(page), std::vector<std::string>{});
    } else {
      EXPECT_EQ(at(P::kFirstMatchId).topLeft(), c.inclusionOrFirstMatch);
    }
    ScreenScale = 1;
    LayoutMetrics = unscaled;
  }
}

}  // namespace
}  // namespace session_test
