#include "library/core/qm_set.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "library/core/qm_exception.h"
#include "library/core/qm_stream.h"

// Bit layout in words: the bitmap is read as 64-bit big-endian words, so that position p (record p + 1) is bit
// 63 - p % 64 of word p / 64 and "the first record" is the most significant bit. The algebra and the counts do not
// depend on the order of the bits and use the words as they lie in memory.

// Counting kernels use the processor's population count instruction where it has one.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QM_SET_POPCOUNT_KERNEL __attribute__((target_clones("popcnt", "default")))
#else
#define QM_SET_POPCOUNT_KERNEL
#endif

namespace {

constexpr const char* kClass = "QmSet";
constexpr int32_t kStreamTag = 11;
constexpr int16_t kStreamVersion = 400;
constexpr int32_t kLongestRun = 255;
// Largest piece of run-length data asked of a stream at once.
constexpr int64_t kReadPiece = 65536;
constexpr uint64_t kAllBits = ~uint64_t{0};

constexpr std::array<uint8_t, 256> kByteBitCounts = [] {
  std::array<uint8_t, 256> counts{};
  for (int value = 0; value < 256; ++value) {
    counts[static_cast<size_t>(value)] = static_cast<uint8_t>(std::popcount(static_cast<unsigned>(value)));
  }
  return counts;
}();

int32_t BytesFor(int32_t recordCount) {
  return recordCount == 0 ? 0 : (recordCount - 1) / 8 + 1;
}

uint64_t LoadNative(const unsigned char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

void StoreNative(unsigned char* bytes, uint64_t word) {
  std::memcpy(bytes, &word, sizeof word);
}

uint64_t SwapToBigEndian(uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    return __builtin_bswap64(word);
  } else {
    return word;
  }
}

// The count most significant bits of a word (count 0..64).
uint64_t TopBits(int64_t count) {
  return count == 0 ? 0 : kAllBits << (64 - count);
}

// Offset from the most significant bit of the k-th one bit (k from 1) counted from the most (least) significant end.
int32_t NthFromTop(uint64_t word, int64_t k) {
  for (int64_t i = 1; i < k; ++i) {
    word ^= (uint64_t{1} << 63) >> std::countl_zero(word);
  }
  return std::countl_zero(word);
}

int32_t NthFromBottom(uint64_t word, int64_t k) {
  for (int64_t i = 1; i < k; ++i) {
    word &= word - 1;
  }
  return 63 - std::countr_zero(word);
}

// Four running sums, so that successive counts do not wait for each other.
QM_SET_POPCOUNT_KERNEL int64_t CountWords(const unsigned char* bytes, int64_t begin, int64_t end) {
  int64_t sums[4] = {0, 0, 0, 0};
  int64_t word = begin;
  for (; word + 4 <= end; word += 4) {
    for (int lane = 0; lane < 4; ++lane) {
      sums[lane] += std::popcount(LoadNative(bytes + 8 * (word + lane)));
    }
  }
  for (; word < end; ++word) {
    sums[0] += std::popcount(LoadNative(bytes + 8 * word));
  }
  return sums[0] + sums[1] + sums[2] + sums[3];
}

// The first word from begin on holding at least remaining one bits (remaining falls by the bits of the words
// passed over), or end.
QM_SET_POPCOUNT_KERNEL int64_t SkipWordsForward(const unsigned char* bytes, int64_t begin, int64_t end,
                                                int64_t& remaining) {
  int64_t word = begin;
  for (; word < end; ++word) {
    const int64_t count = std::popcount(LoadNative(bytes + 8 * word));
    if (count >= remaining) {
      break;
    }
    remaining -= count;
  }
  return word;
}

// The same walking down from start, or -1.
QM_SET_POPCOUNT_KERNEL int64_t SkipWordsBackward(const unsigned char* bytes, int64_t start, int64_t& remaining) {
  int64_t word = start;
  for (; word >= 0; --word) {
    const int64_t count = std::popcount(LoadNative(bytes + 8 * word));
    if (count >= remaining) {
      break;
    }
    remaining -= count;
  }
  return word;
}

// target = op(target, other, mask) word by word.
template <class Op>
void CombineWords(unsigned char* target, const unsigned char* other, const unsigned char* mask, int32_t words, Op op) {
  for (int32_t word = 0; word < words; ++word) {
    const int32_t at = 8 * word;
    StoreNative(target + at, op(LoadNative(target + at), LoadNative(other + at), LoadNative(mask + at)));
  }
}

// Calls emit(value, count) for every item of the bitmap's run-length form: a 0x00 or 0xFF byte with the number of
// equal bytes that follow it (at most 255), any other byte with a count of 1.
template <class Emit>
void ForEachRunLengthItem(const unsigned char* bits, int32_t byteCount, Emit emit) {
  int32_t at = 0;
  while (at < byteCount) {
    const unsigned char value = bits[at];
    int32_t count = 1;
    if (value == 0x00 || value == 0xFF) {
      while (at + count < byteCount && count < kLongestRun && bits[at + count] == value) {
        ++count;
      }
    }
    emit(value, count);
    at += count;
  }
}

// Rebuilds a bitmap of byteCount bytes, followed by 8 zero bytes, from its run-length form.
void ExpandRunLength(const QmResizableChunk& runs, int32_t byteCount, QmResizableChunk& bitmap) {
  QmResizableChunk expanded(byteCount + 8);
  unsigned char* target = reinterpret_cast<unsigned char*>(expanded.GetData());
  const unsigned char* source = reinterpret_cast<const unsigned char*>(runs.GetData());
  const int32_t size = runs.GetSize();
  int64_t length = 0;
  for (int32_t at = 0; at < size;) {
    const unsigned char value = source[at++];
    int64_t count = 1;
    if (value == 0x00 || value == 0xFF) {
      if (at == size) {
        QmException::Throw("Invalid set data: a run without its length", kClass);
      }
      count = source[at++];
    }
    if (length + count > byteCount) {
      QmException::ThrowFormatted("Overrun! Wrote up to %d bytes in a %d byte chunk", kClass,
                                  static_cast<int32_t>(length + count), byteCount);
    }
    std::memset(target + length, value, static_cast<size_t>(count));
    length += count;
  }
  bitmap.Swap(expanded);
}

// The bitmap of a set without one, its byteCount bytes: every record selected or none, the bits past the records 0.
void FillUniformBits(unsigned char* bits, int32_t recordCount, int32_t byteCount, bool selected) {
  std::memset(bits, selected ? 0xFF : 0, static_cast<size_t>(byteCount));
  if (selected && recordCount % 8 != 0) {
    bits[byteCount - 1] = static_cast<unsigned char>(0xFF << (8 - recordCount % 8));
  }
}

[[noreturn]] void RaiseNegativeSize() {
  QmException::Throw("Invalid (negative) set size requested.", kClass);
}

[[noreturn]] void RaiseTooManyRecords() {
  QmException::ThrowFormatted("A set cannot hold more than %d records.", kClass, std::numeric_limits<int32_t>::max());
}

[[noreturn]] void RaiseBadHeader() {
  QmException::Throw("Invalid set header information", kClass);
}

// Reads exactly count bytes into chunk at offset used, growing it (doubling) as needed.
void ReadInto(QmInputStreamInterface& stream, QmResizableChunk& chunk, int64_t used, int64_t count) {
  if (chunk.GetSize() < used + count) {
    chunk.Resize(static_cast<int32_t>(std::max<int64_t>(
        used + count, std::min<int64_t>(2 * int64_t{chunk.GetSize()}, std::numeric_limits<int32_t>::max()))));
  }
  const uint32_t delivered = stream.Read(chunk.GetData() + used, static_cast<uint32_t>(count), true);
  if (delivered != count) {
    QmException::ThrowFormatted("Unexpected end of stream: %u of %u bytes could be read.", kClass, delivered,
                                static_cast<uint32_t>(count));
  }
}

}  // namespace

