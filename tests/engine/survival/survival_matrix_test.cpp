// Survival sessions run to their result matrix on a small generated registry: the page count and order, page names,
// descriptor flags, shared headings, column flags and widths, the zeroth interval, percentages, suppression, the
// footnotes, the Z pages and their flags, what set-up refuses, and a cancel while the matrix is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "apps/make_samples/sample_sessions.h"
#include "engine/export/export_settings.h"
#include "engine/export/export_surv_matrix.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/prerun/survival_page_variables.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_z_values.h"
#include "library/core/qm_missing_value.h"
#include "library/core/qm_progress.h"
#include "library/io/qm_io.h"
#include "tests/engine/survival/survival_test_support.h"

namespace {

using survival_test::MessageOf;

class SurvivalMatrixTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { registry_ = new survival_test::GeneratedRegistry(800, 36); }
  static void TearDownTestSuite() { delete registry_; }

  // Relative survival by sex, 10 annual intervals, the special interval 1-5 and the Z test at interval 5.
  static TSession Session(int32_t statistic = statistic_codes::kRelativeSurvival) {
    survival_test::SessionSettings settings;
    settings.statistic = statistic;
    settings.standardSelections = 0xC0;
    settings.special = "1-5";
    TSession session = survival_test::MakeSurvivalSession(registry_->Folder(), settings);
    session.SetParameter(survival_parameters::kZTestInterval, 5);
    session.SetSpecialString(special_strings::kFootnote, "Synthetic registry.");
    session.AddTitleLine("Relative survival");
    return session;
  }

  // The period analysis of statistic by sex for the estimate year 2020 over 5 years with the contributing life pages,
  // the special intervals special and summary tables at 1, 3 and 5 years of the statistics parameters (set to 1).
  static TSession PeriodSummarySession(int32_t statistic, const char* special,
                                       std::initializer_list<int32_t> parameters) {
    TSession session = Session(statistic);
    session.SetInterval(special);
    session.SetParameter(survival_parameters::kZTestInterval, 0);
    session.SetParameter(survival_parameters::kPeriodMethod, 1);
    session.SetParameter(survival_parameters::kPeriodMaxYears, 5);
    session.SetParameter(survival_parameters::kPeriodDetail, 1);
    session.SetMatrixInterval("1,3,5");
    session.SetParameter(survival_parameters::kCumulativeSummary, 1);
    for (const int32_t parameter : parameters) {
      session.SetParameter(parameter, 1);
    }
    sample_sessions::AddSurvivalPeriodVariables(session, "2020", 5, 1);
    AddIntervalVariables(session);
    return session;
  }

  // Runs the session and reads its matrix into matrix.
  static void Run(const TSession& session, VellMatrix3& matrix, const char* name = "result.mx") {
    const std::string output = registry_->Path(name);
    {
      SurvCalc calc(&session, nullptr);
      ASSERT_EQ(calc.Calculate(output.c_str()), TCalc::kNoError);
    }
    matrix.SetTempFile(output.c_str());
    QmIO stream(output.c_str(), QM_IO_READ);
    matrix.Read(stream);
  }

  static survival_test::GeneratedRegistry* registry_;
};

survival_test::GeneratedRegistry* SurvivalMatrixTest::registry_ = nullptr;

// The tab-separated fields of a line.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  for (size_t start = 0;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) {
      return fields;
    }
    start = tab + 1;
  }
}

std::string NameOf(const VellMatrix2& page) {
  std::string name;
  for (int16_t i = 0; i < page.GetNameLabel()->GetNumLabels(); ++i) {
    name += (i == 0 ? "" : "|") + std::string(page.GetNameLabel()->GetLabel(i));
  }
  return name;
}

