// The prevalence record passes against prevalence_reference.txt, which make_prevalence_reference.py wrote once from
// the CSV copies of the same generated database (3000 cases, seed 34): the monthly life table of every survival
// cohort (counts exactly, survival within 1e-12 relative) and the known alive, lost and dead counts of each
// prevalence cell with the lost cases' summed survival, for the first-malignant selection (Observed and Profile
// methods) and for every tumour with a person counted once; the populations of the prevalence year, and of two years
// summed. The cohorts' monthly Kaplan-Meier survival is also checked against R's survfit (prevalence_km_reference.txt).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "engine/catalog/ob_calc_database.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/prevalence/prev_calc.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/subset/session_database_setup.h"
#include "library/core/qm_set.h"
#include "library/core/qm_vector.h"
#include "library/io/qm_io.h"
#include "tests/engine/survival/survival_test_support.h"

namespace {

namespace registry = synthetic_registry;
using Fields = std::vector<std::string>;
using survival_test::ExpectClose;

struct Reference {
  int32_t multiple = 0;
  bool profile = false;
  std::vector<Fields> cells;
  std::vector<Fields> populations;
  std::vector<Fields> cohorts;
};

std::map<std::string, Reference> ReadReference() {
  std::map<std::string, Reference> sessions;
  std::ifstream file(std::string(ORBALUX_SOURCE_DIR) + "/tests/engine/prevalence/prevalence_reference.txt");
  for (std::string line; std::getline(file, line);) {
    const Fields fields = survival_test::Split(line, '\t');
    Reference& reference = sessions[fields[1]];
    const Fields rest(fields.begin() + 2, fields.end());
    if (fields[0] == "session") {
      reference.multiple = std::stoi(rest[0].substr(rest[0].find('=') + 1));
      reference.profile = rest.size() > 1 && rest[1] == "profile=1";
    } else if (fields[0] == "cell") {
      reference.cells.push_back(rest);
    } else if (fields[0] == "population") {
      reference.populations.push_back(rest);
    } else if (fields[0] == "cohort") {
      reference.cohorts.push_back(rest);
    }
  }
  return sessions;
}

class PrevalenceReferenceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    registry_ = new survival_test::GeneratedRegistry(3000, 34);
    references_ = new std::map<std::string, Reference>(ReadReference());
  }
  static void TearDownTestSuite() {
    delete references_;
    delete registry_;
  }

  // Crude prevalence at January 2021 over 10 years, rows by sex (a population variable: the population files hold
  // it too), survival cohorts by year of diagnosis: a variable of the year's codes, or a merged variable whose
  // groups select the same years; the Observed or the Profile method (the expected rates by sex and race).
  static TSession Session(int32_t multiple, bool mergedCohorts = false, bool profile = false) {
    TSession session(statistic_codes::kCrudePrevalence);
    session.SetParameter(prevalence_parameters::kDatabaseId, registry::kCaseDatabaseId);
    if (profile) {
      session.SetParameter(prevalence_parameters::kSurvivalMethod, 1);
      session.SetParameter(prevalence_parameters::kRateTableId, registry::kExpectedRateTableId);
    }
    SetSessionFromDataFolder(session, registry_->Folder().c_str());
    session.SetParameter(prevalence_parameters::kMultiplePrimaryType, multiple);
    session.SetParameter(prevalence_parameters::kPrevalenceMonth, 1);
    session.SetParameter(prevalence_parameters::kPrevalenceYear, 2021);
    session.SetParameter(prevalence_parameters::kConfidenceLimit, 95);
    session.SetParameter(prevalence_parameters::kDurationYears, 10);
    session.SetParameter(prevalence_parameters::kMaxIntervals, 121);
    session.SetParameter(prevalence_parameters::kStandardPrevalenceTable, 1);
    session.SetParameter(prevalence_parameters::kDecimalPlaces, 2);
    TSessionVar sex(registry::CaseFieldName(registry::kSex), TSessionVar::kRow, 3, TSessionVar::kPopulation);
    sex.AddFormat("Male", "1", nullptr);
    sex.AddFormat("Female", "2", nullptr);
    session.AddVariable(sex);
    TSessionVar years(registry::CaseFieldName(registry::kYearOfDiagnosis), TSessionVar::kNotApplicable, 255,
                      TSessionVar::kCohort);
    if (mergedCohorts) {
      years.SetName("Years of diagnosis");
      years.SetOrigin(TSessionVar::kMerged);
      years.SetMaxValue(0);
    }
    for (int32_t year = 2011; year <= 2020; ++year) {
      const std::string code = std::to_string(year - 1800);
      if (mergedCohorts) {
        const std::string statement =
            "{main." + std::string(registry::CaseFieldName(registry::kYearOfDiagnosis)) + "}=" + code;
        years.AddFormat((std::to_string(year) + "~" + statement).c_str(), std::to_string(year - 2011).c_str(),
                        statement.c_str());
      } else {
        years.AddFormat(std::to_string(year).c_str(), code.c_str(), nullptr);
      }
    }
    session.AddVariable(years);
    return session;
  }

  // Set-up and the two record passes.
  static void RunCasePasses(PrevCalc& calc) {
    calc.Setup();
    TObCalcDatabase source(&calc.GetSession(), TObCalcDatabase::kCases);
    calc.RegisterCaseFields(source);
    calc.CreateSubsets();
    calc.ProcessCaseFiles();
  }

  static void Check(const std::string& name, bool mergedCohorts = false) {
    const Reference& reference = references_->at(name);
    const TSession session = Session(reference.multiple, mergedCohorts, reference.profile);
    PrevCalc calc(&session, nullptr);
    RunCasePasses(calc);
    TObCalcDatabase populations(&calc.GetSession(), TObCalcDatabase::kPopulations);
    calc.RegisterPopulationFields(populations);
    calc.ProcessPopulationFiles();
    ASSERT_EQ(reference.populations.size(), 2U);
    for (const Fields& population : reference.populations) {
      EXPECT_EQ(calc.GetPopulations()[static_cast<size_t>(std::stoi(population[0]) - 1)], std::stod(population[1]))
          << name << " sex " << population[0];
    }
    ASSERT_EQ(reference.cells.size(), 2U);
    for (const Fields& cell : reference.cells) {
      const auto x = static_cast<size_t>(std::stoi(cell[0]) - 1);
      EXPECT_EQ(calc.GetAliveCounts()[x], std::stoi(cell[1])) << name << " sex " << cell[0];
      EXPECT_EQ(calc.GetLostCounts()[x], std::stoi(cell[2])) << name << " sex " << cell[0];
      EXPECT_EQ(calc.GetDeadCounts()[x], std::stoi(cell[3])) << name << " sex " << cell[0];
      ExpectClose(calc.GetLostSurvival()[x], cell[4], name + " sex " + cell[0]);
    }
    ASSERT_EQ(reference.cohorts.size(), 10U * 120U);
    for (const Fields& row : reference.cohorts) {
      const int32_t k = std::stoi(row[0]) - 211;
      const std::string where = name + " cohort " + row[0] + " month " + row[1];
      const PrevCohortCell& cell = calc.GetCohorts()->GetCell(k * 120 + std::stoi(row[1]));
      EXPECT_EQ(cell.atRisk, std::stoi(row[2])) << where;
      EXPECT_EQ(cell.withdrawn, std::stoi(row[3])) << where;
      EXPECT_EQ(cell.died, std::stoi(row[4])) << where;
      ExpectClose(cell.survival, row[5], where);
    }
  }

  // Every entry of the Profile method's expected survival and of the detailed pages' means, to the last bit.
  static void ExpectSameExpected(const PrevExpectedSurvival& one, const PrevExpectedSurvival& many,
                                 const std::string& where) {
    ASSERT_EQ(many.GetCohortExpected().size(), one.GetCohortExpected().size()) << where;
    for (size_t x = 0; x < one.GetCohortExpected().size(); ++x) {
      const PrevCohortExpected& a = one.GetCohortExpected()[x];
      const PrevCohortExpected& b = many.GetCohortExpected()[x];
      EXPECT_TRUE(a.interval == b.interval && a.cumulative == b.cumulative) << where << " month " << x;
    }
    int32_t compared = 0;
    for (int32_t k = 0; k < 10; ++k) {
      for (int32_t y = 0; y < 10; ++y) {
        for (int32_t entry = 0; entry < 12 * (10 - y); ++entry, ++compared) {
          EXPECT_EQ(many.GetExpSurv(k, y, entry), one.GetExpSurv(k, y, entry))
              << where << " cohort " << k << " year " << y << " entry " << entry;
        }
      }
    }
    EXPECT_EQ(compared, 10 * one.GetBlocks().expCells) << where;
  }

  static survival_test::GeneratedRegistry* registry_;
  static std::map<std::string, Reference>* references_;
};

