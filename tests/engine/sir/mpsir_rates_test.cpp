// The referent-rate table read into memory: a small table written with the case-listing table writer, an MP-SIR
// session that selects two of its event codes, the pooled rates per cell and the look-ups at and beyond the bounds.
#include "engine/sir/mpsir_rates.h"
#include "engine/session/statistic_codes.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/calc/calc_var.h"
#include "engine/calc/case_list_table.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/vell_file.h"
#include "library/core/qm_set.h"
#include "library/startup/qm_library.h"
#include "tests/engine/sir/sir_test_support.h"
#include "tests/support/io_test_support.h"

namespace {

using sir_test::Failure;
using sir_test::kSites;
using sir_test::Variable;

// Checks how MPSIRRates turns a referent-rate table on disk into rates per cell. The fixture holds
// two sessions: one describes the table that WriteTable puts at table_, the other is the MP-SIR
// session that names that path as its rate file and selects events. A test writes its rows first
// and then constructs MPSIRRates, because the constructor opens and loads the file and reports
// set-up failures from there. Look-ups then pass a sex value and an event group index, and a cell
// without a rate gives -1.0 instead of a failure.
class MPSIRRatesTest : public ::testing::Test {
 protected:
  MPSIRRatesTest() {
    QmInitializeLibrary();
    mpsir_.SetParameter(mpsir_parameters::kHistoricCompatibility, 0);
    TSessionVar event = Variable("Site", TSessionVar::kNotApplicable, 9, TSessionVar::kMpSirEvent, kSites);
    // Records of the set count from 1, so 1 and 2 select the groupings at index 0 and 1 (Lung and
    // Colon) and leave out the third.
    QmSet selected(3);
    selected.SelectRecord(1, true);
    selected.SelectRecord(2, true);
    event.SetEvents(&selected);
    mpsir_.AddVariable(event);
    mpsir_.SetSpecialString(special_strings::kMpSirEventVar, "Site");
    mpsir_.AddFile(TVellFile::kRate, table_.c_str());
  }
  ~MPSIRRatesTest() override { QmShutdownLibrary(); }

  // Rows (sex index, site index, count, population).
  void WriteTable(const std::vector<std::array<int32_t, 4>>& rows) {
    // A failed ASSERT here returns from this helper only; the calling test goes on, and its later
    // expectations may fail as a consequence.
    ASSERT_TRUE(sir_test::WriteRateTable(table_, rateSession_, rows));
  }

