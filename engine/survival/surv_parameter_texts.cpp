/*
 * Turns the parameter texts of a survival session into numbers and back. WholeNumber and ReadPair
 * are the strict readers beneath NumberPairs, ConvertPeriodTexts and CheckEstimateYears: digits
 * only, no signs or blanks. The callers differ in what they do with an entry that does not read:
 * NumberPairs drops it, while the other two give up on the whole text. GetYearRange takes its
 * numbers from a format's ranges instead, through BoundAsShort. Years are compared as codes
 * counted from kYearBase and go back to full years where a text or message is made.
 */
#include "engine/survival/surv_parameter_texts.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string_view>
#include <vector>

#include "library/core/qm_text_split.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_line.h"
#include "library/formats/qm_format_range.h"

namespace {

constexpr int32_t kMonthsPerYear = 12;
// Whole numbers of up to nine digits fit any sum the checks make.
constexpr size_t kLongestNumber = 9;
// The most months a converted interval may name.
constexpr int32_t kLargestMonths = INT32_MAX;

// Digits only, at most nine of them.
std::optional<int32_t> WholeNumber(const std::string& text) {
  // The length limit keeps the sum below from overflowing: nine digits give at most 999,999,999,
  // which fits 32 bits. Leading zeros count as digits too.
  if (text.empty() || text.size() > kLongestNumber) {
    return std::nullopt;
  }
  int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + (c - '0');
  }
  return value;
}

// An entry "a-b" split at its first "-" (not the first character), or "a" alone with b = a.
bool ReadPair(const std::string& entry, int32_t& first, int32_t& last) {
  // Searching from position 1 leaves a leading "-" in the first number, so "-5" fails as a number
  // instead of splitting into an empty part and 5. "1-12-3" fails as well, as its second part is
  // "12-3".
  const size_t dash = entry.find('-', 1);
  const std::optional<int32_t> a = WholeNumber(entry.substr(0, dash));
  const std::optional<int32_t> b = dash == std::string::npos ? a : WholeNumber(entry.substr(dash + 1));
  if (!a || !b) {
    return false;
  }
  // The outputs are written once both numbers have read, so a failed entry leaves the caller's
  // values as they were.
  first = *a;
  last = *b;
  return true;
}

// A bound of a range as a 16-bit number: text and decimal bounds are read as whole numbers first.
int32_t BoundAsShort(const QmFormatRange& range, bool low) {
  const char type = range.GetDataType();
  char raw[QmFormatRange::kMaxRawSize] = {};
  if (low) {
    range.GetLow(raw, type);
  } else {
    range.GetHigh(raw, type);
  }
  int64_t value = 0;
  switch (type) {
    case 'A':
      value = WholeNumber(raw).value_or(0);
      break;
    case 'N': {
      double number = 0;
      std::copy_n(raw, sizeof number, reinterpret_cast<char*>(&number));
      // The range test comes before the cast because converting a double that does not fit is
      // undefined; such a value, or a NaN, becomes 0.
      value = number >= INT32_MIN && number <= INT32_MAX ? static_cast<int64_t>(number) : 0;
      break;
    }
    case 'I':
    case 'W': {
      int32_t number = 0;
      std::copy_n(raw, sizeof number, reinterpret_cast<char*>(&number));
      value = number;
      break;
    }
    default: {
      int16_t number = 0;
      std::copy_n(raw, sizeof number, reinterpret_cast<char*>(&number));
      value = number;
    }
  }
  // Keeps the low 16 bits, so a bound of 70000 comes out as 4464.
  return static_cast<int16_t>(value);
}

}  // namespace

std::vector<std::string> SplitAt(const std::string& text, char separator) {
  const std::vector<std::string_view> parts = QmSplitText(text, separator);
  // The parts are views into text; copying them into strings lets the result outlive it.
  return {parts.begin(), parts.end()};
}

std::vector<std::pair<int32_t, int32_t>> NumberPairs(const std::string& text) {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (const std::string& entry : SplitAt(text, ',')) {
    int32_t first = 0;
    int32_t last = 0;
    if (!entry.empty() && ReadPair(entry, first, last)) {
      pairs.emplace_back(first, last);
    }
  }
  return pairs;
}

TYearCodes GetYearRange(const QmFormat& format) {
  TYearCodes codes;
  for (int32_t l = 0; l < format.GetNumLines(); ++l) {
    const QmFormatLine& line = format.GetLine(l);
    for (int32_t r = 0; r < line.GetNumRanges(); ++r) {
      const QmFormatRange& range = line.GetRange(r);
      const int32_t low = BoundAsShort(range, true);
      // A range is skipped by its low end alone: 251-252 is left out, but 240-260 counts and
      // raises high to 260.
      if (low >= kFirstSpecialYearCode) {
        continue;
      }
      // For a single value the low bound serves as both ends, and the high bound is not read.
      const int32_t high = range.GetRangeType() == QmFormatRange::kSingleValue ? low : BoundAsShort(range, false);
      codes.low = std::min(codes.low, low);
      codes.high = std::max(codes.high, high);
    }
  }
  return codes;
}

