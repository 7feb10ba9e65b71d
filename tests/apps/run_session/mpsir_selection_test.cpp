// The MP-SIR cohort selection over the sample database, through the search engine: for each index-tumour rule with
// the malignancies-only selection, the selection counts of the subsetting equal those make_selection_counts.py
// computed from the generator's CSV copies of the case files (tests/fixtures/sir/selection_counts.txt).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/sir/sir_calc.h"
#include "tests/apps/run_session/sample_session.h"
#include "tests/support/io_test_support.h"

namespace {

// The library is started for the whole program (sample_runs_test.cpp).
TEST(MPSIRSelectionTest, SelectionCountsPerIndexTumourRuleMatchTheCsv) {
  std::ifstream reference(std::string(ORBALUX_FIXTURES) + "/sir/selection_counts.txt");
  std::string line;
  int rules = 0;
  while (std::getline(reference, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream fields(line);
    int32_t rule = 0;
    std::vector<int32_t> expected(4);
    fields >> rule >> expected[0] >> expected[1] >> expected[2] >> expected[3];
    TSession session = run_session_test::LungEventSession();
    session.SetParameter(mpsir_parameters::kIndexTumorRule, rule);
    session.SetParameter(mpsir_parameters::kMalignantOnly, 1);
    SIRCalc calc(&session, nullptr);
    EXPECT_EQ(calc.Calculate(io_test::TempDir().Path("out").c_str()), TCalc::kNoError) << "rule " << rule;
    const std::vector<int32_t>& counts = calc.GetSelectionCounts();
    EXPECT_EQ((std::vector<int32_t>{counts[0], counts[1], counts[2], counts[8]}), expected) << "rule " << rule;
    EXPECT_EQ(counts[10], counts[8]);
    ++rules;
  }
  EXPECT_EQ(rules, 5);
}

}  // namespace
