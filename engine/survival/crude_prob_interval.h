// CrudeProbInterval: one interval of a crude-probability computation (Expand::ComputeCrudeCOD_NEW for recorded
// causes of death, Expand::ComputeCSMR2 for the relative-survival approach). Arrays of them are indexed by interval
// number from 1; element 0 carries no data. The caller fills the counts and survivals, the computation writes the
// probabilities: "unconditional" means seen from the start of the range (alive at the start of the interval and
// dying in it of that cause), "cumulative" the sum of the unconditional values so far.
#pragma once

#include <cstdint>

struct CrudeProbInterval {
  int32_t alive = 0;
  int32_t deaths = 0;
  int32_t causeDeaths = 0;
  int32_t otherDeaths = 0;
  double effective = 0;
  double observed = 0;
  double cumObserved = 0;
  double expected = 0;
  double cumExpected = 0;
  double cause = 0;
  double seCause = 0;
  double cumCause = 0;
  double seCumCause = 0;
  double other = 0;
  double seOther = 0;
  double cumOther = 0;
  double seCumOther = 0;
};
