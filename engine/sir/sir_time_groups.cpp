/*
 * Turns the groupings of a time-dependent variable into the low and high bounds by which a
 * person's follow-up is cut. SpanOf first works out what the groups have to cover. ReadTimeGroups
 * then reads each grouping through MonthsOf, checks that they join without gap or overlap and
 * reach both ends of that span, and converts the months to the person time's units. The first
 * grouping that breaks a rule is refused under its own key and value.
 */
#include "engine/sir/sir_time_groups.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/session/grouping_ranges.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_refusal.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/session_var.h"
#include "engine/session/text_section.h"
#include "engine/session/variable_format.h"
#include "library/core/qm_year_code.h"

namespace {

constexpr const char* kClassName = "SIRCalc";
constexpr int64_t kMonthsPerYear = 12;

// What the groups hold, in the person time's units (months, or whole years of months / 12): from the unit from to
// the unit to, each the first month of its unit.
struct Span {
  // Months in one unit: 1 for latency, 12 for ages and calendar years.
  int64_t unit = 1;
  int64_t from = 0;
  std::string fromWhat;
  int64_t to = 0;
  std::string toWhat;
  // The person time's value of a grouping's month: latency in months, an age or a calendar year (less 1800) in years.
  int64_t Of(int64_t month) const { return month / unit; }
};

Span SpanOf(const TSession& session, const TSessionVar& variable, SIRPersonTime::Variable which) {
  const int64_t maxValue = variable.GetMaxValue();
  switch (which) {
    case SIRPersonTime::kLatency: {
      const int64_t exclusion = session.IntParameter(mpsir_parameters::kLatencyMonths);
      const std::string excluded = "the latency exclusion (" + Mode(session, mpsir_parameters::kLatencyMonths) + ")";
      // The end is never before the start: with an exclusion of 24 months and a MaxValue of 12,
      // the span is 24 to 24, and the exclusion is named as the reason for both ends.
      return {1, exclusion, excluded, std::max(maxValue, exclusion),
              maxValue >= exclusion ? "the variable's MaxValue" : excluded};
    }
    case SIRPersonTime::kAttainedAge:
      // The division drops the months of an unfinished year: a MaxValue of 1019 gives age 84, so
      // the last group must reach month 1008.
      return {kMonthsPerYear, 0, "birth", maxValue / kMonthsPerYear,
              "the first month of age " + std::to_string(maxValue / kMonthsPerYear) + ", the year of the MaxValue"};
    case SIRPersonTime::kAttainedYear:
      // Years are held less the year base, in step with the groupings' months: with a base of
      // 1800, the start year 1950 becomes 150.
      return {kMonthsPerYear, session.IntParameter(mpsir_parameters::kStudyStartYear) - int64_t{kYearBase},
              "January of the study's start year (" + Mode(session, mpsir_parameters::kStudyStartYear) + ")",
              session.IntParameter(mpsir_parameters::kCutoffYear) - int64_t{kYearBase},
              "January of the study's cutoff year (" + Mode(session, mpsir_parameters::kCutoffYear) + ")"};
  }
  return {};
}

// The one range of months a grouping holds, or none.
std::optional<grouping_ranges::ValueRange> MonthsOf(const char* value) {
  const std::optional<grouping_ranges::Grouping> grouping = grouping_ranges::TryReadGrouping(value);
  // The upper limit also matters to ReadTimeGroups, which stores latency months unchanged as
  // int16_t.
  if (!grouping || grouping->values.size() != 1 || grouping->values.front().first < 0 ||
      grouping->values.front().last > SHRT_MAX) {
    return std::nullopt;
  }
  return grouping->values.front();
}

}  // namespace

