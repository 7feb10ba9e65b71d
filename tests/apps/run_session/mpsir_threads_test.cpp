// The MP-SIR passes on several worker threads over the sample database, cut into many small runs, give every cell,
// flag and count bit for bit as one thread does: the observed/expected sample as it is, with multiple outcomes,
// historic compatibility and a latency exclusion, with "Selected Events" and a merged variable in the table, and a
// frequency table that counts the records before the index, the events of interest and the other records.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/sir/sir_calc.h"
#include "tests/apps/run_session/sample_session.h"
#include "tests/support/io_test_support.h"

namespace {

// Each variant session goes through SIRCalc once with one worker and then with 3 and 8, and
// everything the calculation exposes must come out the same. Variants() builds the sessions,
// Calculate() runs one of them and gathers its results in an Outcome, and the test takes the
// one-worker Outcome as the reference. The one-worker run uses the same small minimum run size as
// the others, so the worker count is the only setting that differs within a variant.
TSession SampleSession() {
  return run_session_test::ReadSample("mpsir.vm");
}

// Each group is {label, value} or {label, value, third text}; a missing third text goes to
// AddFormat as null. The first two entries are read unchecked, so a group must have at least two.
TSessionVar Grouped(const char* name, int32_t dimension, int32_t origin, int32_t maxValue,
                    const std::vector<std::vector<const char*>>& groups) {
  TSessionVar variable(name, dimension, maxValue, TSessionVar::kNotSpecial);
  variable.SetName(name);
  variable.SetOrigin(origin);
  for (const std::vector<const char*>& group : groups) {
    variable.AddFormat(group[0], group[1], group.size() > 2 ? group[2] : nullptr);
  }
  return variable;
}

// The event groups of "Selected Events" among the sample's primary sites, and with "Not an Event" for a frequency
// table.
TSessionVar SelectedEvents(int32_t dimension, bool notAnEvent) {
  // The extra group has the code 17, one above the usual maximum of 16, so the variable's maximum
  // has to rise with it.
  std::vector<std::vector<const char*>> groups = {{"Lung", "5"}, {"Breast", "7"}, {"Prostate or Bladder", "11-12"}};
  if (notAnEvent) {
    groups.push_back({"Not an Event", "17"});
  }
  return Grouped("Selected Events", dimension, TSessionVar::kCalculated, notAnEvent ? 17 : 16, groups);
}

struct Variant {
  const char* name;
  TSession session;
};

// Every variant starts from its own freshly read sample, so a parameter or dimension changed for
// one does not carry over into the next.
std::vector<Variant> Variants() {
  std::vector<Variant> variants;
  variants.push_back({"the sample", SampleSession()});

  TSession multiple = SampleSession();
  multiple.SetParameter(mpsir_parameters::kMultipleOutcome, 1);
  multiple.SetParameter(mpsir_parameters::kHistoricCompatibility, 1);
  multiple.SetParameter(mpsir_parameters::kLatencyMonths, 12);
  variants.push_back({"multiple outcomes, historic, latency exclusion", multiple});

  TSession events = SampleSession();
  events.SetParameter(mpsir_parameters::kMultipleOutcome, 1);
  events.GetVariable("Latency")->SetDimension(TSessionVar::kNotApplicable);
  events.AddVariable(SelectedEvents(TSessionVar::kColumn, false));
  // The third text of each group ties it to a condition on the database variable: a Vital Status
  // of 1 becomes value 0, "Alive", and 4 becomes value 1, "Dead".
  TSessionVar status = Grouped("Status", TSessionVar::kPage, TSessionVar::kMerged, 1,
                               {{"Alive", "0", "{main.Vital Status}=1"}, {"Dead", "1", "{main.Vital Status}=4"}});
  status.SetDimensionLevel(2);
  status.SetAddOther(true);
  events.AddVariable(status);
  variants.push_back({"selected events and a merged variable in the table", events});

  TSession frequency = SampleSession();
  frequency.SetParameter(mpsir_parameters::kOutputTableType, SIRCalc::kFrequencyOutput);
  frequency.SetParameter(mpsir_parameters::kIndexTumorRule, 3);
  frequency.SetParameter(mpsir_parameters::kIndexOnlyForFrequency, 0);
  frequency.SetParameter(mpsir_parameters::kEventRecordsForFrequency, 1);
  frequency.SetParameter(mpsir_parameters::kPriorRecordsForFrequency, 1);
  frequency.SetParameter(mpsir_parameters::kNonEventRecordsForFrequency, 1);
  frequency.SetSpecialString(special_strings::kMpSirFrequencyEventVar, "1-3");
  for (const char* name : {"Attained Calendar Year", "Attained Age", "Latency"}) {
    frequency.GetVariable(name)->SetDimension(TSessionVar::kNotApplicable);
  }
  // This refers to the variable inside the session, so the setters change the session itself. It
  // is last used before the AddVariable calls below, so it does not matter whether adding moves
  // the variables.
  TSessionVar& sex = *frequency.GetVariable("Sex");
  sex.SetDimension(TSessionVar::kAltPage);
  sex.SetDimensionLevel(0);
  sex.SetRecordType(TSessionVar::kIndexRecord);
  frequency.AddVariable(SelectedEvents(TSessionVar::kAltColumn, true));
  // The three groups cover 0 to 50 without a gap, and the maximum of 50 matches the end of the
  // last range: a person's first event has its own row, while the second and the fiftieth share
  // one.
  frequency.AddVariable(Grouped("Event Number", TSessionVar::kAltRow, TSessionVar::kCalculated, 50,
                                {{"Not an Event", "0"}, {"Event 1", "1"}, {"Event 2+", "2-50"}}));
  variants.push_back({"a frequency table of the records before, the events and the others", frequency});
  return variants;
}

// Calculate() fills this by position, so the order of the fields must match its list of getters.
// Neighbouring fields often have the same type, and swapping two of them would still compile.
struct Outcome {
  std::vector<int32_t> counts;
  std::vector<int32_t> persons;
  // Six sums per cell, compared exactly. Adding the same terms in another order can change the
  // last bit of a double, so even that difference shows up.
  std::vector<std::array<double, 6>> sums;
  std::vector<uint8_t> borrowed;
  std::vector<uint8_t> zero;
  std::vector<int32_t> selections;
  std::vector<int32_t> exclusions;
  int32_t invalid;
};

// The worker count and run size are set before the calculation starts. The error check is an
// EXPECT because an ASSERT cannot be used in a function that returns a value. The results are held
// by value, since calc ends with this function.
Outcome Calculate(const TSession& session, int32_t workers, const std::string& output) {
  SIRCalc calc(&session, nullptr);
  calc.SetWorkerCount(workers);
  calc.SetMinimumRunRecords(7);
  EXPECT_EQ(calc.Calculate(output.c_str()), TCalc::kNoError);
  return {calc.GetObservedCounts(),    calc.GetPersonCounts(),    calc.GetCellSums(),     calc.GetClosestFlags(),
          calc.GetZeroReferentFlags(), calc.GetSelectionCounts(), calc.ExclusionCounts(), calc.GetInvalidRecordCount()};
}

TEST(MPSIRThreadsTest, SeveralWorkersGiveTheCellsOfOne) {
  const io_test::TempDir folder;
  for (const Variant& variant : Variants()) {
    const Outcome one = Calculate(variant.session, 1, folder.Path("one"));
    // Two empty results would compare equal, so the reference must hold cells before any
    // comparison means something.
    ASSERT_FALSE(one.counts.empty()) << variant.name;
    // Cells that are all zero would also agree for any worker count; the total shows that the
    // variant really counted records.
    int64_t counted = 0;
    for (const int32_t count : one.counts) {
      counted += count;
    }
    EXPECT_GT(counted, 0) << variant.name;
    for (const int32_t workers : {3, 8}) {
      const Outcome many = Calculate(variant.session, workers, folder.Path("many"));
      const std::string where = std::string(variant.name) + ", " + std::to_string(workers) + " workers";
      EXPECT_EQ(many.counts, one.counts) << where;
      EXPECT_EQ(many.persons, one.persons) << where;
      // Plain equality of the arrays, with no tolerance. A NaN in any sum would fail here too,
      // since it does not equal itself.
      EXPECT_TRUE(many.sums == one.sums) << where;
      EXPECT_EQ(many.borrowed, one.borrowed) << where;
      EXPECT_EQ(many.zero, one.zero) << where;
      EXPECT_EQ(many.selections, one.selections) << where;
      EXPECT_EQ(many.exclusions, one.exclusions) << where;
      EXPECT_EQ(many.invalid, one.invalid) << where;
    }
  }
}

}  // namespace