QmSet::QmSet(int32_t recordCount, bool allSelected) try {
  if (recordCount < 0) {
    RaiseNegativeSize();
  }
  Reset(recordCount, allSelected);
}
QM_TRAIL("constructor(long, bool)", kClass)

QmSet::QmSet(const QmSet& other) try
    : memberCount_(other.memberCount_),
      byteCount_(other.byteCount_),
      recordCount_(other.recordCount_),
      form_(other.form_),
      bytes_(other.form_ == Form::kUniform ? QmResizableChunk() : other.bytes_) {}
QM_TRAIL("Copy Constructor", kClass)

QmSet& QmSet::operator=(const QmSet& other) try {
  Copy(other);
  return *this;
}
QM_TRAIL("operator=()", kClass)

std::unique_ptr<QmSet> QmSet::Clone() const try { return std::make_unique<QmSet>(*this); }
QM_TRAIL("Clone()", kClass)

void QmSet::Copy(const QmSet& other) try {
  if (&other == this) {
    return;
  }
  // A bitmap of the same size is copied into the memory this one holds; a set without one copies no bytes.
  if (other.form_ != Form::kUniform) {
    bytes_ = other.bytes_;
  }
  memberCount_ = other.memberCount_;
  byteCount_ = other.byteCount_;
  recordCount_ = other.recordCount_;
  form_ = other.form_;
}
QM_TRAIL("Copy()", kClass)

void QmSet::Init(int32_t recordCount) try {
  if (recordCount < 0) {
    RaiseNegativeSize();
  }
  // A fresh, empty bitmap rather than whatever the store held, so that the set is sound even before the copy.
  QmResizableChunk cleared(BytesFor(recordCount) + 8);
  bytes_.Swap(cleared);
  recordCount_ = recordCount;
  byteCount_ = BytesFor(recordCount);
  memberCount_ = 0;
  form_ = Form::kBitmap;
}
QM_TRAIL("Init()", kClass)

void QmSet::Reset(int32_t recordCount, bool allSelected) try {
  if (recordCount < 0) {
    RaiseNegativeSize();
  }
  recordCount_ = recordCount;
  byteCount_ = BytesFor(recordCount);
  MakeUniform(allSelected);
}
QM_TRAIL("Reset()", kClass)

void QmSet::MakeUniform(bool allSelected) {
  form_ = Form::kUniform;
  memberCount_ = allSelected ? recordCount_ : 0;
}

uint64_t QmSet::LoadWord(int64_t index) {
  return SwapToBigEndian(LoadNative(Bits() + 8 * index));
}

