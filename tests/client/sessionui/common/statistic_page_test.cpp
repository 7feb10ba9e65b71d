// The Statistic page base on a test template of its controls: the trend form of a year variable, the p-value
// levels, the trend variables offered and kept, the trend settings loaded and stored, the page accessor, and the
// round trip of the page's part of a session through its binary and text forms.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "client/sessionui/common/statistic_page.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/catalog/variable_flags.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "library/files/qm_field.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/dialog_template.h"
#include "tests/client/sessionui/common/session_fixture.h"
#include "tests/client/sessionui/common/statistic_template.h"
#include "tests/engine/support/session_expectations.h"
#include "tests/engine/support/stream_bytes.h"
#include "tests/support/qm_test_support.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

// kYears is a regrouping and kBirthYear the variable it regroups. Tests pass both to
// AddRegrouping, and both names turn up in a stored trend session.
constexpr const char* kYears = "Birth Year Groups";
constexpr const char* kBirthYear = "Year of Birth";
// The box that refuses to store a trend session while no trend variable is chosen.
constexpr const char* kNoTrendVariable = "ERROR:\n\nUnable to find the trend variable.";

// ShowHelp does nothing, so no help opens during a test. The template name decides which set of
// controls the page is built on.
class TTestStatisticPage : public TStatisticPage {
 public:
  explicit TTestStatisticPage(const char* templateName = "RateStatisticTestBox") : TStatisticPage(templateName) {}
  void ShowHelp() override {}
};

// A test usually names the database's year variable, builds a session with TrendSession and puts a
// page on it with Page(). It then works the controls through a TDialogDriver, and reads the
// outcome from the controls or, after SaveToSession or StorePages, from the page's session.
class StatisticPageTest : public SessionFixture {
 protected:
  StatisticPageTest() {
    // Pages find their template by name, so both have to be registered before a test makes its
    // first page.
    RegisterStatisticTemplate("RateStatisticTestBox", true);
    RegisterStatisticTemplate("FreqStatisticTestBox", false);
  }

  // The year groups of the database: its year variable, unless the test names another.
  void UseYearVariable(const char* name = kYears) {
    // Tests call this before Page(), so the catalogue already names the variable when the dialog
    // is made.
    ExtendCatalogue([name](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("YearVar", name); });
  }
  // Birth years grouped in two five-year groups, and one single year that forms no group.
  static void AddYearGroupsNamed(TObDatabase& database, const char* name) {
    // The values are years less 1800: "175-179" covers 1975 to 1979. The single "185" is there to
    // show that it is left out of the trend form.
    AddRegrouping(database, name, kBirthYear, {{"175-179", "1975-1979"}, {"180-184", "1980-1984"}, {"185", "1985"}});
  }
  static void AddYearGroups(TObDatabase& database) { AddYearGroupsNamed(database, kYears); }

  // A dialog on the session whose only page is a Statistic page; before it is made, prepare runs on its database.
  TTestStatisticPage& Page(const TSession& session, const std::function<void(TObDatabase&)>& prepare = {},
                           const char* templateName = "RateStatisticTestBox") {
    // The dialog starts with no page and is not created yet. The page has to be added and the
    // regroupings put into the database first, because Create() loads the page from both.
    TKindDialog& dialog = MakeDialog(0, &session, false);
    // The cast is sound because AddPage returns the page just handed to it. The dialog owns that
    // page, so the reference lasts as long as the dialog.
    auto& page = static_cast<TTestStatisticPage&>(
        dialog.AddPage("Statistic", std::make_unique<TTestStatisticPage>(templateName)));
    if (prepare) {
      prepare(*dialog.Database);
    }
    dialog.Create();
    return page;
  }
  static TSession TrendSession(int32_t statistic = statistic_codes::kCrudeTrends, double frequencyTrends = 0) {
    TSession session(statistic);
    session.SetParameter(rate_parameters::kTrendsOnFrequencies, frequencyTrends);
    // Sets all four p-value levels to 0.05. The loop relies on their parameter ids being
    // consecutive, from kPLevelRate to kPLevelApcToApc.
    for (int32_t p = rate_parameters::kPLevelRate; p <= rate_parameters::kPLevelApcToApc; ++p) {
      session.SetParameter(p, 0.05);
    }
    return session;
  }
  // Gives the first variable of the type, or null if there is none. The pointer refers into the
  // session, so it must not be used after the session drops the variable.
  static const TSessionVar* VariableOfType(const TSession& session, int32_t type) {
    for (const auto& variable : session.GetVariables()) {
      if (variable->GetType() == type) {
        return variable.get();
      }
    }
    return nullptr;
  }
  // Value and label pairs in stored order, so comparing them checks the order of the lines too.
  static std::vector<std::pair<std::string, std::string>> Lines(const TSessionVar& variable) {
    std::vector<std::pair<std::string, std::string>> lines;
    for (int32_t f = 0; f < variable.GetNumFormats(); ++f) {
      lines.emplace_back(variable.GetFormat(f)->GetValue(), variable.GetFormat(f)->GetLabel());
    }
    return lines;
  }
};

