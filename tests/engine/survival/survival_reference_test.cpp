// The survival record pass against survival_reference.txt, which make_survival_reference.py wrote once from the CSV
// copies of the same generated database (3000 cases, seed 34): the count left after every statement line, the
// foundation rows of every cohort (counts exactly, the ten expected sums within 1e-12 relative), the Hakulinen
// follow-up maxima, the special intervals' cumulative expected sums and a case listing's calculated values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "apps/make_samples/sample_sessions.h"
#include "engine/calc/case_list_table.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/surv_calc.h"
#include "library/core/qm_missing_value.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_file_record.h"
#include "library/io/qm_io.h"
#include "tests/engine/support/calc_fixture.h"
#include "tests/engine/survival/survival_test_support.h"

namespace {

namespace registry = synthetic_registry;
using Fields = std::vector<std::string>;
using survival_test::ExpectClose;
using survival_test::SettingsOf;
using survival_test::Split;

struct Reference {
  std::map<std::string, std::string> settings;
  int32_t total = 0;
  std::vector<int32_t> lines;
  int32_t noCell = 0;
  std::vector<Fields> rows;
  std::vector<Fields> maxFollowUp;
  std::vector<Fields> spInt;
  std::vector<Fields> listing;
};

std::map<std::string, Reference> ReadReference() {
  std::map<std::string, Reference> sessions;
  std::ifstream file(std::string(ORBALUX_SOURCE_DIR) + "/tests/engine/survival/survival_reference.txt");
  for (std::string line; std::getline(file, line);) {
    Fields fields = Split(line, '\t');
    Reference& reference = sessions[fields[1]];
    const std::string& kind = fields[0];
    const Fields rest(fields.begin() + 2, fields.end());
    if (kind == "session") {
      for (const std::string& setting : rest) {
        const size_t equals = setting.find('=');
        reference.settings[setting.substr(0, equals)] = setting.substr(equals + 1);
      }
    } else if (kind == "total") {
      reference.total = std::stoi(rest[0]);
    } else if (kind == "line") {
      reference.lines.push_back(std::stoi(rest[1]));
    } else if (kind == "nocell") {
      reference.noCell = std::stoi(rest[0]);
    } else if (kind == "row") {
      reference.rows.push_back(rest);
    } else if (kind == "maxfollowup") {
      reference.maxFollowUp.push_back(rest);
    } else if (kind == "spint") {
      reference.spInt.push_back(rest);
    } else if (kind == "listing") {
      reference.listing.push_back(rest);
    }
  }
  return sessions;
}

class SurvivalReferenceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    registry_ = new survival_test::GeneratedRegistry(3000, 34);
    references_ = new std::map<std::string, Reference>(ReadReference());
  }
  static void TearDownTestSuite() {
    delete references_;
    delete registry_;
  }

  static std::string Database() { return registry_->Folder(); }

  // A foundation-matrix session of the reference against the calculation; mostBytes: the budget of its counts by
  // start (SurvCalc::SetMostCountedBytes, 0: the usual).
  static void CheckFoundation(const std::string& name, size_t mostBytes = 0) {
    SCOPED_TRACE(name + ", most bytes " + std::to_string(mostBytes));
    const Reference& reference = references_->at(name);
    const TSession session = survival_test::MakeSurvivalSession(Database(), SettingsOf(reference.settings));
    SurvCalc calc(&session, nullptr);
    calc.SetMostCountedBytes(mostBytes);
    ASSERT_EQ(calc.BuildFoundationMatrix(), TCalc::kNoError);
    EXPECT_EQ(calc.GetStartTrace().outgrown, mostBytes != 0);
    const SurvStmts& stmts = calc.GetStmts();
    EXPECT_EQ(stmts.GetTotal(), reference.total);
    ASSERT_EQ(stmts.GetNumLines(), static_cast<int32_t>(reference.lines.size()));
    for (int32_t i = 0; i < stmts.GetNumLines(); ++i) {
      EXPECT_EQ(stmts.GetStmtLine(i).GetCount(), reference.lines[static_cast<size_t>(i)]) << "line " << i;
    }
    QmString report;
    calc.WriteExclCounts(report);
    EXPECT_NE(std::string(report.GetCString()).find("could not be located:  " + std::to_string(reference.noCell)),
              std::string::npos);
    ASSERT_EQ(calc.GetNumBlocks() * calc.GetRowsPerBlock(), static_cast<int32_t>(reference.rows.size()));
    for (const Fields& row : reference.rows) {
      const std::string where = "block " + row[0] + " row " + row[1];
      const CohortIntervalRow& actual = calc.GetFoundationRow(std::stoi(row[0]), std::stoi(row[1]));
      const int32_t counts[] = {actual.nEntered, actual.nDied, actual.nDiedOther, actual.nLost, actual.nWithdrawn};
      for (size_t c = 0; c < 5; ++c) {
        EXPECT_EQ(counts[c], std::stoi(row[2 + c])) << where << " count " << c;
      }
      for (size_t e = 0; e < 10; ++e) {
        ExpectClose(actual.exp[e], row[7 + e], where + " exp " + std::to_string(e));
      }
    }
    for (const Fields& entry : reference.maxFollowUp) {
      EXPECT_EQ(calc.GetCohortMaxFollowUp(std::stoi(entry[0])), std::stoi(entry[1])) << "cohort " << entry[0];
    }
    size_t nonZero = 0;
    for (int16_t k = 1;
         k <= calc.GetSpInt().GetNumSpInts() && calc.GetSpInt().GetNumExpanded() == calc.GetSpInt().GetNumSpInts();
         ++k) {
      for (int32_t entry = 0; entry < calc.GetNumBlocks() * calc.GetRowsPerBlock(); ++entry) {
        nonZero += calc.GetSpIntCumExpected(k, entry) != 0.0 ? 1 : 0;
      }
    }
    EXPECT_EQ(nonZero, reference.spInt.size());
    for (const Fields& entry : reference.spInt) {
      ExpectClose(calc.GetSpIntCumExpected(static_cast<int16_t>(std::stoi(entry[0])), std::stoi(entry[1])), entry[2],
                  "special interval " + entry[0] + " entry " + entry[1]);
    }
  }

  // The period analysis of statistic by sex for the estimate year 2020 over 5 years (maxYears, parameter 59), read
  // into matrix; the special intervals (years) of make_period_reference.py's RANGES; heterogeneity is session
  // parameter 39.
  static void RunPeriod(int32_t statistic, VellMatrix3& matrix, int32_t heterogeneity = 0, double maxYears = 5) {
    survival_test::SessionSettings settings;
    settings.statistic = statistic;
    settings.heterogeneity = heterogeneity;
    settings.standardSelections = 0xC0;
    settings.special = "1-5,2-3,5-5";
    TSession session = survival_test::MakeSurvivalSession(Database(), settings);
    session.SetParameter(survival_parameters::kPeriodMethod, 1);
    sample_sessions::AddSurvivalPeriodVariables(session, "2020", 5, 1);
    session.SetParameter(survival_parameters::kPeriodMaxYears, maxYears);
    const std::string output = registry_->Path(("period" + std::to_string(statistic) + ".mx").c_str());
    {
      SurvCalc calc(&session, nullptr);
      ASSERT_EQ(calc.Calculate(output.c_str()), TCalc::kNoError);
    }
    matrix.SetTempFile(output.c_str());
    QmIO stream(output.c_str(), QM_IO_READ);
    matrix.Read(stream);
  }

  static survival_test::GeneratedRegistry* registry_;
  static std::map<std::string, Reference>* references_;
};

