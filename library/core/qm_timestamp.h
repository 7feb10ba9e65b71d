// QmTimestamp: a date and a time of day to the millisecond in the proleptic Gregorian calendar, held as 17 digit
// characters (year 4, month, day, hour, minute, second 2 each, millisecond 3). QmDate and QmTime wrap one
// timestamp for values that are only a date or only a time. Day numbers count 1 January of year 1 as day 1;
// streams store a timestamp as that unsigned day number and the unsigned milliseconds since midnight.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>

class QmTimestampFilter;

class QmTimestamp {
 public:
  static constexpr int32_t kTextLength = 17;
  // Where the date part (YYYYMMDD) and the time part (HHNNSSmmm) lie in the text.
  static constexpr int32_t kDateOffset = 0;
  static constexpr int32_t kDateLength = 8;
  static constexpr int32_t kTimeOffset = 8;
  static constexpr int32_t kTimeLength = 9;
  // The day number of 31 December 9999, the last day a timestamp can hold.
  static constexpr uint32_t kLastDayNumber = 3652059;

  // 1 January of year 1, midnight: "00010101000000000".
  QmTimestamp() noexcept;
  QmTimestamp(const QmTimestamp&) = default;
  QmTimestamp& operator=(const QmTimestamp&) = default;
  virtual ~QmTimestamp() = default;

  virtual std::unique_ptr<QmTimestamp> Clone() const;

  // The 17 digits, zero-terminated.
  const char* GetText() const noexcept { return text_; }
  // Copies count digit characters over the text from offset (a date field's 8 digits at kDateOffset, a time's 9
  // at kTimeOffset). The characters must be digits and the result must pass the setters' range checks, whose
  // messages it raises; on failure the value is unchanged.
  void SetDigits(int32_t offset, const char* digits, int32_t count);

  // Each setter checks its argument, raises with the class name "QmTimestamp" and leaves the value unchanged
  // when it is out of range. Month 0 and day 0 (partial dates) are accepted.
  void SetYear(uint16_t year);    // 29 February becomes 28 in a year that is not a leap year.
  void SetMonth(uint16_t month);  // A day beyond the new month's length (February: 29) is cut to it.
  void SetDay(uint16_t day);      // February accepts 29 in every year.
  void SetHour(uint16_t hour);
  void SetMinute(uint16_t minute);
  void SetSecond(uint16_t second);  // Unchecked beyond two digits at 23:59 (a leap second).
  void SetMilliseconds(uint16_t milliseconds);
  void SetTimeInMilliseconds(uint32_t milliseconds);
  // Year, month and day of the date with the given day number (1 to kLastDayNumber).
  void SetJulianDayFromCalendarStart(uint32_t dayNumber);

  uint16_t GetYear() const noexcept;
  uint16_t GetMonth() const noexcept;
  uint16_t GetDay() const noexcept;
  uint16_t GetHour() const noexcept;
  uint16_t GetMinute() const noexcept;
  uint16_t GetSecond() const noexcept;
  uint16_t GetMilliseconds() const noexcept;
  // The day number of the date; a date in year 0 or with month or day 0 has none and raises.
  uint32_t GetJulianDayFromCalendarStart() const;
  uint32_t GetTimeInMilliseconds() const;
  // 0 for Sunday to 6 for Saturday; a date with month or day 0 has none and raises.
  int32_t GetDayOfWeek() const;

  // Signed amounts carried into the next larger unit (milliseconds, seconds, minutes, hours, then days).
  void AddMilliseconds(int32_t count);
  void AddSeconds(int32_t count);
  void AddMinutes(int32_t count);
  void AddHours(int32_t count);
  // Whole months carried into years; a day beyond the resulting month's length is cut to its last day.
  void AddMonths(int32_t count);
  // The resulting year must lie from 1 to 9999.
  void AddYears(int32_t count);

  // Timestamps order by their digits.
  bool operator==(const QmTimestamp& other) const noexcept;
  std::strong_ordering operator<=>(const QmTimestamp& other) const noexcept;

 private:
  void WriteDigits(int32_t offset, int32_t count, uint32_t value) noexcept;
  uint16_t ReadDigits(int32_t offset, int32_t count) const noexcept;
  // Adds count to the field read at offset/width, keeps it within [0, modulus) and returns the floor carry.
  int64_t AddWithCarry(int32_t offset, int32_t width, int64_t modulus, int64_t count) noexcept;
  void AddDays(int64_t count);

  char text_[kTextLength + 1];
};

// A value that is only a date: the first eight digits of its timestamp.
class QmDate {
 public:
  QmDate() = default;
  explicit QmDate(const QmTimestamp& timestamp) : timestamp_(timestamp) {}
  QmDate(const QmDate&) = default;
  QmDate& operator=(const QmDate&) = default;
  virtual ~QmDate() = default;

  virtual std::unique_ptr<QmDate> Clone() const;

  QmTimestamp& GetTimestamp() noexcept { return timestamp_; }
  const QmTimestamp& GetTimestamp() const noexcept { return timestamp_; }

 private:
  QmTimestamp timestamp_;
};

// A value that is only a time of day: digits 9 to 17 of its timestamp.
class QmTime {
 public:
  QmTime() = default;
  explicit QmTime(const QmTimestamp& timestamp) : timestamp_(timestamp) {}
  QmTime(const QmTime&) = default;
  QmTime& operator=(const QmTime&) = default;
  virtual ~QmTime() = default;

  virtual std::unique_ptr<QmTime> Clone() const;

  QmTimestamp& GetTimestamp() noexcept { return timestamp_; }
  const QmTimestamp& GetTimestamp() const noexcept { return timestamp_; }

  // The system's current time in UTC; with zeroMilliseconds the millisecond is 0.
  void Now(bool zeroMilliseconds);
  // Parses text into the value through filter, or through the library's default time filter when filter is
  // null. The timestamp filters (library/formats) install the parser when they are linked; without them it raises.
  void SetTime(const char* text, const QmTimestampFilter* filter = nullptr);

  // The parser behind SetTime: reads text into timestamp through filter (null: the default time filter).
  using Parser = void (*)(QmTimestamp& timestamp, const char* text, const QmTimestampFilter* filter);
  static void InstallParser(Parser parser) noexcept;

 private:
  QmTimestamp timestamp_;
};
