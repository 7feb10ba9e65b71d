// SIRMatrix: the page layout of an MP-SIR result matrix (the observed/expected kind and the frequency kind derive
// from it). Which table variables form the pages, rows and column groups, how many of each there are, how a page,
// row or column number turns into level labels, the one page template that is refilled for every page, and the
// cell writes that keep each column's flag width (the largest number of flag characters it carries over all pages).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QmMatrixLabel;
class QmNumberFilter;
class TCalcVar;
class TSession;
class VellMatrix2;
class VellMatrix3;

class SIRMatrix {
 public:
  // The label texts of one page, row or column number and each variable's level.
  struct Label {
    std::vector<std::string> texts;
    std::vector<int16_t> levels;
  };

  // A table variable: its index among the session's variables and among the calculation variables.
  struct Level {
    int32_t sessionIndex;
    int32_t calcIndex;
  };
  using Levels = std::vector<Level>;
  // A statistic column of a column group: its name and its column flag word.
  struct StatColumn {
    const char* label;
    uint32_t flags;
  };

  // The page, row and column variables, each list in dimension-level order. The session and the calculation
  // variables (their matrix multipliers set) outlive the object.
  SIRMatrix(const TSession& session, const std::vector<std::unique_ptr<TCalcVar>>& vars,
            const std::array<Levels, 3>& pageRowCol);
  ~SIRMatrix();
  SIRMatrix(const SIRMatrix&) = delete;
  SIRMatrix& operator=(const SIRMatrix&) = delete;

  void SetOtherFlag(bool other) noexcept { otherFlag_ = other; }
  bool GetOtherFlag() const noexcept { return otherFlag_; }
  int32_t GetNumPages() const noexcept { return numPages_; }
  int32_t GetNumCols() const noexcept { return numCols_; }
  int32_t GetNumRows() const noexcept { return numRows_; }
  bool HasPageVariables() const noexcept { return !pages_.empty(); }
  bool HasRowVariables() const noexcept { return !rows_.empty(); }
  // The page template (null before SetupMatrixPage).
  VellMatrix2* GetPage() const noexcept { return page_.get(); }

  Label GetColLabel(int32_t number) const;
  Label GetRowLabel(int32_t number) const;
  // Without page variables one empty text.
  Label GetPageLabel(int32_t number) const;
  // The cell of the calculation's arrays that a page, row and column group show.
  int64_t CellIndex(int32_t pageNumber, int32_t row, int32_t colGroup) const;

  // Writes a cell by table position and widens the column's flag width.
  void SetElement(VellMatrix2& page, double value, uint16_t flags, int32_t row, int32_t col);
  // Copies the flag widths into the page's column labels.
  void SetColFlagWidth(VellMatrix2& page) const;

 protected:
  // A filter and the column flag mask that gives it to a column; later entries replace earlier ones.
  struct FilterMask {
    const QmNumberFilter* filter;
    uint32_t mask;
  };

  // Builds the page template: colGroups column groups labelled by colLabel, each with the statistic columns
  // statColumns(group) gives;
  // rowCount rows labelled by rowLabel (noRowsText when there are no row variables); flagSlots flag-width slots per
  // column group; the filters by column flag masks.
  void BuildPageTemplate(VellMatrix3& matrix, int32_t colGroups, const std::function<Label(int32_t)>& colLabel,
                         const std::function<std::vector<StatColumn>(int32_t)>& statColumns, int32_t rowCount,
                         const std::function<Label(int32_t)>& rowLabel, const char* noRowsText, int32_t flagSlots,
                         const std::vector<FilterMask>& filters);
  Label LevelLabels(const Levels& levels, int32_t number) const;
  // The variable of a level is "Event Number", which has a "Total" level past its groups.
  bool IsEventNumber(const Level& level) const;
  int32_t GroupProduct(const Levels& levels) const;
  int32_t IntParameter(int32_t index) const;
  const Levels& ColLevels() const noexcept { return cols_; }
  const Levels& RowLevels() const noexcept { return rows_; }
  const Levels& PageLevels() const noexcept { return pages_; }
  const TSession& Session() const noexcept { return session_; }
  void SetCounts(int32_t pages, int32_t cols, int32_t rows) noexcept {
    numPages_ = pages;
    numCols_ = cols;
    numRows_ = rows;
  }

 private:
  const TSession& session_;
  const std::vector<std::unique_ptr<TCalcVar>>& vars_;
  bool otherFlag_ = false;
  int32_t numCols_ = 1;
  int32_t numPages_ = 1;
  int32_t numRows_ = 1;
  std::unique_ptr<VellMatrix2> page_;
  std::vector<int16_t> flagWidths_;
  Levels pages_, rows_, cols_;
};
