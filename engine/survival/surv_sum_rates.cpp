/*
 * Builds the cumulative summary table of a survival session: its labels, cells and footnotes, for
 * cohort or period data. The constructor reads the session and, when this table is wanted, sorts
 * its variables into page, row and column lists and fixes the statistic columns. SetupSumRatePage
 * must then lay out the labels before CalcSumRatePage fills pages one at a time. For each cohort
 * cell CalcRates runs the life table expansion and writes a flat array of interval blocks, which
 * is then spread over rows and columns. Cell flags gathered on the way decide column widths and
 * part of the footnote.
 */
#include "engine/survival/surv_sum_rates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/calc/calc_progress.h"
#include "engine/calc/math_helpers.h"
#include "engine/calc/rate_cell.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_refusal.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/survival_intervals.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/expand.h"
#include "engine/survival/surv_calc_parameters.h"
#include "engine/survival/surv_conf_intervals.h"
#include "engine/survival/surv_sp_int.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_missing_value.h"
#include "library/core/qm_string.h"

namespace {

using namespace surv_calc;

constexpr const char* kClassName = "SurvSumRates";
constexpr const char* kLayoutClassName = "SurvSumRates::AddColumns";
// Cell flags of the tables.
constexpr uint16_t kUnderMinimum = 0x40;
// CalcRates looks for exactly this value to decide on the "!" footnote, so it also marks
// statistics, medians and period counts that the expansion did not reach.
constexpr uint16_t kNotEnough = surv_flags::kNoCasesLeft;
// Label flags: every column and row, the case counts, the medians.
constexpr uint32_t kLabelFlags = 0x30;
constexpr uint32_t kCountColumns = 0x40;
constexpr uint32_t kMedianColumns = 0x1000000;
// Covers the high bits that the statistic texts carry, 0x02000000 up to 0x40000000. A standard
// error column with 0x22000030 overlaps it; a median column with 0x01000030 does not.
constexpr uint32_t kStatisticColumns = 0x7e000000;
constexpr int32_t kColumnLimit = 1000;
// CheckTableSize refuses a table that reaches the limit, so 55999 rows is the largest that passes,
// and 999 columns.
constexpr int32_t kRowLimit = 56000;

// Treats the variables as digits of a mixed-radix number in which the last one changes fastest.
// Variables with 2, 3 and 4 values get strides 12, 4 and 1 and 24 combinations; combination 17 is
// then 17/12 = 1, 5/4 = 1, 1/1 = 1. An empty list gives one combination.
std::vector<int32_t> Strides(const std::vector<TSessionVar*>& vars, int32_t& combinations) {
  std::vector<int32_t> strides(vars.size(), 1);
  combinations = 1;
  for (size_t i = vars.size(); i-- > 0;) {
    strides[i] = combinations;
    combinations *= vars[i]->GetNumFormats();
  }
  return strides;
}

// Only the bytes of the value are written, so callers zero the buffer first to give the rest of
// the cell a defined content.
void EmptyCell(unsigned char (&cell)[VellMatrix2::kCellSize]) {
  const TRateCell fill;
  std::memcpy(cell, &fill.value, sizeof fill.value);
}

}  // namespace

// The function try block also covers the member initializers. If the summary is not asked for, or
// the session's period setting differs from isPeriod, the variable lists stay empty and expand_
// stays null.
SurvSumRates::SurvSumRates(const TSession* session, QmCalcProgress* progress, SurvSpInt* spInt, bool isPeriod) try
    : session_(session),
      progress_(progress),
      spInt_(spInt),
      isPeriod_(isPeriod),
      summaryIntervals_(nullptr, nullptr, 'A') {
  numStats_ = ComputeNumStats(*session) + NumCountColumns();
  // Has to come before SetupTableVariables, which adds this count to the ordinary summary
  // intervals when it checks the interval variable.
  if (IntParameter(survival_parameters::kSpecialInSummary) != 0 && spInt_ != nullptr) {
    numSpIntervals_ = spInt_->GetNumSpInts();
  }
  const bool period = IntParameter(survival_parameters::kPeriodMethod) != 0;
  if (IsAskedFor(*session) && isPeriod_ == period) {
    SetupTableVariables();
  }
}
QM_TRAIL("SurvSumRates(TSession *pSession, QmCalcProgress *pProgress, SurvSpInt *pSpInt, bool bPeriod)", kClassName)

SurvSumRates::~SurvSumRates() = default;

int32_t SurvSumRates::IntParameter(int32_t index) const {
  return static_cast<int32_t>(session_->GetParameter(index));
}

// The switch alone is not enough: there must also be intervals to report, either summary intervals
// or special intervals that the session wants in the summary.
bool SurvSumRates::IsAskedFor(const TSession& session) {
  return session.GetParameter(survival_parameters::kCumulativeSummary) != 0 &&
         (*session.GetMatrixInterval() != '\0' ||
          (session.GetParameter(survival_parameters::kSpecialInSummary) != 0 && *session.GetInterval() != '\0'));
}

int32_t SurvSumRates::ComputeNumPages(const TSession& session) {
  if (!IsAskedFor(session)) {
    return 0;
  }
  // Starts at one, so a session without page variables still gets a single page; zero is kept for
  // a summary that is not asked for.
  int32_t pages = 1;
  for (const auto& variable : session.GetVariables()) {
    if (variable->GetDimension() == TSessionVar::kPage) {
      pages *= variable->GetNumFormats();
    }
  }
  return pages;
}

// Counts medians and statistics but not the case counts, which the constructor adds. The sum must
// equal the columns listed by StatTexts and SetupStatColumns, or blocks in CalcRates shift against
// their labels. Observed and relative survival with medians, standard errors and limits give 2 + 2
// + 2 + 4 = 10.
uint16_t SurvSumRates::ComputeNumStats(const TSession& session) {
  const auto on = [&session](int32_t index) { return session.GetParameter(index) > 0 ? 1 : 0; };
  const int32_t o = on(survival_parameters::kCumObserved);
  const int32_t e = on(survival_parameters::kCumExpected);
  const int32_t r = on(survival_parameters::kCumRelative);
  const int32_t c = on(survival_parameters::kCumCrude);
  // Crude probabilities come in pairs, specified and other causes, so they weigh two here, two
  // more with standard errors and four more with limits.
  int32_t count = o + e + r + 2 * c;
  if (session.GetParameter(survival_parameters::kSummaryMedian) != 0) {
    count += o + r;
  }
  if (on(survival_parameters::kCumStandardErrors) != 0) {
    count += o + r + 2 * c;
  }
  if (on(survival_parameters::kSummaryIntervals) != 0) {
    count += 2 * o + 2 * r + 4 * c;
  }
  return static_cast<uint16_t>(count);
}

