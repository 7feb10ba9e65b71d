/*
 * Turns the comma-separated cut points typed for a time variable into the labelled month ranges of
 * its user format. IntervalRange derives the months the variable can take from the session's
 * settings and the formats of its date and age variables. BuildIntervals empties the format and
 * lets each cut close the interval that began at the previous one, with PieceRefusal wording what
 * is wrong with a cut. Once the cuts are read it adds the open last interval and the total. The
 * outcome is returned as a fault and a message, not raised.
 */
#include "engine/sir/sir_time_intervals.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "engine/catalog/ob_database.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/values/value_range.h"
#include "library/core/qm_string.h"
#include "library/core/qm_text_split.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_dict.h"

namespace sir_intervals {

namespace {

constexpr std::string_view kLatency = "Latency";
// A number beyond this is out of every range; it keeps the month arithmetic within 64 bits.
constexpr int64_t kLargestNumber = 1000000000000000;

std::string Deblanked(const std::string& text) {
  QmString trimmed(text.c_str());
  trimmed.Deblank();
  return trimmed.GetCString();
}

// One leading sign is allowed and at least one digit must follow, so "+12" passes while "-" and an
// empty text do not.
bool IsWholeNumber(const std::string& text) {
  const size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  return text.size() > digits && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(digits), text.end(),
                                             [](char c) { return c >= '0' && c <= '9'; });
}

// The whole-number bounds of the format of a session's special variable, 0 and 0 without it.
struct TBounds {
  int64_t smallest = 0;
  int64_t largest = 0;
};

// A variable that is not set or has no format yields zeros instead of an error, so IntervalRange
// can always do its sums.
TBounds FormatBounds(const TSession& session, TObDatabase& database, int32_t index) {
  QmString name;
  const char* variable = session.GetSpecialVariable(index, name);
  if (variable == nullptr || variable[0] == '\0') {
    return {};
  }
  const std::shared_ptr<QmFormat> format = database.GetFormat(variable);
  if (format == nullptr) {
    return {};
  }
  int32_t smallest = 0;
  int32_t largest = 0;
  format->GetMinValue(&smallest, 'I');
  format->GetMaxValue(&largest, 'I');
  return {smallest, largest};
}

void RemoveLines(QmFormat& format) {
  QmFormat empty;
  empty.Copy(format);
  format = empty;
}

// The refusal of a cut point, or "" when it is a whole number within the range and in order.
std::string PieceRefusal(const std::string& name, const std::string& trimmed, int64_t v, int64_t prev,
                         const TMonthRange& range, int64_t base) {
  // Points and blanks are looked for before the general test, which would refuse "1.5" and "1 5"
  // too, but only as non-numeric.
  if (trimmed.find('.') != std::string::npos) {
    return "ERROR\n\nDecimal points are not allowed in " + name + " intervals.";
  }
  if (trimmed.find(' ') != std::string::npos) {
    return "ERROR\n\nBlank spaces are not allowed in any individual value in " + name + " intervals.";
  }
  // v was read from the leading number alone, so the text has to pass this test before v is
  // compared.
  if (!IsWholeNumber(trimmed)) {
    return "ERROR\n\nNon-Numeric value encountered in " + name + " intervals.";
  }
  // v is the last month of the interval that begins at prev, so equality allows an interval of one
  // month. Staying below range.hi leaves at least one month for the open interval that follows.
  if (v >= prev && v < range.hi) {
    return "";
  }
  if (name == kLatency) {
    return "ERROR\n\n" + name + " values must be positive integers less than\n" + std::to_string(range.hi - 1) +
           " months, and must be in ascending order.";
  }
  return "ERROR\n\n" + name + " values must be in the range\n" + std::to_string(range.lo / 12 + base + 1) + " - " +
         std::to_string(range.hi / 12 + base) + ", and must be in ascending order.";
}

}  // namespace

TMonthRange IntervalRange(const TSession& session, TObDatabase& database, std::string_view name) {
  const TBounds beginMonth = FormatBounds(session, database, special_strings::kBeginMonthVar);
  const TBounds beginYear = FormatBounds(session, database, special_strings::kBeginYearVar);
  const TBounds endMonth = FormatBounds(session, database, special_strings::kEndMonthVar);
  const TBounds endYear = FormatBounds(session, database, special_strings::kEndYearVar);
  const TBounds age = FormatBounds(session, database, special_strings::kAgeInYearsVar);
  if (name == kLatency) {
    // With begin years from 150, end years up to 200 and months 1 to 12, the upper end is 50 * 12
    // + 11 + 2 = 613. A negative exclusion counts as 0.
    return {std::max(session.IntParameter(mpsir_parameters::kLatencyMonths), 0),
            (endYear.largest - beginYear.smallest) * 12 + (endMonth.largest - beginMonth.smallest) + 2};
  }
  if (name == "Attained Age") {
    // The oldest age is extended by the length of the study: age 85 with years 150 to 200 gives
    // (85 + 50) * 12 = 1620 months.
    return {0, (age.largest + endYear.largest - beginYear.smallest) * 12};
  }
  if (name == "Attained Calendar Year") {
    return {beginYear.smallest * 12, endYear.largest * 12 + (endMonth.largest - beginMonth.smallest)};
  }
  return {};
}

