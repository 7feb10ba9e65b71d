/*
 * Builds a result matrix of 12 rows and 7 columns by hand and shows it in a matrix grid that fills
 * its window. The constructor makes the matrix first and the grid over it, SetupWindow creates the
 * grid once the window exists, and Arrange is called after that to set the locked column, focus
 * and selection. The numbers come from a formula, not from a calculation on records.
 */
#include "apps/ui-gallery/matrix_grid_sample.h"

#include <cstring>
#include <string>

#include "client/results/data_mtx.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/formats/qm_number_filter.h"

namespace {

constexpr int32_t kRows = 12;
constexpr int32_t kCols = 7;

// Packs the value and its flags into one raw cell, the flags at kFlagOffset. The buffer starts
// zeroed so that bytes neither copy touches are still defined.
void SetCell(VellMatrix2& page, int32_t row, int32_t col, double value, uint16_t flags) {
  char cell[VellMatrix2::kCellSize] = {};
  std::memcpy(cell, &value, sizeof value);
  std::memcpy(cell + VellMatrix2::kFlagOffset, &flags, sizeof flags);
  page.SetElement(cell, row, col, false);
}

std::unique_ptr<VellMatrix3> SampleMatrix() {
  auto matrix = std::make_unique<VellMatrix3>("Crude Rates");
  auto page = matrix->NewPage(kRows, kCols);
  page->GetColLevels()->AddLabel(-1, "Statistic", 0, 0);
  page->GetColLevels()->AddLabel(-1, "Sex", 1, 0);
  page->GetRowLevels()->AddLabel(-1, "Race", 0, 0);
  page->GetRowLevels()->AddLabel(-1, "Year of diagnosis", 1, 0);
  const char* outer[kCols] = {"Rate", "Rate", "Rate", "Standard Error", "Standard Error", "Count", "Count"};
  const char* inner[kCols] = {"Male", "Female", "Both Sexes", "Male", "Female", "Male", "Female"};
  const int32_t outerCode[kCols] = {1, 1, 1, 2, 2, 3, 3};
  QmNumberFilter rate;
  rate.SetDecimalPlaces(2);
  rate.SetRoundingVars(-1);
  QmNumberFilter count;
  count.SetDecimalPlaces(0);
  count.SetRoundingVars(-1);
  for (int32_t c = 0; c < kCols; ++c) {
    QmMatrixLabel& label = *page->GetColLabel(c);
    label.AddLabel(-1, outer[c], outerCode[c], 0);
    label.AddLabel(-1, inner[c], c + 1, 0);
    // Columns 0 to 2 are the rates, 3 and 4 the standard errors, 5 and 6 the counts; the limits 3
    // and 5 here and in the value formula must follow the label arrays.
    label.SetType(c < 3 ? 1 : 0);
    page->SetColFilter(c < 5 ? rate : count, c);
  }
  const char* races[] = {"White", "Black", "Other"};
  for (int32_t r = 0; r < kRows; ++r) {
    QmMatrixLabel& label = *page->GetRowLabel(r);
    // Four years per race: row 5 is "Black", 2017. More than 12 rows would index past the three
    // races.
    label.AddLabel(-1, races[r / 4], r / 4, 0);
    label.AddLabel(-1, std::to_string(2016 + r % 4).c_str(), r % 4, 0);
    for (int32_t c = 0; c < kCols; ++c) {
      // Row 5, column 3 gives 380 + 17.5 - 40 + 27.75 = 385.25, stored as about 4.28 after the
      // division by 90.
      const double base = 380.0 + 17.5 * (r % 4) - 40.0 * (r / 4) + 9.25 * c;
      const double value = c < 3 ? base : c < 5 ? base / 90.0 : base * 31.0;
      // Among the rates, only rows 2 and 7 get the flag.
      SetCell(*page, r, c, value, c < 3 && r % 5 == 2 ? 0x80 : 0);
    }
  }
  matrix->AddPage(std::move(page), -1);
  return matrix;
}

}  // namespace

TMatrixGridSample::TMatrixGridSample() : TWindow(nullptr), matrix_(SampleMatrix()) {
  Attr.W = 640;
  Attr.H = 300;
  grid_ = std::make_unique<TDataMtx>(this, TSession(statistic_codes::kAgeAdjustedRates), *matrix_, 0);
}

TMatrixGridSample::~TMatrixGridSample() = default;

void TMatrixGridSample::SetupWindow() {
  TWindow::SetupWindow();
  grid_->Create();
  grid_->MoveWindow(0, 0, Attr.W, Attr.H);
}

void TMatrixGridSample::Arrange() {
  grid_->LockCol(0);
  grid_->ChangeFocus(1, 1, false);
  // Moving the focus clears the selection, and selecting with the mouse removes the focus: the selected column is
  // marked in its label here, so that the picture shows both.
  QmMatrixLabel& selected = *grid_->Layout().GetColLabel(2);
  // Adds the mark to the label's flags and keeps those already set.
  selected.SetFlags(selected.GetFlags() | kLabelSelected);
  grid_->Invalidate(true);
}
