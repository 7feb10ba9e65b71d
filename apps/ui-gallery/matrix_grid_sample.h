// The gallery's matrix grid sample: a result page built by hand (rates and counts by sex under merged outer labels,
// years within race, footnote symbols, a locked and a selected column and the focus cell) shown in the matrix page
// grid.
#pragma once

#include <memory>

#include "platform/ui/window.h"

class TDataMtx;
class VellMatrix3;

class TMatrixGridSample : public TWindow {
 public:
  TMatrixGridSample();
  ~TMatrixGridSample() override;

  TDataMtx& Grid() { return *grid_; }
  // Locks the first column, selects the third and puts the focus on the second row's second cell.
  void Arrange();

 protected:
  void SetupWindow() override;

 private:
  std::unique_ptr<VellMatrix3> matrix_;
  std::unique_ptr<TDataMtx> grid_;
};