TCutPoints BuildIntervals(const TSession& session, TObDatabase& database, const TTimeVariable& variable,
                          const std::string& text) {
  using TFault = TCutPoints::TFault;
  TCutPoints result;
  const std::string name = variable.name;
  const bool latency = name == kLatency;
  const std::shared_ptr<QmFormat> format = database.GetUserFormatDict().GetFormat(variable.name);
  if (format != nullptr) {
    // Done before any return, so that intervals of an earlier call do not stay behind when the
    // text is blank or refused.
    RemoveLines(*format);
  }
  const std::string cutPoints = Deblanked(text);
  // Blank text or no rate base ends the work with no message set; a format that is missing is
  // reported only after this.
  if (database.GetRatebase() == nullptr || cutPoints.empty()) {
    return result;
  }
  if (format == nullptr) {
    result.fault = TFault::kNoFormat;
    result.message = "ERROR:\n\nThe format for " + name + " was not found.";
    return result;
  }
  result.range = IntervalRange(session, database, name);
  const TMonthRange& range = result.range;
  int64_t prev = range.lo;
  const int64_t base = variable.yearBase;
  const auto years = [base](int64_t months) { return std::to_string(months / 12 + base); };
  for (const std::string_view split : QmSplitText(cutPoints, ',')) {
    std::string piece(split);
    if (piece.empty()) {
      // Empty pieces are passed over, so "12,,24" gives the same intervals as "12,24".
      continue;
    }
    int64_t v = 0;
    if (latency) {
      const char unit = piece.back();
      if (unit == 'y' || unit == 'm') {
        piece.pop_back();
      }
      const int64_t number = std::clamp(ReadLeadingNumber(piece), -kLargestNumber, kLargestNumber);
      // A cut is where the next interval begins, so the current one ends a month earlier: "5y"
      // gives 59, "24m" and "24" both give 23.
      v = unit == 'y' ? number * 12 - 1 : number - 1;
      // With an exclusion of 24 months, a first cut of 12 gives 11 and is dropped with a note in
      // skipped. A cut of 0 or less makes v negative and goes on to PieceRefusal.
      if (v >= 0 && v < prev) {
        result.skipped = true;
        continue;
      }
    } else {
      // Cuts are whole years here: with a base of 1800, "1960" gives 160 * 12 - 1 = 1919, the last
      // month of 1959.
      v = (std::clamp(ReadLeadingNumber(piece), -kLargestNumber, kLargestNumber) - base) * 12 - 1;
    }
    result.message = PieceRefusal(name, Deblanked(piece), v, prev, range, base);
    if (!result.message.empty()) {
      result.fault = TFault::kInvalidPiece;
      // Earlier cuts may already have added their lines; they go too, so a refused text leaves no
      // partial set of intervals.
      RemoveLines(*format);
      return result;
    }
    const std::string values = std::to_string(prev) + "-" + std::to_string(v);
    // Both ends are inclusive. From a prev of 1800, the cut "1960" adds 1800-1919 with the label
    // "1950-1959", and the next interval begins at 1920.
    format->AddLine(values.c_str(), (latency ? values + " months" : years(prev) + "-" + years(v)).c_str());
    prev = v + 1;
  }
  // Reached without lines when every piece was empty or dropped; the message mentions the
  // exclusion only in the second case.
  if (format->GetNumLines() == 0) {
    result.fault = TFault::kNoIntervals;
    result.message = "ERROR\n\nNo valid intervals have been defined for\n" + name + " in the Parameters.";
    if (result.skipped) {
      result.message += "\n\nLatency Interval(s) before the Latency\nExclusion period, " + std::to_string(range.lo) +
                        " months, are ignored\nin the calculations.";
    }
    return result;
  }
  // The months from the last cut to the upper end form an interval without a cut of its own,
  // labelled as open although its range stops at range.hi.
  format->AddLine((std::to_string(prev) + "-" + std::to_string(range.hi)).c_str(),
                  (latency ? std::to_string(prev) + "+ months" : years(prev) + "+").c_str());
  // The total covers the whole range and is added last, after the intervals it sums up.
  format->AddLine((std::to_string(range.lo) + "-" + std::to_string(range.hi)).c_str(), "Total");
  return result;
}

// When some intervals remain, BuildIntervals leaves its message empty and shows dropped cuts
// through skipped alone; this is the text for that case.
std::string SkippedWarning(int64_t exclusion) {
  return "WARNING\n\nLatency Interval(s) before the\nLatency Exclusion period, " + std::to_string(exclusion) +
         " months,\nwill be ignored in the calculations.";
}

}  // namespace sir_intervals
