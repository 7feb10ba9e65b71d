// SIR_FREQ_Matrix: the frequency pages of an MP-SIR result: counts of records or events per cell, with row or
// column percentages and their cumulative percentages (mpsir_parameters::kPercentagesDimension), a Total column group
// or row holding the sums.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/sir/sir_matrix.h"
#include "library/formats/qm_number_filter.h"

class SIR_FREQ_Matrix : public SIRMatrix {
 public:
  // mpsir_parameters::kPercentagesDimension: the dimension of the percentages.
  static constexpr int32_t kNoPercents = 0;
  static constexpr int32_t kRowPercents = 1;
  static constexpr int32_t kColumnPercents = 2;

  SIR_FREQ_Matrix(const TSession& session, const std::vector<std::unique_ptr<TCalcVar>>& vars,
                  const std::array<Levels, 3>& pageRowCol);

  // With row percentages the group past the last is the Total group; with column percentages the row past the last.
  Label GetFreqColLabel(int32_t number) const;
  Label GetFreqRowLabel(int32_t number) const;
  void SetupMatrixPage(VellMatrix3& matrix, const std::array<QmNumberFilter, 3>& filters);
  // The counts, percentages, flags and footnote of page pageNumber.
  void CalcMatrixPage(VellMatrix2& page, int32_t pageNumber, const std::vector<int32_t>& counts);

 private:
  // The percent and cumulative percent of a group's count (missing with 0x40 when the total is not above 0).
  void SetPercents(VellMatrix2& page, double count, double cumulative, double sum, int32_t row, int32_t group);
  void CalcRowPercents(VellMatrix2& page);
  void CalcColPercents(VellMatrix2& page);
  void SetFootnote(VellMatrix2& page) const;
  // The Total label of a dimension: "Total" for every variable, each level one past its groups.
  Label TotalLabel(const Levels& levels, const Label& last) const;

  int32_t percentBy_ = kNoPercents;
};
