// Referent-rate inclusions: why a table does not suit the cohort database, which cohort values the rates leave
// out and how runs of attained ages and calendar years are given the rates of their neighbours, the Include As
// choice, and the inclusion variables stored and loaded back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "apps/make_samples/sample_sessions.h"
#include "client/sessionui/common/page_access.h"
#include "client/sessionui/mpsir/sir_rates_page.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/referent_rate_registration.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/subset.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/mpsir/sir_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using P = TSIRRatesPage;
using TLines = std::vector<std::pair<std::string, std::string>>;
// One row of the inclusion list: cohort value, usage value, cohort variable, rate variable, label, process as.
using TRow = std::vector<std::string>;

// The sample's age groupings with the last one "85-89".
TLines AgesTo89() {
  TLines ages;
  // Yields seventeen groupings, "0-4" to "80-84". The "85-89" added after them is the eighteenth,
  // which is the usage value 18 that the age tests expect.
  for (int low = 0; low < 85; low += 5) {
    ages.emplace_back(std::to_string(low) + "-" + std::to_string(low + 4),
                      std::to_string(low) + "-" + std::to_string(low + 4));
  }
  ages.emplace_back("85-89", "85-89");
  return ages;
}

// The sample's calendar years 1992 to 2021 without those given.
TLines YearsWithout(const std::vector<int>& left) {
  TLines years;
  for (int year = 1992; year <= 2021; ++year) {
    if (std::find(left.begin(), left.end(), year) == left.end()) {
      // Years are held as offsets from 1800: 1992 has the value 192 and 2000 the value 200, so a
      // gap at 2000 and 2001 appears as "200-201" in the inclusion list.
      years.emplace_back(std::to_string(year - 1800), std::to_string(year));
    }
  }
  return years;
}

// The ages one at a time, as a database whose age variable holds single years shows them.
TLines SingleAges() {
  TLines ages;
  for (int age = 0; age <= 110; ++age) {
    // Labels are padded to two digits: 5 gives "05 years" and 90 gives "90 years". The inclusion
    // rows build their labels from these texts.
    ages.emplace_back(std::to_string(age), (age < 10 ? "0" : "") + std::to_string(age) + " years");
  }
  ages.emplace_back("253", "Unknown age");
  return ages;
}

class SIRInclusionsTest : public SIRFixture {
 protected:
  // The Rates page of a new session on the one users' table whose session edit made.
  TSIRRatesPage& PageOn(const std::function<void(TSession&)>& edit) {
    // The order matters: EditSampleIni reloads the catalogue without the users' folder, so
    // UseLocations has to bring it back before the window opens. Edits a test made to database.ini
    // beforehand survive, because the file is read again from disk. Naming 50000 as the database's
    // table makes the new session start on it.
    const std::string users = UserLocation("users", {{50000, "Edited"}}, edit);
    EditSampleIni([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("ReferentRateTableID", "50000"); });
    UseLocations({users});
    TMDISIRSession& window = SIRWindow(nullptr);
    window.SIR().SelectPage(TSIRDialog::kRatesTab);
    return *window.SIR().GetRatesPage();
  }
  static std::vector<TRow> Rows(TSIRRatesPage& page, const std::string& cohortVariable) {
    std::vector<TRow> rows;
    TMultiColumnList& list = page.GetInclusionList();
    for (int row = 0; row < list.GetItemCount(); ++row) {
      // Rows of other cohort variables are passed over, so a test on ages does not depend on what
      // the list shows for sex or years.
      if (list.GetItemText(row, P::kCohortVariableColumn) != cohortVariable) {
        continue;
      }
      TRow texts;
      for (int column = 0; column < 6; ++column) {
        texts.push_back(list.GetItemText(row, column));
      }
      rows.push_back(texts);
    }
    return rows;
  }
  static void SetAgeValues(QmIniFile& ini, const std::string& values) {
    // Takes effect on the file only through EditSampleIni, and must be in place before PageOn
    // opens the window.
    ini.GetSection("Database 1")->SetString("AgeVarValues", values.c_str());
  }
  static std::string AgeList(int from, int to) {
    std::string text;
    for (int age = from; age <= to; ++age) {
      // The separator goes before each age but the first: 90 to 92 gives "90;91;92".
      text += (text.empty() ? "" : ";") + std::to_string(age);
    }
    return text;
  }
};