void QmSet::StoreWord(int64_t index, uint64_t word) {
  StoreNative(Bits() + 8 * index, SwapToBigEndian(word));
}

void QmSet::ExpandIfCompressed() {
  if (form_ == Form::kRunLength) {
    PrivateExpand();
  }
}

// Out of line, so that the queries' test of the form stays one compare on a bitmap.
[[gnu::noinline]] bool QmSet::HasBitmap() {
  ExpandIfCompressed();
  return form_ == Form::kBitmap;
}

// The whole byte store is cleared past the bitmap, as a set made with its bitmap has it.
void QmSet::MakeBitmap() {
  if (form_ == Form::kBitmap) {
    return;
  }
  if (form_ == Form::kRunLength) {
    PrivateExpand();
    return;
  }
  if (bytes_.GetSize() < byteCount_ + 8) {
    bytes_.Resize(byteCount_ + 8);
  }
  FillUniformBits(Bits(), recordCount_, byteCount_, UniformSelected());
  std::memset(Bits() + byteCount_, 0, static_cast<size_t>(bytes_.GetSize() - byteCount_));
  form_ = Form::kBitmap;
}

const unsigned char* QmSet::ExpandedBits(const QmSet& set, QmResizableChunk& scratch) {
  if (set.form_ == Form::kUniform) {
    QmResizableChunk bits(set.byteCount_ + 8, 0);
    FillUniformBits(reinterpret_cast<unsigned char*>(bits.GetData()), set.recordCount_, set.byteCount_,
                    set.UniformSelected());
    scratch.Swap(bits);
  } else if (set.form_ == Form::kRunLength) {
    ExpandRunLength(set.bytes_, set.byteCount_, scratch);
  } else {
    return reinterpret_cast<const unsigned char*>(set.bytes_.GetData());
  }
  return reinterpret_cast<const unsigned char*>(scratch.GetData());
}

void QmSet::RaiseRecordValue(int64_t record) {
  QmException::ThrowFormatted("Set record value of %lld not valid for set with %d records.", kClass,
                              static_cast<long long>(record), recordCount_);
}

void QmSet::CheckSameSize(const QmSet& other) const {
  if (other.recordCount_ != recordCount_) {
    QmException::ThrowFormatted("The sets are not the same size; this set has %d records and the other set has %d",
                                kClass, recordCount_, other.recordCount_);
  }
}

void QmSet::ClearBeyondRecords() {
  unsigned char* bits = Bits();
  if (recordCount_ % 8 != 0) {
    bits[byteCount_ - 1] &= static_cast<unsigned char>(0xFF << (8 - recordCount_ % 8));
  }
  std::memset(bits + byteCount_, 0, 8);
}

bool QmSet::GetBit(int64_t position) {
  return (Bits()[position / 8] & (0x80 >> (position % 8))) != 0;
}

void QmSet::SetBit(int64_t position, bool selected) {
  const unsigned char bit = static_cast<unsigned char>(0x80 >> (position % 8));
  if (selected) {
    Bits()[position / 8] |= bit;
  } else {
    Bits()[position / 8] &= static_cast<unsigned char>(~bit);
  }
}

int32_t QmSet::GetNumInSet() try {
  if (memberCount_ < 0) {
    ExpandIfCompressed();
    memberCount_ = static_cast<int32_t>(CountWords(Bits(), 0, WordCount()));
  }
  return memberCount_;
}
QM_TRAIL("GetNumInSet()", kClass)

bool QmSet::GetAllRecordsClear() try {
  if (memberCount_ >= 0) {
    return memberCount_ == 0;
  }
  ExpandIfCompressed();
  const unsigned char* bits = Bits();
  for (int32_t word = 0; word < WordCount(); ++word) {
    if (LoadNative(bits + 8 * word) != 0) {
      return false;
    }
  }
  memberCount_ = 0;
  return true;
}
QM_TRAIL("GetAllRecordsClear()", kClass)

bool QmSet::GetIsInSet(int32_t record) try {
  if (record < 1 || record > recordCount_) {
    RaiseRecordValue(record);
  }
  if (form_ != Form::kBitmap && !HasBitmap()) [[unlikely]] {
    return UniformSelected();
  }
  return GetBit(record - 1);
}
QM_TRAIL("GetIsInSet()", kClass)

// Bit scans: the first (last) position at or after (at or before) from whose bit equals selected, or -1. Whole
// words without a candidate are skipped; the bits beyond the record count are 0, so an inverted word shows them
// as candidates, which the forward scan then refuses.
int64_t QmSet::ScanForward(int64_t from, bool selected, int64_t end) {
  end = std::min<int64_t>(end, recordCount_);
  if (from >= end) {
    return -1;
  }
  const uint64_t flip = selected ? 0 : kAllBits;
  const int64_t lastWord = (end - 1) / 64;
  int64_t word = from / 64;
  uint64_t bits = (LoadWord(word) ^ flip) & (kAllBits >> (from % 64));
  while (bits == 0) {
    if (++word > lastWord) {
      return -1;
    }
    bits = LoadWord(word) ^ flip;
  }
  const int64_t position = 64 * word + std::countl_zero(bits);
  return position < end ? position : -1;
}