TEST_F(SurvivalMatrixTest, PagesInOrderWithNamesFlagsHeadingsAndFootnotes) {
  const TSession session = Session();
  VellMatrix3 matrix;
  Run(session, matrix);
  ASSERT_EQ(matrix.GetNumPages(), SurvCalc::GetNumPages(&session));
  ASSERT_EQ(matrix.GetNumPages(), 3);
  EXPECT_STREQ(matrix.GetPageLabel()->GetLabel(0), "Sex");
  const std::vector<std::string> names = {"Male", "Female", "Z Values"};
  const std::vector<uint16_t> kinds = {64, 64, 0x100};
  for (int32_t p = 0; p < 3; ++p) {
    EXPECT_EQ(NameOf(*matrix.GetPage(p)), names[static_cast<size_t>(p)]);
    EXPECT_EQ(matrix.GetPage(p)->GetFlags(), kinds[static_cast<size_t>(p)]);
    EXPECT_TRUE(matrix.GetPage(p)->UsesSharedLabels());
  }
  const VellMatrix2& life = *matrix.GetPage(0);
  EXPECT_EQ(life.GetSharedIndex(), matrix.GetPage(1)->GetSharedIndex());
  EXPECT_NE(life.GetSharedIndex(), matrix.GetPage(2)->GetSharedIndex());
  ASSERT_EQ(life.GetNumColLabels(), 23);
  ASSERT_EQ(life.GetNumRowLabels(), 12);
  const struct {
    int32_t col;
    const char* upper;
    const char* lower;
    uint32_t flags;
  } columns[] = {{0, "Alive at", "Start", 0x70},  {2, "Lost to ", "Follow-up", 0x130},
                 {4, "Adjusted", "Alive", 0x432}, {8, "Expected", "Cum", 0x1030},
                 {10, "Relative", "Cum", 0x2030}, {12, "SE Obs", "Cum", 0x200830},
                 {18, "SE Rel", "Cum", 0x202030}, {22, "Rel Cum CIs", "Upper", 0x402032}};
  for (const auto& c : columns) {
    EXPECT_STREQ(life.GetColLabel(c.col)->GetLabel(0), c.upper);
    EXPECT_STREQ(life.GetColLabel(c.col)->GetLabel(1), c.lower);
    EXPECT_EQ(life.GetColLabel(c.col)->GetFlags(), c.flags);
  }
  EXPECT_STREQ(life.GetRowLabel(11)->GetLabel(1), "< 5 yr (spec int)");
  EXPECT_EQ(life.GetRowLabel(11)->GetFlags(), 0xB0u);
  // Each column's flag width is the most flag characters of any of its cells on any page.
  for (const int32_t p : {0, 2}) {
    const VellMatrix2& page = *matrix.GetPage(p);
    for (int32_t col = 0; col < page.GetNumColLabels(); ++col) {
      uint16_t widest = 0;
      for (int32_t q = p == 0 ? 0 : 2; q <= (p == 0 ? 1 : 2); ++q) {
        for (int32_t row = 0; row < page.GetNumRowLabels(); ++row) {
          widest = std::max<uint16_t>(
              widest, static_cast<uint16_t>(std::popcount(matrix.GetPage(q)->GetElementFlags(row, col))));
        }
      }
      EXPECT_EQ(page.GetColLabel(col)->GetType(), widest) << "page " << p << " column " << col;
    }
  }
  const std::string footnote = life.GetFootnote();
  EXPECT_EQ(footnote.rfind("Synthetic registry.\tMedian survival time (interval = 12 months):  Observed ", 0), 0u)
      << footnote;
  EXPECT_NE(footnote.find("\r\n\tActuarial method.  No adjustment for heterogeneity."), std::string::npos);
  const VellMatrix2& z = *matrix.GetPage(2);
  EXPECT_STREQ(z.GetColLabel(1)->GetLabel(0), "Female");
  EXPECT_STREQ(z.GetColLabel(1)->GetLabel(1), "5 yr");
  EXPECT_EQ(z.GetNumber(0, 0), kMissingValue);
  EXPECT_NE(z.GetNumber(0, 1), kMissingValue);
  EXPECT_STREQ(z.GetFootnote(), "Synthetic registry.\tNo adjustment for heterogeneity.");
}

TEST_F(SurvivalMatrixTest, WithoutVariablesOneLifePageNamedLife) {
  TSession session = Session();
  session.RemoveVariable(session.GetNumVariables() - 1);
  session.SetParameter(survival_parameters::kZTestInterval, 0);
  VellMatrix3 matrix;
  Run(session, matrix);
  ASSERT_EQ(matrix.GetNumPages(), 1);
  EXPECT_EQ(NameOf(*matrix.GetPage(0)), "Life ");
}

// Statistics shown without decimals (parameter 43 = 0) take no rounding place, which the number filter would refuse.
TEST_F(SurvivalMatrixTest, NoDecimalPlaces) {
  TSession session = Session();
  session.SetParameter(survival_parameters::kDecimalPlaces, 0);
  VellMatrix3 matrix;
  Run(session, matrix);
  EXPECT_EQ(matrix.GetNumPages(), 3);
}

TEST_F(SurvivalMatrixTest, ZerothIntervalAndPercentages) {
  TSession session = Session();
  VellMatrix3 plain;
  Run(session, plain, "proportions.mx");
  session.SetParameter(survival_parameters::kZerothInterval, 1);
  session.SetParameter(survival_parameters::kShowPercentages, 1);
  VellMatrix3 matrix;
  Run(session, matrix);
  const VellMatrix2& page = *matrix.GetPage(0);
  const VellMatrix2& proportions = *plain.GetPage(0);
  ASSERT_EQ(page.GetNumRowLabels(), 13);
  EXPECT_STREQ(page.GetRowLabel(0)->GetLabel(0), "0");
  EXPECT_STREQ(page.GetRowLabel(0)->GetLabel(1), "Time 0");
  EXPECT_EQ(page.GetNumber(0, 0), proportions.GetNumber(0, 0));
  EXPECT_EQ(page.GetNumber(0, 4), proportions.GetNumber(0, 0));
  for (const int32_t col : {5, 6, 7, 8, 9, 10}) {
    EXPECT_EQ(page.GetNumber(0, col), 100) << col;
  }
  for (const int32_t col : {11, 15, 22}) {
    EXPECT_EQ(page.GetNumber(0, col), kMissingValue) << col;
  }
  for (int32_t row = 0; row < 12; ++row) {
    EXPECT_EQ(page.GetNumber(row + 1, 0), proportions.GetNumber(row, 0)) << row;
    for (const int32_t col : {6, 8, 10, 12, 21}) {
      const double value = proportions.GetNumber(row, col);
      EXPECT_DOUBLE_EQ(page.GetNumber(row + 1, col), QmIsMissingValue(value) ? value : value * 100)
          << row << " " << col;
    }
  }
  EXPECT_NE(std::string(page.GetFootnote()).find("%."), std::string::npos);
}

