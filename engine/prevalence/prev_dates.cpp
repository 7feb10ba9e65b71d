/*
 * Works out a case's age at prevalence twice, from the birth date and from the age at diagnosis,
 * and uses the second to check the first.
 */
#include "engine/prevalence/prev_dates.h"

#include <cstdlib>

namespace prev_dates {

int32_t AgeAtPrevalence(int32_t birthYear, int32_t birthMonth, int32_t diagnosisYear, int32_t diagnosisMonth,
                        int32_t ageAtDiagnosis, int32_t prevYear, int32_t prevMonth) noexcept {
  const int32_t birth = ReducedYear(birthYear);
  const int32_t diagnosis = ReducedYear(diagnosisYear);
  if (birthMonth < 1 || birthMonth > 12) {
    birthMonth = diagnosis == birth ? (diagnosisMonth + 1) / 2 : 6;
  }
  const int32_t prevalence = MonthCount(prevYear, prevMonth);
  const int32_t birthCount = MonthCount(birth, birthMonth);
  // The 1 taken off leaves a birthday in the prevalence month uncounted: born June 1950 (1806),
  // June 2010 (2526) gives 719 / 12 = 59.
  const int32_t fromBirth = (prevalence - birthCount - 1) / 12;
  int32_t fromDiagnosis = prevYear - diagnosis + ageAtDiagnosis - (prevMonth == 1 ? 1 : 0);
  if (fromDiagnosis < 0) {
    fromDiagnosis = 0;
  }
  if (birthCount > MonthCount(diagnosis, diagnosisMonth) || std::abs(fromBirth - fromDiagnosis) > 1) {
    return fromDiagnosis;
  }
  return fromBirth;
}

}  // namespace prev_dates
