// The subsets that the case-listing, survival and MP-SIR dialogs make select the records their statements select: the
// case listing's case selection, the survival case selection and the MP-SIR cohort selection, each over the sample
// database, against the counts make_subset_counts.py took from the generator's CSV copies of the case files
// (tests/fixtures/subsets/subset_counts.txt).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/calc/calc.h"
#include "engine/calc/case_calc.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/subset.h"
#include "engine/sir/sir_calc.h"
#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_stmts.h"
#include "tests/apps/run_session/sample_session.h"
#include "tests/support/io_test_support.h"

namespace {

struct Reference {
  int32_t records = 0;
  // Of them, those with the First Malignant Primary flag 1.
  int32_t firstMalignant = 0;
  std::string statement;
};

std::vector<Reference> References() {
  std::ifstream file(std::string(ORBALUX_FIXTURES) + "/subsets/subset_counts.txt");
  std::vector<Reference> references;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    Reference reference;
    std::istringstream fields(line);
    fields >> reference.records >> reference.firstMalignant >> std::ws;
    std::getline(fields, reference.statement);
    for (size_t at = reference.statement.find('~'); at != std::string::npos;
         at = reference.statement.find('~', at + 2)) {
      reference.statement.replace(at, 1, "\r\n");
    }
    references.push_back(reference);
  }
  EXPECT_EQ(references.size(), 5u);
  return references;
}

// The library is started for the whole program (sample_runs_test.cpp).
TEST(AppliedSubsetsTest, TheCaseListingListsWhatItsCaseSelectionSelects) {
  for (const Reference& reference : References()) {
    TSession session = run_session_test::ReadSample("case-listing.vl");
    // Every selected record is listed, not the whole persons of the sample's person selection.
    session.SetParameter(session_parameters::kSelectionType, 0);
    session.AddSubset(reference.statement.c_str(), reference.statement.c_str(), TSubset::kCaseList);
    TCaseCalc calc(&session, nullptr);
    ASSERT_EQ(calc.Calculate(io_test::TempDir().Path("listing").c_str()), TCalc::kNoError) << reference.statement;
    EXPECT_EQ(calc.GetSelectedRecordCount(), static_cast<uint32_t>(reference.records)) << reference.statement;
  }
}

TEST(AppliedSubsetsTest, SurvivalCountsWhatItsCaseSelectionSelects) {
  for (const Reference& reference : References()) {
    TSession session = run_session_test::ReadSample("survival-relative.vs");
    session.AddSubset(reference.statement.c_str(), reference.statement.c_str(), TSubset::kSurvival);
    SurvCalc calc(&session, nullptr);
    ASSERT_EQ(calc.Calculate(io_test::TempDir().Path("matrix").c_str()), TCalc::kNoError) << reference.statement;
    // The case selection is the first statement run, over every record.
    const SurvStmtLine& selection = calc.GetStmts().GetStmtLine(0);
    ASSERT_EQ(selection.GetType(), SurvStmtLine::kUserSelection);
    EXPECT_EQ(selection.GetCount(), reference.records) << reference.statement;
  }
}

TEST(AppliedSubsetsTest, TheMpSirCohortIsWhatItsSelectionSelects) {
  for (const Reference& reference : References()) {
    TSession session = run_session_test::LungEventSession();
    // The index tumours are the records whose First Malignant Primary flag is 1.
    session.SetParameter(mpsir_parameters::kIndexTumorRule, 2);
    session.AddSubset(reference.statement.c_str(), reference.statement.c_str(), TSubset::kMpSir);
    SIRCalc calc(&session, nullptr);
    ASSERT_EQ(calc.Calculate(io_test::TempDir().Path("out").c_str()), TCalc::kNoError) << reference.statement;
    // Count 7: the records left by the cohort selection, which runs after the index-tumour rule.
    EXPECT_EQ(calc.GetSelectionCounts()[7], reference.firstMalignant) << reference.statement;
  }
}

}  // namespace
