// Hostile session files, one row per fault a sweep of run-session over changed sample sessions found: each row a
// sample, one change made to its text form and (where a record can hold it) to its binary record, the exit status
// run-session ends with and the sentence it prints. A refusal is the one line on the standard error, before any
// question or warning of the checks before a run and before anything is calculated; a file that is read prints what
// the unchanged sample prints.
//
// To add a row: name the fault, the sample and the value changed (session_edit::Edit: a key of [Flags], a variable's
// or a special string's key, a data file of [Files]); a change no one value can make is a TextChange of the text form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/apps/run_session/run_session_program.h"
#include "tests/apps/run_session/session_edit.h"
#include "tests/support/io_test_support.h"

namespace {

using session_edit::Edit;

const std::string kSamples = ORBALUX_SAMPLES;
// A case file named through 50,000 folders, 100,024 bytes.
const std::string kFiftyThousandFolders = [] {
  std::string path = "/orbalux-deep";
  for (int folder = 0; folder < 50000; ++folder) {
    path += "/a";
  }
  return path + "/cases1.cbf";
}();

// Which forms of the session a row changes.
enum class Forms { kBoth, kText, kBinary };

// A change of the whole text form, made after the row's edit (if it has one).
using TextChange = std::string (*)(const std::string& text);

struct Row {
  const char* fault;
  // The sample and the value changed; a row without a section changes the text form by textChange alone.
  Edit edit;
  int status;
  // A part of the one line run-session prints on its standard error; a row of status 0 prints nothing there.
  const char* sentence;
  Forms forms = Forms::kBoth;
  TextChange textChange = nullptr;
  // The run's working folder inside the samples folder ("database"), or the test's own folder.
  const char* workingFolder = nullptr;
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << row.fault << ": " << row.edit.sample;
  if (row.edit.section != nullptr) {
    *out << " [" << row.edit.section << "] " << row.edit.key << "=" << row.edit.value;
  }
}

run_session_test::ProgramRun RunSession(const std::string& session, const Row& row, const std::string& folder) {
  if (row.workingFolder == nullptr) {
    return run_session_test::RunProgram(RUN_SESSION_PROGRAM, {session}, folder);
  }
  return run_session_test::RunProgram("/usr/bin/env",
                                      {"-C", kSamples + "/" + row.workingFolder, RUN_SESSION_PROGRAM, session}, folder);
}

// What the unchanged sample prints, made once per sample.
const std::string& UnchangedOutput(const std::string& sample) {
  static std::map<std::string, std::string> outputs;
  const auto found = outputs.find(sample);
  if (found != outputs.end()) {
    return found->second;
  }
  const io_test::TempDir folder;
  const run_session_test::ProgramRun run =
      run_session_test::RunProgram(RUN_SESSION_PROGRAM, {kSamples + "/" + sample}, folder.Path());
  EXPECT_EQ(run.status, 0) << sample << "\n" << run.errors;
  return outputs.emplace(sample, run.output).first->second;
}

std::string TextForm(const Row& row, const std::string& folder) {
  if (row.edit.section == nullptr) {
    const std::string path = folder + "/session.txt";
    io_test::WriteAll(path, row.textChange(io_test::ReadAll(kSamples + "/" + row.edit.sample + ".txt")));
    return path;
  }
  const std::string path = session_edit::TextForm(row.edit, folder);
  if (row.textChange != nullptr) {
    io_test::WriteAll(path, row.textChange(io_test::ReadAll(path)));
  }
  return path;
}

// The sample as it is, for a change of the whole text.
constexpr Edit Unedited(const char* sample) {
  return {sample, nullptr, nullptr, nullptr};
}

std::string WithByteOrderMark(const std::string& text) {
  return "\xEF\xBB\xBF" + text;
}

std::string WithCarriageReturnAtTheEnd(const std::string& text) {
  return text + "\r";
}

// The text up to and with the first line of [Flags].
std::string CutAfterTheFirstParameter(const std::string& text) {
  const size_t flags = text.find("[Flags]\r\n") + std::string("[Flags]\r\n").size();
  return text.substr(0, text.find("\r\n", flags) + 2);
}

std::string CutInsideTheFlagsHeader(const std::string& text) {
  return text.substr(0, text.find("[Flags]") + 4);
}

// The text with one line of a key given another value.
std::string WithLine(std::string text, const std::string& key, const std::string& value) {
  const size_t at = text.find("\r\n" + key + "=") + 2;
  text.replace(at, text.find("\r\n", at) - at, key + "=" + value);
  return text;
}

// Two switches whose values the run needs once a row's own change is made.
std::string WithoutTheStandardErrorsValue(const std::string& text) {
  return WithLine(text, "Standard Error Percentage Value", "0");
}

std::string WithoutTheSurvivalSummary(const std::string& text) {
  return WithLine(text, "Survival Summary", "false");
}

class HostileSessionsTest : public ::testing::TestWithParam<Row> {};

// The lines of a run's standard error.
int64_t RefusalLines(const std::string& errors) {
  return std::ranges::count(errors, '\n');
}

TEST_P(HostileSessionsTest, EndsWithItsStatusAndSentence) {
  const Row& row = GetParam();
  const io_test::TempDir folder;
  std::vector<std::string> sessions;
  if (row.forms != Forms::kBinary) {
    sessions.push_back(TextForm(row, folder.Path()));
  }
  if (row.forms != Forms::kText) {
    sessions.push_back(session_edit::BinaryForm(row.edit, folder.Path()));
  }
  for (const std::string& session : sessions) {
    const run_session_test::ProgramRun run = RunSession(session, row, folder.Path());
    EXPECT_EQ(run.status, row.status) << session << "\n" << run.errors;
    if (row.status == 0) {
      EXPECT_EQ(run.output, UnchangedOutput(row.edit.sample)) << session;
      continue;
    }
    EXPECT_EQ(run.output, "") << session;
    EXPECT_NE(run.errors.find(row.sentence), std::string::npos) << session << "\n" << run.errors;
    EXPECT_EQ(RefusalLines(run.errors), 1) << "one line:\n" << run.errors;
  }
}

// Refusals of a session value name the section, the key and the value in one sentence.
INSTANTIATE_TEST_SUITE_P(
    RefusalsNameTheirKey, HostileSessionsTest,
    ::testing::Values(
        Row{"a number of intervals no dialog stores",
            {"survival-relative.vs", "Flags", "Number of Intervals", "99999"},
            1,
            "Invalid File - \"Number of Intervals\" in section [Flags] is not a whole number from 0 to 9999: "
            "\"99999\""},
        Row{"another date's words for the lost-to-follow-up year",
            {"survival-relative.vs", "Flags", "Year Lost to Follow-up", "0"},
            1,
            "Invalid File - \"Year Lost to Follow-up\" in section [Flags] is not a whole number from 1801 to 2050: "
            "\"0\""},
        Row{"another date's words for the lost-to-follow-up month",
            {"survival-relative.vs", "Flags", "Month Lost to Follow-up", "0"},
            1,
            "Invalid File - \"Month Lost to Follow-up\" in section [Flags] is not a whole number from 1 to 12: \"0\""},
        Row{"an MP-SIR start month in two sentences",
            {"mpsir.vm", "Flags", "Month of Study Start", "0"},
            1,
            "Invalid File - \"Month of Study Start\" in section [Flags] is not a whole number from 1 to 12: \"0\""},
        Row{"a standard population of no number divided by 0",
            {"age-adjusted-trends.vi", "Flags", "Standard Pop Year", "0"},
            1,
            "Invalid File - \"Standard Pop Year\" in section [Flags] is not the number of a standard population, "
            "which the statistic \"Age-adjusted Trends\" needs: \"0\""},
        Row{"an interval length of 0 in a period analysis",
            {"survival-period.vs", "Flags", "Months per Interval", "0"},
            1,
            "Invalid File - \"Months per Interval\" in section [Flags] is not a whole number from 1 to 9999: \"0\""},
        Row{"summary intervals the record pass could not read",
            {"survival-period.vs", "Session", "MatrixInterval", "-1"},
            1,
            "Invalid File - \"MatrixInterval\" in section [Session] is not whole numbers separated by \",\", each "
            "greater than the one before: \"-1\""},
        Row{"special intervals the record pass could not read",
            {"survival-relative.vs", "Session", "Interval", "3-"},
            1,
            "Invalid File - \"Interval\" in section [Session] is not whole numbers from 1 on and rising ranges such "
            "as \"1-5,8\": \"3-\""},
        Row{"a version named by no key",
            {"frequency.vf", "Session", "Version", "-1"},
            1,
            "Invalid File - \"Version\" in section [Session] is not 123 or 124: \"-1\"",
            Forms::kText},
        Row{"a kind named by no key",
            {"frequency.vf", "Session", "Type", "0"},
            1,
            "Invalid File - \"Type\" in section [Session] is not the name of a kind of session: \"Rate\", "
            "\"Survival\", \"Case Listing\", \"Frequency\", \"MP-SIR\" or \"Limited-Duration Prevalence\": \"0\"",
            Forms::kText},
        Row{"a text cut inside [Flags] named its first lost key in section []", Unedited("frequency.vf"), 1,
            "Invalid File - \"Primary Data Type\" in section [Flags] is not a whole number followed by a blank and a "
            "name: \"\"",
            Forms::kText, CutAfterTheFirstParameter},
        Row{"a text cut inside the [Flags] header", Unedited("frequency.vf"), 1,
            "Invalid File - \"Statistic\" in section [Flags] is not a whole number followed by a blank and a name: "
            "\"\"",
            Forms::kText, CutInsideTheFlagsHeader},
        Row{"a confidence level the dialog refuses",
            {"survival-relative.vs", "Flags", "Confidence Interval Level", "0.000000"},
            1,
            "Invalid File - \"Confidence Interval Level\" in section [Flags] is not a number above 0 and below 100: "
            "\"0\""},
        Row{"a cut-off year the database does not hold, in two sentences",
            {"survival-relative.vs", "Flags", "Study Cut-off Year", "1850"},
            1,
            "Invalid File - \"Study Cut-off Year\" in section [Flags] is not a year the database's Year of Last "
            "Contact holds, 1992 to 2021: \"1850\""},
        Row{"an MP-SIR start year the database does not offer, in two sentences",
            {"mpsir.vm", "Flags", "Year of Study Start", "2030"},
            1,
            "Invalid File - \"Year of Study Start\" in section [Flags] is not a year the database offers, 1992 to "
            "2021: \"2030\""},
        Row{"a prevalence duration of 0",
            {"prevalence.vp", "Flags", "Duration Years", "0"},
            1,
            "Invalid File - \"Duration Years\" in section [Flags] is not a whole number from 1 to 999: \"0\""}));

// A value that another value of the session, or the kind's calculation, decides (the mode) is refused before any
// record is read, naming section, key and value and the mode that needs it; the dialog's words, where it has a rule
// of its own, follow on the same line.
INSTANTIATE_TEST_SUITE_P(
    RunValuesNameTheirKeyAndMode, HostileSessionsTest,
    ::testing::Values(
        Row{"a database ID the data folder does not hold",
            {"frequency.vf", "Flags", "Database ID", "0"},
            1,
            "Invalid File - \"Database ID\" in section [Flags] is not the ID of a database of the folder "},
        Row{"the preferences' rate scale, which the Output page settles",
            {"crude-rates.vi", "Flags", "Rates As Cases Per", "-1"},
            1,
            "Invalid File - \"Rates As Cases Per\" in section [Flags] is not a whole number of cases from 1 to "
            "2147483647 that rates are per, or 0 for 100000, which the statistic \"Crude Rates\" needs: \"-1\""},
        Row{"a number of intervals of 0 outside the period method",
            {"survival-listing.vs", "Flags", "Number of Intervals", "0"},
            1,
            "Invalid File - \"Number of Intervals\" in section [Flags] is not a whole number from 1 to 9999, which a "
            "survival session without the period method (\"Period Method\" false) needs: \"0\""},
        Row{"cohort years per interval of 0 under the period method",
            {"survival-period.vs", "Flags", "Period Interval Years", "0"},
            1,
            "Invalid File - \"Period Interval Years\" in section [Flags] is not a whole number from 1 to 9999, which "
            "the period method (\"Period Method\" true) needs: \"0\""},
        Row{"months per interval other than 1 under the Kaplan-Meier method",
            {"survival-relative.vs", "Flags", "Kaplan-Meier Method", "1"},
            1,
            "Invalid File - \"Months per Interval\" in section [Flags] is not 1, which the Kaplan-Meier method "
            "(\"Kaplan-Meier Method\" true) needs: \"12\""},
        Row{"a survival session without output",
            {"survival-listing.vs", "Flags", "Case Listing", "0"},
            1,
            "Session will produce no output. Select standard life, or relative rate. (\"Standard Life Table\" in "
            "section [Flags])"},
        Row{"a z-test interval past the life tables' intervals",
            {"survival-relative.vs", "Flags", "Z-test Interval", "11"},
            1,
            "Invalid File - \"Z-test Interval\" in section [Flags] is not a whole number from 0 to 10, the intervals "
            "of the life tables: \"11\""},
        Row{"a standard-error percentage of 0 that flags the standard errors",
            {"survival-relative.vs", "Flags", "Standard Error Percentage", "true"},
            1,
            "Invalid File - \"Standard Error Percentage Value\" in section [Flags] is not a whole number from 1 to "
            "100, which \"Standard Error Percentage\" true needs: \"0\"",
            Forms::kText,
            WithoutTheStandardErrorsValue},
        Row{"a cumulative summary without summary intervals",
            {"survival-period.vs", "Session", "MatrixInterval", ""},
            1,
            "Invalid File - \"MatrixInterval\" in section [Session] is not summary intervals, which the cumulative "
            "summary (\"Cumulative Summary Table\" true) needs without special intervals: \"\""},
        // The Parameters page builds the summary interval variable and names it in place of the session's.
        Row{"a summary interval variable the session does not hold",
            {"survival-period.vs", "SpecialStrings", "Survival Summary Interval~58", ""},
            0,
            ""},
        // Refused by the checks before a run, in the words of the program's box.
        Row{"period estimate years in two sentences on three lines",
            {"survival-period.vs", "SpecialStrings", "Period Survival Estimate Years~62", "-1"},
            1,
            "Invalid value for Period Survival Estimate Years. The valid range of years is for the specified database "
            "and intervals is 1996-2020. (\"Period Survival Estimate Years~62\" in section [SpecialStrings];"},
        // The Parameters page builds the contributing life page years and the selection of their diagnosis years
        // from the estimate years in place of the session's.
        Row{"contributing life page years whose labels end no estimate year",
            {"survival-period.vs", "Var4", "Label1", "0"},
            0,
            "",
            Forms::kText},
        Row{"a contributing life page label that is no year",
            {"survival-period.vs", "Var4", "Label1", "-1"},
            0,
            "",
            Forms::kText},
        Row{"contributing life page years of no field printed only the value",
            {"survival-period.vs", "Var4", "BaseName", "0"},
            1,
            "Invalid File - \"BaseName\" in section [Var4] is not a field of the database, which the period method "
            "(\"Period Method\" true) reads the diagnosis years of the contributing life pages from: \"0\""},
        Row{"an empty selection of the period's diagnosis years",
            {"survival-period.vs", "Subset2", "Line1", ""},
            0,
            ""},
        Row{"a survival vital status without the dead code",
            {"survival-relative.vs", "SpecialStrings", "Vital Status Var~12", "Vital Status~1"},
            1,
            "Invalid File - \"Vital Status Var~12\" in section [SpecialStrings] is not a field, \"~\", the alive "
            "code, \"~\" and the dead code such as \"Vital Status~1~4\": \"Vital Status~1\""},
        Row{"groupings outside a MaxValue of 0",
            {"crude-rates.vi", "Var1", "MaxValue", "0"},
            1,
            "Invalid File - \"MaxValue\" in section [Var1] is not a whole number from 2 on, the largest value of its "
            "groupings (\"Value2\"), which the run counts the variable's values up to: \"0\""},
        Row{"groupings that overlap",
            {"survival-relative.vs", "Var1", "Value2", "0"},
            1,
            "Invalid File - \"Value2\" in section [Var1] is not values no other grouping holds (0 lies in \"Value1\" "
            "too): \"0\""},
        Row{"rate ratios without standard errors",
            {"crude-rates.vi", "Flags", "Std Error, Conf. Intervals", "0"},
            1,
            "Invalid File - \"Std Error, Conf. Intervals\" in section [Flags] is not true, which rate ratios "
            "(\"Include Rate Ratios\" true) need: \"false\""},
        Row{"a prevalence session without output",
            {"prevalence.vp", "Flags", "Standard Prevalence Table", "false"},
            1,
            "Invalid File - \"Standard Prevalence Table\" in section [Flags] is not true, as \"Survival Summary\" and "
            "\"Detailed Survival\" are false: \"false\"",
            Forms::kText,
            WithoutTheSurvivalSummary},
        Row{"intervals that do not match the duration",
            {"prevalence.vp", "Flags", "Max Value for Intervals", "0"},
            1,
            "Invalid File - \"Max Value for Intervals\" in section [Flags] is not 121, 12 x \"Duration Years\" + 1: "
            "\"0\""},
        Row{"lost cases with no matching survival cohort",
            {"prevalence.vp", "Var5", "Value1", "0"},
            1,
            "Invalid File - \"Name\" in section [Var5] is not a survival cohort variable whose groupings hold every "
            "year of diagnosis the prevalence counts, 2011 to 2020 (2011, the code 211, lies in none): \"Diagnosis "
            "Years 2011-2020\""},
        Row{"an age at the prevalence date of no field",
            {"prevalence.vp", "Var3", "BaseName", "0"},
            1,
            "Invalid File - \"BaseName\" in section [Var3] is not a field of the database, which the record pass reads "
            "the variable's values from: \"0\""},
        Row{"an MP-SIR event variable without selected events",
            {"mpsir.vm", "Var1", "Selected", "0"},
            1,
            "Invalid File - \"Selected\" in section [Var1] is not an event count with one selected event at least, "
            "which every MP-SIR run needs: \"0 Events\"",
            Forms::kText}));

// A data file's path is never read from the working folder: a local run refuses a path that is not named from the
// root folder, even where a file of that name lies in the folder run-session was started in; and a folder of data files
// that holds no database.ini gives no database to check the session against, which is said.
INSTANTIATE_TEST_SUITE_P(
    DataFilePaths, HostileSessionsTest,
    ::testing::Values(
        Row{"a relative case file read from the working folder",
            {"frequency.vf", "Files", "1", "cases1.cbf"},
            1,
            "Invalid File - \"1\" in section [Files] is not a path from the root folder (\"/...\"): a run "
            "on this computer reads no data file from the folder it was started in: \"cases1.cbf\"",
            Forms::kBoth,
            nullptr,
            "database"},
        Row{"a relative path to the database folder",
            {"survival-relative.vs", "Files", "1", "database/cases1.cbf"},
            1,
            "Invalid File - \"1\" in section [Files] is not a path from the root folder",
            Forms::kBoth,
            nullptr,
            ""},
        Row{"a case file no database.ini describes, which no run goes past unchecked",
            {"survival-period.vs", "Files", "1", "/orbalux-no-such-folder/cases1.cbf"},
            1,
            "No database.ini in the folder of the session's case file /orbalux-no-such-folder/cases1.cbf or in a "
            "folder above it describes the session's database (ID 1) with that file"},
        Row{"a case file named through 50,000 folders, whose walk up them once cost the square of its length",
            {"frequency.vf", "Files", "1", kFiftyThousandFolders.c_str()},
            1,
            "The session's case file (\"1\" in section [Files]) is named by 100024 bytes, more than the 4095 of the "
            "longest path this computer opens, so it names no database to run on"}));

// Texts saved by other editors are read as the text form they hold.
INSTANTIATE_TEST_SUITE_P(OtherEditors, HostileSessionsTest,
                         ::testing::Values(Row{"a byte-order mark before [Session]", Unedited("frequency.vf"), 0, "",
                                               Forms::kText, WithByteOrderMark},
                                           Row{"a lone CR after the last line", Unedited("survival-relative.vs"), 0, "",
                                               Forms::kText, WithCarriageReturnAtTheEnd}));

// A variable's MaxValue is bounded by the codes its field holds (read alone, any a 32-bit field holds; against the
// database, its field's bits or format), a calculated variable's by what its calculation gives, and a calculated
// variable's groupings hold only values it takes (the survival intervals, which each run makes again from the
// session's settings, what any settings give them); it sizes no table. The stored count of range groupings sizes each
// row and is the one the groupings give.
INSTANTIATE_TEST_SUITE_P(
    StoredNumbersSizeNoTable, HostileSessionsTest,
    ::testing::Values(
        Row{"a MaxValue no field holds made the rate tables 1.75 GB",
            {"crude-rates.vi", "Var1", "MaxValue", "83935328"},
            1,
            "Invalid File - \"MaxValue\" in section [Var1] is not a whole number from 0 to 3, the largest code field "
            "\"Sex\" holds (2 bits) or its format gives: \"83935328\""},
        Row{"a MaxValue of 2^28 ended in std::bad_alloc",
            {"crude-rates.vi", "Var1", "MaxValue", "268435456"},
            1,
            "Invalid File - \"MaxValue\" in section [Var1] is not a whole number from 0 to 3"},
        Row{"a MaxValue beyond the 2 bits of the variable's field",
            {"crude-rates.vi", "Var1", "MaxValue", "60000"},
            1,
            "Invalid File - \"MaxValue\" in section [Var1] is not a whole number from 0 to 3, the largest code field "
            "\"Sex\" holds (2 bits) or its format gives: \"60000\""},
        Row{"the largest code the field holds", {"crude-rates.vi", "Var1", "MaxValue", "3"}, 0, ""},
        Row{"a count of range groupings that sized every value's row",
            {"frequency.vf", "Var1", "NonDiscrete", "32767"},
            1,
            "Invalid File - \"NonDiscrete\" in section [Var1] is not the number of its groupings whose values hold a "
            "range or a list, 8: \"32767\""},
        Row{"a MaxValue no survival intervals reach",
            {"survival-relative.vs", "Var3", "MaxValue", "1000000"},
            1,
            "Invalid File - \"MaxValue\" in section [Var3] is not a whole number from 0 to 119989, the most "
            "life-table intervals the survival settings give, 119988, and the session's 1 special intervals after "
            "them (each run makes the variable again from the session's settings): \"1000000\""},
        Row{"a stored interval the session's life tables do not have, which the run makes again",
            {"survival-relative.vs", "Var3", "Value2", "12"},
            0,
            ""},
        Row{"a contributing life page year no period estimate reads gave a table of zeros",
            {"survival-period.vs", "Var4", "Value1", "0"},
            1,
            "Invalid File - \"Value1\" in section [Var4] is not values from 216 to 220, the year codes (years less "
            "1800) of the diagnosis years that contribute to the period estimate years \"2020\" over 5 maximum "
            "cohort years: \"0\""}));

// An MP-SIR rate inclusion's labels are replacement values: codes of its field the run adds to a rate grouping. They
// are bounded as a MaxValue is, read alone and against the database.
INSTANTIATE_TEST_SUITE_P(
    ReplacementValuesSizeNoTable, HostileSessionsTest,
    ::testing::Values(
        Row{"a replacement value no field holds made the rate table's rows 1 GB",
            {"mpsir.vm", "Inclusion+", "Sex", "1-83935328"},
            1,
            "Invalid File - \"Label1\" in section [Var7] is not replacement values from 0 to 3, the largest code field "
            "\"Sex\" holds (2 bits) or its format gives: \"1-83935328\""},
        Row{"a replacement value beyond the 2 bits of the variable's field",
            {"mpsir.vm", "Inclusion+", "Sex", "60000"},
            1,
            "Invalid File - \"Label1\" in section [Var7] is not replacement values from 0 to 3, the largest code field "
            "\"Sex\" holds (2 bits) or its format gives: \"60000\""},
        Row{"a replacement value that is no code ended the run naming nothing",
            {"mpsir.vm", "Inclusion+", "Sex", "abc"},
            1,
            "Invalid File - \"Label1\" in section [Var7] is not a grouping's values: whole numbers and ranges such as "
            "\"1-5,8\": \"abc\""},
        Row{"the largest code the field holds", {"mpsir.vm", "Inclusion+", "Sex", "3"}, 0, ""}));

// Every selection statement of a session parses when the session is read, with the parser the run's search uses (a
// rate or frequency run ended "ERROR:  Invalid search", naming nothing; the period analysis and prevalence printed the
// parser's sentences over several lines; a subset the run does not use passed unseen); its names, values and the
// files it is searched in are checked against the database before any record is read.
INSTANTIATE_TEST_SUITE_P(
    StatementsParseWhenRead, HostileSessionsTest,
    ::testing::Values(
        Row{"words after a statement",
            {"crude-rates.vi", "Subset+", "2 (Secondary)", "{main.Cause of Death}=9 garbage"},
            1,
            "Invalid File - \"Line1\" in section [Subset1] is not a selection statement (Invalid token; this portion "
            "of string \"garbage\" unparsed): \"{main.Cause of Death}=9 garbage\""},
        Row{"a value after a statement",
            {"frequency.vf", "Subset+", "2 (Secondary)", "{main.Cause of Death}=9 9"},
            1,
            "is not a selection statement (Invalid token; this portion of string \"9\" unparsed): "
            "\"{main.Cause of Death}=9 9\""},
        Row{"a parenthesis closed that was never opened",
            {"crude-rates.vi", "Subset+", "3 (Age)", "{main.Age at Diagnosis}=50-54 )"},
            1,
            "is not a selection statement (Parse error : Final reduction, but unexpended input)"},
        Row{"a conjunction at the end",
            {"frequency.vf", "Subset+", "2 (Secondary)", "{main.Cause of Death}=9 AND"},
            1,
            "\"Line1\" in section [Subset1] is not a selection statement (Unexpected end of search statement)"},
        Row{"a dangling Or",
            {"case-listing.vl", "Subset+", "5 (CaseList)", "{main.Sex}=1 Or"},
            1,
            "is not a selection statement (Unexpected end of search statement): \"{main.Sex}=1 Or\""},
        Row{"two simple searches without a conjunction",
            {"frequency.vf", "Subset+", "2 (Secondary)", "{main.Cause of Death}=9 {main.Sex}=1"},
            1,
            "is not a selection statement (Simple searches must be connected with AND or OR)"},
        Row{"a parenthesis left open",
            {"mpsir.vm", "Subset+", "11 (MPSIR)", "(({main.Sex}=1)"},
            1,
            "\"Line1\" in section [Subset1] is not a selection statement (Mismatched parentheses): "
            "\"(({main.Sex}=1)\""},
        Row{"a value that is not a code of a number field",
            {"frequency.vf", "Subset+", "2 (Secondary)", "{main.Sex}=abc"},
            1,
            "Invalid File - \"Line1\" in section [Subset1] is not a selection statement on the fields of the case "
            "files (\"abc\" is not a valid short): \"{main.Sex}=abc\""},
        Row{"words after the period analysis's years",
            {"survival-period.vs", "Subset2", "Line1", "{main.Year of Diagnosis}=216-220 garbage"},
            1,
            "Invalid File - \"Line1\" in section [Subset2] is not a selection statement (Invalid token; this portion "
            "of string \"garbage\" unparsed): \"{main.Year of Diagnosis}=216-220 garbage\""},
        Row{"words after a prevalence selection, which the run composes into a statement of its own",
            {"prevalence.vp", "Subset+", "1 (Primary)", "{main.Sex}=1 garbage"},
            1,
            "Invalid File - \"Line1\" in section [Subset1] is not a selection statement (Invalid token; this portion "
            "of string \"garbage\" unparsed): \"{main.Sex}=1 garbage\""},
        Row{"words after the unknown cause of death, which relative survival does not use",
            {"survival-relative.vs", "Subset1", "Line1", "{main.Cause of Death}=9 garbage"},
            1,
            "Invalid File - \"Line1\" in section [Subset1] is not a selection statement (Invalid token"},
        // The Data page stores the database's selection of the unknown causes in place of the session's.
        Row{"a value of the unused unknown cause of death that is no code",
            {"survival-listing.vs", "Subset1", "Line1", "{main.Cause of Death}=x"},
            0,
            ""},
        Row{"a population-and-case selection on a field the population files lack",
            {"crude-rates.vi", "Subset+", "1 (Primary)", "{main.Cause of Death}=9"},
            1,
            "Invalid File - \"Line1\" in section [Subset1] is not a selection statement on the fields of the "
            "population files (the files have no field \"Cause of Death\"): \"{main.Cause of Death}=9\""},
        Row{"a population-and-case selection on a field of the linked patients' file, which the population pass does "
            "not relate to the patients (it ended \"ERROR:  Invalid search\")",
            {"crude-rates.vi", "Subset+", "1 (Primary)", "{link.Marital Status}=1"},
            1,
            "Invalid File - \"Line1\" in section [Subset1] is not a selection statement on the fields of the "
            "population files (the files have no field \"Marital Status\"): \"{link.Marital Status}=1\""},
        Row{"the same in a prevalence session (it ended \"Patient ID\")",
            {"prevalence.vp", "Subset+", "1 (Primary)", "{link.Marital Status}=1"},
            1,
            "Invalid File - \"Line1\" in section [Subset1] is not a selection statement on the fields of the "
            "population files (the files have no field \"Marital Status\"): \"{link.Marital Status}=1\""},
        // The Selection page reads the case files where no summary set holds the field of a standard selection.
        Row{"summary files that lack the field of a standard selection",
            {"crude-rates.vi", "Flags", "Use Summary Files", "1"},
            0,
            ""},
        Row{"a selection that selects every case",
            {"case-listing.vl", "Subset+", "5 (CaseList)", "{main.Sex}=1-2"},
            0,
            ""}));

// The standard selections a session reads are the database's, which the session takes from it at every store (a
// saved session's own are not read); one the session does not read runs whatever it holds. The count pass of a rate
// or frequency session reads each variable's field from the case files, the population files or the summary files: a
// field they lack is refused before any table is sized (a frequency by Patient ID from the summary files took 665 MB,
// then ended "ERROR:  Field not found").
INSTANTIATE_TEST_SUITE_P(
    FieldsTheRunReads, HostileSessionsTest,
    ::testing::Values(
        Row{"a standard selection the session does not read",
            {"frequency.vf", "SpecialStrings", "Sex Selection Var~60", "Sex~83935328"},
            0,
            ""},
        Row{"a field of the linked patient file, which the population files lack",
            {"crude-rates.vi", "Var2", "BaseName", "Marital Status"},
            1,
            "Invalid File - \"Type\" in section [Var2] is not 0 (Not Special): a variable of its type is counted in "
            "the population files too, which lack its field \"Marital Status\": \"0 (Not Special)\""}));

// A subset is applied by the kind it is read into, or refused as one that kind cannot hold: the case listing, MP-SIR
// and the survival kinds read a population-and-case selection and ignored it; each kind holds one subset of a type.
INSTANTIATE_TEST_SUITE_P(
    SubsetsOfTheKind, HostileSessionsTest,
    ::testing::Values(
        Row{"a case listing's population-and-case selection",
            {"case-listing.vl", "Subset+", "1 (Primary)", "{main.Sex}=9"},
            1,
            "Invalid File - \"Type\" in section [Subset1] is not a subset type of Case Listing sessions (5 (CaseList), "
            "9 (Person Specific), 6 (Std Primary), 7 (Std Secondary), 8 (Std Age)): \"1 (Primary)\""},
        Row{"an MP-SIR session's population-and-case selection",
            {"mpsir.vm", "Subset+", "1 (Primary)", "{main.Sex}=9"},
            1,
            "Invalid File - \"Type\" in section [Subset1] is not a subset type of MP-SIR sessions (11 (MPSIR), 12 "
            "(SIRExit), 6 (Std Primary), 7 (Std Secondary), 8 (Std Age)): \"1 (Primary)\""},
        Row{"relative survival's population-and-case selection",
            {"survival-relative.vs", "Subset+", "1 (Primary)", "{main.Sex}=9"},
            1,
            "Invalid File - \"Type\" in section [Subset2] is not a subset type of Survival sessions (4 (Survival), 10 "
            "(Unknown COD), 14 (), 6 (Std Primary), 7 (Std Secondary), 8 (Std Age)): \"1 (Primary)\""},
        Row{"a survival listing's population-and-case selection",
            {"survival-listing.vs", "Subset+", "1 (Primary)", "{main.Sex}=9"},
            1,
            "Invalid File - \"Type\" in section [Subset2] is not a subset type of Survival sessions"},
        Row{"a period analysis's population-and-case selection",
            {"survival-period.vs", "Subset+", "1 (Primary)", "{main.Sex}=9"},
            1,
            "Invalid File - \"Type\" in section [Subset3] is not a subset type of Survival sessions"},
        Row{"a frequency's case-listing selection",
            {"frequency.vf", "Subset+", "5 (CaseList)", "{main.Sex}=9"},
            1,
            "Invalid File - \"Type\" in section [Subset1] is not a subset type of Frequency sessions (2 (Secondary), 9 "
            "(Person Specific), 6 (Std Primary), 7 (Std Secondary), 8 (Std Age)): \"5 (CaseList)\""},
        Row{"a rate session's person selection",
            {"crude-rates.vi", "Subset+", "9 (Person Specific)", "{main.Sex}=9"},
            1,
            "Invalid File - \"Type\" in section [Subset1] is not a subset type of Rate sessions"},
        Row{"a second unknown cause of death, of which the run reads the first",
            {"survival-relative.vs", "Subset+", "10 (Unknown COD)", "{main.Cause of Death}=1"},
            1,
            "Invalid File - \"Type\" in section [Subset2] is not a subset type of its own (section [Subset1] holds "
            "it): \"10 (Unknown COD)\""}));

}  // namespace
