#include "library/drivers/pad_leaf.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>

#include "library/core/qm_exception.h"
#include "library/drivers/qm_page_bytes.h"
#include "library/files/qm_file_record.h"
#include "library/io/qm_file_mapping.h"

namespace {

constexpr const char* kClassName = "PADLeaf";

}  // namespace

PADLeafViews::PADLeafViews(QmFileMapping& mapping, int32_t leafLength)
    : mapping_(mapping), leafLength_(leafLength), fileLength_(mapping.GetFileLength()) {}

void PADLeafViews::SetLeafLength(int32_t leafLength) {
  if (leafLength != leafLength_) {
    windows_.clear();
    leafLength_ = leafLength;
  }
}

uint32_t PADLeafViews::WindowLeaves() const noexcept {
  return std::max<uint32_t>(1, kWindowBytes / static_cast<uint32_t>(leafLength_));
}

void PADLeafViews::SetFileLength(uint32_t length) try {
  fileLength_ = length;
  for (auto window = windows_.begin(); window != windows_.end();) {
    Window& held = *window->second;
    if (held.start >= length) {
      // A window past the end holds only released leaves; one still pinned is let go when it is released.
      window = held.pins == 0 ? windows_.erase(window) : std::next(window);
      continue;
    }
    const uint32_t fitting = std::min<uint32_t>(held.view->GetLength(), length - held.start);
    if (held.view->GetData() == nullptr || fitting != static_cast<uint32_t>(held.view->GetLength())) {
      held.view->Reset(held.start, static_cast<int32_t>(fitting));
    }
    ++window;
  }
}
QM_TRAIL("SetFileLength()", kClassName)

PADLeafViews::Window& PADLeafViews::Acquire(int32_t leaf) try {
  const uint64_t offset = static_cast<uint64_t>(leaf) * static_cast<uint64_t>(leafLength_);
  if (leaf < 0 || offset + static_cast<uint64_t>(leafLength_) > fileLength_) {
    QmException::ThrowFormatted("Leaf %d lies outside the data file's %u bytes", kClassName, leaf, fileLength_);
  }
  const uint32_t number = static_cast<uint32_t>(leaf) / WindowLeaves();
  const uint32_t start = number * WindowLeaves() * static_cast<uint32_t>(leafLength_);
  const auto length = static_cast<int32_t>(
      std::min<uint64_t>(uint64_t{WindowLeaves()} * static_cast<uint64_t>(leafLength_), fileLength_ - start));
  const auto found = windows_.find(number);
  Window* window = found != windows_.end() ? found->second.get() : nullptr;
  if (window == nullptr) {
    if (windows_.size() >= kMostWindows) {
      const auto oldest = std::min_element(windows_.begin(), windows_.end(), [](const auto& a, const auto& b) {
        return (a.second->pins == 0 ? a.second->lastUse : UINT64_MAX) <
               (b.second->pins == 0 ? b.second->lastUse : UINT64_MAX);
      });
      if (oldest->second->pins == 0) {
        windows_.erase(oldest);
      }
    }
    auto made = std::make_unique<Window>();
    made->start = start;
    made->view = std::make_unique<QmFileView>(mapping_, start, length, mapping_.IsReadOnly());
    window = made.get();
    windows_.emplace(number, std::move(made));
  } else if (window->view->GetData() == nullptr ||
             offset + static_cast<uint64_t>(leafLength_) > start + static_cast<uint64_t>(window->view->GetLength())) {
    window->view->Reset(start, length);
  }
  ++window->pins;
  window->lastUse = ++clock_;
  return *window;
}
QM_TRAIL_STD("Acquire()", kClassName)

void PADLeafViews::Release(Window& window) noexcept {
  --window.pins;
}

PADLeaf::PADLeaf(PADLeafViews& views, int32_t leaf, int32_t recordLength) try
    : views_(views),
      leaf_(leaf),
      recordLength_(recordLength),
      window_(views.Acquire(leaf)),
      offset_(static_cast<uint32_t>(leaf) * static_cast<uint32_t>(views.GetLeafLength()) - window_.start) {}