survival_test::GeneratedRegistry* SurvivalReferenceTest::registry_ = nullptr;
std::map<std::string, Reference>* SurvivalReferenceTest::references_ = nullptr;

TEST_F(SurvivalReferenceTest, ObservedSurvivalWithSelectionsAndSpecialIntervals) {
  CheckFoundation("observed-annual");
}

// The sessions without special intervals take the Ederer II sums by start, and each case in record order where the
// counts by start outgrow their budget (here of a byte, at the first start): both agree with the reference.
TEST_F(SurvivalReferenceTest, RelativeSurvivalAnnualAndMonthly) {
  CheckFoundation("relative-annual");
  CheckFoundation("relative-monthly");
  CheckFoundation("relative-one-month");
  for (const size_t mostBytes : {size_t{0}, size_t{1}}) {
    CheckFoundation("relative-annual-plain", mostBytes);
    CheckFoundation("relative-one-month-plain", mostBytes);
  }
}

TEST_F(SurvivalReferenceTest, HakulinenExactAndSimplified) {
  CheckFoundation("relative-hakulinen");
  CheckFoundation("relative-hakulinen-quarterly");
}

TEST_F(SurvivalReferenceTest, CauseSpecificSurvival) {
  CheckFoundation("cause-specific");
  CheckFoundation("cause-specific-other");
}

TEST_F(SurvivalReferenceTest, OverlappingMergedGroupsCountOncePerCombination) {
  CheckFoundation("observed-merged");
}