TEST_F(SIRInclusionsTest, EveryReasonOfTheUsabilityCheck) {
  const auto groupings = [](const char* name, const TLines& lines) {
    // The lines are captured by copy, because the braced list at the call is gone by the time the
    // edit runs.
    return [name, lines](TSession& session) { SetGroupings(session, name, lines); };
  };
  // A null function leaves that part as it is, so each case departs from a suitable table only
  // where it says. An empty reason means that the table must be accepted.
  struct Case {
    const char* what;
    std::function<void(TSession&)> edit;         // the table's session
    std::function<void(QmIniSection&)> section;  // its section in the catalogue
    std::function<void(QmIniFile&)> database;    // the sample's database.ini
    int32_t id;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"suits", nullptr, nullptr, nullptr, 50000, ""},
      {"no name", nullptr, [](QmIniSection& s) { s.SetString("Name", ""); }, nullptr, 50000, "No Name"},
      {"a standard table not listed", nullptr, nullptr,
       [](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("IncludeRefRateIDs", "7~8"); }, 1000,
       "Excluded for current standard database"},
      {"a standard table listed", nullptr, nullptr,
       [](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("IncludeRefRateIDs", "7~1000"); }, 1000, ""},
      {"a user table is not limited by the list", nullptr, nullptr,
       [](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("IncludeRefRateIDs", "7~8"); }, 50000, ""},
      {"a base variable the database lacks", nullptr, [](QmIniSection& s) { s.SetString("BaseVar5", "Shoe Size"); },
       nullptr, 50000, "Rate variable not in cohort database: Shoe Size"},
      {"no rate file", nullptr, [](QmIniSection& s) { s.SetString("Sum1_1", "DB50000/none.rrb"); }, nullptr, 50000,
       "Rate file missing"},
      {"event groupings the cohort never has", groupings("Primary Site", {{"900-999", "Elsewhere"}}), nullptr, nullptr,
       50000, "No matching value for event variable: Primary Site"},
      {"sex groupings the cohort never has", groupings("Sex", {{"7", "Other"}, {"8-9", "More"}}), nullptr, nullptr,
       50000, "No matching value for variable: Sex"},
      {"a merged variable over a field the database lacks",
       [](TSession& s) {
         s.GetVariable("Sex")->SetOrigin(TSessionVar::kMerged);
         // Clears the groupings taken over from the sample, so that only those with an expression
         // are left to be matched.
         SetGroupings(s, "Sex", {});
         s.GetVariable("Sex")->AddFormat("Men", "1", "{Gender} = 1");
       },
       nullptr, nullptr, 50000, "Merged variable field missing: Gender"},
      {"a merged variable none of whose groupings matches",
       [](TSession& s) {
         s.GetVariable("Sex")->SetOrigin(TSessionVar::kMerged);
         SetGroupings(s, "Sex", {});
         // Both expressions are over a field the database has, so the case gets past the
         // missing-field reason and fails on the values alone.
         s.GetVariable("Sex")->AddFormat("Odd", "1", "{Sex} = 7-9");
         s.GetVariable("Sex")->AddFormat("Odder", "2", "{Sex} = 0");
       },
       nullptr, nullptr, 50000, "No matching group for merged variable: Sex"},
      {"a merged variable with a matching grouping",
       [](TSession& s) {
         s.GetVariable("Sex")->SetOrigin(TSessionVar::kMerged);
         SetGroupings(s, "Sex", {});
         // The first grouping matches nothing, as in the case before; the second covers the
         // cohort's values, and one match is enough.
         s.GetVariable("Sex")->AddFormat("Odd", "1", "{Sex} = 7-9");
         s.GetVariable("Sex")->AddFormat("Men", "2", "{Sex} = 0-2000000000");
       },
       nullptr, nullptr, 50000, ""},
      {"a selection over a field the database lacks",
       [](TSession& s) { s.AddSubset("{Shoe Size} = 9", "{Shoe Size} = 9", TSubset::kSecondary); }, nullptr, nullptr,
       50000, "Selection field missing: Shoe Size"},
      {"malignant behaviour of a field the database lacks",
       [](TSession& s) {
         s.SetParameter(mpsir_parameters::kPriorRecordsForFrequency, 1);
         // The field named here is what fails: the next case sets the same parameter without this
         // string and is accepted.
         s.SetSpecialString(special_strings::kTumorBehaviorVar, "Tumour Kind~3");
       },
       nullptr, nullptr, 50000, "Malignant Behavior field missing: Tumour Kind"},
      {"malignant behaviour of a field the database has",
       [](TSession& s) { s.SetParameter(mpsir_parameters::kPriorRecordsForFrequency, 1); }, nullptr, nullptr, 50000,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string users =
        UserLocation(std::string("users") + std::to_string(&c - cases.data()), {{50000, "Mine"}}, c.edit);
    if (c.database) {
      EditSampleIni(c.database);
    }
    // Comes after the database edit, whose reload would otherwise drop the users' folder.
    UseLocations({users});
    TObDatabase database(catalogue_);
    ASSERT_TRUE(database.Open(*catalogue_.GetSectionByID(kSampleDatabaseId, kDatabaseList), 0));
    // A copy, so that a case's change to the section stays out of the catalogue, apart from the
    // rate file's path below.
    QmIniSection section(*catalogue_.GetSectionByID(c.id, kReferentRateList));
    if (c.section) {
      c.section(section);
      // Only the case of the missing rate file changes this path, and it needs the change in the
      // catalogue's own section as well. The next UseLocations clears the catalogue and so undoes
      // it.
      if (section.GetString("Sum1_1", "") != std::string("DB50000/DBID.50000.rrb")) {
        catalogue_.GetSectionByID(c.id, kReferentRateList)->SetString("Sum1_1", section.GetString("Sum1_1", ""));
      }
    }
    // Starts with text in it, so the accepted cases also prove that the check empties the reason.
    QmString reason("left over");
    EXPECT_EQ(TSIRRatesPage::CheckRateTable(database, section, reason), c.reason.empty());
    EXPECT_EQ(std::string(reason.GetCString()), c.reason);
    database.Close();
    // Edits to database.ini outlast the case, so the list of table IDs is emptied here; otherwise
    // one case's "7~8" would still apply to the following ones. The database is closed first
    // because this reloads the catalogue.
    EditSampleIni([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("IncludeRefRateIDs", ""); });
  }
}