// Only observed and relative survival have a median. Expected survival and the crude probabilities
// add no column here, in line with ComputeNumStats.
int32_t SurvSumRates::NumMedianColumns() const {
  return IntParameter(survival_parameters::kSummaryMedian) == 0
             ? 0
             : (IntParameter(survival_parameters::kCumObserved) > 0 ? 1 : 0) +
                   (IntParameter(survival_parameters::kCumRelative) > 0 ? 1 : 0);
}

// Decisions (sessions read from a file need not hold what the session pages write): the interval level needs the
// variable of special string 58 with one value per interval block, and the interval dimension is a row (0) or a
// column (1).
void SurvSumRates::SetupTableVariables() try {
  if (IntParameter(survival_parameters::kCumulativeSummary) != 0 && *session_->GetMatrixInterval() != '\0') {
    summaryIntervals_.SetValue(session_->GetMatrixInterval(), 'S');
  }
  const int32_t dimension = IntParameter(survival_parameters::kSummaryDimension);
  // The later code treats every value other than 0 and 1 as neither row nor column, which would
  // leave the interval level out of both lists, so such a session is refused here.
  if (dimension != 0 && dimension != 1) {
    const session_text::ParameterKey& key =
        *session_text::FindParameterKey(session_->GetSessionType(), survival_parameters::kSummaryDimension);
    RaiseParameter(kClassName, *session_, survival_parameters::kSummaryDimension,
                   session_text::QuotedValue(key, 0) + " or " + session_text::QuotedValue(key, 1) +
                       ": the summary table places the summary intervals on its rows or its columns");
  }
  std::string name = session_->GetSpecialString(kSurvivalSummaryInterval);
  // Keeps the part before the first tilde; without a tilde, find returns npos and substr keeps the
  // whole name.
  name = name.substr(0, name.find('~'));
  intervalVar_ = session_->GetVariable(name.c_str());
  // Each block of numStats_ values in CalcRates belongs to one value of the interval variable,
  // ordinary intervals first and special ones after. The two counts must match, or labels and
  // cells would not line up.
  const int32_t blocks = GetNumSummaryIntervals() + numSpIntervals_;
  if (intervalVar_ == nullptr) {
    QmException::ThrowFormatted("The summary interval variable \"%s\" is not in the session", kClassName, name.c_str());
  }
  if (intervalVar_->GetNumFormats() != blocks) {
    QmException::ThrowFormatted("The summary interval variable \"%s\" has %d values for %d summary intervals",
                                kClassName, name.c_str(), intervalVar_->GetNumFormats(), blocks);
  }
  numPages_ = 1;
  for (const auto& variable : session_->GetVariables()) {
    if (variable->GetDimension() == TSessionVar::kPage) {
      pageVars_.push_back(variable.get());
      numPages_ *= variable->GetNumFormats();
    }
  }
  for (const auto& variable : session_->GetVariables()) {
    if (variable->GetDimension() == TSessionVar::kRow) {
      rowVars_.push_back(variable.get());
    }
  }
  // The interval variable goes last in its list, which gives it stride 1. CalcSumRatePage relies
  // on this when it places the blocks of one cohort next to each other.
  if (dimension == 0) {
    rowVars_.push_back(intervalVar_);
  }
  // Counts the cohort cells side by side in one row group. The interval variable is left out even
  // when it is a column, because CalcSumRatePage handles the interval blocks within each cell.
  numColCells_ = 1;
  for (const auto& variable : session_->GetVariables()) {
    if (variable->GetDimension() == TSessionVar::kColumn) {
      colVars_.push_back(variable.get());
      numColCells_ *= variable->GetNumFormats();
    }
  }
  // The period estimates follow the session's own column variables and so vary fastest among the
  // cohort cells, which is why CalcRates can take the estimate from block modulo their number.
  if (isPeriod_) {
    TSessionVar* estimates = session_->GetVariable(kPeriodEstimateName);
    if (estimates != nullptr) {
      colVars_.push_back(estimates);
      numColCells_ *= estimates->GetNumFormats();
    }
  }
  if (dimension == 1) {
    colVars_.push_back(intervalVar_);
  }
  // The setters for period data test this pointer, since it exists only for a table that is really
  // set up.
  expand_ = std::make_unique<Expand>(session_, spInt_);
  SetupSumRates();
  SetupStatColumns();
}
QM_TRAIL("SetupTableVariables()", kClassName)

int16_t SurvSumRates::GetLastSummaryInterval() const {
  // Minus one means that there are no summary intervals, as distinct from 0, which is a valid
  // interval at the start of follow-up.
  int16_t last = -1;
  for (int32_t b = 0; b < GetNumSummaryIntervals(); ++b) {
    int16_t high = 0;
    summaryIntervals_.GetRange(b).GetHigh(&high, 'S');
    last = std::max(last, high);
  }
  // With the period method the life table rows are months while the summary intervals are years,
  // so interval 5 becomes row 60.
  return last < 0 || IntParameter(survival_parameters::kPeriodMethod) == 0 ? last : static_cast<int16_t>(last * 12);
}

// Any index outside the table gives -1, the same answer as an interval that was not requested, so
// callers need no range check of their own.
int16_t SurvSumRates::GetSummaryIndex(int32_t i) const noexcept {
  return i >= 0 && static_cast<size_t>(i) < summaryIndex_.size() ? summaryIndex_[static_cast<size_t>(i)] : int16_t{-1};
}

