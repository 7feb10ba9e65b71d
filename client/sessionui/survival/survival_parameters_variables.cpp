// The calculated variables the survival Parameters page adds when it stores: the survival intervals and the summary
// intervals that form the rows of the life tables and summaries, the period estimate years with the life pages
// that contribute to them and the subset of their diagnosis years, and the columns of a survival case listing.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "client/sessionui/survival/survival_parameters_page.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_intervals.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/surv_parameter_texts.h"
#include "engine/survival/surv_period_years.h"
#include "engine/values/value_range.h"
#include "library/core/qm_exception.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_line.h"
#include "library/formats/qm_format_range.h"

namespace {

// Builds the calculated variables that the page's choices need and adds them to the session, each
// with one format per row, column or page. The interval and case listing variables come from what
// the session already holds, while the period variables read the edits of the page directly, so
// the settings and the texts must be in place first. Interval numbers serve as format values, and
// special intervals are numbered after the ordinary ones so the two never share a value. The
// period method also adds a subset that limits the diagnosis years to those its life pages draw
// on.
constexpr const char* kClass = "TSrvParamtersPage";
constexpr int32_t kMonthsPerYear = 12;

// The subset type of the selection added for the period method.
constexpr int32_t kPeriodSubsetType = 14;

// A special interval: its first and last interval.
using TSpecialInterval = std::pair<int32_t, int32_t>;

// Adds the special intervals to variable, labelled in steps of step and unit and valued from value + 1 on; answers
// the last value used.
int32_t AddSpecialGroupings(TSessionVar& variable, const std::vector<TSpecialInterval>& intervals, int32_t step,
                            const std::string& unit, int32_t value) {
  // The lower bound is first - 1 because an interval starts where the one before it ends: with
  // step 12 the pair 2, 3 runs from 12 to 36. Value is raised before use, so the caller passes the
  // last value already taken, and gets it back unchanged when there are no special intervals.
  for (const auto& [first, last] : intervals) {
    const std::string label = IntervalLabel((int64_t{first} - 1) * step, int64_t{last} * step, unit, true);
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

// Creates the variable on the database variable baseName and only then gives it its own name and
// marks it as calculated. Callers add the formats and set the maximum value before they hand it to
// the session.
TSessionVar CalculatedVariable(const std::string& baseName, const char* name) {
  TSessionVar variable(baseName.c_str(), TSessionVar::kNotApplicable, 0, TSessionVar::kNotSpecial);
  variable.SetName(name);
  variable.SetOrigin(TSessionVar::kCalculated);
  return variable;
}

}  // namespace

void TSrvParamtersPage::AddIntervalVariables() try {
  TSession& session = *GetSession();
  const bool period = IsPeriod();
  const int32_t intervals =
      period ? PeriodIntervalCount(session) : session.IntParameter(survival_parameters::kIntervalCount);
  // Period intervals are single months, so the stored months per interval count only outside the
  // period method.
  int32_t step = period ? 1 : session.IntParameter(survival_parameters::kMonthsPerInterval);
  std::string unit = " mo";
  // Whole years are labelled as years: 24 months become steps of 2 yr, while 18 months stay steps
  // of 18 mo. The step and the unit must change together, as the labels below multiply by one and
  // append the other.
  if (!period && step % kMonthsPerYear == 0) {
    step /= kMonthsPerYear;
    unit = " yr";
  }
  const std::string baseName = FirstField(session.GetSpecialString(special_strings::kAgeInYearsVar));
  const std::vector<TSpecialInterval> special = NumberPairs(session.GetInterval());

  TSessionVar interval = CalculatedVariable(baseName, "Interval");
  // Value 0 is free for the zeroth interval because the ordinary intervals count from 1.
  if (session.GetParameter(survival_parameters::kZerothInterval) != 0) {
    interval.AddFormat(("0" + unit).c_str(), "0", nullptr);
  }
  for (int32_t i = 1; i <= intervals; ++i) {
    interval.AddFormat(IntervalLabel((int64_t{i} - 1) * step, int64_t{i} * step, unit, false).c_str(),
                       std::to_string(i).c_str(), nullptr);
  }
  // Under the period method special intervals are given in years and labelled in months.
  interval.SetMaxValue(
      AddSpecialGroupings(interval, special, period ? kMonthsPerYear : step, unit, std::max(intervals, 0)));
  // With 10 intervals and two special ones, the values 1 to 10 are ordinary, 11 and 12 special,
  // and the maximum is 12. A negative count adds no ordinary interval and lets the special ones
  // start at 1.
  session.AddVariable(interval);

  // Summaries of the period method count in years up to the maximum years, although its life table
  // above runs in months.
  const int32_t summaryCount = period ? session.IntParameter(survival_parameters::kPeriodMaxYears) : intervals;
  const int32_t summaryStep = period ? 1 : step;
  const std::string summaryUnit = period ? " yr" : unit;
  TSessionVar summary = CalculatedVariable(baseName, "Summary Interval");
  const QmFormatLine listed(session.GetMatrixInterval(), nullptr, 'I');
  int32_t last = 0;
  // Starts at 0 so that a listed 0 gets its own row. Listed numbers above summaryCount are passed
  // over without a message.
  for (int32_t i = 0; i <= summaryCount; ++i) {
    if (InList(listed, i)) {
      summary.AddFormat((std::to_string(i * summaryStep) + summaryUnit).c_str(), std::to_string(i).c_str(), nullptr);
      last = i;
    }
  }
  // Special intervals are numbered from summaryCount + 1, not from the last listed interval, so
  // their values cannot be mistaken for an interval that was left out. With 10 intervals of which
  // 5 is listed, the first special one gets 11.
  if (session.GetParameter(survival_parameters::kSpecialInSummary) != 0) {
    last = AddSpecialGroupings(summary, special, summaryStep, summaryUnit, std::max(summaryCount, 0));
  }
  summary.SetMaxValue(last);
  session.AddVariable(summary);
  // These strings name the two variables just added, so they must match the names given to
  // CalculatedVariable above.
  session.SetSpecialString(special_strings::kSurvivalInterval, "Interval");
  session.SetSpecialString(special_strings::kSurvivalSummaryInterval, "Summary Interval");
}
QM_TRAIL("AddIntervalVariables()", kClass)

void TSrvParamtersPage::AddPeriodVariables() try {
  TSession& session = *GetSession();
  const int32_t maximumYears = EditNumber(maximumYears_);
  // The span is the distance between the first and last year of a cohort: 3 years per cohort give
  // 2, and 1 year gives 0, which selects single-year labels and values below.
  const int32_t cohortSpan = EditNumber(yearsPerCohort_) - 1;
  const std::string beginYear = BeginYearVariable(session);
  // Comes before GetVariable so that the begin year can be found in the session and its groupings
  // used for the labels.
  AddDimensionVariable(beginYear.c_str(), TSessionVar::kNotApplicable, TSessionVar::kNotSpecial, false, false, false);
  const TSessionVar* years = session.GetVariable(beginYear.c_str());
  const std::string endYear = EndYearVariable(session);
  const TYearCodes begin = BeginYearCodes(*GetDatabase(), beginYear, endYear);
  const TYearCodes end = YearCodesOf(*GetDatabase(), endYear);
  // The label of a year code: the begin year's grouping, else the year itself.
  const auto yearLabel = [years](int32_t code) {
    const TVariableFormat* grouping =
        years != nullptr ? years->FindFormat(std::to_string(code).c_str(), true) : nullptr;
    return grouping != nullptr ? std::string(grouping->GetLabel()) : std::to_string(code + kYearBase);
  };

  TSessionVar estimate = CalculatedVariable(beginYear, "Period Estimate Years (Calculated)");
  TSessionVar contributing = CalculatedVariable(beginYear, "Contributing Life Page Years (Calc)");
  // The text is consolidated already: ascending runs of whole years.
  std::vector<std::pair<int32_t, int32_t>> entries = NumberPairs(estimateYears_.GetText());
  for (auto& [x, y] : entries) {
    x = YearCode(x);
    y = YearCode(y);
  }

  std::string statement;
  std::string display;
  int32_t pages = 0;
  bool boundarySet = false;
  int32_t boundary = 0;
  // Runs are taken from the latest to the earliest, because each one may only use the life pages
  // below those the later runs have taken. Boundary carries the lowest page taken so far, and
  // starts one above the last estimate year.
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    auto [x, y] = *entry;
    if (!boundarySet) {
      boundary = y + 1;
      boundarySet = true;
    }
    for (int32_t code = y; code >= x; --code) {
      estimate.AddFormat((yearLabel(code) + " Estimate").c_str(), std::to_string(code).c_str(), nullptr);
    }
    // Only the contributing pages are cut here; the estimate years of the run were all added
    // above. If the later run took pages down to 106, a run of 104 to 107 starts its pages at 105.
    if (y >= boundary) {
      y = boundary - 1;
    }
    int64_t labelYear = ReadLeadingNumber(yearLabel(y));
    int32_t page = y;
    int32_t lastPage = boundary;
    // Pages go down one year at a time to x - maximumYears + 1, the oldest page that still reaches
    // the first estimate year. For the run 110 to 112 with 5 maximum years these are the pages 112
    // to 106. The label year falls in step with the code, and pages keeps counting across the
    // runs.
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
    // The oldest page covers a whole cohort, so the selection reaches back by the span: page 106
    // with a span of 2 gives 104-112. Pieces are put in front because the runs come in descending
    // order, which leaves the statement ascending.
    const std::string piece = std::to_string(boundary - cohortSpan) + "-" + std::to_string(y);
    const std::string shown = std::to_string(boundary - cohortSpan + kYearBase) + "-" + std::to_string(y + kYearBase);
    statement = statement.empty() ? piece : piece + "," + statement;
    display = display.empty() ? shown : shown + ", " + display;
  }
  estimate.SetMaxValue(end.high);
  contributing.SetMaxValue(begin.high);
  session.AddVariable(estimate);
  session.AddVariable(contributing);
  // The statement selects by year codes, while the display text shows the same ranges as calendar
  // years.
  session.AddSubset(("{main." + beginYear + "}=" + statement).c_str(),
                    ("{" + beginYear + "} = " + display + "   *** Added for period").c_str(), kPeriodSubsetType);
}
QM_TRAIL("AddPeriodVariables()", kClass)

void TSrvParamtersPage::AddCaseListingVariables() try {
  TSession& session = *GetSession();
  session.SetParameter(survival_parameters::kCaseListing, 1);
  const auto filled = [&session](int32_t index) { return *session.GetSpecialString(index) != '\0'; };
  std::vector<int32_t> listed = {special_strings::kAgeInYearsVar};
  // The first two are tested separately, so an empty first one does not keep the second out of the
  // listing.
  for (const int32_t index : {special_strings::kOtherRateVar1, special_strings::kOtherRateVar2}) {
    if (filled(index)) {
      listed.push_back(index);
    }
  }
  // These stop at the first empty string, so a variable after a gap is not listed. The loop also
  // relies on the indexes from kOtherRateVar3 to kOtherRateVar10 being consecutive.
  for (int32_t index = special_strings::kOtherRateVar3; index <= special_strings::kOtherRateVar10 && filled(index);
       ++index) {
    listed.push_back(index);
  }
  for (const int32_t index :
       {special_strings::kVitalStatusVar, special_strings::kBeginMonthVar, special_strings::kBeginYearVar,
        special_strings::kEndMonthVar, special_strings::kEndYearVar, special_strings::kAgeCalcMonthVar,
        special_strings::kAgeCalcYearVar}) {
    listed.push_back(index);
  }
  for (const int32_t index : listed) {
    AddListingVariable(index, nullptr);
  }
  // The adjusted vital status is the one calculated column that brings its own labels; the others
  // pass no format.
  QmFormat outcomes;
  for (const auto& [value, label] : {std::pair{"0", "Alive"},
                                     {"1", "Dead"},
                                     {"2", "Dead (other)"},
                                     {"3", "Untraced"},
                                     {"4", "Withdrawn"},
                                     {"5", "Unknown"}}) {
    outcomes.AddLine(value, label);
  }
  AddCalculatedListingVariable(special_strings::kVitalStatusVar, "End Calc Vital Status (Adjusted)", false, &outcomes);
  AddCalculatedListingVariable(special_strings::kAgeInYearsVar, "Begin Calc Age (Adjusted)", false, nullptr);
  AddCalculatedListingVariable(special_strings::kAgeInYearsVar, "Number of Intervals (Calculated)", false, nullptr);
  const int32_t statistic = session.GetStatistic();
  // The two expected columns are added for relative survival and crude probability only; listings
  // of other statistics end with the number of intervals.
  if (statistic == statistic_codes::kRelativeSurvival || statistic == statistic_codes::kCrudeProbSurvival) {
    AddCalculatedListingVariable(special_strings::kAgeInYearsVar, "Cumulative Expected (Calculated)", true, nullptr);
    AddCalculatedListingVariable(special_strings::kAgeInYearsVar, "Final Interval Expected (Lookup)", true, nullptr);
  }
}
QM_TRAIL("AddCaseListingVariables()", kClass)
