// The prevalence record passes against prevalence_reference.txt, which make_prevalence_reference.py wrote once from
// the CSV copies of the same generated database (3000 cases, seed 34): the monthly life table of every survival
// cohort (counts exactly, survival within 1e-12 relative) and the known alive, lost and dead counts of each
// prevalence cell with the lost cases' summed survival, for the first-malignant selection and for every tumour with
// a person counted once; the populations of the prevalence year.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "engine/catalog/ob_calc_database.h"
#include "engine/catalog/session_database_setup.h"
#include "engine/survival/prev_calc.h"
#include "tests/engine/survival/survival_test_support.h"

namespace {

namespace registry = synthetic_registry;
using Fields = std::vector<std::string>;

// One session's rows from the reference file, without their leading kind and session name. Fields
// stay text until Check converts them: a cell holds sex, alive, lost, dead and summed survival; a
// population holds sex and count; a cohort row holds year code, month, at risk, withdrawn, died
// and survival.
struct Reference {
  int32_t multiple = 0;
  std::vector<Fields> cells;
  std::vector<Fields> populations;
  std::vector<Fields> cohorts;
};

// Groups the tab-separated lines by the session name in their second field. The map creates an
// entry at the first mention of a name, so lines of different sessions may be mixed, but each line
// needs at least its kind and name. A file that can't be opened gives an empty map, and Check then
// throws at its lookup.
std::map<std::string, Reference> ReadReference() {
  std::map<std::string, Reference> sessions;
  std::ifstream file(std::string(ORBALUX_SOURCE_DIR) + "/tests/engine/survival/prevalence_reference.txt");
  for (std::string line; std::getline(file, line);) {
    const Fields fields = survival_test::Split(line, '\t');
    Reference& reference = sessions[fields[1]];
    const Fields rest(fields.begin() + 2, fields.end());
    if (fields[0] == "session") {
      // Takes the number after the equals sign, so "x=1" gives 1. Without a sign, npos + 1 wraps
      // to 0 and the whole field is parsed.
      reference.multiple = std::stoi(rest[0].substr(rest[0].find('=') + 1));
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

// The tolerance scales with the expected value: 0.5 allows a difference of 5e-13. An expected 0
// allows none, which is why the comparison must include equality. A NaN result fails.
void ExpectClose(double actual, const std::string& expected, const std::string& where) {
  const double value = std::stod(expected);
  EXPECT_LE(std::fabs(actual - value), 1e-12 * std::fabs(value)) << where << ": " << actual << " against " << value;
}

class PrevalenceReferenceTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so both tests share one generated database and one parsed
  // reference. Size and seed must stay those the reference file was computed from, or the counts
  // no longer agree.
  static void SetUpTestSuite() {
    registry_ = new survival_test::GeneratedRegistry(3000, 34);
    references_ = new std::map<std::string, Reference>(ReadReference());
  }
  static void TearDownTestSuite() {
    delete references_;
    delete registry_;
  }

  // Crude prevalence at January 2021 over 10 years, rows by sex (a population variable: the population files hold
  // it too), survival cohorts by year of diagnosis.
  static TSession Session(int32_t multiple) {
    TSession session(12);
    session.SetParameter(1, registry::kCaseDatabaseId);
    SetSessionFromDataFolder(session, registry_->Folder().c_str());
    session.SetParameter(20, multiple);
    session.SetParameter(21, 1);
    session.SetParameter(22, 2021);
    session.SetParameter(47, 10);
    session.SetParameter(41, 121);
    session.SetParameter(31, 1);
    session.SetParameter(34, 2);
    TSessionVar sex(registry::CaseFieldName(registry::kSex), TSessionVar::kRow, 3, TSessionVar::kPopulation);
    // The order of the formats fixes the result index: code 1 is value 0 and code 2 is value 1,
    // which Check relies on when it subtracts 1 from the sex code.
    sex.AddFormat("Male", "1", nullptr);
    sex.AddFormat("Female", "2", nullptr);
    session.AddVariable(sex);
    TSessionVar years(registry::CaseFieldName(registry::kYearOfDiagnosis), TSessionVar::kNotApplicable, 255,
                      TSessionVar::kCohort);
    // Adds the ten diagnosis years before 2021 in ascending order, coded as year minus 1800: 2011
    // becomes 211 and is cohort 0, 2020 becomes 220 and is cohort 9. Check computes its cohort
    // index from this order.
    for (int32_t year = 2011; year <= 2020; ++year) {
      const std::string code = std::to_string(year - 1800);
      years.AddFormat(std::to_string(year).c_str(), code.c_str(), nullptr);
    }
    session.AddVariable(years);
    return session;
  }

  // Runs the case pass and then the population pass on one PrevCalc, and compares the results with
  // the named session's rows. Fields are registered on each database before its files are
  // processed, and both databases are built on the calculator's own session after Setup. An
  // unknown name throws at the lookup.
  static void Check(const std::string& name) {
    const Reference& reference = references_->at(name);
    const TSession session = Session(reference.multiple);
    PrevCalc calc(&session, nullptr);
    calc.Setup();
    TObCalcDatabase source(&calc.GetSession(), TObCalcDatabase::kCases);
    calc.RegisterCaseFields(source);
    calc.CreateSubsets();
    calc.ProcessCaseFiles();
    TObCalcDatabase populations(&calc.GetSession(), TObCalcDatabase::kPopulations);
    calc.RegisterPopulationFields(populations);
    calc.ProcessPopulationFiles();
    // The size checks keep an incomplete reference from passing unnoticed, since a loop over no
    // rows would compare nothing.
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
    // Ten cohorts of 120 months, one row for each pair: 1200 rows.
    ASSERT_EQ(reference.cohorts.size(), 10U * 120U);
    for (const Fields& row : reference.cohorts) {
      const int32_t k = std::stoi(row[0]) - 211;
      const std::string where = name + " cohort " + row[0] + " month " + row[1];
      // Cells lie cohort after cohort, 120 apart, and the month is added as it stands, without the
      // minus 1 used for sex. Cohort 213 at month 5 has k = 2 and reads cell 245.
      const PrevCohortCell& cell = calc.GetCohorts()->GetCell(k * 120 + std::stoi(row[1]));
      EXPECT_EQ(cell.atRisk, std::stoi(row[2])) << where;
      EXPECT_EQ(cell.withdrawn, std::stoi(row[3])) << where;
      EXPECT_EQ(cell.died, std::stoi(row[4])) << where;
      ExpectClose(cell.survival, row[5], where);
    }
  }

  // Owned by the suite: allocated in SetUpTestSuite and deleted in TearDownTestSuite. The tests
  // just read through them, each building its own session and calculator, so their order doesn't
  // matter.
  static survival_test::GeneratedRegistry* registry_;
  static std::map<std::string, Reference>* references_;
};

survival_test::GeneratedRegistry* PrevalenceReferenceTest::registry_ = nullptr;
std::map<std::string, Reference>* PrevalenceReferenceTest::references_ = nullptr;

// The name must match the second field of the reference lines. It is all that differs between the
// two tests, because the value for parameter 20 comes from the file too.
TEST_F(PrevalenceReferenceTest, FirstMalignantPrimaries) { Check("observed-first-malignant"); }

TEST_F(PrevalenceReferenceTest, AllTumoursCountAPersonOnce) { Check("observed-all-tumours"); }

}  // namespace
