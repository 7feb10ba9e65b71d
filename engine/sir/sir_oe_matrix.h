// SIR_OE_Matrix: the observed/expected pages of an MP-SIR result. Per column group the observed and expected events,
// their ratio with its confidence limits, the excess risk, persons, person-years and the means at exposure and at
// event; each page is computed from the record pass's cell totals just before the result matrix writes it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/sir/sir_matrix.h"
#include "engine/sir/sir_oe_statistics.h"
#include "library/formats/qm_number_filter.h"

// The record pass's per-cell totals (all indexed by cell).
struct SIROECellArrays {
  const std::vector<int32_t>* observed = nullptr;
  const std::vector<int32_t>* persons = nullptr;
  const std::vector<std::array<double, 6>>* sums = nullptr;
  const std::vector<uint8_t>* closest = nullptr;
  const std::vector<uint8_t>* zeroReferent = nullptr;
};

class SIR_OE_Matrix : public SIRMatrix {
 public:
  SIR_OE_Matrix(const TSession& session, const std::vector<std::unique_ptr<TCalcVar>>& vars,
                const std::array<Levels, 3>& pageRowCol);

  double GetZ() const noexcept { return confidence_.GetZ(); }
  // The page template, its statistic columns and the three filters (counts, statistics, means).
  void SetupMatrixPage(VellMatrix3& matrix, const std::array<QmNumberFilter, 3>& filters);
  // The cells, flags and footnote of page pageNumber.
  void CalcMatrixPage(VellMatrix2& page, int32_t pageNumber, const SIROECellArrays& cells);

 private:
  std::vector<StatColumn> StatColumns() const;

  SIRConfidence confidence_;
  bool limits_ = true;
};