TEST_F(SIRInclusionsTest, AUserDefinedVariableOfTheCohortIsNoStandardField) {
  UseLocations({UserLocation("users", {{50000, "Mine"}})});
  TMDISIRSession& window = SIRWindow(nullptr);
  TObDatabase& database = *window.SIR().Database;
  // The regrouping is made on the dialog's open database, so the name is found there. That is why
  // the reason differs from the one for "Shoe Size", which the database lacks altogether.
  AddRegrouping(database, "Site Groups", "Primary Site", {{"1-8", "Some"}, {"9-16", "Others"}});
  QmIniSection section(*catalogue_.GetSectionByID(50000, kReferentRateList));
  section.SetString("BaseVar5", "Site Groups");
  QmString reason;
  EXPECT_FALSE(TSIRRatesPage::CheckRateTable(database, section, reason));
  EXPECT_STREQ(reason.GetCString(), "Rate variable not a standard field in cohort database: Site Groups");
}

// The cohort database's age variable in single years.
TEST_F(SIRInclusionsTest, AgesAboveTheLastGroupingFormOneRunWhenTheDatabaseListsThem) {
  // The format runs to 110 while the table's groupings end at 89, so each age from 90 up has no
  // rate of its own.
  EditCohortFormat("Age at Diagnosis", SingleAges());
  for (const bool listed : {true, false}) {
    SCOPED_TRACE(listed ? "ages 90 to 99 listed" : "no ages listed");
    // The second pass must overwrite the list, since the first pass left it in the file.
    EditSampleIni([listed](QmIniFile& ini) { SetAgeValues(ini, listed ? AgeList(90, 99) : ""); });
    TSIRRatesPage& page = PageOn([](TSession& s) { SetGroupings(s, "Age at Diagnosis", AgesTo89()); });
    std::vector<TRow> expected;
    const std::vector<TRow> rows = Rows(page, "Attained Age");
    if (listed) {
      // The run has no grouping above it, so all of it takes the last one, the eighteenth, and its
      // label ends in "and above".
      EXPECT_EQ(rows.back(), (TRow{"90-99", "18", "Attained Age", "Age at Diagnosis", "90 years and above", "85-89"}));
      for (const TRow& row : rows) {
        if (row != rows.back()) {
          // Ages 100 to 110 are in the format but not among the listed ages, so they stay out of
          // the run and keep the default, as does the unknown age.
          EXPECT_EQ(row[5], "Excluded") << row[0];
          EXPECT_TRUE(row[0] == "253" || std::stoi(row[0]) >= 100) << row[0];
        }
      }
    } else {
      // Fatal, because the loop below indexes the first ten rows.
      ASSERT_GE(rows.size(), 10u);
      for (int age = 90; age <= 99; ++age) {
        // Without a list no run is formed: each age keeps a row of its own with the usage value 0,
        // which stands for "Excluded".
        EXPECT_EQ(rows[static_cast<size_t>(age - 90)],
                  (TRow{std::to_string(age), "0", "Attained Age", "Age at Diagnosis", std::to_string(age) + " years",
                        "Excluded"}));
      }
    }
    // The next pass rewrites the database's files and reloads the catalogue, so the window working
    // on them has to go first.
    CloseSessionWindows();
  }
}