QM_TRAIL("PADLeaf()", kClassName)

PADLeaf::~PADLeaf() {
  views_.Release(window_);
}

char* PADLeaf::Bytes() const {
  char* bytes = window_.view->GetData();
  if (bytes == nullptr ||
      offset_ + static_cast<uint32_t>(views_.GetLeafLength()) > static_cast<uint32_t>(window_.view->GetLength())) {
    QmException::ThrowFormatted("Leaf %d is no longer part of the data file", kClassName, leaf_);
  }
  return bytes + offset_;
}

int32_t PADLeaf::GetCount() const {
  return QmGetPageWord<int32_t>(Bytes() + 4);
}

void PADLeaf::SetCount(int32_t count) {
  QmPutPageWord(Bytes() + 4, count);
}

void PADLeaf::Clear() {
  std::memset(Bytes(), 0, static_cast<size_t>(views_.GetLeafLength()));
}

void PADLeaf::CheckRecord(const QmFileRecord& record) const {
  if (record.GetRecordBufferLength() != recordLength_) {
    QmException::ThrowFormatted("A record of %u bytes does not fit leaves of %d-byte records", kClassName,
                                static_cast<uint32_t>(record.GetRecordBufferLength()), recordLength_);
  }
}

void PADLeaf::InsertRecord(int32_t position, const QmFileRecord& record) try {
  CheckRecord(record);
  const int32_t count = GetCount();
  if (position < 0 || position > count || count >= GetCapacity()) {
    QmException::ThrowFormatted("Cannot insert a record at %d into leaf %d of %d records", kClassName, position, leaf_,
                                count);
  }
  char* slot = Bytes() + kHeaderSize + position * recordLength_;
  std::memmove(slot + recordLength_, slot, static_cast<size_t>(count - position) * recordLength_);
  record.GetRecordBuffer(slot);
  SetCount(count + 1);
}
QM_TRAIL("InsertRecord()", kClassName)

void PADLeaf::DeleteRecord(int32_t position, QmFileRecord* record) try {
  const int32_t count = GetCount();
  if (position < 0 || position >= count) {
    QmException::ThrowFormatted("Cannot delete record %d of leaf %d of %d records", kClassName, position, leaf_, count);
  }
  char* slot = Bytes() + kHeaderSize + position * recordLength_;
  if (record != nullptr) {
    CheckRecord(*record);
    record->SetRecordBuffer(slot);
  }
  std::memmove(slot, slot + recordLength_, static_cast<size_t>(count - position - 1) * recordLength_);
  std::memset(Bytes() + kHeaderSize + (count - 1) * recordLength_, 0, static_cast<size_t>(recordLength_));
  SetCount(count - 1);
}
QM_TRAIL("DeleteRecord()", kClassName)

void PADLeaf::Split(PADLeaf& newLeaf) try {
  const int32_t count = GetCount();
  const int32_t kept = count / 2;
  const int32_t moved = count - kept;
  char* from = Bytes() + kHeaderSize + kept * recordLength_;
  std::memcpy(newLeaf.Bytes() + kHeaderSize, from, static_cast<size_t>(moved) * recordLength_);
  std::memset(from, 0, static_cast<size_t>(moved) * recordLength_);
  SetCount(kept);
  newLeaf.SetCount(moved);
}
QM_TRAIL("Split()", kClassName)

void PADLeaf::Merge(PADLeaf& other) try {
  const int32_t count = GetCount();
  const int32_t added = other.GetCount();
  if (count + added > GetCapacity()) {
    QmException::ThrowFormatted("Leaves %d and %d hold %d records together, more than a leaf has room for", kClassName,
                                leaf_, other.leaf_, count + added);
  }
  char* from = other.Bytes() + kHeaderSize;
  std::memcpy(Bytes() + kHeaderSize + count * recordLength_, from, static_cast<size_t>(added) * recordLength_);
  std::memset(from, 0, static_cast<size_t>(added) * recordLength_);
  SetCount(count + added);
  other.SetCount(0);
}
QM_TRAIL("Merge()", kClassName)
