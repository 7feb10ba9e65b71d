// The "Cohort Selection Counts" report of the MP-SIR calculation: the selection counts of the subsetting and the
// exclusions and zero-person-time counts of the record passes.
#include <cstdio>
#include <numeric>
#include <string>

#include "engine/calc/number_text.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/sir/sir_calc.h"
#include "engine/sir/sir_calc_parameters.h"
#include "library/core/qm_exception.h"

using namespace sir_parameters;

namespace {

// The parentheses matter: with braces the string would hold two characters, the one with code 114
// and a dash, not 114 dashes.
const std::string kDashes(114, '-');

// "\r\n   ", the count right-aligned in 10 columns, the label.
std::string CountLine(int32_t count, const std::string& label) {
  // Ten is a minimum width, so a longer count pushes its label to the right and is not cut. A
  // 32-bit count has at most 10 digits; with a sign and three separators it takes 14 characters,
  // which fit the buffer with the terminator.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%10s", ThousandsText(count).c_str());
  return "\r\n   " + std::string(buffer) + label;
}

}  // namespace

// Only formats counts that the subsetting and the record passes have already stored, so it must
// run after them. The text grows in a local string and reaches report in the last statement; an
// exception on the way leaves report as it was.
void SIRCalc::WriteExclCounts(QmString& report) const try {
  const int32_t rule = Parameter(mpsir_parameters::kIndexTumorRule);
  // Under rule 4 the selections are reported in records, because people are counted only once the
  // first matching record has been picked.
  const std::string noun = rule == 4 ? "records" : "people";
  const auto& selected = selectionCounts_;
  const auto& excluded = exclusionCounts_;
  // A selection whose statement is empty gets no line, so its slot in the counts is not reported
  // at all.
  const auto present = [this](Statement statement) { return !statements_[statement].IsEmpty(); };
  std::string text = "Total number of records read:  " + ThousandsText(selected[0]);
  text += "\r\n\r\nCohort Selection Counts\r\n" + kDashes;
  static const char* const kRuleNames[] = {"First Primary Only (Sequence Number 0 or 1)", "First Primary in Database",
                                           "First Malignant Primary Only (Non-Reported Tumors Assumed Malignant)",
                                           "First Malignant Primary in Database"};
  // The range test also guards the index into kRuleNames, which has no name for rule 4.
  if (rule >= 0 && rule <= 3) {
    text += CountLine(selected[1], "  Number of " + noun + " remaining after the " + kRuleNames[rule] + " selection");
  }
  // Under rules 1 and 3 the malignancies-only statement does not run on its own: no line for it.
  if (present(kMalignantStatement) && rule != 3 && rule != 1) {
    text += CountLine(selected[2], "  Number of " + noun + " remaining after the Malignancies Only selection");
  }
  if (present(kDeathCertStatement)) {
    text += CountLine(selected[3], "  Number of " + noun +
                                       " remaining after excluding all Death Certificate or Autopsy Only Records");
  }
  if (present(kSexStatement)) {
    text += CountLine(selected[4], "  Number of " + noun + " remaining after selecting only Male or Female Records");
  }
  if (present(kKnownAgeStatement)) {
    text += CountLine(selected[5], "  Number of " + noun + " remaining after excluding all Unknown Age Records");
  }
  if (present(kPublicStatement)) {
    text += CountLine(selected[6], "  Number of " + noun + " remaining after excluding all Non-Public Records");
  }
  if (present(kUserIndexStatement) && rule != 4) {
    text += CountLine(selected[7], "  Number of people remaining after the User-defined Index Tumor Selection");
  }
  // Slot 1 serves two places in the report: rules 0 to 3 print it as the first selection, rule 4
  // prints it here after the record selections, in place of the user-defined line for slot 7.
  if (rule == 4) {
    text += CountLine(selected[1], std::string("  Number of ") + (present(kUserIndexStatement) ? "people" : "PEOPLE") +
                                       " remaining after the FIRST RECORD matching user-defined selection criteria");
  }
  // base is the number of people entering the analysis, from which the exclusions are subtracted
  // below. When a rate table selection exists its count replaces slot 8, since that selection
  // narrows the people further.
  int32_t base = selected[8];
  if (present(kRateTableStatement)) {
    text += CountLine(selected[9], "  Number of people remaining after the Rate Table selection criteria");
    base = selected[9];
  }
  text += "\r\n\r\nAnalysis Calculation Exclusions:\r\n" + kDashes;
  // The index is the slot the record passes count into, not the position in the report: 13 is
  // printed before 12, and 15 before 14. A label must move together with its index.
  const auto exclusion = [&](int32_t index, const char* label) { text += CountLine(excluded[index], label); };
  exclusion(0, "  Number of people that had an invalid exposure date on their index record");
  exclusion(1, "  Number of people that had an invalid start date on their index record");
  exclusion(2, "  Number of people that had an invalid date of last follow-up on their index record");
  exclusion(3, "  Number of people with an invalid date of birth");
  // Lines that depend on a parameter are left out when it does not apply, but their slots still
  // enter the total below.
  if (Parameter(mpsir_parameters::kStopAtMatchingRecord) != 0) {
    exclusion(4, "  Number of people with an invalid early exit date");
  }
  exclusion(5, "  Number of people with an exposure date prior to their date of birth");
  if (Parameter(mpsir_parameters::kHistoricCompatibility) != 0) {
    exclusion(6,
              "  Number of people with an adjusted date of last contact (age over 110) prior to their adj start date");
  }
  exclusion(7, "  Number of people with an adjusted start date ending up after their date of last contact");
  exclusion(8, "  Number of people with an index record start date after the study cutoff date");
  exclusion(9, "  Number of people for whom age could not be computed for their index tumor");
  exclusion(10, "  Number of people with a Date of Last Contact on Index Record within Latency exclusion period");
  exclusion(11, "  Number of people with an invalid event date");
  exclusion(13, "  Number of people with an event date after their coded date of last contact");
  exclusion(12, "  Number of people with an Event Date prior to the Start Date coded on their Index Record");
  exclusion(15, "  Number of people with an exit point prior to their entry point");
  if (Parameter(mpsir_parameters::kMultipleOutcome) == 0) {
    exclusion(14, "  Number of people with a non-index record within the Latency Exclusion Period");
  }
  exclusion(16, "  Number of people for which a referent rate population group could not be located");
  // The sum covers the whole array, including slots without a line above, so the printed lines add
  // up to the total only while the omitted slots are 0.
  const int32_t total = std::accumulate(excluded.begin(), excluded.end(), 0);
  // Three blanks and 111 dashes end at column 114, level with kDashes.
  text += "\r\n   " + std::string(111, '-');
  text += CountLine(total, "  Total Number people excluded from the analysis");
  // The subtraction holds only if an excluded person is counted in one slot and no more. With a
  // base of 1,000 and exclusions of 30 and 10, it reports 960 people used.
  text += CountLine(base - total, "  Total number of people used in the analysis");
  text += "\r\n";
  text += "\r\nPeople in the Analysis Who Had Zero Person Time (exit at start date):\r\n" + kDashes;
  // These people stay in the analysis: their counts are not taken off the number used above.
  text += CountLine(selected[19], "  Total");
  text += CountLine(selected[17], "  Number of people Alive");
  text += CountLine(selected[16],
                    "  Number of people with index tumor reported via a Death Certificate or Autopsy Only source");
  text +=
      CountLine(selected[20],
                "  Number of people Dead at start of person time (excluding people reported via DC or Autopsy Only)");
  // This count overlaps the lines before it, as its label says, so it must not be added to them
  // when checking the section's total.
  text += CountLine(selected[18], "  Number of people who had 1 or more events (subset of this section's total)");
  text += "\r\n";
  // When the entry date is itself the exposure date there is nothing to adjust, and the line is
  // left out.
  if (!dateOfEntryIsExposure_) {
    text += CountLine(selected[15],
                      "  Total number of people who's Date of Entry was adjusted to equal their Date of Exposure");
  }
  // The heading and the lines under it depend on the output type; with any other type the report
  // ends before this section.
  const int32_t output = OutputType();
  if (output == kFrequencyOutput || output == kStandardOutput) {
    text += "\r\nAnalysis Records That Could Not Find a Cohort Table Cell\r\n" + kDashes;
  }
  if (output == kFrequencyOutput) {
    // Slot 13 is labelled by output type: records for a frequency table here, people with a person
    // time period in the standard output below.
    text += CountLine(selected[13], "  Number of records that could not find at least one cohort cell");
  } else if (output == kStandardOutput) {
    text += CountLine(selected[12],
                      "  Number of EVENT RECORDS for which at least one cohort table cell could not be located");
    text +=
        CountLine(selected[14],
                  "  Number of people that had zero person time that could not find at least one cohort table cell");
    text += CountLine(selected[13],
                      "  Number of people with a person time period that could not find at least one cohort cell");
  }
  report += text.c_str();
}
// The macro closes the function's try block, so it has to follow the body directly.
QM_TRAIL("WriteExclCounts()", kClassName)
