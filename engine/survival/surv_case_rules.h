// The rules of one survival case, in their order: its outcome from the file's sets, its dates (checked, completed and
// censored at the study cut-off), its survival time and the internal exclusions, its stop interval and final outcome,
// and its age at the begin date. Every choice is an arithmetic select, never a branch: the outcomes follow no pattern
// a processor could foresee, and a loop of the rules over a batch's columns vectorises (surv_case_verdicts.cpp). A
// field's value is read whatever it holds, so the arithmetic on values the rules have not yet checked wraps.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/session/statistic_codes.h"
#include "engine/survival/surv_calc.h"

namespace surv_case_rules {

inline constexpr int32_t kUnknownMonth = 13;
inline constexpr int32_t kLastYearCode = 250;

// a where the condition holds, else b.
[[gnu::always_inline]] inline int32_t Pick(bool condition, int32_t a, int32_t b) noexcept {
  return b ^ ((a ^ b) & -static_cast<int32_t>(condition));
}

[[gnu::always_inline]] inline bool ValidMonth(int32_t month) noexcept {
  return static_cast<uint32_t>(month) - 1U < static_cast<uint32_t>(kUnknownMonth);
}

[[gnu::always_inline]] inline bool ValidYear(int32_t year) noexcept {
  return static_cast<uint32_t>(year) - 1U < static_cast<uint32_t>(kLastYearCode);
}

// A year and month as a count of months (wrapping).
[[gnu::always_inline]] inline uint32_t MonthsOf(int32_t year, int32_t month) noexcept {
  return static_cast<uint32_t>(year) * 12U + static_cast<uint32_t>(month);
}

// The months between two counts of months (wrapping).
[[gnu::always_inline]] inline int32_t MonthsBetween(uint32_t from, uint32_t to) noexcept {
  return static_cast<int32_t>(to - from);
}

// (month + 1) / 2 for a month from 1 to 12.
[[gnu::always_inline]] inline int32_t HalfUp(int32_t month) noexcept {
  return month - month / 2;
}

// n / d, truncated, for |n| < 2^24 and 0 < d < 2^24, in single precision: such a quotient is never rounded across an
// integer, and the division vectorises where an integer one does not.
[[gnu::always_inline]] inline int32_t Quotient(int32_t n, int32_t d) noexcept {
  return static_cast<int32_t>(static_cast<float>(n) / static_cast<float>(d));
}

}  // namespace surv_case_rules

struct SurvCalc::CaseFields {
  int32_t code;
  int32_t beginMonth;
  int32_t beginYear;
  int32_t endMonth;
  int32_t endYear;
  int32_t age;
  int32_t ageMonth;
  int32_t ageYear;
  int32_t years;
  int32_t months;
  // The survival time in months, and whether the end date was censored at the cut-off.
  int32_t time;
  bool censoredAtCutoff;

  // From and to the case values (surv_case_step.cpp).
  static CaseFields Load(const int32_t* values) noexcept;
  void Store(int32_t* values) const noexcept;
};

// The settings a case's rules read, taken from the calculation (a copy of its own keeps them at hand in a loop over
// cases), and the rules. Each rule after the first takes the exclusion so far and changes the fields only of a case
// still taken.
struct SurvCalc::CaseRules {
  int32_t statistic;
  int32_t cutoffYear;
  int32_t cutoffMonth;
  int32_t lostYear;
  int32_t lostMonth;
  int32_t monthsPerInterval;
  int32_t numIntervals;
  int32_t maxAge;
  bool deadOther;
  bool censorUnknownCause;
  bool excludeUnknownCause;
  bool separateAgeDate;
  bool expected;

  // Every rule in order; the stop interval of a case taken.
  [[gnu::always_inline]] int32_t Decide(CaseFields& f, uint32_t sets, int32_t& stop) const noexcept {
    f.code = Outcome(sets);
    int32_t excluded = CheckDates(f);
    excluded = CheckSurvivalTime(f, sets, excluded);
    return CheckOutcome(f, excluded, stop);
  }

  // The outcome from the dead, dead-of-other-causes and unknown-cause sets (SurvCalc::kInDeadSet ...).
  [[gnu::always_inline]] int32_t Outcome(uint32_t sets) const noexcept {
    using surv_case_rules::Pick;
    const bool dead = (sets & kInDeadSet) != 0;
    const bool other = deadOther & ((sets & kInDeadOtherSet) != 0);
    const bool censoredCause = deadOther & censorUnknownCause & ((sets & kInUnknownCODSet) != 0);
    return Pick(censoredCause, kAlive, Pick(other, kDiedOther, Pick(dead, kDied, kAlive)));
  }