int64_t QmSet::ScanBackward(int64_t from, bool selected) {
  const uint64_t flip = selected ? 0 : kAllBits;
  int64_t word = from / 64;
  uint64_t bits = (LoadWord(word) ^ flip) & TopBits(from % 64 + 1);
  while (bits == 0) {
    if (word == 0) {
      return -1;
    }
    bits = LoadWord(--word) ^ flip;
  }
  return 64 * word + 63 - std::countr_zero(bits);
}

int32_t QmSet::GetNextInSet(int32_t record) try {
  if (record >= recordCount_) {
    return 0;
  }
  if (form_ != Form::kBitmap && !HasBitmap()) [[unlikely]] {
    return UniformSelected() ? std::max(record, 0) + 1 : 0;
  }
  return static_cast<int32_t>(ScanForward(std::max(record, 0), true) + 1);
}
QM_TRAIL("GetNextInSet()", kClass)

int32_t QmSet::GetNextNotInSet(int32_t record) try {
  if (record >= recordCount_) {
    return 0;
  }
  if (form_ != Form::kBitmap && !HasBitmap()) [[unlikely]] {
    return !UniformSelected() && std::max(record, 0) < recordCount_ ? std::max(record, 0) + 1 : 0;
  }
  return static_cast<int32_t>(ScanForward(std::max(record, 0), false) + 1);
}
QM_TRAIL("GetNextNotInSet()", kClass)

int32_t QmSet::GetNextNotInSet(int32_t record, int32_t last) try {
  if (record >= recordCount_) {
    return 0;
  }
  if (form_ != Form::kBitmap && !HasBitmap()) [[unlikely]] {
    return !UniformSelected() && std::max(record, 0) < std::min(last, recordCount_) ? std::max(record, 0) + 1 : 0;
  }
  return static_cast<int32_t>(ScanForward(std::max(record, 0), false, last) + 1);
}
QM_TRAIL("GetNextNotInSet()", kClass)

int32_t QmSet::GetMembers(int32_t first, int32_t last, int32_t most, int32_t* records) try {
  const int64_t from = std::max(first, 1) - 1;
  const int64_t to = std::min(last, recordCount_) - 1;
  if (from > to || most <= 0) {
    return 0;
  }
  if (!HasBitmap()) {
    const auto count = static_cast<int32_t>(UniformSelected() ? std::min<int64_t>(to - from + 1, most) : 0);
    for (int32_t i = 0; i < count; ++i) {
      records[i] = static_cast<int32_t>(from + 1 + i);
    }
    return count;
  }
  int32_t taken = 0;
  const int64_t lastWord = to / 64;
  for (int64_t word = from / 64; word <= lastWord && taken < most; ++word) {
    uint64_t bits = LoadWord(word);
    if (word == from / 64) {
      bits &= kAllBits >> (from % 64);
    }
    if (word == lastWord) {
      bits &= TopBits(to % 64 + 1);
    }
    const auto record = static_cast<int32_t>(64 * word + 1);
    for (; bits != 0 && taken < most; ++taken) {
      const int32_t zeros = std::countl_zero(bits);
      records[taken] = record + zeros;
      bits &= kAllBits >> zeros >> 1;
    }
  }
  return taken;
}
QM_TRAIL("GetMembers()", kClass)

int32_t QmSet::GetPreviousInSet(int32_t record) try {
  if (record < 2 || recordCount_ == 0) {
    return 0;
  }
  if (form_ != Form::kBitmap && !HasBitmap()) [[unlikely]] {
    return UniformSelected() ? static_cast<int32_t>(std::min<int64_t>(record, int64_t{recordCount_} + 1) - 1) : 0;
  }
  return static_cast<int32_t>(ScanBackward(std::min<int64_t>(record, int64_t{recordCount_} + 1) - 2, true) + 1);
}
QM_TRAIL("GetPreviousInSet()", kClass)

int32_t QmSet::GetPreviousNotInSet(int32_t record) try {
  if (record < 2 || recordCount_ == 0) {
    return 0;
  }
  if (form_ != Form::kBitmap && !HasBitmap()) [[unlikely]] {
    return UniformSelected() ? 0 : static_cast<int32_t>(std::min<int64_t>(record, int64_t{recordCount_} + 1) - 1);
  }
  return static_cast<int32_t>(ScanBackward(std::min<int64_t>(record, int64_t{recordCount_} + 1) - 2, false) + 1);
}
QM_TRAIL("GetPreviousNotInSet()", kClass)

// Selected bits among positions first..last (inclusive, within the records).
int64_t QmSet::CountRange(int64_t first, int64_t last) {
  if (first > last) {
    return 0;
  }
  if (form_ == Form::kUniform) {
    return UniformSelected() ? last - first + 1 : 0;
  }
  const int64_t firstWord = first / 64;
  const int64_t lastWord = last / 64;
  const uint64_t firstMask = kAllBits >> (first % 64);
  const uint64_t lastMask = TopBits(last % 64 + 1);
  if (firstWord == lastWord) {
    return std::popcount(LoadWord(firstWord) & firstMask & lastMask);
  }
  return std::popcount(LoadWord(firstWord) & firstMask) + CountWords(Bits(), firstWord + 1, lastWord) +
         std::popcount(LoadWord(lastWord) & lastMask);
}