TEST_F(StatisticPageTest, TheTrendFormHoldsEachGroupTwiceThenEveryYearLabelledAsTheYearVariableLabelsIt) {
  UseYearVariable();
  // Rate trends label the years as rates; trends on frequencies do not.
  for (const auto& [statistic, frequencies, suffix] :
       {std::tuple{statistic_codes::kCrudeTrends, 0.0, " Rate"}, std::tuple{statistic_codes::kFrequency, 1.0, ""}}) {
    TTestStatisticPage& page = Page(TrendSession(statistic, frequencies), AddYearGroups);
    // The database's year variable is chosen from the start, without a click.
    EXPECT_EQ(page.GetDlgItemText(TStatisticPage::kTrendVariableId), kYears);
    ASSERT_TRUE(page.SaveToSession());
    const TSession& session = *page.GetSession();
    // The user's regrouping brings its base variable along.
    ASSERT_EQ(session.GetNumVariables(), 3);
    EXPECT_NE(session.GetVariable(kBirthYear), nullptr);
    // Two of the three variables are both named kYears, so they are told apart by type: one keeps
    // the user's three lines unchanged, the other holds the trend form.
    const TSessionVar* original = VariableOfType(session, TSessionVar::kOriginalTrend);
    const TSessionVar* trend = VariableOfType(session, TSessionVar::kTrend);
    ASSERT_NE(original, nullptr);
    ASSERT_NE(trend, nullptr);
    EXPECT_STREQ(original->GetName(), kYears);
    EXPECT_STREQ(original->GetBaseName(), kBirthYear);
    EXPECT_EQ(Lines(*original).size(), 3U);
    // Each group of several years appears twice, first as PC and then as APC. The ten years these
    // groups cover follow, which makes 14 lines; 1985 belongs to no such group and is missing.
    std::vector<std::pair<std::string, std::string>> expected = {{"175-179", "1975-1979 PC"},
                                                                 {"175-179", "1975-1979 APC"},
                                                                 {"180-184", "1980-1984 PC"},
                                                                 {"180-184", "1980-1984 APC"}};
    for (int year = 1975; year <= 1984; ++year) {
      // 1975 gives the value "175", labelled "1975 Rate" for the rate trend and plain "1975" for
      // the frequency trend.
      expected.emplace_back(std::to_string(year - 1800), std::to_string(year) + suffix);
    }
    EXPECT_STREQ(trend->GetName(), kYears);
    EXPECT_EQ(Lines(*trend), expected) << statistic;
  }
}

