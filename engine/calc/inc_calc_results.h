// TIncResults: the statistics of a rate or frequency calculation written into its result matrix. From the counts
// of the record passes it fills every statistic cell of every page: crude rates (statistics 1 and 3), age-adjusted
// rates (2 and 4) or counts (0), then the trends of trend sessions, the rate ratios and the row or column percents.
// It keeps what the headings and the footnote text need afterwards: the footnote width of each statistic column and
// which footnote symbols the cells show.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/calc/inc_calc_layout.h"
#include "engine/calc/rate_cell.h"
#include "engine/calc/rate_statistics.h"
#include "engine/calc/trend_statistics.h"

class VellMatrix2;
class VellMatrix3;

// The calculation's side of the statistic walks: the cancel test and the progress of the current job step.
class TIncRunControl {
 public:
  virtual ~TIncRunControl() = default;
  virtual bool IsRunning() const = 0;
  virtual void Report(const char* text, int16_t percent) = 0;
  virtual void AdvanceStep() = 0;
};

// What the record passes produced.
struct TIncCounts {
  // The case counts, one per entry (empty when the count pass summed populations).
  std::span<const int32_t> cases;
  // The population sums: one per population entry, or one per entry for a frequency of population or accounting data.
  std::span<const double> populations;
  // The standard population of each age group, and the denominators (one, or one per User Age group).
  std::span<const int64_t> standardByAge;
  std::span<const int64_t> standardDenominators;
};

class TIncResults {
 public:
  static constexpr int32_t kMaxStatistics = 10;

  // The matrix is open for calculation with the layout's pages.
  TIncResults(const TIncLayout& layout, VellMatrix3& matrix, TIncRunControl& control);

  // Runs the statistic routine of the session's statistic code.
  void Fill(const TIncCounts& counts);

  // Each column heading of the matrix takes the footnote width of its statistic column as its type code (the
  // widths that were set apply group after group); without any width the type codes stay.
  void SetFootnoteWidths();
  // The footnote width of each statistic column (-1 where no cell was written).
  const std::array<int16_t, kMaxStatistics>& GetFootnoteWidths() const noexcept { return widths_; }
  bool IsMissingShown() const noexcept { return cellFlags_.IsMissingShown(); }
  bool IsPopulationSetToCountShown() const noexcept { return cellFlags_.IsPopulationSetToCountShown(); }
  bool IsApcNotTested() const noexcept { return apcNotTested_; }
  bool IsApcNotCompared() const noexcept { return apcNotCompared_; }

 private:
  // The single-year series of one cell group along the trend variable.
  struct TrendSeries {
    std::vector<int16_t> starts;
    std::vector<int16_t> ends;
    std::vector<double> values;
    std::vector<double> errors;
  };

  int32_t IntParameter(int32_t index) const;
  double Parameter(int32_t index) const;
  VellMatrix2& Page(int32_t page);
  void Put(int32_t row, int32_t column, int32_t k, const TRateCell& cell);
  void PutMissing(int32_t row, int32_t column, int32_t k);
  void ReportEvery(const char* text, int64_t done, int64_t total);

  // Rates (crude and age-adjusted), in page blocks.
  void CalcRates(const TIncCounts& counts, bool ageAdjusted);
  int32_t GetPageBlockSize();
  void WriteRateCells(int32_t page, int32_t row, int32_t trendGroup, int32_t c0, const TRateStatistics& statistics,
                      double count, double population);
  int64_t GetStandardDenominator(const TIncCounts& counts, int32_t entry) const;

  // Trends: the series of the current cell group, and the PC and APC rows of its ranges.
  void SetupTrends(bool withErrors);
  void CalcTrends(int32_t row, int32_t c0);

  // Rate ratios.
  void CalcRatios();

  // Frequencies.
  void CalcCounts(const TIncCounts& counts);
  void CalcPercents(bool alongRows);

  const TIncLayout& layout_;
  VellMatrix3& matrix_;
  TIncRunControl& control_;
  const int32_t ncols_;
  TRateOptions rateOptions_;
  TRateCellFlags cellFlags_;
  std::array<int16_t, kMaxStatistics> widths_;
  bool apcNotTested_ = false;
  bool apcNotCompared_ = false;
  int32_t currentPage_ = -1;
  VellMatrix2* page_ = nullptr;
  int64_t reportEvery_ = 1;
  TrendSeries series_;
};
