/*
 * Supplies the dates, ages and decimal years of a person's follow-up, mostly relative to the birth
 * date held in the object. ComputeDateOfBirth sets that date from the recorded birth fields, so it
 * has to run before the age methods and the 110-year cap. The historic switch selects both the
 * length of a year and the way the birth date is estimated, so it must be set before either is
 * used. Day numbers count from the start of the calendar, and the years in the birth fields are
 * offsets from kYearBase.
 */
#include "engine/sir/sir_dates.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_year_code.h"

namespace {

constexpr const char* kClass = "SIRCalc";

// Days of each month, February apart.
constexpr int32_t kDaysInMonth[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Days before each month of a 365-day year.
constexpr int32_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// The date (calendar year, month, day), set in the order year, month, day.
QmTimestamp MakeDate(int32_t year, int32_t month, int32_t day) {
  QmTimestamp date;
  date.SetYear(static_cast<uint16_t>(year));
  date.SetMonth(static_cast<uint16_t>(month));
  date.SetDay(static_cast<uint16_t>(day));
  return date;
}

QmTimestamp DateOfDay(uint32_t dayNumber) {
  QmTimestamp date;
  date.SetJulianDayFromCalendarStart(dayNumber);
  return date;
}

// Dates order by their first eight digits (YYYYMMDD).
bool IsAfter(const QmTimestamp& left, const QmTimestamp& right) noexcept {
  return std::memcmp(left.GetText(), right.GetText(), QmTimestamp::kDateLength) > 0;
}

// The part of a special string before the first '~'; without a '~', find gives npos and the whole
// text is kept.
std::string_view VariableName(const char* specialString) {
  std::string_view text(specialString);
  return text.substr(0, text.find('~'));
}

}  // namespace

// Fixed-width digits sort as text in the same order as the dates. Only the sign of the result has
// a meaning, not its size.
int32_t SIRCompareDates(const QmTimestamp& left, const QmTimestamp& right) noexcept {
  return std::memcmp(left.GetText(), right.GetText(), QmTimestamp::kDateLength);
}

int32_t SIRDayNumber(const QmTimestamp& date) {
  return static_cast<int32_t>(date.GetJulianDayFromCalendarStart());
}

QmTimestamp SIRBirthday(const QmTimestamp& birth, int32_t years) try {
  QmTimestamp day = birth;
  day.AddYears(years);
  // AddYears leaves a day other than 29 when the target year has no 29 February; the birthday then
  // falls on 1 March. Born 29 February 1940, a person completes 30 years on 1 March 1970.
  if (birth.GetMonth() == 2 && birth.GetDay() == 29 && day.GetDay() != 29) {
    day.SetMonth(3);
    day.SetDay(1);
  }
  return day;
}
QM_TRAIL("SIRBirthday()", kClass)

void SIRDates::SetHistoric(bool historic) noexcept {
  // The flag and the year length change together, because the historic methods take leap days out
  // of the day count and divide by the matching length.
  historic_ = historic;
  daysPerYear_ = historic ? kHistoricDaysPerYear : kDaysPerYear;
}

double SIRDates::ComputeAgeInDays(QmTimestamp date) const try {
  // Both day numbers become double before the subtraction, so a date before birth gives a negative
  // result instead of wrapping round as unsigned. Despite the method's name, the division below
  // makes the result an age in years.
  double days = static_cast<double>(date.GetJulianDayFromCalendarStart()) -
                static_cast<double>(birthDate_.GetJulianDayFromCalendarStart());
  if (historic_) {
    days -= ComputeNumLeapDaysBetweenDates(date, birthDate_);
  }
  return days / daysPerYear_;
}
QM_TRAIL("ComputeAgeInDays()", kClass)

int32_t SIRDates::ComputeAgeInMonths(int32_t day, int32_t month, int32_t year) const try {
  // Both sides count months from kYearBase, so the year passed in must already be an offset from
  // it, while the birth year is reduced here.
  const int32_t birth = (birthDate_.GetYear() - kYearBase) * 12 + birthDate_.GetMonth();
  int32_t months = year * 12 + month - birth;
  // A month counts only when the day of birth has been reached: from 20 March to 10 May is 2
  // months less 1. The test for months above 0 keeps a day earlier in the birth month itself at 0,
  // where it would otherwise become -1 and raise the error below.
  if (birthDate_.GetDay() > day && months > 0) {
    --months;
  }
  if (months < 0) {
    QmException::Throw("Negative Age computed in ComputeAgeInMonths().", "SIRCalc::ComputeAge()");
  }
  return months;
}
QM_TRAIL("ComputeAgeInMonths()", kClass)

double SIRDates::ComputeDecimalYear(uint32_t dayNumber) const try {
  const QmTimestamp date = DateOfDay(dayNumber);
  if (historic_) {
    return ComputeNumDays(date) / daysPerYear_;
  }
  // The fraction is the number of days since 1 January over the year length, so 1 January gives
  // the whole year exactly.
  const QmTimestamp newYear = MakeDate(date.GetYear(), 1, 1);
  return (static_cast<double>(dayNumber) - newYear.GetJulianDayFromCalendarStart()) / daysPerYear_ + date.GetYear();
}
QM_TRAIL("ComputeDecimalYear()", kClass)

int32_t SIRDates::ComputeNumDays(QmTimestamp date) const try {
  const uint16_t month = date.GetMonth();
  if (month < 1 || month > 12) {
    QmException::ThrowFormatted("Invalid month %u in a date.", kClass, month);
  }
  // This count is not a calendar day number. The month table has no leap day, so 29 February and 1
  // March of one year both add 60. The product is cut to whole days before the month and day are
  // added.
  return static_cast<int32_t>(std::trunc(date.GetYear() * daysPerYear_)) + kDaysBeforeMonth[month - 1] + date.GetDay();
}
QM_TRAIL("ComputeNumDays()", kClass)

// Walks month by month from the earlier date; a February counts when the first of the following month lies 29 days
// after its own first, and the later date's own month never counts.
int16_t SIRDates::ComputeNumLeapDaysBetweenDates(QmTimestamp later, QmTimestamp earlier) try {
  // Three dates move in step: walk keeps the earlier date's day and decides when to stop, while
  // the other two stay on the first of the month to measure its length. From 15 January to 10
  // March 2000, the walk visits January and February, counts 1 and stops at 15 March. When later
  // is not after earlier, the result is 0.
  QmTimestamp walk = earlier;
  QmTimestamp monthStart = MakeDate(walk.GetYear(), walk.GetMonth(), 1);
  QmTimestamp nextMonth = monthStart;
  nextMonth.AddMonths(1);
  bool reachedLaterMonth = false;
  int16_t count = 0;
  while (IsAfter(later, walk)) {
    if (walk.GetYear() == later.GetYear() && walk.GetMonth() == later.GetMonth()) {
      reachedLaterMonth = true;
    }
    if (walk.GetMonth() == 2 && !reachedLaterMonth &&
        nextMonth.GetJulianDayFromCalendarStart() - monthStart.GetJulianDayFromCalendarStart() == 29) {
      ++count;
    }
    walk.AddMonths(1);
    monthStart.AddMonths(1);
    nextMonth.AddMonths(1);
  }
  return count;
}
QM_TRAIL("ComputeNumLeapDaysBetweenDates()", kClass)

void SIRDates::RemoveLeapDays(SIRSegmentList& segments) try {
  for (size_t k = 0; k < segments.size(); ++k) {
    // The start moves forward by the leap days inside the segment and the end stays, so high less
    // low shrinks: 1 January 2000 to 1 January 2001 goes from 366 to 365 days. A moved start no
    // longer meets the end of the segment before it, and MergeCutPoints refuses lists whose low
    // days differ, so merging belongs before this step.
    const std::span<int32_t> segment = segments[k];
    const int16_t count = ComputeNumLeapDaysBetweenDates(DateOfDay(static_cast<uint32_t>(segment[1])),
                                                         DateOfDay(static_cast<uint32_t>(segment[0])));
    segment[0] += count;
  }
}
QM_TRAIL("RemoveLeapDays()", kClass)

uint32_t SIRDates::ComputeJulianMidPoint(int32_t month1, int32_t day1, int32_t year1, int32_t month2, int32_t day2,
                                         int32_t year2) try {
  const uint32_t first = MakeDate(year1, month1, day1).GetJulianDayFromCalendarStart();
  const uint32_t second = MakeDate(year2, month2, day2).GetJulianDayFromCalendarStart();
  // Halving the difference rounds down to the earlier day: the 1st and the 15th give the 8th. The
  // numbers are unsigned, so the second date must not lie before the first.
  return first + (second - first) / 2;
}
QM_TRAIL("ComputeJulianMidPoint()", kClass)

bool SIRDates::ComputeDateOfBirth(SIRBirthFields& fields) try {
  const bool excluded = historic_ ? ComputeHistoricDateOfBirth(fields) : ComputeImputedDateOfBirth(fields);
  if (excluded) {
    return true;
  }
  // True means that the person is excluded, either because no birth date could be estimated or, as
  // here, because it falls after the 15th of the begin month.
  return IsAfter(birthDate_, MakeDate(fields.beginYear + kYearBase, fields.beginMonth, 15));
}
QM_TRAIL("ComputeDateOfBirth()", kClass)

// Historic compatibility: a known birth month and year stand when they agree with the recorded age (a birthday in
// the diagnosis month moves the date to the 15th of the next month); otherwise the birth date lies six months
// before the diagnosis month, age years earlier.
bool SIRDates::ComputeHistoricDateOfBirth(const SIRBirthFields& fields) {
  if (fields.birthYear <= kLastKnownBirthYear && fields.birthMonth >= 1 && fields.birthMonth <= 12) {
    // Age in whole years judged by month alone, counting a birthday in the diagnosis month as
    // already reached. The second test below accepts a recorded age one lower for that month.
    int32_t computedAge = fields.beginYear - fields.birthYear;
    if (fields.birthMonth > fields.beginMonth) {
      --computedAge;
    }
    if (computedAge == fields.age) {
      birthDate_ = MakeDate(fields.birthYear + kYearBase, fields.birthMonth, 15);
      return false;
    }
    if (fields.birthMonth == fields.beginMonth && computedAge - 1 == fields.age) {
      birthDate_ = fields.birthMonth == 12 ? MakeDate(fields.birthYear + 1 + kYearBase, 1, 15)
                                           : MakeDate(fields.birthYear + kYearBase, fields.birthMonth + 1, 15);
      return false;
    }
  }
  // Also reached when a known birth month and year disagree with the age. Age 40 in March 1990
  // gives 15 September 1949; in September 1990 it gives 15 March 1950.
  const int32_t year = fields.beginYear - fields.age + kYearBase;
  birthDate_ =
      fields.beginMonth > 6 ? MakeDate(year, fields.beginMonth - 6, 15) : MakeDate(year - 1, fields.beginMonth + 6, 15);
  return false;
}

// Unknown parts are imputed by mid-points of the interval the recorded age leaves open.
bool SIRDates::ComputeImputedDateOfBirth(SIRBirthFields& fields) {
  // Without a birth year the age alone has to place the birth, so an unknown age excludes the
  // person. The estimated year and month are written back into fields, which the branches further
  // down do not do.
  if (fields.birthYear > kLastKnownBirthYear) {
    if (fields.age == kUnknownAge) {
      return true;
    }
    fields.birthYear = fields.beginYear - fields.age;
    if (fields.beginMonth > 6) {
      fields.birthMonth = fields.beginMonth - 6;
    } else {
      fields.birthMonth = fields.beginMonth + 6;
      --fields.birthYear;
    }
    birthDate_ = MakeDate(fields.birthYear + kYearBase, fields.birthMonth, 15);
    return false;
  }
  const int32_t year = fields.birthYear + kYearBase;
  const int32_t reachedAge = fields.beginYear - fields.birthYear;  // the birthday of the diagnosis year had come
  uint32_t dayNumber = 0;
  // With only the year known, the age tells which side of the 15th of the begin month the birthday
  // lies on: an age already reached gives the part of the year before it, one year less the part
  // after it. An age that fits neither leaves the whole year open, whose middle is 2 July in a
  // common year.
  if (fields.birthMonth < 1 || fields.birthMonth > 12) {
    if (fields.age == kUnknownAge) {
      // Birth in the year of diagnosis cannot lie after the diagnosis, so the interval ends there
      // instead of on 31 December.
      dayNumber = fields.birthYear == fields.beginYear ? ComputeJulianMidPoint(1, 1, year, fields.beginMonth, 15, year)
                                                       : ComputeJulianMidPoint(1, 1, year, 12, 31, year);
    } else if (fields.age == reachedAge) {
      dayNumber = ComputeJulianMidPoint(1, 1, year, fields.beginMonth, 15, year);
    } else if (fields.age == reachedAge - 1) {
      dayNumber = ComputeJulianMidPoint(fields.beginMonth, 15, year, 12, 31, year);
    } else {
      dayNumber = ComputeJulianMidPoint(1, 1, year, 12, 31, year);
    }
    birthDate_ = DateOfDay(dayNumber);
    return false;
  }
  const int32_t month = fields.birthMonth;
  const bool diagnosisMonth = month == fields.beginMonth;
  // With month and year known, the age matters only when the birthday falls in the diagnosis
  // month. June then gives the 8th if the birthday had come and the 22nd if it had not. Other
  // months take the 15th, and an age that fits neither case takes the middle of the month.
  if (fields.age == reachedAge) {
    birthDate_ =
        diagnosisMonth ? DateOfDay(ComputeJulianMidPoint(month, 1, year, month, 15, year)) : MakeDate(year, month, 15);
  } else if (fields.age == reachedAge - 1) {
    birthDate_ = diagnosisMonth
                     ? DateOfDay(ComputeJulianMidPoint(month, 15, year, month, GetNumDaysInMonth(month, year), year))
                     : MakeDate(year, month, 15);
  } else {
    birthDate_ = DateOfDay(ComputeJulianMidPoint(month, 1, year, month, GetNumDaysInMonth(month, year), year));
  }
  return false;
}

int32_t SIRDates::GetNumDaysInMonth(int32_t month, int32_t year) try {
  if (month < 1 || month > 12) {
    QmException::ThrowFormatted("Invalid month %d in a date.", kClass, month);
  }
  if (month != 2) {
    return kDaysInMonth[month - 1];
  }
  // February's length is the distance between two day numbers, which leaves the leap-year rule to
  // QmTimestamp.
  return static_cast<int32_t>(MakeDate(year, 3, 1).GetJulianDayFromCalendarStart() -
                              MakeDate(year, 2, 1).GetJulianDayFromCalendarStart());
}
QM_TRAIL("GetNumDaysInMonth()", kClass)

bool SIRDates::AdjustEndDate110YrsOld(QmTimestamp& exitDate) const try {
  constexpr int32_t kOldestAge = 110;
  const int32_t age = exitDate.GetYear() - birthDate_.GetYear();
  // Only years and months are compared: the cap applies from the month of the 110th birthday on,
  // whatever the day.
  if (age < kOldestAge || (age == kOldestAge && birthDate_.GetMonth() > exitDate.GetMonth())) {
    return false;
  }
  // The cap is the 15th of the month before the 110th birthday: birth on 20 May 1880 gives 15
  // April 1990. The day is set last, so any trimming by the moves before it has no effect.
  QmTimestamp capped = birthDate_;
  capped.AddYears(kOldestAge);
  capped.AddMonths(-1);
  capped.SetDay(15);
  exitDate = capped;
  return true;
}
QM_TRAIL("AdjustEndDate110YrsOld()", kClass)

bool SIRDates::IsDateExpSameAsStartDate(const TSession& session) try {
  // Month and year must both name the same variable; whatever follows the '~' in either string
  // plays no part.
  return VariableName(session.GetSpecialString(special_strings::kExposureMonthVar)) ==
             VariableName(session.GetSpecialString(special_strings::kBeginMonthVar)) &&
         VariableName(session.GetSpecialString(special_strings::kExposureYearVar)) ==
             VariableName(session.GetSpecialString(special_strings::kBeginYearVar));
}
QM_TRAIL("IsDateExpSameAsStartDate()", kClass)