TEST_F(StatisticPageTest, OverlappingGroupsGiveEachYearOnceAndAGroupWithoutALabelledYearAnEmptyLabel) {
  UseYearVariable();
  TTestStatisticPage& page = Page(TrendSession(statistic_codes::kFrequency, 1.0), [](TObDatabase& database) {
    // The two groups share 1976 and 1977. A plain walk through both would list those years twice,
    // while the expected form has four group lines and then 1975 to 1978 once each.
    AddRegrouping(database, kYears, kBirthYear, {{"175-177", "Early"}, {"176-178", "Late"}, {"175", "1975"}});
  });
  ASSERT_TRUE(page.SaveToSession());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"175-177", "Early PC"}, {"175-177", "Early APC"}, {"176-178", "Late PC"}, {"176-178", "Late APC"},
      {"175", "1975"},         {"176", "1976"},          {"177", "1977"},        {"178", "1978"}};
  EXPECT_EQ(Lines(*VariableOfType(*page.GetSession(), TSessionVar::kTrend)), expected);
}

// A database's group as wide as "0-2000000" is no grouping of years: it is refused before the session changes,
// not spelt out year by year.
TEST_F(StatisticPageTest, AGroupOfMoreYearsThanAnyYearVariableSpansIsRefused) {
  UseYearVariable();
  TTestStatisticPage& page = Page(TrendSession(), [](TObDatabase& database) {
    // The first group alone would be accepted. The second holds 2000001 values, far beyond the
    // limit of 1000, and one such group refuses the whole variable.
    AddRegrouping(database, kYears, kBirthYear, {{"175-179", "1975-1979"}, {"0-2000000", "All"}});
  });
  // The refusal comes out of SaveToSession as an exception, not as a box, so its message is caught
  // and compared.
  EXPECT_EQ(qm_test::RaisedMessage([&page] { page.SaveToSession(); }),
            "The groups of the trend variable \"Birth Year Groups\" hold more than 1000 years");
  EXPECT_EQ(page.GetSession()->GetNumVariables(), 0);
}

TEST_F(StatisticPageTest, PValuesShowOnceWhenAlikeAndAreEditedInTheLevelDialog) {
  TSession session = TrendSession(statistic_codes::kCrudeRates);
  TTestStatisticPage& alike = Page(session);
  // Four equal levels are shown as a single value.
  EXPECT_EQ(alike.GetDlgItemText(TStatisticPage::kPValuesId), ".05");

  // One differing level is enough to have all four listed, in the order of their parameter ids;
  // kPLevelApc is the second.
  session.SetParameter(rate_parameters::kPLevelApc, 0.01);
  TTestStatisticPage& page = Page(session);
  EXPECT_EQ(page.GetDlgItemText(TStatisticPage::kPValuesId), ".05, .01, .05, .05");
  TDialogDriver d(page);

  // The script is queued before the click because the level dialog runs inside it: by the time
  // Click returns, the box has been answered and ended.
  ui.ExpectDialog("SigLevelBox", [](TDialogDriver& box) {
    // The edit boxes hold the digits after the decimal point, so 0.01 reads "01". Control 101 is
    // the second level and 103 the fourth.
    EXPECT_EQ(box.GetText(101), "01");
    box.SetText(103, "1");
    // Cancel has to drop the typed "1": the page stays unmodified and its text keeps the old
    // levels.
    box.Click(IDCANCEL);
  });
  d.Click(TStatisticPage::kEditPValuesId);
  EXPECT_TRUE(ui.Done());
  EXPECT_FALSE(page.IsModified());
  EXPECT_EQ(page.GetDlgItemText(TStatisticPage::kPValuesId), ".05, .01, .05, .05");

  ui.ExpectDialog("SigLevelBox", [](TDialogDriver& box) {
    box.SetText(101, "05");
    // Leading zeros count: "001" is 0.001, where "1" would be 0.1.
    box.SetText(103, "001");
    box.Click(IDOK);
  });
  d.Click(TStatisticPage::kEditPValuesId);
  EXPECT_TRUE(ui.Done());
  EXPECT_TRUE(page.IsModified());
  EXPECT_EQ(page.GetDlgItemText(TStatisticPage::kPValuesId), ".05, .05, .05, .001");
  ASSERT_TRUE(page.SaveToSession());
  // The levels accepted in the box are looked up in the session after the page is stored, as
  // numbers and not as the page's text.
  EXPECT_EQ(page.GetSession()->GetParameter(rate_parameters::kPLevelApc), 0.05);
  EXPECT_EQ(page.GetSession()->GetParameter(rate_parameters::kPLevelApcToApc), 0.001);
}

