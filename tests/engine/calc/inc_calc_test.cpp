// The rate and frequency calculation end to end over small case, population and standard population files: the
// passes' counts and sums, crude and age-adjusted rates in the matrix, the footnote text, the result codes, and the
// agreement of the matrix size with the session's table size.
#include "engine/calc/inc_calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/calc/inc_calc_layout.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/frequency_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_exception.h"
#include "library/drivers/cbf_file.h"
#include "library/io/qm_io.h"
#include "tests/engine/calc/inc_calc_test_support.h"
#include "tests/engine/support/calc_fixture.h"
#include "tests/engine/support/scripted_search.h"
#include "tests/support/qm_test_support.h"

namespace {

using inc_test::Formats;
using inc_test::Groups;
using inc_test::Variable;

// Records the progress texts in the order shown, so a test can check which passes ran and what
// came last. It can also cancel the calculation from inside the callback, which is the one point
// where a single-threaded test can interrupt a running Calculate.
class ProgressLog : public TCalcProgressSink {
 public:
  void ShowProgress(const TJobProgress& progress) override {
    texts.emplace_back(progress.text);
    // The rfind with position 0 is a prefix test, so cancelOn can leave out the end of a text. An
    // empty cancelOn is excluded first because it would be a prefix of every text and cancel at
    // once.
    if (calc != nullptr && !cancelOn.empty() && std::string(progress.text).rfind(cancelOn, 0) == 0) {
      calc->Cancel();
    }
  }
  // Compares the whole text, unlike the prefix match of cancelOn.
  bool Shown(const std::string& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
  std::vector<std::string> texts;
  // Not owned. Run sets it before calculating, and it is dereferenced only when cancelOn is set.
  TCalc* calc = nullptr;
  std::string cancelOn;
};

// Cases by sex and age group (ages 0-4 and 5-9) in two case files; populations by sex and single age; the standard
// population of the year 2000 by single age.
class IncCalcTest : public calc_test::CalcFixture {
 protected:
  // Builds a crude rate session that the tests then alter, mostly by changing the statistic or a
  // parameter before adding variables. No variables are added here, so each test chooses its own
  // table.
  IncCalcTest() {
    const std::vector<cbf_test::FieldShape> cases = {{"SEX", 'S', 0, 0, 0, 2}, {"AGE", 'S', 0, 0, 0, 8}};
    session_ = TSession(statistic_codes::kCrudeRates);
    session_.SetParameter(rate_parameters::kUseSummaryFiles, 0);
    for (const int32_t level : {rate_parameters::kPLevelRate, rate_parameters::kPLevelApc,
                                rate_parameters::kPLevelApcToZero, rate_parameters::kPLevelApcToApc}) {
      session_.SetParameter(level, 0.05);
    }
    session_.SetParameter(rate_parameters::kStdErrorsAndIntervals, 1);
    session_.SetParameter(rate_parameters::kDefaultDecimalPlaces, 2);
    // Equals the largest age in the files below. Lowering it to 8 makes an age-adjusted run raise
    // an exception, as a later test shows.
    session_.SetParameter(rate_parameters::kMaximumAge, 9);
    session_.SetParameter(rate_parameters::kStandardPopulationYear, 2000);
    session_.SetSpecialString(special_strings::kAgeVar, "AGE");
    session_.SetSpecialString(special_strings::kCountVar, "CNT");
    session_.SetStandardYear("2000 US Std Population");
    // Rows are sex, then age. The cases of both sexes are split over the two files, so a count is
    // right only if it carries over from one file to the next: males 3 + 1 = 4, females 1 + 2 = 3.
    session_.AddFile(TVellFile::kCase,
                     Table("cases1", cases, {{"1", "2"}, {"1", "7"}, {"2", "3"}, {"1", "2"}}).c_str());
    session_.AddFile(TVellFile::kCase, Table("cases2", cases, {{"2", "8"}, {"2", "9"}, {"1", "4"}}).c_str());
    calc_test::Rows populations;
    calc_test::Rows standard;
    for (int32_t age = 0; age < 10; ++age) {
      for (int32_t sex = 1; sex <= 2; ++sex) {
        populations.push_back({std::to_string(sex), std::to_string(age), std::to_string(Population(sex, age))});
      }
      standard.push_back({"2000", std::to_string(age), std::to_string(Standard(age))});
      // A second standard of weight 1 per age. If the year were ignored, the weight of ages 0-4
      // would be 2835 of 8145 instead of 2830 of 8135, enough to fail the tolerance of the
      // age-adjusted test.
      standard.push_back({"1990", std::to_string(age), "1"});
    }
    session_.AddFile(
        TVellFile::kPopulation,
        Table("pops", {{"SEX", 'S', 0, 0, 0, 2}, {"AGE", 'S', 0, 0, 0, 8}, {"CNT", 'N', 4, 0, 1}}, populations)
            .c_str());
    session_.AddFile(
        TVellFile::kStdPop,
        Table("stdpop", {{"Year", 'S', 0, 0, 0, 12}, {"AGE", 'S', 0, 0, 0, 8}, {"CNT", 'N', 4, 0, 1}}, standard)
            .c_str());
    // The text has to be the statement the calculation builds for the standard population, with
    // the age groups written out as single ages. The predicate tests the year alone because the
    // file holds no ages outside 0 to 9.
    search_.Define("{Year} = 2000\r\nAnd {AGE} = 0,1,2,3,4,5,6,7,8,9\r\n",
                   [](QmFile& file, const QmFileRecord& record) {
                     return record.GetShort(static_cast<uint16_t>(file.GetFieldNumber("Year"))) == 2000;
                   });
  }

