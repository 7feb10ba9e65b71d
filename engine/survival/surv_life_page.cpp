/*
 * Lays out life-table pages and fills them one block at a time. SetupLifePage must run first: it
 * builds a template whose columns depend on the statistic, and sizes the flag widths that filling
 * relies on. CalcPage then clears a page, decides from the case count whether it is shown, has
 * expand_ work out the interval rows, copies them through a column map and writes the footnotes.
 * Cohort and period pages share all of this and differ in how they pick the block, the months and
 * the medians. Flag widths and used flags gather as cells are written, and the widths go to the
 * column labels at the last block.
 */
#include "engine/survival/surv_life_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/calc/calc_progress.h"
#include "engine/calc/math_helpers.h"
#include "engine/calc/rate_cell.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/survival_intervals.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/surv_calc_parameters.h"
#include "engine/survival/surv_conf_intervals.h"
#include "engine/survival/surv_sp_int.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_missing_value.h"

namespace {

using namespace surv_calc;

constexpr const char* kBaseClassName = "TSurvBaseLifePage";
constexpr const char* kClassName = "SurvLifePage";
constexpr const char* kPeriodClassName = "SurvPeriodLifePage";
// Label flags of every column and of the interval rows.
constexpr uint32_t kColumnFlags = 0x30;
constexpr uint32_t kIntervalRowFlags = 0x70;
// Column groups that take the count, statistic and adjusted-count filters.
constexpr uint32_t kCountColumns = 0x3C0;
constexpr uint32_t kAdjustedColumns = 0x400;
constexpr uint32_t kObservedStatisticColumns = 0x600800;
constexpr uint32_t kStatisticColumns = 0x6B3800;

// Columns under one upper label (two or three lower labels; the third may be absent).
struct ColumnPair {
  const char* upper;
  // Names left out of an initializer are null and SetupLifePage skips them, so {"Cum"} gives one
  // column and {"Interval", "Cum"} gives two.
  const char* lower[3];
  uint32_t flags;
};

// The columns after the first five, by statistic.
constexpr ColumnPair kRelativeColumns[] = {
    {"Observed", {"Interval", "Cum"}, 0x830},      {"Expected", {"Interval", "Cum"}, 0x1030},
    {"Relative", {"Interval", "Cum"}, 0x2030},     {"SE Obs", {"Interval", "Cum"}, 0x200830},
    {"Obs Int CIs", {"Lower", "Upper"}, 0x400832}, {"Obs Cum CIs", {"Lower", "Upper"}, 0x400832},
    {"SE Rel", {"Interval", "Cum"}, 0x202030},     {"Rel Int CIs", {"Lower", "Upper"}, 0x402032},
    {"Rel Cum CIs", {"Lower", "Upper"}, 0x402032}};
// Four pairs after the five leading columns make 13 page columns, which is the number of entries
// in kObservedWorkColumns; the two must change together.
constexpr ColumnPair kObservedColumns[] = {{"Observed", {"Interval", "Cum"}, 0x830},
                                           {"SE Obs", {"Interval", "Cum"}, 0x200830},
                                           {"Obs Int CIs", {"Lower", "Upper"}, 0x400832},
                                           {"Obs Cum CIs", {"Lower", "Upper"}, 0x400832}};
// Same order and flags as kObservedColumns with other labels, which is why FillPage can use
// kObservedWorkColumns for both.
constexpr ColumnPair kCauseSpecificColumns[] = {{"Cause-Specific", {"Interval", "Cum"}, 0x830},
                                                {"SE Cause-Specific", {"Interval", "Cum"}, 0x200830},
                                                {"Cause-Specific Int CIs", {"Lower", "Upper"}, 0x400832},
                                                {"Cause-Specific Cum CIs", {"Lower", "Upper"}, 0x400832}};
// Statistic 7 after the columns of statistic 5.
constexpr ColumnPair kCrudeColumns[] = {{"All CODs", {"Cum"}, 0x10030},
                                        {"Specified COD", {"Interval", "Uncond Int", "Cum"}, 0x20030},
                                        {"Other CODs", {"Interval", "Uncond Int", "Cum"}, 0x80030},
                                        {"SE Specified COD", {"Interval", "Uncond Int", "Cum"}, 0x220030},
                                        {"CI Int Specified COD", {"Lower", "Upper"}, 0x420032},
                                        {"CI Cum Specified COD", {"Lower", "Upper"}, 0x420032},
                                        {"SE Other CODs", {"Interval", "Uncond Int", "Cum"}, 0x280030},
                                        {"CI Int Other COD", {"Lower", "Upper"}, 0x480032},
                                        {"CI Cum Other COD", {"Lower", "Upper"}, 0x480032}};
// Statistic 10 after its first six columns.
constexpr ColumnPair kCauseOfDeathColumns[] = {{"Observed", {"Interval", "Cum"}, 0x830},
                                               {"SE Obs", {"Interval", "Cum"}, 0x200830},
                                               {"Obs Int CIs", {"Lower", "Upper"}, 0x400832},
                                               {"Obs Cum CIs", {"Lower", "Upper"}, 0x400832},
                                               {"All CODs", {"Cum"}, 0x10030},
                                               {"Specified COD", {"Interval", "Uncond Int", "Cum"}, 0x20030},
                                               {"Other CODs", {"Interval", "Uncond Int", "Cum"}, 0x80030},
                                               {"SE Specified COD", {"Interval", "Uncond Int", "Cum"}, 0x220030},
                                               {"Specified COD Int CIs", {"Lower", "Upper"}, 0x420032},
                                               {"Specified COD Cum CIs", {"Lower", "Upper"}, 0x420032},
                                               {"SE Other CODs", {"Interval", "Uncond Int", "Cum"}, 0x280030},
                                               {"Other CODs Int CIs", {"Lower", "Upper"}, 0x480032},
                                               {"Other CODs Cum CIs", {"Lower", "Upper"}, 0x480032}};
// Work column of each page column of statistic 10 (expand_rows.h, cod_column).
constexpr int32_t kCauseOfDeathWorkColumns[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 23,
                                                19, 20, 29, 17, 18, 24, 25, 26, 27, 28, 21, 22, 30, 31, 32, 33, 34};
// Work column of each page column of statistic 7 (statistic 5 copies column c to c).
constexpr int32_t kCrudeWorkColumns[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                         15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 28, 34, 35, 38,
                                         26, 27, 29, 30, 31, 32, 33, 36, 37, 39, 40, 41, 42, 43};
// Work column of each page column of statistics 6 and 9 (statistic 5 copies column c to c).
constexpr int32_t kObservedWorkColumns[] = {0, 1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16};

std::string FormatG(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

TSurvBaseLifePage::TSurvBaseLifePage(const TSession* session, SurvSpInt* spInt) try
    : session_(session), spInt_(spInt), expand_(session, spInt) {}
QM_TRAIL("TSurvBaseLifePage(TSession *pSession, SurvSpInt *pSpInt)", kBaseClassName)

TSurvBaseLifePage::~TSurvBaseLifePage() = default;

// The cast drops any fraction, so a parameter that may have one, such as the confidence level in
// SetFlagFootnote, is read from the session directly.
int32_t TSurvBaseLifePage::IntParameter(int32_t index) const {
  return static_cast<int32_t>(session_->GetParameter(index));
}

// True for both statistics whose pages start with kRelativeColumns. It also decides whether the
// time 0 row has expected and relative survival and whether the footnote reports a relative
// median.
bool TSurvBaseLifePage::IsRelative() const noexcept {
  const int32_t statistic = static_cast<int32_t>(session_->GetParameter(session_parameters::kStatistic));
  return statistic == kRelativeSurvival || statistic == kCrudeProbSurvival;
}

// Order matters here: the label levels come before the columns, and the columns must be complete
// before flagWidths_ is sized and before spInt_ is told how many there are.
void TSurvBaseLifePage::SetupLifePage(VellMatrix3& matrix, const SurvNumberFilters& filters) try {
  page_ = matrix.NewPage(0, 0);
  const int32_t statistic = IntParameter(session_parameters::kStatistic);
  page_->AddColLevel(0, "");
  page_->AddColLevel(1, "");
  page_->AddRowLevel(0, "");
  page_->AddRowLevel(1, "");
  // 0x400 is the bit in kAdjustedColumns. Under Kaplan-Meier the column goes without it and so
  // does not match the filter for adjusted counts.
  const uint32_t adjusted = IntParameter(survival_parameters::kKaplanMeier) != 0 ? 0x32 : 0x432;
  AddCol("Alive at", "Start", 0, 0x70);
  if (statistic == kCauseSpecificProbSurvival) {
    AddCol("Died due to", "Specified COD", 1, 0xB0);
    AddCol("Died due to", "Other CODs", 2, 0xB0);
  } else {
    AddCol(" ", "Died", 1, 0xB0);
  }
  // From here on the position is the current label count, so every column is appended. This works
  // after two leading columns as well as after the three of the statistic with split deaths.
  AddCol("Lost to ", "Follow-up", page_->GetNumColLabels(), 0x130);
  AddCol(" ", "Withdrawn", page_->GetNumColLabels(), 0x232);
  AddCol("Adjusted", "Alive", page_->GetNumColLabels(), adjusted);
  const auto addPairs = [this](const auto& pairs) {
    for (const ColumnPair& pair : pairs) {
      for (const char* lower : pair.lower) {
        if (lower != nullptr) {
          AddCol(pair.upper, lower, page_->GetNumColLabels(), pair.flags);
        }
      }
    }
  };
  // Nine pairs after five leading columns give 23 columns. The crude statistic adds 1 + 3 + 3 + 3
  // + 2 + 2 + 3 + 2 + 2 = 21 more, giving the 44 that kCrudeWorkColumns maps.
  if (IsRelative()) {
    addPairs(kRelativeColumns);
    if (statistic == kCrudeProbSurvival) {
      addPairs(kCrudeColumns);
    }
  } else if (statistic == kCauseSpecificSurvival) {
    addPairs(kCauseSpecificColumns);
  } else if (statistic == kCauseSpecificProbSurvival) {
    // Six leading columns and 29 from this table make 35, the length of kCauseOfDeathWorkColumns.
    addPairs(kCauseOfDeathColumns);
  } else {
    addPairs(kObservedColumns);
  }
  // Sized only now that the column count is final. Zero is the start value for the running maximum
  // in NoteFlags, and a column added later would have no entry.
  flagWidths_.assign(static_cast<size_t>(page_->GetNumColLabels()), 0);
  AddRows();
  // These rows go below the interval rows; SupressRows counts on finding them at the end of the
  // page.
  spInt_->AddRows(*page_, static_cast<int16_t>(page_->GetNumColLabels()));
  QmTableDesc shared(*page_);
  shared.SetColFilterForFlag(filters[0], kCountColumns);
  shared.SetColFilterForFlag(filters[3], kAdjustedColumns);
  // The narrower mask covers the bits 0x800, 0x200000 and 0x400000, which are the ones
  // kObservedColumns uses. The wider one contains these and adds the bits of the expected,
  // relative and cause-of-death columns.
  shared.SetColFilterForFlag(filters[1],
                             statistic == kObservedSurvival ? kObservedStatisticColumns : kStatisticColumns);
  page_->SetSharedLabels(matrix.AddSharedLabel(shared), nullptr);
}
QM_TRAIL("SetupLifePage(VellMatrix3 *pMatrix, QmNumberFilter *pFilters)", kBaseClassName)

void TSurvBaseLifePage::AddCol(const char* upper, const char* lower, int32_t position, uint32_t flags) try {
  QmMatrixLabel label;
  label.AddLabel(0, upper, 0, 0);
  label.AddLabel(1, lower, 0, 0);
  label.SetFlags(flags | kColumnFlags);
  // New cells start with the value of a default TRateCell. Only the value is copied into the raw
  // bytes, so the rest of the cell stays zero.
  const TRateCell fill;
  unsigned char cell[VellMatrix2::kCellSize] = {};
  std::memcpy(cell, &fill.value, sizeof fill.value);
  page_->AddCol(label, position, cell);
}
QM_TRAIL("AddCol(const char *sUpper, const char *sLower, short nPos, long lFlags)", kBaseClassName)

void TSurvBaseLifePage::SetElement(VellMatrix2& page, double value, uint16_t flags, int32_t row, int32_t col) try {
  // Writing and noting go together: a flag that skips NoteFlags would show in a cell without its
  // column being widened or its legend being printed. FillPage, which writes whole rows, calls
  // NoteFlags itself.
  TRateCell{value, flags}.Write(page, row, col);
  NoteFlags(flags, col);
}
QM_TRAIL("SetElement(QmMatrix2 *pPage, double dValue, short nFlags, long lRow, long lCol)", kBaseClassName)

void TSurvBaseLifePage::NoteFlags(uint16_t flags, int32_t col) {
  // Keeps the largest flag count seen in the column, not the latest: cells with 1, 3 and 0 flags
  // leave a width of 3. The flags themselves are joined by OR for the legends. The checked at()
  // throws if the column has no entry.
  if (flags != 0) {
    int16_t& width = flagWidths_.at(static_cast<size_t>(col));
    width = std::max<int16_t>(width, static_cast<int16_t>(CountFlagBits(flags)));
    usedFlags_ |= flags;
  }
}

// Fills page row 0, the state before any follow-up: everyone at risk, no events, survival at its
// full value. It reads the first expanded row, so the expansion must have run for this page.
void TSurvBaseLifePage::CreateZeroInterval(VellMatrix2& page, bool relative, bool period) try {
  // Full survival is 100 when percentages are shown and 1 otherwise, to match the scale of the
  // rows below.
  const double scale = IntParameter(survival_parameters::kShowPercentages) != 0 ? 100 : 1;
  const double atRisk = (period ? expand_.GetPeriodRows() : expand_.GetRows()).Value(0, expand_column::kAlive);
  if (IntParameter(session_parameters::kStatistic) == kCauseSpecificProbSurvival) {
    // Everything starts as missing and the known columns are then overwritten, so standard errors
    // and confidence limits need no list of their own.
    for (int32_t col = 0; col < GetNumColumns(); ++col) {
      SetElement(page, kMissingValue, 0, 0, col);
    }
    SetElement(page, atRisk, 0, 0, 0);
    // Columns 1 to 4 are the two death counts, lost and withdrawn. Columns 14 to 20 are the
    // probabilities of death: one for all causes, three for the specified cause and three for
    // other causes. All are zero at time 0.
    for (const int32_t col : {1, 2, 3, 4, 14, 15, 16, 17, 18, 19, 20}) {
      SetElement(page, 0, 0, 0, col);
    }
    SetElement(page, atRisk, 0, 0, cod_column::kEffective);
    SetElement(page, scale, 0, 0, cod_column::kIntervalObserved);
    SetElement(page, scale, 0, 0, cod_column::kCumObserved);
    return;
  }
  SetElement(page, atRisk, 0, 0, 0);
  for (int32_t col = 1; col <= 3; ++col) {
    SetElement(page, 0, 0, 0, col);
  }
  SetElement(page, atRisk, 0, 0, 4);
  SetElement(page, scale, 0, 0, 5);
  SetElement(page, scale, 0, 0, 6);
  // On relative pages columns 7 to 10 are expected and relative survival, which also start at full
  // value. On the others the standard errors already begin at 7, and they have no value at time 0.
  const int32_t firstMissing = relative ? 11 : 7;
  for (int32_t col = 7; col < firstMissing; ++col) {
    SetElement(page, scale, 0, 0, col);
  }
  for (int32_t col = firstMissing; col < GetNumColumns(); ++col) {
    SetElement(page, kMissingValue, 0, 0, col);
  }
  // Statistic 7: no death yet of either cause.
  if (relative && GetNumColumns() > expand_column::kAllCausesDead) {
    // Overwrites part of what the loop above set to missing. After the 23 columns shared with the
    // relative statistic come 1 + 3 + 3 probabilities of death, which end at column 29; their
    // errors and limits from 30 on stay missing.
    for (int32_t col = expand_column::kAllCausesDead; col <= 29; ++col) {
      SetElement(page, 0, 0, 0, col);
    }
  }
}
QM_TRAIL("CreateZeroInterval(QmMatrix2 *pPage, bool bRelative, bool bPeriod)", kBaseClassName)

void TSurvBaseLifePage::SetColFlagWidth(VellMatrix2& page) {
  // Copies the widths as they stand at the call, so CalcPage waits for the last block; an earlier
  // call would miss flags that later pages bring.
  for (int32_t col = 0; col < GetNumColumns(); ++col) {
    page.GetColLabel(col)->SetType(static_cast<uint16_t>(flagWidths_[static_cast<size_t>(col)]));
  }
}

void TSurvBaseLifePage::SetPageFootnote(VellMatrix2& page, const std::string& text) const {
  // The session's own footnote comes first and the text follows with nothing put between them. The
  // session string must not be null, since a std::string is built from it.
  page.SetFootnote((std::string(session_->GetSpecialString(kFootnote)) + text).c_str());
}

// Returns true when the page is to be shown, and false when it is suppressed, in which case the
// reason has already been written as the footnote. With a minimum of 25, 0 cases and 24 cases each
// give their own text and 25 cases are shown.
bool TSurvBaseLifePage::SupressPage(VellMatrix2& page, int32_t cases) try {
  // With the setting off the minimum is 0, so only an empty page is held back.
  const int32_t minimum = IntParameter(survival_parameters::kSuppressUnderMinimum) != 0
                              ? IntParameter(survival_parameters::kMinimumCases)
                              : 0;
  std::string text;
  if (cases == 0) {
    text = "\tNo cases for this page.";
  } else if (cases < minimum) {
    text = "\tPage not displayed due to less than " + std::to_string(minimum) + " cases.";
  } else {
    return true;
  }
  if (otherPresent_) {
    text += "\r\n\t[OTHER] is calculated at run time.";
  }
  SetPageFootnote(page, text);
  return false;
}
QM_TRAIL("SupressPage(QmMatrix2 *pPage, long lCases)", kBaseClassName)

void TSurvBaseLifePage::SupressRows(VellMatrix2& page, int32_t row) try {
  const int16_t spInts = spInt_->GetNumSpInts();
  // Stops short of the specified-interval rows, which take one row more than their number: with 13
  // rows and 2 such intervals the end is row 10.
  const int32_t end = page.GetNumRowLabels() - (spInts > 0 ? spInts + 1 : 0);
  for (int32_t r = row; r < end; ++r) {
    // A zero in column 0 marks the start of the rows that hold nothing. ClearPage puts that zero
    // in every row, so on a freshly cleared page the loop ends at the first row that was not
    // filled.
    if (page.GetNumber(r, 0) == 0) {
      break;
    }
    SetElement(page, 0, 0, r, 0);
  }
}
QM_TRAIL("SupressRows(QmMatrix2 *pPage, long lRow)", kBaseClassName)

// A page object serves every page of its kind: nothing of the page before may show on this one.
void TSurvBaseLifePage::ClearPage(VellMatrix2& page) try {
  const auto size = static_cast<size_t>(VellMatrix2::kCellSize);
  rowCells_.resize(static_cast<size_t>(page.GetNumCols()) * size);
  // Column 0 gets a real zero, which SupressRows looks for, while the others get the default cell.
  // The row is put together once and then written to every row, the specified-interval rows
  // included.
  for (size_t col = 0; col < static_cast<size_t>(page.GetNumCols()); ++col) {
    (col == 0 ? TRateCell{0.0, 0} : TRateCell{}).Put(&rowCells_[col * size]);
  }
  for (int32_t row = 0; row < page.GetNumRowLabels(); ++row) {
    page.SetRow(rowCells_.data(), row);
  }
}
QM_TRAIL("ClearPage()", kBaseClassName)

void TSurvBaseLifePage::SetMedianFootnote(std::string& text, bool observedNotReached, double observed,
                                          bool relativeNotReached, double relative, int16_t lastInterval) const {
  const bool kaplanMeier = IntParameter(survival_parameters::kKaplanMeier) != 0;
  // The period method works in one-month intervals whatever the interval length setting says.
  const int32_t months =
      IntParameter(survival_parameters::kPeriodMethod) != 0 ? 1 : IntParameter(survival_parameters::kMonthsPerInterval);
  const std::string last = std::to_string(lastInterval);
  // A Kaplan-Meier median is printed as a whole interval number, with any fraction cut off, while
  // an actuarial one keeps it: 4.25 is printed as "4" or as "4.25".
  const auto median = [&](double value) {
    return kaplanMeier ? std::to_string(static_cast<int32_t>(value)) : FormatG(value);
  };
  text +=
      "\tMedian survival time (interval = " + std::to_string(months) + (months == 1 ? " month)" : " months)") + ":  ";
  // Zero while the median is still being sought means survival never fell far enough, so only the
  // lower bound can be given. Values above kMedianCasesRanOut read the same way, and the exact
  // value means not available. These marks must be caught before the last branch, which would
  // print them as intervals.
  if ((observedNotReached && observed == 0) || observed > Expand::kMedianCasesRanOut) {
    text += "Observed is greater than " + last + " intervals";
  } else if (observed == Expand::kMedianCasesRanOut) {
    text += "Observed is not available";
  } else {
    text += "Observed = " + median(observed) + " intervals";
  }
  if (!IsRelative()) {
    text += ".";
    return;
  }
  // Tested ahead of the comparisons with kMedianCasesRanOut so that this mark gets its own text
  // whatever its size. The observed median has no such case.
  if (relative == Expand::kMedianAmbiguous) {
    text += "; Relative could not be calculated due to increasing rates or rates over 1.0.";
  } else if ((relativeNotReached && relative == 0) || relative > Expand::kMedianCasesRanOut) {
    text += "; Relative is greater than " + last + " intervals.";
  } else if (relative == Expand::kMedianCasesRanOut) {
    text += "; Relative is not available.";
  } else {
    text += "; Relative = " + median(relative) + " intervals.";
  }
}

// Call this after FillPage: some legends depend on usedFlags_, lastAllCensored_ and the state of
// expand_, which are settled only once the rows are in.
void TSurvBaseLifePage::SetFlagFootnote(std::string& text) const {
  if (!text.empty()) {
    text += "\r\n";
  }
  text += "\tConfidence interval:  Log(-Log()) Transformation.  The level is " +
          FormatG(session_->GetParameter(survival_parameters::kConfidenceLevel)) + "%.";
  text +=
      IntParameter(survival_parameters::kKaplanMeier) != 0 ? "\r\n\tKaplan-Meier method." : "\r\n\tActuarial method.";
  // That no adjustment was made is worth saying only where expected survival is used; the two
  // methods are named for every statistic.
  switch (IntParameter(survival_parameters::kHeterogeneity)) {
    case 0:
      if (IsRelative()) {
        text += "  No adjustment for heterogeneity.";
      }
      break;
    case 1:
      text += "  Exact method of adjustment for heterogeneity.";
      break;
    case 2:
      text += "  Simplified method of adjustment for heterogeneity.";
      break;
    default:
      break;
  }
  if (otherPresent_) {
    text += "\r\n\t[OTHER] is calculated at run time.";
  }
  // The legends for * and # here, and for ^ below, follow the settings alone, so they appear even
  // if no cell carries the mark. Those for +, ! and @ depend on what was found while filling.
  if (IntParameter(survival_parameters::kAdjustOverOne) != 0) {
    text += IntParameter(survival_parameters::kShowPercentages) != 0
                ? "\r\n  *\tThe relative rate is over 100 percent and has been adjusted."
                : "\r\n  *\tThe relative rate is over 1.0 and has been adjusted.";
  }
  if (IntParameter(survival_parameters::kAdjustIncreasing) != 0) {
    text += "\r\n  #\tThe relative cumulative rate increased from a prior interval and has been adjusted.";
  }
  if (IntParameter(survival_parameters::kSePercentageOn) != 0 && IntParameter(survival_parameters::kSePercentage) > 0) {
    text += "\r\n  ^\tThe standard error for the relative cumulative rate is greater than " +
            std::to_string(IntParameter(survival_parameters::kSePercentage)) + "%.";
  }
  if (lastAllCensored_ || (usedFlags_ & surv_flags::kNotCalculable) != 0) {
    text += "\r\n  +\tThe statistic could not be calculated.";
  }
  const int32_t statistic = IntParameter(session_parameters::kStatistic);
  // The & legend needs both the adjustment setting and one of the two statistics that have crude
  // probabilities of death.
  if (IntParameter(survival_parameters::kAdjustOverOne) != 0 &&
      (statistic == kCauseSpecificProbSurvival || statistic == kCrudeProbSurvival)) {
    text +=
        "\r\n  &\tThe crude rate is less than zero or decreased from a prior interval and has been adjusted.  Interval "
        "statistics will not sum to cumulative.";
  }
  if (IntParameter(survival_parameters::kSuppressUnderMinimum) != 0 && expand_.IsPeriodUnderMinCases()) {
    text +=
        "\r\n\tSome or all rows suppressed since one or more of the contributing life pages was suppressed due "
        "to less than " +
        std::to_string(IntParameter(survival_parameters::kMinimumCases)) + " cases.";
  }
  if ((usedFlags_ & surv_flags::kNoCasesLeft) != 0) {
    text += "\r\n  !\tNot enough intervals to produce rate.";
  }
  if ((usedFlags_ & surv_flags::kTooWide) != 0) {
    text += "\r\n  @\tThe width of the confidence interval is greater than " + FormatG(kConfidenceWidthLimit) +
            " times the standard error.";
  }
}

SurvLifePage::SurvLifePage(const TSession* session, SurvSpInt* spInt) try : TSurvBaseLifePage(session, spInt) {}
QM_TRAIL("SurvLifePage(TSession *pSession, SurvSpInt *pSpInt, long lPageKind)", kClassName)

namespace {

// The product of the numbers of values of the session's page, row and column variables.
int32_t CountTableCells(const TSession& session) {
  int32_t pages = 1;
  for (const auto& variable : session.GetVariables()) {
    // The period estimate variable is left out because SurvPeriodLifePage::ComputeNumPages
    // multiplies by it separately; counted here it would enter twice. Variables with 3 and 4
    // values give 12 cells, and a table without any gives 1.
    if (variable->GetDimension() <= TSessionVar::kPage && std::strcmp(variable->GetName(), kPeriodEstimateName) != 0) {
      pages *= variable->GetNumFormats();
    }
  }
  return pages;
}

// An absent variable counts as 0, and each caller settles what that means: no detail pages, a
// single period estimate, or no month limit.
int32_t CountFormats(const TSession& session, const char* name) {
  const TSessionVar* variable = session.GetVariable(name);
  return variable != nullptr ? variable->GetNumFormats() : 0;
}

}  // namespace

// Under the period method the cohort pages are the contributing years' detail (survival_parameters::kPeriodDetail).
int32_t SurvLifePage::ComputeNumPages(const TSession& session) {
  if (session.GetParameter(survival_parameters::kPeriodMethod) != 0) {
    // Each table cell gets one detail page per contributing year: 12 cells and 5 years make 60
    // pages. Without that variable the product is 0.
    return session.GetParameter(survival_parameters::kPeriodDetail) == 0
               ? 0
               : CountTableCells(session) * CountFormats(session, kContributingYears);
  }
  return session.GetParameter(survival_parameters::kStandardLifeTable) == 0 ? 0 : CountTableCells(session);
}

int32_t SurvPeriodLifePage::ComputeNumPages(const TSession& session) {
  if (session.GetParameter(survival_parameters::kPeriodMethod) == 0 ||
      session.GetParameter(survival_parameters::kStandardLifeTable) == 0) {
    return 0;
  }
  // At least one estimate is assumed, so 12 cells give 12 pages without the period estimate
  // variable and 36 with three estimates.
  return std::max(CountFormats(session, kPeriodEstimateName), 1) * CountTableCells(session);
}

void SurvLifePage::AddRows() try {
  if (IntParameter(survival_parameters::kPeriodMethod) != 0) {
    AddIntervalRows(PeriodIntervalCount(*session_), 1, true);
  } else {
    const int32_t months = IntParameter(survival_parameters::kMonthsPerInterval);
    // Only intervals of exactly 12 months are labelled in years; 6 or 24 months are labelled in
    // months.
    AddIntervalRows(IntParameter(survival_parameters::kIntervalCount), months, months != 12);
  }
}
QM_TRAIL("AddRows()", kClassName)

// The monthly rows only when the session holds the contributing years.
void SurvPeriodLifePage::AddRows() try {
  // With no intervals the page can still get its time 0 row, which depends on a setting of its
  // own.
  AddIntervalRows(session_->GetVariable(kContributingYears) != nullptr ? PeriodIntervalCount(*session_) : 0, 1, true);
}
QM_TRAIL("AddRows()", kPeriodClassName)

void TSurvBaseLifePage::AddIntervalRows(int32_t intervals, int32_t months, bool monthly) try {
  const TRateCell fill;
  unsigned char cell[VellMatrix2::kCellSize] = {};
  std::memcpy(cell, &fill.value, sizeof fill.value);
  const auto add = [&](const std::string& number, const std::string& text) {
    // Checked before each row, so a cancelled run leaves by exception with the template partly
    // built. Without a progress object there is nothing to ask.
    if (progress_ != nullptr && progress_->IsCancelled()) {
      throw QmOperationCanceled("Operation Cancelled", kBaseClassName);
    }
    const int32_t position = page_->GetNumRowLabels();
    QmMatrixLabel label;
    label.AddLabel(0, number.c_str(), position, 0);
    label.AddLabel(1, text.c_str(), position, 0);
    label.SetFlags(kIntervalRowFlags);
    page_->AddRow(label, position, cell);
  };
  // Time 0 must be added first: FillPage finds interval j, counted from 0, at row j, or at row j +
  // 1 when this row is present.
  if (IntParameter(survival_parameters::kZerothInterval) != 0) {
    add("0", "Time 0");
  }
  for (int32_t i = 1; i <= intervals; ++i) {
    std::string text;
    // With 3 months per interval the first labels are "< 3 mo", "3-<6 mo" and "6-<9 mo". In years
    // they run "< 1 yr", "1-<2 yr".
    if (monthly) {
      text = i == 1 ? "< " + std::to_string(months) + " mo"
                    : std::to_string((i - 1) * months) + "-<" + std::to_string(i * months) + " mo";
    } else {
      text = i == 1 ? "< 1 yr" : std::to_string(i - 1) + "-<" + std::to_string(i) + " yr";
    }
    add(std::to_string(i), text);
  }
}
QM_TRAIL("AddIntervalRows()", kBaseClassName)

// Under the period method cohort page i (from 0) shows the months of its contributing year, 12 x ((i + 1) modulo
// the contributing years), 0 meaning all of them.
void SurvLifePage::CalcPage(VellMatrix2& page, int32_t block, SurvSpInt& spInt, const CohortIntervalRow* foundation,
                            const std::vector<std::vector<double>>& spIntCumExpected) try {
  const bool period = IntParameter(survival_parameters::kPeriodMethod) != 0;
  const int32_t intervals = LifeTableIntervalCount(*session_);
  page.SetFlags(kCohortPage);
  // A block has one row more than its intervals and expanded rows, and the case count is read from
  // its row 1. With 10 intervals and 2 expanded rows a block has 13 rows, so block 3 is read at
  // row 40. The product is taken in size_t so that it does not overflow 32 bits.
  const int32_t rowsPerBlock = intervals + spInt.GetNumExpanded() + 1;
  const int32_t cases = foundation[static_cast<size_t>(block) * static_cast<size_t>(rowsPerBlock) + 1].nEntered;
  int32_t monthLimit = 0;
  const int32_t contributing = CountFormats(*session_, kContributingYears);
  if (period && contributing > 0) {
    // Cohort blocks are numbered after the period cells, hence the subtraction. With 3
    // contributing years and 30 intervals, pages 0, 1 and 2 get 12, 24 and 0, and the 0 then
    // becomes 30. The cap comes into play when the years reach past the last interval.
    monthLimit = std::min(12 * ((block - numPeriodCells_ + 1) % contributing), intervals);
    monthLimit = monthLimit == 0 ? intervals : monthLimit;
  }
  ClearPage(page);
  const bool shown = SupressPage(page, cases);
  int16_t last = 0;
  // A suppressed page is not expanded, so last stays 0 and FillPage copies no rows.
  if (shown) {
    if (IntParameter(session_parameters::kStatistic) == kCauseSpecificProbSurvival) {
      expand_.ExpandLifePageCOD(block, spInt, foundation, spIntCumExpected, false, static_cast<int16_t>(monthLimit));
    } else {
      expand_.ExpandLifePage(block, spInt, foundation, spIntCumExpected, false, static_cast<int16_t>(monthLimit));
    }
    last = expand_.GetLastInterval();
  }
  FillPage(page, shown, false, last, spInt);
  if (shown) {
    std::string text;
    SetMedianFootnote(text, expand_.IsSeekingObservedMedian(), expand_.GetMedianObserved(),
                      expand_.IsSeekingRelativeMedian(), expand_.GetMedianRelative(), last);
    SetFlagFootnote(text);
    SetPageFootnote(page, text);
  }
  // True only for the last cohort block. The column widths are complete at that point only if the
  // other blocks have been calculated before it.
  if (block - numPeriodCells_ + 1 == numCells_) {
    SetColFlagWidth(page);
  }
}
QM_TRAIL(
    "CalcLifePage(QmMatrix2 *pPage, long lPage, SurvSpInt *pSpInt, CohortIntervalRow *pTmpCohortMatrix, "
    "double **pSpIntCumExpected)",
    kClassName)

void TSurvBaseLifePage::FillPage(VellMatrix2& page, bool shown, bool period, int16_t last, SurvSpInt& spInt) try {
  const int32_t statistic = IntParameter(session_parameters::kStatistic);
  const bool relative = IsRelative();
  const int32_t zeroth = IntParameter(survival_parameters::kZerothInterval) != 0 ? 1 : 0;
  if (shown) {
    // Refreshed only for a shown page, as a suppressed one was not expanded and gets no flag
    // footnote.
    lastAllCensored_ = expand_.IsLastAllCensored();
    if (zeroth != 0) {
      CreateZeroInterval(page, relative, period);
    }
  }
  const ExpandRows& rows = period ? expand_.GetPeriodRows() : expand_.GetRows();
  // Each row's cells are put together and written at once.
  if (page.GetNumCols() != GetNumColumns()) {
    // The row buffer has one cell for each template column, and SetRow takes only a pointer, so a
    // page of another width has to be refused before anything is copied.
    QmException::ThrowFormatted("The page has %d columns, not the %d of its template", kBaseClassName,
                                page.GetNumCols(), GetNumColumns());
  }
  const auto size = static_cast<size_t>(VellMatrix2::kCellSize);
  rowCells_.resize(static_cast<size_t>(GetNumColumns()) * size);
  for (int32_t j = 0; j < last; ++j) {
    for (int32_t col = 0; col < GetNumColumns(); ++col) {
      // The expansion keeps its own column order, and the map gives the source of each page
      // column. On a crude page column 26 comes from work column 28 and column 30 from work column
      // 26. On observed pages column 7 comes from 11, passing over expected and relative survival.
      // Each map needs an entry for every column of its template.
      const int32_t work = statistic == kRelativeSurvival            ? col
                           : statistic == kCrudeProbSurvival         ? kCrudeWorkColumns[col]
                           : statistic == kCauseSpecificProbSurvival ? kCauseOfDeathWorkColumns[col]
                                                                     : kObservedWorkColumns[col];
      // Value and flags are read through the same work column, so a mark stays with its number.
      const uint16_t flags = rows.Flag(j, work);
      TRateCell{rows.Value(j, work), flags}.Put(&rowCells_[static_cast<size_t>(col) * size]);
      NoteFlags(flags, col);
    }
    page.SetRow(rowCells_.data(), zeroth + j);
  }
  SupressRows(page, zeroth + (shown ? last : 0));
  if (spInt.GetNumSpInts() > 0) {
    if (shown) {
      // Runs after the interval rows are on the page and takes the width array itself, so that
      // these rows can widen columns too. Their flags are merged into usedFlags_ and then cleared,
      // so the next page does not inherit them from spInt.
      spInt.ComputeSpInts(page, rows, last, relative, flagWidths_.data());
      usedFlags_ |= spInt.GetFlagsOr();
      spInt.ClearFlagsOr();
    } else {
      spInt.SuppressRows(page, -1);
    }
  }
}
QM_TRAIL("FillPage()", kBaseClassName)

SurvPeriodLifePage::SurvPeriodLifePage(const TSession* session, SurvSpInt* spInt) try
    : TSurvBaseLifePage(session, spInt) {}
QM_TRAIL("SurvPeriodLifePage(TSession *pSession, SurvSpInt *pSpInt, long lPageKind)", kPeriodClassName)

void SurvPeriodLifePage::SetNumCells(int32_t cells) noexcept {
  TSurvBaseLifePage::SetNumCells(cells);
  // The expansion must hold the same cell count as the page, so both are set in this one call.
  expand_.SetPeriodCohortBase(cells);
}

void SurvPeriodLifePage::SetPeriodYears(int32_t years, const int32_t* groups) noexcept {
  // CalcPage takes its year index modulo this number, so it has to agree with the count the
  // expansion is given.
  numPeriodEstimateYears_ = years;
  expand_.SetPeriodCohortIndexing(years, groups);
}

void SurvPeriodLifePage::CalcPage(VellMatrix2& page, int32_t block, SurvSpInt& spInt,
                                  const CohortIntervalRow* foundation,
                                  const std::vector<std::vector<double>>& spIntCumExpected) try {
  page.SetFlags(kPeriodPage);
  const auto index = static_cast<uint32_t>(block);
  // The estimate year varies fastest over the blocks: with 3 years, block 7 is year index 1. The
  // floor of 1 avoids a division by zero and makes the index 0 when no years are set.
  const auto yearIndex = static_cast<int32_t>(index % static_cast<uint32_t>(std::max(numPeriodEstimateYears_, 1)));
  // Unlike a cohort page, this one is expanded before it is known whether it will be shown,
  // because the case count tested below comes from the expansion.
  const int16_t last =
      IntParameter(session_parameters::kStatistic) == kCauseSpecificProbSurvival
          ? expand_.ExpandPeriodLifePageCOD(index, spInt, foundation, spIntCumExpected, false, yearIndex)
          : expand_.ExpandPeriodLifePage(index, spInt, foundation, spIntCumExpected, false, yearIndex);
  ClearPage(page);
  const bool shown = SupressPage(page, expand_.GetFirstCohortSize());
  // The expansion may have found rows even for a suppressed page; passing 0 keeps them off it.
  FillPage(page, shown, true, shown ? last : int16_t{0}, spInt);
  if (shown) {
    std::string text;
    // The period medians are kept apart from the cohort ones in expand_, so the period getters
    // have to be used here.
    SetMedianFootnote(text, expand_.IsSeekingPeriodObservedMedian(), expand_.GetPeriodMedianObserved(),
                      expand_.IsSeekingPeriodRelativeMedian(), expand_.GetPeriodMedianRelative(), last);
    SetFlagFootnote(text);
    SetPageFootnote(page, text);
  }
  // Period blocks start at 0, so no offset is taken off as on cohort pages.
  if (block + 1 == numCells_) {
    SetColFlagWidth(page);
  }
}
QM_TRAIL(
    "CalcPage(QmMatrix2 *pPage, long lPage, SurvSpInt *pSpInt, CohortIntervalRow *pTmpCohortMatrix, "
    "double **pSpIntCumExpected)",
    kPeriodClassName)