// The database's year variable is the years of birth, which have no group of several years.
TEST_F(StatisticPageTest, WithoutAYearVariableNoTrendIsOfferedAndATrendSessionCannotBeStored) {
  UseYearVariable(kBirthYear);
  TTestStatisticPage& page = Page(TrendSession());
  EXPECT_EQ(TDialogDriver(page).GetItems(TStatisticPage::kTrendVariableId), std::vector<std::string>());
  ui.ExpectBox(kNoTrendVariable, "Trend").WithType(MB_OK | MB_ICONSTOP);
  // Storing through the dialog answers false after the box, and the session receives no part of
  // the trend variables.
  EXPECT_FALSE(page.GetSessionDialog()->StorePages(true));
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(page.GetSession()->GetNumVariables(), 0);

  // Without a trend statistic the page needs no year variable.
  TTestStatisticPage& plain = Page(TrendSession(statistic_codes::kCrudeRates));
  EXPECT_TRUE(plain.SaveToSession());
  EXPECT_EQ(plain.GetSession()->GetNumVariables(), 0);
}

TEST_F(StatisticPageTest, TheUsersGroupedYearVariablesAreOfferedAndAChoiceThatWentIsReplaced) {
  UseYearVariable(kBirthYear);
  TTestStatisticPage& page = Page(TrendSession(), [](TObDatabase& database) {
    AddYearGroupsNamed(database, "Groups A");
    // A regrouping made of single years has no group of several years, so it is not offered as a
    // trend variable.
    AddRegrouping(database, "Single Years", kBirthYear, {{"175", "1975"}, {"176", "1976"}});
    AddYearGroupsNamed(database, "Hidden Groups");
    QmField& hidden = *database.GetFieldByName("Hidden Groups", false, true);
    // The hidden flag is added to the flags already set, so hiding is the one difference from the
    // groups that are offered.
    hidden.SetFlags(hidden.GetFlags(false) | kFieldHidden, false);
    AddYearGroupsNamed(database, "Groups B");
  });
  TDialogDriver d(page);
  // The year variable itself has single years only: it is named the default but not offered.
  EXPECT_EQ(d.GetItems(TStatisticPage::kTrendVariableId), (std::vector<std::string>{"Groups B", "Groups A"}));
  // The default is not in the list, so nothing is selected, and no box reports it because no trend
  // button is checked.
  EXPECT_EQ(d.GetSelIndex(TStatisticPage::kTrendVariableId), -1);
  d.Select(TStatisticPage::kTrendVariableId, 1);
  EXPECT_TRUE(page.IsModified());
  // Cleared so that the next check tells whether UpdateTrendVar itself marks the page.
  page.ClearModified();

  // A choice still offered is kept.
  page.UpdateTrendVar();
  EXPECT_EQ(page.GetDlgItemText(TStatisticPage::kTrendVariableId), "Groups A");
  EXPECT_FALSE(page.IsModified());

  UserVarStruct gone;
  // Deleting needs no more than the variable's name filled in.
  gone.name = "Groups A";
  ASSERT_TRUE(page.GetDatabase()->DeleteUserVariable(gone));
  // Without a trend chosen the choice goes quietly.
  page.UpdateTrendVar();
  EXPECT_EQ(d.GetItems(TStatisticPage::kTrendVariableId), std::vector<std::string>{"Groups B"});
  EXPECT_FALSE(page.IsModified());

  d.Select(TStatisticPage::kTrendVariableId, 0);
  // With a trend button checked the choice matters, so losing it now has to be reported.
  d.Click(TStatisticPage::kTrendsId);
  page.ClearModified();
  // The page's mark and the session's are both cleared, so what they show at the end comes from
  // UpdateTrendVar alone.
  page.GetSession()->SetParameter(rate_parameters::kModified, 0);
  ASSERT_TRUE(page.GetDatabase()->DeleteUserVariable([] {
    UserVarStruct b;
    b.name = "Groups B";
    return b;
  }()));
  // The replacement named is the year variable, although it has no groups and is itself not
  // offered in the list.
  ui.ExpectBox(
        "ALERT:\n\nAn unknown or invalid trend variable:\n\nGroups B\n\nwas replaced with the database default (" +
            std::string(kBirthYear) + ").",
        "Data")
      .WithType(MB_OK | MB_ICONEXCLAMATION);
  page.UpdateTrendVar();
  EXPECT_TRUE(ui.Done());
  EXPECT_TRUE(page.IsModified());
  EXPECT_EQ(page.GetSession()->GetParameter(rate_parameters::kModified), 0) << "the session is not marked edited";
}

