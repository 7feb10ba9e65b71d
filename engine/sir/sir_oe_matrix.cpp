/*
 * Computes observed/expected pages one at a time: CellIndex finds a cell's totals,
 * ComputeOEStatistics turns them into statistics, and SetElement writes these side by side. The
 * constructor decides whether the limit columns exist, and the template and the cell writes both
 * follow that choice. SetupMatrixPage has to come before CalcMatrixPage, since it sizes the flag
 * widths, and the last page has to be computed last, since it publishes them.
 */
#include "engine/sir/sir_oe_matrix.h"

#include "engine/matrix/vell_matrix2.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "engine/sir/sir_oe_footnote.h"
#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClassName = "SIR_OE_Matrix";
constexpr uint16_t kPageFlags = 0x40;
// The most statistic columns a group can have: 3 counts, 2 limits and 8 others. Without limits a
// group fills 11, and the spare slots stay unused.
constexpr int32_t kFlagSlots = 13;

// The statistic columns of a column group; the two limit columns only with a confidence level.
constexpr SIRMatrix::StatColumn kCountColumns[] = {{"Observed", 0x70}, {"Expected", 0xB2}, {"O/E", 0x130}};
constexpr SIRMatrix::StatColumn kLimitColumns[] = {{"CI Lower", 0x232}, {"CI Upper", 0x232}};
constexpr SIRMatrix::StatColumn kOtherColumns[] = {
    {"Excess Risk", 0x432},           {"Persons", 0x1032},
    {"Person Years~at Risk", 0x832},  {"Mean Person~Years at Risk", 0x8032},
    {"Mean Age at~Exposure", 0x2032}, {"Mean Date of~Exposure", 0x4032},
    {"Mean Age at~Event", 0x20032},   {"Mean Date of~Event", 0x10032}};

}  // namespace

// A confidence level of 0 drops the two limit columns. The SIRConfidence is built all the same,
// because ComputeOEStatistics takes one for every cell.
SIR_OE_Matrix::SIR_OE_Matrix(const TSession& session, const std::vector<std::unique_ptr<TCalcVar>>& vars,
                             const std::array<Levels, 3>& pageRowCol) try
    : SIRMatrix(session, vars, pageRowCol),
      confidence_(session.GetParameter(mpsir_parameters::kConfidenceLevel),
                  session.IntParameter(mpsir_parameters::kExactMethod) != 0),
      limits_(session.GetParameter(mpsir_parameters::kConfidenceLevel) != 0) {}
QM_TRAIL("SIRMatrix(const TSession *pSession)", kClassName)

std::vector<SIRMatrix::StatColumn> SIR_OE_Matrix::StatColumns() const {
  // This order is the one in which CalcMatrixPage writes its values; a column added or moved here
  // has to be added or moved there too.
  std::vector<StatColumn> columns(std::begin(kCountColumns), std::end(kCountColumns));
  if (limits_) {
    columns.insert(columns.end(), std::begin(kLimitColumns), std::end(kLimitColumns));
  }
  columns.insert(columns.end(), std::begin(kOtherColumns), std::end(kOtherColumns));
  return columns;
}

void SIR_OE_Matrix::SetupMatrixPage(VellMatrix3& matrix, const std::array<QmNumberFilter, 3>& filters) try {
  const std::vector<StatColumn> columns = StatColumns();
  // The order of the filters matters: the flag word 0x4032 of "Mean Date of~Exposure" shares bit
  // 0x4000 with both the second and the third mask, and the later filter wins. The lambda may hold
  // columns by reference because it is used only during this call.
  BuildPageTemplate(
      matrix, GetNumCols(), [this](int32_t g) { return GetColLabel(g); }, [&columns](int32_t) { return columns; },
      GetNumRows(), [this](int32_t r) { return GetRowLabel(r); }, "All Selected Events", kFlagSlots,
      {{&filters[0], 0x1040}, {&filters[1], 0x26F80}, {&filters[2], 0x1C000}});
}
QM_TRAIL("SetupMatrixPage()", kClassName)

void SIR_OE_Matrix::CalcMatrixPage(VellMatrix2& page, int32_t pageNumber, const SIROECellArrays& cells) try {
  page.SetFlags(kPageFlags);
  SIROEPageNotes notes;
  notes.historic = IntParameter(mpsir_parameters::kHistoricCompatibility) != 0;
  notes.otherGroup = GetOtherFlag();
  for (int32_t r = 0; r < GetNumRows(); ++r) {
    // k is the table position and runs on over the column groups: the second group starts at 13
    // with limits and at 11 without.
    int32_t k = 0;
    for (int32_t c = 0; c < GetNumCols(); ++c) {
      const auto i = static_cast<size_t>(CellIndex(pageNumber, r, c));
      SIROECell cell;
      cell.observed = cells.observed->at(i);
      cell.persons = cells.persons->at(i);
      cell.sums = cells.sums->at(i);
      cell.closest = cells.closest->at(i) != 0;
      cell.zeroReferent = cells.zeroReferent->at(i) != 0;
      const SIROEStatistics s = ComputeOEStatistics(cell, confidence_);
      SetElement(page, s.observed, 0, r, k++);
      SetElement(page, s.expected, s.expectedFlags, r, k++);
      SetElement(page, s.ratio, s.ratioFlags, r, k++);
      if (limits_) {
        SetElement(page, s.lower, s.limitFlags, r, k++);
        SetElement(page, s.upper, s.limitFlags, r, k++);
      }
      for (const double value : {s.excessRisk, s.persons, s.personYears, s.meanPersonYears, s.meanAgeAtExposure,
                                 s.meanDateOfExposure, s.meanAgeAtEvent, s.meanDateOfEvent}) {
        SetElement(page, value, 0, r, k++);
      }
      // The notes gather over the whole page, so one flagged cell is enough for a footnote line,
      // and the footnote can be set only after the loops.
      notes.excludesOne = notes.excludesOne || s.excludesOne;
      notes.closest = notes.closest || cell.closest;
      notes.zeroReferent = notes.zeroReferent || cell.zeroReferent;
      notes.notCalculated = notes.notCalculated || ((s.ratioFlags | s.limitFlags) & kSIRNotCalculatedFlag) != 0;
    }
  }
  page.SetFootnote(SIROEFootnote(Session().GetParameter(mpsir_parameters::kConfidenceLevel), notes,
                                 Session().GetSpecialString(special_strings::kFootnote))
                       .c_str());
  page.SetFlags(kPageFlags);
  // Only after the last page does each width cover all pages; copied earlier, it could be too
  // narrow for flags still to come.
  if (pageNumber == GetNumPages() - 1) {
    SetColFlagWidth(page);
  }
}
QM_TRAIL("CalcMatrixPage()", kClassName)