// Equivalent to steps calls of GetNextInSet from record, ending with 0 when one of them does; the words in between
// are passed over by their bit counts.
int32_t QmSet::StepForward(int64_t record, int64_t steps) {
  if (record >= recordCount_) {
    return 0;
  }
  const int64_t from = std::max<int64_t>(record, 0);
  if (form_ == Form::kUniform) {
    return UniformSelected() && from + steps <= recordCount_ ? static_cast<int32_t>(from + steps) : 0;
  }
  const int64_t lastWord = (int64_t{recordCount_} - 1) / 64;
  int64_t remaining = steps;
  int64_t word = from / 64;
  uint64_t bits = LoadWord(word) & (kAllBits >> (from % 64));
  const int64_t count = std::popcount(bits);
  if (count < remaining) {
    remaining -= count;
    word = SkipWordsForward(Bits(), word + 1, lastWord + 1, remaining);
    if (word > lastWord) {
      return 0;
    }
    bits = LoadWord(word);
  }
  return static_cast<int32_t>(64 * word + NthFromTop(bits, remaining) + 1);
}

// Equivalent to steps calls of GetPreviousInSet from record.
int32_t QmSet::StepBackward(int64_t record, int64_t steps) {
  if (record < 2 || recordCount_ == 0) {
    return 0;
  }
  const int64_t from = std::min<int64_t>(record, int64_t{recordCount_} + 1) - 2;
  if (form_ == Form::kUniform) {
    return UniformSelected() && from + 2 - steps >= 1 ? static_cast<int32_t>(from + 2 - steps) : 0;
  }
  int64_t remaining = steps;
  int64_t word = from / 64;
  uint64_t bits = LoadWord(word) & TopBits(from % 64 + 1);
  const int64_t count = std::popcount(bits);
  if (count < remaining) {
    remaining -= count;
    word = SkipWordsBackward(Bits(), word - 1, remaining);
    if (word < 0) {
      return 0;
    }
    bits = LoadWord(word);
  }
  return static_cast<int32_t>(64 * word + NthFromBottom(bits, remaining) + 1);
}

int32_t QmSet::GetNthInSet(int32_t n, int32_t knownRecord, int32_t knownOrdinal) try {
  ExpandIfCompressed();
  int64_t record = knownRecord;
  int64_t ordinal = knownOrdinal;
  if (record <= 0) {
    record = GetNextInSet(0);
    ordinal = 1;
  }
  if (n == ordinal) {
    return static_cast<int32_t>(record);
  }
  return n > ordinal ? StepForward(record, n - ordinal) : StepBackward(record, ordinal - n);
}
QM_TRAIL("GetNthInSet()", kClass)

int32_t QmSet::GetOrdinalInSet(int32_t record, int32_t knownRecord, int32_t knownOrdinal) try {
  if (record < 1 || record > recordCount_) {
    return 0;
  }
  if (!(HasBitmap() ? GetBit(record - 1) : UniformSelected())) {
    return 0;
  }
  if (knownRecord <= 0) {
    return static_cast<int32_t>(CountRange(0, record - 1));
  }
  if (record > knownRecord) {
    return static_cast<int32_t>(knownOrdinal + CountRange(knownRecord, record - 1));
  }
  if (record < knownRecord) {
    const int64_t below = std::min<int64_t>(knownRecord, int64_t{recordCount_} + 1) - 2;
    return static_cast<int32_t>(knownOrdinal - CountRange(record - 1, below));
  }
  return knownOrdinal;
}
QM_TRAIL("GetOrdinalInSet()", kClass)

void QmSet::SelectRecord(int32_t record, bool selected) try {
  if (record < 1 || record > recordCount_) {
    RaiseRecordValue(record);
  }
  MakeBitmap();
  if (GetBit(record - 1) != selected) {
    SetBit(record - 1, selected);
    if (memberCount_ >= 0) {
      memberCount_ += selected ? 1 : -1;
    }
  }
}
QM_TRAIL("SelectRecord()", kClass)

std::vector<uint64_t> QmSet::GetRecordWords() try {
  std::vector<uint64_t> words((static_cast<size_t>(recordCount_) + 63) / 64);
  if (!HasBitmap()) {
    if (UniformSelected()) {
      std::fill(words.begin(), words.end(), kAllBits);
      words.back() = TopBits(recordCount_ - 64 * (static_cast<int64_t>(words.size()) - 1));
    }
    return words;
  }
  for (size_t k = 0; k < words.size(); ++k) {
    words[k] = LoadWord(static_cast<int64_t>(k));
  }
  return words;
}
QM_TRAIL_STD("GetRecordWords()", kClass)

void QmSet::SetRecordWords(std::span<const uint64_t> words) try {
  if (words.size() != (static_cast<size_t>(recordCount_) + 63) / 64) {
    QmException::ThrowFormatted("%zu words do not hold a set of %d records", kClass, words.size(), recordCount_);
  }
  MakeBitmap();
  for (size_t k = 0; k < words.size(); ++k) {
    StoreWord(static_cast<int64_t>(k), words[k]);
  }
  ClearBeyondRecords();
  memberCount_ = -1;
}
QM_TRAIL("SetRecordWords()", kClass)

