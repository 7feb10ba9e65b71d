// The prevalence Statistic page: the years the follow-up covers, the duration limit, the prevalence date checks,
// the statistics the database allows and the display-time variable built from the cut points.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/sessionui/prevalence/prev_statistic_page.h"
#include "engine/catalog/ob_database.h"
#include "engine/prerun/prevalence_pre_run.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/prevalence/prev_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

// Drives the Statistic page through real dialog windows and checks three things: what the page
// shows, what storing the pages writes to the session, and what the prevalence date check accepts.
// The fixture opens a window, creates its pages and leaves the Statistic page in front. Tests that
// need a catalogue change make it before the window opens, then edit controls, store the pages and
// run the check on the stored session. Expected message boxes are queued before the call that
// raises them, and tests that loop over cases close the windows before opening the next.
constexpr uint32_t kAlert = MB_OK | MB_ICONEXCLAMATION;
constexpr const char* kYears = "Follow-up Years";

class PrevStatisticTest : public PrevFixture {
 protected:
  // A window whose pages are all created; the Statistic page shown.
  TPrevDialog& Dialog(const TSession* session = nullptr) {
    TPrevDialog& dialog = PrevWindow(session).Prev();
    // Selecting a page is what creates it, so every index from 5 down to 0 is visited once before
    // the Statistic page is brought back to the front.
    for (int n = 5; n >= 0; --n) {
      dialog.SelectPage(n);
    }
    dialog.SelectPage(TPrevDialog::kStatisticTab);
    return dialog;
  }
  // Dereferences the page pointer unchecked, so call it on a dialog from Dialog(), which has
  // already created the page.
  static TPrevStatisticPage& Page(TPrevDialog& dialog) { return *dialog.GetStatisticPage(); }
  // The prevalence date against the study cut-off, the duration and the populations, as the check before a run
  // makes it, its boxes (alerts, and the question about the recommended duration) on the Statistic page.
  static bool VerifyPrevalenceDate(TPrevDialog& dialog) {
    // Turns the check's answers into message boxes owned by the page. A refusal is shown like a
    // notice with an OK button, and a question counts as accepted only when the box returns IDYES.
    struct TPageAnswers : TPreRunAnswers {
      explicit TPageAnswers(TWindow& page) : page_(page) {}
      void Refuse(const TPreRunBox& box) override { Tell(box); }
      bool Ask(const TPreRunBox& box) override {
        return page_.MessageBox(box.text, box.caption, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
      }
      void Tell(const TPreRunBox& box) override { page_.MessageBox(box.text, box.caption, MB_OK | MB_ICONEXCLAMATION); }
      TWindow& page_;
    } answers(Page(dialog));
    // The check reads the session and not the controls, so a test has to store the pages first or
    // set the parameters itself.
    return prev_pre_run::CheckPrevalenceDate(dialog.Session, *dialog.Database, answers);
  }
  // The end-date year variable becomes a regrouping of the last contact's years with those codes; the database's
  // registries joined in three different years.
  void UseFollowUpYears(const std::string& codes) {
    // The catalogue entry names a variable that does not exist yet. Call this before Dialog(), and
    // AddFollowUpYears() once the window's database is there.
    ExtendCatalogue([](QmIniFile& ini) {
      QmIniSection& section = *ini.GetSection("Database 1");
      section.SetString("EndDateYearvar1", kYears);
      section.SetString("NumInconsistentYearsForGeoAreas", "3");
    });
    codes_ = codes;
  }
  // After the window exists: the regrouping added and the page refilled as after a change of database.
  void AddFollowUpYears(TPrevDialog& dialog) {
    // The second grouping holds the codes for an unknown year. The tests expect none of them in
    // the year list, which ends at 2006.
    AddRegrouping(*dialog.Database, kYears, "Year of Last Contact", {{codes_, "Years"}, {"251-255", "Unknown"}});
    Page(dialog).DatabaseChanged();
  }

 private:
  // Carries the codes from UseFollowUpYears() to AddFollowUpYears(). It is still empty if the
  // first was not called.
  std::string codes_;
};

// Year codes count from 1800, so 175-206 spans 1975 to 2006. The first year of the range is not
// offered, which leaves 1976 to 2006, or 31 entries.
TEST_F(PrevStatisticTest, TheFollowUpYearsAreListedAndTheDurationFollowsTheChosenYear) {
  UseFollowUpYears("175-206");
  TPrevDialog& dialog = Dialog();
  AddFollowUpYears(dialog);
  TDialogDriver page(Page(dialog));
  const std::vector<std::string> years = page.GetItems(TPrevStatisticPage::kYearId);
  ASSERT_EQ(years.size(), 31u);
  EXPECT_EQ(years.front(), "1976");
  EXPECT_EQ(years.back(), "2006");
  // Index 30 is the last of the 31 entries: the latest year is chosen by default.
  EXPECT_EQ(page.GetSelIndex(TPrevStatisticPage::kYearId), 30);
  // 31 years, three of them inconsistent: 28 recommended.
  EXPECT_EQ(page.GetText(TPrevStatisticPage::kDurationId), "28");
  // An earlier year lowers a duration beyond n - 3; a later one keeps it.
  page.SelectString(TPrevStatisticPage::kYearId, "2000");
  // 1976 to 2000 is 25 listed years, and 25 less the 3 inconsistent ones gives 22.
  EXPECT_EQ(page.GetText(TPrevStatisticPage::kDurationId), "22");
  EXPECT_TRUE(Page(dialog).IsModified());
  page.SelectString(TPrevStatisticPage::kYearId, "2006");
  EXPECT_EQ(page.GetText(TPrevStatisticPage::kDurationId), "22");
  // The up-down steps within 1 to n.
  page.SetText(TPrevStatisticPage::kDurationId, "31");
  // 31 is the number of listed years and so the top of the range. Stepping up must leave it there,
  // even though it is above the recommended 28.
  page.PressUpDown(TPrevStatisticPage::kDurationStepId, true);
  EXPECT_EQ(page.GetText(TPrevStatisticPage::kDurationId), "31");
  page.PressUpDown(TPrevStatisticPage::kDurationStepId, false);
  EXPECT_EQ(page.GetText(TPrevStatisticPage::kDurationId), "30");
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(dialog.Session.GetParameter(prevalence_parameters::kPrevalenceYear), 2006);
  EXPECT_EQ(dialog.Session.GetParameter(prevalence_parameters::kDurationYears), 30);
  // The interval count is in months plus one, so 30 years is stored as 361.
  EXPECT_EQ(dialog.Session.GetParameter(prevalence_parameters::kMaxIntervals), 12 * 30 + 1);
}

// Codes 205-206 leave just 2006 once the first year is dropped. One year less the 3 inconsistent
// ones would be negative, yet the duration shown is 1, and stepping up cannot pass the single
// listed year.
TEST_F(PrevStatisticTest, OneListedYearForcesADurationOfOne) {
  UseFollowUpYears("205-206");
  TPrevDialog& dialog = Dialog();
  AddFollowUpYears(dialog);
  TDialogDriver page(Page(dialog));
  EXPECT_EQ(page.GetItems(TPrevStatisticPage::kYearId), std::vector<std::string>{"2006"});
  EXPECT_EQ(page.GetText(TPrevStatisticPage::kDurationId), "1");
  page.PressUpDown(TPrevStatisticPage::kDurationStepId, true);
  EXPECT_EQ(page.GetText(TPrevStatisticPage::kDurationId), "1");
}

TEST_F(PrevStatisticTest, TheDurationCheckRefusesBeyondTheYearsAndAsksBeyondTheRecommendation) {
  UseFollowUpYears("175-206");
  // An answer of 0 means that no question is expected. The duration then decides between a refusal
  // box, for 32 and 0, and no box at all, for 28.
  struct Case {
    const char* duration;
    int answer;
    bool ok;
  };
  const std::string ask =
      "ALERT:\n\nThe maximum recommended Prevalence Duration for the selected\nPrevalence Date and database is 28 "
      "years due to inconsistent registry\nstart dates, that is, the date that a each registry joined the Vell "
      "program.\nPlease visit the Vell Web site (https://registry.example.org) for the registry start dates.\n\nThe "
      "selected Prevalence Duration (30 years) exceeds the recommended\nvalue and may cause misleading results.  "
      "Continue?";
  for (const Case& c : {Case{"28", 0, true}, Case{"30", IDYES, true}, Case{"30", IDNO, false}, Case{"32", 0, false},
                        Case{"0", 0, false}}) {
    TPrevDialog& dialog = Dialog();
    // The regrouping belongs to the database of one window, so it is added again for each case,
    // while the catalogue entry is made once before the loop.
    AddFollowUpYears(dialog);
    TDialogDriver(Page(dialog)).SetText(TPrevStatisticPage::kDurationId, c.duration);
    // Storing accepts even 0 and 32 years. Those values are refused later, by the date check.
    ASSERT_TRUE(dialog.StorePages(true));
    if (c.answer != 0) {
      ui.ExpectBox(ask, "Execute").WithType(MB_YESNO | MB_ICONEXCLAMATION).Answer(c.answer);
    } else if (std::string(c.duration) == "32") {
      ui.ExpectBox(
            "ALERT:\n\nThe maximum Prevalence Duration for the selected\nPrevalence Date and database is 31 "
            "years.\n\nThe selected Prevalence Duration (32 years) is not valid.",
            "Execute")
          .WithType(kAlert)
          .Answer(IDOK);
    } else if (std::string(c.duration) == "0") {
      ui.ExpectBox("ALERT:\n\nThe Prevalence Duration Limit cannot be zero.", "Execute").WithType(kAlert).Answer(IDOK);
    }
    EXPECT_EQ(VerifyPrevalenceDate(dialog), c.ok) << c.duration;
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

TEST_F(PrevStatisticTest, ThePrevalenceDateMustLieWithinTheStudyAndThePopulations) {
  struct Case {
    const char* cutMonth;
    bool midYear;
    const char* year;  // null: the last listed year (that of the last contacts, 2021)
    int month;         // 1 or 7
    std::string refusal;
  };
  // The populations' years: those of the year of diagnosis.
  int32_t first = 0;
  int32_t last = 0;
  {
    // A first window is opened just to read the range of diagnosis years from its database, and is
    // closed before the cases change the catalogue.
    TPrevDialog& probe = Dialog();
    const std::shared_ptr<QmFormat> format = probe.Database->GetFormat("Year of Diagnosis");
    ASSERT_NE(format, nullptr);
    format->GetMinValue(&first, 'I');
    format->GetMaxValue(&last, 'I');
    CloseSessionWindows();
  }
  // The format returns year codes. Adding 1800 gives the calendar year, as code 206 stands for
  // 2006.
  const std::string firstYear = std::to_string(first + 1800);
  const std::string lastYear = std::to_string(last + 1800);
  const std::string noPopulations =
      "ALERT:\n\nDatabase does not contain sufficient populations for the selected prevalence date.";
  // The first two cases test the study cut-off: July 2021 lies after 6/2021 and January does not.
  // The others move the cut-off to December so that the populations decide. Without mid-year
  // populations the last year serves January but not July; with them July of the last year passes
  // and January of the first year fails. The cases keep pointers into firstYear and lastYear, so
  // those strings must outlive them unchanged.
  const std::vector<Case> cases = {
      {"6", false, nullptr, 7,
       "ALERT:\n\nPrevalence Date cannot be later than the database's study cutoff date (6/2021)."},
      {"6", false, nullptr, 1, ""},
      {"12", false, "2022", 1, noPopulations},
      {"12", false, lastYear.c_str(), 1, ""},
      {"12", false, lastYear.c_str(), 7, noPopulations},
      {"12", true, firstYear.c_str(), 1, noPopulations},
      {"12", true, lastYear.c_str(), 7, ""},
  };
  for (const Case& c : cases) {
    ExtendCatalogue([&c](QmIniFile& ini) {
      QmIniSection& section = *ini.GetSection("Database 1");
      section.SetString("StudyCutMonth", c.cutMonth);
      section.SetString("MidYearPopulations", c.midYear ? "true" : "false");
    });
    TPrevDialog& dialog = Dialog();
    // Store first and overwrite the date afterwards, since storing writes the page's own year and
    // would undo the values set below.
    ASSERT_TRUE(dialog.StorePages(true));
    // The date as stored; the last listed year stays chosen on the page.
    dialog.Session.SetParameter(prevalence_parameters::kPrevalenceMonth, c.month);
    if (c.year != nullptr) {
      dialog.Session.SetParameter(prevalence_parameters::kPrevalenceYear, std::stoi(c.year));
    }
    if (!c.refusal.empty()) {
      ui.ExpectBox(c.refusal, "Execute").WithType(kAlert).Answer(IDOK);
    }
    EXPECT_EQ(VerifyPrevalenceDate(dialog), c.refusal.empty()) << c.refusal;
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

// The stored session asks for age-adjusted prevalence, which neither database setup can give. The
// page has to choose the nearest statistic left, disable the age-adjusted button and report itself
// modified, although nobody has touched a control.
TEST_F(PrevStatisticTest, AStatisticTheDatabaseCannotGiveMovesDownAndMarksThePage) {
  struct Case {
    const char* key;
    const char* value;
    int checked;
  };
  // Without an age variable no age adjustment; without the population file counts only.
  for (const Case& c : {Case{"AgeVar", "", TPrevStatisticPage::kCrudeId},
                        Case{"PopHeader", "missing.qds", TPrevStatisticPage::kCountsId}}) {
    ExtendCatalogue([&c](QmIniFile& ini) { ini.GetSection("Database 1")->SetString(c.key, c.value); });
    TSession session = Stored(statistic_codes::kAgeAdjustedPrevalence);
    TPrevDialog& dialog = Dialog(&session);
    TDialogDriver page(Page(dialog));
    EXPECT_TRUE(page.IsChecked(c.checked)) << c.key;
    EXPECT_FALSE(page.IsEnabled(TPrevStatisticPage::kAgeAdjustedId));
    EXPECT_TRUE(Page(dialog).IsModified());
    CloseSessionWindows();
  }
}

TEST_F(PrevStatisticTest, TheDisplayTimeVariableIsBuiltFromTheCutPoints) {
  struct Case {
    const char* duration;
    bool months;
    bool discrete;
    const char* cutPoints;
    // Label and value of each grouping in the order expected. The first one spans the whole
    // duration and starts at 0, while the others start at 1 or later.
    std::vector<std::pair<std::string, std::string>> groupings;
  };
  // Values are in months whatever the unit. With 20 years the maximum is 20 * 12 + 1 = 241, so the
  // cut point 5 ends at 60 and the last discrete grouping runs from 181 to 241. In months the cut
  // points are taken as they stand, and 5 years end at 61. Cumulative groupings each start at 1
  // and get no closing grouping after the last cut point.
  const std::vector<Case> cases = {
      {"20",
       false,
       true,
       "5,10,15",
       {{"<=20 Years Duration", "0-241"},
        {"<=5 Years Duration", "1-60"},
        {">5-10 Years Duration", "61-120"},
        {">10-15 Years Duration", "121-180"},
        {">15-20 Years Duration", "181-241"}}},
      {"5",
       true,
       true,
       "6,12,36",
       {{"<=60 Months Duration", "0-61"},
        {"<=6 Months Duration", "1-6"},
        {">6-12 Months Duration", "7-12"},
        {">12-36 Months Duration", "13-36"},
        {">36-60 Months Duration", "37-61"}}},
      {"10",
       false,
       false,
       "1,5",
       {{"<=10 Years Duration", "0-121"}, {"<=1 Year Duration", "1-12"}, {"<=5 Years Duration", "1-60"}}},
  };
  for (const Case& c : cases) {
    TPrevDialog& dialog = Dialog();
    TDialogDriver page(Page(dialog));
    page.SetText(TPrevStatisticPage::kDurationId, c.duration);
    page.Click(TPrevStatisticPage::kDisplayTimeId);
    page.Select(TPrevStatisticPage::kUnitsId, c.months ? 1 : 0);
    page.SetText(TPrevStatisticPage::kCutPointsId, c.cutPoints);
    page.Click(c.discrete ? TPrevStatisticPage::kDiscreteId : TPrevStatisticPage::kCumulativeId);
    ASSERT_TRUE(dialog.StorePages(true)) << c.cutPoints;
    const TSessionVar* variable = dialog.Session.GetVariable(TPrevStatisticPage::kDisplayTimeName);
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->GetType(), TSessionVar::kPrevalenceDisplayTime);
    EXPECT_EQ(variable->GetDimension(), TSessionVar::kRow);
    EXPECT_EQ(variable->GetOrigin(), TSessionVar::kCalculated);
    // The variable is based on whatever the session names as its year variable, not on a fixed
    // name.
    EXPECT_EQ(std::string(variable->GetBaseName()), dialog.Session.GetSpecialString(special_strings::kYearVar));
    std::vector<std::pair<std::string, std::string>> groupings;
    for (int32_t k = 0; k < variable->GetNumFormats(); ++k) {
      groupings.emplace_back(variable->GetFormat(k)->GetLabel(), variable->GetFormat(k)->GetValue());
    }
    EXPECT_EQ(groupings, c.groupings) << c.cutPoints;
    CloseSessionWindows();
  }
}

// Each input must produce its own box, make the store fail and leave no display-time variable in
// the session. The cut point 20 is refused because it equals the 20-year duration and leaves
// nothing after it.
TEST_F(PrevStatisticTest, InvalidCutPointsRefuseTheStore) {
  struct Case {
    const char* cutPoints;
    std::string text;
    const char* caption;
  };
  // A decreasing list fails the edit's own check first. A cut point of 357913942 years is 4294967304 months:
  // beyond the duration (and past the maximum time), not 8 months.
  for (const Case& c :
       {Case{"10,5", "The value \"10,5\" is not valid for Cut-Points.", "Invalid Input"},
        Case{"20", "Invalid Cut-Points were found for display time.", "Invalid Display Time Cut-Point"},
        Case{"357913942", "Cut-Point value exceeds the maximum time.", "Invalid Display Time Cut-Point"},
        Case{"", "ALERT:\n\nCut-Points required when displaying by time before prevalence.", "Cut-Point"}}) {
    TPrevDialog& dialog = Dialog();
    TDialogDriver page(Page(dialog));
    page.SetText(TPrevStatisticPage::kDurationId, "20");
    page.Click(TPrevStatisticPage::kDisplayTimeId);
    page.SetText(TPrevStatisticPage::kCutPointsId, c.cutPoints);
    ui.ExpectBox(c.text, c.caption).WithType(kAlert).Answer(IDOK);
    EXPECT_FALSE(dialog.StorePages(true)) << c.cutPoints;
    EXPECT_EQ(dialog.Session.GetVariable(TPrevStatisticPage::kDisplayTimeName), nullptr);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
  // A maximum below the last grouping's start: the cut point exceeds the maximum time.
  TPrevDialog& dialog = Dialog();
  TDialogDriver page(Page(dialog));
  page.SetText(TPrevStatisticPage::kDurationId, "20");
  page.Click(TPrevStatisticPage::kDisplayTimeId);
  page.SetText(TPrevStatisticPage::kCutPointsId, "5");
  ASSERT_TRUE(dialog.StorePages(true));
  // Storing sets this parameter from the duration (241 here), so it is lowered after the store and
  // the build is called directly. Five years reach month 60, which is past 50.
  dialog.Session.SetParameter(prevalence_parameters::kMaxIntervals, 50);
  ui.ExpectBox("Cut-Point value exceeds the maximum time.", "Invalid Display Time Cut-Point")
      .WithType(kAlert)
      .Answer(IDOK);
  EXPECT_FALSE(Page(dialog).BuildDisplayTimeVariable());
  EXPECT_TRUE(ui.Done());
}

}  // namespace
}  // namespace session_test