TEST_F(SurvivalMatrixTest, CrudeProbabilityPagesWithTheirSpecialRowsAndZPages) {
  TSession session = Session();
  session.SetStatistic(statistic_codes::kCrudeProbSurvival);
  VellMatrix3 matrix;
  Run(session, matrix);
  ASSERT_EQ(matrix.GetNumPages(), SurvCalc::GetNumPages(&session));
  ASSERT_EQ(matrix.GetNumPages(), 3);
  EXPECT_EQ(matrix.GetPage(2)->GetFlags(), 0x100);
  const VellMatrix2& page = *matrix.GetPage(0);
  ASSERT_EQ(page.GetNumColLabels(), 44);
  EXPECT_STREQ(page.GetColLabel(23)->GetLabel(0), "All CODs");
  EXPECT_STREQ(page.GetColLabel(26)->GetLabel(1), "Cum");
  EXPECT_STREQ(page.GetColLabel(43)->GetLabel(0), "CI Cum Other COD");
  int32_t computed = 0;
  for (int32_t row = 0; row < 10; ++row) {
    const double cumulative = page.GetNumber(row, 6);
    if (page.GetNumber(row, 0) == 0 || QmIsMissingValue(cumulative)) {
      continue;
    }
    ++computed;
    EXPECT_DOUBLE_EQ(page.GetNumber(row, 23), 1 - cumulative) << row;
    // The cancer and the other causes share the probability of death, unless a negative value was cut ("&").
    if ((page.GetElementFlags(row, 26) & 0x2000) == 0) {
      EXPECT_NEAR(page.GetNumber(row, 26) + page.GetNumber(row, 29), page.GetNumber(row, 23), 1e-12) << row;
    }
  }
  EXPECT_GT(computed, 5);
  // The special row 1-5 from diagnosis holds the cumulative values of interval 5.
  const int32_t special = 11;
  EXPECT_DOUBLE_EQ(page.GetNumber(special, 23), page.GetNumber(4, 23));
  EXPECT_NEAR(page.GetNumber(special, 26), page.GetNumber(4, 26), 1e-12);
  EXPECT_NEAR(page.GetNumber(special, 32), page.GetNumber(4, 32), 1e-12);
}

TEST_F(SurvivalMatrixTest, CauseOfDeathProbabilityPages) {
  TSession session = Session(statistic_codes::kCauseSpecificProbSurvival);
  session.SetParameter(survival_parameters::kZerothInterval, 1);
  session.SetParameter(survival_parameters::kZTestInterval, 0);
  VellMatrix3 matrix;
  Run(session, matrix);
  ASSERT_EQ(matrix.GetNumPages(), SurvCalc::GetNumPages(&session));
  const VellMatrix2& page = *matrix.GetPage(0);
  ASSERT_EQ(page.GetNumColLabels(), 35);
  EXPECT_STREQ(page.GetColLabel(1)->GetLabel(1), "Specified COD");
  EXPECT_STREQ(page.GetColLabel(17)->GetLabel(0), "Specified COD");
  EXPECT_STREQ(page.GetColLabel(17)->GetLabel(1), "Cum");
  EXPECT_STREQ(page.GetColLabel(33)->GetLabel(0), "Other CODs Cum CIs");
  // The zeroth interval: everybody alive, nobody dead of either cause, no standard errors.
  EXPECT_EQ(page.GetNumber(0, 6), 1.0);
  EXPECT_EQ(page.GetNumber(0, 17), 0);
  EXPECT_EQ(page.GetNumber(0, 21), kMissingValue);
  int32_t computed = 0;
  for (int32_t row = 1; row <= 10; ++row) {
    if (page.GetNumber(row, 0) == 0 || QmIsMissingValue(page.GetNumber(row, 7))) {
      continue;
    }
    ++computed;
    EXPECT_DOUBLE_EQ(page.GetNumber(row, 14), 1 - page.GetNumber(row, 7)) << row;
    EXPECT_NEAR(page.GetNumber(row, 17) + page.GetNumber(row, 20), page.GetNumber(row, 14), 1e-12) << row;
    EXPECT_NEAR(page.GetNumber(row, 15) + page.GetNumber(row, 18), 1 - page.GetNumber(row, 6), 1e-12) << row;
  }
  EXPECT_GT(computed, 5);
  // The special row 1-5 (after the separator) from diagnosis holds the cumulative values of interval 5.
  const int32_t special = 12;
  for (const int32_t col : {7, 9, 14, 17, 20, 23, 30}) {
    EXPECT_NEAR(page.GetNumber(special, col), page.GetNumber(5, col), 1e-12) << col;
  }
}

