/*
 * Lays out the survival cohort pages and fills them with values, flags and footnotes. Each builder
 * prepares a template in its SetupMatrixPage: StartPage has to run first because it creates the
 * page, then rows are added, and ShareLabels comes last. CalcMatrixPage later takes the statistics
 * from ComputePrevSummaryRow or ComputePrevLifePage and writes them by row and column number.
 * Nothing but position ties a value to its heading, so the column list at setup and the value list
 * at calculation must change together. Flags returned with the values decide which headings are
 * marked and which footnote lines appear.
 */
#include "engine/prevalence/prev_cohort_matrix.h"

#include <cstring>
#include <string>

#include "engine/calc/calc_var.h"
#include "engine/calc/rate_cell.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/qm_table_desc.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/prevalence/prev_calc_parameters.h"
#include "engine/prevalence/prev_cohort_pages.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"

namespace {

using namespace prev_calc;

constexpr uint32_t kLabelFlags = 0x30;
// Must equal the constant of the same name in prev_cohort_pages.cpp, since the summary page
// recognises such a value by comparing flags with it.
constexpr uint32_t kNotCalculated = 0x40;
constexpr const char* kOtherLine = " \t[OTHER] is calculated at run time.";

// Each number must lie in 0 to 31, as a wider shift is undefined; repeats do no harm. {17, 18, 19,
// 22, 23} gives 0xCE0000.
uint32_t Bits(std::initializer_list<int32_t> bits) {
  uint32_t mask = 0;
  for (const int32_t bit : bits) {
    mask |= 1U << bit;
  }
  return mask;
}

// Appends a line, after "\r\n" when the text is not empty.
void AddLine(std::string& text, const char* line) {
  if (!text.empty()) {
    text += "\r\n";
  }
  text += line;
}

}  // namespace

// Keeps references to the session and the vector, so both must outlive the builder.
// AddCohortLabels uses one index for cohortVars_ and sessionIndexes_, so the session's cohort
// variables must come in the same order as cohortVars.
PrevCohortMatrix::PrevCohortMatrix(const TSession& session, const std::vector<std::unique_ptr<TCalcVar>>& cohortVars)
    : session_(session), cohortVars_(cohortVars) {
  const auto& variables = session.GetVariables();
  for (size_t index = 0; index < variables.size(); ++index) {
    if (variables[index]->GetDimension() == TSessionVar::kNotApplicable &&
        variables[index]->GetType() == TSessionVar::kCohort) {
      sessionIndexes_.push_back(static_cast<int32_t>(index));
    }
  }
  for (const auto& var : cohortVars) {
    // Starts from 1: group counts 4 and 3 give 12 cohorts, and no variables leave the single
    // cohort 0.
    numCohorts_ *= var->GetGroupCount();
  }
}

PrevCohortMatrix::~PrevCohortMatrix() = default;

void PrevCohortMatrix::StartPage(VellMatrix3& matrix, const std::vector<ColumnShape>& columns) {
  page_ = matrix.NewPage(0, 0);
  page_->AddColLevel(0, "");
  const TRateCell fill;
  // The buffer has the full cell size and starts zeroed, so the bytes that the value does not
  // cover are defined too.
  unsigned char cell[VellMatrix2::kCellSize] = {};
  std::memcpy(cell, &fill.value, sizeof fill.value);
  for (const ColumnShape& column : columns) {
    QmMatrixLabel label;
    label.AddLabel(0, column.label, 0, 0);
    // The column's own bit lets ShareLabels pick it out later when it assigns number filters by
    // bit mask.
    label.SetFlags(kLabelFlags | (1U << column.bit));
    // Using the current label count as position appends the column, which keeps the list's order
    // that CalcMatrixPage counts on.
    page_->AddCol(label, page_->GetNumColLabels(), cell);
  }
}

void PrevCohortMatrix::AddRow(const QmMatrixLabel& label, int32_t position) {
  const TRateCell fill;
  unsigned char cell[VellMatrix2::kCellSize] = {};
  std::memcpy(cell, &fill.value, sizeof fill.value);
  QmMatrixLabel row(label);
  row.SetFlags(kLabelFlags);
  page_->AddRow(row, position, cell);
}

void PrevCohortMatrix::ShareLabels(VellMatrix3& matrix,
                                   const std::vector<std::pair<const QmNumberFilter*, uint32_t>>& filters) {
  // Built from the page as it stands, so all columns must already be there with their bits.
  QmTableDesc shared(*page_);
  for (const auto& [filter, bits] : filters) {
    shared.SetColFilterForFlag(*filter, bits);
  }
  page_->SetSharedLabels(matrix.AddSharedLabel(shared), nullptr);
}

