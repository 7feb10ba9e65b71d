/*
 * Computes what one table cell displays by summing its age-adjustment groups in a single loop,
 * which also gathers the cohort marks. The sums go to the functions of prev_cell_stats.h for
 * percent and limits. The percent is settled first, because whether it is shown decides if the
 * count carries the marks. Suppressed figures are replaced by the missing value and flagged.
 */
#include "engine/prevalence/prev_cell_values.h"

#include <vector>

#include "engine/prevalence/prev_cell_stats.h"
#include "library/core/qm_missing_value.h"
#include "library/core/qm_set.h"

namespace {

// Separate bits, so that several can be combined in one flag word.
constexpr uint32_t kNotCalculated = 0x40;
constexpr uint32_t kFewFirst = 0x80;
constexpr uint32_t kFewLast = 0x100;
constexpr uint32_t kAveraged = 0x200;
constexpr uint32_t kSuppressed = 0x400;

}  // namespace

PrevCellValues ComputePrevCell(const PrevCellArrays& arrays, int32_t first, int32_t groups,
                               const PrevCellSettings& settings) {
  PrevCellValues cell;
  uint32_t marks = 0;
  double count = 0.0, known = 0.0, lost = 0.0, estimated = 0.0, dead = 0.0, population = 0.0;
  std::vector<PrevAgeGroup> ageGroups(static_cast<size_t>(groups));
  for (int32_t l = 0; l < groups; ++l) {
    const int32_t x = first + l;
    // The set holds cell numbers from 1, while the arrays are indexed from 0.
    if (arrays.estLastInt != nullptr && arrays.estLastInt->GetIsInSet(x + 1)) {
      marks |= kAveraged;
      cell.averaged = true;
    }
    if (arrays.minFirstInt != nullptr && arrays.minFirstInt[x] < settings.minimumFirstInterval) {
      marks |= kFewFirst;
    }
    if (arrays.minLastInt != nullptr && arrays.minLastInt[x] < settings.minimumLastInterval) {
      marks |= kFewLast;
    }
    const double n = arrays.alive[x] + arrays.lostSurvival[x];
    count += n;
    known += arrays.alive[x];
    estimated += arrays.lostSurvival[x];
    lost += arrays.lost[x];
    dead += arrays.dead[x];
    if (arrays.population != nullptr) {
      // A population covering two years is halved, so 10000 becomes 5000 before it enters the
      // percent and the minimum check.
      const double q = arrays.twoYearPopulations ? arrays.population[x] / 2 : arrays.population[x];
      population += q;
      PrevAgeGroup& group = ageGroups[static_cast<size_t>(l)];
      group.count = n;
      group.population = q;
      // Indexed by l, not x, since the standard populations are per group and the same for each
      // cell.
      group.standardPopulation = arrays.stdPopNums != nullptr ? arrays.stdPopNums[l] : 0;
    }
  }
  const bool populations = arrays.population != nullptr;
  // Without populations no percent can be hidden, so the count keeps its marks.
  bool percentShown = !populations;
  if (populations) {
    const PrevPercent percent =
        arrays.stdPopNums != nullptr
            ? AgeAdjustedPrevalence(ageGroups.data(), groups, arrays.stdPopDens, settings.halfAlpha)
            : CrudePrevalence(count, population, settings.halfAlpha);
    uint32_t flags = 0;
    bool missing = percent.missing;
    if (missing) {
      // A minimum of 16 suppresses a count of 15.4, but not 16 or an exact 0. A suppressed or
      // uncalculated percent drops the cohort marks.
      flags = kNotCalculated;
    } else if ((settings.minimumCases > count && count != 0) ||
               (settings.minimumPopulation > population && population != 0)) {
      flags = kSuppressed;
      missing = true;
    } else {
      flags = marks;
    }
    percentShown = !missing;
    cell.percent = {missing ? kMissingValue : percent.percent, flags};
    cell.percentError = {missing ? kMissingValue : percent.standardError, flags};
    cell.percentLower = {missing ? kMissingValue : percent.lower, flags};
    cell.percentUpper = {missing ? kMissingValue : percent.upper, flags};
    cell.population = {population, 0};
  }
  uint32_t countFlags = 0;
  uint32_t tallyFlags = 0;
  // Only the case minimum hides the counts; a population that is too small hides the percent
  // alone.
  const bool suppressed = settings.minimumCases > count && count != 0;
  if (suppressed) {
    countFlags = tallyFlags = kSuppressed;
  }
  if (percentShown) {
    // The marks go to countFlags only, so the known alive, lost and dead tallies never carry them,
    // while the estimated lost do.
    countFlags |= marks;
  }
  const PrevCountStats limits = CountStatistics(count, settings.halfAlpha);
  const auto shown = [suppressed](double value) { return suppressed ? kMissingValue : value; };
  cell.count = {shown(count), countFlags};
  cell.countError = {shown(limits.standardError), countFlags};
  cell.countLower = {shown(limits.lower), countFlags};
  cell.countUpper = {shown(limits.upper), countFlags};
  cell.knownAlive = {shown(known), tallyFlags};
  cell.lost = {shown(lost), tallyFlags};
  cell.lostEstimated = {shown(estimated), countFlags};
  cell.dead = {shown(dead), tallyFlags};
  return cell;
}