TEST_F(SurvivalMatrixTest, PagesUnderTheMinimumAreSuppressed) {
  TSession session = Session();
  session.SetParameter(survival_parameters::kSuppressUnderMinimum, 1);
  session.SetParameter(survival_parameters::kMinimumCases, 100000);
  VellMatrix3 matrix;
  Run(session, matrix);
  const VellMatrix2& life = *matrix.GetPage(0);
  EXPECT_STREQ(life.GetFootnote(), "Synthetic registry.\tPage not displayed due to less than 100000 cases.");
  for (int32_t row = 0; row < life.GetNumRowLabels(); ++row) {
    EXPECT_EQ(life.GetNumber(row, 0), 0) << row;
  }
  const VellMatrix2& z = *matrix.GetPage(2);
  EXPECT_EQ(z.GetNumber(0, 1), kMissingValue);
  EXPECT_EQ(z.GetElementFlags(0, 1), 0x40);
  EXPECT_EQ(z.GetColLabel(1)->GetType(), 1);
  EXPECT_STREQ(z.GetFootnote(),
               "Synthetic registry.\tNo adjustment for heterogeneity.\r\n  ~\tZ value not displayed due to less than "
               "100000 cases.");
}

TEST_F(SurvivalMatrixTest, SetUpRefusesWhatCannotBeComputed) {
  const struct {
    std::vector<std::pair<int32_t, double>> parameters;
    const char* message;
  } cases[] = {
      {{{survival_parameters::kPeriodMethod, 1},
        {survival_parameters::kPeriodMaxYears, 5},
        {survival_parameters::kPeriodIntervalYears, 1},
        {survival_parameters::kPeriodSingleYear, 220}},
       "The period method needs the variable Contributing Life Page Years (Calc)"},
      {{{survival_parameters::kCumulativeSummary, 1}, {survival_parameters::kCumRelative, 1}},
       "Invalid File - \"Survival Summary Interval~58\" in section [SpecialStrings] is not the name of a variable of "
       "the session, which the cumulative summary (\"Cumulative Summary Table\" true) needs: \"\""},
      {{{survival_parameters::kZTestInterval, 11}},
       "Invalid File - \"Z-test Interval\" in section [Flags] is not a whole number from 0 to 10, the intervals of the "
       "life tables: \"11\""},
      {{{survival_parameters::kZTestInterval, -1}}, "Invalid Z-test Interval -1: the intervals are 1 to 10"},
      {{{survival_parameters::kZTestInterval, 0}, {survival_parameters::kStandardLifeTable, 0}},
       "Session will produce no output. Select standard life, or relative rate."},
      {{{survival_parameters::kZTestInterval, 0},
        {survival_parameters::kStandardLifeTable, 0},
        {survival_parameters::kPeriodDetail, 1}},
       "Survival matrix will have no pages."},
  };
  for (const auto& c : cases) {
    TSession session = Session();
    session.SetMatrixInterval("1,5");
    for (const auto& [parameter, value] : c.parameters) {
      session.SetParameter(parameter, value);
    }
    EXPECT_EQ(MessageOf([&] {
                SurvCalc calc(&session, nullptr);
                calc.Calculate(registry_->Path("refused.mx").c_str());
              }),
              c.message);
  }
}

// Observed and cause-specific survival have no expected survival, so the Z test of relative survival has nothing to
// compare: a session asking for it (one edited from a relative session) runs, and every pair is not calculated.
TEST_F(SurvivalMatrixTest, ZPairsOfStatisticsWithoutExpectedSurvivalAreNotCalculated) {
  for (const int32_t statistic : {statistic_codes::kObservedSurvival, statistic_codes::kCauseSpecificSurvival}) {
    SCOPED_TRACE(statistic);
    TSession session = Session(statistic);
    VellMatrix3 matrix;
    Run(session, matrix);
    ASSERT_EQ(matrix.GetNumPages(), SurvCalc::GetNumPages(&session));
    ASSERT_EQ(matrix.GetNumPages(), 3);
    const VellMatrix2& z = *matrix.GetPage(2);
    EXPECT_EQ(NameOf(z), "Z Values");
    EXPECT_EQ(z.GetNumber(0, 1), kMissingValue);
    EXPECT_EQ(z.GetElementFlags(0, 1), 0x800);
    EXPECT_EQ(z.GetColLabel(1)->GetType(), 1);
    EXPECT_STREQ(z.GetFootnote(), "Synthetic registry.  +\tStatistic could not be calculated.");
  }
}