void QmSet::AllRecords() try { MakeUniform(true); }
QM_TRAIL("AllRecords()", kClass)

void QmSet::ClearAllRecords() try { MakeUniform(false); }
QM_TRAIL("ClearAllRecords()", kClass)

void QmSet::NotSet() try {
  MakeBitmap();
  unsigned char* bits = Bits();
  CombineWords(bits, bits, bits, WordCount(), [](uint64_t word, uint64_t, uint64_t) { return ~word; });
  ClearBeyondRecords();
  if (memberCount_ >= 0) {
    memberCount_ = recordCount_ - memberCount_;
  }
}
QM_TRAIL("NotSet()", kClass)

void QmSet::AndSet(const QmSet& other) try {
  CheckSameSize(other);
  MakeBitmap();
  QmResizableChunk scratch;
  const unsigned char* source = ExpandedBits(other, scratch);
  CombineWords(Bits(), source, source, WordCount(), [](uint64_t word, uint64_t with, uint64_t) { return word & with; });
  memberCount_ = -1;
}
QM_TRAIL("AndSet()", kClass)

void QmSet::OrSet(const QmSet& other) try {
  CheckSameSize(other);
  MakeBitmap();
  QmResizableChunk scratch;
  const unsigned char* source = ExpandedBits(other, scratch);
  CombineWords(Bits(), source, source, WordCount(), [](uint64_t word, uint64_t with, uint64_t) { return word | with; });
  memberCount_ = -1;
}
QM_TRAIL("OrSet()", kClass)

void QmSet::RemoveSet(const QmSet& other) try {
  CheckSameSize(other);
  MakeBitmap();
  QmResizableChunk scratch;
  const unsigned char* source = ExpandedBits(other, scratch);
  CombineWords(Bits(), source, source, WordCount(),
               [](uint64_t word, uint64_t with, uint64_t) { return word & ~with; });
  memberCount_ = -1;
}
QM_TRAIL("RemoveSet()", kClass)

void QmSet::MaskedOrSet(const QmSet& other, const QmSet& mask) try {
  CheckSameSize(other);
  CheckSameSize(mask);
  MakeBitmap();
  QmResizableChunk otherScratch;
  QmResizableChunk maskScratch;
  const unsigned char* source = ExpandedBits(other, otherScratch);
  const unsigned char* masking = ExpandedBits(mask, maskScratch);
  CombineWords(Bits(), source, masking, WordCount(),
               [](uint64_t word, uint64_t with, uint64_t masked) { return word | (with & masked); });
  memberCount_ = -1;
}
QM_TRAIL("MaskedOrSet()", kClass)

// Insertion: the bits from the new position on move one place toward the end, word by word, each word taking
// the last bit of the word before it as its first.
void QmSet::AddToSet(int32_t record, bool select) try {
  if (record < 1 || int64_t{record} > int64_t{recordCount_} + 1) {
    RaiseRecordValue(record);
  }
  if (recordCount_ == std::numeric_limits<int32_t>::max()) {
    RaiseTooManyRecords();
  }
  MakeBitmap();
  const int32_t newCount = recordCount_ + 1;
  const int32_t newBytes = BytesFor(newCount);
  if (bytes_.GetSize() < newBytes + 8) {
    bytes_.ResizeChunk(newBytes + 8, false, 0);
  }
  recordCount_ = newCount;
  byteCount_ = newBytes;
  const int64_t position = record - 1;
  if (position < newCount - 1) {
    const int64_t firstWord = position / 64;
    const int64_t lastWord = (int64_t{newCount} - 1) / 64;
    const uint64_t keep = TopBits(position % 64);
    uint64_t word = LoadWord(firstWord);
    uint64_t carry = word & 1;
    StoreWord(firstWord, (word & keep) | ((word & ~keep) >> 1));
    for (int64_t index = firstWord + 1; index <= lastWord; ++index) {
      word = LoadWord(index);
      StoreWord(index, (word >> 1) | (carry << 63));
      carry = word & 1;
    }
  }
  if (select) {
    SelectRecord(record, true);
  }
}
QM_TRAIL("AddToSet()", kClass)

// Deletion: the bits after the position move one place toward the start, each word taking the first bit of the
// word after it as its last; the last word takes a 0.
void QmSet::DeleteFromSet(int32_t record) try {
  if (record < 1 || record > recordCount_) {
    RaiseRecordValue(record);
  }
  MakeBitmap();
  const int64_t position = record - 1;
  const bool wasSelected = GetBit(position);
  const int64_t firstWord = position / 64;
  const int64_t lastWord = (int64_t{recordCount_} - 1) / 64;
  const uint64_t keep = TopBits(position % 64);
  uint64_t word = LoadWord(firstWord);
  uint64_t next = firstWord < lastWord ? LoadWord(firstWord + 1) : 0;
  StoreWord(firstWord, (word & keep) | ((word << 1) & ~keep) | (next >> 63));
  for (int64_t index = firstWord + 1; index <= lastWord; ++index) {
    word = next;
    next = index < lastWord ? LoadWord(index + 1) : 0;
    StoreWord(index, (word << 1) | (next >> 63));
  }
  --recordCount_;
  byteCount_ = BytesFor(recordCount_);
  if (wasSelected && memberCount_ >= 0) {
    --memberCount_;
  }
}
QM_TRAIL("DeleteFromSet()", kClass)