survival_test::GeneratedRegistry* PrevalenceReferenceTest::registry_ = nullptr;
std::map<std::string, Reference>* PrevalenceReferenceTest::references_ = nullptr;

TEST_F(PrevalenceReferenceTest, FirstMalignantPrimaries) {
  Check("observed-first-malignant");
}

TEST_F(PrevalenceReferenceTest, AllTumoursCountAPersonOnce) {
  Check("observed-all-tumours");
}

// Each lost case weighted by its own monthly expected survival times its cohort's relative survival.
TEST_F(PrevalenceReferenceTest, TheProfileMethodWeighsLostCasesByTheirOwnExpectedSurvival) {
  Check("profile-first-malignant");
}

// The passes on worker threads, the selection cut into many runs with each person's tumours within one, count and
// add up exactly what one thread does: every cell's counts and summed survival (to the last bit), the cells' fewest
// cases at risk, the cohorts' life tables and summaries, the Profile method's expected survival (its start years
// shared out among the workers) with the detailed pages' means; the runs' cuts fall inside persons' tumours.
TEST_F(PrevalenceReferenceTest, AnyNumberOfThreadsGivesTheOneThreadResult) {
  struct Case {
    const char* name;
    bool mergedCohorts;
    int32_t multiple;
    bool detailed;
  };
  const int32_t allTumours = references_->at("observed-all-tumours").multiple;
  const int32_t firstMalignant = references_->at("profile-first-malignant").multiple;
  for (const Case& c : {Case{"observed-all-tumours", true, allTumours, false},
                        Case{"profile-first-malignant", false, firstMalignant, false},
                        Case{"profile-first-malignant", true, allTumours, true}}) {
    const Reference& reference = references_->at(c.name);
    TSession session = Session(c.multiple, c.mergedCohorts, reference.profile);
    session.SetParameter(prevalence_parameters::kSurvivalSummary, 1);
    session.SetParameter(prevalence_parameters::kDetailedSurvival, c.detailed ? 1 : 0);
    session.SetParameter(prevalence_parameters::kCasesAliveFirstInterval, 1);
    session.SetParameter(prevalence_parameters::kMinimumFirstInterval, 1);
    session.SetParameter(prevalence_parameters::kCasesLastUsedInterval, 1);
    session.SetParameter(prevalence_parameters::kMinimumLastInterval, 1);
    const auto run = [&session](int32_t workers) {
      auto calc = std::make_unique<PrevCalc>(&session, nullptr);
      calc->SetWorkerCount(workers);
      calc->SetMinimumRunRecords(16);
      RunCasePasses(*calc);
      return calc;
    };
    const auto members = [](const PrevCalc& calc) {
      std::vector<int32_t> cells;
      const std::unique_ptr<QmSet> set = calc.GetEstLastInt()->Clone();
      for (int32_t cell = set->GetNextInSet(0); cell != 0; cell = set->GetNextInSet(cell)) {
        cells.push_back(cell);
      }
      return cells;
    };
    const std::unique_ptr<PrevCalc> one = run(1);
    ASSERT_GT(one->GetAliveCounts()[0], 0) << c.name;
    for (const int32_t workers : {2, 8}) {
      const std::unique_ptr<PrevCalc> many = run(workers);
      const std::string where = std::string(c.name) + (c.mergedCohorts ? " merged" : "") + ", multiple " +
                                std::to_string(c.multiple) + (c.detailed ? ", detailed" : "") + ", " +
                                std::to_string(workers) + " workers";
      EXPECT_EQ(many->GetAliveCounts(), one->GetAliveCounts()) << where;
      EXPECT_EQ(many->GetLostCounts(), one->GetLostCounts()) << where;
      EXPECT_EQ(many->GetDeadCounts(), one->GetDeadCounts()) << where;
      EXPECT_EQ(many->GetLostSurvival(), one->GetLostSurvival()) << where;
      EXPECT_EQ(many->GetMinFirstInt(), one->GetMinFirstInt()) << where;
      EXPECT_EQ(many->GetMinLastInt(), one->GetMinLastInt()) << where;
      EXPECT_EQ(members(*many), members(*one)) << where;
      EXPECT_EQ(many->GetInvalidRecordCount(), one->GetInvalidRecordCount()) << where;
      const QmLineVector<PrevCohortCell>& cells = one->GetCohorts()->GetCells();
      for (size_t x = 0; x < cells.size(); ++x) {
        const PrevCohortCell& cell = many->GetCohorts()->GetCells()[x];
        EXPECT_TRUE(cell.atRisk == cells[x].atRisk && cell.withdrawn == cells[x].withdrawn &&
                    cell.died == cells[x].died && cell.lostPassing == cells[x].lostPassing &&
                    cell.lostEnding == cells[x].lostEnding && cell.survival == cells[x].survival)
            << where << " cohort cell " << x;
      }
      const QmLineVector<PrevCohortSummary>& summaries = one->GetCohorts()->GetSummaries();
      ASSERT_EQ(summaries.size(), 10U);
      for (size_t k = 0; k < summaries.size(); ++k) {
        const PrevCohortSummary& summary = many->GetCohorts()->GetSummaries()[k];
        EXPECT_TRUE(summary.cases == summaries[k].cases && summary.alive == summaries[k].alive &&
                    summary.dead == summaries[k].dead && summary.lost == summaries[k].lost &&
                    summary.longestMonths == summaries[k].longestMonths &&
                    summary.atRiskLastMonth == summaries[k].atRiskLastMonth)
            << where << " cohort " << k;
        EXPECT_EQ(many->GetCohorts()->GetMaxMonths(static_cast<int32_t>(k)),
                  one->GetCohorts()->GetMaxMonths(static_cast<int32_t>(k)))
            << where << " cohort " << k;
      }
      ASSERT_EQ(many->GetExpected() != nullptr, reference.profile) << where;
      if (reference.profile) {
        ExpectSameExpected(*one->GetExpected(), *many->GetExpected(), where);
      }
    }
  }
}

