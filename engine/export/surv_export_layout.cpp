/*
 * Works out how the pages of a survival matrix map to export records: which kinds of page exist,
 * which formats describe their levels, how wide a column group is and what the statistics are
 * called. The constructor does the session and matrix lookups once, and the const methods answer
 * from the stored formats, page numbers, group sizes and summary bounds. Its steps depend on each
 * other: the session's levels are combined before intervals and estimate years join the rows or
 * columns, and the first pages are found before group sizes are read. The free functions classify
 * page flags and list or shorten statistic names.
 */
#include "engine/export/surv_export_layout.h"

#include <algorithm>

#include "engine/export/export_statistics.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "library/formats/qm_format_line.h"
#include "library/formats/qm_format_range.h"

namespace surv_export {

namespace {

constexpr const char* kClassName = "SurvExport";

// Standard errors and confidence limits of a statistic, and the two masks that say a page has them.
constexpr uint32_t kErrorsOf = 0x200000;
constexpr uint32_t kLimitsOf = 0x400000;

// Strips spaces alone, no tabs; a text of nothing but spaces becomes empty.
std::string WithoutLeadingBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

// The format of the session variable that special string index names, or null.
std::unique_ptr<QmFormat> IntervalFormat(const TSession& session, int32_t index) {
  QmString name;
  session.GetSpecialVariable(index, name);
  // Null has two causes here, no name set in the session or a name without a variable, and callers
  // treat both as "no interval".
  const TSessionVar* variable = name.IsEmpty() ? nullptr : session.GetVariable(name.GetCString());
  return variable != nullptr ? MakeVariableFormat(*variable) : nullptr;
}

}  // namespace

// Reduces a page's flags to one kind. Life goes before summary and summary before Z-test; within a
// pair the plain kind wins over the period kind. Flags with both kSummaryPage and kZTestPage give
// kSummaryPage, and flags with none of the five give 0.
uint16_t PageKind(uint32_t flags) noexcept {
  if ((flags & (kLifePage | kPeriodLifePage)) != 0) {
    return (flags & kLifePage) != 0 ? kLifePage : kPeriodLifePage;
  }
  if ((flags & (kSummaryPage | kPeriodSummaryPage)) != 0) {
    return (flags & kSummaryPage) != 0 ? kSummaryPage : kPeriodSummaryPage;
  }
  return (flags & kZTestPage) != 0 ? kZTestPage : uint16_t{0};
}

// The numeric code of a page kind, matching the labels in the dictionary's "Format=Page type"
// section. Any value not listed, 0 included, falls to "4" together with the period summary page.
const char* KindCode(uint16_t kind) noexcept {
  switch (kind) {
    case kLifePage:
      return "0";
    case kSummaryPage:
      return "1";
    case kZTestPage:
      return "2";
    case kPeriodLifePage:
      return "3";
    default:
      return "4";
  }
}

const char* KindText(uint16_t kind) noexcept {
  switch (kind) {
    case kLifePage:
      return "Survival Life Page";
    case kSummaryPage:
      return "Survival Summary Page";
    case kZTestPage:
      return "Survival Z-Test Page";
    case kPeriodLifePage:
      return "Survival Period Life Page";
    default:
      return "Survival Period Summary Page";
  }
}

// Lists the candidate fields of a life page in record order, each with the mask of the statistic
// it belongs to. One mask can yield several fields, and the same mask or name can occur more than
// once. The matrix is asked about errors and limits alone, so an entry does not prove that the
// page shows that statistic; callers have to test the mask.
std::vector<LifeStatField> GetLifeStatFields(VellMatrix3& matrix, const TSession& session, int32_t page) try {
  const int32_t code = session.GetStatistic();
  // When a page has these, they hang on the mask of the statistic they belong to, which is why
  // masks such as 0x800 are added again further down.
  const bool errors = CheckStat(matrix, kErrorsOf, nullptr, page) == kStatVisible;
  const bool limits = CheckStat(matrix, kLimitsOf, nullptr, page) == kStatVisible;
  const bool unconditional =
      code == statistic_codes::kCrudeProbSurvival || code == statistic_codes::kCauseSpecificProbSurvival;
  std::vector<LifeStatField> fields = {{0x40, "Alive at Start"}};
  // Appends one field per name, all with the same mask, so the order of the names in a call is
  // their order in the record.
  const auto add = [&fields](uint32_t mask, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      fields.push_back({mask, name});
    }
  };
  // Interval, unconditional (Crude Prob Survival and Cause-specific Prob Survival only) and cumulative fields of a
  // crude probability.
  const auto crude = [&](uint32_t mask, const char* interval, const char* uncond, const char* cumulative) {
    add(mask, {interval});
    if (unconditional) {
      add(mask, {uncond});
    }
    add(mask, {cumulative});
  };
  // The count of deaths splits into two fields under the one mask 0x80 for this statistic.
  if (code == statistic_codes::kCauseSpecificProbSurvival) {
    add(0x80, {"Died due to Specified COD", "Died due to Other CODs"});
  } else {
    add(0x80, {"Died"});
  }
  add(0x100, {"Lost to Followup"});
  add(0x200, {"Withdrawn"});
  add(0x400, {"Adjusted Alive"});
  const bool causeSpecific = code == statistic_codes::kCauseSpecificSurvival;
  if (causeSpecific) {
    add(0x800, {"Cause-Specific Survival (Interval)", "Cause-Specific Survival (Cum)"});
  } else {
    add(0x800, {"Observed Survival (Interval)", "Observed Survival (Cum)"});
  }
  add(0x1000, {"Expected Survival (Interval)", "Expected Survival (Cum)"});
  add(0x2000, {"Relative Survival (Interval)", "Relative Survival (Cum)"});
  const char* const se[] = {"Observed SE (Interval)", "Observed SE (Cum)", "Cause-Specific SE (Interval)",
                            "Cause-Specific SE (Cum)"};
  const char* const ci[] = {
      "Observed Lower CI (Interval)",  "Observed Upper CI (Interval)",       "Observed Lower CI (Cum)",
      "Observed Upper CI (Cum)",       "Cause-Specific Lower CI (Interval)", "Cause-Specific Upper CI (Interval)",
      "Cause-Specific Lower CI (Cum)", "Cause-Specific Upper CI (Cum)"};
  // Offsets into the two name tables above: the observed names come first, the cause-specific ones
  // start at 2 and 4. Changing the tables means changing these numbers.
  const size_t s = causeSpecific ? 2 : 0;
  const size_t c = causeSpecific ? 4 : 0;
  // Mask 0x4000 stands for the errors as a statistic of their own; the next step adds the same
  // names under 0x800 for errors that accompany the survival itself.
  add(0x4000, {se[s], se[s + 1]});
  if (errors) {
    add(0x800, {se[s], se[s + 1]});
  }
  if (limits) {
    add(0x800, {ci[c], ci[c + 1], ci[c + 2], ci[c + 3]});
  }
  add(0x8000, {"Relative SE (Interval)", "Relative SE (Cum)"});
  if (errors) {
    add(0x2000, {"Relative SE (Interval)", "Relative SE (Cum)"});
  }
  if (limits) {
    add(0x2000, {"Relative Lower CI (Interval)", "Relative Upper CI (Interval)", "Relative Lower CI (Cum)",
                 "Relative Upper CI (Cum)"});
  }
  add(0x10000, {"All Causes (Cum)"});
  // Both estimates come before either error, so the masks do not run in ascending order here. The
  // sequence of calls sets the field order and must not be sorted by mask.
  crude(0x20000, "Cancer (Interval)", "Cancer (Uncond Int)", "Cancer (Cum)");
  crude(0x80000, "Other Causes (Interval)", "Other Causes (Uncond Int)", "Other Causes (Cum)");
  crude(0x40000, "Cancer SE (Interval)", "Cancer SE (Uncond Int)", "Cancer SE (Cum)");
  crude(0x100000, "Other Causes SE (Interval)", "Other Causes SE (Uncond Int)", "Other Causes SE (Cum)");
  if (errors) {
    crude(0x20000, "Cancer SE (Interval)", "Cancer SE (Uncond Int)", "Cancer SE (Cum)");
  }
  // Limits have no unconditional field, hence add with four names instead of crude.
  if (limits) {
    add(0x20000,
        {"Cancer Lower CI (Interval)", "Cancer Upper CI (Interval)", "Cancer Lower CI (Cum)", "Cancer Upper CI (Cum)"});
  }
  if (errors) {
    crude(0x80000, "Other Causes SE (Interval)", "Other Causes SE (Uncond Int)", "Other Causes SE (Cum)");
  }
  if (limits) {
    add(0x80000, {"Other Causes Lower CI (Interval)", "Other Causes Upper CI (Interval)", "Other Causes Lower CI (Cum)",
                  "Other Causes Upper CI (Cum)"});
  }
  return fields;
}
QM_TRAIL("GetLifeStatFields()", kClassName)

