#include "engine/catalog/format_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/session/grouping_ranges.h"
#include "library/core/qm_exception.h"
#include "library/formats/qm_format.h"

namespace {

constexpr int64_t kTextWalkLimit = 65536;
// Far beyond any stored value, and far from the ends of 64 bits, so that one more or one less still fits.
constexpr double kWidest = 4e18;

struct Span {
  int64_t low;
  int64_t high;
};

template <class T>
T RawBound(const QmFormatRange& range, bool high) {
  alignas(8) char raw[QmFormatRange::kMaxRawSize] = {};
  if (high) {
    range.GetHigh(raw, range.GetDataType());
  } else {
    range.GetLow(raw, range.GetDataType());
  }
  T value;
  std::memcpy(&value, raw, sizeof value);
  return value;
}

bool IsNumber(char letter) {
  return letter == 'I' || letter == 'W' || letter == 'S' || letter == 'U' || letter == 'N';
}

// A numeric bound as a double (every 32-bit integer is exact in a double).
double Bound(const QmFormatRange& range, bool high) {
  switch (range.GetDataType()) {
    case 'I':
      return RawBound<int32_t>(range, high);
    case 'W':
      return RawBound<uint32_t>(range, high);
    case 'S':
      return RawBound<int16_t>(range, high);
    case 'U':
      return RawBound<uint16_t>(range, high);
    default:
      return RawBound<double>(range, high);
  }
}

// A whole-numbered double as an integer, wide values held at the edge of what any field stores.
int64_t ToInteger(double value) {
  return static_cast<int64_t>(std::clamp(value, -kWidest, kWidest));
}

// The integers a range of a value format holds, by its kind.
std::optional<Span> HeldIntegers(const QmFormatRange& range) {
  const double low = Bound(range, false);
  const double high = range.GetRangeType() == QmFormatRange::kSingleValue ? low : Bound(range, true);
  const bool lowOpen = range.GetRangeType() == QmFormatRange::kLowOpen || range.GetRangeType() == QmFormatRange::kOpen;
  const bool highOpen =
      range.GetRangeType() == QmFormatRange::kHighOpen || range.GetRangeType() == QmFormatRange::kOpen;
  const double first = lowOpen ? std::floor(low) + 1 : std::ceil(low);
  const double last = highOpen ? std::ceil(high) - 1 : std::floor(high);
  if (first > last) {
    return std::nullopt;
  }
  return Span{ToInteger(first), ToInteger(last)};
}

// The integers a numeric format holds, sorted and joined where they touch.
std::vector<Span> HeldSpans(const QmFormat& format) {
  std::vector<Span> spans;
  for (int32_t i = 0; i < format.GetNumLines(); ++i) {
    const QmFormatLine& line = format.GetLine(i);
    for (int32_t r = 0; r < line.GetNumRanges(); ++r) {
      if (std::optional<Span> span = HeldIntegers(line.GetRange(r))) {
        spans.push_back(*span);
      }
    }
  }
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.low < b.low; });
  std::vector<Span> joined;
  for (const Span& span : spans) {
    if (!joined.empty() && span.low <= joined.back().high + 1) {
      joined.back().high = std::max(joined.back().high, span.high);
    } else {
      joined.push_back(span);
    }
  }
  return joined;
}

std::optional<int64_t> FirstNotHeld(const std::vector<Span>& held, int64_t low, int64_t high) {
  int64_t next = low;
  for (const Span& span : held) {
    if (span.high < next) {
      continue;
    }
    if (span.low > next) {
      return next;
    }
    if (span.high >= high) {
      return std::nullopt;
    }
    next = span.high + 1;
  }
  return next;
}

}  // namespace

std::optional<std::pair<int64_t, int64_t>> HeldIntegerRange(const QmFormatRange& range) {
  if (!IsNumber(range.GetDataType())) {
    return std::nullopt;
  }
  const std::optional<Span> span = HeldIntegers(range);
  if (!span) {
    return std::nullopt;
  }
  return std::pair{span->low, span->high};
}

std::vector<std::pair<int64_t, int64_t>> ItemIntervals(const char* valueText) {
  std::vector<std::pair<int64_t, int64_t>> intervals;
  for (const grouping_ranges::ValueRange& held : grouping_ranges::ReadGrouping(valueText).ranges) {
    intervals.emplace_back(held.first, held.last);
  }
  return intervals;
}

bool FormatHasLine(const QmFormat& format, const char* value, const char* label) {
  for (int32_t i = 0; i < format.GetNumLines(); ++i) {
    const QmFormatLine& line = format.GetLine(i);
    if (std::strcmp(line.GetValue(), value) == 0 && std::strcmp(line.GetLabel(), label) == 0) {
      return true;
    }
  }
  return false;
}

bool FormatHoldsValue(const QmFormat& format, int64_t value) {
  const std::string text = std::to_string(value);
  for (int32_t i = 0; i < format.GetNumLines(); ++i) {
    try {
      if (format.GetLine(i).GetIsInFormatLine(text.c_str(), format.GetDataType(), true, false,
                                              format.GetCaseSensitive())) {
        return true;
      }
    } catch (const QmException&) {
      // A value the format's data type cannot hold is in none of its lines.
    }
  }
  return false;
}

bool FormatHoldsAnyValue(const QmFormat& format, int64_t low, int64_t high) {
  if (IsNumber(format.GetDataType())) {
    for (const Span& span : HeldSpans(format)) {
      if (span.low <= high && low <= span.high) {
        return true;
      }
    }
    return false;
  }
  const int64_t last = std::min(high, low + kTextWalkLimit - 1);
  for (int64_t value = low; value <= last; ++value) {
    if (FormatHoldsValue(format, value)) {
      return true;
    }
  }
  return false;
}

std::optional<int64_t> FirstValueNotHeld(const QmFormat& format, const QmFormatLine& line) {
  const bool numeric = IsNumber(format.GetDataType());
  const std::vector<Span> held = numeric ? HeldSpans(format) : std::vector<Span>();
  for (int32_t r = 0; r < line.GetNumRanges(); ++r) {
    const QmFormatRange& range = line.GetRange(r);
    if (!IsNumber(range.GetDataType())) {
      continue;
    }
    const int64_t low = ToInteger(std::ceil(Bound(range, false)));
    const int64_t high =
        range.GetRangeType() == QmFormatRange::kSingleValue ? low : ToInteger(std::floor(Bound(range, true)));
    if (low > high) {
      continue;
    }
    if (numeric) {
      if (std::optional<int64_t> missing = FirstNotHeld(held, low, high)) {
        return missing;
      }
      continue;
    }
    if (high - low >= kTextWalkLimit) {
      return low;
    }
    for (int64_t value = low; value <= high; ++value) {
      if (!FormatHoldsValue(format, value)) {
        return value;
      }
    }
  }
  return std::nullopt;
}
