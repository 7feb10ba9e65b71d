// The dates of a prevalence case as month counts (12 x year + month, years counted from 1800, month 13 for an
// unknown month counted as it stands), and the case's age at the prevalence date.
#pragma once

#include <cstdint>

#include "library/core/qm_year_code.h"

namespace prev_dates {

// A year above the year base is reduced by it; the base or less is taken as already counted from it.
constexpr int32_t ReducedYear(int32_t year) noexcept {
  return year > kYearBase ? year - kYearBase : year;
}
// A reduced last-contact year above 250 means the last contact is unknown.
constexpr bool IsUnknownYear(int32_t reducedYear) noexcept {
  return reducedYear > 250;
}
constexpr int32_t MonthCount(int32_t reducedYear, int32_t month) noexcept {
  return 12 * reducedYear + month;
}

// Diagnosis and last contact of a case; the last contact is the diagnosis when it is unknown, and also when it comes
// before the diagnosis (an unknown diagnosis month 13 puts the diagnosis in the January after, so a death in the
// year of diagnosis could otherwise end before it starts).
struct CaseMonths {
  int32_t diagnosis = 0;
  int32_t lastContact = 0;
  // The last contact taken from the diagnosis.
  bool lastContactFromDiagnosis = false;
};
// Years as the record holds them. Inline: the record passes make one for every case.
constexpr CaseMonths MakeCaseMonths(int32_t diagnosisYear, int32_t diagnosisMonth, int32_t lastYear,
                                    int32_t lastMonth) noexcept {
  CaseMonths months;
  months.diagnosis = MonthCount(ReducedYear(diagnosisYear), diagnosisMonth);
  const int32_t reducedLast = ReducedYear(lastYear);
  const int32_t lastContact = MonthCount(reducedLast, lastMonth);
  // Selected, not branched on: the record passes' cases follow no pattern.
  months.lastContactFromDiagnosis = IsUnknownYear(reducedLast) | (lastContact < months.diagnosis);
  months.lastContact = months.lastContactFromDiagnosis ? months.diagnosis : lastContact;
  return months;
}

// Whether a case is known alive at the prevalence date (the first day of the prevalence month): its last contact in
// a later year, or in the prevalence year from the prevalence month on (month 13 included). Reduced years.
constexpr bool IsKnownAlive(int32_t lastYear, int32_t lastMonth, int32_t prevYear, int32_t prevMonth) noexcept {
  return (lastYear > prevYear) | ((lastYear == prevYear) & (lastMonth >= prevMonth));
}

// The age in whole years at the prevalence date P (a month count; prevYear and prevMonth its year and month), from the
// birth date when it agrees within a year with the age at diagnosis and does not come after the diagnosis, else from
// the age at diagnosis. A birth month outside 1 to 12 is June, or (diagnosis month + 1) / 2 for a case born in its
// year of diagnosis. Years as the record holds them.
int32_t AgeAtPrevalence(int32_t birthYear, int32_t birthMonth, int32_t diagnosisYear, int32_t diagnosisMonth,
                        int32_t ageAtDiagnosis, int32_t prevYear, int32_t prevMonth) noexcept;

}  // namespace prev_dates