void SurvSumRates::SetupSumRates() try {
  const int16_t last = GetLastSummaryInterval();
  const bool period = IntParameter(survival_parameters::kPeriodMethod) != 0;
  const int32_t limit = LifeTableIntervalCount(*session_);
  if (last < 0) {
    return;
  }
  // Maps an interval number to its block. Upper bounds 1, 3 and 5 give the entries -1, 0, -1, 1,
  // -1, 2, -1. If two blocks share an upper bound, the later one takes the entry.
  summaryIndex_.assign(static_cast<size_t>(last) + 2, -1);
  for (int32_t b = 0; b < GetNumSummaryIntervals(); ++b) {
    int16_t high = 0;
    summaryIntervals_.GetRange(b).GetHigh(&high, 'S');
    const int32_t v = period ? high * 12 : high;
    // The bound is the number of life table intervals. The test must precede the write below,
    // because a negative value would index outside the vector.
    if (v < 0 || v > limit) {
      QmException::Throw("Invalid summary rate interval.", kClassName);
    }
    summaryIndex_[static_cast<size_t>(v)] = static_cast<int16_t>(b);
  }
}
QM_TRAIL("SetupSumRates()", kClassName)

// The statistic columns after the counts and medians, in column order, with their work columns. Expected and
// relative survival (and the relative median) come only from the statistics with expected rates, 5 and 7; the crude
// probabilities of death only from 7 and 10. A session may ask for the others, whose columns then stay missing.
void SurvSumRates::SetupStatColumns() {
  const bool o = IntParameter(survival_parameters::kCumObserved) > 0;
  const bool e = IntParameter(survival_parameters::kCumExpected) > 0;
  const bool r = IntParameter(survival_parameters::kCumRelative) > 0;
  const bool se = IntParameter(survival_parameters::kCumStandardErrors) > 0;
  const bool ci = IntParameter(survival_parameters::kSummaryIntervals) > 0;
  const bool c = IntParameter(survival_parameters::kCumCrude) > 0;
  const int32_t statistic = IntParameter(session_parameters::kStatistic);
  const bool rates = statistic == kRelativeSurvival || statistic == kCrudeProbSurvival;
  const bool crude = statistic == kCrudeProbSurvival || statistic == kCauseSpecificProbSurvival;
  using K = StatColumn;
  auto& list = statColumns_;
  // Appends a group of columns when its options are on. Position in the list is the column's
  // offset within a block, so the order of these calls has to stay that of StatTexts.
  const auto add = [&list](bool on, std::initializer_list<StatColumn> columns) {
    if (on) {
      list.insert(list.end(), columns);
    }
  };
  // The two numbers are work columns of the expansion: CalcRates reads the second for
  // kCauseSpecificProbSurvival and the first otherwise. So observed survival comes from column 6,
  // or from 7 in that case. The next field asks for the standard error's flags as well, and the
  // last one tells whether the session's statistic yields the column.
  add(o, {{K::kSurvival, 6, 7, false, true}});
  add(e, {{K::kSurvival, 8, 8, false, rates}});
  add(r, {{K::kSurvival, 10, 10, true, rates}});
  add(se && o, {{K::kError, 12, 9, false, true}});
  add(se && r, {{K::kError, 18, 18, false, rates}});
  add(ci && o, {{K::kLimit, 15, 12, false, true}, {K::kLimit, 16, 13, false, true}});
  add(ci && r, {{K::kLimit, 21, 21, false, rates}, {K::kLimit, 22, 22, false, rates}});
  add(c, {{K::kCrude, 28, 23, false, crude}, {K::kCrude, 38, 29, false, crude}});
  add(c && se, {{K::kError, 29, 24, false, crude}, {K::kError, 39, 30, false, crude}});
  add(c && ci, {{K::kLimit, 32, 27, false, crude},
                {K::kLimit, 33, 28, false, crude},
                {K::kLimit, 42, 33, false, crude},
                {K::kLimit, 43, 34, false, crude}});
  // The relative median follows the count columns and, if shown, the observed median. With one
  // count column and an observed median its offset in the block is 2.
  if (NumMedianColumns() > 0 && r && !rates) {
    notComputed_.push_back(NumCountColumns() + (o ? 1 : 0));
  }
  const int32_t first = NumCountColumns() + NumMedianColumns();
  for (size_t s = 0; s < list.size(); ++s) {
    if (!list[s].computed) {
      notComputed_.push_back(first + static_cast<int32_t>(s));
    }
  }
}

// Gives the label text and flags of the columns of one block, in the order in which CalcRates
// fills them: counts, medians, then the entries of SetupStatColumns. A column added to one list
// must be added to the other and to ComputeNumStats.
std::vector<SurvSumRates::ColumnText> SurvSumRates::StatTexts() const {
  const bool o = IntParameter(survival_parameters::kCumObserved) > 0;
  const bool e = IntParameter(survival_parameters::kCumExpected) > 0;
  const bool r = IntParameter(survival_parameters::kCumRelative) > 0;
  const bool se = IntParameter(survival_parameters::kCumStandardErrors) > 0;
  const bool ci = IntParameter(survival_parameters::kSummaryIntervals) > 0;
  const bool c = IntParameter(survival_parameters::kCumCrude) > 0;
  const bool m = IntParameter(survival_parameters::kSummaryMedian) != 0;
  const bool causeSpecific = IntParameter(session_parameters::kStatistic) == kCauseSpecificSurvival;
  std::vector<ColumnText> texts;
  const auto add = [&texts](bool on, std::initializer_list<ColumnText> columns) {
    if (on) {
      texts.insert(texts.end(), columns);
    }
  };
  add(!isPeriod_, {{"N", 0x80000030}});
  add(isPeriod_, {{"Min N", 0x80000030}, {"Max N", 0x80000030}});
  add(m && o, {{causeSpecific ? "Median Cause-Spec" : "Median Obs", 0x01000030}});
  add(m && r, {{"Median Rel", 0x01000030}});
  add(o, {{causeSpecific ? "Cause-Spec" : "Observed", 0x02000030}});
  add(e, {{"Expected", 0x04000030}});
  add(r, {{"Relative", 0x08000030}});
  add(se && o, {{causeSpecific ? "SE~Cause-Spec" : "SE Obs", 0x22000030}});
  add(se && r, {{"SE Rel", 0x28000030}});
  add(ci && o, {{causeSpecific ? "Cause-Spec~Cum CI~Lower" : "Obs~Cum CIs~Lower", 0x42000030},
                {causeSpecific ? "Cause-Spec~Cum CI~Upper" : "Obs~Cum CIs~Upper", 0x42000030}});
  add(ci && r, {{"Rel~Cum CIs~Lower", 0x48000030}, {"Rel~Cum CIs~Upper", 0x48000030}});
  add(c, {{"Specified~COD", 0x10000030}, {"Other~CODs", 0x10000030}});
  add(c && se, {{"SE~Specified COD", 0x30000030}, {"SE~Other CODs", 0x30000030}});
  add(c && ci, {{"Specified~COD Cum CI~Lower", 0x50000030},
                {"Specified~COD Cum CI~Upper", 0x50000030},
                {"Other~CODs Cum CI~Lower", 0x50000030},
                {"Other~CODs Cum CI~Upper", 0x50000030}});
  return texts;
}

