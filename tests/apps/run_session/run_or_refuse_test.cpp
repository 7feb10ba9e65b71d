// Values no session dialog writes that the session readers let through, in the text form and in the binary record
// the program writes of it, run by run-session: each either runs to its end (status 0, every output written) or is
// refused before any record is read (status 1) in one sentence that names its section, its key and its value. Never
// a run that ends on its way, or after it, in a sentence that names no key or the wrong one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "apps/run_session/session_file.h"
#include "engine/session/session.h"
#include "library/startup/qm_library.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/apps/run_session/session_edit.h"
#include "tests/support/io_test_support.h"

namespace {

using session_edit::Edit;

const std::string kSamples = ORBALUX_SAMPLES;

// The changed lines (each edit after the one before), the options of the run ("--data" names the sample database,
// "--export" a data file in the test's folder), and the sentence of a refusal from its section on, or none for a
// run to its end. sameCells: the run's cells are those of the sample's own run (the change is one of form only).
struct Case {
  const char* what;
  std::vector<Edit> edits;
  std::vector<std::string> options;
  const char* refusal = nullptr;
  bool sameCells = false;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.what;
}

// The text form with the edits, one after the other, written into folder.
std::string TextForm(const Case& c, const io_test::TempDir& folder) {
  std::string path;
  for (Edit edit : c.edits) {
    const std::string before = folder.Path("session");
    if (!path.empty()) {
      edit.sample = before.c_str();
    }
    path = session_edit::TextForm(edit, folder.Path());
  }
  return path;
}

// The binary record the program writes of the session the text form reads as.
std::string BinaryForm(const std::string& text, const io_test::TempDir& folder) {
  TSession session;
  run_session::ReadSessionFile(text.c_str(), session);
  const std::string path = folder.Path("session.bin");
  EXPECT_TRUE(session.WriteFile(path.c_str()));
  return path;
}

// The run's arguments: the session, the case's options with their files, and the cells.
std::vector<std::string> Arguments(const Case& c, const std::string& session, const io_test::TempDir& folder) {
  std::vector<std::string> arguments = {session, "--cells", folder.Path("cells.tsv")};
  for (const std::string& option : c.options) {
    arguments.push_back(option);
    arguments.push_back(option == "--data" ? kSamples + "/database" : folder.Path("export.txt"));
  }
  return arguments;
}

// The lines a run states on its standard error ("run-session: ..."), other than its progress.
std::vector<std::string> StatedLines(const std::string& errors) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < errors.size();) {
    const size_t end = std::min(errors.find('\n', at), errors.size());
    if (errors.compare(at, 13, "run-session: ") == 0) {
      lines.push_back(errors.substr(at, end - at));
    }
    at = end + 1;
  }
  return lines;
}

class RunOrRefuseTest : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() { QmInitializeLibrary(); }
};

TEST_P(RunOrRefuseTest, BothFormsRunToTheirEndOrAreRefusedNamingSectionKeyAndValue) {
  const Case& c = GetParam();
  const io_test::TempDir folder;
  const std::string text = TextForm(c, folder);
  for (const std::string& session : {text, BinaryForm(text, folder)}) {
    std::filesystem::remove(folder.Path("cells.tsv"));
    const run_session_test::ProgramRun run =
        run_session_test::RunProgram(RUN_SESSION_PROGRAM, Arguments(c, session, folder), folder.Path());
    if (c.refusal == nullptr) {
      EXPECT_EQ(run.status, 0) << session << "\n" << run.errors;
      EXPECT_TRUE(std::filesystem::exists(folder.Path("cells.tsv"))) << session;
      for (const std::string& option : c.options) {
        EXPECT_TRUE(option != "--export" || std::filesystem::exists(folder.Path("export.txt"))) << session;
      }
      if (!c.sameCells) {
        EXPECT_EQ(run.errors.find("run-session: "), std::string::npos) << session << "\n" << run.errors;
        continue;
      }
      // The sample's own run: its cells, and the warnings it states.
      const std::string sample = kSamples + "/" + c.edits.front().sample;
      const run_session_test::ProgramRun own =
          run_session_test::RunProgram(RUN_SESSION_PROGRAM, {sample, "--cells", folder.Path("own.tsv")}, folder.Path());
      ASSERT_EQ(own.status, 0) << own.errors;
      EXPECT_EQ(io_test::ReadAll(folder.Path("cells.tsv")), io_test::ReadAll(folder.Path("own.tsv"))) << session;
      EXPECT_EQ(StatedLines(run.errors), StatedLines(own.errors)) << session;
      continue;
    }
    EXPECT_EQ(run.status, 1) << session << "\n" << run.errors;
    EXPECT_EQ(run.output, "") << session;
    EXPECT_FALSE(std::filesystem::exists(folder.Path("cells.tsv"))) << session;
    // The one line of the refusal, the last the run writes: "run-session: [<file>: ]Invalid File - <sentence>".
    std::string last = run.errors.substr(0, run.errors.find_last_not_of('\n') + 1);
    last = last.substr(last.find_last_of('\n') + 1);
    EXPECT_EQ(last.rfind("run-session: ", 0), 0u) << session << "\n" << run.errors;
    EXPECT_NE(last.find(std::string("Invalid File - ") + c.refusal), std::string::npos) << session << "\n" << last;
    EXPECT_TRUE(last.ends_with("\"")) << last;
  }
}