TSurvExportLayout::TSurvExportLayout(VellMatrix3& matrix, const TSession& session) try
    : period_(session.IntParameter(survival_parameters::kPeriodMethod) != 0),
      intervalDimension_(session.IntParameter(survival_parameters::kSummaryDimension)) {
  // FirstPage reads this list by position, so the order of the kinds here and the indexes there
  // have to change together. A negative entry means the matrix has no such page.
  for (const uint16_t kind : {kLifePage, kSummaryPage, kZTestPage, kPeriodLifePage, kPeriodSummaryPage}) {
    firstPages_.push_back(matrix.FindPageWithFlag(kind));
  }
  TFormatArray* axes[] = {&pages_, &rows_, &columns_};
  const int32_t dimensions[] = {TSessionVar::kPage, TSessionVar::kRow, TSessionVar::kColumn};
  for (size_t a = 0; a < 3; ++a) {
    BuildFormatArray(*axes[a], session, dimensions[a]);
    for (int32_t i = 0; i < axes[a]->GetCount(); ++i) {
      // combined_ is complete after this loop and holds page, row and column levels in that order.
      // What is added to rows_ or columns_ later stays out of it, and the level counts taken from
      // combined_ rely on that.
      combined_.Borrow(axes[a]->Get(i));
    }
  }
  // In a cumulative layout both interval formats stay null, which is why later uses test for null.
  if (!IsCumulative()) {
    lifeInterval_ = IntervalFormat(session, special_strings::kSurvivalInterval);
    summaryInterval_ = IntervalFormat(session, special_strings::kSurvivalSummaryInterval);
    // Dimension 0 puts the summary interval after the session's row levels; dimension 1 is handled
    // further down, after the estimate years.
    if (summaryInterval_ != nullptr && intervalDimension_ == 0) {
      rows_.Borrow(*summaryInterval_);
    }
  }
  if (period_) {
    const TSessionVar* estimate = session.GetVariable(kEstimateYears);
    const TSessionVar* contributing = session.GetVariable(kContributingYears);
    // Both variables are needed: if either is missing, both formats are made here. A single year
    // parameter of 2000 gives each of them one line, code 0 with the label "2000 Estimate".
    if (estimate != nullptr && contributing != nullptr) {
      ownContributing_ = MakeVariableFormat(*contributing);
      ownEstimate_ = MakeVariableFormat(*estimate);
    } else {
      const std::string year =
          std::to_string(session.IntParameter(survival_parameters::kPeriodSingleYear)) + " Estimate";
      for (auto* format : {&ownContributing_, &ownEstimate_}) {
        *format = std::make_unique<QmFormat>();
        (*format)->SetDataType('I');
        (*format)->AddLine("0", year.c_str());
      }
      ownContributing_->SetName(kContributingYears);
      ownEstimate_->SetName(kEstimateYears);
    }
    // The plain pointers refer to the formats held by the own members, which must live as long as
    // the layout.
    contributing_ = ownContributing_.get();
    estimate_ = ownEstimate_.get();
    columns_.Borrow(*estimate_);
  }
  // Has to follow the estimate years: the columns then run session levels, estimate years, summary
  // interval, and the dictionary names the fields in that order.
  if (summaryInterval_ != nullptr && intervalDimension_ == 1) {
    columns_.Borrow(*summaryInterval_);
  }
  // Which setting asks for plain life pages depends on the method: the standard life table without
  // the period method, the period detail with it.
  const bool cohortPages = (!period_ && session.IntParameter(survival_parameters::kStandardLifeTable) != 0) ||
                           (period_ && session.IntParameter(survival_parameters::kPeriodDetail) != 0);
  if (period_ && session.IntParameter(survival_parameters::kStandardLifeTable) != 0) {
    lifeGroupSize_ = GetSurvStatGroupSize(matrix, FirstPage(kPeriodLifePage), session);
  }
  // Runs after the period case on purpose of order: when both kinds of life page exist, the size
  // from the plain life page replaces the one from the period page.
  if (cohortPages && FirstPage(kLifePage) >= 0) {
    lifeGroupSize_ = GetSurvStatGroupSize(matrix, FirstPage(kLifePage), session);
  }
  if (FirstPage(kSummaryPage) >= 0) {
    summaryGroupSize_ = GetColGroupSize(*matrix.GetPage(FirstPage(kSummaryPage)));
  }
  if (FirstPage(kPeriodSummaryPage) >= 0) {
    periodSummaryGroupSize_ = GetColGroupSize(*matrix.GetPage(FirstPage(kPeriodSummaryPage)));
  }
  // Reads the session's interval text as a list of ranges and keeps the upper end of each, so a
  // range from 1 to 5 contributes 5. The number of bounds is the number of summary intervals that
  // IntervalWidth divides by.
  const QmFormatLine list(session.GetMatrixInterval(), nullptr, 'I');
  for (int32_t r = 0; r < list.GetNumRanges(); ++r) {
    int32_t high = 0;
    list.GetRange(r).GetHigh(&high, 'I');
    summaryBounds_.push_back(high);
  }
}
QM_TRAIL("TSurvExportLayout()", kClassName)