void SurvSumRates::SetPeriodCells(int32_t cells, bool cohortTables) {
  // CalcRates uses the period expansion only when this is not zero, so cohort tables turn it off
  // here even though the number of period blocks is still passed on below.
  periodCells_ = cohortTables ? 0 : cells;
  if (expand_ != nullptr) {
    expand_->SetPeriodCohortBase(cohortTables ? 0 : cells);
    expand_->SetNumPeriodBlocks(cells);
  }
}

void SurvSumRates::SetPeriodEstimates(int32_t count, const int32_t* groups) {
  // Kept here as well as in expand_ because CalcRates derives the estimate of a cell from it; a
  // count below one makes every cell use estimate 0.
  numPeriodEstimates_ = count;
  if (expand_ != nullptr) {
    expand_->SetPeriodCohortIndexing(count, groups);
  }
}

void SurvSumRates::SetCohortMaxFollowUp(const int32_t* maxFollowUp) {
  if (expand_ != nullptr) {
    expand_->SetCohortMaxFollowUp(maxFollowUp);
  }
}

void SurvSumRates::SetupSumRatePage(VellMatrix3& matrix, const SurvNumberFilters& filters) try {
  page_ = matrix.NewPage(0, 0);
  AddColumns();
  // Needs the columns to exist already, since there is one width per column label and SetElement
  // indexes this vector by column.
  colFlagWidths_.assign(static_cast<size_t>(page_->GetNumColLabels()), 0);
  AddRows();
  QmTableDesc shared(*page_);
  shared.SetColFilterForFlag(filters[0], kCountColumns);
  shared.SetColFilterForFlag(filters[5], kMedianColumns);
  shared.SetColFilterForFlag(filters[1], kStatisticColumns);
  page_->SetSharedLabels(matrix.AddSharedLabel(shared), nullptr);
  // Number of cohort cells on a page, and so the distance between the first cells of two pages. A
  // row variable with 3 values and a column variable with 2 give 6, or 24 with 4 period estimates.
  cellsPerPage_ = 1;
  for (const auto& variable : session_->GetVariables()) {
    if (variable->GetDimension() == TSessionVar::kRow || variable->GetDimension() == TSessionVar::kColumn) {
      cellsPerPage_ *= variable->GetNumFormats();
    }
  }
  if (IntParameter(survival_parameters::kPeriodMethod) != 0) {
    const TSessionVar* estimates = session_->GetVariable(kPeriodEstimateName);
    cellsPerPage_ *= estimates != nullptr ? estimates->GetNumFormats() : 1;
  }
}
QM_TRAIL("SetupSumRatePage(VellMatrix3 *pMatrix, QmNumberFilter *pFilters)", kClassName)

void SurvSumRates::AddComboLabels(QmMatrixLabel& label, const std::vector<TSessionVar*>& vars,
                                  const std::vector<int32_t>& strides, int32_t c, bool trim) const {
  // Peels one variable after another off the combination number, using the strides: the quotient
  // is the value's index and the remainder goes on to the next level. c is a copy, so the caller's
  // counter is not touched.
  for (size_t i = 0; i < vars.size(); ++i) {
    const int32_t v = c / strides[i];
    c %= strides[i];
    QmString text(vars[i]->GetFormat(v)->GetLabel());
    if (trim) {
      text.Deblank();
    }
    std::string shown = text.GetCString();
    // A leading "* " is dropped from the label, but only for a variable's first value; the same
    // prefix on a later value is kept.
    if (v == 0 && shown.rfind("* ", 0) == 0) {
      shown.erase(0, 2);
    }
    label.AddLabel(static_cast<int16_t>(i), shown.c_str(), v, 0);
  }
}

// Splits page number p like a row or column combination. firstLevel moves the labels down so that
// a caller can keep earlier levels of the same label for its own text.
void SurvSumRates::AddPageLabels(QmMatrixLabel& label, int32_t p, int16_t firstLevel) const {
  int32_t combos = 0;
  const std::vector<int32_t> strides = Strides(pageVars_, combos);
  for (size_t i = 0; i < pageVars_.size(); ++i) {
    const int32_t v = p / strides[i];
    p %= strides[i];
    label.AddLabel(static_cast<int16_t>(firstLevel + static_cast<int16_t>(i)), pageVars_[i]->GetFormat(v)->GetLabel(),
                   v, 0);
  }
}

void SurvSumRates::AddColumnStats(QmMatrixLabel& label, int16_t level) {
  unsigned char cell[VellMatrix2::kCellSize] = {};
  EmptyCell(cell);
  int32_t ordinal = 0;
  // One label object serves all columns of a combination: only the text, index and flags at this
  // level change, while the levels above keep the values set by AddComboLabels.
  for (const ColumnText& column : StatTexts()) {
    label.SetLabel(column.text, level);
    label.SetIndex(ordinal++, level);
    label.SetFlags(column.flags);
    page_->AddCol(label, page_->GetNumColLabels(), cell);
  }
}

// Runs before any label is added, so an oversized table fails without building it. Each caller
// passes 1 for the direction it does not know.
void SurvSumRates::CheckTableSize(int32_t columns, int32_t rows) {
  if (columns >= kColumnLimit) {
    QmException::Throw(
        ("You have " + std::to_string(columns) + " columns in your Summary Tables.  Please limit to less than 1,000.")
            .c_str(),
        kLayoutClassName);
  }
  if (rows >= kRowLimit) {
    QmException::Throw(
        ("You have " + std::to_string(rows) + " rows in your Summary Table.  Please limit to less than 56000.").c_str(),
        kLayoutClassName);
  }
}

