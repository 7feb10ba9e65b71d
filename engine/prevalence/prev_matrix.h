// PrevMatrix: the prevalence pages of a limited-duration prevalence result. One page per combination of the page
// variables' groups, one row per combination of the row variables' groups, and per combination of the column
// variables' groups the statistic columns: the percent with its standard error and limits (with populations), the
// estimated count with its own, the population, and the known alive, lost, lost estimated alive and dead tallies.
// The page template is built once; each page is computed from the counting passes' per-cell arrays just before the
// result matrix writes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/prevalence/prev_cell_values.h"
#include "engine/prevalence/prev_filters.h"

class QmMatrixLabel;
class TCalcVar;
class TSession;
class VellMatrix2;
class VellMatrix3;

class PrevMatrix {
 public:
  // The calculation's session and variables (both the calculation's; they outlive the object).
  PrevMatrix(const TSession& session, const std::vector<std::unique_ptr<TCalcVar>>& vars);
  ~PrevMatrix();

  int32_t GetNumPages() const noexcept { return numPages_; }
  void SetOtherAtRunTime(bool other) noexcept { otherAtRunTime_ = other; }
  // The page template and its shared column labels with the column filters.
  void SetupMatrixPage(VellMatrix3& matrix, const PrevNumberFilters& filters);
  VellMatrix2* GetPage() const noexcept { return page_.get(); }
  // The page's name label: the page variables' group labels, or "Standard Prevalence" without page variables.
  void GetPageLabel(int32_t pageNumber, QmMatrixLabel& label) const;
  // The cells, flags and footnote of a page. arrays.stdPopDens is ignored: stdPopDens holds the standard population
  // of each User Age group (null: crude).
  void CalcMatrixPage(VellMatrix2& page, int32_t pageNumber, PrevCellArrays arrays, const int32_t* stdPopDens);

 private:
  struct Level {
    int32_t sessionIndex;
    int32_t calcVar;
  };
  // The variables of a dimension in level order.
  std::vector<Level> LevelsOf(int32_t dimension) const;
  int32_t GroupProduct(const std::vector<Level>& levels) const;
  // The group of each variable of the dimension for combination number.
  std::vector<int32_t> GroupsOf(const std::vector<Level>& levels, int32_t number) const;
  // The label texts of the combination, one per level from firstLevel on.
  void AddLabels(QmMatrixLabel& label, const std::vector<Level>& levels, int32_t number, int32_t firstLevel) const;
  // The first cell of (page, row, column group): the cell of its first age-adjustment group.
  int32_t FirstCell(int32_t pageNumber, int32_t row, int32_t colGroup) const;
  int32_t AgeGroupIndex(int32_t pageNumber, int32_t row, int32_t colGroup) const;
  void SetElement(VellMatrix2& page, const PrevCellValue& value, int32_t row, int32_t col);

  const TSession& session_;
  const std::vector<std::unique_ptr<TCalcVar>>& vars_;
  std::vector<Level> pages_, cols_, rows_;
  int32_t numPages_ = 1;
  int32_t numColGroups_ = 1;
  int32_t numRows_ = 1;
  int32_t ageGroups_ = 1;
  // The User Age variable's dimension and its index among that dimension's levels; -1 without one.
  int32_t ageDimension_ = -1;
  size_t ageLevel_ = 0;
  bool otherAtRunTime_ = false;
  bool couldNotCalculate_ = false;
  bool populations_ = false;
  bool errors_ = false;
  std::unique_ptr<VellMatrix2> page_;
  std::vector<int16_t> flagWidths_;
};
