#include "engine/prevalence/prev_session_rules.h"

#include <algorithm>
#include <string>

#include "engine/catalog/database_choice_lists.h"
#include "engine/catalog/ob_database.h"
#include "engine/prevalence/prev_calc_parameters.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"

namespace prev_rules {

namespace {

using namespace prev_calc;

constexpr const char* kUserSuffix = " - User";
bool IsSet(const TSession& session, int32_t index) {
  return session.GetParameter(index) != 0;
}

}  // namespace

TSessionCheck OutputAndMethod(const TSession& session) {
  if (!IsSet(session, prevalence_parameters::kStandardPrevalenceTable) &&
      !IsSet(session, prevalence_parameters::kSurvivalSummary) &&
      !IsSet(session, prevalence_parameters::kDetailedSurvival)) {
    return Refuse(TRefusedSetting::kOutput,
                  "ALERT:\n\nSession will produce no output.\nSelect standard prevalence, survival summary, or "
                  "detailed survival.");
  }
  if (session.GetParameter(prevalence_parameters::kSurvivalMethod) == 1 &&
      !IsSet(session, prevalence_parameters::kRateTableId)) {
    return Refuse(TRefusedSetting::kNone,
                  "ALERT:\n\nExpected rates are required when using Profile Method for survival calculation.");
  }
  return std::nullopt;
}

TSessionCheck Numbers(const TSession& session) {
  const double confidence = session.GetParameter(prevalence_parameters::kConfidenceLimit);
  if (!(confidence > 0 && confidence < 100)) {
    return Refuse(TRefusedSetting::kStatistic,
                  "ALERT:\n\nConfidence interval level must be greater than 0.0 and less than 100.0 percent.");
  }
  // Each switch with its minimum, and what the minimum counts.
  constexpr struct {
    int32_t on;
    int32_t minimum;
    const char* what;
  } kMinimums[] = {
      {prevalence_parameters::kHideBelowMinimum, prevalence_parameters::kMinimumCases, "number of prevalent cases."},
      {prevalence_parameters::kUseMinPopulation, prevalence_parameters::kMinPopulation, "population count."},
      {prevalence_parameters::kCasesAliveFirstInterval, prevalence_parameters::kMinimumFirstInterval,
       "number of cases alive at\nstart of first interval."},
      {prevalence_parameters::kCasesLastUsedInterval, prevalence_parameters::kMinimumLastInterval,
       "number of cases alive at\nstart of last used interval."}};
  for (const auto& rule : kMinimums) {
    if (IsSet(session, rule.on) && !IsSet(session, rule.minimum)) {
      return Refuse(TRefusedSetting::kOutput,
                    std::string("ALERT:\n\nA value greater than zero is required on the output tab\nto flag "
                                "statistics for minimum ") +
                        rule.what);
    }
  }
  return std::nullopt;
}

TSessionCheck OfferedValues(const TSession& session) {
  constexpr const char* kYearWords = "Could not locate the prevalence year.";
  const double month = session.GetParameter(prevalence_parameters::kPrevalenceMonth);
  if (month != 1 && month != 7) {
    return RefuseFlag(TRefusedSetting::kStatistic, "Month of Prevalence", month,
                      "1 or 7 (the prevalence date is January 1 or July 1)", kYearWords);
  }
  const double year = session.GetParameter(prevalence_parameters::kPrevalenceYear);
  if (!(year >= kFirstOfferedYear && year < kLastOfferedYear + 1)) {
    return RefuseFlag(TRefusedSetting::kStatistic, "Year of Prevalence", year,
                      "a year from " + std::to_string(kFirstOfferedYear) + " to " + std::to_string(kLastOfferedYear),
                      kYearWords);
  }
  const double duration = session.GetParameter(prevalence_parameters::kDurationYears);
  if (duration < 1) {
    return RefuseFlag(TRefusedSetting::kStatistic, "Duration Years", duration, "a whole number from 1 on",
                      "The Prevalence Duration Limit cannot be zero.");
  }
  for (const auto& [index, key] : {std::pair{prevalence_parameters::kIntervalYears, "Interval Years"},
                                   std::pair{prevalence_parameters::kIntervalsToTotals, "Intervals to Totals"}}) {
    const double choice = session.GetParameter(index);
    if (choice != 0 && choice != 1) {
      return RefuseFlag(TRefusedSetting::kStatistic, key, choice,
                        "0 or 1, one of the two choices the Statistic tab offers");
    }
  }
  return std::nullopt;
}

TSessionCheck DatabaseValues(const TSession& session, TObDatabase& database) {
  const auto [first, last] = PrevalenceYears(database);
  const double year = session.GetParameter(prevalence_parameters::kPrevalenceYear);
  if (first != 0 && !(year >= first && year < last + 1)) {
    return RefuseFlag(TRefusedSetting::kStatistic, "Year of Prevalence", year,
                      "a year the database offers, " + std::to_string(first) + " to " + std::to_string(last),
                      "Could not locate the prevalence year.");
  }
  if (session.GetStatistic() != kAgeAdjustedPrevalence) {
    return std::nullopt;
  }
  const bool user = std::string(session.GetStandardYear()).ends_with(kUserSuffix);
  const std::vector<TPopulationEntry> entries = PopulationEntries(database.GetStdMilSection(user));
  const double number = session.GetParameter(prevalence_parameters::kStandardPopulationYear);
  if (entries.empty() ||
      std::ranges::any_of(entries, [number](const TPopulationEntry& entry) { return entry.number == number; })) {
    return std::nullopt;
  }
  return RefuseFlag(
      TRefusedSetting::kStatistic, "Std Population Year", number,
      std::string("the number of one of the ") + (user ? "user's" : "database's") + " standard populations",
      "Could not locate the standard population.");
}

void CheckForRun(const TSession& session) {
  TSessionCheck refusal = OutputAndMethod(session);
  if (!refusal) {
    refusal = Numbers(session);
  }
  if (!refusal) {
    refusal = OfferedValues(session);
  }
  if (refusal) {
    RaiseRefusal(*refusal, kClassName);
  }
}

}  // namespace prev_rules
