#include "engine/matrix/vell_matrix3.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/matrix/file_time_stamp.h"
#include "engine/matrix/vell_page_calculation.h"
#include "library/core/qm_memory_stream.h"
#include "library/core/qm_progress.h"
#include "library/io/qm_file_replacement.h"
#include "library/io/qm_io.h"

namespace {

constexpr const char* kClass = "VellMatrix3";
constexpr char kMagic[12] = "VellMatrix3";
constexpr int32_t kMaximumPageName = VellMatrix3::kPageNameSize - 1;
// The fewest bytes a shared set takes in the trailer: a descriptor header, an empty name label, two empty texts,
// flags, and a labels part without headings or filters but with its two level labels.
constexpr int64_t kMinimumSetBytes = 6 + 26 + 4 + 4 + 2 + 2 + 4 + 4 + 4 + 26 + 26;

[[noreturn]] void RaiseInvalidMatrix() {
  QmException::Throw("Invalid Vell Matrix3 found in file", kClass);
}

// The first page kind set in flags, or 0.
uint16_t FirstPageKind(uint16_t flags) {
  for (const uint16_t kind : VellMatrix3::kPageKinds) {
    if ((flags & kind) != 0) {
      return kind;
    }
  }
  return 0;
}

// Trims the blanks (bytes 1 to 32) at both ends.
std::string Trimmed(const std::string& text) {
  const auto blank = [](char ch) { return ch >= 1 && ch <= 32; };
  const auto first = std::find_if_not(text.begin(), text.end(), blank);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  return first < last ? std::string(first, last) : std::string();
}

}  // namespace

std::string PageLabelText(const QmMatrixLabel& label) {
  const int32_t count = label.GetNumLabels();
  if (count == 0) {
    return "";
  }
  // Each text gets an equal share of the 127 characters; the characters over are cut from the texts longer than
  // their share, in proportion to how much longer they are.
  const int64_t share = kMaximumPageName / count - 1;
  std::vector<std::string> texts;
  int64_t total = 0;
  int64_t excess = 0;
  for (int16_t i = 0; i < count; ++i) {
    texts.push_back(count > 1 ? Trimmed(label.GetLabel(i)) : std::string(label.GetLabel(i)));
    const auto length = static_cast<int64_t>(texts.back().size());
    total += length + 1;
    excess += std::max<int64_t>(length - share, 0);
  }
  const int64_t over = total > kMaximumPageName ? total - kMaximumPageName : 0;
  std::string name;
  for (std::string& text : texts) {
    if (&text != &texts.front()) {
      name += '/';
    }
    const auto length = static_cast<int64_t>(text.size());
    if (over > 0 && length > share) {
      const int64_t cut = over * (length - share) / excess + ((over * (length - share)) % excess > excess / 3 ? 1 : 0);
      text.resize(static_cast<size_t>(std::max<int64_t>(length - cut - 3, 0)));
      text += "...";
    }
    name += text;
  }
  // The proportional cuts round, and short shares leave no room for "...": the name is bounded in any case.
  if (name.size() > static_cast<size_t>(kMaximumPageName)) {
    name.resize(kMaximumPageName - 3);
    name += "...";
  }
  return name;
}

bool IsEmptyRow(const VellMatrix2& page, int32_t row, uint16_t bit) {
  return page.GetNumColLabels() > 0 && page.GetNumber(row, 0) == (bit == 0x80 ? -1 : 0);
}

void FlagEmptyRows(VellMatrix2& page, uint16_t bit) {
  if ((page.GetFlags() & bit) == 0) {
    return;
  }
  for (int32_t row = 0; row < page.GetNumRowLabels(); ++row) {
    QmMatrixLabel* label = page.GetRowLabel(row);
    const bool isEmpty = IsEmptyRow(page, row, bit);
    label->SetFlags(isEmpty ? (label->GetFlags() | QmMatrixLabel::kEmptyRow)
                            : (label->GetFlags() & ~QmMatrixLabel::kEmptyRow));
  }
}

VellMatrix3::VellMatrix3(const char* title) : QmMatrix3(title) {
  sharedLabels_.push_back(std::make_unique<QmTableDesc>(0, 0));
}