// The position must be that of an existing variable, as it is used unchecked as an index; it also
// numbers the section that a refusal names.
SIRTimeGroups ReadTimeGroups(const TSession& session, size_t position, SIRPersonTime::Variable which) {
  const TSessionVar& variable = *session.GetVariables()[position];
  const std::string section = session_text::NumberedSection(session_text::SectionsOf(false).variable, position);
  const auto key = [](int32_t g) { return "Value" + std::to_string(g + 1); };
  const auto value = [&variable](int32_t g) { return std::string(variable.GetFormat(g)->GetValue()); };
  // The steps after a refusal count on RaiseInvalid not returning: the loop, for one, reads held
  // right after refusing an empty one. The value is left empty when there is no grouping at g.
  const auto refuse = [&](int32_t g, const std::string& rule) {
    TTextSection::RaiseInvalid(kClassName, section, key(g), g < variable.GetNumFormats() ? value(g) : std::string(),
                               rule);
  };
  const Span span = SpanOf(session, variable, which);
  // The last grouping is the total of those before it: the groups are the others.
  const int32_t count = variable.GetNumFormats() - 1;
  if (count < 1) {
    // With no groupings at all count is -1; the max turns that into 0, so the refusal names
    // "Value1".
    refuse(std::max(count, 0),
           "a total that follows the groups the run cuts each person's follow-up by: the variable has none");
  }
  std::vector<grouping_ranges::ValueRange> months;
  for (int32_t g = 0; g < count; ++g) {
    const std::optional<grouping_ranges::ValueRange> held = MonthsOf(variable.GetFormat(g)->GetValue());
    if (!held) {
      refuse(g, "one range of months from 0 to " + std::to_string(SHRT_MAX) +
                    ", which the run cuts each person's follow-up by");
    }
    // For ages, 240 begins age 20 and passes, while 245 is refused. Only beginnings are tested: as
    // the groups must join, each end but the last is then a year's last month too. Latency has a
    // unit of 1 and passes with any month.
    if (held->first % span.unit != 0) {
      refuse(g, "a range of months from a year's first month (a multiple of 12): the run counts the " +
                    std::string(which == SIRPersonTime::kAttainedAge ? "ages" : "calendar years") + " in whole years");
    }
    // A gap is laid to the earlier group, whose end has to move: after 0-59, a group from 72
    // leaves 60 to 71 uncovered.
    if (g > 0 && held->first > months.back().last + 1) {
      refuse(g - 1, "months up to the month before \"" + key(g) + "\" begins, " + std::to_string(held->first - 1) +
                        ", so that each month of a person's follow-up lies in a group (" +
                        std::to_string(months.back().last + 1) + " to " + std::to_string(held->first - 1) +
                        " lie in none)");
    }
    // An overlap is laid to the later group: after 0-59, one from 48 is told to begin at 60. With
    // the gap test above, each group begins exactly one month after the one before.
    if (g > 0 && held->first <= months.back().last) {
      refuse(g, "months from the month after \"" + key(g - 1) + "\" ends, " + std::to_string(months.back().last + 1) +
                    ": the groups follow one another, as the run cuts each person's follow-up by them in their order");
    }
    months.push_back(*held);
  }
  // Compared in units, and a group may begin before the span. With a latency exclusion of 24, a
  // first group from 0 or 24 passes and one from 25 is refused.
  if (span.Of(months.front().first) > span.from) {
    refuse(0, "months from " + std::to_string(span.from * span.unit) + " or earlier, " + span.fromWhat +
                  ", from which the run follows a person");
  }
  // A last group that ends anywhere in the final year covers it: for a cutoff year held as 200, an
  // end at month 2400 is enough, and 2399 is refused.
  if (span.Of(months.back().last) < span.to) {
    refuse(count - 1, "months up to " + std::to_string(span.to * span.unit) + " or later, " + span.toWhat +
                          ", up to which the run follows a person");
  }
  SIRTimeGroups groups;
  const int64_t base = which == SIRPersonTime::kAttainedYear ? kYearBase : 0;
  for (const grouping_ranges::ValueRange& range : months) {
    // The base taken off in SpanOf is put back for calendar years: with 1800 as the base, months
    // 1800-1859 become 150 to 154 and are stored as 1950 to 1954.
    groups.low.push_back(static_cast<int16_t>(span.Of(range.first) + base));
    groups.high.push_back(static_cast<int16_t>(span.Of(range.last) + base));
  }
  return groups;
}
