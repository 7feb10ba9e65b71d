// QmTable: a rectangle of fixed-size cells, row-major (cell (row, column) is element column + row x columns of one
// QmArray), with a modified flag that every change of the cells or their shape sets.
//
// Stream form (tag 6, version 400): rows (32-bit), columns (32-bit), cell size (16-bit), then the cells as a QmArray.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/matrix/qm_array.h"

class QmInputStreamInterface;
class QmOutputStreamInterface;

class QmTable {
 public:
  static constexpr int32_t kStreamTag = 6;
  static constexpr int16_t kStreamVersion = 400;

  // Zeroed cells; negative rows or columns raise "Invalid parameter, negative rows/cols".
  QmTable(int16_t cellSize, int32_t rows, int32_t cols);
  QmTable(const QmTable& other) = default;
  QmTable& operator=(const QmTable&) = delete;
  virtual ~QmTable() = default;

  // Rows, columns, cell size, the cells and the modified flag.
  void Copy(const QmTable& other);

  // A column (row) of fill cells, zeros for a null fill, inserted before position (negative appends).
  virtual void AddCol(int32_t position, const void* fill);
  virtual void AddRow(int32_t position, const void* fill);
  // Every cell zero.
  virtual void Clear();
  virtual std::unique_ptr<QmTable> Clone() const;
  // rows x columns x cell size + 1.
  virtual int32_t GetMemoryUsed() const;
  // A row outside [0, rows) raises "Invalid row %ld, (current range is 0 - %ld)", a column likewise.
  virtual void GetElement(void* destination, int32_t row, int32_t col) const;
  virtual void SetElement(const void* source, int32_t row, int32_t col);
  // Every cell of a row from cells (columns x cell size bytes); a row outside [0, rows) raises as SetElement does.
  void SetRow(const void* cells, int32_t row);
  // A damaged stream raises and leaves the table as it was.
  virtual void Read(QmInputStreamInterface& stream);
  virtual void RemoveCol(int32_t col);
  virtual void RemoveRow(int32_t row);
  // The cell at (i, j) becomes the one that was at (j, i).
  virtual void Transpose();
  virtual void Write(QmOutputStreamInterface& stream);
  virtual bool GetIsModified() const { return modified_; }

  int32_t GetNumRows() const noexcept { return rows_; }
  int32_t GetNumCols() const noexcept { return cols_; }
  int16_t GetCellSize() const noexcept { return cellSize_; }
  void SetModified(bool modified) noexcept { modified_ = modified; }

 protected:
  // The bytes of the physical cell, valid until the cells change.
  const char* GetCellPointer(int32_t row, int32_t col) const { return cells_.GetElementPointer(CellIndex(row, col)); }

 private:
  [[noreturn]] void RaiseRow(int32_t row) const;
  [[noreturn]] void RaiseCol(int32_t col) const;
  int32_t CellIndex(int32_t row, int32_t col) const;
  // New cells of rows x cols; cell (row, col) is the old cell source(row, col) names, or fill where it gives -1.
  void Rebuild(int32_t rows, int32_t cols, const std::function<int32_t(int32_t, int32_t)>& source, const void* fill);

  int32_t rows_ = 0;
  int32_t cols_ = 0;
  int16_t cellSize_ = 8;
  bool modified_ = false;
  QmArray cells_;
};
