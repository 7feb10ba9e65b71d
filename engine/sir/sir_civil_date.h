// A calendar day as its year, month and day, for the date arithmetic of a person's follow-up, which compares, moves
// and numbers the same few dates many times: QmTimestamp's rules (the same day numbers, years and months moved as
// QmTimestamp::AddYears and AddMonths move them, dates ordered as their digits YYYYMMDD) without its text. A date
// the rules refuse raises QmTimestamp's own error.
#pragma once

#include <compare>
#include <cstdint>

#include "library/core/qm_timestamp.h"

struct SIRCivilDate {
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;

  static SIRCivilDate Of(const QmTimestamp& date) noexcept { return {date.GetYear(), date.GetMonth(), date.GetDay()}; }
  QmTimestamp ToTimestamp() const;
  // QmTimestamp::GetJulianDayFromCalendarStart: 1 January of year 1 is day 1.
  int32_t DayNumber() const;
  // 29 February becomes 28 February in a common year.
  void AddYears(int32_t count);
  // Whole years are carried; a day beyond the new month's length is cut to its last day.
  void AddMonths(int32_t count);

  friend auto operator<=>(const SIRCivilDate&, const SIRCivilDate&) = default;
};

// The day on which a person born on birth completes `years` years (SIRBirthday).
SIRCivilDate SIRBirthdayOf(const SIRCivilDate& birth, int32_t years);
