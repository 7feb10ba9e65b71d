// Sample sessions with one hostile value, one table per kind, each run through the session readers and the run's
// set-up as run-session does it, in the text form and in the binary record: what crashed a calculation, gave a table
// of zeros or read text as a number is refused before any record is read, in one sentence that names the section,
// the key, the value and the rule. And a name that names nothing, for every name key of every kind.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "apps/run_session/session_file.h"
#include "engine/calculations/special_string_files.h"
#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/session_var.h"
#include "engine/subset/session_database_setup.h"
#include "library/io/qm_io.h"
#include "library/startup/qm_library.h"
#include "tests/apps/run_session/sample_session.h"
#include "tests/apps/run_session/session_edit.h"
#include "tests/support/io_test_support.h"

namespace {

using session_edit::Edit;

// An edit, and the refusal's sentence (a part of it, from its start). A text value of no number's form only has
// a text form.
struct Fault {
  Edit edit;
  const char* message;
  bool binary = true;
};

void PrintTo(const Fault& fault, std::ostream* out) {
  *out << fault.edit.sample << " [" << fault.edit.section << "] " << fault.edit.key << "=" << fault.edit.value;
}

class SessionFaultsTest : public ::testing::TestWithParam<Fault> {
 protected:
  static void SetUpTestSuite() { QmInitializeLibrary(); }
};

TEST_P(SessionFaultsTest, RefusesTheValueNamingSectionKeyAndValue) {
  const Fault& fault = GetParam();
  const io_test::TempDir folder;
  std::vector<std::string> forms = {session_edit::TextForm(fault.edit, folder.Path())};
  if (fault.binary) {
    forms.push_back(session_edit::BinaryForm(fault.edit, folder.Path()));
  }
  for (const std::string& path : forms) {
    const std::string refusal = session_edit::Refusal(path);
    EXPECT_EQ(refusal.substr(0, std::strlen(fault.message)), fault.message) << path << "\n" << refusal;
    // One sentence, on one line, ending with the value it quotes.
    EXPECT_EQ(refusal.find('\n'), std::string::npos) << refusal;
    EXPECT_TRUE(refusal.ends_with("\"") || refusal.ends_with("given twice")) << refusal;
  }
}

// Values the set-up of the run met where the session readers let them through: each is refused naming the key that
// is wrong, in one sentence, before any record is read.
INSTANTIATE_TEST_SUITE_P(
    SetUp, SessionFaultsTest,
    ::testing::Values(
        Fault{{"crude-rates.vi", "Var2", "Value1", "32767"},
              "Invalid File - \"Value1\" in section [Var2] is not codes from 0 to "},
        Fault{{"survival-relative.vs", "Flags", "Study Cut-off Year", "1990"},
              "Invalid File - \"Study Cut-off Year\" in section [Flags] is not a year the database's Year of Last "
              "Contact holds, 1992 to 2021: \"1990\""},
        Fault{{"crude-rates.vi", "Flags", "Statistic", "2 (Age-adjusted Rates)"},
              "Invalid File - \"Statistic\" in section [Flags] is not a statistic without age adjustment"},
        Fault{{"age-adjusted-trends.vi", "Flags", "Statistic", "1 (Crude Rates)"},
              "Invalid File - \"Type\" in section [Var1] is not a type other than 2 (Population) for a variable off "
              "the table, which adjusts the rates for age, and the statistic \"Crude Rates\" does not: \"2 "
              "(Population)\""}));

// The levels of the survival listing's variables: a duplicate, a negative, a too large one crashed the listing.
INSTANTIATE_TEST_SUITE_P(
    Survival, SessionFaultsTest,
    ::testing::Values(
        Fault{{"survival-listing.vs", "Var3", "Dimension Level", "0"},
              "Invalid File - \"Dimension Level\" in section [Var3] is not a level from 0 to 11 of its own in its "
              "dimension (section [Var2] holds it): \"0\""},
        Fault{{"survival-listing.vs", "Var3", "Dimension Level", "-1"},
              "Invalid File - \"Dimension Level\" in section [Var3] is not a level from 0 to 11"},
        Fault{{"survival-listing.vs", "Var3", "Dimension Level", "32767"},
              "Invalid File - \"Dimension Level\" in section [Var3] is not a level from 0 to 11"},
        Fault{{"survival-listing.vs", "Var3", "Dimension Level", "11"},
              "Invalid File - \"Dimension Level\" in section [Var13] is not a level from 0 to 11 of its own in its "
              "dimension (section [Var3] holds it): \"11\""},
        Fault{{"survival-listing.vs", "Var3", "Dimension Level", "abc"},
              "Invalid File - \"Dimension Level\" in section [Var3] is not a whole number: \"abc\"",
              false},
        Fault{{"survival-listing.vs", "Var3", "Dimension Level", ""},
              "Invalid File - \"Dimension Level\" in section [Var3] is not a whole number: \"\"",
              false},
        Fault{{"survival-relative.vs", "Var2", "Value1", ""},
              "Invalid File - \"Value1\" in section [Var2] is not a grouping's values"},
        Fault{{"survival-relative.vs", "Flags", "Z-test Interval", "abc"},
              "Invalid File - \"Z-test Interval\" in section [Flags] is not a whole number: \"abc\"",
              false},
        Fault{{"survival-relative.vs", "Flags", "Z-test Interval", "5x"},
              "Invalid File - \"Z-test Interval\" in section [Flags] is not a whole number: \"5x\"",
              false},
        Fault{{"survival-relative.vs", "Flags", "Num Decimal Places", "abc"},
              "Invalid File - \"Num Decimal Places\" in section [Flags] is not a whole number: \"abc\"",
              false},
        Fault{{"survival-relative.vs", "Flags", "Number of Intervals", "99999"},
              "Invalid File - \"Number of Intervals\" in section [Flags] is not a whole number from 0 to 9999: "
              "\"99999\""},
        Fault{{"survival-relative.vs", "Flags", "Confidence Interval Level", "150"},
              "Invalid File - \"Confidence Interval Level\" in section [Flags] is not a number above 0 and below "
              "100: \"150\""},
        Fault{{"survival-relative.vs", "Flags", "Adjust Rates Over 1.0", "2"},
              "Invalid File - \"Adjust Rates Over 1.0\" in section [Flags] is not"},
        // The unknown-cause subset, which relative survival does not use: garbage and a field of no database.
        Fault{{"survival-relative.vs", "Subset1", "Line1", "{main.Cause of Death=9"},
              "Invalid File - \"Line1\" in section [Subset1] is not a selection statement (",
              false},
        Fault{{"survival-relative.vs", "Subset1", "Line1", "{main.No Such Field}=9"},
              "Invalid File - \"Line1\" in section [Subset1] is not a field of the database: \"No Such Field\"",
              false},
        Fault{{"survival-relative.vs", "Flags", "Standard Life Table", "abc"},
              "Invalid File - \"Standard Life Table\" in section [Flags] is not \"true\" or \"false\": \"abc\"",
              false},
        // The period estimate years on a row, which the run leaves out of the table's variables, crashed its set-up.
        Fault{{"survival-period.vs", "Var3", "Dimension", "0 (Row)"},
              "Invalid File - \"Dimension\" in section [Var3] is not \"3 (Not Applicable)\", the dimension of "
              "\"Period Estimate Years (Calculated)\", which the period method calculates: \"0 (Row)\""}));

INSTANTIATE_TEST_SUITE_P(
    Rate, SessionFaultsTest,
    ::testing::Values(
        Fault{{"crude-rates.vi", "Var2", "Value1", ""},
              "Invalid File - \"Value1\" in section [Var2] is not a grouping's values"},
        Fault{{"age-adjusted-trends.vi", "Var3", "Value3", ""},
              "Invalid File - \"Value3\" in section [Var3] is not a grouping's values"},
        Fault{{"crude-rates.vi", "Var1", "Value1", "195A"},
              "Invalid File - \"Value1\" in section [Var1] is not a grouping's values: whole numbers and ranges such "
              "as \"1-5,8\": \"195A\""},
        Fault{{"crude-rates.vi", "Flags", "Std Error, Conf. Intervals", "abc"},
              "Invalid File - \"Std Error, Conf. Intervals\" in section [Flags] is not \"true\" or \"false\": "
              "\"abc\"",
              false},
        Fault{{"crude-rates.vi", "Flags", "Population Divisor", "-1"},
              "Invalid File - \"Population Divisor\" in section [Flags] is not a whole number from 0 to 2147483647: "
              "\"-1\""},
        Fault{{"crude-rates.vi", "Flags", "P-Level Rate", "-1"},
              "Invalid File - \"P-Level Rate\" in section [Flags] is not a number from 0 to 1: \"-1\""},
        Fault{{"crude-rates.vi", "Flags", "Default Decimal Places", ""},
              "Invalid File - \"Default Decimal Places\" in section [Flags] is not a whole number: \"\"",
              false},
        Fault{{"crude-rates.vi", "Flags", "Maximum Age Value", "@twice"},
              "Invalid File - \"Maximum Age Value\" in section [Flags] is given twice",
              false},
        Fault{{"crude-rates.vi", "Var1", "Value1", "@twice"},
              "Invalid File - \"Value1\" in section [Var1] is given twice",
              false}));

INSTANTIATE_TEST_SUITE_P(
    Frequency, SessionFaultsTest,
    ::testing::Values(Fault{{"frequency.vf", "Var1", "Value1", ""},
                            "Invalid File - \"Value1\" in section [Var1] is not a grouping's values"},
                      Fault{{"frequency.vf", "Var2", "Dimension Level", "1"},
                            "Invalid File - \"Dimension Level\" in section [Var2] is not a level from 0 to 0"}));

INSTANTIATE_TEST_SUITE_P(
    MpSir, SessionFaultsTest,
    ::testing::Values(Fault{{"mpsir.vm", "Var4", "Name", "Attained Year"},
                            "Invalid File - \"Name\" in section [Var4] is not one of the variables the calculation "
                            "makes"},
                      Fault{{"mpsir.vm", "Flags", "Latency Exclusion Months", "32767"},
                            "Invalid File - \"Latency Exclusion Months\" in section [Flags] is not a whole number "
                            "from 0 to 999: \"32767\""}));

INSTANTIATE_TEST_SUITE_P(CaseListing, SessionFaultsTest,
                         ::testing::Values(Fault{{"case-listing.vl", "Var5", "BaseName", "No Such Field"},
                                                 "Invalid File - \"BaseName\" in section [Var5] is not a field of the "
                                                 "database: \"No Such Field\""}));

INSTANTIATE_TEST_SUITE_P(Prevalence, SessionFaultsTest,
                         ::testing::Values(Fault{{"prevalence.vp", "Flags", "Interval Years", "2"},
                                                 "Invalid File - \"Interval Years\" in section [Flags] is not a whole "
                                                 "number from 0 to 1: \"2\""}));

// A merged variable's grouping statement is parsed when the session is read, as a subset's is.
TEST(SessionStatementsTest, AMergedGroupingsStatementIsParsedWhenRead) {
  QmInitializeLibrary();
  const io_test::TempDir folder;
  std::string text = io_test::ReadAll(std::string(ORBALUX_SAMPLES) + "/frequency.vf.txt");
  const size_t section = text.find("[Var2]\r\n");
  const size_t origin = text.find("\r\nOrigin=0 (Base)", section);
  ASSERT_NE(origin, std::string::npos);
  text.replace(origin, std::strlen("\r\nOrigin=0 (Base)"), "\r\nOrigin=2 (Merged)");
  const size_t label = text.find("\r\n", text.find("\r\nLabel1=", section) + 2);
  text.insert(label, "\r\nRawLabel1Line1={Sex} = 2 garbage");
  const std::string path = folder.Path("merged.txt");
  io_test::WriteAll(path, text);
  EXPECT_EQ(session_edit::Refusal(path),
            "Invalid File - \"RawLabel1Line1\" in section [Var2] is not a selection statement (Invalid token; this "
            "portion of string \"garbage\" unparsed): \"{Sex} = 2 garbage\"");
}

// The sample's text form with a variable made a merged variable of groupings "A", "B" ... of the one-line statements,
// in place of its own groupings.
std::string WithMergedVariable(const char* sample, const std::string& section,
                               const std::vector<std::string>& statements) {
  std::string text = io_test::ReadAll(std::string(ORBALUX_SAMPLES) + "/" + sample + ".txt");
  const size_t begin = text.find("[" + section + "]\r\n");
  const size_t end = text.find("\r\n\r\n", begin);
  std::string body = text.substr(begin, end - begin);
  body.replace(body.find("Origin=0 (Base)"), std::strlen("Origin=0 (Base)"), "Origin=2 (Merged)");
  body.erase(body.find("\r\nValue1="));
  for (size_t g = 0; g < statements.size(); ++g) {
    const std::string number = std::to_string(g + 1);
    body += "\r\nValue" + number + "=" + number + "\r\nLabel" + number + "=" + std::string(1, char('A' + g)) +
            "\r\nLabel" + number + "Line1=" + statements[g] + "\r\nRawLabel" + number + "Line1=" + statements[g];
  }
  text.replace(begin, end - begin, body);
  return text;
}

// A merged variable's grouping statements are parsed over the files the count searches them in before any record is
// read, where the search ended the run with its bare words: a label where the stored code belongs, or a field the case
// files lack, refuses the grouping's line; a field the summary files lack makes the count read the case files, as the
// program's pages narrow the summary files by the merged variables' fields at every store.
TEST(SessionStatementsTest, AMergedGroupingsStatementIsParsedOverTheFilesTheCountSearches) {
  QmInitializeLibrary();
  const io_test::TempDir folder;
  const struct {
    const char* sample;
    std::vector<std::string> statements;
    const char* refusal;
  } cases[] = {
      {"frequency.vf",
       {"{Demographics.Sex} = 'Male'", "{Demographics.Sex} = 'Female'"},
       "Invalid File - \"RawLabel1Line1\" in section [Var2] is not a selection statement on the fields of the case "
       "files (\"Male\" is not a valid short): \"{Demographics.Sex} = 'Male'\""},
      {"crude-rates.vi",
       {"{main.Race} = 1", "{main.No Such Field} = 2"},
       "Invalid File - \"RawLabel2Line1\" in section [Var2] is not a selection statement on the fields of the case "
       "files (the files have no field \"No Such Field\"): \"{main.No Such Field} = 2\""},
      {"frequency.vf", {"{main.Primary Site} = 1", "{main.Primary Site} = 2"}, ""},
  };
  for (const auto& c : cases) {
    const std::string path = folder.Path("merged.txt");
    io_test::WriteAll(path, WithMergedVariable(c.sample, "Var2", c.statements));
    EXPECT_EQ(session_edit::Refusal(path), c.refusal) << c.sample;
  }
}

// A subset of a type the kind does not use, which records of older versions hold, is read in both forms (the program
// opens such a file) and refused for a run in one sentence that names it.
TEST(SessionStatementsTest, ASubsetOfATypeTheKindDoesNotUseIsReadAndRefusedForARun) {
  QmInitializeLibrary();
  const io_test::TempDir folder;
  const struct {
    const char* sample;
    const char* type;
    const char* section;
  } cases[] = {
      {"case-listing.vl", "1 (Primary)", "Subset1"},        {"mpsir.vm", "1 (Primary)", "Subset1"},
      {"survival-relative.vs", "1 (Primary)", "Subset2"},   {"frequency.vf", "5 (CaseList)", "Subset1"},
      {"crude-rates.vi", "9 (Person Specific)", "Subset1"}, {"prevalence.vp", "5 (CaseList)", "Subset1"},
  };
  for (const auto& c : cases) {
    const Edit edit{c.sample, "Subset+", c.type, "{main.Sex}=1"};
    for (const std::string& path :
         {session_edit::TextForm(edit, folder.Path()), session_edit::BinaryForm(edit, folder.Path())}) {
      TSession session;
      EXPECT_NO_THROW(run_session::ReadSessionFile(path.c_str(), session)) << c.sample << " " << path;
      const std::string refusal = session_edit::Refusal(path);
      EXPECT_TRUE(refusal.starts_with(std::string("Invalid File - \"Type\" in section [") + c.section +
                                      "] is not a subset type of "))
          << c.sample << " " << path << "\n"
          << refusal;
      EXPECT_TRUE(refusal.ends_with(std::string(": \"") + c.type + "\"")) << refusal;
    }
  }
}

// The contributing life page years of the period analysis on the columns: the run adds them to the table's
// variables itself, and a table of them beside the period estimates showed "!" past the first year. Both forms are
// refused naming the variable's dimension.
TEST(PeriodVariablesTest, TheContributingYearsOnTheColumnsAreRefused) {
  QmInitializeLibrary();
  const io_test::TempDir folder;
  TSession session = run_session_test::ReadSample("survival-period.vs");
  TSessionVar& contributing = *session.GetVariable("Contributing Life Page Years (Calc)");
  contributing.SetDimension(TSessionVar::kColumn);
  contributing.SetDimensionLevel(0);
  const std::string binary = folder.Path("columns.vs");
  ASSERT_TRUE(session.WriteFile(binary.c_str()));
  session.ExportAsText((binary + ".txt").c_str());
  for (const std::string& path : {binary, binary + ".txt"}) {
    EXPECT_EQ(session_edit::Refusal(path),
              "Invalid File - \"Dimension\" in section [Var4] is not \"3 (Not Applicable)\", the dimension of "
              "\"Contributing Life Page Years (Calc)\", which the period method calculates: \"1 (Column)\"")
        << path;
  }
}

// Every name key of every sample's kind set to a name that names nothing: the special strings that name a field or
// a variable of the session, the base field of every variable of the Base or User origin, the name of every
// calculated variable. Each is refused, in both forms, with the sentence that names it; a special string the database
// gives the session at every store (its special variables, the expected-rate table's) is taken from the database
// instead, and one of the population or expected-rate tables that the sample's run reads from no file names nothing it
// looks up: the session runs.
TEST(SessionNamesTest, ANameThatNamesNothingIsRefused) {
  QmInitializeLibrary();
  const io_test::TempDir folder;
  int32_t names = 0;
  for (const char* sample : {"frequency.vf", "crude-rates.vi", "case-listing.vl", "survival-relative.vs",
                             "survival-listing.vs", "mpsir.vm", "prevalence.vp", "referent-rates.vi"}) {
    TSession session;
    {
      QmIO stream((std::string(ORBALUX_SAMPLES) + "/" + sample).c_str(), QM_IO_READ);
      session.Read(stream);
    }
    // The special strings the database's store gives the session, and those the run reads from no file, which run.
    TSession given(session);
    for (const session_text::SpecialStringRule& rule : session_text::SpecialStringRules(session.GetSessionType())) {
      given.SetSpecialString(rule.index, "No Such Name");
    }
    SetSessionFromDataFolder(given, (std::string(ORBALUX_SAMPLES) + "/database").c_str());
    std::set<std::string> runs;
    // Each edit with the special string's key or the variable's section it changes.
    std::vector<std::pair<Edit, std::string>> edits;
    for (const session_text::SpecialStringRule& rule : session_text::SpecialStringRules(session.GetSessionType())) {
      if (*session.GetSpecialString(rule.index) == '\0' && !rule.RequiredBy(session.GetStatistic())) {
        continue;  // the sample's database has none: nothing is named
      }
      const std::string key =
          session_text::SpecialStringName(rule.index) + std::string("~") + std::to_string(rule.index);
      const bool unread =
          rule.names == session_text::Names::kDictionaryVariable && SpecialStringFiles(session, rule.index).empty();
      if (unread || std::string(given.GetSpecialString(rule.index)) != "No Such Name") {
        runs.insert(key);
      }
      edits.push_back({{sample, "SpecialStrings", nullptr, "No Such Name"}, key});
    }
    for (size_t i = 0; i < session.GetVariables().size(); ++i) {
      const int32_t origin = session.GetVariables()[i]->GetOrigin();
      const std::string section = "Var" + std::to_string(i + 1);
      if (origin == TSessionVar::kBase || origin == TSessionVar::kUser) {
        edits.push_back({{sample, nullptr, "BaseName", "No Such Name"}, section});
      } else if (origin == TSessionVar::kCalculated || origin == TSessionVar::kCalculatedAge) {
        edits.push_back({{sample, nullptr, "Name", "No Such Name"}, section});
      }
    }
    for (auto& [edit, where] : edits) {
      edit.section = edit.section == nullptr ? where.c_str() : edit.section;
      edit.key = edit.key == nullptr ? where.c_str() : edit.key;
      const std::string expected = std::string("Invalid File - \"") + edit.key + "\" in section [" + edit.section + "]";
      for (const std::string& path :
           {session_edit::TextForm(edit, folder.Path()), session_edit::BinaryForm(edit, folder.Path())}) {
        const std::string refusal = session_edit::Refusal(path);
        if (runs.contains(edit.key)) {
          EXPECT_EQ(refusal, "") << sample << " " << path;
          continue;
        }
        EXPECT_EQ(refusal.substr(0, expected.size()), expected) << sample << " " << path << "\n" << refusal;
        EXPECT_NE(refusal.find("\"No Such Name\""), std::string::npos) << refusal;
      }
      ++names;
    }
  }
  EXPECT_GT(names, 100);
}

}  // namespace
