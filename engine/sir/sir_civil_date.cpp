/*
 * Does calendar arithmetic on plain integers and turns to QmTimestamp only for dates outside the
 * range handled here. Moving by months carries whole years through AddYears, and both moves trim
 * the day so that it exists in the new month. The month tables are indexed from 1, with a filler
 * at 0.
 */
#include "engine/sir/sir_civil_date.h"

namespace {

constexpr int32_t kDaysBefore[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int32_t kMonthLength[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int32_t kLastYear = 9999;

bool IsLeapYear(int32_t year) noexcept {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int32_t FloorDivide(int32_t value, int32_t divisor) noexcept {
  const int32_t quotient = value / divisor;
  return value % divisor < 0 ? quotient - 1 : quotient;
}

}  // namespace

QmTimestamp SIRCivilDate::ToTimestamp() const {
  QmTimestamp date;
  date.SetYear(static_cast<uint16_t>(year));
  date.SetMonth(static_cast<uint16_t>(month));
  date.SetDay(static_cast<uint16_t>(day));
  return date;
}

int32_t SIRCivilDate::DayNumber() const {
  if (year < 1 || month < 1 || day < 1) {
    return static_cast<int32_t>(ToTimestamp().GetJulianDayFromCalendarStart());
  }
  // In January and February the year's own leap day has not come yet, so leap days are counted up
  // to the year before: 29 February 2000 gives 730179 and 1 March 730180.
  const int32_t h = month <= 2 ? year - 1 : year;
  return day + kDaysBefore[month] + 365 * year + h / 400 + h / 4 - h / 100 - 365;
}

void SIRCivilDate::AddYears(int32_t count) {
  const int64_t moved = int64_t{year} + count;
  if (moved < 1 || moved > kLastYear) {
    ToTimestamp().AddYears(count);
  }
  year = static_cast<int32_t>(moved);
  if (month == 2 && day == 29 && !IsLeapYear(year)) {
    day = 28;
  }
}

void SIRCivilDate::AddMonths(int32_t count) {
  // Counting months from 0 with a floored carry makes backward moves work: January less 1 gives
  // -1, a carry of -1 and month 12.
  const int32_t shifted = month + count - 1;
  const int32_t carry = FloorDivide(shifted, 12);
  const int32_t moved = shifted - carry * 12 + 1;
  if (carry != 0) {
    AddYears(carry);
  }
  // February counts as 29 days here; the test below cuts it to 28 in a common year.
  if (day > kMonthLength[moved]) {
    day = kMonthLength[moved];
  }
  month = moved;
  if (month == 2 && day == 29 && !IsLeapYear(year)) {
    day = 28;
  }
}

SIRCivilDate SIRBirthdayOf(const SIRCivilDate& birth, int32_t years) {
  SIRCivilDate day = birth;
  day.AddYears(years);
  if (birth.month == 2 && birth.day == 29 && day.day != 29) {
    day.month = 3;
    day.day = 1;
  }
  return day;
}
