// run-session on sample sessions with one value out of range, in the text form and in the binary record: a value
// that no dialog stores (the readers refuse it with the key's rule), or one that the kind's session dialog's
// pre-run checks would refuse (also one it offers only from the lists of the sample's database: a table, a year, a
// standard population). The run ends at once with status 1 and the reason, before any record is read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/special_strings.h"
#include "library/io/qm_io.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/support/io_test_support.h"

namespace {

using io_test::ReadAll;
using io_test::TempDir;
using io_test::WriteAll;

// Has no trailing slash, so users add "/" themselves; it is a std::string so that this
// concatenation works.
const std::string kSamples = ORBALUX_SAMPLES;
// The constants from here to kLevels are wording, not limits the test computes with: the test
// looks for them word for word after "is not ", so a reworded rule in the readers has to be
// reworded here too.
constexpr const char* kMonths = "a whole number from 1 to 12";
constexpr const char* kYears = "a whole number from 1801 to 2050";
constexpr const char* kFourDigits = "a whole number from 0 to 9999";
constexpr const char* kDecimalPlaces = "a whole number from 0 to 9";
constexpr const char* kNotNegative = "a whole number from 0 to 32767";
constexpr const char* kPercentages = "a number from 0 to 100";
constexpr const char* kLevels = "a number above 0 and below 100";
// The record's parameters follow its signature and its version.
constexpr std::streamoff kFirstParameter = 8;

// One value changed in a sample: the key of the Flags section, or "Interval" (the special intervals) or the special
// string of the period estimate years; its text, and the message the run gives in both forms. A value that the
// key's rule does not allow is refused by both readers with the rule (rule set: the message is that rule).
struct OutOfRange {
  // The file name of the binary record; the text form is the same name with ".txt" added.
  const char* sample;
  // Has to be spelled exactly as it stands before "=" in the text form, including a suffix such as
  // "~62", because TextForm searches for it literally.
  const char* key;
  // Goes into the text form as it stands, but for a parameter of the Flags section BinaryForm
  // turns it into a double, so such a row needs text that strtod reads as a number.
  const char* text;
  // A part of the error output is enough. The row keeps only the pointer, so the text has to
  // outlive the tests, as literals do.
  const char* message;
  // When set, the test puts the quoted key and "in section [Flags] is not " before the message, so
  // it fits only keys of that section; other rows spell out their own sentence.
  bool rule = false;
};

// GoogleTest finds this by argument-dependent lookup and names a failing row by it; without it the
// struct would be printed as raw bytes.
void PrintTo(const OutOfRange& change, std::ostream* out) {
  *out << change.sample << " " << change.key << "=" << change.text;
}

// The sample's text with the first line of the key given the new text.
std::string TextForm(const OutOfRange& change, const TempDir& folder) {
  std::string text = ReadAll(kSamples + "/" + change.sample + ".txt");
  // The leading line break ties the match to the start of a line: "Interval=" alone would also
  // match inside "Z-test Interval=".
  const std::string key = std::string("\n") + change.key + "=";
  const size_t line = text.find(key);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns a
  // string.
  EXPECT_NE(line, std::string::npos) << change.key;
  // Stops at either line-end character, so the file's own line ending stays as it was.
  const size_t end = text.find_first_of("\r\n", line + key.size());
  // Only the old value is replaced. With the match at 100 and "\nInterval=" 10 characters long,
  // the value starts at 110; if it ends at 113, 3 characters go. An empty old value gives length
  // 0, a plain insertion.
  text.replace(line + key.size(), end - line - key.size(), change.text);
  // Differs from BinaryForm's file name because both files lie in the same folder at once.
  const std::string path = folder.Path("session.txt");
  WriteAll(path, text);
  return path;
}

// The sample's binary record with the change; a parameter's value is written into the record's bytes, where the
// session's own writer would refuse it.
std::string BinaryForm(const OutOfRange& change, const TempDir& folder) {
  TSession session;
  {
    // The block ends the stream's life as soon as the sample is read, before the changed record is
    // written.
    QmIO stream((kSamples + "/" + change.sample).c_str(), QM_IO_READ);
    session.Read(stream);
  }
  // Stays -1 when the key is no parameter of this session kind, which sends the change through a
  // setter of the session instead of into the file's bytes.
  int32_t parameter = -1;
  for (const auto& key : session_text::KindParameterKeys(session.GetSessionType())) {
    parameter = std::strcmp(key.key, change.key) == 0 ? key.index : parameter;
  }
  // Compares the whole key, so "Z-test Interval" and "Confidence Interval" are not caught here and
  // take the parameter route.
  if (std::strcmp(change.key, "Interval") == 0) {
    session.SetInterval(change.text);
  } else if (parameter < 0) {
    // Any key that is neither a parameter of the kind nor "Interval" ends up here, whatever its
    // name, so a row for another special string needs a branch of its own.
    session.SetSpecialString(special_strings::kPeriodSurvivalEstimateYears, change.text);
  }
  const std::string path = folder.Path("session.bin");
  // For a parameter the record is written with the sample's own value first, and the bytes are
  // overwritten afterwards.
  EXPECT_TRUE(session.WriteFile(path.c_str()));
  if (parameter >= 0) {
    const double value = std::strtod(change.text, nullptr);
    // Opening with in and out together keeps the existing record; out alone would empty it. The
    // stream closes at the end of this block, so the bytes are in the file before the path is
    // handed to the program.
    std::fstream record(path, std::ios::in | std::ios::out | std::ios::binary);
    // Parameters lie one after another as 8-byte doubles, so index 5 starts at 8 + 8 * 5 = 48. The
    // write replaces exactly one of them and leaves the record's length unchanged.
    record.seekp(kFirstParameter + static_cast<std::streamoff>(sizeof(double)) * parameter);
    record.write(reinterpret_cast<const char*>(&value), sizeof value);
  }
  return path;
}

// Empty on purpose: it only carries the row type, as the sessions are run in a separate program.
class RunSessionValuesTest : public ::testing::TestWithParam<OutOfRange> {};

TEST_P(RunSessionValuesTest, RefusesTheValueInBothForms) {
  const OutOfRange& change = GetParam();
  const TempDir folder;
  // Both files are made before the first run, since the list is built in full before the loop
  // starts.
  for (const std::string& session : {TextForm(change, folder), BinaryForm(change, folder)}) {
    const run_session_test::ProgramRun run =
        run_session_test::RunProgram(RUN_SESSION_PROGRAM, {session}, folder.Path());
    EXPECT_EQ(run.status, 1) << session;
    // For "Study Cut-off Month" with kMonths this gives: "Study Cut-off Month" in section [Flags]
    // is not a whole number from 1 to 12.
    const std::string message = change.rule
                                    ? std::string("\"") + change.key + "\" in section [Flags] is not " + change.message
                                    : change.message;
    // Searches instead of comparing, as the program may print text around the message and many
    // rows leave out the quoted value.
    EXPECT_NE(run.errors.find(message), std::string::npos) << session << "\n" << run.errors;
    // Nothing on standard output shows that no part of a result was printed before the refusal.
    EXPECT_EQ(run.output, "") << session;
  }
}

// 10^308 in the text form's decimals.
const std::string kHuge = "1" + std::string(308, '0') + ".000000";

// Several values exceed 16 bits by a small amount: 65546 is 65536 + 10 and would pass as 10 if cut
// to 16 bits before the check. The years show two stages: 1800 fails the key's range from 1801 to
// 2050, while 1850 and 2050 lie inside it and fail only against the database's 1992 to 2021. The
// confidence level is tried at 0 and 100 because both ends are excluded.
INSTANTIATE_TEST_SUITE_P(
    Survival, RunSessionValuesTest,
    ::testing::Values(
        OutOfRange{"survival-relative.vs", "Number of Intervals", "65546", kFourDigits, true},
        OutOfRange{"survival-relative.vs", "Number of Intervals", "1000000", kFourDigits, true},
        OutOfRange{"survival-relative.vs", "Months per Interval", "0", "a whole number from 1 to 9999", true},
        OutOfRange{"survival-relative.vs", "Number of Intervals", "30000", kFourDigits, true},
        OutOfRange{"survival-relative.vs", "Z-test Interval", "65540", kFourDigits, true},
        OutOfRange{"survival-relative.vs", "Num Decimal Places", "65536", kDecimalPlaces, true},
        OutOfRange{"survival-period.vs", "Period Interval Years", "65539", kFourDigits, true},
        OutOfRange{"survival-relative.vs", "Study Cut-off Month", "0", kMonths, true},
        OutOfRange{"survival-relative.vs", "Study Cut-off Month", "13", kMonths, true},
        OutOfRange{"survival-relative.vs", "Study Cut-off Year", "1800", kYears, true},
        OutOfRange{"survival-relative.vs", "Month Lost to Follow-up", "99", kMonths, true},
        OutOfRange{"survival-relative.vs", "Year Lost to Follow-up", "-5", kYears, true},
        OutOfRange{"survival-relative.vs", "Confidence Interval Level", "-1.000000", kLevels, true},
        OutOfRange{"survival-relative.vs", "Confidence Interval Level", "0.000000", kLevels, true},
        OutOfRange{"survival-relative.vs", "Confidence Interval Level", "100.000000", kLevels, true},
        OutOfRange{"survival-relative.vs", "Confidence Interval Level", kHuge.c_str(), kLevels, true},
        OutOfRange{"survival-relative.vs", "Interval", "3-",
                   "\"Interval\" in section [Session] is not whole numbers from 1 on and rising ranges such as "
                   "\"1-5,8\": \"3-\""},
        OutOfRange{"survival-relative.vs", "Interval", "1,,3", "\"Interval\" in section [Session] is not"},
        OutOfRange{"survival-relative.vs", "Rate Table ID", "0",
                   "the ID of an expected-rate table, which the statistic \"Relative Survival\" needs", true},
        OutOfRange{"survival-relative.vs", "Rate Table ID", "-1", "a whole number from 0 to 2147483647", true},
        OutOfRange{"survival-relative.vs", "Rate Table ID", "999",
                   "the ID of an expected-rate table of the catalogue: \"999\"", true},
        OutOfRange{"survival-relative.vs", "Study Cut-off Year", "1850",
                   "a year the database's Year of Last Contact holds, 1992 to 2021: \"1850\"", true},
        OutOfRange{"survival-relative.vs", "Year Lost to Follow-up", "2050",
                   "a year the database's Year of Last Contact holds, 1992 to 2021: \"2050\"", true},
        // The checks before a run refuse these first, in the words of the program's boxes and naming the keys.
        OutOfRange{"survival-period.vs", "Period Survival Estimate Years~62", "2021-1990",
                   "Invalid value for Period Survival Estimate Years. The valid range of years is for the specified "
                   "database and intervals is 1996-2020. (\"Period Survival Estimate Years~62\" in section "
                   "[SpecialStrings];"},
        OutOfRange{"survival-period.vs", "Period Survival Estimate Years~62", "",
                   "Period Estimate Year(s) not specified. Period Estimate Year is required for Period Survival "
                   "analysis. (\"Period Survival Estimate Years~62\" in section [SpecialStrings])"},
        OutOfRange{"survival-period.vs", "Period Maximum Cohort Years", "3000",
                   "(the current settings would require 3000 years of data). The maximum number of years of data for "
                   "the specified period year in the selected database is 29. (\"Period Maximum Cohort Years\" in "
                   "section [Flags];"}));

// Month 3 passes the range from 1 to 12 and is refused only because a prevalence date is January 1
// or July 1; 65537 is 65536 + 1, which would pass as January if cut to 16 bits.
INSTANTIATE_TEST_SUITE_P(
    Prevalence, RunSessionValuesTest,
    ::testing::Values(OutOfRange{"prevalence.vp", "Month of Prevalence", "65537", kMonths, true},
                      OutOfRange{"prevalence.vp", "Duration Years", "65541", "a whole number from 1 to 999", true},
                      OutOfRange{"prevalence.vp", "Year of Prevalence", "67557", kYears, true},
                      OutOfRange{"prevalence.vp", "Year of Prevalence", "-1", kYears, true},
                      OutOfRange{"prevalence.vp", "Year of Prevalence", "2099", kYears, true},
                      OutOfRange{"prevalence.vp", "Year of Prevalence", "1850",
                                 "a year the database offers, 1993 to 2021: \"1850\"", true},
                      OutOfRange{"prevalence.vp", "Std Population Year", "1234",
                                 "the number of one of the database's standard populations: \"1234\"", true},
                      OutOfRange{"prevalence.vp", "Month of Prevalence", "3",
                                 "1 or 7 (the prevalence date is January 1 or July 1): \"3\"", true},
                      OutOfRange{"prevalence.vp", "Duration Years", "0", "a whole number from 1 to 999", true},
                      OutOfRange{"prevalence.vp", "Interval Years", "-1", "a whole number from 0 to 1", true},
                      OutOfRange{"prevalence.vp", "Intervals to Totals", "-1", "a whole number from 0 to 1", true},
                      OutOfRange{"prevalence.vp", "Confidence Limit", "-1.000000", kLevels, true},
                      OutOfRange{"prevalence.vp", "Confidence Limit", "200.000000", kLevels, true},
                      OutOfRange{"prevalence.vp", "Confidence Limit", "0.000000", kLevels, true}));

// The confidence interval here allows 0 and 100 themselves, unlike the survival and prevalence
// levels, so the rows use -1 and 100.5 to step outside.
INSTANTIATE_TEST_SUITE_P(
    MpSir, RunSessionValuesTest,
    ::testing::Values(OutOfRange{"mpsir.vm", "Month of Study Start", "65549", kMonths, true},
                      OutOfRange{"mpsir.vm", "Year of Study Cut-off", "67557", kYears, true},
                      OutOfRange{"mpsir.vm", "Default Decimal Places", "65538", kDecimalPlaces, true},
                      OutOfRange{"mpsir.vm", "Month of Study Start", "13", kMonths, true},
                      OutOfRange{"mpsir.vm", "Year of Study Start", "2099", kYears, true},
                      OutOfRange{"mpsir.vm", "Year of Study Cut-off", "1800", kYears, true},
                      OutOfRange{"mpsir.vm", "Year of Study Start", "2030",
                                 "a year the database offers, 1992 to 2021: \"2030\"", true},
                      OutOfRange{"mpsir.vm", "Year of Study Cut-off", "1850",
                                 "a year the database offers, 1992 to 2021: \"1850\"", true},
                      OutOfRange{"mpsir.vm", "Latency Exclusion Months", "-5", "a whole number from 0 to 999", true},
                      OutOfRange{"mpsir.vm", "Confidence Interval", "-1.000000", kPercentages, true},
                      OutOfRange{"mpsir.vm", "Confidence Interval", "100.500000", kPercentages, true},
                      OutOfRange{"mpsir.vm", "Rate Table ID", "999",
                                 "the ID of a referent-rate table of the catalogue: \"999\"", true}));

// 65621 is 65536 + 85, a plausible age if cut to 16 bits, and is refused for exceeding 32767.
INSTANTIATE_TEST_SUITE_P(
    Rate, RunSessionValuesTest,
    ::testing::Values(OutOfRange{"crude-rates.vi", "Maximum Age Value", "65621", kNotNegative, true},
                      OutOfRange{"crude-rates.vi", "Default Decimal Places", "65538", kDecimalPlaces, true}));

}  // namespace