template <class Body>
void SurvSumRates::ForEachCombination(int32_t combos, const char* text, const char* done, Body body) {
  if (progress_ != nullptr) {
    progress_->Update(text, 0);
  }
  // Reports about every 4 percent, at least one combination apart: 60 combinations give ceil(2.4)
  // = 3, so the first report comes after the third and shows 3 * 100 / 60 = 5 percent.
  const int32_t step = std::max(static_cast<int32_t>(std::ceil(combos * 0.04)), 1);
  bool goOn = true;
  for (int32_t c = 0; c < combos && goOn; ++c) {
    body(c);
    if ((c + 1) % step == 0 && progress_ != nullptr) {
      progress_->Update(text, static_cast<int16_t>((c + 1) * 100 / combos));
      // Cancelling is noticed only at a report. The loop then ends with the remaining labels
      // missing, and the step is not marked as done below. Without a progress object the loop
      // always runs to the end.
      goOn = !progress_->IsCancelled();
    }
  }
  if (progress_ != nullptr && goOn) {
    progress_->Update(done, 100);
    progress_->AdvanceStep();
  }
}

void SurvSumRates::AddColumns() try {
  if (colVars_.empty()) {
    page_->AddColLevel(0, "");
    QmMatrixLabel label;
    label.AddLabel(0, "Rates", 0, 0);
    AddColumnStats(label, 0);
    return;
  }
  int32_t combos = 0;
  colStrides_ = Strides(colVars_, combos);
  // colVars_ may include the interval variable, so its values count too. With 11 statistics, 90
  // combinations make 990 columns and pass, while 91 make 1001 and are refused.
  CheckTableSize(numStats_ * combos, 1);
  const auto levels = static_cast<int16_t>(colVars_.size());
  // Runs to levels inclusive: one level per variable and one more below them for the statistics.
  for (int16_t level = 0; level <= levels; ++level) {
    page_->AddColLevel(level, "");
  }
  ForEachCombination(combos, "Adding Summary Table Columns", "Summary table columns added.", [&](int32_t c) {
    QmMatrixLabel label;
    AddComboLabels(label, colVars_, colStrides_, c, true);
    label.AddLabel(levels, "Rates", 0, 0);
    AddColumnStats(label, levels);
  });
}

QM_TRAIL("AddColumns()", kClassName)

void SurvSumRates::AddRows() try {
  unsigned char cell[VellMatrix2::kCellSize] = {};
  EmptyCell(cell);
  // Happens when no variable is on the rows and the intervals are columns; the table still needs
  // one row to hold its cells.
  if (rowVars_.empty()) {
    page_->AddRowLevel(0, "");
    QmMatrixLabel label;
    label.AddLabel(0, "Cumulative Rates", 0, 0);
    page_->AddRow(label, 0, cell);
    return;
  }
  int32_t combos = 0;
  rowStrides_ = Strides(rowVars_, combos);
  CheckTableSize(1, combos);
  for (size_t level = 0; level < rowVars_.size(); ++level) {
    page_->AddRowLevel(static_cast<int32_t>(level), "");
  }
  ForEachCombination(combos, "Adding Summary Table Rows", "Summary table rows added.", [&](int32_t r) {
    QmMatrixLabel label;
    AddComboLabels(label, rowVars_, rowStrides_, r, false);
    label.SetFlags(kLabelFlags);
    page_->AddRow(label, r, cell);
  });
}
QM_TRAIL("AddRows(QmMatrix2 *pPage)", kClassName)

void SurvSumRates::CalcSumRatePage(VellMatrix2& page, int32_t p, const CohortIntervalRow* foundation,
                                   const std::vector<std::vector<double>>& spIntCumExpected, int32_t first) try {
  const bool byColumn = IntParameter(survival_parameters::kSummaryDimension) == 1;
  const int32_t blocks = GetNumSummaryIntervals() + numSpIntervals_;
  // Values of one cohort cell: one run of numStats_ per interval block. The two vectors are reused
  // for all cells, as CalcRates resets them on entry.
  const int32_t size = blocks * numStats_;
  const int32_t firstCell = first + p * cellsPerPage_;
  std::vector<double> values(static_cast<size_t>(size));
  std::vector<uint16_t> flags(static_cast<size_t>(size));
  bool notEnough = false;
  bool notCalculable = false;
  for (int32_t a = firstCell; a < firstCell + cellsPerPage_; ++a) {
    const int32_t k = a - firstCell;
    // The call stands left of the || on purpose: the other way round, the first cell with missing
    // intervals would stop all later cells from being calculated.
    notEnough = CalcRates(values, flags, a, foundation, spIntCumExpected, notCalculable) || notEnough;
    const int32_t rowGroup = k / numColCells_;
    const int32_t colGroup = k % numColCells_;
    for (int32_t i = 0; i < size; ++i) {
      // With 3 blocks of 4 statistics and 2 column cells, cell k = 5 has row group 2 and column
      // group 1. Its value i = 6 goes to row 2 * 3 + 1 = 7 and column 1 * 4 + 2 = 6, or, with
      // intervals as columns, to row 2 and column 12 + 6 = 18.
      const int32_t row = byColumn ? rowGroup : rowGroup * blocks + i / numStats_;
      const int32_t col = byColumn ? colGroup * size + i : colGroup * numStats_ + i % numStats_;
      SetElement(page, values[static_cast<size_t>(i)], flags[static_cast<size_t>(i)], row, col);
    }
  }
  // Has to follow the cell loop, because SetElement collects the flags that the footnote tests.
  // Nothing here clears them between pages, so flags from earlier pages count as well.
  SetFootnote(page, notEnough, notCalculable);
  // The widths are maxima over the pages written so far, so they are final only if the page with
  // the highest number is calculated last.
  if (p == numPages_ - 1) {
    SetColFlagWidth(page);
  }
}
QM_TRAIL(
    "CalcSumRatePage(QmMatrix2 *pPage, long lPage, CohortIntervalRow *pTmpCohortMatrix, double "
    "**pSpIntCumExpected, long lFirstCohort)",
    kClassName)

