// Date and age arithmetic of the MP-SIR calculation. Case records carry months and years only, so a date is the
// 15th of its month unless a birth date is imputed; a day number counts 1 January of year 1 as day 1. Years in the
// records are the calendar year minus 1800. Under historic compatibility a year has 365.0 days and leap days are
// taken out of person time; otherwise 365.2425.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/sir/sir_segment_list.h"
#include "library/core/qm_timestamp.h"

class TSession;

// Dates compare by their first eight digits (YYYYMMDD): below 0, 0 or above 0 as left is before, on or after right.
int32_t SIRCompareDates(const QmTimestamp& left, const QmTimestamp& right) noexcept;
// The day number of a date, as the segment lists hold it.
int32_t SIRDayNumber(const QmTimestamp& date);
// The day on which a person born on birth completes `years` years: the birth date `years` later. A birthday on
// 29 February falls on 1 March in a common year, the first day on which SIRDates::ComputeAgeInMonths counts it
// reached, so that the age bands and the age at the start agree for every birth date.
QmTimestamp SIRBirthday(const QmTimestamp& birth, int32_t years);

// The fields of a person's index record block that the date of birth is derived from. Years are the calendar year
// minus 1800; a birth year above 252 is unknown, an age of 253 is unknown, a birth month outside 1 to 12 unknown.
struct SIRBirthFields {
  int32_t age = 0;
  int32_t beginMonth = 0;
  int32_t beginYear = 0;
  int32_t birthMonth = 0;
  int32_t birthYear = 0;
};

class SIRDates {
 public:
  static constexpr double kDaysPerYear = 365.2425;
  static constexpr double kHistoricDaysPerYear = 365.0;
  static constexpr int32_t kUnknownAge = 253;
  static constexpr int32_t kLastKnownBirthYear = 252;

  explicit SIRDates(bool historic = false) noexcept { SetHistoric(historic); }

  // Historic compatibility (mpsir_parameters::kHistoricCompatibility not 0) sets 365.0 days per year and removes leap
  // days.
  void SetHistoric(bool historic) noexcept;
  bool IsHistoric() const noexcept { return historic_; }
  double GetDaysPerYear() const noexcept { return daysPerYear_; }

  const QmTimestamp& GetBirthDate() const noexcept { return birthDate_; }
  void SetBirthDate(const QmTimestamp& birthDate) noexcept { birthDate_ = birthDate; }

  // The age in years at the date (on or after the birth date): days since birth, leap days removed under
  // historic compatibility, over the days per year.
  double ComputeAgeInDays(QmTimestamp date) const;
  // Whole months from the birth date to (day, month, year - 1800); one less when the birth day is not reached.
  int32_t ComputeAgeInMonths(int32_t day, int32_t month, int32_t year) const;
  // The historic day count trunc(year x days per year) + days before the month in a 365-day year + day.
  int32_t ComputeNumDays(QmTimestamp date) const;
  // A date as a decimal calendar year: the days since 1 January of its year over the days per year, plus the year;
  // under historic compatibility the historic day count over 365.
  double ComputeDecimalYear(uint32_t dayNumber) const;
  // The Februaries of 29 days from the earlier date's month up to, not including, the later date's month.
  static int16_t ComputeNumLeapDaysBetweenDates(QmTimestamp later, QmTimestamp earlier);
  // Moves each segment's start day forward by the leap days inside the segment.
  static void RemoveLeapDays(SIRSegmentList& segments);
  // The day number half-way between two dates (the second not before the first), rounded down.
  static uint32_t ComputeJulianMidPoint(int32_t month1, int32_t day1, int32_t year1, int32_t month2, int32_t day2,
                                        int32_t year2);
  // Sets the birth date from the fields, imputing unknown parts; without historic compatibility an unknown birth
  // year is written back into the fields. True when the person must be excluded (no derivable birth date, or a
  // birth date after the begin date): the caller counts it as an invalid date of birth.
  bool ComputeDateOfBirth(SIRBirthFields& fields);
  // The days of a month of a calendar year; February by the calendar (28 in 1900, 29 in 2000).
  static int32_t GetNumDaysInMonth(int32_t month, int32_t year);
  // The historic 110-year rule: an exit date in or after the month of the 110th birthday moves to the 15th of the
  // month before it. True when it moved: the caller then counts the person as alive and not censored at exit.
  bool AdjustEndDate110YrsOld(QmTimestamp& exitDate) const;
  // True when the session's exposure month and year variables are its begin month and year variables.
  static bool IsDateExpSameAsStartDate(const TSession& session);

 private:
  bool ComputeHistoricDateOfBirth(const SIRBirthFields& fields);
  bool ComputeImputedDateOfBirth(SIRBirthFields& fields);

  bool historic_ = false;
  double daysPerYear_ = kDaysPerYear;
  QmTimestamp birthDate_;
};
