// The survival set-up, the special intervals, the expected-rate table and the exclusion report, on small sessions and
// on a generated registry database.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_exp_rates.h"
#include "engine/survival/surv_sp_int.h"
#include "library/core/qm_exception.h"
#include "tests/engine/survival/survival_test_support.h"

namespace {

using survival_test::MessageOf;

// Pins down what a survival session accepts and produces before its results are used: special
// intervals, set-up refusals, job step counts, expected rates and the exclusion report. One
// generated registry is built for the whole suite and deleted after it, and Session points a new
// TSession at its folder. The tests change parameters and special strings on sessions of their
// own, then build a SurvCalc, SurvSpInt or SurvExpRates from them. Refusals arrive as exceptions,
// whose texts MessageOf hands back for an exact comparison, so rewording a message in the engine
// breaks these tests.
class SurvivalSetupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { registry_ = new survival_test::GeneratedRegistry(300, 3); }
  static void TearDownTestSuite() { delete registry_; }
  static TSession Session(const survival_test::SessionSettings& settings) {
    return survival_test::MakeSurvivalSession(registry_->Folder(), settings);
  }

  static survival_test::GeneratedRegistry* registry_;
};

survival_test::GeneratedRegistry* SurvivalSetupTest::registry_ = nullptr;

// Labels and coverage of the special intervals: years with 12-month intervals, months otherwise, the period method's
// years read as months.
TEST_F(SurvivalSetupTest, SpecialIntervalLabelsAndRanges) {
  // Both vectors hold one entry per range in text, in the order of the text; the loop below reads
  // entry k - 1 for special interval k.
  struct Case {
    int32_t months;
    bool period;
    const char* text;
    std::vector<std::string> labels;
    std::vector<std::pair<int16_t, int16_t>> bounds;
  };
  // In the second case 3-5 starts after two 6-month intervals and ends with the fifth, hence
  // months 12 to 30. In the period case the ranges count years while the intervals are months:
  // year 2 starts at interval (2 - 1) x 12 + 1 = 13 and year 5 ends at 60.
  const Case cases[] = {
      {12, false, "1-5,3-5", {"< 5 yr (spec int)", "2-<5 yr (cond)"}, {{1, 5}, {3, 5}}},
      {6, false, "1-5,3-5", {"< 30 mo (spec int)", "12-<30 mo (cond)"}, {{1, 5}, {3, 5}}},
      {1, true, "1-5,2-5", {"< 60 mo (spec int)", "12-<60 mo (cond)"}, {{1, 60}, {13, 60}}},
  };
  for (const Case& c : cases) {
    TSession session(statistic_codes::kObservedSurvival);
    session.SetParameter(survival_parameters::kMonthsPerInterval, c.months);
    session.SetParameter(survival_parameters::kPeriodMethod, c.period ? 1 : 0);
    // Five years of one-month intervals need 60; with only 10, the period ranges, which reach
    // month 60, would end past the intervals and be refused.
    const auto intervals = static_cast<int16_t>(c.period ? 60 : 10);
    const SurvSpInt spInt(&session, c.text, intervals);
    ASSERT_EQ(spInt.GetNumSpInts(), 2) << c.text;
    // Special intervals are numbered from 1, not 0.
    for (int16_t k = 1; k <= 2; ++k) {
      EXPECT_EQ(spInt.GetRowLabel(k), c.labels[static_cast<size_t>(k - 1)]);
      EXPECT_EQ(spInt.GetSpIntLow(k), c.bounds[static_cast<size_t>(k - 1)].first);
      EXPECT_EQ(spInt.GetSpIntHigh(k), c.bounds[static_cast<size_t>(k - 1)].second);
    }
  }
  TSession session(statistic_codes::kRelativeSurvival);
  session.SetParameter(survival_parameters::kMonthsPerInterval, 12);
  session.SetParameter(survival_parameters::kHeterogeneity, 1);
  // The ranges 1-3 and 2-4 overlap in intervals 2 and 3, yet these are counted once for each
  // range: 3 + 3 = 6 expanded intervals.
  const SurvSpInt hakulinen(&session, "1-3,2-4", 10);
  EXPECT_EQ(hakulinen.GetNumExpanded(), 6);
  EXPECT_EQ(hakulinen.GetSpIntStart(1), 4);
  // An empty text is no error; it means a session without special intervals.
  EXPECT_EQ(SurvSpInt(&session, "", 10).GetNumSpInts(), 0);
}

