/*
 * Cuts one person's follow-up from start to exit into day-number segments at the points where
 * latency, attained age or attained calendar year passes into another group of the table.
 * ComputeLatencyAdjustment settles the start and the latency there first; the cohort step then
 * builds one list per variable and merges them, and the final step merges that with the
 * referent-rate segments. The lists and boundary values are members rewritten for the next person,
 * so a returned reference is good only until then.
 */
#include "engine/sir/sir_person_time.h"

#include <algorithm>
#include <span>

#include "library/core/qm_exception.h"
#include "library/core/qm_year_code.h"

namespace {

constexpr const char* kClass = "SIRCalc";
constexpr int32_t kMonthsPerYear = 12;
constexpr const char* kVariableNames[3] = {"Latency", "Attained Age", "Attained Calendar Year"};

}  // namespace

// Attained age needs SetAgeLookup as well: with an empty lookup no age has a group and the person
// is refused.
void SIRPersonTime::SetGroups(Variable variable, const SIRTimeGroups& groups) {
  groups_[variable] = groups;
  inTable_[variable] = true;
}

void SIRPersonTime::ClearGroups() noexcept {
  for (int32_t v = 0; v < 3; ++v) {
    groups_[v] = {};
    inTable_[v] = false;
  }
  ageLookup_.clear();
}

void SIRPersonTime::RefusePerson(const char* what, Variable variable) const {
  QmException::ThrowFormatted("The person of index record %d %s the %s groups of the table.", kClass, indexRecord, what,
                              kVariableNames[variable]);
}

void SIRPersonTime::ComputeLatencyAdjustment() try {
  QmTimestamp t = exposureDate;
  t.AddMonths(latencyExclusion_);
  if (SIRCompareDates(startDate, t) <= 0) {
    latencyAtStart_ = latencyExclusion_;
    if (SIRCompareDates(t, startDate) > 0) {
      startDate = t;
    }
    return;
  }
  // Whole months completed: with exposure on 15 March, a start on 10 June and an exclusion of 2
  // months, the month difference is 3 and the earlier day of the month lowers it to 2.
  int32_t months = (startDate.GetYear() * kMonthsPerYear + startDate.GetMonth()) -
                   (exposureDate.GetYear() * kMonthsPerYear + exposureDate.GetMonth());
  if (startDate.GetDay() < exposureDate.GetDay() && months > 0) {
    --months;
  }
  latencyAtStart_ = static_cast<int16_t>(months);
}
QM_TRAIL("ComputeLatencyAdjustment()", kClass)

double SIRPersonTime::ComputePersonTime(const SIRDates& dates, const QmTimestamp& start, const QmTimestamp& exit) try {
  int32_t days = SIRDayNumber(exit) - SIRDayNumber(start);
  // An exit on the start day gives 0 years, so the negative value stays distinct.
  if (days < 0) {
    return -1.0;
  }
  if (dates.IsHistoric()) {
    days -= SIRDates::ComputeNumLeapDaysBetweenDates(exit, start);
  }
  return days / dates.GetDaysPerYear();
}
QM_TRAIL("ComputePersonTime()", kClass)

void SIRPersonTime::LatencySegments() {
  SIRSegmentList& list = lists_[kLatency];
  const SIRTimeGroups& groups = groups_[kLatency];
  const size_t count = groups.low.size();
  SIRCivilDate x = start_;
  int32_t xDay = startDay_;
  // The empty-list test gives a person who exits on the start day one zero-length segment; without
  // it the check below would refuse that person.
  for (size_t i = 0; i < count && (list.empty() || x < exit_); ++i) {
    // Skips groups already left when follow-up starts, so the latency at the start must have been
    // set for this person beforehand.
    if (groups.high[i] < latencyAtStart_) {
      continue;
    }
    // The group is left one month past its high bound; a bound of 32767 wraps to a negative number
    // in 16 bits and is refused.
    const auto m = static_cast<int16_t>(groups.high[i] + 1);
    if (m < 0) {
      QmException::Throw("Trying to add negative months to latency cut points", "SIRCalc::ComputeCohortCutPoints()");
    }
    SIRCivilDate y = exposure_;
    y.AddMonths(m);
    if (y > exit_) {
      y = exit_;
    } else if (y == exit_) {
      // The exit is exactly on the cut: with groups 0-11 and 12-59 and an exit 12 months after
      // exposure, the segment keeps value 0 and the boundary becomes 12. The last group has no
      // successor and gives its own low bound.
      boundary_[kLatency] = groups.low[i + 1 < count ? i + 1 : i];
    }
    const int32_t yDay = y.DayNumber();
    list.push_back({xDay, yDay, groups.low[i]});
    x = y;
    xDay = yDay;
  }
  if (list.empty()) {
    RefusePerson("has a latency at the start above", kLatency);
  }
  if (x < exit_) {
    RefusePerson("is followed past", kLatency);
  }
}

void SIRPersonTime::YearSegments() {
  SIRSegmentList& list = lists_[kAttainedYear];
  const SIRTimeGroups& groups = groups_[kAttainedYear];
  const size_t count = groups.high.size();
  size_t j = 0;
  while (j < count && groups.high[j] < start_.year) {
    ++j;
  }
  if (j == count) {
    QmException::Throw("Person does not fall into any attained calendar year cut points!",
                       "SIRCalc::ComputeCalcAgeYearLatCutPoints()");
  }
  SIRCivilDate x = start_;
  int32_t xDay = startDay_;
  while (list.empty() || x < exit_) {
    if (j == count) {
      RefusePerson("is followed past", kAttainedYear);
    }
    const int32_t high = groups.high[j];
    // The cut is 31 December of the group's high year, and the next segment starts on that same
    // day. A start on that date with a later exit therefore gives a zero-length first segment.
    SIRCivilDate y{high, 12, 31};
    if (exit_ < y) {
      y = exit_;
    } else if (exit_ == y) {
      boundary_[kAttainedYear] = (groups.high[j + 1 < count ? j + 1 : j] - kYearBase) * kMonthsPerYear;
    }
    const int32_t yDay = y.DayNumber();
    list.push_back({xDay, yDay, (high - kYearBase) * kMonthsPerYear});
    x = y;
    xDay = yDay;
    ++j;
  }
}

