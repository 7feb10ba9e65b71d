// The texts of the survival Parameters page: year codes of a format, intervals converted between months and years,
// and the period estimate years checked and consolidated.
#include "engine/survival/surv_parameter_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/formats/qm_format.h"

namespace {

TEST(SurvivalTextsTest, YearCodesSkipTheSpecialValuesOfEveryFormatType) {
  struct Case {
    char type;
    std::vector<std::pair<const char*, const char*>> lines;
    int32_t low;
    int32_t high;
  };
  const std::vector<Case> cases = {
      // The codes 173 to 205 one by one, and the unknown year 999.
      {'S', {{"173", "1973"}, {"174", "1974"}, {"205", "2005"}, {"999", "Unknown"}}, 173, 205},
      {'I', {{"173-205", "1973-2005"}, {"251-300", "Special"}}, 173, 205},
      {'U', {{"120", "1920"}, {"252", "Special"}}, 120, 120},
      {'A', {{"190", "1990"}, {"221", "2021"}, {"999", "Unknown"}}, 190, 221},
      // Only special values: nothing usable.
      {'S', {{"251", "Special"}, {"999", "Unknown"}}, 252, 0},
  };
  for (const Case& c : cases) {
    QmFormat format;
    format.SetDataType(c.type);
    for (const auto& [value, label] : c.lines) {
      format.AddLine(value, label);
    }
    const TYearCodes codes = GetYearRange(format);
    EXPECT_EQ(codes.low, c.low) << c.type << " " << c.lines.front().first;
    EXPECT_EQ(codes.high, c.high) << c.type << " " << c.lines.front().first;
    EXPECT_EQ(codes.Usable(), c.high != 0);
  }
}

TEST(SurvivalTextsTest, IntervalsConvertBetweenMonthsAndYearsOrStayWhenAValueBreaksTheRules) {
  struct Case {
    const char* special;
    const char* summary;
    bool toPeriod;
    bool converts;
    const char* specialOut;
    const char* summaryOut;
  };
  const std::vector<Case> cases = {
      {"1-12,13-24", "12,60", true, true, "1-1,2-2", "1,5"},
      {"1-24", "", true, true, "1-2", ""},
      {"", "24,36", true, true, "", "2,3"},
      {"13", "12", true, false, "", ""},    // a single month 13 ends in month 13: no whole year
      {"6", "12,60", true, false, "", ""},  // the interval 6 starts in no year's first month
      {"1-12", "18", true, false, "", ""},  // 18 months are no whole number of years
      {"x-12", "12", true, false, "", ""},
      // Back to months: a becomes 12a - 11, b 12b, c 12c.
      {"1-1,2-2", "1,5", false, true, "1-12,13-24", "12,60"},
      {"3", "1,3,5", false, true, "25-36", "12,36,60"},
      {"0-2", "1", false, false, "", ""},
      // Months beyond what a whole number holds.
      {"178956971", "1", false, false, "", ""},
      {"1", "178956971", false, false, "", ""},
      {"178956970", "178956970", false, true, "2147483629-2147483640", "2147483640"},
  };
  for (const Case& c : cases) {
    std::string special = "unchanged";
    std::string summary = "unchanged";
    EXPECT_EQ(ConvertPeriodTexts(c.special, c.summary, c.toPeriod, special, summary), c.converts) << c.special;
    EXPECT_EQ(special, c.converts ? c.specialOut : "unchanged") << c.special;
    EXPECT_EQ(summary, c.converts ? c.summaryOut : "unchanged") << c.special;
  }
}

TEST(SurvivalTextsTest, EstimateYearsAreCheckedSwappedAndRebuiltAsRuns) {
  // Begin year codes 173 to 204 (the end year's 205 caps them), 5 maximum years, 1 year per cohort: 1977-2004.
  struct Case {
    const char* text;
    int32_t yearsPerCohort;
    TEstimateYears::Outcome outcome;
    const char* rebuilt;
    bool swapped;
    int32_t firstValid;
  };
  const std::vector<Case> cases = {
      {"2003-2001,2004", 1, TEstimateYears::kValid, "2001-2004", true, 1977},
      {"2001,2002-2003", 1, TEstimateYears::kValid, "2001-2003", false, 1977},
      {"1977,1990-1991,2004", 1, TEstimateYears::kValid, "1977,1990-1991,2004", false, 1977},
      {"204", 1, TEstimateYears::kValid, "2004", false, 1977},
      {"1975", 1, TEstimateYears::kInvalidEntry, "", false, 1977},
      {"2005", 1, TEstimateYears::kInvalidEntry, "", false, 1977},
      {"2000-2005", 1, TEstimateYears::kInvalidEntry, "", false, 1977},
      // Three years per cohort need two more years of diagnosis before the first estimate.
      {"1978", 3, TEstimateYears::kInvalidEntry, "", false, 1979},
      {"1979", 3, TEstimateYears::kValid, "1979", false, 1979},
      {"", 1, TEstimateYears::kEmpty, "", false, 1977},
      {",,", 1, TEstimateYears::kEmpty, "", false, 1977},
      {"20x4", 1, TEstimateYears::kInvalidEntry, "", false, 1977},
  };
  for (const Case& c : cases) {
    const TEstimateYears check = CheckEstimateYears(c.text, 173, 204, 5, c.yearsPerCohort);
    EXPECT_EQ(check.outcome, c.outcome) << c.text;
    EXPECT_EQ(check.rebuilt, c.rebuilt) << c.text;
    EXPECT_EQ(check.swapped, c.swapped) << c.text;
    EXPECT_EQ(check.firstValidYear, c.firstValid) << c.text;
    EXPECT_EQ(check.lastValidYear, 2004) << c.text;
  }
}

TEST(SurvivalTextsTest, IntervalLabelsNameTheirMonthsOrYears) {
  EXPECT_EQ(IntervalLabel(0, 1, " yr", false), "<1 yr");
  EXPECT_EQ(IntervalLabel(9, 10, " yr", false), "9-<10 yr");
  EXPECT_EQ(IntervalLabel(114, 120, " mo", false), "114-<120 mo");
  EXPECT_EQ(IntervalLabel(0, 5, " yr", true), "<5 yr (spec int)");
  EXPECT_EQ(IntervalLabel(12, 24, " mo", true), "12-<24 mo (cond)");
  EXPECT_EQ(YearCode(2004), 204);
  EXPECT_EQ(YearCode(204), 204);
  EXPECT_EQ(YearCode(1800), 1800);
}

}  // namespace