int32_t YearCode(int32_t year) {
  // 2004 becomes 204, while 204 and 1800 itself stay as they are, so a year already given as a
  // code passes through.
  return year > kYearBase ? year - kYearBase : year;
}

bool ConvertPeriodTexts(const std::string& special, const std::string& summary, bool toPeriod, std::string& specialOut,
                        std::string& summaryOut) {
  std::string specialText;
  if (!special.empty()) {
    for (const std::string& entry : SplitAt(special, ',')) {
      int32_t a = 0;
      int32_t b = 0;
      if (!ReadPair(entry, a, b) || a <= 0) {
        return false;
      }
      if (toPeriod) {
        // The interval must cover whole years: 13-24 passes and becomes 2-2, since (13 - 1) / 12 +
        // 1 = 2 and 24 / 12 = 2. 12-24 is refused, as it starts in the last month of a year.
        if ((a - 1) % kMonthsPerYear != 0 || b <= 0 || b % kMonthsPerYear != 0) {
          return false;
        }
        a = (a - 1) / kMonthsPerYear + 1;
        b /= kMonthsPerYear;
      } else {
        // Tested before multiplying, so that neither product can overflow.
        if (a > kLargestMonths / kMonthsPerYear || b > kLargestMonths / kMonthsPerYear) {
          return false;
        }
        // The reverse of the step above: year 2 starts at month 12 * 2 - 11 = 13 and ends at month
        // 24.
        a = kMonthsPerYear * a - (kMonthsPerYear - 1);
        b *= kMonthsPerYear;
      }
      specialText += (specialText.empty() ? "" : ",") + std::to_string(a) + "-" + std::to_string(b);
    }
  }
  std::string summaryText;
  if (!summary.empty()) {
    for (const std::string& entry : SplitAt(summary, ',')) {
      std::optional<int32_t> c = WholeNumber(entry);
      // An empty entry, as in "12,,60", does not read as a number and refuses the whole
      // conversion.
      if (!c || (toPeriod && *c % kMonthsPerYear != 0) || (!toPeriod && *c > kLargestMonths / kMonthsPerYear)) {
        return false;
      }
      const int32_t converted = toPeriod ? *c / kMonthsPerYear : *c * kMonthsPerYear;
      summaryText += (summaryText.empty() ? "" : ",") + std::to_string(converted);
    }
  }
  // Assigned after both texts have converted; until here a refusal leaves the caller's strings
  // alone, and a caller may pass the same string as input and output.
  specialOut = specialText;
  summaryOut = summaryText;
  return true;
}

TEstimateYears CheckEstimateYears(const std::string& text, int32_t low, int32_t high, int32_t maxYears,
                                  int32_t yearsPerCohort) {
  TEstimateYears result;
  // The first estimate year needs maxYears years of survival of cohorts of yearsPerCohort years of diagnosis.
  const int64_t first = int64_t{low} + (yearsPerCohort - 1) + maxYears - 1;
  // With low 175, 3 years per cohort and 5 years of survival, first is 175 + 2 + 4 = 181, the year
  // 1981.
  result.firstValidYear = static_cast<int32_t>(first + kYearBase);
  result.lastValidYear = high + kYearBase;
  for (const std::string& entry : SplitAt(text, ',')) {
    if (entry.empty()) {
      continue;
    }
    int32_t x = 0;
    int32_t y = 0;
    if (!ReadPair(entry, x, y)) {
      result.outcome = TEstimateYears::kInvalidEntry;
      return result;
    }
    if (y < x) {
      std::swap(x, y);
      result.swapped = true;
    }
    x = YearCode(x);
    y = YearCode(y);
    // The bounds are tested before the loop below, so a huge year cannot make it fill the set.
    if (first > x || x > high || y > high) {
      result.outcome = TEstimateYears::kInvalidEntry;
      return result;
    }
    for (int32_t code = x; code <= y; ++code) {
      // The set drops duplicates and sorts, so overlapping entries such as "2001-2003,2002" merge
      // by themselves.
      result.codes.insert(code);
    }
  }
  if (result.codes.empty()) {
    result.outcome = TEstimateYears::kEmpty;
    return result;
  }
  for (auto at = result.codes.begin(); at != result.codes.end();) {
    const int32_t start = *at;
    int32_t end = start;
    // Extends the run while the next code follows directly: 201, 202, 204 gives "2001-2002,2004".
    // The outer loop goes on from where this one stops.
    for (++at; at != result.codes.end() && *at == end + 1; ++at) {
      ++end;
    }
    result.rebuilt += (result.rebuilt.empty() ? "" : ",") + std::to_string(start + kYearBase);
    if (end != start) {
      result.rebuilt += "-" + std::to_string(end + kYearBase);
    }
  }
  result.outcome = TEstimateYears::kValid;
  return result;
}

std::string IntervalLabel(int64_t low, int64_t high, const std::string& unit, bool special) {
  std::string label =
      low == 0 ? "<" + std::to_string(high) + unit : std::to_string(low) + "-<" + std::to_string(high) + unit;
  if (special) {
    label += low == 0 ? " (spec int)" : " (cond)";
  }
  return label;
}