  // The declaration order matters: table_ is built from dir_, so dir_ has to come first, and the
  // constructor body needs table_ and mpsir_ ready.
  io_test::TempDir dir_;
  std::string table_ = dir_.Path("referent.vlm");
  TSession rateSession_ = sir_test::RateSession();
  TSession mpsir_{statistic_codes::kMpSir};
};

TEST_F(MPSIRRatesTest, SelectedEventsPoolIntoOneGroupAndRowsAdd) {
  WriteTable({{0, 0, 2, 1000}, {0, 1, 3, 1000}, {0, 2, 50, 1000}, {1, 0, 0, 0}, {1, 1, 1, 500}});
  MPSIRRates rates(mpsir_);
  EXPECT_EQ(rates.GetNumVars(), 2);
  // Two sexes times one pooled event group; Lung and Colon do not get cells of their own.
  EXPECT_EQ(rates.GetNumRates(), 2);
  EXPECT_EQ(rates.GetEventIndex(), 1);
  EXPECT_EQ(rates.GetTableVarNames(), (std::vector<std::string>{"Sex", "Site"}));
  EXPECT_FALSE(rates.HasSelectedEvents());
  double rate = 0;
  uint8_t flag = 9;
  const int32_t male[] = {1, 0};
  rates.GetRate(male, rate, flag);
  // The rates of the rows are added, not the counts over a joint population: 5/2000 would give
  // 0.0025.
  EXPECT_DOUBLE_EQ(rate, 0.005);  // lung 2/1000 and colon 3/1000; the range label adds nothing
  EXPECT_EQ(flag, 0);
  const int32_t female[] = {2, 0};
  rates.GetRate(female, rate, flag);
  // The row with count and population 0 adds nothing and causes no division by zero, which leaves
  // 1/500.
  EXPECT_DOUBLE_EQ(rate, 0.002);
  EXPECT_EQ(flag, 1);
  const int32_t spare[] = {2, 1};  // offset 2, the number of rates: inside the array, no row reached it
  rates.GetRate(spare, rate, flag);
  EXPECT_EQ(rate, -1.0);
  // Sex values below the first or above the last group are answered as missing, however far out
  // they lie.
  for (const auto& values : std::vector<std::array<int32_t, 2>>{{0, 0}, {-1, 0}, {3, 0}, {-100000, 0}}) {
    EXPECT_FALSE(rates.GetHasValidRateEntry(values.data())) << values[0];
    // Set to a value the look-up does not give, so that the 0 expected below proves the flag is
    // written for a missing rate too.
    flag = 7;
    rates.GetRate(values.data(), rate, flag);
    EXPECT_EQ(rate, -1.0);
    EXPECT_EQ(flag, 0);
  }
  EXPECT_TRUE(rates.GetHasValidRateEntry(male));
  // The sex is valid here and the event index is too high: 1 for Female plus 2 gives offset 3,
  // which throws where a bad sex value only gives -1.0.
  const int32_t beyond[] = {2, 2};
  EXPECT_EQ(Failure([&] { rates.GetRate(beyond, rate, flag); }),
            "MPSIRRates: MP-SIR rate table array index out of bounds. Offset = 3. Please contact Technical Support.");
}

// With no rows to add, a valid cell keeps the missing value -1.0 and not a rate of 0, which would
// read as a known rate.
TEST_F(MPSIRRatesTest, AnEmptyTableLeavesEveryRateMissing) {
  WriteTable({});
  MPSIRRates rates(mpsir_);
  double rate = 0;
  uint8_t flag = 9;
  const int32_t male[] = {1, 0};
  rates.GetRate(male, rate, flag);
  EXPECT_EQ(rate, -1.0);
  EXPECT_EQ(flag, 0);
}

TEST_F(MPSIRRatesTest, SetupMessages) {
  // Must run before WriteTable, while no file exists at table_.
  EXPECT_EQ(Failure([&] { MPSIRRates rates(mpsir_); }),
            "MPSIRRates::SetupRateFile(): Could not open the Referent Rate File and associated session.");
  WriteTable({{0, 0, 2, 1000}});
  mpsir_.GetVariable("Site")->SetType(TSessionVar::kNotSpecial);
  EXPECT_EQ(Failure([&] { MPSIRRates rates(mpsir_); }),
            "MPSIRRates::SetupMPSirSessionEventVar(): Could not find Event Variable in Session.");
  mpsir_.GetVariable("Site")->SetType(TSessionVar::kMpSirEvent);
  const QmSet none(3);
  // The copy keeps the selection that the empty set is about to replace; without restoring it, the
  // last case would still have an event variable with no selected events.
  const TSession kept = mpsir_;
  mpsir_.GetVariable("Site")->SetEvents(&none);
  EXPECT_EQ(Failure([&] { MPSIRRates rates(mpsir_); }),
            "MPSIRRates::SetupMPSirSessionEventVar(): The MP-SIR event variable Site has no selected events.");
  mpsir_ = kept;
  // The grouping's label holds the values to add and its value the one whose rate they take: 9
  // should take the rate of sex 4, which the table does not have.
  TSessionVar inclusion =
      Variable("Sex.Include", TSessionVar::kNotApplicable, 0, TSessionVar::kMpSirRateInclusion, {{"9", "4"}});
  inclusion.SetBaseName("Sex");
  mpsir_.AddVariable(inclusion);
  EXPECT_EQ(Failure([&] { MPSIRRates rates(mpsir_); }),
            "MPSIRRates::SetupVarReferenceArrays(): Not all the MPSIR rate replacement values could be located in "
            "the associated rate table variable.");
}

TEST_F(MPSIRRatesTest, ANegativeCountOrPopulationIsRefused) {
  // One row has a negative count, the other a negative population. A good row goes before each, so
  // the message has to name record 2, counted from 1.
  for (const std::array<int32_t, 4>& row : {std::array<int32_t, 4>{0, 0, -5, 1000}, {1, 1, 5, -1000}}) {
    WriteTable({{0, 1, 3, 1000}, row});
    EXPECT_EQ(Failure([&] { MPSIRRates rates(mpsir_); }),
              "MPSIRRates::LoadRateFile(): Record 2 of the referent-rate table holds a negative count or population.");
    std::filesystem::remove(table_);
  }
}

TEST_F(MPSIRRatesTest, ReplacementValuesTakeTheRateOfTheirGroup) {
  TSessionVar inclusion =
      Variable("Sex.Include", TSessionVar::kNotApplicable, 0, TSessionVar::kMpSirRateInclusion, {{"7-9", "2"}});
  inclusion.SetBaseName("Sex");
  mpsir_.AddVariable(inclusion);
  // The two sexes get different rates, 0.002 and 0.004, so the look-up of 8 shows which group it
  // was sent to.
  WriteTable({{0, 0, 2, 1000}, {1, 0, 4, 1000}});
  MPSIRRates rates(mpsir_);
  double rate = 0;
  uint8_t flag = 0;
  const int32_t coded[] = {8, 0};  // 8 is among the values added to Female
  rates.GetRate(coded, rate, flag);
  EXPECT_DOUBLE_EQ(rate, 0.004);
}

// The stored session's event variable "Site" with a MaxValue of 83935328 in place of 9 (groupings up to 7; or with a
// grouping "83935328" too) sized the event rows of the set-up at 2.3 GB, and then was refused when the table was
// read: the rows follow the groupings, a handful of them, and every rate is the table's as it was.
TEST_F(MPSIRRatesTest, AWideEventVariableTakesTheRatesOfTheTableAsItWas) {
  std::filesystem::copy_file(ORBALUX_FIXTURES "/fuzz/mpsir_rates/referent.vlm", table_);
  // Loaded before the session is pointed at another file; its rates stay in memory as the
  // reference for both fixtures.
  const MPSIRRates original(mpsir_);
  for (const char* fixture : {"event-maxvalue-83935328.vlm", "event-grouping-83935328.vlm"}) {
    const std::string wide = dir_.Path(fixture);
    std::filesystem::copy_file(std::string(ORBALUX_FIXTURES "/fuzz/mpsir_rates/") + fixture, wide);
    mpsir_.SetFileName(TVellFile::kRate, 0, wide.c_str());
    const MPSIRRates rates(mpsir_);
    const TCalcVar& event = rates.GetCalcVar(rates.GetEventIndex());
    // Groupings up to 7 need rows 0 to 7, which makes 8.
    EXPECT_LE(event.GetValueRows().GetRowCount(), 8) << fixture;
    ASSERT_EQ(rates.GetNumRates(), original.GetNumRates()) << fixture;
    // Runs past both ends of the valid sexes 1 and 2, so missing results are compared as well as
    // rates.
    for (int32_t sex = -1; sex <= 3; ++sex) {
      // Bounded by the variable's own group count, since an event index too far out can throw.
      for (int32_t group = 0; group < event.GetGroupCount(); ++group) {
        const int32_t values[] = {sex, group};
        double rate = 0;
        double was = 0;
        uint8_t flag = 9;
        uint8_t wasFlag = 9;
        rates.GetRate(values, rate, flag);
        original.GetRate(values, was, wasFlag);
        EXPECT_EQ(rate, was) << fixture << ": " << sex << ", " << group;
        EXPECT_EQ(flag, wasFlag) << fixture << ": " << sex << ", " << group;
      }
    }
  }
}

}  // namespace