  // The dates: valid and in order; an unknown begin month completed (from the end month in the same year, else
  // June), an unknown end month up to the cut-off year too (July after the begin year, else from the begin month);
  // an end after the cut-off moved to it, the case then alive.
  [[gnu::always_inline]] int32_t CheckDates(CaseFields& f) const noexcept {
    using namespace surv_case_rules;
    const int32_t bm = f.beginMonth;
    const int32_t by = f.beginYear;
    const int32_t em = f.endMonth;
    const int32_t ey = f.endYear;
    const bool monthsValid = ValidMonth(bm) & static_cast<int>(ValidMonth(em));
    const bool yearsValid = ValidYear(by) & static_cast<int>(ValidYear(ey));
    const bool valid = monthsValid & yearsValid;
    const bool beginUnknown = bm == kUnknownMonth;
    const bool endUnknown = em == kUnknownMonth;
    const bool ordered = (by < ey) | ((by == ey) & ((bm <= em) | beginUnknown | endUnknown));
    const bool ok = valid & ordered;
    const int32_t beginMonth = Pick(beginUnknown, Pick((by == ey) & !endUnknown, HalfUp(em), 6), bm);
    const bool endCompleted = (ey <= cutoffYear) & endUnknown;
    const int32_t endMonth = Pick(endCompleted, Pick(ey > by, 7, Pick(beginUnknown, 6, 6 + HalfUp(bm))), em);
    const bool censor = ok & ((ey > cutoffYear) | ((ey == cutoffYear) & (endMonth > cutoffMonth)));
    f.code = Pick(censor, kAlive, f.code);
    f.beginMonth = Pick(ok, beginMonth, bm);
    f.endMonth = Pick(censor, cutoffMonth, Pick(ok, endMonth, em));
    f.endYear = Pick(censor, cutoffYear, ey);
    f.censoredAtCutoff = censor;
    return Pick(ok, kTaken, kInvalidDates);
  }

  // The survival time (years 127 and months 13 after dates that fail), and the first exclusion that holds: an unknown
  // cause (unless censored), alive with no time, dead of other causes with no time (cause-specific survival), an end
  // before the begin.
  [[gnu::always_inline]] int32_t CheckSurvivalTime(CaseFields& f, uint32_t sets, int32_t excluded) const noexcept {
    using namespace surv_case_rules;
    const bool taken = excluded == kTaken;
    const int32_t time = MonthsBetween(MonthsOf(f.beginYear, f.beginMonth), MonthsOf(f.endYear, f.endMonth));
    f.time = time;
    f.years = Pick(taken, time / 12, kNoYears);
    f.months = Pick(taken, time % 12, kNoMonths);
    const bool noTime = time == 0;
    const bool unknownCause = excludeUnknownCause & !f.censoredAtCutoff & ((sets & kInUnknownCODSet) != 0);
    const bool aliveNoTime = (f.code == kAlive) & noTime;
    const bool otherNoTime = (statistic == statistic_codes::kCauseSpecificSurvival) & (f.code == kDiedOther) & noTime;
    const int32_t rule = Pick(unknownCause, kUnknownCause,
                              Pick(aliveNoTime, kAliveNoTime,
                                   Pick(otherNoTime, kOtherNoTimeOrInvalidAge, Pick(time < 0, kInvalidDates, kTaken))));
    return Pick(taken, rule, excluded);
  }

  // The stop interval (the last one where the follow-up reaches past it, the case then alive at its end), the final
  // outcome (alive is lost to follow-up, or withdrawn when followed past the lost-to-follow-up date) and the age at
  // the begin date: moved from a separate age-calculation date (below 0 an exclusion, capped at the rates' largest
  // age), or given there.
  [[gnu::always_inline]] int32_t CheckOutcome(CaseFields& f, int32_t excluded, int32_t& stop) const noexcept {
    using namespace surv_case_rules;
    const bool taken = excluded == kTaken;
    const int32_t reached = Quotient(f.time, monthsPerInterval) + 1;
    const bool truncated = reached > numIntervals;
    stop = std::min(reached, numIntervals);
    int32_t code =
        Pick((statistic == statistic_codes::kCauseSpecificSurvival) & (f.code == kDiedOther), kAlive, f.code);
    // A case censored at the study cut-off was followed past it: withdrawn alive, also when the lost-to-follow-up
    // date is the cut-off itself (its end date, moved to the cut-off, is then not after that date).
    const bool followedPast =
        f.censoredAtCutoff | (f.endYear > lostYear) | ((f.endYear == lostYear) & (f.endMonth > lostMonth));
    const bool died = (code == kDied) | (code == kDiedOther);
    const bool kept = (code == kAlive) & !truncated;
    code = Pick(kept, Pick(followedPast, kWithdrawn, kLost), Pick(truncated & died, kAlive, code));
    f.code = Pick(taken, code, f.code);
    const auto moved = static_cast<int32_t>(MonthsOf(f.beginYear, f.beginMonth) - MonthsOf(f.ageYear, f.ageMonth));
    const int32_t age = Pick(
        separateAgeDate, static_cast<int32_t>(static_cast<uint32_t>(f.age) + static_cast<uint32_t>(moved / 12)), f.age);
    const bool invalidAge = separateAgeDate & (age < 0);
    f.age = Pick(taken, Pick(separateAgeDate & !invalidAge, std::min(age, maxAge), age), f.age);
    // With the age given at the begin date, the expected rates start from the completed begin month, not from a
    // recorded unknown month 13 (which would start them a calendar year late).
    const bool atBegin = taken & (separateAgeDate | expected);
    f.ageMonth = Pick(atBegin, f.beginMonth, f.ageMonth);
    f.ageYear = Pick(atBegin, f.beginYear, f.ageYear);
    return Pick(taken & invalidAge, kOtherNoTimeOrInvalidAge, excluded);
  }

  // The months from the begin date to the study cut-off, as 16 bits.
  [[gnu::always_inline]] int32_t PotentialFollowUp(int32_t beginYear, int32_t beginMonth) const noexcept {
    using namespace surv_case_rules;
    return static_cast<int16_t>(MonthsBetween(MonthsOf(beginYear, beginMonth), MonthsOf(cutoffYear, cutoffMonth)));
  }

 private:
  // The survival years and months of a case whose dates fail.
  static constexpr int32_t kNoYears = 127;
  static constexpr int32_t kNoMonths = 13;
};