  // Differs by sex and by age, so a record added to the wrong cell changes a sum. Over ages 0 to 9
  // males total 11665 and females 21665.
  static int32_t Population(int32_t sex, int32_t age) { return 1000 * sex + 37 * age; }
  // Grows with the square of the age, from 500 at age 0 to 1391 at age 9, so the two age groups
  // get clearly unequal weights: 2830 and 5305.
  static int32_t Standard(int32_t age) { return 500 + 11 * age * age; }

  TSessionVar Sex(int32_t dimension = TSessionVar::kColumn) {
    return Variable("SEX", dimension, TSessionVar::kPopulation, {{"Male", "1"}, {"Female", "2"}});
  }
  // The groups 0-4 and 5-9 cover the ages of the files without a gap. With kNotApplicable as the
  // dimension, the variable supplies the groups for age adjustment without adding rows, columns or
  // pages.
  TSessionVar Age(int32_t dimension, int32_t type) {
    return Variable("AGE", dimension, type, {{"0-4", "0-4"}, {"5-9", "5-9"}});
  }

  // Calculates with the scripted search. The log gets its pointer before Calculate starts because
  // a cancel is issued during that call. Tests that need other statements evaluated call Calculate
  // directly instead.
  int32_t Run(TIncCalc& calc) {
    calc.SetSearch(search_);
    log_.calc = &calc;
    return calc.Calculate(Output().c_str());
  }
  // Every run of a test writes to this one path, so a result must be read before the next
  // calculation.
  std::string Output() const { return dir_.Path("matrix.tmp"); }
  // Reads the matrix back from the output file, so the checks cover what was written and not just
  // what was computed in memory.
  std::unique_ptr<VellMatrix3> Matrix() const {
    auto matrix = std::make_unique<VellMatrix3>();
    QmIO file(Output().c_str(), QM_IO_READ);
    matrix->Read(file);
    return matrix;
  }