// Period analysis by sex for the estimate year 2020 over 5 years (60 months), with the contributing life pages
// (parameter 50): the period pages first, then per sex the cohorts 2020 down to 2016, each showing the months up to
// the end of its year of follow-up. Month m of follow-up year k comes from the cohort diagnosed k - 1 years before
// 2020, so the period page's interval survival equals that cohort page's, and its cumulative survival multiplies them.
TEST_F(SurvivalMatrixTest, PeriodPagesJoinTheYearsOfTheContributingCohorts) {
  for (const int32_t statistic : {statistic_codes::kRelativeSurvival, statistic_codes::kObservedSurvival}) {
    TSession session = Session(statistic);
    session.SetInterval("");
    session.SetParameter(survival_parameters::kZTestInterval, 0);
    session.SetParameter(survival_parameters::kPeriodMethod, 1);
    session.SetParameter(survival_parameters::kPeriodMaxYears, 5);
    session.SetParameter(survival_parameters::kPeriodDetail, 1);
    sample_sessions::AddSurvivalPeriodVariables(session, "2020", 5, 1);
    VellMatrix3 matrix;
    Run(session, matrix);
    ASSERT_EQ(matrix.GetNumPages(), SurvCalc::GetNumPages(&session));
    ASSERT_EQ(matrix.GetNumPages(), 2 + 2 * 5);
    EXPECT_EQ(NameOf(*matrix.GetPage(0)), "Male|2020 Estimate");
    EXPECT_EQ(NameOf(*matrix.GetPage(1)), "Female|2020 Estimate");
    EXPECT_EQ(NameOf(*matrix.GetPage(3)), "Male|2019");
    EXPECT_EQ(matrix.GetPage(0)->GetFlags(), 512);
    EXPECT_EQ(matrix.GetPage(2)->GetFlags(), 64);
    const VellMatrix2& period = *matrix.GetPage(0);
    ASSERT_EQ(period.GetNumRowLabels(), 60);
    EXPECT_STREQ(period.GetRowLabel(13)->GetLabel(1), "13-<14 mo");
    EXPECT_NE(std::string(period.GetFootnote()).find("(interval = 1 month)"), std::string::npos);
    const int32_t cumulative = 6;
    double product = 1;
    int32_t rows = 0;
    for (int32_t month = 0; month < 60 && period.GetNumber(month, 0) > 0; ++month, ++rows) {
      const VellMatrix2& cohort = *matrix.GetPage(2 + month / 12);
      for (int32_t col = 0; col <= 5; ++col) {
        EXPECT_DOUBLE_EQ(period.GetNumber(month, col), cohort.GetNumber(month, col)) << month << " " << col;
      }
      product *= period.GetNumber(month, 5);
      EXPECT_NEAR(period.GetNumber(month, cumulative), product, 1e-12) << month;
    }
    EXPECT_EQ(rows, 60);
  }
}