// Refused at construction: a bound below 1, low above high, and (decision) a range ending past the intervals.
TEST_F(SurvivalSetupTest, InvalidSpecialIntervals) {
  TSession session(statistic_codes::kObservedSurvival);
  session.SetParameter(survival_parameters::kMonthsPerInterval, 12);
  // With 10 intervals, 0-3 starts one too low, 5-2 runs backwards and 8-11 ends one too high.
  for (const char* text : {"0-3", "5-2", "8-11"}) {
    EXPECT_EQ(MessageOf([&] { SurvSpInt(&session, text, 10); }), "Invalid Special Interval") << text;
  }
  // The range 1-3 also ends past 0 intervals, so this message shows that the interval count is
  // checked ahead of the ranges.
  EXPECT_EQ(MessageOf([&] { SurvSpInt(&session, "1-3", 0); }), "Invalid Number of Survival Intervals");
}

// Set-up refusals: the interval length (also in a case listing, whose record pass divides by it), the vital-status
// statement with two or four parts, a period estimate year that ends no contributing group.
TEST_F(SurvivalSetupTest, SetupRefusals) {
  for (const bool listing : {false, true}) {
    for (const int32_t months : {0, -6}) {
      survival_test::SessionSettings settings;
      settings.listing = listing;
      TSession session = Session(settings);
      session.SetParameter(survival_parameters::kMonthsPerInterval, months);
      const io_test::TempDir dir;
      // Construction and run stand in the same lambda, so the refusal may come from either. What
      // matters is that both the listing and the matrix path end in this text.
      EXPECT_EQ(MessageOf([&] {
                  SurvCalc calc(&session, nullptr);
                  listing ? calc.Calculate(dir.Path("out").c_str()) : calc.BuildFoundationMatrix();
                }),
                "Invalid File - \"Months per Interval\" in section [Flags] is not a whole number from 1 to 9999, which "
                "a survival session without the period method (\"Period Method\" false) needs: \"" +
                    std::to_string(months) + "\"")
          << listing << " " << months;
    }
  }
  // The first statement lacks the dead code and the second has one code too many. Construction
  // alone must refuse them, before any calculation is asked for.
  for (const char* vital : {"Vital Status~1", "Vital Status~1~2~3"}) {
    TSession session = Session({});
    session.SetSpecialString(special_strings::kVitalStatusVar, vital);
    EXPECT_EQ(MessageOf([&] { SurvCalc calc(&session, nullptr); }),
              std::string("Invalid File - \"Vital Status Var~12\" in section [SpecialStrings] is not a field, \"~\", "
                          "the alive code, \"~\" and the dead code such as \"Vital Status~1~4\": \"") +
                  vital + "\"");
  }
  TSession period = Session({});
  period.SetParameter(survival_parameters::kPeriodMethod, 1);
  period.SetParameter(survival_parameters::kPeriodMaxYears, 5);
  period.SetParameter(survival_parameters::kPeriodIntervalYears, 4);
  // The only grouping added below is labelled 2000-2003 and so ends in 2003; the estimate year
  // 2004 matches no grouping's last year.
  period.SetSpecialString(special_strings::kPeriodSurvivalEstimateYears, "2004");
  TSessionVar contributing("Year of Diagnosis", TSessionVar::kNotApplicable, 255, TSessionVar::kNotSpecial);
  contributing.SetName("Contributing Life Page Years (Calc)");
  contributing.SetOrigin(TSessionVar::kCalculated);
  // The label carries calendar years and the second argument their codes, 2000 being 200. The
  // estimate year is matched against the label.
  contributing.AddFormat("2000-2003", "200-203", nullptr);
  period.AddVariable(contributing);
  EXPECT_EQ(MessageOf([&] { SurvCalc calc(&period, nullptr); }),
            "Invalid File - \"Period Survival Estimate Years~62\" in section [SpecialStrings] is not years each of "
            "which ends the label of a grouping of \"Contributing Life Page Years (Calc)\" (section [Var2]): \"2004\"");
  // A label that does not read as years, met before the grouping the estimate year ends.
  period.GetVariable("Contributing Life Page Years (Calc)")->AddFormat("Recent", "204", nullptr);
  // The added grouping is the second one, hence Label2 in the text. The estimate year still ends
  // no readable grouping, but the unreadable label is reported instead of the year.
  EXPECT_EQ(MessageOf([&] { SurvCalc calc(&period, nullptr); }),
            "Invalid File - \"Label2\" in section [Var2] is not a diagnosis year or a range of them such as "
            "\"2016-2020\", the years of the grouping: \"Recent\"");
}