// A cancel while a pass runs on the worker threads (asked from the pass's progress, on the calling thread) reaches
// every worker: the run ends with the cancel's code and writes no result. The Profile method's survival-cohort pass
// adds no expected survival after a cancel.
TEST_F(PrevalenceReferenceTest, ACancelDuringTheThreadedPassEndsTheRunWithoutAResult) {
  struct Case {
    const char* pass;
    const char* reference;
  };
  for (const Case& c : {Case{"Processing selected cases for prevalence", "observed-all-tumours"},
                        Case{"Processing selected cases for survival", "profile-first-malignant"}}) {
    const Reference& reference = references_->at(c.reference);
    const TSession session = Session(reference.multiple, false, reference.profile);
    struct Canceller : TCalcProgressSink {
      std::string pass;
      PrevCalc* calc = nullptr;
      bool cancelled = false;
      void ShowProgress(const TJobProgress& progress) override {
        if (!cancelled && progress.stepPercent > 0 && std::string(progress.text).rfind(pass, 0) == 0) {
          cancelled = true;
          calc->Cancel();
        }
      }
    } canceller;
    canceller.pass = c.pass;
    PrevCalc calc(&session, &canceller);
    canceller.calc = &calc;
    calc.SetWorkerCount(8);
    calc.SetMinimumRunRecords(16);
    const std::string output = registry_->Path("cancelled.mx");
    EXPECT_EQ(calc.Calculate(output.c_str()), TCalc::kUserCancel) << c.pass;
    EXPECT_TRUE(canceller.cancelled) << c.pass;
    EXPECT_FALSE(std::filesystem::exists(output)) << c.pass;
  }
}