// What the database gives a session at every store, as the program's Data page and the other pages take it from the
// database (its special variables, files, population divisor and age range): what a saved file holds of it is not
// read, however wrong, and the run is the sample's own.
INSTANTIATE_TEST_SUITE_P(
    ValuesTheDatabaseGives, RunOrRefuseTest,
    ::testing::Values(Case{"a sex selection no code of the field fits",
                           {{"crude-rates.vi", "SpecialStrings", "Sex Selection Var~60", "Sex~83935328-83935328"}},
                           {},
                           nullptr,
                           true},
                      Case{"a malignant behaviour that is no code",
                           {{"crude-rates.vi", "SpecialStrings", "Tumor Behavior Var~15", "Behavior~x"}},
                           {},
                           nullptr,
                           true},
                      Case{"a sex selection on a field the population files lack",
                           {{"crude-rates.vi", "SpecialStrings", "Sex Selection Var~60", "Cause of Death~1"}},
                           {},
                           nullptr,
                           true},
                      Case{"another population divisor",
                           {{"crude-rates.vi", "Flags", "Population Divisor", "32768"}},
                           {},
                           nullptr,
                           true},
                      Case{"an age-adjusted rate's maximum age below its age groups",
                           {{"age-adjusted-trends.vi", "Flags", "Maximum Age Value", "0"}},
                           {},
                           nullptr,
                           true},
                      Case{"a summary file given as a case file's type",
                           {{"frequency.vf", "Files", "Type4", "3 (Summary)"}},
                           {},
                           nullptr,
                           true},
                      Case{"a person selection without the persons' ID fields",
                           {{"case-listing.vl", "SpecialStrings", "Person ID Vars~25", ""}},
                           {},
                           nullptr,
                           true},
                      Case{"an expected-rate year no short holds",
                           {{"survival-relative.vs", "SpecialStrings", "Year Var~0",
                             "Expected Rate Year~190-2147483647"}},
                           {},
                           nullptr,
                           true},
                      // The selection the flag asks for reads the database's field, whatever the file holds.
                      Case{"survival's microscopic confirmation beyond a short",
                           {{"survival-relative.vs", "Flags", "Standard Selections", "353 (Microscopically Confirmed)"},
                            {"survival-relative.vs", "SpecialStrings", "Microscopic Confirmation Var~13",
                             "Diagnostic Confirmation~1-99999"}},
                           {}},
                      Case{"an MP-SIR index tumour by a record sequence that is no code",
                           {{"mpsir.vm", "Flags", "Standard Selection Type", "0 (Sequence Number)"},
                            {"mpsir.vm", "SpecialStrings", "Record Sequence Var~16", "Sequence Number~x"}},
                           {}},
                      Case{"an age-value entry without its ages",
                           {{"prevalence.vp", "SpecialStrings", "Age Var Values~48", "0"}},
                           {},
                           nullptr,
                           true},
                      Case{"a prevalence vital status without the alive code",
                           {{"prevalence.vp", "SpecialStrings", "Vital Status Var~12", "Vital Status"}},
                           {},
                           nullptr,
                           true},
                      Case{"an alive code of prevalence that is no number",
                           {{"prevalence.vp", "SpecialStrings", "Vital Status Var~12", "Vital Status~abc~2"}},
                           {},
                           nullptr,
                           true},
                      Case{"an alive code of MP-SIR too large for a short",
                           {{"mpsir.vm", "SpecialStrings", "Vital Status Var~12", "Vital Status~70000~2"}},
                           {},
                           nullptr,
                           true},
                      Case{"an MP-SIR begin year without its field",
                           {{"mpsir.vm", "SpecialStrings", "Begin Year Var~8", ""}},
                           {},
                           nullptr,
                           true}));

