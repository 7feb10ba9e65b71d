/*
 * Keeps one count per single-year age in a vector indexed by the age less the minimum age. The
 * constructor fixes the range and zeroes the counts, SetCount fills them one age at a time, and
 * SumByGroups adds up what has been set so far. An age never set counts as 0.
 */
#include "engine/prevalence/prev_std_pop.h"

#include "engine/prevalence/prev_calc_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/variable_format.h"
#include "library/core/qm_exception.h"
#include "library/formats/qm_format_line.h"

PrevStdPopulation::PrevStdPopulation(int32_t minimumAge, int32_t maximumAge) try : minimumAge_(minimumAge) {
  // Subtracting in 64 bits keeps extreme bounds from overflowing. Ages 0 to 32767 pass and give
  // 32768 entries; 0 to 32768 raises.
  if (maximumAge < minimumAge || maximumAge - static_cast<int64_t>(minimumAge) > 32767) {
    QmException::ThrowFormatted("Invalid standard population ages %d to %d (Minimum and Maximum Age Value)",
                                prev_calc::kClassName, minimumAge, maximumAge);
  }
  counts_.assign(static_cast<size_t>(maximumAge - minimumAge) + 1, 0);
}
QM_TRAIL("CreateStdPops()", prev_calc::kClassName)

void PrevStdPopulation::SetCount(int32_t age, int32_t count) try {
  // With a minimum age of 15, age 17 gives index 2 and age 14 gives -1, which raises.
  const int64_t index = static_cast<int64_t>(age) - minimumAge_;
  if (index < 0 || index >= static_cast<int64_t>(counts_.size())) {
    QmException::ThrowFormatted("Standard population age %d is outside the session's ages %d to %d",
                                prev_calc::kClassName, age, minimumAge_,
                                minimumAge_ + static_cast<int32_t>(counts_.size()) - 1);
  }
  counts_[static_cast<size_t>(index)] = count;
}
QM_TRAIL("CreateStdPops()", prev_calc::kClassName)

std::vector<int32_t> PrevStdPopulation::SumByGroups(const TSessionVar* variable) const {
  if (variable == nullptr) {
    int64_t sum = 0;
    for (const int32_t count : counts_) {
      sum += count;
    }
    return {static_cast<int32_t>(sum)};
  }
  std::vector<int32_t> sums;
  for (int32_t g = 0; g < variable->GetNumFormats(); ++g) {
    const QmFormatLine line(variable->GetFormat(g)->GetValue(), nullptr, 'I');
    int64_t sum = 0;
    // Each group tests every age afresh, so an age listed by two groups counts in both sums.
    for (size_t i = 0; i < counts_.size(); ++i) {
      const int32_t age = minimumAge_ + static_cast<int32_t>(i);
      if (line.GetIsInFormatLine(&age, 'I', false, false, true)) {
        sum += counts_[i];
      }
    }
    sums.push_back(static_cast<int32_t>(sum));
  }
  return sums;
}