bool SurvSumRates::CalcRates(std::vector<double>& values, std::vector<uint16_t>& flags, int32_t block,
                             const CohortIntervalRow* foundation,
                             const std::vector<std::vector<double>>& spIntCumExpected, bool& notCalculable) try {
  // Every value starts as missing, so the branches below that only set flags leave a blank cell
  // with the right mark.
  std::fill(values.begin(), values.end(), kMissingValue);
  std::fill(flags.begin(), flags.end(), uint16_t{0});
  const bool cod = IntParameter(session_parameters::kStatistic) == kCauseSpecificProbSurvival;
  const bool period = periodCells_ != 0;
  int32_t handled = 0;
  if (period) {
    // The remainder picks the estimate because the estimates vary fastest: with 4 estimates, block
    // 10 belongs to estimate 2.
    const int32_t year = numPeriodEstimates_ < 1 ? 0 : block % numPeriodEstimates_;
    handled = cod ? expand_->ExpandPeriodLifePageCOD(static_cast<uint32_t>(block), *spInt_, foundation,
                                                     spIntCumExpected, true, year)
                  : expand_->ExpandPeriodLifePage(static_cast<uint32_t>(block), *spInt_, foundation, spIntCumExpected,
                                                  true, year);
  } else if (cod) {
    handled = expand_->ExpandLifePageCOD(block, *spInt_, foundation, spIntCumExpected, true, 0);
  } else {
    handled = expand_->ExpandLifePage(block, *spInt_, foundation, spIntCumExpected, true, 0);
  }
  const ExpandRows& rows = period ? expand_->GetPeriodRows() : expand_->GetRows();
  const int32_t cases = period ? expand_->GetFirstCohortSize() : expand_->GetCohortSize();
  // Chosen by the session's period setting and not by periodCells_, so a cohort table in a period
  // session also takes the period's last interval.
  const int32_t lastRow = IntParameter(survival_parameters::kPeriodMethod) != 0 ? expand_->GetPeriodLastInterval()
                                                                                : expand_->GetLastInterval();
  bool allDied = false;
  bool allCensored = false;
  // Guards the row index lastRow - 1. Both results ask whether the last row's column 0 is fully
  // used up by the columns subtracted from it; they let a period table show its counts even though
  // the expansion stopped early.
  if (lastRow >= 1) {
    const auto at = [&rows, lastRow](int32_t col) { return rows.Value(lastRow - 1, col); };
    allDied = cod ? at(0) - at(1) - at(2) == 0 : at(0) - at(1) == 0;
    allCensored = cod ? at(0) - at(3) - at(4) == 0 : at(0) - at(2) - at(3) == 0;
  }
  // Needs at least one case, so an empty cohort shows a count of 0 and not the mark for too few
  // cases.
  const bool suppressed = cases >= 1 && (period ? expand_->IsPeriodUnderMinCases() : expand_->IsUnderMinCases());
  const int32_t counts = NumCountColumns();
  const int32_t medians = NumMedianColumns();
  const int32_t stats = numStats_ - counts - medians;
  const auto set = [&values, &flags](int32_t at, double value, uint16_t flag) {
    values[static_cast<size_t>(at)] = value;
    flags[static_cast<size_t>(at)] = flag;
  };
  // The statistic columns of a block at pos from row of the expansion; special rows always carry the relative
  // survival's SE flags.
  const auto copyRow = [&](int32_t pos, int32_t row, bool special) {
    const bool errorsShown = IntParameter(survival_parameters::kCumStandardErrors) > 0;
    for (size_t s = 0; s < statColumns_.size(); ++s) {
      const StatColumn& column = statColumns_[s];
      const int32_t work = cod ? column.codColumn : column.column;
      uint16_t flag = rows.Flag(row, work);
      // The flags of the standard error normally show in its own column. When that column is
      // hidden they are merged into the relative survival, so that their marks are not lost.
      if (column.relative && (special || !errorsShown)) {
        flag |= rows.Flag(row, expand_column::kSeCumRelative);
      }
      set(pos + static_cast<int32_t>(s), rows.Value(row, work), flag);
    }
  };

  int32_t pos = 0;
  int32_t written = 0;
  // Interval 0 has no row in the expansion, so its block is filled separately, and only if it is
  // the first one. The loop below then goes on behind it.
  if (GetSummaryIndex(0) == 0) {
    pos = GetZeroIntervalStats(values, flags, 0, cases);
    written = pos;
  }
  const int16_t last = GetLastSummaryInterval();
  // l is the zero-based row and l + 1 the interval number, so interval 5 reads row 4. Blocks are
  // filled in rising interval order, one after another, and the index only tells whether an
  // interval was requested.
  for (int32_t l = 0; l < last; ++l) {
    if (GetSummaryIndex(l + 1) < 0) {
      continue;
    }
    // Case counts.
    if (!period) {
      set(pos, suppressed ? kMissingValue : cases, suppressed ? kUnderMinimum : 0);
    } else {
      int32_t low = expand_->GetYearCohortSize(0);
      int32_t high = low;
      // Finds the smallest and largest yearly cohort that contributes. For a five-year interval l
      // is 59, so i runs over 12, 24, 36 and 48 and, with year 0 from above, five cohorts are
      // compared.
      for (int32_t i = 12; i <= l - 1; i += 12) {
        const int32_t size = expand_->GetYearCohortSize(static_cast<int16_t>(i / 12));
        low = std::min(low, size);
        high = std::max(high, size);
      }
      // The counts are shown when the expansion got as far as l, or when it stopped within the
      // last year because nobody was left. For l = 59 the second case needs handled above 48.
      if (handled >= l || (!suppressed && cases != 0 && l - 11 < handled && (allDied || allCensored))) {
        set(pos, low, 0);
        set(pos + 1, high, 0);
      } else if (suppressed) {
        set(pos, kMissingValue, kUnderMinimum);
        set(pos + 1, kMissingValue, kUnderMinimum);
      } else if (cases == 0) {
        set(pos, 0, 0);
        set(pos + 1, 0, 0);
      } else {
        set(pos, kMissingValue, kNotEnough);
        set(pos + 1, kMissingValue, kNotEnough);
      }
    }
    // Medians.
    int32_t at = pos + counts;
    // The medians belong to the whole cohort and are repeated in every ordinary block. at moves on
    // with each one, so afterwards it points at the first statistic column.
    if (medians > 0) {
      const double observed = period ? expand_->GetPeriodMedianObserved() : expand_->GetMedianObserved();
      const bool seekObserved = period ? expand_->IsSeekingPeriodObservedMedian() : expand_->IsSeekingObservedMedian();
      const double relative = period ? expand_->GetPeriodMedianRelative() : expand_->GetMedianRelative();
      const bool seekRelative = period ? expand_->IsSeekingPeriodRelativeMedian() : expand_->IsSeekingRelativeMedian();
      // The expansion reports a median it could not find as a special value from
      // kMedianCasesRanOut upwards, or as 0 while it is still searching. A 0 with the search over
      // counts as valid.
      const bool observedValid = !(observed >= Expand::kMedianCasesRanOut || (observed == 0 && seekObserved));
      const bool relativeValid = !(relative == Expand::kMedianAmbiguous || relative >= Expand::kMedianCasesRanOut ||
                                   (relative == 0 && seekRelative));
      if (IntParameter(survival_parameters::kCumObserved) > 0) {
        set(at++, observedValid ? observed : kMissingValue, observedValid ? 0 : kNotEnough);
      }
      if (IntParameter(survival_parameters::kCumRelative) > 0) {
        set(at++, relativeValid ? relative : kMissingValue, relativeValid ? 0 : kNotEnough);
      }
    }
    // The cumulative statistics of row l.
    if (!period && suppressed) {
      // Only flags are written; the values are still missing from the reset on entry.
      std::fill_n(flags.begin() + at, stats, kUnderMinimum);
    } else if (cases == 0) {
      std::fill_n(flags.begin() + at, stats, kNotEnough);
    } else {
      notCalculable = notCalculable || expand_->IsLastAllCensored();
      // Rows from handled onwards were not produced by the expansion and must not be read. In a
      // period table with too few cases, the rows that were produced are still copied.
      if (l < handled) {
        copyRow(at, l, false);
      } else {
        std::fill_n(flags.begin() + at, stats, suppressed ? kUnderMinimum : kNotEnough);
      }
    }
    pos += numStats_;
    written = pos;
  }
  // Special intervals start at a fixed place behind all ordinary blocks. Blocks the loop did not
  // reach, for instance because two intervals share an upper bound, get the mark for missing
  // intervals.
  pos = GetNumSummaryIntervals() * numStats_;
  std::fill(flags.begin() + written, flags.begin() + std::max(pos, written), kNotEnough);
  written = std::max(pos, written);

  // The special intervals.
  const int32_t intervals = LifeTableIntervalCount(*session_);
  for (int16_t s = 1; s <= numSpIntervals_; ++s) {
    // The rows of special intervals lie behind those of the life table: with 60 intervals the
    // first special one is read from row 61.
    const int32_t row = intervals + s;
    const int16_t low = spInt_->GetSpIntLow(s);
    const int16_t high = spInt_->GetSpIntHigh(s);
    if (cases < 1) {
      // Without cases nothing counts as handled, so the period test for shown below fails for
      // these intervals.
      handled = 0;
      for (int32_t c = 0; c < counts; ++c) {
        set(pos + c, 0, 0);
      }
    } else if (!period) {
      // low is counted from 1 and rows from 0, so low - 1 is the row of the first interval in the
      // range. Its number alive serves as the case count, with a missing value shown as 0.
      const double alive = rows.Value(low - 1, expand_column::kAlive);
      set(pos, suppressed ? kMissingValue : QmIsMissingValue(alive) ? 0 : alive, suppressed ? kUnderMinimum : 0);
    } else if (handled < high) {
      set(pos, kMissingValue, suppressed ? kUnderMinimum : kNotEnough);
      set(pos + 1, kMissingValue, suppressed ? kUnderMinimum : kNotEnough);
    } else {
      set(pos, spInt_->GetPeriodMinAlive(static_cast<int16_t>(s - 1)), 0);
      set(pos + 1, spInt_->GetPeriodMaxAlive(static_cast<int16_t>(s - 1)), 0);
    }
    // A median has no meaning for a special interval, so it stays blank without a flag and does
    // not bring up a footnote.
    for (int32_t m = 0; m < medians; ++m) {
      set(pos + counts + m, kMissingValue, 0);
    }
    notCalculable = notCalculable || expand_->IsLastAllCensored();
    // A period table needs the whole range to be expanded. A cohort table needs someone alive at
    // its start, a start no later than the last row, and enough cases.
    const bool shown =
        period ? high <= handled : rows.Value(low - 1, expand_column::kAlive) != 0 && low <= lastRow && !suppressed;
    if (shown) {
      copyRow(pos + counts + medians, row, true);
    } else {
      std::fill_n(flags.begin() + pos + counts + medians, stats, suppressed ? kUnderMinimum : kNotEnough);
    }
    pos += numStats_;
    written = pos;
  }
  // Runs after all blocks are filled and before the flags are searched. Clearing the flags keeps
  // columns that the statistic cannot yield from causing the footnote about missing intervals.
  for (int32_t block = 0; block < written; block += numStats_) {
    for (const int32_t column : notComputed_) {
      set(block + column, kMissingValue, 0);
    }
  }
  // Compares the whole flag and not a single bit, so a cell that carries further flags besides
  // this one does not count.
  return std::any_of(flags.begin(), flags.begin() + written, [](uint16_t flag) { return flag == kNotEnough; });
}
QM_TRAIL("CalcRates()", kClassName)

