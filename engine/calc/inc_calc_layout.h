// The shape of a rate or frequency result: the order of the calculation variables, the flat count table (one entry
// per combination of one group of every variable, the last variable turning fastest), the page, row and column lists
// of the matrix with their strides, the statistic columns of one column group, the matrix size, the headings of every
// page, row and column, and the number display formats of the columns.
//
// Words used throughout:
//   entry               one element of the count table; entry = sum of group x entry stride over the variables;
//   population variable a trailing variable whose special type is User Age or Population; entry e belongs to
//                       population entry e modulo the number of population entries;
//   age-adjustment      the Population variable on the Not Applicable dimension; it is the last variable, so the age
//   variable            groups of one table cell are consecutive entries;
//   trend variable      in trend mode the innermost row variable: its first r groups are the PC and APC rows of the
//                       year ranges, the other s - r its single years.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"

class QmMatrixLabel;
class QmNumberFilter;
class QmProgressInterface;
class QmString;
class QmTableDesc;

// The statistic columns of one column group: a name and a kind (the column heading's flag word is kind + 0x30).
struct TIncStatistic {
  std::string name;
  uint32_t kind = 0;
};

// Whether a rate or frequency session computes trends: its statistic is a trend statistic, or a frequency with trends
// (rate_parameters::kTrendsOnFrequencies).
bool ComputesTrends(const TSession& session);

// Rewrites a rate or frequency session's variables into the calculation's order: Not Special, User Age and
// Population variables on a dimension (User Age ones also off the dimensions) as they were, then the trend variable
// (moved to the rows as a Population variable, innermost), then the age-adjustment variable (the first variable of
// the Population type off the dimensions); every other variable off the dimensions is dropped. A variable of another
// type on a dimension, a second trend variable and a trend variable of a session that computes no trends are refused
// naming its "Type" (TTextSection::RaiseInvalid).
// Returns the age-adjustment variable's group count (0 without one); positions, when given, receives the position of
// each variable kept in the session as it was given.
uint16_t ReshapeRateSession(TSession& session, std::vector<size_t>* positions = nullptr);

// The bytes of a count array of entries elements of elementSize bytes, computed in 64 bits; refuses 2147483647 or
// more with "Calculation would require over 2 gigabytes of contiguous memory!" (class "Setup").
int64_t CheckArrayBytes(int64_t entries, int32_t elementSize);

// The text of a result code of the rate calculation ("ERROR:  Unknown Type - # %d" for a code without one).
const char* GetIncCalcErrorText(int32_t code, QmString& text);

class TIncLayout {
 public:
  static constexpr int32_t kMaxDimensionVars = 10;
  static constexpr int32_t kMaxLevelNameLength = 41;

  // session: the reshaped session whose formats include every group the count table has (a merged variable's
  // "[OTHER]" among them); groupCounts: the group count of each of its variables. Refuses more than ten variables on a
  // dimension and a count table of 2 GB or more (elementSize bytes per entry).
  TIncLayout(const TSession& session, std::vector<int32_t> groupCounts, int32_t elementSize);

  const TSession& GetSession() const noexcept { return session_; }
  int32_t GetVarCount() const noexcept { return static_cast<int32_t>(groupCounts_.size()); }
  int32_t GetGroupCount(int32_t v) const { return groupCounts_.at(static_cast<size_t>(v)); }
  int32_t GetEntryCount() const noexcept { return entryCount_; }
  int32_t GetEntryStride(int32_t v) const { return entryStrides_.at(static_cast<size_t>(v)); }
  int32_t GetMatrixStride(int32_t v) const { return matrixStrides_.at(static_cast<size_t>(v)); }
  // The variables of a dimension (TSessionVar::kRow, kColumn, kPage) by level.
  const std::vector<int16_t>& GetDimensionVars(int32_t dimension) const;

  // The population variables and their entries.
  int32_t GetPopVarCount() const noexcept { return popVarCount_; }
  int32_t GetPopEntryCount() const noexcept { return popEntryCount_; }
  bool HasUserAgeVariable() const;
  // The age groups of a cell (0 without age adjustment).
  int32_t GetAgeGroupCount() const noexcept { return ageGroupCount_; }