// A cohort summary table of relative survival by sex at the start of follow-up, 1, 3 and 5 years and the special
// interval 1-5, with every statistic: each cell equals the cell of the sex's life page at the interval; the column
// layout (parameter 57 = 1) holds the same cells.
TEST_F(SurvivalMatrixTest, SummaryTablesShowTheLifePagesCells) {
  const auto session = [](int32_t layout) {
    TSession made = Session(statistic_codes::kRelativeSurvival);
    made.SetMatrixInterval("0,1,3,5");
    for (const int32_t parameter : {survival_parameters::kCumObserved, survival_parameters::kCumExpected,
                                    survival_parameters::kCumRelative, survival_parameters::kCumStandardErrors,
                                    survival_parameters::kSummaryIntervals, survival_parameters::kSpecialInSummary,
                                    survival_parameters::kCumulativeSummary, survival_parameters::kSummaryMedian}) {
      made.SetParameter(parameter, 1);
    }
    made.SetParameter(survival_parameters::kSummaryDimension, layout);
    AddIntervalVariables(made);
    return made;
  };
  VellMatrix3 rows;
  const TSession byRow = session(0);
  Run(byRow, rows, "summary-rows.mx");
  ASSERT_EQ(rows.GetNumPages(), SurvCalc::GetNumPages(&byRow));
  ASSERT_EQ(rows.GetNumPages(), 1 + 2 + 1);
  const VellMatrix2& summary = *rows.GetPage(0);
  EXPECT_EQ(NameOf(summary), "Summary Rates");
  EXPECT_EQ(summary.GetFlags(), 0x80);
  ASSERT_EQ(summary.GetNumRowLabels(), 2 * 5);
  ASSERT_EQ(summary.GetNumColLabels(), 12);
  EXPECT_STREQ(summary.GetRowLabel(2)->GetLabel(1), "3 yr");
  EXPECT_STREQ(summary.GetRowLabel(4)->GetLabel(1), "<5 yr (spec int)");
  const char* texts[] = {
      "N",      "Median Obs", "Median Rel",        "Observed",          "Expected",          "Relative",
      "SE Obs", "SE Rel",     "Obs~Cum CIs~Lower", "Obs~Cum CIs~Upper", "Rel~Cum CIs~Lower", "Rel~Cum CIs~Upper"};
  for (int32_t col = 0; col < 12; ++col) {
    EXPECT_EQ(summary.GetColLabel(col)->GetNumLabels(), 1);
    EXPECT_STREQ(summary.GetColLabel(col)->GetLabel(0), texts[col]);
  }
  // Summary column -> life page column of the cumulative statistics.
  const std::pair<int32_t, int32_t> columns[] = {{3, 6},  {4, 8},  {5, 10},  {6, 12}, {7, 18},
                                                 {8, 15}, {9, 16}, {10, 21}, {11, 22}};
  for (int32_t sex = 0; sex < 2; ++sex) {
    const VellMatrix2& life = *rows.GetPage(1 + sex);
    const int32_t base = sex * 5;
    EXPECT_EQ(summary.GetNumber(base, 0), life.GetNumber(0, 0));
    for (const int32_t col : {3, 4, 5}) {
      EXPECT_EQ(summary.GetNumber(base, col), 1.0);
    }
    EXPECT_EQ(summary.GetNumber(base, 6), kMissingValue);
    EXPECT_EQ(summary.GetElementFlags(base, 6), 0);
    // Years 1, 3 and 5 are life page rows 0, 2 and 4; the special interval is row 11 (after the separator).
    const std::pair<int32_t, int32_t> blocks[] = {{1, 0}, {2, 2}, {3, 4}, {4, 11}};
    for (const auto& [block, lifeRow] : blocks) {
      for (const auto& [col, lifeCol] : columns) {
        EXPECT_EQ(summary.GetNumber(base + block, col), life.GetNumber(lifeRow, lifeCol))
            << sex << " " << block << " " << col;
      }
    }
    EXPECT_EQ(summary.GetNumber(base + 4, 0), life.GetNumber(0, 0));
  }
  EXPECT_EQ(std::string(summary.GetFootnote()).rfind("Synthetic registry.\tActuarial method.  No adjustment", 0), 0u);

  VellMatrix3 columnsLayout;
  Run(session(1), columnsLayout, "summary-columns.mx");
  const VellMatrix2& byColumn = *columnsLayout.GetPage(0);
  ASSERT_EQ(byColumn.GetNumRowLabels(), 2);
  ASSERT_EQ(byColumn.GetNumColLabels(), 5 * 12);
  EXPECT_STREQ(byColumn.GetColLabel(12)->GetLabel(0), "1 yr");
  for (int32_t sex = 0; sex < 2; ++sex) {
    for (int32_t block = 0; block < 5; ++block) {
      for (int32_t col = 0; col < 12; ++col) {
        EXPECT_EQ(byColumn.GetNumber(sex, block * 12 + col), summary.GetNumber(sex * 5 + block, col));
      }
    }
  }
}

// A period summary table of relative survival by sex at 1, 3 and 5 years: before the period life pages, "Min N" and
// "Max N" the smallest and largest contributing cohort, and the cumulative cells those of the period life page at
// months 12, 36 and 60.
TEST_F(SurvivalMatrixTest, PeriodSummaryTablesShowThePeriodPagesCells) {
  const TSession session = PeriodSummarySession(
      5, "", {survival_parameters::kCumObserved, survival_parameters::kCumExpected, survival_parameters::kCumRelative});
  VellMatrix3 matrix;
  Run(session, matrix);
  ASSERT_EQ(matrix.GetNumPages(), SurvCalc::GetNumPages(&session));
  ASSERT_EQ(matrix.GetNumPages(), 1 + 2 + 10);
  const VellMatrix2& summary = *matrix.GetPage(0);
  EXPECT_EQ(NameOf(summary), "Period Summary Rates");
  EXPECT_EQ(summary.GetFlags(), 0x400);
  ASSERT_EQ(summary.GetNumColLabels(), 5);
  EXPECT_STREQ(summary.GetColLabel(0)->GetLabel(0), "2020 Estimate");
  EXPECT_STREQ(summary.GetColLabel(1)->GetLabel(1), "Max N");
  EXPECT_EQ(summary.GetColLabel(4)->GetNumLabels(), 2);
  for (int32_t sex = 0; sex < 2; ++sex) {
    const VellMatrix2& period = *matrix.GetPage(1 + sex);
    double low = 1e9;
    double high = 0;
    for (int32_t year = 0; year < 5; ++year) {
      const VellMatrix2& cohort = *matrix.GetPage(3 + sex * 5 + year);
      low = std::min(low, cohort.GetNumber(0, 0));
      high = std::max(high, cohort.GetNumber(0, 0));
      EXPECT_EQ(cohort.GetNumber(0, 0), matrix.GetPage(3 + sex * 5 + year)->GetNumber(0, 0));
    }
    const std::pair<int32_t, int32_t> blocks[] = {{0, 11}, {1, 35}, {2, 59}};
    for (const auto& [block, month] : blocks) {
      const int32_t row = sex * 3 + block;
      EXPECT_EQ(summary.GetNumber(row, 2), period.GetNumber(month, 6)) << row;
      EXPECT_EQ(summary.GetNumber(row, 3), period.GetNumber(month, 8)) << row;
      EXPECT_EQ(summary.GetNumber(row, 4), period.GetNumber(month, 10)) << row;
    }
    EXPECT_EQ(summary.GetNumber(sex * 3 + 2, 0), low);
    EXPECT_EQ(summary.GetNumber(sex * 3 + 2, 1), high);
    EXPECT_EQ(summary.GetNumber(sex * 3, 0), period.GetNumber(0, 0));
  }
}