// The listing holds one record per usable case with the reference's outcome, adjusted age, stop interval and
// expected values (six decimals), sorted by sex; the final report counts what the record pass rejected.
TEST_F(SurvivalReferenceTest, CaseListingValuesEqualTheReference) {
  const Reference& reference = references_->at("relative-listing");
  const TSession session = survival_test::MakeSurvivalSession(Database(), SettingsOf(reference.settings));
  const std::string output = registry_->Path("listing.tmp");
  SurvCalc calc(&session, nullptr);
  ASSERT_EQ(calc.Calculate(output.c_str()), TCalc::kNoError);
  CBFFile file;
  calc_test::OpenHeaderlessTable(output, file);
  std::map<std::pair<int32_t, int32_t>, std::vector<double>> listed;
  int32_t previousSex = 0;
  const auto field = [&file](const char* name) { return static_cast<uint16_t>(file.GetFieldNumber(name)); };
  for (int32_t r = file.GotoFirstRecord(); r != 0; r = file.NextRecord()) {
    const QmFileRecord& record = *file.GetCurrentRecord();
    const int32_t sex = record.GetShort(field("Sex"));
    EXPECT_GE(sex, previousSex);
    previousSex = sex;
    const auto key = std::pair{static_cast<int32_t>(record.GetNumber(field("Patient ID"))),
                               static_cast<int32_t>(record.GetShort(field("Record Number")))};
    listed[key] = {static_cast<double>(record.GetUnsignedShort(field("End Calc Vital Status (Adjusted)"))),
                   static_cast<double>(record.GetUnsignedShort(field("Begin Calc Age (Adjusted)"))),
                   static_cast<double>(record.GetUnsignedShort(field("Number of Intervals (Calculated)"))),
                   record.GetNumber(field("Cumulative Expected (Calculated)")),
                   record.GetNumber(field("Final Interval Expected (Lookup)"))};
  }
  ASSERT_EQ(listed.size(), reference.listing.size());
  for (const Fields& expected : reference.listing) {
    const auto found = listed.find({std::stoi(expected[0]), std::stoi(expected[1])});
    ASSERT_NE(found, listed.end()) << expected[0] << "/" << expected[1];
    for (size_t v = 0; v < 3; ++v) {
      EXPECT_EQ(found->second[v], std::stod(expected[2 + v])) << expected[0] << "/" << expected[1];
    }
    for (size_t v = 3; v < 5; ++v) {
      EXPECT_NEAR(found->second[v], std::stod(expected[2 + v]), 0.5e-6 + 1e-12) << expected[0] << "/" << expected[1];
    }
  }
  file.Close();
}

// The period life pages of relative survival and crude probabilities of death by sex (estimate year 2020, 5 years of
// monthly follow-up) against period_reference.txt, which make_period_reference.py built from the cases of the same
// database's CSV copies: each month's counts, observed, expected and relative survival, the Greenwood standard
// errors, the cumulative crude probabilities, and where the table ends.
TEST_F(SurvivalReferenceTest, PeriodLifePagesEqualTheReference) {
  for (const int32_t statistic : {statistic_codes::kRelativeSurvival, statistic_codes::kCrudeProbSurvival}) {
    SCOPED_TRACE(statistic);
    VellMatrix3 matrix;
    RunPeriod(statistic, matrix);
    ASSERT_EQ(matrix.GetNumPages(), 2);
    std::ifstream file(std::string(ORBALUX_SOURCE_DIR) + "/tests/engine/survival/period_reference.txt");
    // Reference columns N d l w n p P e E r R seP seR Fc Fo as page columns (the crude probabilities on the pages
    // of statistic 7 only).
    constexpr int32_t kColumns[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 18, 26, 29};
    const size_t columns =
        statistic == statistic_codes::kCrudeProbSurvival ? std::size(kColumns) : std::size(kColumns) - 2;
    int32_t rows[2] = {0, 0};
    for (std::string line; std::getline(file, line);) {
      const Fields fields = Split(line, '\t');
      if (fields[0] != "month") {
        continue;
      }
      const int32_t sex = std::stoi(fields[1]);
      const int32_t month = std::stoi(fields[2]);
      const VellMatrix2& page = *matrix.GetPage(sex);
      for (size_t c = 0; c < columns; ++c) {
        ExpectClose(page.GetNumber(month, kColumns[c]), fields[3 + c],
                    "sex " + fields[1] + " month " + fields[2] + " column " + std::to_string(kColumns[c]));
      }
      rows[sex] = month + 1;
    }
    for (int32_t sex = 0; sex < 2; ++sex) {
      ASSERT_GT(rows[sex], 12);
      if (rows[sex] < 60) {
        EXPECT_EQ(matrix.GetPage(sex)->GetNumber(rows[sex], 0), 0.0) << sex;
      }
    }
  }
}