TEST_F(SIRInclusionsTest, GapsOfCalendarYearsAreSplitBetweenTheirNeighbours) {
  struct Case {
    std::vector<int> gap;
    std::vector<TRow> rows;
  };
  const std::string year = "Attained Calendar Year";
  // The rate session's year variable: the user's regrouping of the years of diagnosis one at a time.
  const std::string rates = sample_sessions::kSingleYearsName;
  // A gap of four years is halved: 2000 and 2001 take 1999, 2002 and 2003 take 2004. In a gap of
  // three the middle year goes to the earlier side. Usage values count the remaining groupings
  // from 1992 as 1, so 1999 is 8 and the first year after the gap is 9, whether that is 2004 or
  // 2003.
  const Case cases[] = {
      {{2000, 2001, 2002, 2003},
       {{"200-201", "8", year, rates, "2000-2001", "1999"}, {"202-203", "9", year, rates, "2002-2003", "2004"}}},
      {{2000, 2001, 2002},
       {{"200-201", "8", year, rates, "2000-2001", "1999"}, {"202", "9", year, rates, "2002", "2003"}}},
  };
  for (const Case& c : cases) {
    TSIRRatesPage& page =
        PageOn([&c](TSession& s) { SetGroupings(s, sample_sessions::kSingleYearsName, YearsWithout(c.gap)); });
    EXPECT_EQ(Rows(page, year), c.rows);
    CloseSessionWindows();
  }
}

TEST_F(SIRInclusionsTest, ARunInSeveralRangesBecomesOneRange) {
  // One grouping holds two ranges, 90-92 and 95. The row expected below shows "90-95", which also
  // spans 93 and 94, ages the format does not have.
  EditCohortFormat("Age at Diagnosis", {{"0-84", "Young"}, {"85-89", "Old"}, {"90-92,95", "Odd ages"}});
  EditSampleIni([](QmIniFile& ini) { SetAgeValues(ini, "90;91;92;95"); });
  TSIRRatesPage& page = PageOn([](TSession& s) { SetGroupings(s, "Age at Diagnosis", AgesTo89()); });
  EXPECT_EQ(Rows(page, "Attained Age"),
            (std::vector<TRow>{{"90-95", "18", "Attained Age", "Age at Diagnosis", "Odd ages and above", "85-89"}}));
}

