/*
 * Lays out and fills the pages of a frequency table. SetupMatrixPage builds the template and
 * CalcMatrixPage writes one page's counts into it, so both must use the same group width: one
 * column without percentages, three with them. The percentage passes then read the counts back
 * from the page and also fill the Total group or row, which the counts passed in do not contain.
 * The percentage dimension, read once in the constructor, decides the layout, the labels and which
 * pass runs.
 */
#include "engine/sir/sir_freq_matrix.h"

#include "engine/calc/rate_cell.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_missing_value.h"

namespace {

constexpr const char* kClassName = "SIR_FREQ_Matrix";
constexpr uint16_t kPageFlags = 0x80;
constexpr uint16_t kNotCalculated = 0x40;
constexpr int32_t kFlagSlots = 3;
// Count, percent and cumulative percent, in the order SetupMatrixPage adds the columns;
// SetPercents relies on it for its offsets 1 and 2.
constexpr int32_t kGroupWidth = 3;

}  // namespace

SIR_FREQ_Matrix::SIR_FREQ_Matrix(const TSession& session, const std::vector<std::unique_ptr<TCalcVar>>& vars,
                                 const std::array<Levels, 3>& pageRowCol) try
    : SIRMatrix(session, vars, pageRowCol), percentBy_(session.IntParameter(mpsir_parameters::kPercentagesDimension)) {}
// A constructor's function try block cannot swallow an exception: it is rethrown when the handler
// ends, so no half-built matrix is left.
QM_TRAIL("SIRMatrix(const TSession *pSession)", kClassName)

SIRMatrix::Label SIR_FREQ_Matrix::TotalLabel(const Levels& levels, const Label& last) const {
  Label total;
  for (size_t i = 0; i < levels.size(); ++i) {
    total.texts.emplace_back("Total");
    // One past the last group's level keeps the Total apart from the real groups: after a last
    // label with levels 2 and 4 it gets 3 and 5.
    total.levels.push_back(static_cast<int16_t>(last.levels[i] + 1));
  }
  return total;
}

SIRMatrix::Label SIR_FREQ_Matrix::GetFreqColLabel(int32_t number) const try {
  // Groups count from 0, so a number equal to GetNumCols() is the one past the last, and number -
  // 1 is the last real group.
  if (percentBy_ == kRowPercents && number == GetNumCols()) {
    return TotalLabel(ColLevels(), GetColLabel(number - 1));
  }
  return GetColLabel(number);
}
QM_TRAIL("GetColLabel(...)", kClassName)

SIRMatrix::Label SIR_FREQ_Matrix::GetFreqRowLabel(int32_t number) const try {
  if (percentBy_ == kColumnPercents && number == GetNumRows()) {
    return TotalLabel(RowLevels(), GetRowLabel(number - 1));
  }
  return GetRowLabel(number);
}
QM_TRAIL("GetRowLabel(...)", kClassName)

void SIR_FREQ_Matrix::SetupMatrixPage(VellMatrix3& matrix, const std::array<QmNumberFilter, 3>& filters) try {
  // Each column's value contains one of the filter masks given to BuildPageTemplate below: 0x70
  // holds 0x40, 0xB0 holds 0x80 and 0x130 holds 0x100. Both percentages therefore share
  // filters[1].
  std::vector<StatColumn> columns = {{"Count", 0x70}};
  if (percentBy_ == kRowPercents || percentBy_ == kColumnPercents) {
    columns.push_back({percentBy_ == kRowPercents ? "Row %" : "Column %", 0xB0});
    columns.push_back({"Cum %", 0x130});
  }
  const int32_t groups = GetNumCols() + (percentBy_ == kRowPercents ? 1 : 0);
  // Without row variables there are no row groups to add up, so no Total row is added.
  const int32_t rows = GetNumRows() + (percentBy_ == kColumnPercents && HasRowVariables() ? 1 : 0);
  BuildPageTemplate(
      matrix, groups, [this](int32_t g) { return GetFreqColLabel(g); }, [&columns](int32_t) { return columns; }, rows,
      [this](int32_t r) { return GetFreqRowLabel(r); }, "Frequencies", kFlagSlots,
      {{&filters[0], 0x40}, {&filters[1], 0x80}, {&filters[1], 0x100}});
}
QM_TRAIL("SetupMatrixPage()", kClassName)

