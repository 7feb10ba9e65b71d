/*
 * Brings the calculated variables of a survival session in line with its settings, as either a
 * table or a case listing. CompleteSurvivalPageVariables is the full path: the period variables
 * come first for both forms, then one form's variables are added and the other's removed. New
 * variables go through PutVariable, so completing a session again replaces them instead of adding
 * them twice. The special strings for the interval and summary interval follow the form too: they
 * name the variables in a table and are empty in a listing. Database fields that cannot be found
 * are reported through the answers, and the work goes on without them.
 */
#include "engine/prerun/survival_page_variables.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/ob_database.h"
#include "engine/prerun/pre_run_boxes.h"
#include "engine/session/calculated_listing_variable.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/subset.h"
#include "engine/session/survival_intervals.h"
#include "engine/session/survival_parameters.h"
#include "engine/subset/database_variable.h"
#include "engine/survival/surv_calc_parameters.h"
#include "engine/survival/surv_parameter_texts.h"
#include "engine/survival/surv_period_years.h"
#include "engine/values/value_range.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_line.h"
#include "library/formats/qm_format_range.h"

namespace {

constexpr const char* kClass = "SurvivalPageVariables";
constexpr int32_t kMonthsPerYear = 12;

using survival_parameters::kAdjustedAgeName;
using survival_parameters::kCumulativeExpectedName;
using survival_parameters::kFinalExpectedName;
using survival_parameters::kIntervalCountName;
using survival_parameters::kIntervalName;
using survival_parameters::kOutcomeName;
using survival_parameters::kSummaryIntervalName;

// A special interval: its first and last interval.
using TSpecialInterval = std::pair<int32_t, int32_t>;

// A special string up to its first "~".
std::string FirstField(const char* text) {
  // A null text counts as empty. Without a "~", find gives npos and the whole text is kept.
  const std::string whole = text != nullptr ? text : "";
  return whole.substr(0, whole.find('~'));
}

bool IsPeriod(const TSession& session) {
  return session.GetParameter(survival_parameters::kPeriodMethod) != 0;
}

bool IsListing(const TSession& session) {
  return session.GetParameter(survival_parameters::kCaseListing) != 0;
}

// The statistics whose listing shows the expected survival of each case.
bool ListsExpected(const TSession& session) {
  const int32_t statistic = session.GetStatistic();
  return statistic == statistic_codes::kRelativeSurvival || statistic == statistic_codes::kCrudeProbSurvival;
}

// The built variable in the session: in place of the session's variable of its name, which keeps its place on its
// dimension, or else added.
void PutVariable(TSession& session, const TSessionVar& built) {
  TSessionVar* held = session.GetVariable(built.GetName());
  if (held == nullptr) {
    session.AddVariable(built);
    return;
  }
  // Both values are read before the assignment, which overwrites them with those of the built
  // variable.
  const int32_t dimension = held->GetDimension();
  const int16_t level = held->GetDimensionLevel();
  *held = built;
  held->SetDimension(dimension);
  held->SetDimensionLevel(level);
}

// Removes the session's calculated variables of the names.
void RemoveCalculated(TSession& session, const std::vector<const char*>& names) {
  // Goes backwards so that removals leave the lower positions valid. The test of the origin spares
  // a variable from the database that happens to bear one of the names.
  for (int32_t n = session.GetNumVariables() - 1; n >= 0; --n) {
    const TSessionVar& variable = *session.GetVariables()[static_cast<size_t>(n)];
    if (variable.GetOrigin() == TSessionVar::kCalculated &&
        std::any_of(names.begin(), names.end(),
                    [&variable](const char* name) { return std::string(name) == variable.GetName(); })) {
      session.RemoveVariableFromItsDimension(n);
    }
  }
}

// The variable bears its own name but keeps the database field as its base name, which is why
// ListsField has to look at the origin as well. It starts off the table; PutVariable moves it to
// the place of the one it replaces.
TSessionVar CalculatedVariable(const std::string& baseName, const char* name) {
  TSessionVar variable(baseName.c_str(), TSessionVar::kNotApplicable, 0, TSessionVar::kNotSpecial);
  variable.SetName(name);
  variable.SetOrigin(TSessionVar::kCalculated);
  return variable;
}

// Adds the special intervals to variable, labelled in steps of step and unit and valued from value + 1 on; answers
// the last value used.
int32_t AddSpecialGroupings(TSessionVar& variable, const std::vector<TSpecialInterval>& intervals, int32_t step,
                            const std::string& unit, int32_t value) {
  for (const auto& [first, last] : intervals) {
    // Interval numbers become bounds: the pair 2 to 3 with a step of 12 runs from 12 to 36. The
    // products are taken in 64 bits so that large numbers do not overflow int32_t.
    const std::string label = IntervalLabel((int64_t{first} - 1) * step, int64_t{last} * step, unit, true);
    // The value is raised before use, so the caller passes the last value taken and gets it back
    // unchanged when there are no intervals.
    variable.AddFormat(label.c_str(), std::to_string(++value).c_str(), nullptr);
  }
  return value;
}

bool InList(const QmFormatLine& list, int32_t value) {
  for (int32_t r = 0; r < list.GetNumRanges(); ++r) {
    if (list.GetRange(r).GetIsInRange(value)) {
      return true;
    }
  }
  return false;
}

// The database variable of the name added on the dimension, as the pages add a field they list: told through answers
// and left out when the database has no format of it.
void AddFieldOrTell(TSession& session, TObDatabase& database, const std::string& name, int32_t dimension,
                    int32_t specialString, TPreRunAnswers& answers) {
  // Tested before the addition, so a field the database does not know costs the user a message and
  // not the whole session.
  if (database.GetFormat(name.c_str()) == nullptr) {
    TPreRunBox box =
        pre_run::Box(TPreRunBox::TForm::kStop, TRefusedSetting::kParameters,
                     "ERROR:\n\nUnable to locate format '" + name + "'. \n\nIt will not be included in session.",
                     {pre_run::SpecialStringPlace(specialString)});
    box.caption = "Table";
    answers.Tell(box);
    return;
  }
  AddDatabaseVariable(database, session, name.c_str(), dimension);
}

// Whether the session lists the field of the special string already: a variable of the table or the listing on that
// field (neither merged nor calculated), or a listed variable of its name.
bool ListsField(const TSession& session, const std::string& field) {
  for (const auto& variable : session.GetVariables()) {
    const int32_t dimension = variable->GetDimension();
    const int32_t origin = variable->GetOrigin();
    // Calculated variables do not count here because they carry a field's name as their base name.
    // The interval variable, built on the age field, would otherwise pass for the age itself and
    // keep it out of the listing.
    if ((variable->IsOnTableAxis() || dimension == TSessionVar::kCaseListing) && field == variable->GetBaseName() &&
        origin != TSessionVar::kMerged && origin != TSessionVar::kCalculated) {
      return true;
    }
    // A listed variable of that name counts whatever its origin, which prevents a second column of
    // the same name.
    if (dimension == TSessionVar::kCaseListing && field == variable->GetName()) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<int32_t> SurvivalListedFields(const TSession& session) {
  const auto filled = [&session](int32_t index) { return *session.GetSpecialString(index) != '\0'; };
  // Age is listed without a test of its string, as are the fields appended at the end. The order
  // built here is the order in which AddCaseListingVariables adds missing columns.
  std::vector<int32_t> listed = {special_strings::kAgeInYearsVar};
  for (const int32_t index : {special_strings::kOtherRateVar1, special_strings::kOtherRateVar2}) {
    if (filled(index)) {
      listed.push_back(index);
    }
  }
  // The first empty string ends this run, so a filled one after a gap is not listed. The two
  // before it are tested one by one, and an empty first does not hide the second.
  for (int32_t index = special_strings::kOtherRateVar3; index <= special_strings::kOtherRateVar10 && filled(index);
       ++index) {
    listed.push_back(index);
  }
  listed.insert(listed.end(),
                {special_strings::kVitalStatusVar, special_strings::kBeginMonthVar, special_strings::kBeginYearVar,
                 special_strings::kEndMonthVar, special_strings::kEndYearVar, special_strings::kAgeCalcMonthVar,
                 special_strings::kAgeCalcYearVar});
  return listed;
}

void AddIntervalVariables(TSession& session) try {
  const bool period = IsPeriod(session);
  const int32_t intervals =
      period ? PeriodIntervalCount(session) : session.IntParameter(survival_parameters::kIntervalCount);
  // Outside the period method a length in whole years is labelled in years: 24 months give a step
  // of 2 and " yr", while 6 months stay 6 and " mo". The period method has intervals of one month.
  int32_t step = period ? 1 : session.IntParameter(survival_parameters::kMonthsPerInterval);
  std::string unit = " mo";
  if (!period && step % kMonthsPerYear == 0) {
    step /= kMonthsPerYear;
    unit = " yr";
  }
  const std::string baseName = FirstField(session.GetSpecialString(special_strings::kAgeInYearsVar));
  const std::vector<TSpecialInterval> special = NumberPairs(session.GetInterval());

  TSessionVar interval = CalculatedVariable(baseName, kIntervalName);
  // Interval 0 has the value 0 and does not shift the others, which are valued from 1 on.
  if (session.GetParameter(survival_parameters::kZerothInterval) != 0) {
    interval.AddFormat(("0" + unit).c_str(), "0", nullptr);
  }
  for (int32_t i = 1; i <= intervals; ++i) {
    // With 6 months per interval, interval 2 runs from 6 to 12 and has the value 2.
    interval.AddFormat(IntervalLabel((int64_t{i} - 1) * step, int64_t{i} * step, unit, false).c_str(),
                       std::to_string(i).c_str(), nullptr);
  }
  // Under the period method special intervals are given in years and labelled in months.
  interval.SetMaxValue(
      AddSpecialGroupings(interval, special, period ? kMonthsPerYear : step, unit, std::max(intervals, 0)));

  // The summary counts years under the period method while the interval variable counts months, so
  // count, step and unit are set anew. Otherwise both variables share them.
  const int32_t summaryCount = period ? session.IntParameter(survival_parameters::kPeriodMaxYears) : intervals;
  const int32_t summaryStep = period ? 1 : step;
  const std::string summaryUnit = period ? " yr" : unit;
  TSessionVar summary = CalculatedVariable(baseName, kSummaryIntervalName);
  const QmFormatLine listed(session.GetMatrixInterval(), nullptr, 'I');
  int32_t last = 0;
  // Starts at 0, so the summary can show interval 0 when the matrix list names it, whatever the
  // setting for the interval variable.
  for (int32_t i = 0; i <= summaryCount; ++i) {
    if (InList(listed, i)) {
      summary.AddFormat((std::to_string(i * summaryStep) + summaryUnit).c_str(), std::to_string(i).c_str(), nullptr);
      last = i;
    }
  }
  if (session.GetParameter(survival_parameters::kSpecialInSummary) != 0) {
    // Special intervals are valued after summaryCount and not after the last listed interval: with
    // 10 intervals of which 5 and 10 are listed, the first gets 11. Outside the period method a
    // special interval thus has the same value in both variables.
    last = AddSpecialGroupings(summary, special, summaryStep, summaryUnit, std::max(summaryCount, 0));
  }
  // Without special groupings this is the highest interval listed, or 0 when none is.
  summary.SetMaxValue(last);

  PutVariable(session, interval);
  PutVariable(session, summary);
  session.SetSpecialString(special_strings::kSurvivalInterval, kIntervalName);
  session.SetSpecialString(special_strings::kSurvivalSummaryInterval, kSummaryIntervalName);
}
QM_TRAIL("AddIntervalVariables()", kClass)

void AddPeriodVariables(TSession& session, TObDatabase& database, TPreRunAnswers& answers) try {
  if (!IsPeriod(session)) {
    return;
  }
  const TEstimateYears checked = CheckSessionEstimateYears(session, database);
  // Years that do not pass the check leave the period variables and the year selection as the
  // session held them.
  if (checked.outcome != TEstimateYears::kValid) {
    return;
  }
  const int32_t maximumYears = session.IntParameter(survival_parameters::kPeriodMaxYears);
  // The years a cohort reaches back beyond its last one: 0 for single years, 1 for cohorts of two
  // years.
  const int32_t cohortSpan = session.IntParameter(survival_parameters::kPeriodIntervalYears) - 1;
  const std::string beginYear = BeginYearVariable(session);
  const bool offTable =
      std::any_of(session.GetVariables().begin(), session.GetVariables().end(),
                  [&beginYear](const std::unique_ptr<TSessionVar>& variable) {
                    return variable->GetDimension() == TSessionVar::kNotApplicable && beginYear == variable->GetName();
                  });
  // A begin year on a table axis or in the listing does not count, so one off the table is added
  // beside it.
  if (!offTable) {
    AddFieldOrTell(session, database, beginYear, TSessionVar::kNotApplicable, special_strings::kBeginYearVar, answers);
  }
  // Looked up after the addition above so that a variable just added is found. It stays null when
  // there is none, and yearLabel then falls back to the plain year.
  const TSessionVar* years = session.GetVariable(beginYear.c_str());
  const std::string endYear = EndYearVariable(session);
  const TYearCodes begin = BeginYearCodes(database, beginYear, endYear);
  const TYearCodes end = YearCodesOf(database, endYear);
  // The label of a year code: the begin year's grouping, else the year itself.
  const auto yearLabel = [years](int32_t code) {
    const TVariableFormat* grouping =
        years != nullptr ? years->FindFormat(std::to_string(code).c_str(), true) : nullptr;
    return grouping != nullptr ? std::string(grouping->GetLabel()) : std::to_string(code + kYearBase);
  };

  TSessionVar estimate = CalculatedVariable(beginYear, surv_calc::kPeriodEstimateName);
  TSessionVar contributing = CalculatedVariable(beginYear, surv_calc::kContributingYears);
  // The years as the check consolidates them: ascending runs of whole years.
  std::vector<std::pair<int32_t, int32_t>> entries = NumberPairs(checked.rebuilt);
  // From here on the runs hold year codes, the form of the variables' values and of the selection;
  // kYearBase is added again for display.
  for (auto& [x, y] : entries) {
    x = YearCode(x);
    y = YearCode(y);
  }

  std::string statement;
  std::string display;
  int32_t pages = 0;
  bool boundarySet = false;
  int32_t boundary = 0;
  // Runs are taken from the latest to the earliest, and boundary holds the lowest cohort already
  // listed. An earlier run continues below it, so no cohort is listed twice.
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    auto [x, y] = *entry;
    if (!boundarySet) {
      // Just above the latest year, so the cut below leaves the first run whole.
      boundary = y + 1;
      boundarySet = true;
    }
    // Done before y is cut, so every year of the run gets an estimate even where its cohorts were
    // listed with a later run.
    for (int32_t code = y; code >= x; --code) {
      estimate.AddFormat((yearLabel(code) + " Estimate").c_str(), std::to_string(code).c_str(), nullptr);
    }
    // With 5 maximum years and single-year cohorts, the run 105 to 106 lists cohorts 106 down to
    // 101. For an earlier run 102 to 103, y drops from 103 to 100, and cohorts 100 down to 98
    // follow.
    if (y >= boundary) {
      y = boundary - 1;
    }
    // The label is read once, at y, and then counted down in step with the code.
    int64_t labelYear = ReadLeadingNumber(yearLabel(y));
    int32_t page = y;
    int32_t lastPage = boundary;
    // Goes down to x - maximumYears + 1, the earliest cohort that the run's first year needs: with
    // x = 105 and 5 years, that is 101.
    for (; pages < maximumYears || page > x - maximumYears; --page, --labelYear, ++pages) {
      const std::string label = cohortSpan >= 1
                                    ? std::to_string(labelYear - cohortSpan) + "-" + std::to_string(labelYear)
                                    : std::to_string(labelYear);
      const std::string value =
          cohortSpan >= 1 ? std::to_string(page - cohortSpan) + "-" + std::to_string(page) : std::to_string(page);
      contributing.AddFormat(label.c_str(), value.c_str(), nullptr);
      lastPage = page;
    }
    boundary = lastPage;
    // The selection reaches back by cohortSpan, since the lowest cohort begins that many years
    // before its last: cohorts down to 101 with a span of 1 need the years from 100.
    const std::string piece = std::to_string(boundary - cohortSpan) + "-" + std::to_string(y);
    const std::string shown = std::to_string(boundary - cohortSpan + kYearBase) + "-" + std::to_string(y + kYearBase);
    // Pieces go in front because the runs come latest first; the example above ends as
    // "98-100,101-106".
    statement = statement.empty() ? piece : piece + "," + statement;
    display = display.empty() ? shown : shown + ", " + display;
  }
  // The maxima are the highest codes of the database's year variables, the end year's for the
  // estimates and the begin year's for the contributing years, and not the last values added.
  estimate.SetMaxValue(end.high);
  contributing.SetMaxValue(begin.high);
  PutVariable(session, estimate);
  PutVariable(session, contributing);
  const std::string selection = "{main." + beginYear + "}=" + statement;
  const std::string shownSelection = "{" + beginYear + "} = " + display + "   *** Added for period";
  // A period selection already in the session is rewritten in place, so completing it again does
  // not add a second one.
  if (TSubset* held = session.GetSubset(TSubset::kPeriodYears, 0)) {
    held->SetStatement(selection.c_str());
    held->SetDisplay(shownSelection.c_str());
  } else {
    session.AddSubset(selection.c_str(), shownSelection.c_str(), TSubset::kPeriodYears);
  }
}
QM_TRAIL("AddPeriodVariables()", kClass)

void AddCalculatedListingColumns(TSession& session) try {
  QmFormat outcomes;
  for (const auto& [value, label] : {std::pair{"0", "Alive"},
                                     {"1", "Dead"},
                                     {"2", "Dead (other)"},
                                     {"3", "Untraced"},
                                     {"4", "Withdrawn"},
                                     {"5", "Unknown"}}) {
    outcomes.AddLine(value, label);
  }
  PutVariable(session,
              CalculatedListingVariable(session, special_strings::kVitalStatusVar, kOutcomeName, false, &outcomes));
  for (const char* name : {kAdjustedAgeName, kIntervalCountName}) {
    PutVariable(session, CalculatedListingVariable(session, special_strings::kAgeInYearsVar, name, false, nullptr));
  }
  // Other statistics get no expected columns here; ones held from before are taken out by
  // CompleteSurvivalPageVariables.
  if (ListsExpected(session)) {
    for (const char* name : {kCumulativeExpectedName, kFinalExpectedName}) {
      PutVariable(session, CalculatedListingVariable(session, special_strings::kAgeInYearsVar, name, true, nullptr));
    }
  }
}
QM_TRAIL("AddCalculatedListingColumns()", kClass)

void AddCaseListingVariables(TSession& session, TObDatabase& database, TPreRunAnswers& answers) try {
  // Set here as well, so that a direct call turns the session into a listing.
  session.SetParameter(survival_parameters::kCaseListing, 1);
  for (const int32_t index : SurvivalListedFields(session)) {
    QmString field;
    session.GetSpecialVariable(index, field);
    // A field already on the table or in the listing is left alone, so the user's own columns stay
    // and none is doubled.
    if (!ListsField(session, field.GetCString())) {
      AddFieldOrTell(session, database, field.GetCString(), TSessionVar::kCaseListing, index, answers);
    }
  }
  AddCalculatedListingColumns(session);
}
QM_TRAIL("AddCaseListingVariables()", kClass)

void CompleteSurvivalPageVariables(TSession& session, TObDatabase& database, TPreRunAnswers& answers) try {
  AddPeriodVariables(session, database, answers);
  if (IsListing(session)) {
    AddCaseListingVariables(session, database, answers);
    // A listing has no intervals, so both variables go, and their special strings are emptied so
    // as not to name variables that are gone.
    RemoveCalculated(session, {kIntervalName, kSummaryIntervalName});
    session.SetSpecialString(special_strings::kSurvivalInterval, "");
    session.SetSpecialString(special_strings::kSurvivalSummaryInterval, "");
    if (!ListsExpected(session)) {
      RemoveCalculated(session, {kCumulativeExpectedName, kFinalExpectedName});
    }
  } else {
    AddIntervalVariables(session);
    // The reverse for a table: the columns worked out for single cases go, while database fields
    // that were listed stay.
    RemoveCalculated(session,
                     {kOutcomeName, kAdjustedAgeName, kIntervalCountName, kCumulativeExpectedName, kFinalExpectedName});
  }
}
QM_TRAIL("CompleteSurvivalPageVariables()", kClass)