// Cohorts of a merged variable are found from its groups' record sets, in both passes.
TEST_F(PrevalenceReferenceTest, AMergedCohortVariableGivesTheSameCohorts) {
  Check("observed-first-malignant", true);
  Check("observed-all-tumours", true);
}

// The monthly Kaplan-Meier survival of every cohort against R's survfit (prevalence_km_reference.txt, made once by
// make_prevalence_km_reference.R), for each month with a case at risk: the number at risk exactly, the cumulative
// survival within 1e-12 relative.
TEST_F(PrevalenceReferenceTest, CohortSurvivalAgreesWithSurvfit) {
  const TSession session = Session(0);
  PrevCalc calc(&session, nullptr);
  RunCasePasses(calc);
  std::ifstream file(std::string(ORBALUX_SOURCE_DIR) + "/tests/engine/prevalence/prevalence_km_reference.txt");
  std::map<int32_t, double> cumulative;
  int32_t compared = 0;
  for (std::string line; std::getline(file, line);) {
    const Fields fields = survival_test::Split(line, '\t');
    if (fields[0] != "km") {
      continue;
    }
    const int32_t cohort = std::stoi(fields[1]) - 211;
    const int32_t month = std::stoi(fields[2]);
    const PrevCohortCell& cell = calc.GetCohorts()->GetCell(cohort * 120 + month);
    double& survival = cumulative.try_emplace(cohort, 1.0).first->second;
    survival *= cell.survival;
    const std::string where = "cohort " + fields[1] + " month " + fields[2];
    EXPECT_EQ(cell.atRisk, std::stoi(fields[3])) << where;
    ExpectClose(survival, fields[4], where);
    ++compared;
  }
  EXPECT_EQ(compared, 668);
}

