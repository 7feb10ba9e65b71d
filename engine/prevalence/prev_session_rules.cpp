/*
 * Decides whether a limited-duration prevalence session can run. Each rule reads the session and
 * returns either nothing or a refusal holding the message, the setting at fault and what that
 * setting should hold. CheckForRun asks the rules in a fixed order and raises the first refusal,
 * so later rules can count on the ranges that earlier ones have checked. DatabaseValues needs an
 * open database and is called separately. The rules share no state and leave the session
 * unchanged.
 */
#include "engine/prevalence/prev_session_rules.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "engine/calc/calc_var.h"
#include "engine/catalog/database_choice_lists.h"
#include "engine/catalog/ob_database.h"
#include "engine/prevalence/prev_age_values.h"
#include "engine/prevalence/prev_calc_parameters.h"
#include "engine/prevalence/prev_selection.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/session_var.h"
#include "engine/session/subset.h"
#include "engine/session/text_section.h"
#include "engine/session/variable_format.h"
#include "library/core/qm_ascii_case.h"
#include "library/core/qm_exception.h"
#include "library/formats/qm_format_line.h"
#include "library/search/qm_search_line.h"
#include "library/search/qm_search_statement.h"

namespace prev_rules {

namespace {

using namespace prev_calc;

// A standard population name with this ending makes DatabaseValues look in the user's list instead
// of the database's.
constexpr const char* kUserSuffix = " - User";
// Parameters are numbers, so a switch is on, and a value counts as given, when it is not 0.
bool IsSet(const TSession& session, int32_t index) {
  return session.GetParameter(index) != 0;
}

// A minimum of the Output tab: its switch, its value and what it counts.
struct TMinimumRule {
  // This and the next field are parameter indexes, not values; Minimums looks both up in the
  // session.
  int32_t on;
  int32_t minimum;
  // Completes the message sentence in Minimums, hence the full stop at the end of each text.
  const char* what;
};
// The order decides which refusal comes first when several minimums are lacking.
constexpr TMinimumRule kMinimumRules[] = {
    {prevalence_parameters::kHideBelowMinimum, prevalence_parameters::kMinimumCases, "number of prevalent cases."},
    {prevalence_parameters::kUseMinPopulation, prevalence_parameters::kMinPopulation, "population count."},
    {prevalence_parameters::kCasesAliveFirstInterval, prevalence_parameters::kMinimumFirstInterval,
     "number of cases alive at\nstart of first interval."},
    {prevalence_parameters::kCasesLastUsedInterval, prevalence_parameters::kMinimumLastInterval,
     "number of cases alive at\nstart of last used interval."}};

}  // namespace

// One of the three outputs is enough. The refusal points at the standard prevalence table and
// names the other two keys, since setting any of them would satisfy the rule.
TSessionCheck Output(const TSession& session) {
  if (IsSet(session, prevalence_parameters::kStandardPrevalenceTable) ||
      IsSet(session, prevalence_parameters::kSurvivalSummary) ||
      IsSet(session, prevalence_parameters::kDetailedSurvival)) {
    return std::nullopt;
  }
  return RefuseParameter(TRefusedSetting::kOutput,
                         "ALERT:\n\nSession will produce no output.\nSelect standard prevalence, survival summary, "
                         "or detailed survival.",
                         session, prevalence_parameters::kStandardPrevalenceTable,
                         "true, as " + QuotedKey(session, prevalence_parameters::kSurvivalSummary) + " and " +
                             QuotedKey(session, prevalence_parameters::kDetailedSurvival) + " are false");
}

// Survival method 1 is the profile method. It needs a rate table, whose ID of 0 means that none is
// chosen; with another method the ID is not looked at.
TSessionCheck ProfileRates(const TSession& session) {
  if (session.GetParameter(prevalence_parameters::kSurvivalMethod) != 1 ||
      IsSet(session, prevalence_parameters::kRateTableId)) {
    return std::nullopt;
  }
  return RefuseParameter(TRefusedSetting::kNone,
                         "ALERT:\n\nExpected rates are required when using Profile Method for survival calculation.",
                         session, prevalence_parameters::kRateTableId,
                         "the ID of an expected-rate table, which the profile method (" +
                             Mode(session, prevalence_parameters::kSurvivalMethod) + ") needs");
}

// Both ends are excluded: 95 passes, 0 and 100 are refused. The test asks for a good value rather
// than a bad one, so a value that is not a number is refused as well.
TSessionCheck ConfidenceLevel(const TSession& session) {
  const double confidence = session.GetParameter(prevalence_parameters::kConfidenceLimit);
  if (confidence > 0 && confidence < 100) {
    return std::nullopt;
  }
  return RefuseParameter(TRefusedSetting::kStatistic,
                         "ALERT:\n\nConfidence interval level must be greater than 0.0 and less than 100.0 percent.",
                         session, prevalence_parameters::kConfidenceLimit, "a number above 0 and below 100");
}

// A minimum is looked at only while its switch is on, so a 0 left behind a switch that is off does
// not stop the run.
TSessionCheck Minimums(const TSession& session) {
  for (const TMinimumRule& rule : kMinimumRules) {
    if (IsSet(session, rule.on) && !IsSet(session, rule.minimum)) {
      return RefuseParameter(TRefusedSetting::kOutput,
                             std::string("ALERT:\n\nA value greater than zero is required on the output tab\nto flag "
                                         "statistics for minimum ") +
                                 rule.what,
                             session, rule.minimum,
                             "a whole number from 1 on, which " + Mode(session, rule.on) + " needs");
    }
  }
  return std::nullopt;
}

// The month is tested first, then the year, the duration and the two choices. CohortYears later
// computes its range from the first three, so this rule has to come before it in CheckForRun.
TSessionCheck OfferedValues(const TSession& session) {
  constexpr const char* kYearWords = "Could not locate the prevalence year.";
  const double month = session.GetParameter(prevalence_parameters::kPrevalenceMonth);
  if (month != 1 && month != 7) {
    return RefuseFlag(TRefusedSetting::kStatistic, session, prevalence_parameters::kPrevalenceMonth,
                      "1 or 7 (the prevalence date is January 1 or July 1)", kYearWords);
  }
  const double year = session.GetParameter(prevalence_parameters::kPrevalenceYear);
  // The parameter is a double, so the upper bound is one past the last year and excluded. The
  // negated form also refuses a value that is not a number, for which both comparisons are false.
  if (!(year >= kFirstOfferedYear && year < kLastOfferedYear + 1)) {
    return RefuseFlag(TRefusedSetting::kStatistic, session, prevalence_parameters::kPrevalenceYear,
                      "a year from " + std::to_string(kFirstOfferedYear) + " to " + std::to_string(kLastOfferedYear),
                      kYearWords);
  }
  const double duration = session.GetParameter(prevalence_parameters::kDurationYears);
  // Negative durations and fractions below 1 are refused here too, with the same words as 0.
  if (duration < 1) {
    return RefuseFlag(TRefusedSetting::kStatistic, session, prevalence_parameters::kDurationYears,
                      "a whole number from 1 on", "The Prevalence Duration Limit cannot be zero.");
  }
  for (const int32_t index : {prevalence_parameters::kIntervalYears, prevalence_parameters::kIntervalsToTotals}) {
    const double choice = session.GetParameter(index);
    if (choice != 0 && choice != 1) {
      return RefuseFlag(TRefusedSetting::kStatistic, session, index,
                        "0 or 1, one of the two choices the Statistic tab offers");
    }
  }
  return std::nullopt;
}

// Checks in turn the fields of the calculated variables, the prevalence year and, for age
// adjustment only, the standard population. The year and population checks pass when the database
// lists nothing to compare with.
TSessionCheck DatabaseValues(const TSession& session, TObDatabase& database) {
  // The record pass reads the base field of every variable of the table, the age adjustment and the cohorts; those
  // of the database's own origins are checked with the session's names.
  const auto& variables = session.GetVariables();
  for (size_t i = 0; i < variables.size(); ++i) {
    const TSessionVar& variable = *variables[i];
    const bool notApplicable = variable.GetDimension() == TSessionVar::kNotApplicable;
    // The comparison relies on the enumeration placing the table's dimensions up to kPage. Of the
    // variables outside the table, only population and cohort variables count as read; others may
    // name a field that the database lacks.
    const bool read = variable.GetDimension() <= TSessionVar::kPage ||
                      (notApplicable &&
                       (variable.GetType() == TSessionVar::kPopulation || variable.GetType() == TSessionVar::kCohort));
    const bool calculated =
        variable.GetOrigin() == TSessionVar::kCalculated || variable.GetOrigin() == TSessionVar::kCalculatedAge;
    if (read && calculated && database.GetFieldByName(variable.GetBaseName(), false, false) == nullptr) {
      return RefuseValue(TRefusedSetting::kNone,
                         "ALERT:\n\nData Field Not Found In Case File:  " + std::string(variable.GetBaseName()),
                         session_text::NumberedSection(session_text::SectionsOf(false).variable, i),
                         session_text::kVariableKeys.baseName, variable.GetBaseName(),
                         "a field of the database, which the record pass reads the variable's values from");
    }
  }
  // A first year of 0 means that there is no range of years to check against, so the year is
  // accepted as it stands.
  const auto [first, last] = PrevalenceYears(database);
  const double year = session.GetParameter(prevalence_parameters::kPrevalenceYear);
  if (first != 0 && !(year >= first && year < last + 1)) {
    return RefuseFlag(TRefusedSetting::kStatistic, session, prevalence_parameters::kPrevalenceYear,
                      "a year the database offers, " + std::to_string(first) + " to " + std::to_string(last),
                      "Could not locate the prevalence year.");
  }
  // The standard population is used for age-adjusted prevalence alone, so other statistics end
  // here and a leftover number in the session does no harm.
  if (session.GetStatistic() != kAgeAdjustedPrevalence) {
    return std::nullopt;
  }
  const bool user = std::string(session.GetStandardYear()).ends_with(kUserSuffix);
  const std::vector<TPopulationEntry> entries = PopulationEntries(database.GetStdMilSection(user));
  const double number = session.GetParameter(prevalence_parameters::kStandardPopulationYear);
  // An empty list passes; otherwise one entry's number has to equal the session's exactly.
  if (entries.empty() ||
      std::ranges::any_of(entries, [number](const TPopulationEntry& entry) { return entry.number == number; })) {
    return std::nullopt;
  }
  return RefuseFlag(
      TRefusedSetting::kStatistic, session, prevalence_parameters::kStandardPopulationYear,
      std::string("the number of one of the ") + (user ? "user's" : "database's") + " standard populations",
      "Could not locate the standard population.");
}

namespace {

// The intervals of the survival by duration: twelve months a year of the duration and the prevalence month.
TSessionCheck MaxValueForIntervals(const TSession& session) {
  // A duration of 5 years needs 12 x 5 + 1 = 61 intervals. The comparison is exact, so a larger
  // number is refused as well as a smaller one.
  const double wanted = 12 * session.GetParameter(prevalence_parameters::kDurationYears) + 1;
  if (session.GetParameter(prevalence_parameters::kMaxIntervals) == wanted) {
    return std::nullopt;
  }
  const std::string words = "Max Value for Intervals is not 12 x Duration Years + 1.";
  return RefuseParameter(
      TRefusedSetting::kNone, "ALERT:\n\n" + words, session, prevalence_parameters::kMaxIntervals,
      session_text::ValueText(wanted) + ", 12 x " + QuotedKey(session, prevalence_parameters::kDurationYears) + " + 1");
}

// A lost case's survival is that of its cohort: a cohort variable of the diagnosis year holds every year whose cases
// the prevalence counts (the duration years before the prevalence date). Cohorts of another field show only in the
// record pass.
TSessionCheck CohortYears(const TSession& session) {
  const std::string text = session.GetSpecialString(kBeginYearVar);
  const std::string yearField = text.substr(0, text.find('~'));
  // Turns the calendar year into the year code that the groupings hold. For 2000 and a duration of
  // 5, the codes run from 195 to 199 in January. In July they run to 200, because cases from
  // January to June of that year count too. This matches the window that PrevCaseSelection writes,
  // and the two have to change together.
  const int32_t year = session.IntParameter(prevalence_parameters::kPrevalenceYear) - kYearBase;
  const int32_t first = year - session.IntParameter(prevalence_parameters::kDurationYears);
  const int32_t last = session.IntParameter(prevalence_parameters::kPrevalenceMonth) > 1 ? year : year - 1;
  const auto& variables = session.GetVariables();
  for (size_t i = 0; i < variables.size(); ++i) {
    const TSessionVar& variable = *variables[i];
    // Passes over variables that are no cohort, merged ones, and those built on another field than
    // the year of diagnosis. Field names are compared without regard to case.
    if (variable.GetDimension() != TSessionVar::kNotApplicable || variable.GetType() != TSessionVar::kCohort ||
        variable.GetOrigin() == TSessionVar::kMerged || !EqualsNoCase(variable.GetBaseName(), yearField.c_str())) {
      continue;
    }
    std::vector<QmFormatLine> groupings;
    try {
      for (int32_t g = 0; g < variable.GetNumFormats(); ++g) {
        groupings.emplace_back(variable.GetFormat(g)->GetValue(), nullptr, 'I');
      }
    } catch (const QmException&) {
      continue;  // refused when read
    }
    // Every year of the window has to lie in at least one grouping; the first that does not is
    // named in the refusal. A variable without groupings therefore fails at the first year.
    for (int32_t code = first; code <= last; ++code) {
      if (std::none_of(groupings.begin(), groupings.end(),
                       [code](const QmFormatLine& line) { return IsInFormat(&line, code); })) {
        return RefuseValue(TRefusedSetting::kNone, "ALERT:\n\nLost cases with no matching survival cohort.",
                           session_text::NumberedSection(session_text::SectionsOf(false).variable, i),
                           session_text::kVariableKeys.name, variable.GetName(),
                           "a survival cohort variable whose groupings hold every year of diagnosis the prevalence "
                           "counts, " +
                               std::to_string(first + kYearBase) + " to " + std::to_string(last + kYearBase) + " (" +
                               std::to_string(code + kYearBase) + ", the code " + std::to_string(code) +
                               ", lies in none)");
      }
    }
  }
  return std::nullopt;
}

// The run reads the Age selection as the values of the age variable that it admits (PrevAgeSet) and admits the cases
// whose age at the prevalence date those values hold: one "=" comparison of the age variable (the Age Var the session
// names) with values that Age Var Values lists. Any other statement would select other cases than its text says, or
// fail once the records are read.
TSessionCheck AgeSelection(const TSession& session) {
  if (session.GetNumSubsets(TSubset::kAge) == 0) {
    return std::nullopt;
  }
  const std::string statement = session.GetSubset(TSubset::kAge, 0)->GetStatement();
  int32_t section = 0;
  // The refusal names the subset by its section, which counts subsets of every type, so the Age
  // subset's place among all of them is looked up. The check above has made sure that there is
  // one, which ends the loop.
  while (session.GetSubset(TSubset::kAny, section)->GetType() != TSubset::kAge) {
    ++section;
  }
  const std::string text = session.GetSpecialString(kAgeVar);
  const std::string ageField = text.substr(0, text.find('~'));
  std::string problem;
  try {
    QmSearchStatement lines(statement.c_str());
    if (lines.GetNumLines() != 1) {
      problem = "it holds " + std::to_string(lines.GetNumLines()) + " comparisons";
    } else if (!ageField.empty() && !EqualsNoCase(lines.GetLine(0).GetFieldName(), ageField.c_str())) {
      problem = "it compares the field \"" + std::string(lines.GetLine(0).GetFieldName()) + "\"";
    } else if (lines.GetLine(0).GetOperatorType() != 0 ||
               std::string(lines.GetLine(0).GetPrefix()).find_first_not_of(" (") != std::string::npos) {
      problem = "its operator is not \"=\" alone";
    }
  } catch (const QmException& refused) {
    // Only the first line of the message is kept, because the text goes in brackets inside the
    // sentences of the refusal below.
    const std::string message = refused.GetErrorMessage();
    problem = message.substr(0, message.find('\n'));
  }
  if (problem.empty()) {
    // A list that does not read is refused in its own words.
    const PrevAgeValues ages(session.GetSpecialString(kAgeVarValues));
    // Called for its refusals alone; the flags it returns are dropped. Using the run's own reader
    // means that the check and the run agree on which lists can be read.
    try {
      PrevAgeSet(statement, ages);
    } catch (const QmException& refused) {
      const std::string message = refused.GetErrorMessage();
      problem = message.substr(0, message.find('\n'));
    }
  }
  if (problem.empty()) {
    return std::nullopt;
  }
  const std::vector<std::string> lines = TTextSection::SplitLines(statement);
  return RefuseValue(
      TRefusedSetting::kNone, "ALERT:\n\nThe Age selection cannot be read as ages (" + problem + ").",
      session_text::NumberedSection(session_text::SectionsOf(false).subset, static_cast<size_t>(section)), "Line1",
      lines.empty() ? "" : lines.front(),
      "one comparison of the age variable" + (ageField.empty() ? "" : " \"" + ageField + "\"") +
          " with \"=\" and values that Age Var Values lists, which the prevalence run reads as the "
          "ages at the prevalence date it admits (" +
          problem + ")");
}

}  // namespace

// Returns normally only if no rule refuses. The order matters: OfferedValues bounds the year,
// month and duration before MaxValueForIntervals and CohortYears calculate with them, and
// AgeSelection, which has to parse text, comes last.
void CheckForRun(const TSession& session) {
  // VitalStatusCodes takes a second argument, so this wrapper gives it the signature of the other
  // rules. It captures nothing, which lets the "+" in the list turn it into a plain function
  // pointer like the rest.
  const auto vitalStatus = [](const TSession& checked) { return VitalStatusCodes(checked, false); };
  // The dialog's rules, then what the dialog's pages make, which a session file may hold otherwise.
  for (TSessionCheck (*rule)(const TSession&) : {Output, ProfileRates, ConfidenceLevel, Minimums, OfferedValues,
                                                 MaxValueForIntervals, +vitalStatus, CohortYears, AgeSelection}) {
    // RaiseRefusal throws, so the rules after the first refusal are not asked.
    if (const TSessionCheck refusal = rule(session)) {
      RaiseRefusal(*refusal, kClassName);
    }
  }
}

}  // namespace prev_rules