// A session file may hold a fraction of a maximum cohort year; the record pass, the life tables and the pages all
// count the whole years' months, so that the pages are those of the whole years.
TEST_F(SurvivalReferenceTest, PeriodMaximumYearsCountWholeYears) {
  for (const int32_t statistic : {statistic_codes::kRelativeSurvival, statistic_codes::kCauseSpecificProbSurvival}) {
    SCOPED_TRACE(statistic);
    VellMatrix3 whole;
    RunPeriod(statistic, whole);
    VellMatrix3 fraction;
    RunPeriod(statistic, fraction, 0, 5.75);
    ASSERT_EQ(fraction.GetNumPages(), whole.GetNumPages());
    for (int32_t p = 0; p < whole.GetNumPages(); ++p) {
      const VellMatrix2& expected = *whole.GetPage(p);
      const VellMatrix2& actual = *fraction.GetPage(p);
      ASSERT_EQ(actual.GetNumRows(), expected.GetNumRows()) << "page " << p;
      ASSERT_EQ(actual.GetNumCols(), expected.GetNumCols()) << "page " << p;
      for (int32_t r = 0; r < expected.GetNumRows(); ++r) {
        for (int32_t c = 0; c < expected.GetNumCols(); ++c) {
          ASSERT_EQ(actual.GetNumber(r, c), expected.GetNumber(r, c)) << "page " << p << " row " << r << " col " << c;
          ASSERT_EQ(actual.GetElementFlags(r, c), expected.GetElementFlags(r, c)) << "page " << p << " row " << r;
        }
      }
    }
  }
}

// Statistic 10 under the period method against the same script's tables of deaths by recorded cause: counts,
// observed survival and the life-table cumulative incidence of the cancer and of other causes.
TEST_F(SurvivalReferenceTest, PeriodCauseOfDeathPagesEqualTheReference) {
  VellMatrix3 matrix;
  RunPeriod(statistic_codes::kCauseSpecificProbSurvival, matrix);
  ASSERT_EQ(matrix.GetNumPages(), 2);
  std::ifstream file(std::string(ORBALUX_SOURCE_DIR) + "/tests/engine/survival/period_reference.txt");
  // Reference columns N dc do l w n p P Fc Fo as page columns.
  constexpr int32_t kColumns[] = {0, 1, 2, 3, 4, 5, 6, 7, 17, 20};
  int32_t checked = 0;
  for (std::string line; std::getline(file, line);) {
    const Fields fields = Split(line, '\t');
    if (fields[0] != "cod") {
      continue;
    }
    const VellMatrix2& page = *matrix.GetPage(std::stoi(fields[1]));
    const int32_t month = std::stoi(fields[2]);
    for (size_t c = 0; c < std::size(kColumns); ++c) {
      ExpectClose(page.GetNumber(month, kColumns[c]), fields[3 + c],
                  "sex " + fields[1] + " month " + fields[2] + " column " + std::to_string(kColumns[c]));
    }
    ++checked;
  }
  EXPECT_GT(checked, 24);
}

// The special and conditional rows of the period pages (years 1-5, 2-3 and 5-5, read as months) against the same
// script's ranges: observed survival and its SE, the expected survival that each contributing cohort supplies for
// its months, the relative survival and its SE and the crude probabilities conditional on the range's start; for
// statistic 10 the cumulative incidence of each cause over the range.
TEST_F(SurvivalReferenceTest, PeriodSpecialRowsEqualTheReference) {
  constexpr int32_t kRanges = 3;
  struct Case {
    int32_t statistic;
    const char* kind;
    std::vector<int32_t> columns;
  };
  // Page columns of the reference values v seV E R seR Fc Fo, and for statistic 10 of v Fc Fo.
  const Case cases[] = {{statistic_codes::kRelativeSurvival, "special", {6, 12, 8, 10, 18}},
                        {statistic_codes::kObservedSurvival, "special", {6, 8}},
                        {statistic_codes::kCrudeProbSurvival, "special", {6, 12, 8, 10, 18, 26, 29}},
                        {statistic_codes::kCauseSpecificProbSurvival, "codspecial", {7, 17, 20}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statistic);
    VellMatrix3 matrix;
    RunPeriod(c.statistic, matrix);
    ASSERT_EQ(matrix.GetNumPages(), 2);
    std::ifstream file(std::string(ORBALUX_SOURCE_DIR) + "/tests/engine/survival/period_reference.txt");
    int32_t checked = 0;
    for (std::string line; std::getline(file, line);) {
      const Fields fields = Split(line, '\t');
      if (fields[0] != c.kind) {
        continue;
      }
      const VellMatrix2& page = *matrix.GetPage(std::stoi(fields[1]));
      const int32_t row = page.GetNumRows() - kRanges + std::stoi(fields[2]) - 1;
      // Statistic 6 shows the observed survival and its SE in columns 6 and 8.
      const std::vector<size_t> values =
          c.statistic == statistic_codes::kObservedSurvival ? std::vector<size_t>{0, 1} : std::vector<size_t>{};
      for (size_t i = 0; i < c.columns.size(); ++i) {
        const size_t value = values.empty() ? i : values[i];
        ExpectClose(page.GetNumber(row, c.columns[i]), fields[3 + value],
                    "sex " + fields[1] + " range " + fields[2] + " column " + std::to_string(c.columns[i]));
      }
      EXPECT_EQ(page.GetNumber(row - std::stoi(fields[2]), 0), kMissingValue) << "separator";
      ++checked;
    }
    EXPECT_EQ(checked, 2 * kRanges);
  }
}

}  // namespace