int32_t TSurvExportLayout::FirstPage(uint16_t kind) const {
  switch (kind) {
    case kLifePage:
      return firstPages_[0];
    case kSummaryPage:
      return firstPages_[1];
    case kZTestPage:
      return firstPages_[2];
    case kPeriodLifePage:
      return firstPages_[3];
    // Any kind not listed above is answered as the period summary page.
    default:
      return firstPages_[4];
  }
}

// The number of columns each summary interval takes in a column group, whose first column belongs
// to no interval. A group of 10 columns with 3 intervals gives (10 - 1) / 3 = 3; a remainder is
// dropped. Without intervals it throws, which also keeps the division from having a zero divisor.
int32_t TSurvExportLayout::IntervalWidth(uint16_t kind) const {
  const auto intervals = static_cast<int32_t>(summaryBounds_.size());
  if (intervals == 0) {
    QmException::Throw("The cumulative summary layout needs the summary intervals of the session", kClassName);
  }
  return (GroupSize(kind) - 1) / intervals;
}

// Tells whether the page gives each interval a row of its own instead of a set of columns. The
// strings of the page name, first column and first row are counted: with 2 levels, 5 strings give
// 2 < 3 and true, 4 strings give 2 < 2 and false. Without levels the first row's text decides, and
// a page without rows counts as true.
bool TSurvExportLayout::HasRowsPerInterval(const VellMatrix2& page) const {
  const int32_t n = combined_.GetCount();
  const QmMatrixLabel* firstRow = page.GetNumRowLabels() > 0 ? page.GetRowLabel(0) : nullptr;
  if (n == 0) {
    const std::string text = firstRow != nullptr && firstRow->GetNumLabels() > 0 ? firstRow->GetLabel(0) : "";
    return !WithoutLeadingBlanks(text).starts_with("Cumulative");
  }
  const int32_t strings = page.GetNameLabel()->GetNumLabels() +
                          (page.GetNumColLabels() > 0 ? page.GetColLabel(0)->GetNumLabels() : 0) +
                          (firstRow != nullptr ? firstRow->GetNumLabels() : 0);
  return n < strings - 2;
}