void SIR_FREQ_Matrix::CalcMatrixPage(VellMatrix2& page, int32_t pageNumber, const std::vector<int32_t>& counts) try {
  page.SetFlags(kPageFlags);
  const bool percents = percentBy_ == kRowPercents || percentBy_ == kColumnPercents;
  for (int32_t r = 0; r < GetNumRows(); ++r) {
    int32_t k = 0;
    for (int32_t c = 0; c < GetNumCols(); ++c) {
      SetElement(page, counts.at(static_cast<size_t>(CellIndex(pageNumber, r, c))), 0, r, k);
      // With percentages, group 2 starts at column 6; the two columns after each count stay free
      // for the pass below.
      k += percents ? kGroupWidth : 1;
    }
  }
  // The counts must be on the page by now, as both passes take their sums from it.
  if (percentBy_ == kRowPercents) {
    CalcRowPercents(page);
  }
  if (percentBy_ == kColumnPercents) {
    CalcColPercents(page);
  }
  page.SetFlags(kPageFlags);
  if (pageNumber == GetNumPages() - 1) {
    SetColFlagWidth(page);
  }
  SetFootnote(page);
}
QM_TRAIL("CalcMatrixPage()", kClassName)

void SIR_FREQ_Matrix::SetPercents(VellMatrix2& page, double count, double cumulative, double sum, int32_t row,
                                  int32_t group) {
  // A total of 0 would divide by zero, so both percentages are set to missing instead. With a
  // count of 5, a cumulative count of 8 and a sum of 20 they are 25 and 40.
  if (sum > 0.0) {
    SetElement(page, count * 100.0 / sum, 0, row, group + 1);
    SetElement(page, cumulative * 100.0 / sum, 0, row, group + 2);
  } else {
    SetElement(page, kMissingValue, kNotCalculated, row, group + 1);
    SetElement(page, kMissingValue, kNotCalculated, row, group + 2);
  }
}

void SIR_FREQ_Matrix::CalcRowPercents(VellMatrix2& page) try {
  const int32_t columns = page.GetNumColLabels();
  // The first column of the Total group: a page with 9 columns has two real groups, at 0 and 3,
  // and the Total at 6.
  const int32_t last = columns - kGroupWidth;
  for (int32_t r = 0; r < page.GetNumRowLabels(); ++r) {
    double sum = 0.0;
    for (int32_t g = 0; g < last; g += kGroupWidth) {
      sum += TRateCell::Read(page, r, g).value;
    }
    // On a page with a single group, that group is at column 0, and writing the sum here would
    // replace its count with 0.
    if (last != 0) {
      SetElement(page, sum, 0, r, last);
    }
    double cumulative = 0.0;
    for (int32_t g = 0; g <= last; g += kGroupWidth) {
      const double count = TRateCell::Read(page, r, g).value;
      // The Total already is the sum, so adding it would double the cumulative count. Counts of 5
      // and 15 give 25 and 75 percent, cumulative 25 and 100, and the Total shows 100 for both.
      if (g != last) {
        cumulative += count;
      }
      SetPercents(page, count, cumulative, sum, r, g);
    }
  }
}
QM_TRAIL("CalcRowPercents()", kClassName)

void SIR_FREQ_Matrix::CalcColPercents(VellMatrix2& page) try {
  const int32_t rows = page.GetNumRowLabels();
  // The mirror of CalcRowPercents: here the last row is the Total and the sums run down each
  // group's count column.
  const int32_t last = rows - 1;
  for (int32_t g = 0; g + kGroupWidth <= page.GetNumColLabels(); g += kGroupWidth) {
    double sum = 0.0;
    for (int32_t r = 0; r < last; ++r) {
      sum += TRateCell::Read(page, r, g).value;
    }
    // A page with a single row has no separate Total row; the test keeps that row's count from
    // being overwritten by an empty sum.
    if (last != 0) {
      SetElement(page, sum, 0, last, g);
    }
    double cumulative = 0.0;
    for (int32_t r = 0; r <= last; ++r) {
      const double count = TRateCell::Read(page, r, g).value;
      if (r != last) {
        cumulative += count;
      }
      SetPercents(page, count, cumulative, sum, r, g);
    }
  }
}
QM_TRAIL("CalcColPercents()", kClassName)

void SIR_FREQ_Matrix::SetFootnote(VellMatrix2& page) const try {
  // The session's own footnote comes first; the [OTHER] note follows after a tab, only when the
  // matrix has its other flag set.
  const std::string text = std::string(Session().GetSpecialString(special_strings::kFootnote)) +
                           (GetOtherFlag() ? "\t[OTHER] is calculated at run time." : "");
  page.SetFootnote(text.c_str());
}
QM_TRAIL("SetFootnote()", "SIR_Freq_Matrix")
