// What the data file and the dictionary of a survival export share: the page kinds of the result, the level formats
// of the session's variables and of the survival's own levels (the life and summary intervals, the contributing
// and estimate years of a period analysis), the statistic columns of a record of each kind, and the names of the
// statistic fields of life pages.
//
// Page kinds (descriptor flags): 0x40 life, 0x80 summary, 0x100 Z test, 0x200 period life, 0x400 period summary;
// every record begins with the kind's code 0 to 4 (numeric variable format) or its type text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/export/export_formats.h"
#include "engine/session/survival_parameters.h"

class QmMatrixLabel;
class TSession;
class VellMatrix2;
class VellMatrix3;

namespace surv_export {

inline constexpr uint16_t kLifePage = 0x40;
inline constexpr uint16_t kSummaryPage = 0x80;
inline constexpr uint16_t kZTestPage = 0x100;
inline constexpr uint16_t kPeriodLifePage = 0x200;
inline constexpr uint16_t kPeriodSummaryPage = 0x400;

inline constexpr const char* kContributingYears = "Contributing Life Page Years (Calc)";
inline constexpr const char* kEstimateYears = survival_parameters::kPeriodEstimateName;

// The kind of a page (one of the five flags) from its descriptor flags, tested life kinds first, then summary
// kinds, then the Z test; 0 for a page of none.
uint16_t PageKind(uint32_t flags) noexcept;
// The kind's code "0" to "4" and its type text ("Survival Life Page", ...).
const char* KindCode(uint16_t kind) noexcept;
const char* KindText(uint16_t kind) noexcept;

// A statistic field of a life page: its mask and its name (the header and the dictionary use the same names).
struct LifeStatField {
  uint32_t mask;
  const char* name;
};
// The statistic fields of the life pages of the session's statistic, in record order, as the first page of the
// kind (page) carries standard errors (0x200000) and confidence limits (0x400000).
std::vector<LifeStatField> GetLifeStatFields(VellMatrix3& matrix, const TSession& session, int32_t page);

class TSurvExportLayout {
 public:
  TSurvExportLayout(VellMatrix3& matrix, const TSession& session);

  // The session's page, row and column variables in that order, and the three axes apart; the summary interval
  // joins the rows (interval dimension 0) or the columns (1), the columns also take the estimate years under the
  // period method.
  const TFormatArray& Combined() const noexcept { return combined_; }
  const TFormatArray& Pages() const noexcept { return pages_; }
  const TFormatArray& Rows() const noexcept { return rows_; }
  const TFormatArray& Columns() const noexcept { return columns_; }
  // Null when the session lacks the variable (or under interval dimension 3).
  const QmFormat* LifeInterval() const noexcept { return lifeInterval_.get(); }
  const QmFormat* SummaryInterval() const noexcept { return summaryInterval_.get(); }
  // Period method only: the session's variables, or one line "0" labelled with the estimate year.
  const QmFormat* Contributing() const noexcept { return contributing_; }
  const QmFormat* Estimate() const noexcept { return estimate_; }

  bool IsPeriod() const noexcept { return period_; }
  // survival_parameters::kSummaryDimension: 0 rows, 1 columns, 2 pages, 3 the cumulative layout.
  int32_t IntervalDimension() const noexcept { return intervalDimension_; }
  bool IsCumulative() const noexcept { return intervalDimension_ == 3; }
  // The first page of a kind, -1 when the result has none.
  int32_t FirstPage(uint16_t kind) const;
  // The statistic columns of a record: of both life kinds, of summary pages and of period summary pages (0 when the
  // result has none of them).
  int32_t LifeGroupSize() const noexcept { return lifeGroupSize_; }
  int32_t GroupSize(uint16_t kind) const noexcept {
    return kind == kPeriodSummaryPage ? periodSummaryGroupSize_ : summaryGroupSize_;
  }
  // The upper bounds of the summary intervals (the session's matrix interval list).
  const std::vector<int32_t>& SummaryBounds() const noexcept { return summaryBounds_; }
  // The cumulative layout: the statistic columns of one interval, (G - 1) / X.
  int32_t IntervalWidth(uint16_t kind) const;
  // Whether a page of the cumulative layout has a row per summary interval.
  bool HasRowsPerInterval(const VellMatrix2& page) const;
  // The names of the cumulative layout's level and statistic fields after "Page type": the formats, "Interval" and
  // the statistic texts of page's columns; the last two formats swap when order's column 0 says so.
  std::vector<std::string> CumulativeNames(VellMatrix3& matrix, int32_t page, int32_t order, uint16_t kind) const;

 private:
  std::vector<int32_t> firstPages_;
  TFormatArray combined_;
  TFormatArray pages_;
  TFormatArray rows_;
  TFormatArray columns_;
  std::unique_ptr<QmFormat> lifeInterval_;
  std::unique_ptr<QmFormat> summaryInterval_;
  std::unique_ptr<QmFormat> ownContributing_;
  std::unique_ptr<QmFormat> ownEstimate_;
  const QmFormat* contributing_ = nullptr;
  const QmFormat* estimate_ = nullptr;
  bool period_ = false;
  int32_t intervalDimension_ = 0;
  int32_t lifeGroupSize_ = 0;
  int32_t summaryGroupSize_ = 0;
  int32_t periodSummaryGroupSize_ = 0;
  std::vector<int32_t> summaryBounds_;
};

// The last string of a column heading ("" for a heading without strings), and the column's statistic text of a
// cumulative layout's later interval: without leading blanks, then twice without everything up to its first blank
// when that blank does not start it.
std::string LastString(const QmMatrixLabel& label);
std::string IntervalStatisticText(std::string text);

}  // namespace surv_export