// A prevalence date whose populations are the average of two years: July without mid-year populations takes the
// prevalence year and the next, January with mid-year populations (parameter 42) the year before and the prevalence
// year; each population record of either year counts, and the page halves the sum.
TEST_F(PrevalenceReferenceTest, TwoYearsOfPopulations) {
  std::map<std::string, double> years;
  std::ifstream file(std::string(ORBALUX_SOURCE_DIR) + "/tests/engine/prevalence/prevalence_reference.txt");
  for (std::string line; std::getline(file, line);) {
    const Fields fields = survival_test::Split(line, '\t');
    if (fields[0] == "years") {
      years[fields[1] + "-" + fields[3]] = std::stod(fields[4]);
    }
  }
  ASSERT_EQ(years.size(), 4U);
  const struct {
    int32_t month;
    int32_t midYear;
    const char* firstYear;
  } cases[] = {{7, 0, "220"}, {1, 1, "219"}};
  for (const auto& c : cases) {
    TSession session = Session(0);
    session.SetParameter(prevalence_parameters::kPrevalenceMonth, c.month);
    session.SetParameter(prevalence_parameters::kPrevalenceYear, 2020);
    session.SetParameter(prevalence_parameters::kMidYearPopulations, c.midYear);
    // The cohorts hold every year of diagnosis the ten years before the date reach.
    session.GetVariables().back()->AddFormat("2010", "210", nullptr);
    PrevCalc calc(&session, nullptr);
    calc.Setup();
    EXPECT_TRUE(calc.GetTwoYearPop()) << c.month;
    TObCalcDatabase populations(&calc.GetSession(), TObCalcDatabase::kPopulations);
    calc.RegisterPopulationFields(populations);
    calc.ProcessPopulationFiles();
    for (int32_t sex = 1; sex <= 2; ++sex) {
      EXPECT_EQ(calc.GetPopulations()[static_cast<size_t>(sex - 1)],
                years.at(std::string(c.firstYear) + "-" + std::to_string(sex)))
          << "month " << c.month << " sex " << sex;
    }
  }
}