namespace {

// Under the heterogeneity adjustment (exact and simplified) the period special rows keep the observed survival of
// the reference; the expected survival is a proportion near the Ederer I value, and the relative survival and its
// standard error are the observed ones divided by it.
TEST_F(SurvivalReferenceTest, PeriodSpecialRowsUnderTheHeterogeneityAdjustment) {
  constexpr int32_t kRanges = 3;
  for (const int32_t method : {1, 2}) {
    SCOPED_TRACE(method);
    VellMatrix3 matrix;
    RunPeriod(statistic_codes::kRelativeSurvival, matrix, method);
    std::ifstream file(std::string(ORBALUX_SOURCE_DIR) + "/tests/engine/survival/period_reference.txt");
    int32_t checked = 0;
    for (std::string line; std::getline(file, line);) {
      const Fields fields = Split(line, '\t');
      if (fields[0] != "special") {
        continue;
      }
      const VellMatrix2& page = *matrix.GetPage(std::stoi(fields[1]));
      const int32_t row = page.GetNumRows() - kRanges + std::stoi(fields[2]) - 1;
      const std::string where = "sex " + fields[1] + " range " + fields[2];
      ExpectClose(page.GetNumber(row, 6), fields[3], where + " observed");
      ExpectClose(page.GetNumber(row, 12), fields[4], where + " observed SE");
      const double expected = page.GetNumber(row, 8);
      EXPECT_GT(expected, 0.0) << where;
      EXPECT_LE(expected, 1.0) << where;
      EXPECT_NEAR(expected, std::stod(fields[5]), 0.02) << where;
      EXPECT_NEAR(page.GetNumber(row, 10), std::stod(fields[3]) / expected, 1e-12) << where;
      EXPECT_NEAR(page.GetNumber(row, 18), std::stod(fields[4]) / expected, 1e-12) << where;
      ++checked;
    }
    EXPECT_EQ(checked, 2 * kRanges);
  }
}

// Whether two foundation rows count the same cases.
bool SameCaseCounts(const CohortIntervalRow& a, const CohortIntervalRow& b) {
  return a.nEntered == b.nEntered && a.nDied == b.nDied && a.nDiedOther == b.nDiedOther && a.nLost == b.nLost &&
         a.nWithdrawn == b.nWithdrawn;
}

// A run's statement lines count the cases the expected run's do, and its exclusion report and invalid records are
// the expected run's.
void ExpectSameSelectionCounts(const SurvCalc& actual, const SurvCalc& expected, const std::string& where) {
  ASSERT_EQ(actual.GetStmts().GetNumLines(), expected.GetStmts().GetNumLines()) << where;
  for (int32_t i = 0; i < expected.GetStmts().GetNumLines(); ++i) {
    EXPECT_EQ(actual.GetStmts().GetStmtLine(i).GetCount(), expected.GetStmts().GetStmtLine(i).GetCount())
        << where << ", line " << i;
  }
  QmString expectedReport;
  QmString actualReport;
  expected.WriteExclCounts(expectedReport);
  actual.WriteExclCounts(actualReport);
  EXPECT_STREQ(actualReport.GetCString(), expectedReport.GetCString()) << where;
  EXPECT_EQ(actual.GetInvalidRecordCount(), expected.GetInvalidRecordCount()) << where;
}

// The record pass on worker threads, the selection cut into many runs, gives the one-thread foundation matrix to the
// last bit: every row's counts and expected sums, the statement lines' counts, the cases in no cell, the Hakulinen
// follow-up maxima and the special intervals' cumulative expected sums; annual, three-month and one-month Ederer II,
// Hakulinen with special intervals, crude probabilities, observed survival, and overlapping merged groups with the
// unknown causes excluded. The one-month starts fill more than one part of the sums; annually with a box of starts,
// monthly without one. With a box, each worker counts into a table of its own; where a worker's own counts may take
// a byte, each worker's counts spill into the shared stripes after its first batch, its later cases are counted into
// the stripes, and the sums merge the stripes by key; with the usual bytes no worker's counts spill here. Counts by
// start of a budget of a byte outgrow it on every number of workers, and the passes run again adding each case in
// record order.
TEST_F(SurvivalReferenceTest, AnyNumberOfThreadsGivesTheOneThreadFoundation) {
  struct Case {
    const char* name;
    int32_t statistic;
    int32_t intervals;
    int32_t months;
    int32_t heterogeneity;
    const char* special;
    const char* rows;
    bool byAge;
    // The bytes of a worker's own counts by start at which they spill (0: the usual).
    size_t ownBytes;
    // The budget of the counts by start (0: the usual).
    size_t mostBytes = 0;
  };
  const Case cases[] = {
      {"relative annual", statistic_codes::kRelativeSurvival, 10, 12, 0, "", "Sex", false, 0},
      {"relative monthly", statistic_codes::kRelativeSurvival, 40, 3, 0, "", "Sex", false, 0},
      {"relative one-month", statistic_codes::kRelativeSurvival, 60, 1, 0, "", "Sex", false, 0},
      {"relative one-month by sex and age", statistic_codes::kRelativeSurvival, 60, 1, 0, "", "Sex", true, 0},
      {"relative annual by sex and age", statistic_codes::kRelativeSurvival, 20, 12, 0, "", "Sex", true, 0},
      {"relative annual, spilled", statistic_codes::kRelativeSurvival, 10, 12, 0, "", "Sex", false, 1},
      {"relative annual merged, spilled", statistic_codes::kRelativeSurvival, 10, 12, 0, "", "Age Groups", false, 1},
      {"relative one-month, outgrown", statistic_codes::kRelativeSurvival, 60, 1, 0, "", "Sex", false, 0, 1},
      {"relative annual by sex and age, outgrown", statistic_codes::kRelativeSurvival, 20, 12, 0, "", "Sex", true, 0,
       1},
      {"observed", statistic_codes::kObservedSurvival, 10, 12, 0, "", "Sex", false, 0},
      {"relative special", statistic_codes::kRelativeSurvival, 10, 12, 0, "1-5,2-3", "Sex", false, 0},
      {"hakulinen special", statistic_codes::kRelativeSurvival, 10, 12, 1, "1-5,2-3", "Sex", false, 0},
      {"crude", statistic_codes::kCrudeProbSurvival, 10, 12, 0, "", "Sex", false, 0},
      {"observed merged", statistic_codes::kObservedSurvival, 10, 12, 0, "", "Age Groups", false, 0},
  };
  for (const Case& c : cases) {
    survival_test::SessionSettings settings;
    settings.statistic = c.statistic;
    settings.intervals = c.intervals;
    settings.months = c.months;
    settings.heterogeneity = c.heterogeneity;
    settings.special = c.special;
    settings.rows = c.rows;
    settings.excludeUnknownCause = 1;
    TSession session = survival_test::MakeSurvivalSession(Database(), settings);
    if (c.byAge) {
      TSessionVar age(registry::CaseFieldName(registry::kAgeAtDiagnosis), TSessionVar::kPage, registry::kMaxAge,
                      TSessionVar::kNotSpecial);
      age.SetName(registry::CaseFieldName(registry::kAgeAtDiagnosis));
      for (int32_t low = 0; low <= registry::kMaxAge; low += 10) {
        const std::string ages = std::to_string(low) + "-" + std::to_string(std::min(low + 9, registry::kMaxAge));
        age.AddFormat(ages.c_str(), ages.c_str(), nullptr);
      }
      session.AddVariable(age);
    }
    const auto run = [&session, &c](int32_t workers) {
      auto calc = std::make_unique<SurvCalc>(&session, nullptr);
      calc->SetWorkerCount(workers);
      calc->SetMinimumRunRecords(16);
      calc->SetOwnCountBytes(c.ownBytes);
      calc->SetMostCountedBytes(c.mostBytes);
      EXPECT_EQ(calc->BuildFoundationMatrix(), TCalc::kNoError);
      EXPECT_EQ(calc->GetStartTrace().outgrown, c.mostBytes != 0) << c.name << ", " << workers << " workers";
      return calc;
    };
    const std::unique_ptr<SurvCalc> one = run(1);
    ASSERT_GT(one->GetFoundationRow(0, 1).nEntered, 0) << c.name;
    for (const int32_t workers : {2, 8}) {
      const std::unique_ptr<SurvCalc> many = run(workers);
      const std::string where = std::string(c.name) + ", " + std::to_string(workers) + " workers";
      EXPECT_EQ(many->GetStartTrace().spilled > 0, c.ownBytes != 0) << where;
      EXPECT_EQ(many->GetStartTrace().mergedByKey, c.ownBytes != 0) << where;
      const int32_t rows = one->GetRowsPerBlock();
      for (int32_t block = 0; block < one->GetNumBlocks(); ++block) {
        for (int32_t row = 0; row < rows; ++row) {
          const CohortIntervalRow& a = one->GetFoundationRow(block, row);
          const CohortIntervalRow& b = many->GetFoundationRow(block, row);
          EXPECT_TRUE(SameCaseCounts(a, b) && std::equal(std::begin(a.exp), std::end(a.exp), std::begin(b.exp)))
              << where << ", block " << block << " row " << row;
          for (int16_t k = 1; k <= one->GetSpInt().GetNumSpInts() &&
                              one->GetSpInt().GetNumExpanded() == one->GetSpInt().GetNumSpInts();
               ++k) {
            EXPECT_EQ(many->GetSpIntCumExpected(k, block * rows + row), one->GetSpIntCumExpected(k, block * rows + row))
                << where << ", special interval " << k << " block " << block << " row " << row;
          }
        }
        if (c.heterogeneity != 0) {
          EXPECT_EQ(many->GetCohortMaxFollowUp(block), one->GetCohortMaxFollowUp(block)) << where;
        }
      }
      ExpectSameSelectionCounts(*many, *one, where);
    }
  }
}

// Where the counts by start have a budget, the bytes they count are those of the cases' distinct starts and the stops
// they reach on any number of workers (each start counted in one stripe, the parcels the workers posted to the
// stripes' owners and those they kept counted when the last file ends), also when each parcel holds one case and a
// worker has no spare one, so that the workers count the parcels posted to others' stripes. A budget of every byte
// counted gives the sums the usual counts give, bit for bit (also where the usual counts keep each start's counts
// whole, within the box, and the counts with a budget sparse); a byte fewer makes them outgrow, on one worker and on
// eight, when the passes run again from the first file adding each case in record order: the foundation's counts, the
// statement lines, the exclusion report and the invalid records are the usual ones, counted once, and the Ederer II
// sums agree to rounding. Annually by sex over 10
// intervals and over 50 (the usual counts bounded by their box, in the workers' own tables; with a budget, whole and
// sparse), annually by sex and age over 50 intervals (a box whose counts the budget bounds: the workers count into the
// stripes) and a period analysis by sex (monthly: by hash, in stripes).
TEST_F(SurvivalReferenceTest, CountsByStartOutgrowOnTheStartsAndStopsAlone) {
  struct Case {
    const char* name;
    int32_t intervals;
    bool byAge;
    bool period;
    // Whether the box of starts bounds the usual counts.
    bool bounded;
  };
  const Case cases[] = {
      {"annual by sex", 10, false, false, true},
      {"annual by sex over 50 intervals", 50, false, false, true},
      {"annual by sex and age", 50, true, false, false},
      {"period by sex", 10, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    survival_test::SessionSettings settings;
    settings.statistic = statistic_codes::kRelativeSurvival;
    settings.intervals = c.intervals;
    settings.excludeUnknownCause = 1;
    TSession session = survival_test::MakeSurvivalSession(Database(), settings);
    if (c.byAge) {
      TSessionVar age(registry::CaseFieldName(registry::kAgeAtDiagnosis), TSessionVar::kPage, registry::kMaxAge,
                      TSessionVar::kNotSpecial);
      age.SetName(registry::CaseFieldName(registry::kAgeAtDiagnosis));
      age.AddFormat("0-64", "0-64", nullptr);
      age.AddFormat("65-110", "65-110", nullptr);
      session.AddVariable(age);
    }
    if (c.period) {
      session.SetParameter(survival_parameters::kPeriodMethod, 1);
      sample_sessions::AddSurvivalPeriodVariables(session, "2020", 5, 1);
      session.SetParameter(survival_parameters::kPeriodMaxYears, 5);
    }
    const auto run = [&session](int32_t workers, size_t mostBytes, bool singleCaseParcels = false) {
      auto calc = std::make_unique<SurvCalc>(&session, nullptr);
      calc->SetWorkerCount(workers);
      calc->SetMinimumRunRecords(16);
      calc->SetMostCountedBytes(mostBytes);
      calc->SetSingleCaseParcels(singleCaseParcels);
      EXPECT_EQ(calc->BuildFoundationMatrix(), TCalc::kNoError);
      return calc;
    };
    const std::unique_ptr<SurvCalc> usual = run(1, 0);
    const size_t counted = run(8, SIZE_MAX)->GetStartTrace().bytes;
    ASSERT_GT(counted, 1U);
    EXPECT_EQ(usual->GetStartTrace().bytes, c.bounded ? 0 : counted);
    // Budgets: any, every byte counted, or one fewer.
    for (const auto& [mostBytes, outgrown] :
         {std::pair{SIZE_MAX, false}, std::pair{counted, false}, std::pair{counted - 1, true}}) {
      for (const auto& [workers, singleCaseParcels] : {std::pair{1, false}, std::pair{8, false}, std::pair{8, true}}) {
        const std::unique_ptr<SurvCalc> limited = run(workers, mostBytes, singleCaseParcels);
        const std::string where = std::to_string(workers) + " workers" + (singleCaseParcels ? ", single cases" : "") +
                                  ", most bytes " + (mostBytes == SIZE_MAX ? "any" : std::to_string(mostBytes));
        const SurvCalc::StartTrace& trace = limited->GetStartTrace();
        ASSERT_EQ(trace.outgrown, outgrown) << where;
        EXPECT_EQ(trace.bytes, outgrown ? 0U : counted) << where;
        ASSERT_EQ(limited->GetNumBlocks(), usual->GetNumBlocks()) << where;
        for (int32_t block = 0; block < usual->GetNumBlocks(); ++block) {
          for (int32_t row = 0; row < usual->GetRowsPerBlock(); ++row) {
            const CohortIntervalRow& a = usual->GetFoundationRow(block, row);
            const CohortIntervalRow& b = limited->GetFoundationRow(block, row);
            const std::string at = where + ", block " + std::to_string(block) + " row " + std::to_string(row);
            EXPECT_TRUE(SameCaseCounts(a, b)) << at;
            for (size_t e = 0; e < std::size(a.exp); ++e) {
              if (outgrown) {
                EXPECT_LE(std::fabs(b.exp[e] - a.exp[e]), 1e-12 * std::fabs(a.exp[e])) << at << " exp " << e;
              } else {
                EXPECT_EQ(b.exp[e], a.exp[e]) << at << " exp " << e;
              }
            }
          }
        }
        ExpectSameSelectionCounts(*limited, *usual, where);
      }
    }
  }
}

// A cancel while the record pass runs on the worker threads (asked from the pass's progress, on the calling thread)
// reaches every worker, on the pass that counts the cases and on the one that adds them in record order (a special
// interval, the Hakulinen method), where workers wait for the order: the run ends with the cancel's code and writes
// no result.
TEST_F(SurvivalReferenceTest, ACancelDuringTheThreadedRecordPassEndsTheRunWithoutAResult) {
  const std::pair<int32_t, const char*> passes[] = {{0, ""}, {0, "1-3"}, {1, "1-3"}};
  for (const auto& [heterogeneity, special] : passes) {
    survival_test::SessionSettings settings;
    settings.statistic = statistic_codes::kRelativeSurvival;
    settings.heterogeneity = heterogeneity;
    settings.special = special;
    const TSession session = survival_test::MakeSurvivalSession(Database(), settings);
    struct Canceller : TCalcProgressSink {
      SurvCalc* calc = nullptr;
      bool cancelled = false;
      void ShowProgress(const TJobProgress& progress) override {
        if (!cancelled && progress.stepPercent > 0 &&
            std::string(progress.text).rfind("Processing selected cases", 0) == 0) {
          cancelled = true;
          calc->Cancel();
        }
      }
    } canceller;
    SurvCalc calc(&session, &canceller);
    canceller.calc = &calc;
    calc.SetWorkerCount(8);
    calc.SetMinimumRunRecords(16);
    const std::string output = registry_->Path("cancelled.mx");
    EXPECT_EQ(calc.Calculate(output.c_str()), TCalc::kUserCancel) << heterogeneity << ", " << special;
    EXPECT_TRUE(canceller.cancelled) << heterogeneity << ", " << special;
    EXPECT_FALSE(std::filesystem::exists(output)) << heterogeneity << ", " << special;
  }
}

}  // namespace