void PrevCohortMatrix::AddCohortLabels(QmMatrixLabel& label, int32_t cohort, int32_t firstLevel) const {
  for (size_t i = 0; i < cohortVars_.size(); ++i) {
    const int32_t factor = cohortVars_[i]->GetMatrixMultiplier();
    // Splits the cohort number like digits of mixed base, so the multipliers must fall from the
    // first variable to the last. With multipliers 3 and 1, cohort 5 gives group 5 / 3 = 1,
    // remainder 2, then group 2 / 1 = 2.
    const int32_t group = cohort / factor;
    cohort %= factor;
    const TSessionVar& variable = *session_.GetVariables()[static_cast<size_t>(sessionIndexes_[i])];
    QmString text(variable.GetFormat(group)->GetLabel());
    text.Deblank();
    std::string shown = text.GetCString();
    // The search is held to position 0, so it only matches a leading "* "; the same characters
    // further on, or in another group, stay.
    if (group == 0 && shown.rfind("* ", 0) == 0) {
      shown.erase(0, 2);
    }
    label.AddLabel(firstLevel + static_cast<int32_t>(i), shown.c_str(), group, 0);
  }
}

void PrevCohortMatrix::SetFootnote(VellMatrix2& page, const std::string& text) const {
  page.SetFootnote((std::string(session_.GetSpecialString(kFootnote)) + text).c_str());
}

void PrevCohortMatrix::Write(VellMatrix2& page, double value, uint32_t flags, int32_t row, int32_t col) {
  // Flags are narrowed to 16 bits; the ones used on these pages, 0x40 and 0x200, fit.
  TRateCell{value, static_cast<uint16_t>(flags)}.Write(page, row, col);
}

void SurvSumMatrix::SetupMatrixPage(VellMatrix3& matrix, const PrevNumberFilters& filters) try {
  StartPage(matrix, {{"Alive at~Start", 24},
                     {"Alive at~Prevalence~Date", 24},
                     {"Lost Prior to~Prevalence~Date", 24},
                     {"Dead Prior to~Prevalence~Date", 24},
                     {"Last Used~Monthly~Interval", 24},
                     {"Alive~Last Used~Monthly~Interval", 24},
                     {"Average~Alive Per~Interval~Used", 25},
                     {"Average~Alive Per~Last Interval~Used", 25}});
  // Without cohort variables the single row still needs a level to hold its empty label.
  const auto levels = std::max<int32_t>(1, static_cast<int32_t>(cohortVars_.size()));
  for (int32_t level = 0; level < levels; ++level) {
    page_->AddRowLevel(level, "");
  }
  for (int32_t v = 0; v < numCohorts_; ++v) {
    QmMatrixLabel label;
    if (cohortVars_.empty()) {
      label.AddLabel(0, "", 0, 0);
    } else {
      AddCohortLabels(label, v, 0);
    }
    // The row position is the cohort number, and CalcMatrixPage writes cohort v to row v.
    AddRow(label, v);
  }
  // Bit 24 stands on the six count columns and bit 25 on the two averages, so each group gets its
  // own number format.
  ShareLabels(matrix, {{&filters[6], Bits({24})}, {&filters[7], Bits({25})}});
}
// The function body is a try block, so this macro has to follow it directly to supply the handler.
QM_TRAIL("SetupMatrixPage(VellMatrix3 *pMatrix, QmNumberFilter *pFilters)", "SurvSumMatrix")

void SurvSumMatrix::GetPageLabel(QmMatrixLabel& label) {
  label.AddLabel(0, "Summary Survival (Kaplan-Meier)", 0, 0);
}

void SurvSumMatrix::CalcMatrixPage(VellMatrix2& page, const PrevCohorts& cohorts) try {
  bool notCalculated = false;
  for (int32_t v = 0; v < numCohorts_; ++v) {
    const PrevSummaryRow row = ComputePrevSummaryRow(cohorts, v);
    // Same order as the eight columns in SetupMatrixPage.
    const PrevCellValue values[] = {row.cases,         row.alive,         row.lost,        row.dead,
                                    row.lastUsedMonth, row.aliveLastUsed, row.averageUsed, row.averageLast};
    for (int32_t col = 0; col < 8; ++col) {
      Write(page, values[col].value, values[col].flags, v, col);
      // One such cohort is enough to mark the page. The row computation gives this flag only to
      // the two averages, which is why columns 6 and 7 are the ones marked below.
      notCalculated = notCalculated || values[col].flags == kNotCalculated;
    }
  }
  std::string text;
  if (otherAtRunTime_) {
    AddLine(text, kOtherLine);
  }
  if (notCalculated) {
    page.GetColLabel(6)->SetType(1);
    page.GetColLabel(7)->SetType(1);
    AddLine(text, "  ~\tStatistic could not be calculated.");
  }
  SetFootnote(page, text);
}
QM_TRAIL("CalcMatrixPage()", "SurvSumMatrix")

