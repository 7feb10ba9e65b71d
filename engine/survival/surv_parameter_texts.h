// The texts of a survival session's parameters that follow rules of their own, which the Parameters page and the
// checks before a run share: the year codes a year variable's format offers, the special and summary intervals
// converted between months and years when period survival is switched, the period estimate years checked and
// consolidated into runs, and the labels of survival intervals.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "library/core/qm_year_code.h"

class QmFormat;

inline constexpr int32_t kFirstSpecialYearCode = 251;

// The lowest and highest year code of the ranges of a year format whose low end is below 251, read as 16-bit
// numbers; low stays 252 and high 0 when there is none.
struct TYearCodes {
  int32_t low = kFirstSpecialYearCode + 1;
  int32_t high = 0;
  bool Usable() const noexcept { return low != 0 && high != 0 && low <= high; }
};
TYearCodes GetYearRange(const QmFormat& format);

// The text split at every separator (an empty text gives one empty part).
std::vector<std::string> SplitAt(const std::string& text, char separator);
// The entries of a comma list, each "a-b" (split at its first "-", not the first character) or "a" (b = a), as
// whole numbers; empty entries and entries that are no such pair are left out.
std::vector<std::pair<int32_t, int32_t>> NumberPairs(const std::string& text);

// A year typed by the user: above 1800 it is reduced by 1800.
int32_t YearCode(int32_t year);

// The special intervals ("1-12,13-24" or "6") and summary intervals ("12,60") converted to years (toPeriod) or back
// to months. False, and both outputs untouched, when a value cannot be converted: to years the first month of an
// interval must be 1 more than a multiple of 12 and its last month, like each summary interval, a multiple of 12;
// back to months every first interval must be positive. Converted special intervals are always written "a-b".
bool ConvertPeriodTexts(const std::string& special, const std::string& summary, bool toPeriod, std::string& specialOut,
                        std::string& summaryOut);

// The check of the period estimate years ("2003-2001,2004") against the begin year codes low to high (high capped
// already), the maximum years of survival and the years per cohort.
struct TEstimateYears {
  enum Outcome { kValid, kInvalidEntry, kEmpty };
  Outcome outcome = kEmpty;
  // The first and last year a valid entry may name (full years), for the refusal's message.
  int32_t firstValidYear = 0;
  int32_t lastValidYear = 0;
  // The year codes named, and (kValid) the text rebuilt from them as ascending runs of full years.
  std::set<int32_t> codes;
  std::string rebuilt;
  // Some entry was written high year first.
  bool swapped = false;
};
TEstimateYears CheckEstimateYears(const std::string& text, int32_t low, int32_t high, int32_t maxYears,
                                  int32_t yearsPerCohort);

// The label of the survival interval lo to hi in unit (" yr", " mo"): "<hi unit" from 0, else "lo-<hi unit"; a
// special interval adds " (spec int)" from 0 and " (cond)" otherwise.
std::string IntervalLabel(int64_t low, int64_t high, const std::string& unit, bool special);