// Builds the field names of a cumulative summary record: levels, interval, statistics. Three pages
// can play a part: page decides between rows and columns per interval, order decides the sequence
// of the last two levels, and the statistic texts come from page 0.
std::vector<std::string> TSurvExportLayout::CumulativeNames(VellMatrix3& matrix, int32_t page, int32_t order,
                                                            uint16_t kind) const {
  const int32_t n = combined_.GetCount();
  std::vector<std::string> names;
  // The last two levels are left to the branches below, as they can change places; with fewer than
  // three levels the loop does nothing.
  for (int32_t i = 0; i < n - 2; ++i) {
    names.emplace_back(combined_.Get(i).GetName());
  }
  if (n == 1) {
    names.emplace_back(combined_.Get(0).GetName());
  } else if (n >= 2) {
    const VellMatrix2& ordering = *matrix.GetPage(order);
    const QmMatrixLabel* column = ordering.GetNumColLabels() > 0 ? ordering.GetColLabel(0) : nullptr;
    // With three levels the names run 0, 1, 2, or 0, 2, 1 when the first column carries flag
    // 0x2000 and more than one string.
    const bool swapped = column != nullptr && column->GetNumLabels() > 1 && (column->GetFlags() & 0x2000) != 0;
    names.emplace_back(combined_.Get(swapped ? n - 1 : n - 2).GetName());
    names.emplace_back(combined_.Get(swapped ? n - 2 : n - 1).GetName());
  } else {
    // Keeps a level field in the record even when the session has no levels.
    names.emplace_back("Dummy Page Var");
  }
  names.emplace_back("Interval");
  const VellMatrix2& statistics = *matrix.GetPage(0);
  if (statistics.GetNumColLabels() == 0 || statistics.GetColLabel(0)->GetNumLabels() == 0) {
    // Page 0 has no column texts to name statistics with, so one general name ends the list.
    names.emplace_back("Statistics");
    return names;
  }
  const bool perInterval = HasRowsPerInterval(*matrix.GetPage(page));
  // With a row per interval the record holds the whole group. Otherwise it holds the first column
  // and one interval's columns: a group of 10 with 3 intervals gives 3 + 1 = 4 names. The minimum
  // keeps the loop within the columns of page 0.
  const int32_t count = std::min(perInterval ? GroupSize(kind) : IntervalWidth(kind) + 1, statistics.GetNumColLabels());
  const auto last = static_cast<int16_t>(statistics.GetColLabel(0)->GetNumLabels() - 1);
  for (int32_t c = 0; c < count; ++c) {
    const QmMatrixLabel& column = *statistics.GetColLabel(c);
    const std::string text = column.GetNumLabels() > last ? column.GetLabel(last) : "";
    // The first column belongs to no interval and keeps its text; the others lose the words that
    // name their interval, as one name serves every interval.
    names.push_back(c > 0 && !perInterval ? IntervalStatisticText(text) : text);
  }
  return names;
}

std::string LastString(const QmMatrixLabel& label) {
  return label.GetNumLabels() > 0 ? label.GetLabel(static_cast<int16_t>(label.GetNumLabels() - 1)) : "";
}

// Drops up to two leading words, those that name the interval: "  12 months Observed" becomes
// "months Observed" and then "Observed". A text of one word is kept. Words have to be parted by
// single blanks, since a blank left at the front stops the second pass and stays in the result.
std::string IntervalStatisticText(std::string text) {
  text = WithoutLeadingBlanks(text);
  for (int32_t twice = 0; twice < 2; ++twice) {
    const size_t blank = text.find(' ');
    if (blank != std::string::npos && blank != 0) {
      text.erase(0, blank + 1);
    }
  }
  return text;
}

}  // namespace surv_export