  // Statistic 0 with or without Trends on Frequencies, crude (1, 3) and age-adjusted (2, 4) statistics.
  int32_t GetStatistic() const noexcept { return statistic_; }
  bool IsFrequency() const noexcept { return statistic_ == statistic_codes::kFrequency; }
  bool IsTrendMode() const noexcept { return trendMode_; }
  bool IsFrequencyTrend() const noexcept { return trendMode_ && statistic_ == statistic_codes::kFrequency; }
  // The trend variable (a calculation variable index) or -1; its range groups r and all its groups s.
  int32_t GetTrendVar() const noexcept { return trendVar_; }
  int32_t GetTrendRanges() const noexcept { return trendRanges_; }
  int32_t GetTrendGroups() const noexcept { return trendVar_ < 0 ? 0 : GetGroupCount(trendVar_); }
  // Include Rate Ratios of a rate session outside trend mode.
  bool HasRateRatios() const noexcept { return includeRatios_; }
  // Percentages Dimension: 0 none, 1 row percents (a Total column group), 2 column percents (a Total row).
  int32_t GetPercentDimension() const noexcept { return percentDimension_; }

  const std::vector<TIncStatistic>& GetStatistics() const noexcept { return statistics_; }
  int32_t GetStatisticCount() const noexcept { return static_cast<int32_t>(statistics_.size()); }
  int32_t GetRowCount() const noexcept { return rows_; }
  int32_t GetColumnGroupCount() const noexcept { return columnGroups_; }
  int32_t GetColumnCount() const noexcept { return columns_; }
  int32_t GetPageCount() const noexcept { return pages_; }

  // Page, row and column group of an entry; groups (when not null) receives each variable's group number.
  void GetIndexes(int32_t entry, int32_t& page, int32_t& row, int32_t& columnGroup, int32_t* groups) const;

  // The heading of one page (its name label), and the matrix's shared headings: row and column levels and labels
  // with their flag words, and the number display formats attached by statistic kind.
  QmMatrixLabel GetPageLabel(int32_t page) const;
  std::unique_ptr<QmTableDesc> CreateTableDesc() const;
  // The page levels: each page variable's name.
  void SetPageLevels(QmMatrixLabel& levels) const;
  // Writes the empty matrix of every page into fileName (created when missing): the shared headings, the page
  // levels and each page's name.
  void CreateEmptyMatrix(const char* fileName, QmProgressInterface* progress) const;
  // The kind of a row: 64 single year, 4096 PC, 8192 APC of the trend variable, 0 otherwise.
  uint32_t GetRowKind(int32_t row) const;
  // The display formats of the rate, count, population, percent and ratio columns (a null one is skipped).
  void SetupFilters(QmNumberFilter* rate, QmNumberFilter* count, QmNumberFilter* population, QmNumberFilter* percent,
                    QmNumberFilter* ratio) const;

 private:
  int32_t IntParameter(int32_t index) const { return static_cast<int32_t>(session_.GetParameter(index)); }
  const TSessionVar& Var(int32_t v) const { return *session_.GetVariables().at(static_cast<size_t>(v)); }
  void FillDimensionLists();
  void SetEntryStrides(int32_t elementSize);
  void SetMatrixStrides();
  void SetStatistics();
  void SetMatrixSize();
  // The number of groups a variable shows in the matrix (r for the trend variable of frequency trends without
  // count rows).
  int32_t GetGroupCountInMatrix(int32_t v) const;
  // Texts and group numbers of a page, row or column-group index into label, one per variable of the dimension.
  void AddDimensionLabels(int32_t dimension, int32_t index, bool trim, QmMatrixLabel& label) const;
  void SetRowHeadings(QmTableDesc& desc) const;
  void SetColumnHeadings(QmTableDesc& desc) const;
  void AttachFilters(QmTableDesc& desc) const;

  const TSession& session_;
  std::vector<int32_t> groupCounts_;
  std::vector<int32_t> entryStrides_;
  std::vector<int32_t> matrixStrides_;
  std::vector<int16_t> rowVars_;
  std::vector<int16_t> colVars_;
  std::vector<int16_t> pageVars_;
  std::vector<TIncStatistic> statistics_;
  int32_t entryCount_ = 1;
  int32_t popVarCount_ = 0;
  int32_t popEntryCount_ = 1;
  int32_t ageGroupCount_ = 0;
  int32_t statistic_ = 0;
  bool trendMode_ = false;
  bool includeRatios_ = false;
  int32_t percentDimension_ = 0;
  int32_t trendVar_ = -1;
  int32_t trendRanges_ = 0;
  int32_t rows_ = 0;
  int32_t columnGroups_ = 0;
  int32_t columns_ = 0;
  int32_t pages_ = 1;
};