VellMatrix3::~VellMatrix3() {
  try {
    DeleteTempFile();
  } catch (...) {
    // A temporary file that cannot be deleted stays behind; a destructor cannot report it.
  }
  ClearArrays();
}

void VellMatrix3::DeleteTempFile() try {
  if (!tempFile_.empty()) {
    QmIOInterface::Delete(tempFile_.c_str());
    tempFile_.clear();
  }
}
QM_TRAIL("DeleteTempFile", kClass)

std::unique_ptr<QmMatrix2> VellMatrix3::NewPage() const {
  return NewPage(0, 0);
}

std::unique_ptr<QmMatrix2> VellMatrix3::NewPage(const QmMatrix2& page) const {
  const auto* vell = dynamic_cast<const VellMatrix2*>(&page);
  if (vell == nullptr) {
    QmException::Throw("A result matrix holds VellMatrix2 pages only", kClass);
  }
  return std::make_unique<VellMatrix2>(*vell);
}

std::unique_ptr<VellMatrix2> VellMatrix3::NewPage(int32_t rows, int32_t cols) const {
  return std::make_unique<VellMatrix2>(&sharedLabels_, 0, rows, cols, VellMatrix2::kCellSize);
}

VellMatrix2* VellMatrix3::GetPage(int32_t index) {
  auto* page = dynamic_cast<VellMatrix2*>(QmMatrix3::GetPage(index));
  if (page == nullptr) {
    QmException::Throw("A result matrix holds VellMatrix2 pages only", kClass);
  }
  return page;
}

int16_t VellMatrix3::AddSharedLabel(const QmTableDesc& descriptor) try {
  if (sharedLabels_.size() > static_cast<size_t>(std::numeric_limits<int16_t>::max())) {
    QmException::Throw("A result matrix cannot share more than 32767 heading sets", kClass);
  }
  sharedLabels_.push_back(std::make_unique<QmTableDesc>(descriptor));
  return static_cast<int16_t>(sharedLabels_.size() - 1);
}
QM_TRAIL_STD("AddSharedLabel", kClass)

QmTableDesc* VellMatrix3::GetSharedLabel(int16_t i) const {
  if (i < 0 || static_cast<size_t>(i) >= sharedLabels_.size()) {
    QmArrayBoundException::Throw(i);
  }
  return sharedLabels_[static_cast<size_t>(i)].get();
}

void VellMatrix3::SetFont(const uint8_t* record) noexcept {
  if (record != nullptr) {
    std::memcpy(font_.data(), record, font_.size());
  }
}

bool VellMatrix3::HasFileChanged() {
  if (GetFileTimeStamp(GetFileName()) != fileTimeStamp_) {
    readOnly_ = true;
    return true;
  }
  return false;
}

void VellMatrix3::SetFileTimeStamp(const char* text) {
  fileTimeStamp_ = text != nullptr ? text : GetFileTimeStamp(GetFileName());
}

std::unique_ptr<QmMatrix2> VellMatrix3::ReadPage(int32_t index) try {
  if (stream_ == nullptr) {
    return QmMatrix3::ReadPage(index);
  }
  // The stream may be in the middle of a write of this matrix: its position is put back.
  const nativeint position = stream_->Tell64();
  std::unique_ptr<QmMatrix2> page = NewPage();
  try {
    stream_->Seek64Absolute(GetPageOffset(index));
    page->Read(*stream_);
  } catch (...) {
    stream_->Seek64Absolute(position);
    throw;
  }
  stream_->Seek64Absolute(position);
  return page;
}
QM_TRAIL_STD("ReadPage()", kClass)

void VellMatrix3::AppendPageName(const QmMatrixLabel& name) {
  const std::string text = PageLabelText(name);
  std::vector<char>& buffer = *pageNameBuffer_;
  if (static_cast<size_t>(pageNamesUsed_) + text.size() + 1 > buffer.size()) {
    QmException::Throw("The page names do not fit their block", kClass);
  }
  std::memcpy(buffer.data() + pageNamesUsed_, text.c_str(), text.size() + 1);
  pageNamesUsed_ += static_cast<int32_t>(text.size() + 1);
}