// The 64 bits from position on, the first in the most significant place; bits past the bitmap read as 0.
uint64_t QmSet::GetBits64(int64_t position) {
  const int64_t word = position / 64;
  const int64_t shift = position % 64;
  uint64_t bits = LoadWord(word) << shift;
  if (shift != 0 && word + 1 < WordCount()) {
    bits |= LoadWord(word + 1) >> (64 - shift);
  }
  return bits;
}

// Writes the count (1..64) most significant bits of bits at position on.
void QmSet::PutBits(int64_t position, uint64_t bits, int32_t count) {
  const int64_t word = position / 64;
  const int64_t shift = position % 64;
  const uint64_t mask = TopBits(count);
  bits &= mask;
  StoreWord(word, (LoadWord(word) & ~(mask >> shift)) | (bits >> shift));
  if (shift + count > 64) {
    StoreWord(word + 1, (LoadWord(word + 1) & ~(mask << (64 - shift))) | (bits << (64 - shift)));
  }
}

// Copies count bits from position from to position to, as if through a temporary copy: 64 bits at a time, walking
// away from the overlap.
void QmSet::MoveBits(int64_t from, int64_t to, int64_t count) {
  if (memberCount_ >= 0) {
    memberCount_ += static_cast<int32_t>(CountRange(from, from + count - 1) - CountRange(to, to + count - 1));
  }
  if (to < from) {
    for (int64_t offset = 0; offset < count; offset += 64) {
      PutBits(to + offset, GetBits64(from + offset), static_cast<int32_t>(std::min<int64_t>(64, count - offset)));
    }
  } else {
    for (int64_t end = count; end > 0;) {
      const int64_t piece = std::min<int64_t>(64, end);
      end -= piece;
      PutBits(to + end, GetBits64(from + end), static_cast<int32_t>(piece));
    }
  }
}

// Block moves: with a positive distance the record-by-record loop reads each bit before it is overwritten, so it is
// a plain move, done 64 bits at a time. A negative distance copies toward the bits still to be read, so a copied bit
// is copied again further on; that case (and the do-nothing distance 0) keeps the record-by-record loop.
void QmSet::LeftShiftBlock(int32_t first, int32_t last, int32_t distance) try {
  const int64_t d = distance;
  for (const int64_t record : {first - d, int64_t{last}}) {
    if (record < 1 || record > recordCount_) {
      RaiseRecordValue(record);
    }
  }
  if (first > last) {
    return;
  }
  for (const int64_t record : {int64_t{first}, last - d}) {
    if (record < 1 || record > recordCount_) {
      RaiseRecordValue(record);
    }
  }
  MakeBitmap();
  if (d > 0) {
    MoveBits(first - 1, first - 1 - d, int64_t{last} - first + 1);
  } else {
    for (int64_t r = first; r <= last; ++r) {
      SelectRecord(static_cast<int32_t>(r - d), GetBit(r - 1));
    }
  }
}
QM_TRAIL("LeftShiftBlock()", kClass)

void QmSet::RightShiftBlock(int32_t first, int32_t last, int32_t distance) try {
  const int64_t d = distance;
  for (const int64_t record : {int64_t{first}, last + d}) {
    if (record < 1 || record > recordCount_) {
      RaiseRecordValue(record);
    }
  }
  if (first > last) {
    return;
  }
  for (const int64_t record : {int64_t{last}, first + d}) {
    if (record < 1 || record > recordCount_) {
      RaiseRecordValue(record);
    }
  }
  MakeBitmap();
  if (d > 0) {
    MoveBits(first - 1, first - 1 + d, int64_t{last} - first + 1);
  } else {
    for (int64_t r = last; r >= first; --r) {
      SelectRecord(static_cast<int32_t>(r + d), GetBit(r - 1));
    }
  }
}
QM_TRAIL("RightShiftBlock()", kClass)

void QmSet::Truncate(int32_t recordCount) try {
  if (recordCount < 0) {
    RaiseNegativeSize();
  }
  if (recordCount >= recordCount_) {
    return;
  }
  MakeBitmap();
  const int32_t byteCount = BytesFor(recordCount);
  bytes_.Resize(byteCount + 8);
  recordCount_ = recordCount;
  byteCount_ = byteCount;
  ClearBeyondRecords();
  memberCount_ = -1;
}
QM_TRAIL("Truncate()", kClass)

void QmSet::ByteAppend(const QmSet& other) try {
  if (&other == this) {
    const QmSet copy(other);
    ByteAppend(copy);
    return;
  }
  if (recordCount_ % 8 != 0) {
    QmException::ThrowFormatted("%d is not a multiple of %d", kClass, recordCount_, 8);
  }
  if (int64_t{recordCount_} + other.recordCount_ > std::numeric_limits<int32_t>::max()) {
    RaiseTooManyRecords();
  }
  const int32_t newCount = recordCount_ + other.recordCount_;
  const int32_t newBytes = BytesFor(newCount);
  if (other.form_ == Form::kRunLength) {
    PrivateCompress();
    const int32_t size = bytes_.GetSize();
    if (other.bytes_.GetSize() > 0) {
      bytes_.Resize(size + other.bytes_.GetSize());
      std::memcpy(bytes_.GetData() + size, other.bytes_.GetData(), static_cast<size_t>(other.bytes_.GetSize()));
    }
  } else {
    MakeBitmap();
    if (bytes_.GetSize() < newBytes + 8) {
      bytes_.ResizeChunk(newBytes + 8, false, 0);
    }
    QmResizableChunk scratch;
    std::memcpy(bytes_.GetData() + byteCount_, ExpandedBits(other, scratch), static_cast<size_t>(other.byteCount_));
  }
  memberCount_ = memberCount_ >= 0 && other.memberCount_ >= 0 ? memberCount_ + other.memberCount_ : -1;
  recordCount_ = newCount;
  byteCount_ = newBytes;
}
QM_TRAIL("ByteAppend()", kClass)

