// One person's time at risk in the MP-SIR calculation: the start of person time moved past the latency exclusion
// period, the person-years from start to exit, and the follow-up cut into segments within which latency (months
// since exposure), attained age and attained calendar year each stay in one group of the table. The calculation owns
// one of these, sets the groups once per run and the dates once per person; the segment lists keep their room from
// person to person.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/sir/sir_civil_date.h"
#include "engine/sir/sir_cut_points.h"
#include "engine/sir/sir_dates.h"
#include "library/core/qm_timestamp.h"

// The groups of one time-dependent variable: low and high bound of each group in order, in months for latency, in
// completed years for attained age and in calendar years for attained calendar year.
struct SIRTimeGroups {
  std::vector<int16_t> low;
  std::vector<int16_t> high;
};

class SIRPersonTime {
 public:
  // The three time-dependent variables, in the order of the cohort segment values.
  enum Variable : int32_t { kLatency = 0, kAttainedAge = 1, kAttainedYear = 2 };
  // Width of a final segment: start, end, rate-table age, rate-table year, borrowed-rate flag, latency, attained
  // age, attained year.
  static constexpr size_t kFinalSegmentWidth = 8;

  // Per-run set-up. A variable whose groups are not set is not in the table. ageLookup maps a completed age in years
  // to its group (-1 in a gap).
  void SetLatencyExclusionMonths(int16_t months) noexcept { latencyExclusion_ = months; }
  void SetGroups(Variable variable, const SIRTimeGroups& groups);
  void SetAgeLookup(const std::vector<int16_t>& lookup) { ageLookup_ = lookup; }
  void ClearGroups() noexcept;
  bool IsInTable(Variable variable) const noexcept { return inTable_[variable]; }
  const SIRTimeGroups& GetGroups(Variable variable) const noexcept { return groups_[variable]; }
  const std::vector<int16_t>& GetAgeLookup() const noexcept { return ageLookup_; }

  // The person's dates; the birth date is the one the date arithmetic holds. The index record number names the
  // person in messages.
  QmTimestamp exposureDate;
  QmTimestamp startDate;
  QmTimestamp exitDate;
  int32_t indexRecord = 0;

  // Moves the start date to exposure + latency exclusion months when it lies before, and sets the latency at the
  // start: the exclusion months, or the whole months from exposure to a later start.
  void ComputeLatencyAdjustment();
  int16_t GetLatencyAtStart() const noexcept { return latencyAtStart_; }
  void SetLatencyAtStart(int16_t months) noexcept { latencyAtStart_ = months; }

  // Person-years from the start date to the exit date (leap days taken out under historic compatibility); -1.0 when
  // the exit is before the start.
  static double ComputePersonTime(const SIRDates& dates, const QmTimestamp& start, const QmTimestamp& exit);
  double ComputePersonTime(const SIRDates& dates) const { return ComputePersonTime(dates, startDate, exitDate); }

  // The cohort segments [start day, end day, latency value, attained-age value, attained-year value] from start to
  // exit, and the boundary values (GetBoundaryValue). Latency values are the group's low bound in months, attained
  // age the group's high bound x 12, attained year (the group's high year - 1800) x 12.
  const SIRSegmentList& ComputeCohortCutPoints(const SIRDates& dates);
  // The value of the group that starts on the exit date, or -1 when the exit is on none of the variable's cuts.
  int32_t GetBoundaryValue(Variable variable) const noexcept { return boundary_[variable]; }

  // The final segments: the referent-rate segments [start, end, rate age, rate year, borrowed flag] merged with the
  // cohort segments, and a zero-length segment at the exit day when a group begins there.
  const SIRSegmentList& ComputePersonCutPoints(const SIRDates& dates, const SIRSegmentList& rateSegments);
  const SIRSegmentList& GetPersonCutPoints() const noexcept { return final_; }

 private:
  void LatencySegments();
  void YearSegments();
  void AgeSegments(const SIRDates& dates);
  [[noreturn]] void RefusePerson(const char* what, Variable variable) const;

  int16_t latencyExclusion_ = 0;
  int16_t latencyAtStart_ = 0;
  SIRTimeGroups groups_[3];
  bool inTable_[3] = {false, false, false};
  std::vector<int16_t> ageLookup_;
  int32_t boundary_[3] = {-1, -1, -1};
  // The person's dates as ComputeCohortCutPoints found them, and the day numbers of the start and exit.
  SIRCivilDate start_;
  SIRCivilDate exit_;
  SIRCivilDate exposure_;
  int32_t startDay_ = 0;
  int32_t exitDay_ = 0;
  SIRSegmentList lists_[3];
  SIRSegmentList latencyAndAge_;
  SIRSegmentList cohort_;
  SIRSegmentList rates_;
  SIRSegmentList final_;
};