// Period summary tables of relative survival and of crude probabilities from recorded causes, with the special
// interval of years 1-3 in the summary (parameter 55): the special block counts the least and the most cases alive at
// the range's start over the contributing cohorts of its years, and its statistics are the period page's special
// row.
TEST_F(SurvivalMatrixTest, PeriodSummaryTablesShowThePeriodSpecialRows) {
  for (const int32_t statistic : {statistic_codes::kRelativeSurvival, statistic_codes::kCauseSpecificProbSurvival}) {
    SCOPED_TRACE(statistic);
    // Observed survival and its error, expected and relative survival (statistic 5) or the crude probabilities
    // (statistic 10) in the summary, and the special interval.
    const TSession session =
        statistic == statistic_codes::kRelativeSurvival
            ? PeriodSummarySession(statistic, "1-3",
                                   {survival_parameters::kCumObserved, survival_parameters::kCumExpected,
                                    survival_parameters::kCumRelative, survival_parameters::kCumStandardErrors,
                                    survival_parameters::kSpecialInSummary})
            : PeriodSummarySession(statistic, "1-3",
                                   {survival_parameters::kCumObserved, survival_parameters::kCumStandardErrors,
                                    survival_parameters::kCumCrude, survival_parameters::kSpecialInSummary});
    VellMatrix3 matrix;
    Run(session, matrix);
    ASSERT_EQ(matrix.GetNumPages(), SurvCalc::GetNumPages(&session));
    const VellMatrix2& summary = *matrix.GetPage(0);
    ASSERT_EQ(summary.GetNumRowLabels(), 2 * 4);
    ASSERT_GE(summary.GetNumColLabels(), 6);
    for (int32_t sex = 0; sex < 2; ++sex) {
      const VellMatrix2& period = *matrix.GetPage(1 + sex);
      const int32_t special = period.GetNumRowLabels() - 1;
      double low = 1e9;
      double high = 0;
      for (int32_t year = 0; year < 3; ++year) {
        const double size = matrix.GetPage(3 + sex * 5 + year)->GetNumber(0, 0);
        low = std::min(low, size);
        high = std::max(high, size);
      }
      const int32_t row = sex * 4 + 3;
      EXPECT_STREQ(summary.GetRowLabel(row)->GetLabel(1), "<3 yr (spec int)");
      EXPECT_EQ(summary.GetNumber(row, 0), low);
      EXPECT_EQ(summary.GetNumber(row, 1), high);
      std::vector<double> shown;
      for (int32_t c = 0; c < period.GetNumColLabels(); ++c) {
        shown.push_back(period.GetNumber(special, c));
      }
      for (int32_t c = 2; c < summary.GetNumColLabels(); ++c) {
        EXPECT_NE(std::find(shown.begin(), shown.end(), summary.GetNumber(row, c)), shown.end()) << sex << " " << c;
      }
    }
  }
}

