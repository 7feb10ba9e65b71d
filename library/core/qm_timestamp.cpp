#include "library/core/qm_timestamp.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>

#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClassName = "QmTimestamp";
constexpr const char* kDefaultText = "00010101000000000";

// Digit positions of the fields in the text.
constexpr int32_t kYearAt = 0;
constexpr int32_t kMonthAt = 4;
constexpr int32_t kDayAt = 6;
constexpr int32_t kHourAt = 8;
constexpr int32_t kMinuteAt = 10;
constexpr int32_t kSecondAt = 12;
constexpr int32_t kMillisecondAt = 14;

// Indexed by month 1 to 12. February always has 29 days in the setters' table.
constexpr uint16_t kMonthLength[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days before the month in a common year.
constexpr int32_t kDaysBefore[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
// The longest month: the limit of a day in a partial date without a month.
constexpr uint16_t kLongestMonth = 31;

constexpr int32_t kDaysIn400Years = 146097;
constexpr int32_t kDaysIn100Years = 36524;
constexpr int32_t kDaysIn4Years = 1461;
constexpr int32_t kDaysInYear = 365;

bool IsLeapYear(int32_t year) noexcept {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int64_t FloorDivide(int64_t value, int64_t divisor) noexcept {
  const int64_t quotient = value / divisor;
  return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

void CheckDayNumber(int64_t dayNumber) {
  if (dayNumber < 1 || dayNumber > QmTimestamp::kLastDayNumber) {
    QmException::ThrowFormatted("Day number %lld is out of range [%d, %d]", kClassName,
                                static_cast<long long>(dayNumber), 1, static_cast<int>(QmTimestamp::kLastDayNumber));
  }
}

}  // namespace

QmTimestamp::QmTimestamp() noexcept {
  std::memcpy(text_, kDefaultText, sizeof text_);
}

std::unique_ptr<QmTimestamp> QmTimestamp::Clone() const {
  return std::make_unique<QmTimestamp>(*this);
}

void QmTimestamp::WriteDigits(int32_t offset, int32_t count, uint32_t value) noexcept {
  for (int32_t position = offset + count - 1; position >= offset; --position) {
    text_[position] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

uint16_t QmTimestamp::ReadDigits(int32_t offset, int32_t count) const noexcept {
  uint32_t value = 0;
  for (int32_t position = offset; position < offset + count; ++position) {
    value = value * 10 + static_cast<uint32_t>(text_[position] - '0');
  }
  return static_cast<uint16_t>(value);
}

void QmTimestamp::SetDigits(int32_t offset, const char* digits, int32_t count) try {
  if (digits == nullptr) {
    QmException::Throw("null pointer: pDigits", kClassName);
  }
  if (offset < 0 || count < 0 || count > kTextLength - offset) {
    QmException::ThrowFormatted("%d digits from offset %d do not fit a timestamp of %d digits", kClassName, count,
                                offset, kTextLength);
  }
  QmTimestamp candidate(*this);
  for (int32_t index = 0; index < count; ++index) {
    const char ch = digits[index];
    if (ch < '0' || ch > '9') {
      QmException::ThrowFormatted("\"%.*s\" is not a text of %d digits", kClassName, static_cast<int>(count), digits,
                                  static_cast<int>(count));
    }
    candidate.text_[offset + index] = ch;
  }
  // Every field passes through its setter, in the order year, month, day, hour, minute, second, millisecond,
  // so that a text holds only values that the setters accept.
  QmTimestamp checked;
  checked.SetYear(candidate.GetYear());
  checked.SetMonth(candidate.GetMonth());
  checked.SetDay(candidate.GetDay());
  checked.SetHour(candidate.GetHour());
  checked.SetMinute(candidate.GetMinute());
  checked.SetSecond(candidate.GetSecond());
  checked.SetMilliseconds(candidate.GetMilliseconds());
  *this = checked;
}
QM_TRAIL("SetDigits()", kClassName)

uint16_t QmTimestamp::GetYear() const noexcept {
  return ReadDigits(kYearAt, 4);
}
uint16_t QmTimestamp::GetMonth() const noexcept {
  return ReadDigits(kMonthAt, 2);
}
uint16_t QmTimestamp::GetDay() const noexcept {
  return ReadDigits(kDayAt, 2);
}
uint16_t QmTimestamp::GetHour() const noexcept {
  return ReadDigits(kHourAt, 2);
}
uint16_t QmTimestamp::GetMinute() const noexcept {
  return ReadDigits(kMinuteAt, 2);
}
uint16_t QmTimestamp::GetSecond() const noexcept {
  return ReadDigits(kSecondAt, 2);
}
uint16_t QmTimestamp::GetMilliseconds() const noexcept {
  return ReadDigits(kMillisecondAt, 3);
}

void QmTimestamp::SetYear(uint16_t year) try {
  if (year > 9999) {
    QmException::ThrowFormatted("%hu is too large; 9999 is the maximum year", kClassName, year);
  }
  if (GetMonth() == 2 && GetDay() == 29 && !IsLeapYear(year)) {
    WriteDigits(kDayAt, 2, 28);
  }
  WriteDigits(kYearAt, 4, year);
}
QM_TRAIL("SetYear()", kClassName)

void QmTimestamp::SetMonth(uint16_t month) try {
  if (month > 12) {
    QmException::ThrowFormatted("%hu is not a valid month", kClassName, month);
  }
  if (month >= 1 && GetDay() > kMonthLength[month]) {
    WriteDigits(kDayAt, 2, kMonthLength[month]);
  }
  WriteDigits(kMonthAt, 2, month);
}
QM_TRAIL("SetMonth()", kClassName)

void QmTimestamp::SetDay(uint16_t day) try {
  const uint16_t month = GetMonth();
  const uint16_t limit = month >= 1 ? kMonthLength[month] : kLongestMonth;
  if (day > limit) {
    QmException::ThrowFormatted("%hu is not a valid day in month %hu", kClassName, day, month);
  }
  WriteDigits(kDayAt, 2, day);
}
QM_TRAIL("SetDay()", kClassName)

void QmTimestamp::SetHour(uint16_t hour) try {
  if (hour > 23) {
    QmException::ThrowFormatted("%hu is not a valid hour", kClassName, hour);
  }
  WriteDigits(kHourAt, 2, hour);
}
QM_TRAIL("SetHour()", kClassName)

void QmTimestamp::SetMinute(uint16_t minute) try {
  if (minute >= 60) {
    QmException::ThrowFormatted("%hu is not a valid minute", kClassName, minute);
  }
  WriteDigits(kMinuteAt, 2, minute);
}
QM_TRAIL("SetMinute()", kClassName)

void QmTimestamp::SetSecond(uint16_t second) try {
  // At 23:59 a leap second may follow; the value must still fit its two digits.
  const bool lastMinute = GetHour() == 23 && GetMinute() == 59;
  if (second >= (lastMinute ? 100 : 60)) {
    QmException::ThrowFormatted("%hu is not a valid second", kClassName, second);
  }
  WriteDigits(kSecondAt, 2, second);
}
QM_TRAIL("SetSecond()", kClassName)

void QmTimestamp::SetMilliseconds(uint16_t milliseconds) try {
  if (milliseconds >= 1000) {
    QmException::ThrowFormatted("%hu is not a valid millisecond", kClassName, milliseconds);
  }
  WriteDigits(kMillisecondAt, 3, milliseconds);
}
QM_TRAIL("SetMilliseconds()", kClassName)

void QmTimestamp::SetTimeInMilliseconds(uint32_t milliseconds) try {
  QmTimestamp result(*this);
  result.SetHour(static_cast<uint16_t>(milliseconds / 3600000));
  result.SetMinute(static_cast<uint16_t>(milliseconds % 3600000 / 60000));
  result.SetSecond(static_cast<uint16_t>(milliseconds % 60000 / 1000));
  result.SetMilliseconds(static_cast<uint16_t>(milliseconds % 1000));
  *this = result;
}
QM_TRAIL("SetTimeInMilliseconds()", kClassName)

uint32_t QmTimestamp::GetTimeInMilliseconds() const try {
  return GetHour() * 3600000u + GetMinute() * 60000u + GetSecond() * 1000u + GetMilliseconds();
}
QM_TRAIL("GetTimeInMilliseconds()", kClassName)

// Day number = d + daysBefore(m) + 365 y + h/400 + h/4 - h/100 - 365, with h = y - 1 in January and February
// (the leap day of year y lies after them) and h = y otherwise.
uint32_t QmTimestamp::GetJulianDayFromCalendarStart() const try {
  const int32_t year = GetYear();
  const int32_t month = GetMonth();
  const int32_t day = GetDay();
  if (year < 1 || month < 1 || day < 1) {
    QmException::ThrowFormatted("%.8s has no day number: year, month and day must be at least 1", kClassName, text_);
  }
  const int32_t h = month <= 2 ? year - 1 : year;
  return static_cast<uint32_t>(day + kDaysBefore[month] + kDaysInYear * year + h / 400 + h / 4 - h / 100 - kDaysInYear);
}
QM_TRAIL("GetJulianDayFromCalendarStart()", kClassName)

// The inverse: n - 1 is split into 400-year cycles, centuries, 4-year groups and single years. The fourth
// century of a cycle and the fourth year of a group are one day longer, so their last day (31 December of a year
// divisible by 400, 31 December of a leap year) gives a quotient of 4 that belongs to the third.
void QmTimestamp::SetJulianDayFromCalendarStart(uint32_t dayNumber) try {
  CheckDayNumber(dayNumber);
  int32_t rest = static_cast<int32_t>(dayNumber) - 1;
  const int32_t cycles = rest / kDaysIn400Years;
  rest %= kDaysIn400Years;
  int32_t centuries = rest / kDaysIn100Years;
  if (centuries == 4) {
    centuries = 3;
  }
  rest -= centuries * kDaysIn100Years;
  const int32_t groups = rest / kDaysIn4Years;
  rest %= kDaysIn4Years;
  int32_t years = rest / kDaysInYear;
  if (years == 4) {
    years = 3;
  }
  rest -= years * kDaysInYear;
  const int32_t year = cycles * 400 + centuries * 100 + groups * 4 + years + 1;
  const int32_t leapDay = IsLeapYear(year) ? 1 : 0;
  int32_t month = 12;
  while (month > 1 && rest < kDaysBefore[month] + (month > 2 ? leapDay : 0)) {
    --month;
  }
  const int32_t day = rest - kDaysBefore[month] - (month > 2 ? leapDay : 0) + 1;
  WriteDigits(kYearAt, 4, static_cast<uint32_t>(year));
  WriteDigits(kMonthAt, 2, static_cast<uint32_t>(month));
  WriteDigits(kDayAt, 2, static_cast<uint32_t>(day));
}
QM_TRAIL("SetJulianDayFromCalendarStart()", kClassName)

// (b + b/4 - b/100 + b/400 + d + 31 m' / 12) mod 7 with b = y - 1 and m' = m + 10 in January and February,
// b = y and m' = m - 2 otherwise; 0 is Sunday. 400 years are a whole number of weeks (146097 days), so the year is
// moved on by 400 to keep b positive for year 0.
int32_t QmTimestamp::GetDayOfWeek() const try {
  const int32_t month = GetMonth();
  const int32_t day = GetDay();
  if (month < 1 || day < 1) {
    QmException::ThrowFormatted("%.8s has no day of the week: month and day must be at least 1", kClassName, text_);
  }
  const int32_t year = GetYear() + 400;
  const int32_t b = month <= 2 ? year - 1 : year;
  const int32_t shiftedMonth = month <= 2 ? month + 10 : month - 2;
  return (b + b / 4 - b / 100 + b / 400 + day + 31 * shiftedMonth / 12) % 7;
}
QM_TRAIL("GetDayOfWeek()", kClassName)

int64_t QmTimestamp::AddWithCarry(int32_t offset, int32_t width, int64_t modulus, int64_t count) noexcept {
  const int64_t total = ReadDigits(offset, width) + count;
  const int64_t carry = FloorDivide(total, modulus);
  WriteDigits(offset, width, static_cast<uint32_t>(total - carry * modulus));
  return carry;
}

void QmTimestamp::AddMilliseconds(int32_t count) try {
  const int64_t carry = AddWithCarry(kMillisecondAt, 3, 1000, count);
  if (carry != 0) {
    AddSeconds(static_cast<int32_t>(carry));
  }
}
QM_TRAIL("AddMilliseconds()", kClassName)

void QmTimestamp::AddSeconds(int32_t count) try {
  const int64_t carry = AddWithCarry(kSecondAt, 2, 60, count);
  if (carry != 0) {
    AddMinutes(static_cast<int32_t>(carry));
  }
}
QM_TRAIL("AddSeconds()", kClassName)

void QmTimestamp::AddMinutes(int32_t count) try {
  const int64_t carry = AddWithCarry(kMinuteAt, 2, 60, count);
  if (carry != 0) {
    AddHours(static_cast<int32_t>(carry));
  }
}
QM_TRAIL("AddMinutes()", kClassName)

void QmTimestamp::AddHours(int32_t count) try {
  const int64_t carry = AddWithCarry(kHourAt, 2, 24, count);
  if (carry != 0) {
    AddDays(carry);
  }
}
QM_TRAIL("AddHours()", kClassName)

void QmTimestamp::AddDays(int64_t count) {
  const int64_t dayNumber = static_cast<int64_t>(GetJulianDayFromCalendarStart()) + count;
  CheckDayNumber(dayNumber);
  SetJulianDayFromCalendarStart(static_cast<uint32_t>(dayNumber));
}

// The month moves by count, whole years are carried (floor division), and a day beyond the resulting month's
// length in the resulting year is cut to the month's last day, so 31 January + 1 month is 29 February in a leap
// year and 28 February otherwise.
void QmTimestamp::AddMonths(int32_t count) try {
  const int64_t shifted = static_cast<int64_t>(GetMonth()) + count - 1;
  const int64_t carry = FloorDivide(shifted, 12);
  const auto month = static_cast<uint16_t>(shifted - carry * 12 + 1);
  if (carry != 0) {
    AddYears(static_cast<int32_t>(carry));
  }
  SetMonth(month);
  if (month == 2 && GetDay() == 29 && !IsLeapYear(GetYear())) {
    WriteDigits(kDayAt, 2, 28);
  }
}
QM_TRAIL("AddMonths()", kClassName)

void QmTimestamp::AddYears(int32_t count) try {
  const int64_t year = static_cast<int64_t>(GetYear()) + count;
  if (year < 1 || year > 9999) {
    QmException::ThrowFormatted("Dates only support years from 0 to 9999. %lld is too large.", kClassName,
                                static_cast<long long>(year));
  }
  SetYear(static_cast<uint16_t>(year));
}
QM_TRAIL("AddYears()", kClassName)

bool QmTimestamp::operator==(const QmTimestamp& other) const noexcept {
  return std::memcmp(text_, other.text_, kTextLength) == 0;
}

std::strong_ordering QmTimestamp::operator<=>(const QmTimestamp& other) const noexcept {
  return std::memcmp(text_, other.text_, kTextLength) <=> 0;
}

std::unique_ptr<QmDate> QmDate::Clone() const {
  return std::make_unique<QmDate>(*this);
}

namespace {

// Constant-initialized, so a parser installed while other files are being initialized stays installed.
std::atomic<QmTime::Parser> installedTimeParser{nullptr};

}  // namespace

void QmTime::InstallParser(Parser parser) noexcept {
  installedTimeParser.store(parser);
}

void QmTime::SetTime(const char* text, const QmTimestampFilter* filter) try {
  const Parser parser = installedTimeParser.load();
  if (parser == nullptr) {
    QmException::Throw("No time filter is linked to read a time from text.", "QmTime");
  }
  parser(timestamp_, text, filter);
}
QM_TRAIL("SetTime", "QmTime")

std::unique_ptr<QmTime> QmTime::Clone() const {
  return std::make_unique<QmTime>(*this);
}

void QmTime::Now(bool zeroMilliseconds) try {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
  const std::time_t seconds = static_cast<std::time_t>(FloorDivide(milliseconds, 1000));
  std::tm utc{};
  if (gmtime_r(&seconds, &utc) == nullptr) {
    QmException::Throw("The system's time cannot be read", "QmTime");
  }
  QmTimestamp now;
  now.SetYear(static_cast<uint16_t>(utc.tm_year + 1900));
  now.SetMonth(static_cast<uint16_t>(utc.tm_mon + 1));
  now.SetDay(static_cast<uint16_t>(utc.tm_mday));
  now.SetHour(static_cast<uint16_t>(utc.tm_hour));
  now.SetMinute(static_cast<uint16_t>(utc.tm_min));
  now.SetSecond(static_cast<uint16_t>(utc.tm_sec));
  now.SetMilliseconds(zeroMilliseconds ? 0
                                       : static_cast<uint16_t>(milliseconds - FloorDivide(milliseconds, 1000) * 1000));
  timestamp_ = now;
}
QM_TRAIL("Now()", "QmTime")