void VellMatrix3::WritePage(QmMatrix2& qmPage, QmIOInterface& stream, int32_t index) try {
  try {
    VellMatrix2& page = dynamic_cast<VellMatrix2&>(qmPage);
    if (pageNames_ != nullptr) {
      *page.GetNameLabel() = *(*pageNames_)[static_cast<size_t>(index)];
    }
    if (calculation_ != nullptr) {
      calculation_->GetExpandedPage(page, static_cast<uint32_t>(index));
    }
    page.Write(stream);
    if (pageNameBuffer_) {
      AppendPageName(*page.GetNameLabel());
    }
  } catch (...) {
    if (calculation_ != nullptr) {
      DropPage(index);
    }
    throw;
  }
  if (calculation_ != nullptr) {
    DropPage(index);
  }
}
QM_TRAIL_STD("WritePage", kClass)

void VellMatrix3::WriteBack(QmMatrix2& page, int32_t index) {
  const int32_t offset = GetPageOffset(index);
  const auto next = std::upper_bound(pageBoundaries_.begin(), pageBoundaries_.end(), offset);
  QmMemoryStream bytes;
  if (next != pageBoundaries_.end()) {
    bytes.Reserve(*next - offset);
  }
  page.Write(bytes);
  if (next == pageBoundaries_.end() || bytes.GetSize() > *next - offset) {
    page.SetModified(true);
    QmException::ThrowFormatted("Page %ld no longer fits its place in the matrix file", kClass,
                                static_cast<long>(index));
  }
  QmResizableChunk chunk;
  bytes.RetrieveBufferData(chunk);
  stream_->WriteTo(offset, chunk.GetData(), static_cast<uint32_t>(chunk.GetSize()));
}

void VellMatrix3::FreePagedMemory() try {
  if (stream_ == nullptr) {
    QmMatrix3::FreePagedMemory();
    return;
  }
  int64_t used = 0;
  for (int32_t i = 0; i < GetNumPages(); ++i) {
    QmMatrix2* page = GetLoadedPage(i);
    if (page == nullptr || GetPageOffset(i) <= 0) {
      continue;
    }
    // Modified pages go back into the file only while it is open for calculation; a file opened for reading keeps
    // them in memory.
    if (!IsPageOwned(i) || page->GetLockCount() > 0 || (page->GetIsModified() && !streamForCalc_)) {
      used += page->GetMemoryUsed();
      continue;
    }
    if (page->GetIsModified()) {
      WriteBack(*page, i);
    }
    DropPage(i);
  }
  SetMemoryUsed(used);
  if (streamForCalc_) {
    stream_->Flush();
  }
}
QM_TRAIL("FreePagedMemory()", kClass)

void VellMatrix3::MeasurePageRoom() {
  pageBoundaries_.clear();
  for (int32_t i = 0; i < GetNumPages(); ++i) {
    if (GetPageOffset(i) > 0) {
      pageBoundaries_.push_back(GetPageOffset(i));
    }
  }
  pageBoundaries_.push_back(GetDirectoryOffset());
  std::sort(pageBoundaries_.begin(), pageBoundaries_.end());
}