// The whole run writes the prevalence page: per sex the percent of the population, the estimated count (known alive
// plus the lost cases' survival), the population and the tallies, with standard errors and limits; then the survival
// summary page and the monthly life page of each cohort.
TEST_F(PrevalenceReferenceTest, PrevalencePageOfTheRun) {
  const Reference& reference = references_->at("observed-first-malignant");
  TSession session = Session(reference.multiple);
  session.SetParameter(prevalence_parameters::kStdErrorsAndLimits, 1);
  session.SetParameter(prevalence_parameters::kConfidenceLimit, 95);
  session.SetParameter(prevalence_parameters::kSurvivalSummary, 1);
  session.SetParameter(prevalence_parameters::kDetailedSurvival, 1);
  session.SetSpecialString(special_strings::kFootnote, "Synthetic registry.");
  const std::string output = registry_->Path("prevalence.mx");
  {
    PrevCalc calc(&session, nullptr);
    ASSERT_EQ(calc.Calculate(output.c_str()), TCalc::kNoError);
    EXPECT_STREQ(calc.GetProgress().GetRecord().text, "Matrix creation complete");
  }
  VellMatrix3 matrix;
  matrix.SetTempFile(output.c_str());
  QmIO stream(output.c_str(), QM_IO_READ);
  matrix.Read(stream);
  // The prevalence page, the survival summary, a life page per cohort.
  ASSERT_EQ(matrix.GetNumPages(), 1 + 1 + 10);
  const VellMatrix2& page = *matrix.GetPage(0);
  EXPECT_STREQ(page.GetNameLabel()->GetLabel(0), "Standard Prevalence");
  EXPECT_EQ(page.GetFlags(), 64);
  ASSERT_EQ(page.GetNumColLabels(), 13);
  ASSERT_EQ(page.GetNumRowLabels(), 2);
  EXPECT_STREQ(page.GetColLabel(0)->GetLabel(0), "Estimated~Prevalence~Percent");
  EXPECT_STREQ(page.GetColLabel(12)->GetLabel(0), "Dead Prior~to Prevalence~Date");
  EXPECT_STREQ(page.GetRowLabel(1)->GetLabel(0), "Female");
  for (int32_t row = 0; row < 2; ++row) {
    const Fields& cell = reference.cells[static_cast<size_t>(row)];
    const double population = std::stod(reference.populations[static_cast<size_t>(row)][1]);
    const double count = std::stod(cell[1]) + std::stod(cell[4]);
    const std::string where = "row " + std::to_string(row);
    EXPECT_NEAR(page.GetNumber(row, 4), count, 1e-12 * count) << where;
    EXPECT_NEAR(page.GetNumber(row, 0), 100 * count / population, 1e-12 * 100 * count / population) << where;
    EXPECT_NEAR(page.GetNumber(row, 1), 100 * std::sqrt(count) / population, 1e-9) << where;
    EXPECT_LT(page.GetNumber(row, 2), page.GetNumber(row, 0));
    EXPECT_GT(page.GetNumber(row, 3), page.GetNumber(row, 0));
    EXPECT_EQ(page.GetNumber(row, 8), population) << where;
    EXPECT_EQ(page.GetNumber(row, 9), std::stod(cell[1])) << where;
    EXPECT_EQ(page.GetNumber(row, 10), std::stod(cell[2])) << where;
    EXPECT_EQ(page.GetNumber(row, 12), std::stod(cell[3])) << where;
  }
  const std::string footnote = page.GetFootnote();
  EXPECT_EQ(footnote.rfind("Synthetic registry.\tJanuary 1, 2021, 10-Year Limited Duration Prevalence.", 0), 0u)
      << footnote;

  const VellMatrix2& summary = *matrix.GetPage(1);
  EXPECT_STREQ(summary.GetNameLabel()->GetLabel(0), "Summary Survival (Kaplan-Meier)");
  EXPECT_EQ(summary.GetFlags(), 256);
  ASSERT_EQ(summary.GetNumRowLabels(), 10);
  ASSERT_EQ(summary.GetNumColLabels(), 8);
  EXPECT_STREQ(summary.GetRowLabel(9)->GetLabel(0), "2020");
  EXPECT_EQ(summary.GetColLabel(6)->GetFlags(), 0x2000030U);
  for (const Fields& row : reference.cohorts) {
    const int32_t k = std::stoi(row[0]) - 211;
    const int32_t month = std::stoi(row[1]);
    const VellMatrix2& life = *matrix.GetPage(2 + k);
    const std::string where = "cohort " + row[0] + " month " + row[1];
    if (month == 0) {
      EXPECT_EQ(summary.GetNumber(k, 0), std::stod(row[2])) << where;
      EXPECT_STREQ(life.GetNameLabel()->GetLabel(0), "KM Survival");
      EXPECT_EQ(life.GetNameLabel()->GetLabel(1), std::to_string(k + 2011));
      EXPECT_EQ(life.GetFlags(), 128);
      ASSERT_EQ(life.GetNumRowLabels(), 120);
      ASSERT_EQ(life.GetNumColLabels(), 7);
    }
    EXPECT_EQ(life.GetNumber(month, 0), std::stod(row[2])) << where;
    EXPECT_EQ(life.GetNumber(month, 1), std::stod(row[3])) << where;
    EXPECT_EQ(life.GetNumber(month, 2), std::stod(row[4])) << where;
    ExpectClose(life.GetNumber(month, 3), row[5], where);
  }
  EXPECT_STREQ(matrix.GetPage(2)->GetRowLabel(11)->GetLabel(0), "12:  11 -< 12 months");
}