TEST_F(StatisticPageTest, AChangedYearVariableReplacesTheChosenOneWithItsDefault) {
  UseYearVariable();
  TTestStatisticPage& page = Page(TrendSession(), [](TObDatabase& database) {
    AddYearGroups(database);
    AddYearGroupsNamed(database, "Decades");
  });
  TDialogDriver d(page);
  d.Click(TStatisticPage::kTrendsId);
  // The database section changes while the page is already loaded, and the page follows when
  // UpdateTrendVar is called. The old choice is replaced although its regrouping is still in the
  // database.
  page.GetDatabaseSection()->SetString("YearVar", "Decades");
  ui.ExpectBox(
      "ALERT:\n\nAn unknown or invalid trend variable:\n\nBirth Year Groups\n\nwas replaced with the "
      "database default (Decades).",
      "Data");
  page.UpdateTrendVar();
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(page.GetDlgItemText(TStatisticPage::kTrendVariableId), "Decades");
}

// A session saved with year groups that this database does not offer for trends is shown on the database's own.
TEST_F(StatisticPageTest, ASavedTrendVariableNotOfferedIsReplacedWithTheDefaultAndReported) {
  UseYearVariable();
  TTestStatisticPage& first = Page(TrendSession(), [](TObDatabase& database) {
    AddYearGroups(database);
    AddYearGroupsNamed(database, "Old Groups");
  });
  // Makes Old Groups the year variable of this first dialog, so that they get stored in its
  // session. No trend button is checked, so the switch raises no box.
  first.GetDatabaseSection()->SetString("YearVar", "Old Groups");
  first.UpdateTrendVar();
  ASSERT_TRUE(first.SaveToSession());
  const TSession saved = *first.GetSession();

  // Queued before the second page is made, because the replacement is reported while the page
  // loads.
  ui.ExpectBox(
        "ALERT:\n\nAn unknown or invalid trend variable:\n\nOld Groups\n\nwas replaced with the database "
        "default (Birth Year Groups).",
        "Data")
      .WithType(MB_OK | MB_ICONEXCLAMATION);
  TTestStatisticPage& page = Page(saved, AddYearGroups);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(page.GetDlgItemText(TStatisticPage::kTrendVariableId), kYears);
  EXPECT_TRUE(page.IsModified());
  // The session's own groups came back into the database all the same.
  EXPECT_NE(page.GetDatabase()->GetFormat("Old Groups"), nullptr);
}

TEST_F(StatisticPageTest, TheSelectedVariableIsTheTrendVariableWhileATrendIsChecked) {
  UseYearVariable();
  // checked is the button to click, 0 for none; answers tells whether the page should then name a
  // selected variable.
  struct Case {
    const char* templateName;
    int32_t statistic;
    int checked;
    bool answers;
  };
  for (const Case& c :
       {Case{"RateStatisticTestBox", statistic_codes::kCrudeTrends, 0, false},
        Case{"RateStatisticTestBox", statistic_codes::kCrudeTrends, TStatisticPage::kTrendsId, true},
        Case{"RateStatisticTestBox", statistic_codes::kCrudeTrends, TStatisticPage::kAgeAdjustedTrendsId, true},
        Case{"RateStatisticTestBox", statistic_codes::kFrequency, TStatisticPage::kAgeAdjustedTrendsId, false},
        Case{"FreqStatisticTestBox", statistic_codes::kFrequency, TStatisticPage::kTrendsId, true}}) {
    TTestStatisticPage& page = Page(TrendSession(c.statistic), AddYearGroups, c.templateName);
    if (c.checked != 0) {
      TDialogDriver(page).Click(c.checked);
    }
    TFieldSelection selection;
    EXPECT_EQ(page.GetSelectedVariable(selection), c.answers) << c.templateName << " " << c.checked;
    if (c.answers) {
      const QmField& field = *page.GetDatabase()->GetFieldByName(kYears, false, true);
      EXPECT_EQ(selection.name, kYears);
      EXPECT_EQ(selection.category, field.GetCategory());
    } else {
      // Without an answer the selection keeps category -1, so a caller cannot mistake it for a
      // real variable.
      EXPECT_EQ(selection.category, -1);
    }
  }
}