INSTANTIATE_TEST_SUITE_P(
    ValuesNoDialogWrites, RunOrRefuseTest,
    ::testing::Values(
        // A level whose APC limits lie beyond a double over the sample's trend years: the limits are missing.
        Case{"a tiny APC level", {{"age-adjusted-trends.vi", "Flags", "P-Level EAPC", "1e-15"}}, {}},
        Case{"the least APC level", {{"age-adjusted-trends.vi", "Flags", "P-Level EAPC", "1e-308"}}, {}},
        // A session without the label of its standard population, or with a number the database lists none of,
        // runs with the population the Statistic page chooses from the database as it loads the session: the
        // database's default.
        Case{"no standard population for age-adjusted prevalence",
             {{"prevalence.vp", "Session", "StandardYear", ""}},
             {"--data"},
             nullptr,
             true},
        Case{"no standard population for age-adjusted trends",
             {{"age-adjusted-trends.vi", "Session", "StandardYear", ""}},
             {"--data"},
             nullptr,
             true},
        Case{"a standard population number the database lists none of",
             {{"age-adjusted-trends.vi", "Flags", "Standard Pop Year", "1999"}},
             {},
             nullptr,
             true},
        // The Selection page reads a frequency of persons from the case files, which hold the person fields.
        Case{"a frequency of persons from summary files",
             {{"frequency.vf", "Flags", "Selection Type", "1 (Person)"}},
             {}},
        Case{"a dead code that is no short",
             {{"survival-relative.vs", "SpecialStrings", "Vital Status Var~12", "Vital Status~1~abc"}},
             {},
             "\"Vital Status Var~12\" in section [SpecialStrings] is not a field of the case files, \"~\" and the "
             "alive and dead codes, values of that field (\"abc\" is not a valid short): \"Vital Status~1~abc\""},
        Case{"a dead code with a letter",
             {{"survival-period.vs", "SpecialStrings", "Vital Status Var~12", "Vital Status~1~2x"}},
             {},
             "\"Vital Status Var~12\" in section [SpecialStrings] is not a field of the case files"},
        Case{"a dead code too large for a short",
             {{"survival-relative.vs", "SpecialStrings", "Vital Status Var~12", "Vital Status~1~99999"}},
             {},
             "\"Vital Status Var~12\" in section [SpecialStrings] is not a field of the case files"},
        // The Parameters page builds the interval variable again.
        Case{"a trend variable of survival's intervals",
             {{"survival-relative.vs", "Var3", "Type", "3 (Trend)"}},
             {"--export"},
             nullptr,
             true},
        Case{"a trend variable of a period analysis",
             {{"survival-period.vs", "Var2", "Type", "3 (Trend)"}},
             {"--export"},
             "\"Type\" in section [Var2] is not a type other than 3 (Trend)"},
        Case{"a trend variable of prevalence",
             {{"prevalence.vp", "Var2", "Type", "3 (Trend)"}},
             {"--export"},
             "\"Type\" in section [Var2] is not a type other than 3 (Trend)"},
        Case{"a trend variable of MP-SIR",
             {{"mpsir.vm", "Var2", "Type", "3 (Trend)"}},
             {"--export"},
             "\"Type\" in section [Var2] is not a type other than 3 (Trend)"},
        // The run adds the referent-rate variables after the file's five: the refusal names the file's section.
        Case{"a code no field holds among the variables of referent rates",
             {{"referent-rates.vi", "Var3", "Value1", "32767"}},
             {},
             "\"Value1\" in section [Var3] is not codes from 0 to 255"},
        // The Table page types the variables of the table by their fields whatever type the file gave them.
        Case{"a type of no rate table among the variables of referent rates",
             {{"referent-rates.vi", "Var3", "Type", "9 (Cause Of Death)"}},
             {}},
        // Its person fields, which name no session variable, export as the listing shows them.
        Case{"an MP-SIR case listing", {{"mpsir.vm", "Flags", "Output Table Type", "1 (Case Listing)"}}, {"--export"}},
        // "<222" holds the values below 222: the years 2012 to 2021 as the sample's own "212-221" does.
        Case{"an open upper bound at the MaxValue",
             {{"frequency.vf", "Var1", "Value32", "212-<222"}},
             {},
             nullptr,
             true},
        // A grouping's values are read alike by the checks and every set-up: an open bound is none of its own, and a
        // value given again is one of its values once.
        Case{"an open upper bound past the MaxValue and a value it holds",
             {{"frequency.vf", "Var1", "Value1", "220-<222,221"}, {"frequency.vf", "Var1", "NonDiscrete", "9"}},
             {}},
        Case{"an event grouping of one value written as a range",
             {{"mpsir.vm", "Var1", "Value11", "11-<12"}, {"mpsir.vm", "Var1", "NonDiscrete", "1"}},
             {}},
        Case{"an event grouping with an open bound past the MaxValue",
             {{"mpsir.vm", "Var1", "Value16", "16-<32"},
              {"mpsir.vm", "Var1", "NonDiscrete", "1"},
              {"mpsir.vm", "Var1", "MaxValue", "31"}},
             {}},
        Case{"an event grouping of values past the MaxValue",
             {{"mpsir.vm", "Var1", "Value16", "16-<32"}, {"mpsir.vm", "Var1", "NonDiscrete", "1"}},
             {},
             "\"Value16\" in section [Var1] is not values from 0 to the variable's MaxValue, 16, which the run counts "
             "the variable's values in: \"16-<32\""},
        Case{"an event grouping of a range past the MaxValue",
             {{"mpsir.vm", "Var1", "Value16", "16-30"}, {"mpsir.vm", "Var1", "NonDiscrete", "1"}},
             {},
             "\"Value16\" in section [Var1] is not values from 0 to the variable's MaxValue, 16, which the run counts "
             "the variable's values in: \"16-30\""},
        // The attained age, latency and attained calendar year groups hold each person's whole follow-up.
        Case{"attained age groups with a gap",
             {{"mpsir.vm", "Var5", "Value1", "0-499"}},
             {},
             "\"Value1\" in section [Var5] is not months up to the month before \"Value2\" begins, 599, so that each "
             "month of a person's follow-up lies in a group (500 to 599 lie in none): \"0-499\""},
        Case{"latency groups short of the MaxValue",
             {{"mpsir.vm", "Var6", "Value5", "120-300"}},
             {},
             "\"Value5\" in section [Var6] is not months up to 362 or later, the variable's MaxValue, up to which the "
             "run follows a person: \"120-300\""},
        Case{"calendar year groups from after the study's start",
             {{"mpsir.vm", "Var4", "Value1", "2316-2399"}},
             {},
             "\"Value1\" in section [Var4] is not months from 2304 or earlier, January of the study's start year "
             "(\"Year of Study Start\" 1992), from which the run follows a person: \"2316-2399\""},
        Case{"a latency exclusion past the first latency groups",
             {{"mpsir.vm", "Flags", "Latency Exclusion Months", "24"}},
             {}},
        Case{"one value given twice",
             {{"frequency.vf", "Var1", "Value1", "192,192"}, {"frequency.vf", "Var1", "NonDiscrete", "9"}},
             {},
             "\"Value1\" in section [Var1] is not values other than one value given more than once, which the run "
             "cannot count (a grouping of one value gives it once): \"192,192\""}));

}  // namespace