void VellMatrix3::Write(QmIOInterface& stream, QmProgressInterface* progress, int32_t step) try {
  const int32_t pageCount = GetNumPages();
  const int64_t reserved = static_cast<int64_t>(pageCount) * kPageNameSize;
  if (reserved > std::numeric_limits<int32_t>::max()) {
    QmException::Throw("Too many pages for the page-name block", kClass);
  }
  stream.Write(kMagic, sizeof kMagic);
  stream.WriteShort(kStreamVersion);
  stream.Write(font_.data(), kFontSize);
  const int32_t placeholder = stream.Tell();
  stream.WriteLong(trailerOffset_);
  const int32_t block = stream.Tell();
  pageNameBuffer_.emplace(static_cast<size_t>(reserved), '\0');
  pageNamesUsed_ = 0;
  struct BufferRelease {
    std::optional<std::vector<char>>& buffer;
    ~BufferRelease() { buffer.reset(); }
  } release{pageNameBuffer_};
  // Rewriting a matrix in its own file keeps the block that is there.
  if (stream.Seek64FromEnd(0) < block + 8 + reserved) {
    stream.Seek(block, 0);
    stream.WriteLong(pageCount);
    stream.WriteLong(0);
    stream.Write(pageNameBuffer_->data(), static_cast<uint32_t>(reserved));
  } else {
    stream.Seek64Absolute(block + 8 + reserved);
  }
  for (const auto& set : sharedLabels_) {
    set->ClearModifiedFlag(false);
  }
  QmMatrix3::Write(stream, progress, step);
  const int32_t trailer = stream.Tell();
  stream.Seek(placeholder, 0);
  stream.WriteLong(trailer);
  if (pageNamesUsed_ > 0) {
    stream.WriteLong(pageCount);
    stream.WriteLong(pageNamesUsed_);
    stream.Write(pageNameBuffer_->data(), static_cast<uint32_t>(pageNamesUsed_));
  }
  stream.Seek(trailer, 0);
  stream.WriteLong(static_cast<int32_t>(sharedLabels_.size()));
  for (const auto& set : sharedLabels_) {
    set->Write(stream);
  }
  trailerOffset_ = trailer;
  pageNameBlock_ = block;
  if (streamForCalc_ && &stream == stream_.get()) {
    MeasurePageRoom();
  }
}
QM_TRAIL_STD("Write", kClass)

void VellMatrix3::Read(QmIOInterface& stream) try {
  char magic[sizeof kMagic];
  if (stream.Read(magic, sizeof magic, false) != sizeof magic || std::memcmp(magic, kMagic, sizeof magic) != 0 ||
      stream.ReadShort() != kStreamVersion) {
    RaiseInvalidMatrix();
  }
  std::array<uint8_t, kFontSize> font{};
  stream.Read(font.data(), kFontSize, true);
  const int32_t trailer = stream.ReadLong();
  const int32_t block = stream.Tell();
  const int32_t pageCount = stream.ReadLong();
  const int32_t used = stream.ReadLong();
  const int64_t fileSize = stream.Tell64() + stream.GetRemainingByteCount();
  const int64_t pagedStart = block + 8 + static_cast<int64_t>(pageCount) * kPageNameSize;
  if (pageCount < 0 || used < 0 || used > static_cast<int64_t>(pageCount) * kPageNameSize || pagedStart > fileSize ||
      trailer < pagedStart || trailer >= fileSize) {
    RaiseInvalidMatrix();
  }
  stream.Seek(trailer, 0);
  const int32_t setCount = stream.ReadLong();
  const int64_t remaining = stream.GetRemainingByteCount();
  if (setCount < 1 || setCount - 1 > std::numeric_limits<int16_t>::max() ||
      (remaining >= 0 && setCount * kMinimumSetBytes > remaining)) {
    RaiseInvalidMatrix();
  }
  VellSharedLabels sets;
  for (int32_t i = 0; i < setCount; ++i) {
    sets.push_back(std::make_unique<QmTableDesc>(0, 0));
    sets.back()->Read(stream);
  }
  const nativeint end = stream.Tell64();
  // Pages in memory show the old sets: they go first.
  ClearArrays();
  runStarts_.reset();
  sharedLabels_ = std::move(sets);
  stream.Seek64Absolute(pagedStart);
  QmMatrix3::Read(stream);
  if (GetNumPages() != pageCount) {
    ClearArrays();
    RaiseInvalidMatrix();
  }
  stream.Seek64Absolute(end);
  font_ = font;
  trailerOffset_ = trailer;
  pageNameBlock_ = block;
  fileTimeStamp_ = GetFileTimeStamp(stream.GetFileName());
}
QM_TRAIL_STD("Read", kClass)

