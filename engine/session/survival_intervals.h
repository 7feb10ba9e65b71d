// The life-table intervals of a survival session. A period analysis follows its cases month by month over its
// maximum cohort years; any other analysis has the session's number of intervals (of its months per interval each).
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

class TSession;

// The monthly intervals a period analysis covers: 12 for each of the session's maximum cohort years (held within
// the range of int32_t).
int32_t PeriodIntervalCount(const TSession& session) noexcept;

// The intervals of the session's life tables: the period months under the period method, else the session's number
// of intervals.
int32_t LifeTableIntervalCount(const TSession& session) noexcept;

// The most intervals any survival session's settings give its life tables (the period months of the largest number
// of maximum cohort years the settings allow, or their largest number of intervals) and its summary (the largest
// number of maximum cohort years, or of intervals).
int32_t LargestLifeTableIntervalCount();
int32_t LargestSummaryIntervalCount();

// The period estimate years of a period analysis (special string 62): years of four digits, or ranges of them
// ("2016-2020"), separated by ","; an entry left blank names none. The ranges in the text's order, or why it does not
// read: an entry of another form, or a range that falls.
struct EstimateYears {
  enum class Fault : uint8_t { kNone, kForm, kFalling };
  std::vector<std::pair<int32_t, int32_t>> ranges;
  Fault fault = Fault::kNone;
};
EstimateYears ReadEstimateYears(std::string_view text);
