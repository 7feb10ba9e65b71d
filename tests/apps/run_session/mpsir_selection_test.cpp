// The MP-SIR cohort selection over the sample database, through the search engine: for each index-tumour rule with
// the malignancies-only selection, the selection counts of the subsetting equal those make_selection_counts.py
// computed from the generator's CSV copies of the case files (tests/fixtures/sir/selection_counts.txt).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/vell_file.h"
#include "engine/sir/sir_calc.h"
#include "engine/subset/session_database_setup.h"
#include "library/core/qm_set.h"
#include "tests/support/io_test_support.h"

namespace {

const std::string kSamples = ORBALUX_SAMPLES;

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
    TSession session(statistic_codes::kMpSir);
    session.SetParameter(mpsir_parameters::kDatabaseId, 1);
    session.SetParameter(mpsir_parameters::kRateTableId, 1000);
    // The study months and years as the Parameters page offers them for the sample database.
    session.SetParameter(mpsir_parameters::kStudyStartMonth, 1);
    session.SetParameter(mpsir_parameters::kStudyStartYear, synthetic_registry::kFirstDiagnosisYear);
    session.SetParameter(mpsir_parameters::kCutoffMonth, synthetic_registry::kStudyCutoffMonth);
    session.SetParameter(mpsir_parameters::kCutoffYear, synthetic_registry::kStudyCutoffYear);
    SetSessionFromDataFolder(session, (kSamples + "/database").c_str());
    TSessionVar event("Primary Site", TSessionVar::kNotApplicable, 65535, TSessionVar::kMpSirEvent);
    event.SetName("Primary Site");
    event.AddFormat("Lung and Bronchus", "5", nullptr);
    QmSet selected(2);
    selected.SelectRecord(1, true);
    event.SetEvents(&selected);
    session.AddVariable(event);
    session.SetSpecialString(special_strings::kMpSirEventVar, "Primary Site");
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
