#include "engine/session/run_value_checks.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/session/grouping_ranges.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_refusal.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "engine/session/text_section.h"
#include "engine/session/variable_format.h"
#include "library/core/qm_set.h"

namespace {

constexpr const char* kClass = "TSession";

bool OffTheTable(const TSessionVar& variable) {
  return variable.GetDimension() == TSessionVar::kNotApplicable;
}

// Whether the kind's calculation makes the variable value rows (a TCalcVar of its values).
bool IsCounted(const TSession& session, const TSessionVar& variable) {
  const int32_t type = variable.GetType();
  const int32_t dimension = variable.GetDimension();
  const bool table = dimension <= TSessionVar::kPage;
  switch (session.GetSessionType()) {
    case TSession::kRate:
    case TSession::kFrequency:
      // What the rate calculation keeps of the session's variables, and its trend and age-adjustment variables.
      return (!OffTheTable(variable) && type < TSessionVar::kTrend) || type == TSessionVar::kTrend ||
             (OffTheTable(variable) && (type == TSessionVar::kUserAge || type == TSessionVar::kPopulation));
    case TSession::kSurvival: {
      if (session.GetParameter(survival_parameters::kPeriodMethod) != 0 &&
          std::string(variable.GetName()) == survival_parameters::kContributingYearsName) {
        return true;
      }
      const auto& variables = session.GetVariables();
      const bool merged = std::any_of(variables.begin(), variables.end(), [](const auto& other) {
        return other->GetDimension() <= TSessionVar::kPage && other->GetOrigin() == TSessionVar::kMerged;
      });
      return table && (session.GetParameter(survival_parameters::kCaseListing) == 0 || merged);
    }
    case TSession::kPrevalence:
      return table || (OffTheTable(variable) && (type == TSessionVar::kPopulation || type == TSessionVar::kCohort));
    case TSession::kMpSir: {
      const bool frequency =
          session.GetParameter(mpsir_parameters::kOutputTableType) == mpsir_parameters::kFrequencyOutput;
      const bool alternative = dimension == TSessionVar::kAltPage || dimension == TSessionVar::kAltRow ||
                               dimension == TSessionVar::kAltColumn;
      return type != TSessionVar::kMpSirEvent && (frequency ? alternative : table);
    }
    default:
      return false;
  }
}

using grouping_ranges::Grouping;

// Each grouping read, or none when a grouping does not read (the readers refuse it).
std::optional<std::vector<Grouping>> Groupings(const TSessionVar& variable) {
  std::vector<Grouping> groupings;
  for (int32_t g = 0; g < variable.GetNumFormats(); ++g) {
    std::optional<Grouping> grouping = grouping_ranges::TryReadGrouping(variable.GetFormat(g)->GetValue());
    if (!grouping) {
      return std::nullopt;
    }
    groupings.push_back(std::move(*grouping));
  }
  return groupings;
}

std::string ValueKey(size_t grouping) {
  return "Value" + std::to_string(grouping + 1);
}

// Whether the run reads grouping g of the variable into value rows: every grouping of a counted variable; of an
// MP-SIR session's event variable every one, or those of the selected events when only they end the follow-up.
bool ReadsGrouping(const TSession& session, const TSessionVar& variable, size_t g) {
  if (variable.GetType() != TSessionVar::kMpSirEvent) {
    return true;
  }
  QmSet* selected = variable.GetEvents();
  return session.GetParameter(mpsir_parameters::kExitAtEvent) == 0 ||
         (selected != nullptr && selected->GetIsInSet(static_cast<int32_t>(g) + 1));
}

// The groupings the run reads, the others left empty.
std::vector<Grouping> ReadGroupings(const TSession& session, const TSessionVar& variable,
                                    std::vector<Grouping> groupings) {
  for (size_t g = 0; g < groupings.size(); ++g) {
    if (!ReadsGrouping(session, variable, g)) {
      groupings[g] = Grouping();
    }
  }
  return groupings;
}

const char* ValueText(const TSessionVar& variable, size_t g) {
  return variable.GetFormat(static_cast<int32_t>(g))->GetValue();
}

// The groupings hold values from 0 to the MaxValue. A grouping of a value past it is refused naming the MaxValue the
// run counts a variable's values up to; the MP-SIR event variable's, whose rows reach the referent-rate table's
// event codes too, naming the grouping.
void CheckRange(const TSessionVar& variable, const std::vector<Grouping>& groupings, const std::string& section) {
  const std::string rule = "values from 0 to the variable's MaxValue, " + std::to_string(variable.GetMaxValue()) +
                           ", which the run counts the variable's values in";
  std::optional<std::pair<int64_t, size_t>> largest;
  for (size_t g = 0; g < groupings.size(); ++g) {
    const std::vector<grouping_ranges::ValueRange>& values = groupings[g].values;
    if (!values.empty() && values.front().first < 0) {
      TTextSection::RaiseInvalid(kClass, section, ValueKey(g), ValueText(variable, g), rule);
    }
    if (!values.empty() && (!largest || values.back().last > largest->first)) {
      largest = {values.back().last, g};
    }
  }
  if (!largest || largest->first <= variable.GetMaxValue()) {
    return;
  }
  if (variable.GetType() == TSessionVar::kMpSirEvent) {
    TTextSection::RaiseInvalid(kClass, section, ValueKey(largest->second), ValueText(variable, largest->second), rule);
  }
  TTextSection::RaiseInvalid(
      kClass, section, session_text::kVariableKeys.maxValue, std::to_string(variable.GetMaxValue()),
      "a whole number from " + std::to_string(largest->first) + " on, the largest value of its groupings (\"" +
          ValueKey(largest->second) + "\"), which the run counts the variable's values up to");
}

// No value lies in more groupings than one of single values and each of ranges or lists (the value rows' room); a
// value a grouping repeats is one of its values once, as the run joins them before it fills the value rows.
void CheckOverlaps(const TSessionVar& variable, const std::vector<Grouping>& groupings, const std::string& section) {
  const int32_t room = std::max(variable.GetNonDiscrete(), int16_t{0}) + 1;
  std::vector<grouping_ranges::ValueRange> ranges;
  for (const Grouping& grouping : groupings) {
    ranges.insert(ranges.end(), grouping.values.begin(), grouping.values.end());
  }
  for (const auto& [value, depth] : grouping_ranges::Depths(ranges)) {
    if (depth <= room) {
      continue;
    }
    // The grouping in whose turn the value's row runs out, and those before it that hold the value.
    std::string holders;
    int32_t held = 0;
    for (size_t g = 0; g < groupings.size(); ++g) {
      for (const grouping_ranges::ValueRange& range : groupings[g].values) {
        if (value < range.first || value > range.last) {
          continue;
        }
        if (++held > room) {
          const std::string rule = room == 1 ? std::string("values no other grouping holds")
                                             : "values none of which lies in more than " + std::to_string(room) +
                                                   " groupings, one of single values and each of the " +
                                                   std::to_string(room - 1) + " of ranges or lists";
          TTextSection::RaiseInvalid(kClass, section, ValueKey(g), ValueText(variable, g),
                                     rule + " (" + std::to_string(value) + " lies in " + holders + " too)");
        }
        holders += (holders.empty() ? "\"" : ", \"") + ValueKey(g) + "\"";
      }
    }
  }
}

// A grouping that gives one value only, more than once ("5,5"), is refused by the run.
void CheckRepeatedValues(const TSessionVar& variable, const std::vector<Grouping>& groupings,
                         const std::string& section) {
  for (size_t g = 0; g < groupings.size(); ++g) {
    if (groupings[g].RepeatsASingleValue()) {
      TTextSection::RaiseInvalid(kClass, section, ValueKey(g), ValueText(variable, g),
                                 "values other than one value given more than once, which the run cannot count (a "
                                 "grouping of one value gives it once)");
    }
  }
}

void CheckCountedVariables(const TSession& session) {
  const auto& variables = session.GetVariables();
  for (size_t i = 0; i < variables.size(); ++i) {
    const TSessionVar& variable = *variables[i];
    const bool event = session.GetSessionType() == TSession::kMpSir && variable.GetType() == TSessionVar::kMpSirEvent;
    if (variable.GetOrigin() == TSessionVar::kMerged || (!event && !IsCounted(session, variable))) {
      continue;
    }
    std::optional<std::vector<Grouping>> groupings = Groupings(variable);
    if (!groupings) {
      continue;
    }
    const std::vector<Grouping> read = ReadGroupings(session, variable, std::move(*groupings));
    const std::string section = session_text::NumberedSection(session_text::SectionsOf(false).variable, i);
    CheckRepeatedValues(variable, read, section);
    CheckRange(variable, read, section);
    CheckOverlaps(variable, read, section);
  }
}

// Age adjustment reads the standard population for the ages of the age-adjustment variable's groupings (the first
// variable of the Population type off the table), which lie within the session's minimum and maximum ages.
void CheckAgeRange(const TSession& session) {
  const int32_t statistic = session.GetStatistic();
  const bool prevalence = statistic == statistic_codes::kAgeAdjustedPrevalence;
  if (!prevalence && statistic != statistic_codes::kAgeAdjustedRates &&
      statistic != statistic_codes::kAgeAdjustedTrends) {
    return;
  }
  const int32_t minimumIndex = prevalence ? prevalence_parameters::kMinimumAge : rate_parameters::kMinimumAge;
  const int32_t maximumIndex = prevalence ? prevalence_parameters::kMaximumAge : rate_parameters::kMaximumAge;
  const double minimum = session.GetParameter(minimumIndex);
  const double maximum = session.GetParameter(maximumIndex);
  const std::string needs = ", which the statistic \"" +
                            std::string(session_text::ListEntryOf(session_text::kStatistics, statistic)) + "\" needs";
  if (maximum < minimum) {
    RaiseParameter(kClass, session, maximumIndex,
                   "a whole number from " + session_text::ValueText(minimum) + ", the " +
                       QuotedKey(session, minimumIndex) + ", on" + needs);
  }
  const auto& variables = session.GetVariables();
  const auto age = std::find_if(variables.begin(), variables.end(), [](const auto& variable) {
    return OffTheTable(*variable) && variable->GetType() == TSessionVar::kPopulation;
  });
  if (age == variables.end() || (*age)->GetOrigin() == TSessionVar::kMerged) {
    return;
  }
  const std::optional<std::vector<Grouping>> groupings = Groupings(**age);
  if (!groupings) {
    return;
  }
  const std::string where = " of the groupings of \"" + std::string((*age)->GetName()) + "\" (section " +
                            session_text::NumberedSection(session_text::SectionsOf(false).variable,
                                                          static_cast<size_t>(age - variables.begin())) +
                            ")";
  for (const Grouping& grouping : *groupings) {
    for (const grouping_ranges::ValueRange& range : grouping.values) {
      if (range.last > maximum) {
        RaiseParameter(
            kClass, session, maximumIndex,
            "a whole number from " + std::to_string(range.last) + ", the largest age" + where + ", on" + needs);
      }
      if (range.first < minimum) {
        RaiseParameter(
            kClass, session, minimumIndex,
            "a whole number from 0 to " + std::to_string(range.first) + ", the smallest age" + where + needs);
      }
    }
  }
}

// The rate and frequency runs' own choices that depend on others.
void CheckRateChoices(const TSession& session) {
  const int32_t kind = session.GetSessionType();
  if (kind != TSession::kRate && kind != TSession::kFrequency && kind != TSession::kCaseListing) {
    return;
  }
  const double selection = session.GetParameter(session_parameters::kSelectionType);
  if ((selection == selection_type::kPerson || selection == selection_type::kFirstMatch) &&
      session.GetSpecialStringNames(special_strings::kPersonIdVars).empty()) {
    TTextSection::RaiseInvalid(kClass, "[" + std::string(session_text::SectionsOf(false).specialStrings) + "]",
                               session_text::SpecialStringKey(special_strings::kPersonIdVars),
                               session.GetSpecialString(special_strings::kPersonIdVars),
                               session_text::NamesText(session_text::Names::kFields) +
                                   ", which a selection of persons (" +
                                   Mode(session, session_parameters::kSelectionType) + ") compares persons by");
  }
  if (kind == TSession::kCaseListing) {
    return;
  }
  const int32_t statistic = session.GetStatistic();
  const bool frequency = statistic == statistic_codes::kFrequency;
  const bool trends = statistic == statistic_codes::kCrudeTrends || statistic == statistic_codes::kAgeAdjustedTrends ||
                      session.GetParameter(rate_parameters::kTrendsOnFrequencies) != 0;
  if (!frequency && !trends && session.GetParameter(rate_parameters::kIncludeRateRatios) != 0 &&
      session.GetParameter(rate_parameters::kStdErrorsAndIntervals) == 0) {
    RaiseParameter(kClass, session, rate_parameters::kStdErrorsAndIntervals,
                   "true, which rate ratios (" + Mode(session, rate_parameters::kIncludeRateRatios) + ") need");
  }
  if (frequency && trends && session.GetParameter(rate_parameters::kPercentagesDimension) != 0) {
    RaiseParameter(
        kClass, session, rate_parameters::kPercentagesDimension,
        "0 (None), which trends on frequencies (" + Mode(session, rate_parameters::kTrendsOnFrequencies) + ") need");
  }
}

// The result of a kind without trends places a trend variable's groupings nowhere (a case listing lists its values).
void CheckTrendVariables(const TSession& session) {
  const int32_t kind = session.GetSessionType();
  if (kind == TSession::kRate || kind == TSession::kFrequency || session.IsCaseListing() != 0) {
    return;
  }
  const auto& variables = session.GetVariables();
  for (size_t i = 0; i < variables.size(); ++i) {
    if (variables[i]->GetType() == TSessionVar::kTrend) {
      TTextSection::RaiseInvalid(kClass, session_text::NumberedSection(session_text::SectionsOf(false).variable, i),
                                 session_text::kVariableKeys.type,
                                 session_text::CodedValue(TSessionVar::kTrend, session_text::kSpecialTypes),
                                 kTrendWithoutTrends);
    }
  }
}

}  // namespace

void CheckRunValues(const TSession& session) {
  CheckTrendVariables(session);
  CheckCountedVariables(session);
  CheckAgeRange(session);
  CheckRateChoices(session);
}