// The job steps: 9 + files x per-file steps + files + 4 + 1 for an observed session with two standard selections.
TEST_F(SurvivalSetupTest, JobSteps) {
  survival_test::SessionSettings settings;
  // Two bits are set, 0x08 and 0x10, and each counts as one selection.
  settings.standardSelections = 0x18;
  TSession session = Session(settings);
  SurvCalc calc(&session, nullptr);
  EXPECT_EQ(calc.GetNumStdSelections(), 2);
  EXPECT_EQ(calc.CalcNumJobSteps(false), 4);
  // The registry has two files, so the sum is 9 + 8 + 2 + 4 + 1 = 24.
  EXPECT_EQ(calc.GetProgress().GetNumSteps(), 9 + 2 * (2 + 2) + 2 + 4 + 1);
  settings.statistic = statistic_codes::kRelativeSurvival;
  // Four bits are set: 0x200, 0x08, 0x80 and 0x40. The expected count below is therefore 4.
  settings.standardSelections = 0x208 | 0xC0;
  const TSession relativeSession = Session(settings);
  SurvCalc relative(&relativeSession, nullptr);
  EXPECT_EQ(relative.GetNumStdSelections(), 1 + 2 + 1);
  EXPECT_EQ(relative.CalcNumJobSteps(false), 5);
}