TEST_F(StatisticPageTest, TrendSettingsLoadIntoTheirButtonsAndStoreBack) {
  // No trend variable is offered: storing a trend session is refused after the settings are stored.
  UseYearVariable(kBirthYear);
  struct Case {
    int32_t statistic;
    double oneYear;
    double nonWeighted;
    double intervals;
    double pValues;
  };
  // The two trend sessions have opposite settings, so each button is seen both checked and
  // unchecked. The third session sets everything but has no trend statistic.
  for (const Case& c :
       {Case{statistic_codes::kCrudeTrends, 1, 0, 1, 0}, Case{statistic_codes::kAgeAdjustedTrends, 0, 1, 0, 1},
        Case{statistic_codes::kCrudeRates, 1, 1, 1, 1}}) {
    TSession session = TrendSession(c.statistic);
    session.SetParameter(rate_parameters::kOneYearForPc, c.oneYear);
    session.SetParameter(rate_parameters::kNonWeightedApcs, c.nonWeighted);
    session.SetParameter(rate_parameters::kStdErrorsAndIntervals, c.intervals);
    session.SetParameter(rate_parameters::kPValuesForApc, c.pValues);
    TTestStatisticPage& page = Page(session);
    TDialogDriver d(page);
    // Only a trend session shows its end points and method.
    const bool trend = c.statistic != statistic_codes::kCrudeRates;
    // Without a trend statistic both buttons of each pair stay unchecked, so the opposite button
    // must not be checked in place of the one the parameter names.
    EXPECT_EQ(d.IsChecked(TStatisticPage::kOneYearId), trend && c.oneYear != 0) << c.statistic;
    EXPECT_EQ(d.IsChecked(TStatisticPage::kTwoYearAverageId), trend && c.oneYear == 0);
    EXPECT_EQ(d.IsChecked(TStatisticPage::kNonWeightedId), trend && c.nonWeighted != 0);
    EXPECT_EQ(d.IsChecked(TStatisticPage::kWeightedId), trend && c.nonWeighted == 0);
    // The intervals and p-value switches follow their parameters for every statistic, unlike the
    // end points and the method.
    EXPECT_EQ(d.IsChecked(TStatisticPage::kShowIntervalsId), c.intervals != 0);
    EXPECT_EQ(d.IsChecked(TStatisticPage::kShowPValuesId), c.pValues != 0);
    EXPECT_FALSE(page.IsModified());
    if (!trend) {
      page.SaveToSession();
      // The session came in with 1 for both settings. Storing follows the unchecked buttons and
      // writes 0.
      EXPECT_EQ(page.GetSession()->GetParameter(rate_parameters::kOneYearForPc), 0);
      EXPECT_EQ(page.GetSession()->GetParameter(rate_parameters::kNonWeightedApcs), 0);
      continue;
    }
    // The end points and the p-value switch mark the page changed; the rest is the derived pages' business.
    for (const int id :
         {TStatisticPage::kTwoYearAverageId, TStatisticPage::kOneYearId, TStatisticPage::kShowPValuesId}) {
      page.ClearModified();
      d.Click(id);
      EXPECT_TRUE(page.IsModified()) << id;
    }
    // Clicks the method that was not loaded, so the stored value has to turn round: 0 becomes 1
    // and 1 becomes 0.
    d.Click(c.nonWeighted != 0 ? TStatisticPage::kWeightedId : TStatisticPage::kNonWeightedId);
    ui.ExpectBox(kNoTrendVariable, "Trend");
    EXPECT_FALSE(page.SaveToSession());
    EXPECT_EQ(page.GetSession()->GetParameter(rate_parameters::kOneYearForPc), 1);
    EXPECT_EQ(page.GetSession()->GetParameter(rate_parameters::kNonWeightedApcs), c.nonWeighted != 0 ? 0 : 1);
  }
}