void QmSet::PrivateCompress() try {
  if (form_ == Form::kRunLength) {
    return;
  }
  MakeBitmap();
  const unsigned char* bits = Bits();
  int64_t length = 0;
  ForEachRunLengthItem(bits, byteCount_,
                       [&length](unsigned char value, int32_t) { length += value == 0x00 || value == 0xFF ? 2 : 1; });
  QmResizableChunk runs(static_cast<int32_t>(length));
  unsigned char* out = reinterpret_cast<unsigned char*>(runs.GetData());
  ForEachRunLengthItem(bits, byteCount_, [&out](unsigned char value, int32_t count) {
    *out++ = value;
    if (value == 0x00 || value == 0xFF) {
      *out++ = static_cast<unsigned char>(count);
    }
  });
  bytes_.Swap(runs);
  form_ = Form::kRunLength;
}
QM_TRAIL("PrivateCompress()", kClass)

void QmSet::PrivateExpand() try {
  if (form_ != Form::kRunLength) {
    return;
  }
  QmResizableChunk bitmap;
  ExpandRunLength(bytes_, byteCount_, bitmap);
  bytes_.Swap(bitmap);
  form_ = Form::kBitmap;
}
QM_TRAIL("PrivateExpand()", kClass)

void QmSet::Write(QmOutputStreamInterface& stream) try {
  PrivateCompress();
  stream.WriteQmHeader(kStreamTag, kStreamVersion);
  stream.WriteLong(recordCount_);
  stream.WriteLong(byteCount_);
  stream.WriteLong(memberCount_);
  if (bytes_.GetSize() > 0) {
    stream.Write(bytes_.GetData(), static_cast<uint32_t>(bytes_.GetSize()));
  }
}
QM_TRAIL("Write()", kClass)

// The run-length items are read in pieces without reading past them: r expanded bytes still missing need at least
// ceil(r / 255) more items of at least one byte each, so a piece of that many bytes never reaches beyond the form,
// and an item whose count byte falls outside the piece reads that byte alone.
void QmSet::Read(QmInputStreamInterface& stream) try {
  if (stream.ReadQmHeader(kStreamTag) != kStreamVersion) {
    RaiseBadHeader();
  }
  const int32_t recordCount = stream.ReadLong();
  const int32_t byteCount = stream.ReadLong();
  const int32_t memberCount = stream.ReadLong();
  if (recordCount < 0 || byteCount != BytesFor(recordCount) || memberCount < -1 || memberCount > recordCount) {
    RaiseBadHeader();
  }
  QmResizableChunk runs;
  int64_t used = 0;
  int64_t expanded = 0;
  int64_t selected = 0;
  unsigned char lastValue = 0;
  while (expanded < byteCount) {
    int64_t at = used;
    const int64_t piece = std::min<int64_t>((byteCount - expanded + kLongestRun - 1) / kLongestRun, kReadPiece);
    ReadInto(stream, runs, used, piece);
    used += piece;
    while (at < used) {
      const unsigned char value = static_cast<unsigned char>(runs.GetData()[at++]);
      int64_t count = 1;
      if (value == 0x00 || value == 0xFF) {
        if (at == used) {
          ReadInto(stream, runs, used, 1);
          ++used;
        }
        count = static_cast<unsigned char>(runs.GetData()[at++]);
        if (count == 0) {
          QmException::Throw("Invalid set data: a run of 0 bytes", kClass);
        }
      }
      if (expanded + count > byteCount) {
        QmException::ThrowFormatted("Overrun! Wrote up to %d bytes in a %d byte chunk", kClass,
                                    static_cast<int32_t>(expanded + count), byteCount);
      }
      expanded += count;
      selected += kByteBitCounts[value] * count;
      lastValue = value;
    }
  }
  if (recordCount % 8 != 0 && (lastValue & (0xFF >> (recordCount % 8))) != 0) {
    QmException::ThrowFormatted("Invalid set data: records beyond %d are selected", kClass, recordCount);
  }
  if (memberCount >= 0 && selected != memberCount) {
    QmException::ThrowFormatted("Invalid set data: the member count is %d but %lld records are selected", kClass,
                                memberCount, static_cast<long long>(selected));
  }
  runs.Resize(static_cast<int32_t>(used));
  bytes_.Swap(runs);
  recordCount_ = recordCount;
  byteCount_ = byteCount;
  memberCount_ = memberCount;
  form_ = Form::kRunLength;
}
QM_TRAIL("Read()", kClass)