// A summary table may ask for columns its statistic does not compute: expected and relative survival (with their
// error, limits and median) need expected rates (statistics 5 and 7), the crude probabilities of death statistic 7 or
// 10. Those columns are missing without a flag in every block (the zeroth, the summary and the special intervals);
// the columns the statistic computes keep their values; the export writes the missing character for them.
TEST_F(SurvivalMatrixTest, SummaryColumnsTheStatisticDoesNotComputeAreMissing) {
  const struct {
    int32_t statistic;
    std::vector<int32_t> parameters;
    std::vector<std::string> missing;
    std::vector<std::string> computed;
  } cases[] = {
      {statistic_codes::kCauseSpecificProbSurvival,
       {survival_parameters::kCumObserved, survival_parameters::kCumExpected, survival_parameters::kCumRelative,
        survival_parameters::kCumStandardErrors, survival_parameters::kSummaryIntervals,
        survival_parameters::kSummaryMedian},
       {"Median Rel", "Expected", "Relative", "SE Rel", "Rel~Cum CIs~Lower", "Rel~Cum CIs~Upper"},
       {"Observed", "SE Obs", "Obs~Cum CIs~Lower"}},
      {statistic_codes::kRelativeSurvival,
       {survival_parameters::kCumObserved, survival_parameters::kCumExpected, survival_parameters::kCumRelative,
        survival_parameters::kCumStandardErrors, survival_parameters::kCumCrude},
       {"Specified~COD", "Other~CODs", "SE~Specified COD", "SE~Other CODs"},
       {"Observed", "Expected", "Relative", "SE Rel"}},
      {statistic_codes::kCrudeProbSurvival,
       {survival_parameters::kCumObserved, survival_parameters::kCumExpected, survival_parameters::kCumRelative,
        survival_parameters::kCumCrude},
       {},
       {"Observed", "Expected", "Relative", "Specified~COD", "Other~CODs"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statistic);
    TSession session = Session(c.statistic);
    session.SetParameter(survival_parameters::kZTestInterval, 0);
    session.SetMatrixInterval("0,1,3,5");
    for (const int32_t parameter : c.parameters) {
      session.SetParameter(parameter, 1);
    }
    session.SetParameter(survival_parameters::kSpecialInSummary, 1);
    session.SetParameter(survival_parameters::kCumulativeSummary, 1);
    AddIntervalVariables(session);
    VellMatrix3 matrix;
    Run(session, matrix, "not-computed.mx");
    const VellMatrix2& summary = *matrix.GetPage(0);
    ASSERT_EQ(NameOf(summary), "Summary Rates");
    const auto column = [&summary](const std::string& heading) {
      for (int32_t col = 0; col < summary.GetNumColLabels(); ++col) {
        if (heading == summary.GetColLabel(col)->GetLabel(0)) {
          return col;
        }
      }
      ADD_FAILURE() << "no column " << heading;
      return 0;
    };
    for (const std::string& heading : c.missing) {
      for (int32_t row = 0; row < summary.GetNumRowLabels(); ++row) {
        EXPECT_TRUE(QmIsMissingValue(summary.GetNumber(row, column(heading)))) << heading << " " << row;
        EXPECT_EQ(summary.GetElementFlags(row, column(heading)), 0) << heading << " " << row;
      }
    }
    for (const std::string& heading : c.computed) {
      int32_t shown = 0;
      for (int32_t row = 0; row < summary.GetNumRowLabels(); ++row) {
        shown += QmIsMissingValue(summary.GetNumber(row, column(heading))) ? 0 : 1;
      }
      EXPECT_GT(shown, 1) << heading;
    }
    if (c.statistic != statistic_codes::kCauseSpecificProbSurvival) {
      continue;
    }
    TExportSettings settings;
    settings.SetFieldNames(true);
    settings.SetMissing(TExportSettings::kPeriod);
    settings.SetUnixFile(true);
    QmNullProgress progress;
    const std::string data = registry_->Path("not-computed.txt");
    ASSERT_TRUE(ExportSurvMatrix(progress, matrix, settings, session, data.c_str(),
                                 registry_->Path("not-computed.dic").c_str(), nullptr,
                                 registry_->Path("not-computed.mx").c_str(), true));
    // The summary page's header, then its records up to the next header.
    std::ifstream file(data);
    std::string line;
    std::getline(file, line);
    const std::vector<std::string> names = Fields(line);
    const auto field = [&names](const std::string& name) {
      return std::find(names.begin(), names.end(), "\"" + name + "\"") - names.begin();
    };
    int32_t records = 0;
    while (std::getline(file, line) && line.rfind("\"Page type\"", 0) != 0) {
      const std::vector<std::string> values = Fields(line);
      ASSERT_EQ(values.size(), names.size()) << line;
      EXPECT_EQ(values[static_cast<size_t>(field("Expected"))], ".") << line;
      EXPECT_EQ(values[static_cast<size_t>(field("Relative"))], ".") << line;
      records += values[static_cast<size_t>(field("Observed"))] == "." ? 0 : 1;
    }
    EXPECT_GT(records, 1);
  }
}

// A cancel at the first step of set-up (before the calculation variables are known) or while the matrix is written.
TEST_F(SurvivalMatrixTest, ACancelWhileTheMatrixIsWrittenEndsWith55) {
  struct Canceller : TCalcProgressSink {
    SurvCalc* calc = nullptr;
    const char* at = nullptr;
    void ShowProgress(const TJobProgress& progress) override {
      if (std::strcmp(progress.text, at) == 0) {
        calc->Cancel();
      }
    }
  };
  const TSession session = Session();
  for (const char* at : {"Setting up reference arrays", "Creating life pages"}) {
    Canceller canceller;
    canceller.at = at;
    SurvCalc calc(&session, &canceller);
    canceller.calc = &calc;
    EXPECT_EQ(calc.Calculate(registry_->Path("cancelled.mx").c_str()), TCalc::kUserCancel) << at;
    EXPECT_STREQ(calc.GetProgress().GetRecord().text, "ERROR:  User cancel") << at;
  }
}

}  // namespace