void SIRPersonTime::AgeSegments(const SIRDates& dates) {
  SIRSegmentList& list = lists_[kAttainedAge];
  const SIRTimeGroups& groups = groups_[kAttainedAge];
  const auto entries = static_cast<int32_t>(ageLookup_.size());
  int32_t a = dates.ComputeAgeInMonths(start_.day, start_.month, start_.year - kYearBase) / kMonthsPerYear;
  const auto groupOf = [&](int32_t age) {
    const int16_t g = age < entries ? ageLookup_[static_cast<size_t>(age)] : -1;
    if (g < 0 || static_cast<size_t>(g) >= groups.high.size()) {
      RefusePerson("has an age outside", kAttainedAge);
    }
    return static_cast<size_t>(g);
  };
  size_t g = groupOf(a);
  // The look-up age a may be capped below, while years counts on uncapped, so the birthdays stay
  // right beyond the end of the lookup.
  int32_t years = a;
  const SIRCivilDate birth = SIRCivilDate::Of(dates.GetBirthDate());
  SIRCivilDate x = start_;
  int32_t xDay = startDay_;
  while (list.empty() || x < exit_) {
    const int32_t h = groups.high[g];
    years += h - a + 1;
    a += h - a + 1;
    // The birthday on which the person leaves the group, counted from the birth date itself.
    SIRCivilDate y = SIRBirthdayOf(birth, years);
    if (y > exit_) {
      y = exit_;
    } else if (y == exit_) {
      // For a high bound of 49 the segment's value is 588 and the boundary 600, the age in months
      // reached on that birthday.
      boundary_[kAttainedAge] = h * kMonthsPerYear + kMonthsPerYear;
    }
    const int32_t yDay = y.DayNumber();
    list.push_back({xDay, yDay, h * kMonthsPerYear});
    // Keeps the person in the group of the last entry. With 101 entries and a top bound of 100,
    // the cut at the 101st birthday sets a back to 100, and the next cut is the 102nd.
    if (a >= entries) {
      a = entries - 1;
    }
    x = y;
    xDay = yDay;
    // Looked up only while follow-up goes on, so that an exit on the birthday itself cannot refuse
    // the person for the age after it.
    if (x < exit_) {
      g = groupOf(a);
    }
  }
}

const SIRSegmentList& SIRPersonTime::ComputeCohortCutPoints(const SIRDates& dates) try {
  start_ = SIRCivilDate::Of(startDate);
  exit_ = SIRCivilDate::Of(exitDate);
  exposure_ = SIRCivilDate::Of(exposureDate);
  startDay_ = start_.DayNumber();
  exitDay_ = exit_.DayNumber();
  cohort_.clear();
  latencyAndAge_.clear();
  for (int32_t v = 0; v < 3; ++v) {
    boundary_[v] = -1;
    lists_[v].clear();
    // A variable outside the table gets one segment of value 0 over the whole follow-up, which
    // adds no cut of its own.
    if (!inTable_[v]) {
      lists_[v].push_back({startDay_, exitDay_, 0});
    }
  }
  if (!inTable_[kLatency] && !inTable_[kAttainedAge] && !inTable_[kAttainedYear]) {
    cohort_.push_back({startDay_, exitDay_, 0, 0, 0});
    return cohort_;
  }
  if (inTable_[kLatency]) {
    LatencySegments();
  }
  if (inTable_[kAttainedYear]) {
    YearSegments();
  }
  if (inTable_[kAttainedAge]) {
    AgeSegments(dates);
  }
  if (inTable_[kLatency] || inTable_[kAttainedAge]) {
    // The merge order fixes the value columns as latency, age, year, which the final step relies
    // on when it writes at 5 + v.
    MergeCutPoints(latencyAndAge_, lists_[kLatency], lists_[kAttainedAge]);
  } else {
    latencyAndAge_.push_back({0, 0, 0, 0});
  }
  MergeCutPoints(cohort_, latencyAndAge_, lists_[kAttainedYear]);
  return cohort_;
}
QM_TRAIL("ComputeCohortCutPoints()", kClass)

const SIRSegmentList& SIRPersonTime::ComputePersonCutPoints(const SIRDates& dates,
                                                            const SIRSegmentList& rateSegments) try {
  final_.clear();
  rates_ = rateSegments;
  // Has to come before the merge and the boundary test, as it fills cohort_ and resets the
  // boundaries.
  ComputeCohortCutPoints(dates);
  MergeCutPoints(final_, rates_, cohort_);
  if (boundary_[kLatency] >= 0 || boundary_[kAttainedAge] >= 0 || boundary_[kAttainedYear] >= 0) {
    const std::span<int32_t> last = final_.Append(final_.Width());
    // The former last row is second to last after the append; its rate values and unchanged groups
    // carry over to the exit-day row.
    const std::span<const int32_t> before = final_[final_.size() - 2];
    std::copy(before.begin(), before.end(), last.begin());
    last[0] = last[1] = exitDay_;
    for (int32_t v = 0; v < 3; ++v) {
      if (boundary_[v] >= 0) {
        last[5 + static_cast<size_t>(v)] = boundary_[v];
      }
    }
  }
  return final_;
}
QM_TRAIL("ComputePersonCutPoints()", kClass)