TEST_F(StatisticPageTest, ThePageAccessorGivesPageOneOnlyWhenItIsAStatisticPage) {
  const TSession session = TrendSession(statistic_codes::kCrudeRates);
  // The dialog brings one page of its own, so the page added next becomes page 1, the place the
  // accessor looks at.
  TKindDialog& dialog = MakeDialog(1, &session, false);
  auto& statistic =
      static_cast<TTestStatisticPage&>(dialog.AddPage("Statistic", std::make_unique<TTestStatisticPage>()));
  dialog.Create();
  EXPECT_EQ(dialog.Page(0).GetStatisticPage(), &statistic);
  EXPECT_EQ(statistic.GetStatisticPage(), &statistic);

  // A dialog whose page 1 is another page, and one without a page 1.
  EXPECT_EQ(MakeDialog(2, &session).Page(0).GetStatisticPage(), nullptr);
  EXPECT_EQ(MakeDialog(1, &session).Page(0).GetStatisticPage(), nullptr);
}

// The page's part of a session, stored by a dialog, saved and read back in each form, loaded into a new dialog on
// a newly opened database (which has the user's year groups only through the session) and stored again.
TEST_F(StatisticPageTest, ThePagesPartOfASessionSurvivesItsBinaryAndTextForms) {
  UseYearVariable();
  TSession session = TrendSession();
  session.SetParameter(rate_parameters::kPLevelApc, 0.01);
  session.SetParameter(rate_parameters::kPLevelApcToApc, 0.001);
  session.SetParameter(rate_parameters::kOneYearForPc, 1);
  TTestStatisticPage& first = Page(session, AddYearGroups);
  ASSERT_TRUE(first.GetSessionDialog()->StorePages(true));
  const TSession stored = *first.GetSession();
  // The base variable, the user's regrouping and its trend form.
  ASSERT_EQ(stored.GetNumVariables(), 3);

  // Each helper reads into a new TSession, so a value that was not written cannot survive by being
  // there already.
  const auto binary = [](const TSession& written) {
    const auto stream = record_test::StreamOf(record_test::Written([&](QmMemoryStream& out) { written.Write(out); }));
    TSession read;
    read.Read(*stream);
    return read;
  };
  const auto text = [](const TSession& written) {
    QmIniFile document;
    written.WriteText(document, false);
    TSession read;
    read.ReadText(document, false);
    return read;
  };
  // The unary plus turns each captureless lambda into a plain function pointer. Without it the two
  // pairs would have different types and could not share one list.
  for (const auto& [form, reread] : {std::pair{"binary", +binary}, std::pair{"text", +text}}) {
    const TSession read = reread(stored);
    TTestStatisticPage& page = Page(read);
    EXPECT_EQ(page.GetDlgItemText(TStatisticPage::kTrendVariableId), kYears) << form;
    // The second and fourth levels were set apart from the other two, so a level lost or moved in
    // either form would show in this text.
    EXPECT_EQ(page.GetDlgItemText(TStatisticPage::kPValuesId), ".05, .01, .05, .001");
    ASSERT_TRUE(page.GetSessionDialog()->StorePages(true)) << form;
    TSession again = *page.GetSession();
    // The edit mark is set by hand before comparing, so a difference in it does not hide whether
    // the pages stored the same content again.
    again.SetParameter(rate_parameters::kModified, 1);
    record_test::ExpectSame(again, stored);
  }
}

}  // namespace
}  // namespace session_test
