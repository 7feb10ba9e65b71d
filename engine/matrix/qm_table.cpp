#include "engine/matrix/qm_table.h"

#include <functional>
#include <limits>
#include <vector>

#include "library/core/qm_stream.h"

namespace {

constexpr const char* kClass = "QmTable";

int32_t CheckedCellCount(int32_t rows, int32_t cols) {
  if (rows < 0 || cols < 0) {
    QmException::Throw("Invalid parameter, negative rows/cols", kClass);
  }
  const int64_t cells = static_cast<int64_t>(rows) * cols;
  if (cells > std::numeric_limits<int32_t>::max()) {
    QmException::ThrowFormatted("A table of %ld rows and %ld columns is too large", kClass, static_cast<long>(rows),
                                static_cast<long>(cols));
  }
  return static_cast<int32_t>(cells);
}

}  // namespace

QmTable::QmTable(int16_t cellSize, int32_t rows, int32_t cols) try
    : rows_(rows), cols_(cols), cellSize_(cellSize), cells_(cellSize, CheckedCellCount(rows, cols)) {}
QM_TRAIL_STD("Constructor", kClass)

void QmTable::Copy(const QmTable& other) try {
  cells_.Copy(other.cells_);
  rows_ = other.rows_;
  cols_ = other.cols_;
  cellSize_ = other.cellSize_;
  modified_ = other.modified_;
}
QM_TRAIL("Copy const()", kClass)

std::unique_ptr<QmTable> QmTable::Clone() const try { return std::make_unique<QmTable>(*this); }
QM_TRAIL_STD("Clone()", kClass)

void QmTable::RaiseRow(int32_t row) const {
  QmException::ThrowFormatted("Invalid row %ld, (current range is 0 - %ld)", kClass, static_cast<long>(row),
                              static_cast<long>(rows_ - 1));
}

void QmTable::RaiseCol(int32_t col) const {
  QmException::ThrowFormatted("Invalid column %ld, (current range is 0 - %ld)", kClass, static_cast<long>(col),
                              static_cast<long>(cols_ - 1));
}

int32_t QmTable::CellIndex(int32_t row, int32_t col) const {
  if (row < 0 || row >= rows_) {
    RaiseRow(row);
  }
  if (col < 0 || col >= cols_) {
    RaiseCol(col);
  }
  return col + row * cols_;
}

void QmTable::Rebuild(int32_t rows, int32_t cols, const std::function<int32_t(int32_t, int32_t)>& source,
                      const void* fill) {
  QmArray rebuilt(cellSize_, CheckedCellCount(rows, cols));
  std::vector<char> cell(static_cast<size_t>(cellSize_));
  for (int32_t row = 0; row < rows; ++row) {
    for (int32_t col = 0; col < cols; ++col) {
      const int32_t from = source(row, col);
      rebuilt.PutElement(from < 0 ? fill : cells_.GetElement(cell.data(), from), col + row * cols);
    }
  }
  cells_.Swap(rebuilt);
  rows_ = rows;
  cols_ = cols;
}

void QmTable::GetElement(void* destination, int32_t row, int32_t col) const try {
  cells_.GetElement(destination, CellIndex(row, col));
}
QM_TRAIL("GetElement(void *)", kClass)

void QmTable::SetElement(const void* source, int32_t row, int32_t col) try {
  cells_.PutElement(source, CellIndex(row, col));
  modified_ = true;
}
QM_TRAIL("SetElement(void *)", kClass)

void QmTable::SetRow(const void* cells, int32_t row) try {
  if (cols_ > 0) {
    cells_.PutElements(cells, CellIndex(row, 0), cols_);
  } else if (row < 0 || row >= rows_) {
    RaiseRow(row);
  }
  modified_ = true;
}
QM_TRAIL("SetRow()", kClass)

void QmTable::AddRow(int32_t position, const void* fill) try {
  if (position < 0) {
    position = rows_;
  } else if (position > rows_) {
    RaiseRow(position);
  }
  CheckedCellCount(rows_ + 1, cols_);
  for (int32_t col = 0; col < cols_; ++col) {
    cells_.AddElement(fill, position * cols_);
  }
  ++rows_;
  modified_ = true;
}
QM_TRAIL("AddRow()", kClass)

void QmTable::AddCol(int32_t position, const void* fill) try {
  if (position < 0) {
    position = cols_;
  } else if (position > cols_) {
    if (rows_ == 0) {
      RaiseRow(0);
    }
    RaiseCol(position);
  }
  Rebuild(
      rows_, cols_ + 1,
      [&](int32_t row, int32_t col) { return col == position ? -1 : row * cols_ + (col < position ? col : col - 1); },
      fill);
  modified_ = true;
}
QM_TRAIL_STD("AddCol()", kClass)

void QmTable::RemoveRow(int32_t row) try {
  if (row < 0 || row >= rows_) {
    RaiseRow(row);
  }
  for (int32_t col = 0; col < cols_; ++col) {
    cells_.RemoveElement(row * cols_);
  }
  --rows_;
  modified_ = true;
}
QM_TRAIL("RemoveRow()", kClass)

void QmTable::RemoveCol(int32_t col) try {
  if (col < 0 || col >= cols_) {
    RaiseCol(col);
  }
  Rebuild(
      rows_, cols_ - 1, [&](int32_t row, int32_t kept) { return row * cols_ + (kept < col ? kept : kept + 1); },
      nullptr);
  modified_ = true;
}
QM_TRAIL_STD("RemoveCol()", kClass)

void QmTable::Clear() try {
  for (int32_t i = 0; i < cells_.GetNumElements(); ++i) {
    cells_.PutElement(nullptr, i);
  }
  modified_ = true;
}
QM_TRAIL("Clear()", kClass)

void QmTable::Transpose() try {
  Rebuild(
      cols_, rows_, [&](int32_t row, int32_t col) { return row + col * cols_; }, nullptr);
  modified_ = true;
}
QM_TRAIL_STD("Transpose()", kClass)

int32_t QmTable::GetMemoryUsed() const {
  const int64_t used = static_cast<int64_t>(rows_) * cols_ * cellSize_ + 1;
  return static_cast<int32_t>(std::min<int64_t>(used, std::numeric_limits<int32_t>::max()));
}

void QmTable::Read(QmInputStreamInterface& stream) try {
  if (stream.ReadQmHeader(kStreamTag) != kStreamVersion) {
    QmException::Throw("Not a valid table file", kClass);
  }
  const int32_t rows = stream.ReadLong();
  const int32_t cols = stream.ReadLong();
  const int16_t cellSize = stream.ReadShort();
  QmArray cells(1, 0);
  cells.Read(stream);
  if (rows < 0 || cols < 0 || cells.GetElementSize() != cellSize || cells.GetBaseIndex() != 0 ||
      static_cast<int64_t>(rows) * cols != cells.GetNumElements()) {
    QmException::Throw("Not a valid table file", kClass);
  }
  cells_.Swap(cells);
  rows_ = rows;
  cols_ = cols;
  cellSize_ = cellSize;
  modified_ = false;
}
QM_TRAIL("Read()", kClass)

void QmTable::Write(QmOutputStreamInterface& stream) try {
  stream.WriteQmHeader(kStreamTag, kStreamVersion);
  stream.WriteLong(rows_);
  stream.WriteLong(cols_);
  stream.WriteShort(cellSize_);
  cells_.Write(stream);
  modified_ = false;
}
QM_TRAIL("Write()", kClass)