SurvLifeMatrix::SurvLifeMatrix(const TSession& session, const std::vector<std::unique_ptr<TCalcVar>>& cohortVars,
                               bool profile)
    : PrevCohortMatrix(session, cohortVars), profile_(profile) {}

void SurvLifeMatrix::SetupMatrixPage(VellMatrix3& matrix, const PrevNumberFilters& filters, int32_t intervals) try {
  std::vector<ColumnShape> columns = {
      {"Alive", 17}, {"Lost", 19}, {"Dead", 18}, {"Interval~Observed", 20}, {"Cumulative~Observed", 21}};
  if (profile_) {
    // Inserted before the two usage columns, so these move from positions 5 and 6 to 9 and 10 with
    // the profile. CalcMatrixPage inserts its cells at the same place.
    columns.insert(columns.end(), {{"Interval~Expected", 26},
                                   {"Cumulative~Expected", 27},
                                   {"Interval~Relative", 28},
                                   {"Cumulative~Relative", 29}});
  }
  columns.insert(columns.end(), {{"Number~Used~Interval", 22}, {"Number~Used as Last~Interval", 23}});
  StartPage(matrix, columns);
  page_->AddRowLevel(0, "");
  for (int32_t i = 0; i < intervals; ++i) {
    QmMatrixLabel label;
    label.AddLabel(0, PrevLifeRowLabel(i).c_str(), i, 0);
    AddRow(label, i);
  }
  // The first set holds the counts, the second the survival columns. Without the profile no column
  // carries bits 26 to 29, and the mask simply finds none.
  ShareLabels(matrix, {{&filters[5], Bits({17, 18, 19, 22, 23})}, {&filters[4], Bits({20, 21, 26, 27, 28, 29})}});
}
QM_TRAIL("SetupMatrixPage(VellMatrix3 *pMatrix, QmNumberFilter *pFilters)", "SurvLifeMatrix")

void SurvLifeMatrix::GetPageLabel(int32_t cohort, QmMatrixLabel& label) const {
  label.AddLabel(0, "KM Survival", 0, 0);
  AddCohortLabels(label, cohort, 1);
}

void SurvLifeMatrix::CalcMatrixPage(VellMatrix2& page, int32_t cohort, const PrevCohorts& cohorts,
                                    const PrevExpectedSurvival* expected) try {
  const PrevLifePage values = ComputePrevLifePage(cohorts, profile_ ? expected : nullptr, cohort);
  couldNotCalculate_ = couldNotCalculate_ || values.notCalculated;
  // There is one row per interval of the cohorts, so SetupMatrixPage must have been given that
  // same number of intervals.
  for (size_t i = 0; i < values.rows.size(); ++i) {
    const PrevLifeRow& row = values.rows[i];
    std::vector<PrevCellValue> cells = {row.alive, row.lost, row.dead, row.intervalObserved, row.cumulativeObserved};
    if (profile_) {
      cells.insert(cells.end(),
                   {row.intervalExpected, row.cumulativeExpected, row.intervalRelative, row.cumulativeRelative});
    }
    cells.insert(cells.end(), {row.usedInterval, row.usedLast});
    for (size_t col = 0; col < cells.size(); ++col) {
      Write(page, cells[col].value, cells[col].flags, static_cast<int32_t>(i), static_cast<int32_t>(col));
    }
  }
  std::string text;
  if (couldNotCalculate_) {
    text = "   ~\tStatistic could not be calculated.";
  }
  if (otherAtRunTime_) {
    AddLine(text, kOtherLine);
  }
  if (couldNotCalculate_ && profile_) {
    // Columns 5 to 8 are the expected and relative ones only with the profile; without it 5 and 6
    // are usage counts, hence the test of profile_.
    for (int32_t col = 5; col <= 8; ++col) {
      page.GetColLabel(col)->SetType(1);
    }
  }
  // Taken from this page alone, unlike couldNotCalculate_, so only cohorts with averaged months
  // get the mark on the two observed columns.
  if (values.averaged) {
    page.GetColLabel(3)->SetType(1);
    page.GetColLabel(4)->SetType(1);
    AddLine(text, "  !\tEstimated by averaging prior interval proportions (see help for details).");
  }
  SetFootnote(page, text);
}
QM_TRAIL("CalcMatrixPage()", "SurvLifeMatrix")
