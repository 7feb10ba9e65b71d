#include "engine/matrix/qm_table_desc.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/matrix/counted_text.h"
#include "library/core/qm_progress.h"
#include "library/core/qm_stream.h"
#include "library/formats/qm_number_filter.h"

namespace {

constexpr const char* kClass = "QmTableDesc";
// The fewest bytes a heading takes in the stream (a label without strings), and a registered filter (its header).
constexpr int64_t kMinimumLabelBytes = 6 + 2 + 2 + 4 + 4 * 2 + 4;
constexpr int64_t kMinimumFilterBytes = 6;

// A count read from the stream that cannot be right: negative, or more items than the remaining bytes can hold.
void CheckCount(int64_t count, int64_t itemBytes, QmInputStreamInterface& stream) {
  const int64_t remaining = stream.GetRemainingByteCount();
  if (count < 0 || (remaining >= 0 && count * itemBytes > remaining)) {
    QmException::ThrowFormatted("Invalid count (%lld) in table descriptor", kClass, static_cast<long long>(count));
  }
}

}  // namespace

QmLabelArray::QmLabelArray(int32_t count) : footprint_(4, count) {
  labels_.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    labels_.push_back(std::make_unique<QmMatrixLabel>());
    labels_.back()->SetTablePosition(i);
    labels_.back()->SetModified(false);
  }
}

QmLabelArray::QmLabelArray(const QmLabelArray& other) : footprint_(4, other.GetCount()) {
  labels_.reserve(other.labels_.size());
  for (const auto& label : other.labels_) {
    labels_.push_back(std::make_unique<QmMatrixLabel>(*label));
  }
}

QmMatrixLabel* QmLabelArray::Get(int32_t i) const {
  if (i < 0 || i >= GetCount()) {
    QmArrayBoundException::Throw(i);
  }
  return labels_[static_cast<size_t>(i)].get();
}

QmMatrixLabel* QmLabelArray::Insert(std::unique_ptr<QmMatrixLabel> label, int32_t position) {
  const int32_t at = QmCheckedInsertPosition(position, GetCount());
  footprint_.AddElement(nullptr, at);
  return labels_.insert(labels_.begin() + at, std::move(label))->get();
}

std::unique_ptr<QmMatrixLabel> QmLabelArray::Remove(int32_t i) {
  Get(i);
  footprint_.RemoveElement(i);
  std::unique_ptr<QmMatrixLabel> removed = std::move(labels_[static_cast<size_t>(i)]);
  labels_.erase(labels_.begin() + i);
  return removed;
}

void QmLabelArray::Sort() {
  std::stable_sort(labels_.begin(), labels_.end(), [](const auto& a, const auto& b) { return a->Compare(*b) < 0; });
}

QmTableHeadings::QmTableHeadings(int32_t rowCount, int32_t colCount) : rows(rowCount), cols(colCount) {}

QmTableHeadings::QmTableHeadings(const QmTableHeadings& other)
    : rows(other.rows), cols(other.cols), rowLevels(other.rowLevels), colLevels(other.colLevels) {
  filters.reserve(other.filters.size());
  for (const auto& filter : other.filters) {
    filters.push_back(std::make_unique<QmNumberFilter>(*filter));
  }
}

QmTableHeadings::~QmTableHeadings() = default;

QmTableDesc::QmTableDesc(int32_t rows, int32_t cols) try { AllocateLabels(rows, cols); }
QM_TRAIL_STD("Init()", kClass)

QmTableDesc::QmTableDesc(const QmTableDesc& other) try : QmTableDesc(0, 0) { Copy(other); }
QM_TRAIL_STD("Copy constructor", kClass)

QmTableDesc::~QmTableDesc() = default;

QmTableHeadings& QmTableDesc::Headings() const {
  if (headings_ == nullptr) {
    QmException::Throw("The table descriptor holds no headings", kClass);
  }
  return *headings_;
}

void QmTableDesc::AllocateLabels(int32_t rows, int32_t cols) try {
  if (rows < 0 || cols < 0) {
    QmException::Throw("Invalid parameter, negative rows/cols", kClass);
  }
  ownHeadings_ = std::make_unique<QmTableHeadings>(rows, cols);
  headings_ = ownHeadings_.get();
}
QM_TRAIL_STD("AllocateLabels()", kClass)

void QmTableDesc::DeleteLabels() {
  headings_ = nullptr;
  ownHeadings_.reset();
}