// The generated expected-rate table: 34 year codes, ages to 110; a year statement listing 0-10 and 20 too gives
// the nearest listed year (15 to 10, 16 to 20), as 0 and 4 do (2 to 0, 3 to 4); monthly rates are twelfth roots;
// an offset outside the table is refused, below it as past it.
TEST_F(SurvivalSetupTest, ExpectedRateTable) {
  survival_test::SessionSettings relative;
  relative.statistic = statistic_codes::kRelativeSurvival;
  TSession session = Session(relative);
  const SurvExpRates annual(&session);
  // The codes run from 190 to 223, which makes 34. Ages start at 0, so a maximum of 110 means 111
  // ages.
  EXPECT_EQ(annual.GetNumYearGroups(), 34);
  EXPECT_EQ(annual.GetMaxAge(), 110);
  EXPECT_EQ(annual.GetNumRates(), 34 * 111 * 3 * 4);
  // The year varies fastest in the table, then the age, then the last value here, then the third.
  // A step of the last value skips 34 x 111 = 3774 rates and a step of the third skips four times
  // that, so the base is 15096 + 7548 = 22644. The two leading zeros add nothing.
  const int32_t values[] = {0, 0, 1, 2};
  const int32_t base = annual.GetBaseOffset(values, 2);
  EXPECT_EQ(base, 1 * 34 * 111 * 4 + 2 * 34 * 111);
  // An age step skips one rate per year code, so age 60 adds 60 x 34 = 2040. Code 200 is the
  // eleventh listed and adds 10, which gives offset 24694.
  const double rate = annual.GetRate(base + 60 * 34 + annual.GetYearOffset(200));
  EXPECT_GT(rate, 0.9);
  EXPECT_LE(rate, 1.0);
  // Interval lengths other than 12 months switch the table to monthly rates. The root is the
  // twelfth, not the square root for half a year: the rates are per month, whatever the interval
  // length.
  session.SetParameter(survival_parameters::kMonthsPerInterval, 6);
  const SurvExpRates monthly(&session);
  EXPECT_DOUBLE_EQ(monthly.GetRate(base + 60 * 34 + monthly.GetYearOffset(200)), std::pow(rate, 1.0 / 12.0));
  EXPECT_EQ(MessageOf([&] { annual.GetRate(-1); }),
            "Expected rate table array index out of bounds. Offset = -1. Please contact Technical Support.");
  // The table has 34 x 111 x 3 x 4 = 45288 entries, so the last valid offset is 45287 and the
  // count itself is the first one past the end.
  EXPECT_EQ(MessageOf([&] { annual.GetRate(annual.GetNumRates()); }),
            "Expected rate table array index out of bounds. Offset = 45288. Please contact Technical Support.");
  // Offsets follow the order of the statement: codes 0 to 10 take 0 to 10, code 20 takes 11 and
  // 190 to 223 take 12 to 45.
  session.SetSpecialString(special_strings::kYearVar, "Expected Rate Year~0-10,20,190-223");
  const SurvExpRates grouped(&session);
  EXPECT_EQ(grouped.GetNumYearGroups(), 12 + 34);
  // Code 15 lies 5 away from both 10 and 20, and a tie goes to the lower year.
  EXPECT_EQ(grouped.GetYearOffset(15), 10);
  EXPECT_EQ(grouped.GetYearOffset(16), 11);
  // A code past the last listed one falls back to that one, here 223 at offset 45.
  EXPECT_EQ(grouped.GetYearOffset(255), 45);
  // Sex 0 is in no record: the combination fails only when looked up, naming the file and the missing record.
  EXPECT_EQ(MessageOf([&] { annual.GetRate(5); }),
            "No expected rate value found in table for offset = 5. Please contact Technical Support. The expected "
            "rate table \"" +
                std::string(session.GetFileName(TVellFile::kRate, 0)) +
                "\" (22644 records) has no record for Expected Rate Year 195, Age at Diagnosis 0, Sex 0, Race 0: the "
                "file is cut short or lacks that combination.");
  session.SetSpecialString(special_strings::kYearVar, "Expected Rate Year~0,4,190-223");
  const SurvExpRates pair(&session);
  EXPECT_EQ(pair.GetYearOffset(2), 0);
  EXPECT_EQ(pair.GetYearOffset(3), 1);
  // A statement that does not read, or that leaves out a value the table holds, is refused naming its key.
  const auto refusal = [](const char* key, const char* reason, const char* text) {
    return "Invalid File - \"" + std::string(key) +
           "\" in section [SpecialStrings] is not a field of the expected-rate table, \"~\" and rising ranges of "
           "its codes (" +
           reason + "): \"" + text + "\"";
  };
  // The first statement is well formed and fails only against the records of the table; the other
  // three are wrong in themselves.
  for (const auto& [text, reason] :
       {std::pair{"Expected Rate Year~190-222", "the table holds the Expected Rate Year 223, which they leave out"},
        std::pair{"Expected Rate Year~190-256", "a year code lies outside 0 to 255"},
        std::pair{"Expected Rate Year~190-223~1", "the year codes follow the field after one \"~\""},
        std::pair{"Expected Rate Year", "no codes follow the field"}}) {
    session.SetSpecialString(special_strings::kYearVar, text);
    EXPECT_EQ(MessageOf([&] { SurvExpRates refused(&session); }), refusal("Year Var~0", reason, text));
  }
  // The loop leaves a bad year statement behind. It has to be valid again here, or the year could
  // be refused in place of the age statement under test.
  session.SetSpecialString(special_strings::kYearVar, "Expected Rate Year~190-223");
  session.SetSpecialString(special_strings::kAgeVar, "Age at Diagnosis~ ~0");
  EXPECT_EQ(MessageOf([&] { SurvExpRates refused(&session); }),
            refusal("Age Var~1", "the codes after the field are blank", "Age at Diagnosis~ ~0"));
}