void VellMatrix3::CreateEmptyMatrix(const char* fileName, int32_t pageCount, VellMatrix2& prototype,
                                    const std::vector<const QmMatrixLabel*>& pageNames,
                                    QmProgressInterface* progress) try {
  if (pageCount < 0 || pageNames.size() != static_cast<size_t>(pageCount)) {
    QmException::ThrowFormatted("An empty matrix of %ld pages needs one page name for each", kClass,
                                static_cast<long>(pageCount));
  }
  pageNames_ = &pageNames;
  try {
    for (int32_t i = 0; i < pageCount; ++i) {
      LendPage(&prototype, i);
    }
    QmIO file(fileName, QM_IO_READ | QM_IO_WRITE | QM_IO_CREATE);
    Write(file, progress, 1);
    file.Close();
  } catch (...) {
    ClearArrays();
    pageNames_ = nullptr;
    throw;
  }
  ClearArrays();
  pageNames_ = nullptr;
}
QM_TRAIL_STD("CreateEmptyMatrix", kClass)

void VellMatrix3::OpenForCalc(const char* fileName) try {
  try {
    stream_ = std::make_unique<QmIO>(fileName, QM_IO_READ | QM_IO_WRITE);
    streamForCalc_ = true;
    Read(*stream_);
    MeasurePageRoom();
  } catch (...) {
    stream_.reset();
    streamForCalc_ = false;
    throw;
  }
}
QM_TRAIL_STD("OpenForCalc", kClass)

void VellMatrix3::CloseForCalc() try {
  if (stream_ == nullptr || !streamForCalc_) {
    QmException::Throw("The matrix is not open for calculation", kClass);
  }
  try {
    FreePagedMemory();
    stream_->Seek(0, 0);
    Write(*stream_, nullptr, 1);
    stream_->Close();
  } catch (...) {
    stream_.reset();
    streamForCalc_ = false;
    throw;
  }
  stream_.reset();
  streamForCalc_ = false;
  pageBoundaries_.clear();
}
QM_TRAIL_STD("CloseForCalc", kClass)

bool VellMatrix3::OpenForRead() try {
  if (stream_ != nullptr) {
    return false;
  }
  if (HasFileChanged()) {
    QmException::Throw("Matrix file has been modified by another person or process.", "Matrix Open Failed");
  }
  stream_ = std::make_unique<QmIO>(GetFileName(), QM_IO_READ);
  streamForCalc_ = false;
  return true;
}
QM_TRAIL_STD("OpenForRead", kClass)

void VellMatrix3::CloseForRead() noexcept {
  stream_.reset();
  streamForCalc_ = false;
}

void VellMatrix3::CalculateStats(VellPageCalculation& calculation, QmIOInterface& stream, int32_t pageCount,
                                 QmProgressInterface* progress) {
  int32_t lent = 0;
  try {
    for (; lent < pageCount; ++lent) {
      if (progress != nullptr && !progress->ShouldContinue()) {
        throw QmOperationCanceled("Operation Canceled", "VellMatrix3 Write()");
      }
      VellMatrix2* page = calculation.GetFinalPage(static_cast<uint32_t>(lent));
      if (page == nullptr) {
        QmException::ThrowFormatted("The calculation gave no page %ld", kClass, static_cast<long>(lent));
      }
      LendPage(page, lent);
    }
    calculation_ = &calculation;
    Write(stream, progress, 1);
    calculation_ = nullptr;
  } catch (...) {
    calculation_ = nullptr;
    for (int32_t i = 0; i < lent; ++i) {
      DropPage(i);
    }
    throw;
  }
}

void VellMatrix3::CalculateSurvivalStats(VellPageCalculation& calculation, QmIOInterface& stream, int32_t pageCount,
                                         QmProgressInterface* progress) try {
  CalculateStats(calculation, stream, pageCount, progress);
}
QM_TRAIL_STD("CalculateSurvivalStats", kClass)

void VellMatrix3::CalculatePrevStats(VellPageCalculation& calculation, QmIOInterface& stream, int32_t pageCount,
                                     QmProgressInterface* progress) try {
  CalculateStats(calculation, stream, pageCount, progress);
}
QM_TRAIL_STD("CalculatePrevStats", kClass)

void VellMatrix3::CalculateMPSirStats(VellPageCalculation& calculation, QmIOInterface& stream, int32_t pageCount,
                                      QmProgressInterface* progress) try {
  CalculateStats(calculation, stream, pageCount, progress);
}
QM_TRAIL_STD("CalculateMPSirStats", kClass)