int32_t SurvSumRates::GetZeroIntervalStats(std::vector<double>& values, std::vector<uint16_t>& flags, int32_t pos,
                                           int32_t cases) const {
  // A minimum of 0 stands for suppression being off, as no count can be below it and at least 1.
  // With a minimum of 5, 4 cases are suppressed, while 0 cases are marked as not enough.
  const int32_t minimum = IntParameter(survival_parameters::kSuppressUnderMinimum) != 0
                              ? IntParameter(survival_parameters::kMinimumCases)
                              : 0;
  const double scale = IntParameter(survival_parameters::kShowPercentages) != 0 ? 100 : 1;
  const bool suppressed = cases < minimum && cases >= 1;
  const auto set = [&values, &flags](int32_t at, double value, uint16_t flag) {
    values[static_cast<size_t>(at)] = value;
    flags[static_cast<size_t>(at)] = flag;
  };
  int32_t at = pos;
  for (int32_t c = 0; c < NumCountColumns(); ++c) {
    set(at++, suppressed ? kMissingValue : cases, suppressed ? kUnderMinimum : 0);
  }
  for (int32_t m = 0; m < NumMedianColumns(); ++m) {
    set(at++, kMissingValue, 0);
  }
  for (const StatColumn& column : statColumns_) {
    switch (column.kind) {
      case StatColumn::kSurvival:
      case StatColumn::kCrude: {
        // At the start of follow-up everyone is alive, so survival is 100 percent or 1 and the
        // crude probability of death is 0.
        const double start = column.kind == StatColumn::kSurvival ? scale : 0.0;
        set(at++, suppressed || cases == 0 ? kMissingValue : start,
            suppressed   ? kUnderMinimum
            : cases == 0 ? kNotEnough
                         : 0);
        break;
      }
      // Standard errors and limits have no value at time zero. Only the limits carry the mark for
      // too few cases.
      case StatColumn::kError:
        set(at++, kMissingValue, 0);
        break;
      case StatColumn::kLimit:
        set(at++, kMissingValue, suppressed ? kUnderMinimum : 0);
        break;
    }
  }
  return pos + numStats_;
}