// The "Case Exclusion Counts" report: its heading, a line per statement with the counts padded to 10 characters,
// a label without blanks broken after every 61st character with 31 blanks in front of each further line.
TEST_F(SurvivalSetupTest, ExclusionReport) {
  survival_test::SessionSettings settings;
  settings.standardSelections = 0x08 | 0x200;
  TSession session = Session(settings);
  // 130 characters break into lines of 61, 61 and 8, which the expected text spells out below.
  const std::string label(130, 'L');
  session.AddSubset("{main.Year of Diagnosis}=190-250", label.c_str(), TSubset::kSurvival);
  SurvCalc calc(&session, nullptr);
  // The statement counts are read only after this build. It is an assertion, not an expectation,
  // because the lines below index into the result.
  ASSERT_EQ(calc.BuildFoundationMatrix(), TCalc::kNoError);
  const SurvStmts& stmts = calc.GetStmts();
  ASSERT_EQ(stmts.GetNumLines(), 2 + 4);
  EXPECT_STREQ(stmts.GetStmtLine(1).GetLabel(), "Exclude second or later primaries");
  // Writes 1234 as five blanks and "1,234". One comma is inserted at most, so the helper suits
  // counts below a million.
  const auto padded = [](int32_t n) {
    std::string text = std::to_string(n);
    if (n >= 1000) {
      text.insert(text.size() - 3, ",");
    }
    return std::string(10 - text.size(), ' ') + text;
  };
  const int32_t total = stmts.GetTotal();
  const int32_t user = stmts.GetStmtLine(0).GetCount();
  const int32_t primaries = stmts.GetStmtLine(1).GetCount();
  int32_t selected = primaries;
  // The total stands in running text and loses its padding. Further label lines start under the
  // Statement column, after 3 + 10 + 4 + 10 + 4 = 31 characters.
  std::string expected = "Total number of cases read:  " + padded(total).substr(padded(total).find_first_not_of(' ')) +
                         "\r\n\r\nCase Exclusion Counts\r\n\r\n    Number        Number\r\n"
                         "    Selected      Excluded      Statement\r\n"
                         "   ----------    ----------    " +
                         std::string(42, '-') +
                         "\r\n"
                         "User-defined Exclusions/Selections:\r\n"
                         "   " +
                         padded(user) + "    " + padded(total - user) + "    " + std::string(61, 'L') + "\r\n" +
                         std::string(31, ' ') + std::string(61, 'L') + "\r\n" + std::string(31, ' ') +
                         std::string(8, 'L') + "\r\n" + "   " + padded(primaries) + "    " + padded(user - primaries) +
                         "    Exclude second or later primaries\r\nSurvival Calculation Exclusions:\r\n";
  const char* exclusions[] = {"Invalid vital status", "Calculation dates invalid", "Unknown/Missing Cause of Death",
                              "Alive with no survival time"};
  for (int32_t k = 0; k < 4; ++k) {
    // The unknown-cause line exists among the statements but is not printed for this observed
    // session. Skipping it inside the loop keeps 2 + k pointing at the right line for the last
    // exclusion.
    if (k == 2) {
      continue;
    }
    const int32_t count = stmts.GetStmtLine(2 + k).GetCount();
    selected -= count;
    expected += "   " + padded(selected) + "    " + padded(count) + "    " + exclusions[k] + "\r\n";
  }
  expected += "\r\n\r\nNumber of records for which a cohort table could not be located:  0";
  QmString report;
  calc.WriteExclCounts(report);
  EXPECT_EQ(std::string(report.GetCString()), expected);
}

}  // namespace