// The pages of the other statistics and of the Profile method: prevalence counts alone (statistic 14: no percent and
// no population columns) and crude prevalence by the Profile method, whose life pages add the expected and relative
// columns; the estimated count is the known alive plus the lost cases' summed survival of the reference.
TEST_F(PrevalenceReferenceTest, TheRunWritesThePagesOfEachStatisticAndMethod) {
  const struct {
    const char* reference;
    int32_t statistic;
    int32_t columns;
    int32_t countColumn;
    int32_t lifeColumns;
  } cases[] = {{"observed-first-malignant", statistic_codes::kPrevalenceCounts, 8, 0, 7},
               {"profile-first-malignant", statistic_codes::kCrudePrevalence, 13, 4, 11}};
  for (const auto& c : cases) {
    const Reference& reference = references_->at(c.reference);
    TSession session = Session(reference.multiple, false, reference.profile);
    session.SetStatistic(c.statistic);
    session.SetParameter(prevalence_parameters::kStdErrorsAndLimits, 1);
    session.SetParameter(prevalence_parameters::kConfidenceLimit, 95);
    session.SetParameter(prevalence_parameters::kSurvivalSummary, 1);
    session.SetParameter(prevalence_parameters::kDetailedSurvival, 1);
    const std::string output = registry_->Path("statistic.mx");
    {
      PrevCalc calc(&session, nullptr);
      ASSERT_EQ(calc.Calculate(output.c_str()), TCalc::kNoError) << c.reference;
    }
    VellMatrix3 matrix;
    matrix.SetTempFile(output.c_str());
    QmIO stream(output.c_str(), QM_IO_READ);
    matrix.Read(stream);
    ASSERT_EQ(matrix.GetNumPages(), 12) << c.reference;
    const VellMatrix2& page = *matrix.GetPage(0);
    EXPECT_EQ(page.GetFlags(), 64);
    ASSERT_EQ(page.GetNumColLabels(), c.columns) << c.reference;
    EXPECT_EQ(page.GetColLabel(c.countColumn)->GetFlags() & 0x80, 0x80U) << c.reference;
    for (int32_t row = 0; row < 2; ++row) {
      const Fields& cell = reference.cells[static_cast<size_t>(row)];
      const double count = std::stod(cell[1]) + std::stod(cell[4]);
      EXPECT_NEAR(page.GetNumber(row, c.countColumn), count, 1e-12 * count) << c.reference << " row " << row;
    }
    EXPECT_EQ(matrix.GetPage(1)->GetFlags(), 256);
    for (int32_t life = 2; life < 12; ++life) {
      EXPECT_EQ(matrix.GetPage(life)->GetFlags(), 128);
      EXPECT_EQ(matrix.GetPage(life)->GetNumColLabels(), c.lifeColumns) << c.reference;
    }
  }
}

}  // namespace