void VellMatrix3::WriteFile(const char* fileName, const std::function<void(QmIOInterface&)>& writePrefix,
                            QmProgressInterface* progress, int32_t step) try {
  PageLocks modified;
  LockModifiedPages(modified);
  const FileState saved = GetFileState();
  const int32_t savedTrailer = trailerOffset_;
  const int32_t savedBlock = pageNameBlock_;
  bool opened = false;
  try {
    if (*GetFileName() != '\0') {
      opened = OpenForRead();
    }
    QmFileReplacement replacement(fileName);
    if (writePrefix) {
      writePrefix(replacement.GetStream());
    }
    Write(replacement.GetStream(), progress, step);
    if (opened) {
      CloseForRead();
      opened = false;
    }
    replacement.Commit();
  } catch (...) {
    if (opened) {
      CloseForRead();
    }
    SetFileState(saved);
    trailerOffset_ = savedTrailer;
    pageNameBlock_ = savedBlock;
    modified.MarkModified();
    throw;
  }
  SetFileName(fileName);
  SetFileTimeStamp();
}
QM_TRAIL_STD("WriteFile", kClass)

void VellMatrix3::GetPageLabels(const std::function<void(const char*)>& receiver, QmProgressInterface* progress) try {
  QmIO file(GetFileName(), QM_IO_READ);
  if (progress != nullptr) {
    progress->SetMessage("Reading page labels", 0);
  }
  file.Seek(pageNameBlock_, 0);
  const int32_t pageCount = file.ReadLong();
  int32_t used = file.ReadLong();
  const int64_t reserved = static_cast<int64_t>(pageCount) * kPageNameSize;
  if (pageCount != GetNumPages() || used < 0 || used > reserved) {
    RaiseInvalidMatrix();
  }
  if (used == 0) {
    used = static_cast<int32_t>(reserved);
  }
  std::vector<char> bytes(static_cast<size_t>(used) + 1, '\0');
  file.Read(bytes.data(), static_cast<uint32_t>(used), true);
  size_t next = 0;
  for (int32_t i = 0; i < pageCount; ++i) {
    const char* text = bytes.data() + next;
    receiver(text);
    next = std::min(next + std::strlen(text) + 1, static_cast<size_t>(used));
    if (progress != nullptr && i % 128 == 0) {
      progress->SetPercentComplete(static_cast<int16_t>(static_cast<int64_t>(i) * 100 / pageCount));
    }
  }
  file.Close();
}
QM_TRAIL_STD("GetPageLabels()", kClass)

bool VellMatrix3::HasPageNames() {
  return GetNumPages() > 0 && GetPage(0)->GetNameLabel()->GetNumLabels() >= 1;
}

int32_t VellMatrix3::FindPageWithFlag(uint16_t bits) {
  if (!runStarts_) {
    runStarts_.emplace();
  }
  std::vector<int32_t>& starts = *runStarts_;
  const int32_t pageCount = GetNumPages();
  int32_t highest = -1;
  for (const int32_t page : starts) {
    highest = std::max(highest, page);
    if (page < pageCount && (GetPage(page)->GetFlags() & bits) != 0) {
      return page;
    }
  }
  int32_t result = -1;
  uint16_t kind = 0 <= highest && highest < pageCount ? FirstPageKind(GetPage(highest)->GetFlags()) : 0;
  const bool opened = *GetFileName() != '\0' && OpenForRead();
  try {
    for (int32_t page = highest + 1; page < pageCount && result < 0; ++page) {
      const uint16_t flags = GetPage(page)->GetFlags();
      if ((flags & bits) != 0) {
        starts.push_back(page);
        result = page;
      } else if ((flags & kind) == 0) {
        starts.push_back(page);
        kind = FirstPageKind(flags) != 0 ? FirstPageKind(flags) : kind;
      }
    }
  } catch (...) {
    if (opened) {
      CloseForRead();
    }
    throw;
  }
  if (opened) {
    CloseForRead();
  }
  if (result < 0 && highest < pageCount) {
    starts.push_back(pageCount);
  }
  return result;
}
