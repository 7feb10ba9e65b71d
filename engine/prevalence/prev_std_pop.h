// The standard population of age-adjusted prevalence: the counts of single-year ages from the session's minimum to
// its maximum age value (prevalence_parameters::kMinimumAge and kMaximumAge), summed over the ages each group of a
// variable lists.
#pragma once

#include <cstdint>
#include <vector>

class TSessionVar;

class PrevStdPopulation {
 public:
  // Zero counts for the ages minimumAge to maximumAge; a maximum below the minimum raises.
  PrevStdPopulation(int32_t minimumAge, int32_t maximumAge);

  // A record of the standard population file; a later record of an age replaces an earlier one. An age outside the
  // range raises, naming the age and the range.
  void SetCount(int32_t age, int32_t count);
  // Per group of the variable, the sum over the ages its value text (32-bit values) lists; without a variable one
  // entry, the sum over all ages.
  std::vector<int32_t> SumByGroups(const TSessionVar* variable) const;

 private:
  int32_t minimumAge_;
  std::vector<int32_t> counts_;
};