void QmTableDesc::CopyLabels(const QmTableDesc& other) try {
  auto copied = std::make_unique<QmTableHeadings>(other.Headings());
  DeleteLabels();
  ownHeadings_ = std::move(copied);
  headings_ = ownHeadings_.get();
}
QM_TRAIL_STD("CopyLabels()", kClass)

void QmTableDesc::Copy(const QmTableDesc& other) try {
  if (&other == this) {
    return;
  }
  CopyLabels(other);
  nameLabel_ = other.nameLabel_;
  title_ = other.title_;
  footnote_ = other.footnote_;
  filterPriorityCounter_ = other.filterPriorityCounter_;
  flags_ = other.flags_;
  ClearModifiedFlag(other.modified_);
}
QM_TRAIL_STD("Copy()", kClass)

QmNumberFilter* QmTableDesc::GetFilter(int16_t i) const try {
  const auto& filters = Headings().filters;
  if (i < 0 || static_cast<size_t>(i) >= filters.size()) {
    QmArrayBoundException::Throw(i);
  }
  return filters[static_cast<size_t>(i)].get();
}
QM_TRAIL("GetFilter()", kClass)

void QmTableDesc::SetTitle(const char* text) try {
  title_ = text != nullptr ? text : "";
  ClearModifiedFlag(true);
}
QM_TRAIL_STD("SetTitle()", kClass)

void QmTableDesc::SetFootnote(const char* text) try {
  footnote_ = text != nullptr ? text : "";
  ClearModifiedFlag(true);
}
QM_TRAIL_STD("SetFootnote()", kClass)

void QmTableDesc::SetFlags(uint16_t flags) try {
  flags_ = flags;
  ClearModifiedFlag(true);
}
QM_TRAIL("SetFlags()", kClass)

void QmTableDesc::AddRow(const QmMatrixLabel& label, int32_t position) try {
  Headings().rows.Insert(std::make_unique<QmMatrixLabel>(label), position);
  ClearModifiedFlag(true);
}
QM_TRAIL_STD("AddRow()", kClass)

void QmTableDesc::AddCol(const QmMatrixLabel& label, int32_t position) try {
  Headings().cols.Insert(std::make_unique<QmMatrixLabel>(label), position);
  ClearModifiedFlag(true);
}
QM_TRAIL_STD("AddCol()", kClass)

void QmTableDesc::AddLevel(QmLabelArray& labels, QmMatrixLabel& levels, int32_t position, const char* text) {
  // Every heading must take the new string before anything changes, so that a refusal leaves all as they were.
  for (const auto& label : labels) {
    QmCheckedInsertPosition(position, label->GetNumLabels());
  }
  levels.AddLabel(position, text, 0, 0);
  for (const auto& label : labels) {
    label->AddLabel(position < 0 ? -1 : position, "", 0, 0);
  }
  ClearModifiedFlag(true);
}

void QmTableDesc::AddRowLevel(int32_t position, const char* text) try {
  AddLevel(Headings().rows, Headings().rowLevels, position, text);
}
QM_TRAIL_STD("AddRowLevel()", kClass)

void QmTableDesc::AddColLevel(int32_t position, const char* text) try {
  AddLevel(Headings().cols, Headings().colLevels, position, text);
}
QM_TRAIL_STD("AddColLevel()", kClass)

void QmTableDesc::RearrangeLevels(QmLabelArray& labels, QmMatrixLabel& levels, const int16_t* positions) {
  // Work on copies first: a heading that refuses the list leaves every label as it was.
  QmMatrixLabel arrangedLevels(levels);
  arrangedLevels.Rearrange(positions);
  std::vector<QmMatrixLabel> arranged;
  arranged.reserve(static_cast<size_t>(labels.GetCount()));
  for (const auto& label : labels) {
    arranged.push_back(*label);
    arranged.back().Rearrange(positions);
  }
  levels = arrangedLevels;
  size_t i = 0;
  for (const auto& label : labels) {
    *label = arranged[i++];
  }
  ClearModifiedFlag(true);
}

void QmTableDesc::RearrangeRowLevels(const int16_t* positions) try {
  RearrangeLevels(Headings().rows, Headings().rowLevels, positions);
}
QM_TRAIL_STD("RearrangeRowLevels()", kClass)

void QmTableDesc::RearrangeColLevels(const int16_t* positions) try {
  RearrangeLevels(Headings().cols, Headings().colLevels, positions);
}
QM_TRAIL_STD("RearrangeColLevels()", kClass)