  calc_test::ScriptedSearch search_;
  ProgressLog log_;
};

// Cases per sex: male ages 2, 7, 2, 4; female 3, 8, 9.
TEST_F(IncCalcTest, CrudeRatesOfTwoCaseFiles) {
  session_.AddVariable(Sex());
  TIncCalc calc(&session_, &log_);
  ASSERT_EQ(Run(calc), TCalc::kNoError);
  EXPECT_TRUE(log_.Shown("Accumulating cases (file 2 of 2)"));
  EXPECT_TRUE(log_.Shown("Accumulating populations (file 1 of 1)"));
  EXPECT_EQ(log_.texts.back(), "Matrix creation ended");
  const auto matrix = Matrix();
  VellMatrix2& page = *matrix->GetPage(0);
  double male = 0;
  double female = 0;
  for (int32_t age = 0; age < 10; ++age) {
    male += Population(1, age);
    female += Population(2, age);
  }
  // With standard errors and intervals on, each sex takes six columns: the rate is at offset 0,
  // the count at 4 and the population at 5.
  EXPECT_EQ(page.GetNumber(0, 4), 4);
  // Exact comparison is sound here because the populations are whole numbers, which a double sums
  // without rounding. The male rate below is 4 / 11665 * 100000, about 34.29.
  EXPECT_EQ(page.GetNumber(0, 5), male);
  EXPECT_DOUBLE_EQ(page.GetNumber(0, 0), 4 / male * 100000);
  // The female block starts at column 6, so her count is in column 10.
  EXPECT_EQ(page.GetNumber(0, 6 + 4), 3);
  EXPECT_DOUBLE_EQ(page.GetNumber(0, 6 + 0), 3 / female * 100000);
  EXPECT_EQ(std::string(page.GetColLabel(6)->GetLabel(0)), "Female");
  EXPECT_EQ(std::string(matrix->GetInformation()), "\tRates are per 100,000;  Confidence intervals are 95% for rates.");
}

TEST_F(IncCalcTest, AgeAdjustedRatesWithTheStandardPopulation) {
  session_.SetStatistic(statistic_codes::kAgeAdjustedRates);
  session_.SetParameter(rate_parameters::kModifiedGamma, 1);
  // The session's footnote ends with its own line break, and the generated text with its leading
  // tab follows directly, as the expected string below shows.
  session_.SetSpecialString(special_strings::kFootnote, "Database note.\r\n");
  session_.AddVariable(Sex());
  session_.AddVariable(Age(TSessionVar::kNotApplicable, TSessionVar::kPopulation));
  TIncCalc calc(&session_, &log_);
  ASSERT_EQ(Run(calc), TCalc::kNoError);
  EXPECT_EQ(calc.GetAgeGroupCount(), 2);
  const auto matrix = Matrix();
  VellMatrix2& page = *matrix->GetPage(0);
  // Age-specific rates weighted by the standard population of each age group.
  const auto sum = [](int32_t from, int32_t to, auto value) {
    double total = 0;
    for (int32_t age = from; age <= to; ++age) {
      total += value(age);
    }
    return total;
  };
  const double young = sum(0, 4, Standard);
  const double old = sum(5, 9, Standard);
  // Three males are aged 0-4 (2, 2 and 4) and one is aged 5-9 (7), over populations of 5370 and
  // 6295. Weighted by 2830 and 5305 this gives about 29.79, well apart from the crude 34.29, so a
  // run that skipped the adjustment would fail.
  const double male = (3 / sum(0, 4, [](int32_t a) { return Population(1, a); }) * young +
                       1 / sum(5, 9, [](int32_t a) { return Population(1, a); }) * old) /
                      (young + old) * 100000;
  // The tolerance is relative, since the calculation may add and divide in another order than this
  // formula and differ in the last digits.
  EXPECT_NEAR(page.GetNumber(0, 0), male, 1e-12 * male);
  EXPECT_EQ(page.GetNumber(0, 4), 4);
  EXPECT_EQ(std::string(matrix->GetInformation()),
            "Database note.\r\n\tRates are per 100,000 and age-adjusted to the 2000 US Std Population standard;  "
            "Confidence intervals (Tiwari mod) are 95% for rates.");
}

// The library's own search selects the standard population and the population level.
TEST_F(IncCalcTest, TheLibrarySearchSelectsTheStandardPopulation) {
  session_.SetStatistic(statistic_codes::kAgeAdjustedRates);
  session_.AddVariable(Sex());
  session_.AddVariable(Age(TSessionVar::kNotApplicable, TSessionVar::kPopulation));
  TIncCalc scripted(&session_, &log_);
  ASSERT_EQ(Run(scripted), TCalc::kNoError);
  // Read now, because the second calculation writes to the same file.
  const double expected = Matrix()->GetPage(0)->GetNumber(0, 0);
  TIncCalc library(&session_, &log_);
  // Called directly rather than through Run, so no scripted search is set. Equal rates then mean
  // that both searches selected the same standard population.
  ASSERT_EQ(library.Calculate(Output().c_str()), TCalc::kNoError);
  EXPECT_EQ(Matrix()->GetPage(0)->GetNumber(0, 0), expected);
}

// A merged User Age variable of the bands 0-4 and 5-9: each band's cells are adjusted to its own part of the
// standard population, so a band's rate is the crude rate of its ages.
TEST_F(IncCalcTest, AMergedUserAgeVariableDividesTheStandardPopulation) {
  session_.SetStatistic(statistic_codes::kAgeAdjustedRates);
  TSessionVar bands = calc_test::Merged("Band", TSessionVar::kColumn, false,
                                        {{"Young", "{AGE} = 0,1,2,3,4"}, {"Old", "{AGE} = 5,6,7,8,9"}});
  bands.SetType(TSessionVar::kUserAge);
  session_.AddVariable(bands);
  session_.AddVariable(Age(TSessionVar::kNotApplicable, TSessionVar::kPopulation));
  TIncCalc calc(&session_, &log_);
  // The scripted search defines just the standard population statement from the set-up, not the
  // bands' own age statements, so this run uses the library's search.
  ASSERT_EQ(calc.Calculate(Output().c_str()), TCalc::kNoError);
  const auto matrix = Matrix();
  VellMatrix2& page = *matrix->GetPage(0);
  double young = 0;
  for (int32_t age = 0; age <= 4; ++age) {
    // Both sexes are added because the session has no sex variable: 5370 + 10370 = 15740.
    young += Population(1, age) + Population(2, age);
  }
  EXPECT_EQ(page.GetNumber(0, 4), 4);
  // Four cases (ages 2, 2, 3 and 4) give about 25.41. Dividing by the whole standard instead of
  // the band's part would shrink that by 2830 / 8135 to about 8.84.
  EXPECT_NEAR(page.GetNumber(0, 0), 4 / young * 100000, 1e-9);
}

// A merged group's line on a field the population file lacks becomes always true on the file's first field, named
// with its category as the file part, and without one for a field whose category number is 0 or -1 (none).
TEST_F(IncCalcTest, AMergedLineOnAFieldThePopulationsLackIsAlwaysTrueOnTheirFirstField) {
  CBFFile file(dir_.Path("pops.cbf").c_str(), QM_IO_READ);
  file.AddCategory("Population");
  const std::pair<int16_t, const char*> cases[] = {
      {1, "{Population.SEX} != -1"}, {0, "{SEX} != -1"}, {-1, "{SEX} != -1"}};
  for (const auto& [category, line] : cases) {
    SCOPED_TRACE(category);
    // Field 0 is SEX, the field the replacement line must name. Category 1 is the one just added,
    // which gives the prefix "Population.".
    file.FieldGetInfo(0).SetCategory(category);
    bool valid = true;
    const std::string adapted = TIncCalc::AdaptStatement("{AGE} = 0,1\r\nAND {Marital} = 2\r\n", file, valid);
    // A replaced line is reported by clearing the flag, while the adapted statement is still
    // returned. The line on AGE, a field this file has, must come through unchanged.
    EXPECT_FALSE(valid);
    EXPECT_NE(adapted.find(line), std::string::npos) << adapted;
    EXPECT_NE(adapted.find("{AGE} = 0,1"), std::string::npos) << adapted;
  }
}

TEST_F(IncCalcTest, TheStandardPopulationMustLieWithinTheAges) {
  session_.SetStatistic(statistic_codes::kAgeAdjustedRates);
  session_.SetParameter(rate_parameters::kMaximumAge, 8);
  session_.AddVariable(Age(TSessionVar::kNotApplicable, TSessionVar::kPopulation));
  TIncCalc calc(&session_, &log_);
  // The standard population reaches age 9, above the maximum of 8 set here. This is raised as an
  // exception, not returned as a result code, and the message gives both numbers.
  EXPECT_EQ(qm_test::RaisedMessage([&] { Run(calc); }),
            "Invalid File - \"Maximum Age Value\" in section [Flags] is not a whole number from 9, the largest age of "
            "the standard population the age adjustment reads, on: \"8\"");
}

TEST_F(IncCalcTest, FrequenciesOfSummaryAndPopulationData) {
  session_.SetStatistic(statistic_codes::kFrequency);
  session_.SetParameter(rate_parameters::kStdErrorsAndIntervals, 0);
  // Counts now come from the CNT field of the summary file: males 10 + 5 = 15, females 7. The case
  // files of the set-up are still in the session but must not contribute.
  session_.SetParameter(rate_parameters::kUseSummaryFiles, 1);
  session_.SetParameter(rate_parameters::kPopulationDivisor, 4);
  session_.AddFile(TVellFile::kSummary, Table("summary", {{"SEX", 'S', 0, 0, 0, 2}, {"CNT", 'N', 4, 0, 1}},
                                              {{"1", "10"}, {"2", "7"}, {"1", "5"}})
                                            .c_str());
  session_.AddVariable(Variable("SEX", TSessionVar::kRow, TSessionVar::kNotSpecial, {{"Male", "1"}, {"Female", "2"}}));
  {
    TIncCalc calc(&session_, &log_);
    ASSERT_EQ(Run(calc), TCalc::kNoError);
    const auto matrix = Matrix();
    EXPECT_EQ(matrix->GetPage(0)->GetNumber(0, 0), 15);
    EXPECT_EQ(matrix->GetPage(0)->GetNumber(1, 0), 7);
  }
  // The same male sum of 15 is now divided by the population divisor, giving 3.75. The run above
  // expects it undivided, so the divisor depends on the primary data type.
  session_.SetPrimaryDataType(1);
  TIncCalc populations(&session_, &log_);
  ASSERT_EQ(Run(populations), TCalc::kNoError);
  EXPECT_EQ(Matrix()->GetPage(0)->GetNumber(0, 0), 15 / 4.0);
}

TEST_F(IncCalcTest, ResultCodes) {
  session_.SetStatistic(statistic_codes::kFrequency);
  session_.AddVariable(Variable("NOSUCH", TSessionVar::kRow, TSessionVar::kNotSpecial, Groups(2)));
  {
    // A field the count reads and the files lack is refused by the set-up, naming the variable's base name.
    TIncCalc calc(&session_, &log_);
    EXPECT_EQ(qm_test::RaisedMessage([&] { Run(calc); }),
              "Invalid File - \"BaseName\" in section [Var1] is not a field of the case files, which the count reads "
              "(the session names no file related to them): \"NOSUCH\"");
  }
  session_.RemoveAllVariables();
  TSessionVar age = Variable("AGE", TSessionVar::kRow, TSessionVar::kNotSpecial, {{"0-4", "0-4"}, {"5-8", "5-8"}});
  // The second case file has a female aged 9, above this maximum. A value out of range in the data
  // ends the run with kInvalidData, whereas the missing field above raises an exception.
  age.SetMaxValue(8);
  session_.AddVariable(age);
  {
    TIncCalc calc(&session_, &log_);
    EXPECT_EQ(Run(calc), TCalc::kInvalidData);
  }
  session_.RemoveAllVariables();
  session_.AddVariable(Sex(TSessionVar::kRow));
  // Matches "Accumulating cases (file 2 of 2)", so the cancel arrives in the middle of the
  // counting, after the first file's pass has begun.
  log_.cancelOn = "Accumulating cases (file 2";
  TIncCalc calc(&session_, &log_);
  EXPECT_EQ(Run(calc), TCalc::kUserCancel);
  EXPECT_EQ(log_.texts.back(), "ERROR:  User cancel");
  // The log gathers the texts of the earlier runs in this test too, so this also confirms that
  // none of them reached the end.
  EXPECT_FALSE(log_.Shown("Matrix creation ended"));
}

TEST_F(IncCalcTest, TheStandardPopulationClauseListsTheSingleAges) {
  session_.SetStatistic(statistic_codes::kAgeAdjustedRates);
  TSessionVar age =
      Variable("Age group", TSessionVar::kNotApplicable, TSessionVar::kPopulation, {{"0-4", "0-4"}, {"85+", "85"}});
  // The variable's name differs from its field, and the clause must use the field name AGE.
  age.SetBaseName("AGE");
  session_.AddVariable(age);
  const TIncCalc calc(&session_, &log_);
  // The range 0-4 is written out as single ages and the label "85+" plays no part, since its
  // group's value is 85. Counting cases needs no such clause and gives an empty statement.
  EXPECT_EQ(calc.GetSubsetStmt(TIncCalc::kCountStandardPopulation, 0), "{Year} = 2000\r\nAnd {AGE} = 0,1,2,3,4,85\r\n");
  EXPECT_EQ(calc.GetSubsetStmt(TIncCalc::kCountCases, 0), "");
}

// The matrix of every kind of session has the rows, columns and pages that the session's table size gives.
TEST(IncCalcTableSize, TheMatrixHasTheSessionsTableSize) {
  struct Case {
    const char* name;
    int32_t statistic;
    std::vector<std::pair<int32_t, double>> parameters;
  };
  const Case cases[] = {
      {"crude", statistic_codes::kCrudeRates, {}},
      {"crude with limits", statistic_codes::kCrudeRates, {{rate_parameters::kStdErrorsAndIntervals, 1}}},
      {"crude with ratios",
       statistic_codes::kCrudeRates,
       {{rate_parameters::kStdErrorsAndIntervals, 1}, {rate_parameters::kIncludeRateRatios, 1}}},
      {"age-adjusted", statistic_codes::kAgeAdjustedRates, {{rate_parameters::kStdErrorsAndIntervals, 1}}},
      {"crude trend", statistic_codes::kCrudeTrends, {}},
      {"age-adjusted trend with limits",
       statistic_codes::kAgeAdjustedTrends,
       {{rate_parameters::kStdErrorsAndIntervals, 1}}},
      {"counts", statistic_codes::kFrequency, {}},
      {"row percents", statistic_codes::kFrequency, {{frequency_parameters::kPercentagesDimension, 1}}},
      {"column percents", statistic_codes::kFrequency, {{frequency_parameters::kPercentagesDimension, 2}}},
      {"frequency trends", statistic_codes::kFrequency, {{frequency_parameters::kTrendsOnFrequencies, 1}}},
      {"frequency trends with count rows and limits",
       statistic_codes::kFrequency,
       {{frequency_parameters::kTrendsOnFrequencies, 1},
        {frequency_parameters::kIncludeCountRows, 1},
        {frequency_parameters::kStdErrorsAndIntervals, 1}}},
  };
  for (const Case& c : cases) {
    for (const bool other : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (other ? " with [OTHER]" : ""));
      TSession session = inc_test::Session(c.statistic);
      for (const auto& [index, value] : c.parameters) {
        session.SetParameter(index, value);
      }
      TSessionVar site = Variable("Site", TSessionVar::kRow, TSessionVar::kNotSpecial, Groups(3));
      site.SetAddOther(other);
      session.AddVariable(site);
      session.AddVariable(Variable("Sex", TSessionVar::kColumn, TSessionVar::kPopulation, Groups(2)));
      session.AddVariable(Variable("Registry", TSessionVar::kPage, TSessionVar::kNotSpecial, Groups(4)));
      // Frequency sessions ask for trends through a parameter, rate sessions through the
      // statistic, so both are checked.
      const bool trend = c.statistic == statistic_codes::kCrudeTrends ||
                         c.statistic == statistic_codes::kAgeAdjustedTrends ||
                         session.GetParameter(frequency_parameters::kTrendsOnFrequencies) != 0;
      if (trend) {
        // A trend variable has one group for the year range, one for its APC and one for each
        // single year.
        session.AddVariable(Variable("Year", TSessionVar::kRow, TSessionVar::kTrend,
                                     {{"1-3", "1-3"}, {"1-3 APC", "1-3"}, {"1", "1"}, {"2", "2"}, {"3", "3"}}));
      }
      if (c.statistic == statistic_codes::kAgeAdjustedRates || c.statistic == statistic_codes::kAgeAdjustedTrends) {
        session.AddVariable(Variable("Age", TSessionVar::kNotApplicable, TSessionVar::kPopulation, Groups(5)));
      }
      // The reshaping works on a copy, because the expected sizes below must come from the session
      // as the user set it up.
      TSession calculation = session;
      ReshapeRateSession(calculation);
      std::vector<int32_t> counts = inc_test::GroupCounts(calculation);
      // Site was added first, so its count is at index 0. The [OTHER] group is added by hand,
      // making 4 groups instead of 3.
      counts[0] += other ? 1 : 0;
      const TIncLayout layout(calculation, counts, 4);
      // Two separate computations must agree: the layout works from the reshaped copy and its
      // group counts, the session from its own variables and parameters.
      EXPECT_EQ(layout.GetRowCount(), session.GetDimensionSize(TSessionVar::kRow));
      EXPECT_EQ(layout.GetColumnCount(), session.GetDimensionSize(TSessionVar::kColumn));
      EXPECT_EQ(layout.GetPageCount(), session.GetDimensionSize(TSessionVar::kPage));
    }
  }
}

}  // namespace