TEST_F(SIRInclusionsTest, TheIncludeAsChoiceFollowsTheSelectedRowsAndIsStoredAndLoadedBack) {
  EditCohortFormat("Age at Diagnosis", SingleAges());
  EditSampleIni([](QmIniFile& ini) { SetAgeValues(ini, AgeList(90, 99)); });
  TSIRRatesPage& page = PageOn([](TSession& s) {
    // Two different departures are prepared: the ages leave a run that gets a rate by default, and
    // the sexes leave "Female", which starts as excluded and can be chosen by hand.
    SetGroupings(s, "Age at Diagnosis", AgesTo89());
    SetGroupings(s, "Sex", {{"1", "Male"}});
  });
  TDialogDriver driver(page);
  const auto rowOf = [&page](const std::string& cohortValue, const std::string& variable) {
    TMultiColumnList& list = page.GetInclusionList();
    for (int row = 0; row < list.GetItemCount(); ++row) {
      // Both columns are compared because the same value, such as "2", may occur under several
      // cohort variables.
      if (list.GetItemText(row, P::kCohortValueColumn) == cohortValue &&
          list.GetItemText(row, P::kCohortVariableColumn) == variable) {
        return row;
      }
    }
    return -1;
  };
  EXPECT_EQ(driver.GetText(P::kIncludeLabelId), "Select a variable value (above) to modify");
  const int female = rowOf("2", "Sex");
  const int run = rowOf("90-99", "Attained Age");
  ASSERT_GE(female, 0);
  ASSERT_GE(run, 0);
  EXPECT_EQ(page.GetInclusionList().GetItemText(female, P::kProcessAsColumn), "Excluded");

  driver.ClickRow(P::kInclusionListId, female);
  EXPECT_EQ(driver.GetText(P::kIncludeLabelId), "Rate for \"Female\":");
  // The choices are "Excluded" followed by the rate variable's groupings, so an index in this list
  // equals the usage value: 0 for excluded, 1 for "Male".
  EXPECT_EQ(driver.GetItems(P::kIncludeAsId), (std::vector<std::string>{"Excluded", "Male"}));
  EXPECT_TRUE(driver.IsEnabled(P::kIncludeAsId));
  EXPECT_EQ(driver.GetSelIndex(P::kIncludeAsId), 0);
  driver.Select(P::kIncludeAsId, 1);
  // The choice is written into the row at once, label and usage value together.
  EXPECT_EQ(page.GetInclusionList().GetItemText(female, P::kProcessAsColumn), "Male");
  EXPECT_EQ(page.GetInclusionList().GetItemText(female, P::kUsageValueColumn), "1");
  EXPECT_TRUE(page.IsModified());

  driver.ClickRow(P::kInclusionListId, run);
  EXPECT_EQ(driver.GetText(P::kIncludeLabelId), "Rate for \"90 years and above\":");
  // The rate of a run follows from its neighbours, so it is shown but cannot be changed. Index 18
  // is the eighteenth grouping, "85-89", after "Excluded" at 0.
  EXPECT_FALSE(driver.IsEnabled(P::kIncludeAsId));
  EXPECT_EQ(driver.GetSelIndex(P::kIncludeAsId), 18);

  driver.ClickRow(P::kInclusionListId, female, TDialogDriver::kCtrl);
  EXPECT_EQ(driver.GetText(P::kIncludeLabelId), "Rate For All Selected Cohort Values:");
  // The two rows belong to different rate variables and have no groupings in common, so only
  // "Excluded" is left and the list is disabled.
  EXPECT_EQ(driver.GetItems(P::kIncludeAsId), (std::vector<std::string>{"Excluded"}));
  EXPECT_FALSE(driver.IsEnabled(P::kIncludeAsId));

  TSIRDialog& dialog = *DialogAs<TSIRDialog>(page);
  // The choices reach the session only here; until then they live in the list.
  ASSERT_TRUE(dialog.StorePages(true));
  const TSessionVar* sex = dialog.Session.GetVariable("Sex.Include");
  ASSERT_NE(sex, nullptr);
  EXPECT_EQ(sex->GetType(), TSessionVar::kMpSirRateInclusion);
  EXPECT_EQ(sex->GetDimension(), TSessionVar::kNotApplicable);
  EXPECT_EQ(sex->GetOrigin(), TSessionVar::kUser);
  EXPECT_STREQ(sex->GetBaseName(), "Sex");
  ASSERT_EQ(sex->GetNumFormats(), 1);
  // A stored grouping keeps the cohort value as its label and the rate's value as its value: "2"
  // (Female) uses "1" (Male). The raw label carries the readable sentence.
  EXPECT_STREQ(sex->GetFormat(0)->GetLabel(), "2");
  EXPECT_STREQ(sex->GetFormat(0)->GetValue(), "1");
  EXPECT_STREQ(sex->GetFormat(0)->GetRawLabel(), "  for  Female  use  Male  rate");
  // The variable is named after the rate variable, not after the cohort's "Attained Age".
  const TSessionVar* ages = dialog.Session.GetVariable("Age at Diagnosis.Include");
  ASSERT_NE(ages, nullptr);
  ASSERT_EQ(ages->GetNumFormats(), 1);
  EXPECT_STREQ(ages->GetFormat(0)->GetLabel(), "90-99");
  // What is stored is the grouping's own value, "85-89", and not its position 18 from the usage
  // column. For sex the two happen to be the same, "1".
  EXPECT_STREQ(ages->GetFormat(0)->GetValue(), "85-89");

  // Loaded back, the stored choice stands over the default.
  const TSession stored = dialog.Session;
  TMDISIRSession& reopened = SIRWindow(&stored);
  TSIRRatesPage& again = *reopened.SIR().GetRatesPage();
  const int row = rowOf("2", "Sex");
  EXPECT_EQ(again.GetInclusionList().GetItemText(row, P::kProcessAsColumn), "Male");
  EXPECT_EQ(again.GetInclusionList().GetItemText(row, P::kUsageValueColumn), "1");
  // Putting stored choices back into the list must not count as an edit by the user.
  EXPECT_FALSE(again.IsModified());
}