void QmTableDesc::RemoveHeading(QmLabelArray& labels, int32_t i) {
  const int32_t removed = labels.Remove(i)->GetTablePosition();
  for (const auto& label : labels) {
    if (label->GetTablePosition() > removed) {
      label->SetTablePosition(label->GetTablePosition() - 1);
    }
  }
  ClearModifiedFlag(true);
}

void QmTableDesc::RemoveRow(int32_t i) try { RemoveHeading(Headings().rows, i); }
QM_TRAIL_STD("RemoveRow()", kClass)

void QmTableDesc::RemoveCol(int32_t i) try { RemoveHeading(Headings().cols, i); }
QM_TRAIL_STD("RemoveCol()", kClass)

void QmTableDesc::MoveHeading(QmLabelArray& labels, int32_t from, int32_t to) {
  if (from != to) {
    labels.Get(from);
    QmCheckedInsertPosition(to, labels.GetCount() - 1);
    labels.Insert(labels.Remove(from), to);
  }
  ClearModifiedFlag(true);
}

void QmTableDesc::MoveRow(int32_t from, int32_t to) try { MoveHeading(Headings().rows, from, to); }
QM_TRAIL_STD("MoveRow()", kClass)

void QmTableDesc::MoveCol(int32_t from, int32_t to) try { MoveHeading(Headings().cols, from, to); }
QM_TRAIL_STD("MoveCol()", kClass)

void QmTableDesc::SortRows() try {
  Headings().rows.Sort();
  ClearModifiedFlag(true);
}
QM_TRAIL("SortRows()", kClass)

void QmTableDesc::SortCols() try {
  Headings().cols.Sort();
  ClearModifiedFlag(true);
}
QM_TRAIL("SortCols()", kClass)

void QmTableDesc::Transpose() try {
  QmTableHeadings& headings = Headings();
  std::swap(headings.rows, headings.cols);
  std::swap(headings.rowLevels, headings.colLevels);
  ClearModifiedFlag(true);
}
QM_TRAIL("Transpose()", kClass)

int16_t QmTableDesc::RaiseFilterPriority() {
  if (filterPriorityCounter_ == std::numeric_limits<int16_t>::max()) {
    QmException::Throw("No more filter priorities are available", kClass);
  }
  return ++filterPriorityCounter_;
}

int16_t QmTableDesc::AppendFilter(const QmNumberFilter& filter) {
  auto& filters = Headings().filters;
  if (filters.size() >= static_cast<size_t>(std::numeric_limits<int16_t>::max())) {
    QmException::Throw("A table descriptor cannot hold more than 32767 filters", kClass);
  }
  filters.push_back(std::make_unique<QmNumberFilter>(filter));
  return static_cast<int16_t>(filters.size() - 1);
}

void QmTableDesc::SetColFilter(const QmNumberFilter& filter, int32_t column) try {
  QmMatrixLabel* label = GetColLabel(column);
  const int16_t index = AppendFilter(filter);
  label->SetFilter(index, RaiseFilterPriority());
  ClearModifiedFlag(true);
}
QM_TRAIL_STD("SetColFilter()", kClass)

void QmTableDesc::SetColFilterForFlag(const QmNumberFilter& filter, uint32_t bits) try {
  const int16_t priority = RaiseFilterPriority();
  const int16_t index = AppendFilter(filter);
  for (const auto& label : Headings().cols) {
    if ((label->GetFlags() & bits) != 0) {
      label->SetFilter(index, priority);
    }
  }
  ClearModifiedFlag(true);
}
QM_TRAIL_STD("SetColFilterForFlag()", kClass)

bool QmTableDesc::GetIsModified() const {
  if (modified_) {
    return true;
  }
  const QmTableHeadings& headings = Headings();
  const auto modified = [](const auto& label) { return label->GetIsModified(); };
  return std::any_of(headings.cols.begin(), headings.cols.end(), modified) ||
         std::any_of(headings.rows.begin(), headings.rows.end(), modified);
}

void QmTableDesc::ClearModifiedFlag(bool flag) {
  modified_ = flag;
  if (!flag && headings_ != nullptr) {
    for (const auto& label : headings_->cols) {
      label->SetModified(false);
    }
    for (const auto& label : headings_->rows) {
      label->SetModified(false);
    }
  }
}

int32_t QmTableDesc::GetLabelMemoryUsed(const QmLabelArray& labels) const {
  int64_t used = labels.GetAllocatedSize();
  for (const auto& label : labels) {
    used += label->GetMemoryUsed();
  }
  return static_cast<int32_t>(std::min<int64_t>(used, std::numeric_limits<int32_t>::max()));
}