void SurvSumRates::SetElement(VellMatrix2& page, double value, uint16_t flags, int32_t row, int32_t col) {
  TRateCell{value, flags}.Write(page, row, col);
  // Keeps the largest number of flags seen in a column. at() throws if the column lies outside the
  // labels built by SetupSumRatePage.
  int16_t& width = colFlagWidths_.at(static_cast<size_t>(col));
  width = std::max<int16_t>(width, static_cast<int16_t>(CountFlagBits(flags)));
  flagsOr_ |= flags;
}

void SurvSumRates::SetColFlagWidth(VellMatrix2& page) const {
  for (size_t col = 0; col < colFlagWidths_.size(); ++col) {
    page.GetColLabel(static_cast<int32_t>(col))->SetType(static_cast<uint16_t>(colFlagWidths_[col]));
  }
}

void SurvSumRates::SetFootnote(VellMatrix2& page, bool notEnough, bool notCalculable) const {
  // Zero stands for the limit being switched off, and the line about large standard errors below
  // is then left out.
  const int32_t seLimit =
      IntParameter(survival_parameters::kSePercentageOn) != 0 ? IntParameter(survival_parameters::kSePercentage) : 0;
  const int32_t minimum = IntParameter(survival_parameters::kSuppressUnderMinimum) != 0
                              ? IntParameter(survival_parameters::kMinimumCases)
                              : 0;
  const int32_t statistic = IntParameter(session_parameters::kStatistic);
  std::string text =
      IntParameter(survival_parameters::kKaplanMeier) != 0 ? "\tKaplan-Meier method." : "\tActuarial method.";
  const int32_t method = IntParameter(survival_parameters::kHeterogeneity);
  // The note that no adjustment was made appears only for the two statistics that use expected
  // rates; methods 1 and 2 are named whatever the statistic.
  if ((statistic == kRelativeSurvival || statistic == kCrudeProbSurvival) && method == 0) {
    text += "  No adjustment for heterogeneity.";
  } else if (method == 1) {
    text += "  Exact method of adjustment for heterogeneity.";
  } else if (method == 2) {
    text += "  Simplified method of adjustment for heterogeneity.";
  }
  const auto line = [&text](const std::string& added) { text += (text.empty() ? "" : "\r\n") + added; };
  // The %g format drops trailing zeros, so a level of 95 reads "95" and 97.5 reads "97.5", where
  // std::to_string would give six decimals.
  const auto formatG = [](double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return std::string(buffer);
  };
  if (IntParameter(survival_parameters::kSummaryIntervals) != 0) {
    line("\tConfidence interval:  Log(-Log()) Transformation.  The level is " +
         formatG(session_->GetParameter(survival_parameters::kConfidenceLevel)) + "%.");
    // Depends on the cells written so far and not on settings alone: the line appears once some
    // cell carries the flag.
    if ((flagsOr_ & surv_flags::kTooWide) != 0) {
      text += "\r\n  @\tThe width of the confidence interval is greater than " + formatG(kConfidenceWidthLimit) +
              " times the standard error.";
    }
  }
  if (otherPresent_) {
    line("\t[OTHER] is calculated at run time.");
  }
  if (minimum > 0) {
    line("  ~\tStatistic not displayed due to less than " + std::to_string(minimum) +
         (isPeriod_ ? " cases in a contributing life page." : " cases."));
  }
  // These two lines follow the settings only, so they appear even if no cell on the page was
  // adjusted.
  if (IntParameter(survival_parameters::kCumRelative) > 0) {
    if (IntParameter(survival_parameters::kAdjustOverOne) != 0) {
      line(IntParameter(survival_parameters::kShowPercentages) != 0
               ? "  *\tThe relative cumulative rate is over 100 percent and has been adjusted."
               : "  *\tThe relative cumulative rate is over 1.0 and has been adjusted.");
    }
    if (IntParameter(survival_parameters::kAdjustIncreasing) != 0) {
      line("  #\tThe relative cumulative rate increased from a prior interval and has been adjusted.");
    }
  }
  if ((IntParameter(survival_parameters::kCumRelative) > 0 ||
       IntParameter(survival_parameters::kCumStandardErrors) > 0) &&
      seLimit > 0) {
    line("  ^\tThe standard error for the relative cumulative rate is greater than " + std::to_string(seLimit) + "%.");
  }
  // Two sources lead here: the expansion reporting that its last interval was all censored, and a
  // cell that carries the flag itself.
  if (notCalculable || (flagsOr_ & surv_flags::kNotCalculable) != 0) {
    line("  +\tThe statistic could not be calculated.");
  }
  if (IntParameter(survival_parameters::kAdjustOverOne) != 0 &&
      (statistic == kCauseSpecificProbSurvival || statistic == kCrudeProbSurvival)) {
    text +=
        "\r\n  &\tThe crude rate is less than zero or decreased from a prior interval and has been adjusted.  Interval "
        "statistics will not sum to cumulative.";
  }
  // Refers to this page alone, because CalcSumRatePage starts the value afresh for each page.
  if (notEnough) {
    line("  !\tNot enough intervals to produce rate.");
  }
  // The session's own footnote comes first, directly followed by the tab that begins the method
  // line.
  page.SetFootnote((std::string(session_->GetSpecialString(kFootnote)) + text).c_str());
}