TEST_F(SIRInclusionsTest, RowsExcludedStoreNothingAndEachRateVariableGetsOneVariable) {
  // With no ages listed no run gets a neighbour's rate, and "Female" stays excluded by default, so
  // not one row has anything to store.
  EditSampleIni([](QmIniFile& ini) { SetAgeValues(ini, ""); });
  TSIRRatesPage& page = PageOn([](TSession& s) { SetGroupings(s, "Sex", {{"1", "Male"}}); });
  TSIRDialog& dialog = *DialogAs<TSIRDialog>(page);
  ASSERT_TRUE(dialog.StorePages(true));
  for (const auto& variable : dialog.Session.GetVariables()) {
    EXPECT_NE(variable->GetType(), TSessionVar::kMpSirRateInclusion) << variable->GetName();
  }
  // Rows of two rate variables interleaved, A B A: the rows of A join one variable.
  TMultiColumnList& list = page.GetInclusionList();
  // The list is filled by hand because storing works from its rows; this gives an order that the
  // page need not produce itself.
  list.DeleteAllItems();
  const std::vector<TRow> rows = {{"3", "1", "Sex", "Sex", "Third", "Male"},
                                  {"100", "18", "Attained Age", "Age at Diagnosis", "100 years", "85+"},
                                  {"4", "1", "Sex", "Sex", "Fourth", "Male"}};
  for (const TRow& row : rows) {
    // AddRow sets the first column and returns the row's index; the other five columns are filled
    // from the same row of texts.
    const int at = list.AddRow(row[0]);
    for (int column = 1; column < 6; ++column) {
      list.SetItemText(at, column, row[static_cast<size_t>(column)]);
    }
  }
  ASSERT_TRUE(dialog.StorePages(true));
  int inclusions = 0;
  for (const auto& variable : dialog.Session.GetVariables()) {
    // The comparison adds 1 or 0, so this counts the inclusion variables.
    inclusions += variable->GetType() == TSessionVar::kMpSirRateInclusion;
  }
  // Three rows but two rate variables: a new variable for each change of rate variable would give
  // three.
  EXPECT_EQ(inclusions, 2);
  const TSessionVar* sex = dialog.Session.GetVariable("Sex.Include");
  ASSERT_NE(sex, nullptr);
  ASSERT_EQ(sex->GetNumFormats(), 2);
  // The groupings keep the order of the rows, though the age row stood between them.
  EXPECT_STREQ(sex->GetFormat(0)->GetLabel(), "3");
  EXPECT_STREQ(sex->GetFormat(1)->GetLabel(), "4");
}

}  // namespace
}  // namespace session_test