int32_t QmTableDesc::GetMemoryUsed() const {
  const QmTableHeadings& headings = Headings();
  const int64_t used = static_cast<int64_t>(title_.size()) + static_cast<int64_t>(footnote_.size()) +
                       headings.rowLevels.GetMemoryUsed() + headings.colLevels.GetMemoryUsed() +
                       nameLabel_.GetMemoryUsed() + GetLabelMemoryUsed(headings.rows) +
                       GetLabelMemoryUsed(headings.cols) + 5;
  return static_cast<int32_t>(std::min<int64_t>(used, std::numeric_limits<int32_t>::max()));
}

void QmTableDesc::ReadHeader(QmInputStreamInterface& stream) {
  if (stream.ReadQmHeader(kStreamTag) != kStreamVersion) {
    QmException::Throw("Invalid table descriptor header information", kClass);
  }
  nameLabel_.Read(stream);
}

void QmTableDesc::ReadName(QmInputStreamInterface& stream) try { ReadHeader(stream); }
QM_TRAIL_STD("ReadName()", kClass)

void QmTableDesc::Read(QmInputStreamInterface& stream) try {
  ReadHeader(stream);
  title_ = ReadCountedText(stream);
  footnote_ = ReadCountedText(stream);
  flags_ = stream.ReadUnsignedShort();
  ReadLabels(stream);
  ClearModifiedFlag(false);
}
QM_TRAIL_STD("Read()", kClass)

void QmTableDesc::ReadLabels(QmInputStreamInterface& stream) try {
  const int16_t counter = stream.ReadShort();
  const int32_t cols = stream.ReadLong();
  const int32_t rows = stream.ReadLong();
  // A negative count refuses on its own: added to the other it could hide it.
  CheckCount(std::min(cols, rows) < 0 ? -1 : static_cast<int64_t>(cols) + rows, kMinimumLabelBytes, stream);
  auto headings = std::make_unique<QmTableHeadings>(rows, cols);
  for (const auto& label : headings->cols) {
    label->Read(stream);
  }
  for (const auto& label : headings->rows) {
    label->Read(stream);
  }
  const int32_t filterCount = stream.ReadLong();
  CheckCount(filterCount, kMinimumFilterBytes, stream);
  for (int32_t i = 0; i < filterCount; ++i) {
    std::unique_ptr<QmFilter> filter = QmFilter::ReadRegisteredFilter(stream, true, QmDefaultProgress);
    auto* number = dynamic_cast<QmNumberFilter*>(filter.get());
    if (number == nullptr) {
      QmException::Throw("Expected a QmNumberFilter", kClass);
    }
    if (number->GetRoundingPlace() == 0) {
      number->SetRoundingVars(1);
    }
    std::unique_ptr<QmNumberFilter> owned(number);
    filter.release();
    headings->filters.push_back(std::move(owned));
  }
  headings->colLevels.Read(stream);
  headings->rowLevels.Read(stream);
  DeleteLabels();
  ownHeadings_ = std::move(headings);
  headings_ = ownHeadings_.get();
  filterPriorityCounter_ = counter;
}
QM_TRAIL_STD("ReadLabels()", kClass)

void QmTableDesc::Write(QmOutputStreamInterface& stream) try {
  stream.WriteQmHeader(kStreamTag, kStreamVersion);
  nameLabel_.Write(stream);
  WriteCountedText(stream, title_);
  WriteCountedText(stream, footnote_);
  stream.WriteUnsignedShort(flags_);
  WriteLabels(stream);
  ClearModifiedFlag(false);
}
QM_TRAIL("Write()", kClass)

void QmTableDesc::WriteLabels(QmOutputStreamInterface& stream) try {
  QmTableHeadings& headings = Headings();
  stream.WriteShort(filterPriorityCounter_);
  stream.WriteLong(headings.cols.GetCount());
  stream.WriteLong(headings.rows.GetCount());
  for (const auto& label : headings.cols) {
    label->Write(stream);
  }
  for (const auto& label : headings.rows) {
    label->Write(stream);
  }
  stream.WriteLong(static_cast<int32_t>(headings.filters.size()));
  for (const auto& filter : headings.filters) {
    QmFilter::WriteRegisteredFilter(stream, *filter, QmDefaultProgress);
  }
  headings.colLevels.Write(stream);
  headings.rowLevels.Write(stream);
}
QM_TRAIL("WriteLabels()", kClass)
