#include "engine/calc/case_list_records.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>

#include "engine/calc/case_list_sort.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/drivers/cbf_bits.h"
#include "library/drivers/cbf_file.h"

namespace {

constexpr const char* kClassName = "TCaseListRecords";
// Chunks large enough to be backed by huge pages (qm_memory.h): the most records of a power of two that fit.
constexpr int64_t kChunkBytes = int64_t{32} << 20;
// The bytes gathered for one write, and the records between two looks at the cancel request.
constexpr int64_t kWriteBytes = int64_t{1} << 20;
constexpr int64_t kPollRecords = 65536;
// The most ordered runs that are merged rather than sorted.
constexpr size_t kMergedRuns = 64;
// How far ahead of the record being copied the records to come are fetched.
constexpr size_t kPrefetchDistance = 16;

// The 32-bit word of a record at a word index, in memory order; bytes past the record's end read as 0, as the
// external sort's zero padding has them.
uint32_t WordAt(const uint8_t* record, int32_t length, uint16_t wordIndex) noexcept {
  uint32_t word = 0;
  const int32_t offset = 4 * wordIndex;
  if (offset + 4 <= length) {
    std::memcpy(&word, record + offset, sizeof word);
  } else if (offset < length) {
    std::memcpy(&word, record + offset, static_cast<size_t>(length - offset));
  }
  return word;
}

void Poll(QmProgressInterface& progress) {
  if (!progress.ShouldContinue()) {
    QmSortCanceledException::ThrowFormatted("%s", kClassName, "Sort halted by user");
  }
}

}  // namespace

// The records going out: gathered into a buffer of whole records for large writes, the running bit set on the way.
class TCaseListRecords::Writer {
 public:
  Writer(CBFFile& file, int32_t recordLength, const CBFBits* bit, QmProgressInterface& progress)
      : file_(file),
        length_(static_cast<size_t>(recordLength)),
        perWrite_(std::max<int64_t>(1, kWriteBytes / recordLength)),
        buffer_(static_cast<size_t>(perWrite_) * length_),
        bit_(bit),
        progress_(progress) {}

  void Put(const uint8_t* record) {
    uint8_t* to = buffer_.data() + static_cast<size_t>(filled_) * length_;
    std::memcpy(to, record, length_);
    if (bit_ != nullptr) {
      const std::span<uint8_t> bytes(to, length_);
      if (bit_->GetValue(bytes) != 0) {
        running_ = !running_;
      }
      bit_->PutValue(running_ ? 1 : 0, bytes);
    }
    if (++filled_ == perWrite_) {
      Flush();
    }
    if (++written_ % kPollRecords == 0) {
      Poll(progress_);
    }
  }
  void Flush() {
    if (filled_ > 0) {
      file_.AppendRecords(buffer_.data(), static_cast<int32_t>(filled_));
      filled_ = 0;
    }
  }

 private:
  CBFFile& file_;
  size_t length_;
  int64_t perWrite_;
  std::vector<uint8_t, QmAllocator<uint8_t>> buffer_;
  const CBFBits* bit_;
  QmProgressInterface& progress_;
  int64_t filled_ = 0;
  int64_t written_ = 0;
  bool running_ = false;
};

TCaseListRecords::TCaseListRecords(int32_t recordLength)
    : recordLength_(std::max(recordLength, 1)),
      chunkShift_(static_cast<int32_t>(
                      std::bit_width(static_cast<uint64_t>(std::max<int64_t>(1, kChunkBytes / recordLength_)))) -
                  1),
      chunkRecords_(int64_t{1} << chunkShift_) {}

int64_t TCaseListRecords::GetSortBytes(int64_t more) const noexcept {
  return (count_ + more) * (recordLength_ + static_cast<int64_t>(2 * sizeof(Entry)));
}

int64_t TCaseListRecords::Reserve(int64_t count) try {
  const int64_t first = count_;
  for (int64_t done = 0; done < count;) {
    if (count_ % chunkRecords_ == 0 && static_cast<size_t>(count_ / chunkRecords_) == chunks_.size()) {
      chunks_.emplace_back().reserve(static_cast<size_t>(chunkRecords_ * recordLength_));
    }
    auto& chunk = chunks_.back();
    const int64_t taken = std::min(chunkRecords_ - count_ % chunkRecords_, count - done);
    chunk.resize(chunk.size() + static_cast<size_t>(taken * recordLength_));
    count_ += taken;
    done += taken;
  }
  return first;
}
QM_TRAIL_STD("Reserve()", kClassName)

void TCaseListRecords::Zero(int64_t first, int64_t count) noexcept {
  while (count > 0) {
    const int64_t inChunk = std::min(count, chunkRecords_ - (first & (chunkRecords_ - 1)));
    std::memset(GetRecord(first), 0, static_cast<size_t>(inChunk * recordLength_));
    first += inChunk;
    count -= inChunk;
  }
}

void TCaseListRecords::Append(const uint8_t* records, int64_t count) try {
  const int64_t first = Reserve(count);
  for (int64_t i = 0; i < count; ++i) {
    std::memcpy(GetRecord(first + i), records + i * recordLength_, static_cast<size_t>(recordLength_));
  }
}
QM_TRAIL("Append()", kClassName)

void TCaseListRecords::WriteTo(CBFFile& file) try {
  for (const auto& chunk : chunks_) {
    file.AppendRecords(chunk.data(), static_cast<int32_t>(chunk.size() / static_cast<size_t>(recordLength_)));
  }
  Clear();
}
QM_TRAIL("WriteTo()", kClassName)

void TCaseListRecords::Clear() noexcept {
  chunks_.clear();
  count_ = 0;
}

TCaseListRecords::KeyWords TCaseListRecords::WordsOf(const TCaseQmSortCriterion& criterion, int32_t keyCount) {
  KeyWords words{{0, 0}, {0, 0}};
  for (int32_t k = 0; k < std::min(keyCount, 2); ++k) {
    words.index[k] = criterion.GetWordIndex(k);
    words.mask[k] = criterion.GetMask(k);
  }
  return words;
}

// The keys' big-endian values one after another: the first in the high half.
uint64_t TCaseListRecords::Key(const uint8_t* record, const KeyWords& words) const noexcept {
  const uint32_t high = __builtin_bswap32(WordAt(record, recordLength_, words.index[0]) & words.mask[0]);
  const uint32_t low = __builtin_bswap32(WordAt(record, recordLength_, words.index[1]) & words.mask[1]);
  return uint64_t{high} << 32 | low;
}

// Keys of up to two words: the runs of records in key order are found first. A few runs are merged as the records go
// out, the earliest run's record first among equal keys; more are sorted.
void TCaseListRecords::WriteSorted(CBFFile& file, const TCaseQmSortCriterion& criterion, int32_t keyCount,
                                   const CBFBits* bit, QmProgressInterface& progress) try {
  if (count_ > UINT32_MAX) {
    QmException::ThrowFormatted("%lld records cannot be sorted in memory", kClassName, static_cast<long long>(count_));
  }
  Writer writer(file, recordLength_, bit, progress);
  if (keyCount > 2) {
    for (const uint32_t record : SortByWords(criterion, keyCount)) {
      writer.Put(GetRecord(record));
    }
  } else {
    const KeyWords words = WordsOf(criterion, keyCount);
    std::vector<int64_t> runs = {0};
    uint64_t previous = 0;
    for (int64_t i = 0; i < count_ && runs.size() <= kMergedRuns; ++i) {
      const uint64_t key = Key(GetRecord(i), words);
      if (i > 0 && key < previous) {
        runs.push_back(i);
      }
      previous = key;
    }
    Poll(progress);
    if (runs.size() <= kMergedRuns) {
      runs.push_back(count_);
      std::vector<int64_t> next(runs.begin(), runs.end() - 1);
      // The one run of a table without records is empty: it has no head.
      std::vector<uint64_t> heads(next.size());
      for (size_t r = 0; r < next.size(); ++r) {
        if (next[r] < runs[r + 1]) {
          heads[r] = Key(GetRecord(next[r]), words);
        }
      }
      for (int64_t i = 0; i < count_; ++i) {
        size_t chosen = next.size();
        for (size_t r = 0; r < next.size(); ++r) {
          if (next[r] < runs[r + 1] && (chosen == next.size() || heads[r] < heads[chosen])) {
            chosen = r;
          }
        }
        writer.Put(GetRecord(next[chosen]));
        if (++next[chosen] < runs[chosen + 1]) {
          heads[chosen] = Key(GetRecord(next[chosen]), words);
        }
      }
    } else {
      std::vector<Entry, QmAllocator<Entry>> entries(static_cast<size_t>(count_));
      for (size_t i = 0; i < entries.size(); ++i) {
        entries[i] = {Key(GetRecord(static_cast<int64_t>(i)), words), static_cast<uint32_t>(i)};
      }
      Poll(progress);
      RadixSort(entries);
      Poll(progress);
      for (size_t i = 0; i < entries.size(); ++i) {
        if (i + kPrefetchDistance < entries.size()) {
          __builtin_prefetch(GetRecord(entries[i + kPrefetchDistance].record));
        }
        writer.Put(GetRecord(entries[i].record));
      }
    }
  }
  writer.Flush();
  Clear();
}
QM_TRAIL_STD("WriteSorted()", kClassName)

// Longer keys are compared word by word.
std::vector<uint32_t> TCaseListRecords::SortByWords(const TCaseQmSortCriterion& criterion, int32_t keyCount) {
  const auto keys = static_cast<size_t>(keyCount);
  std::vector<uint32_t> order(static_cast<size_t>(count_));
  std::vector<uint32_t> words(order.size() * keys);
  for (size_t i = 0; i < order.size(); ++i) {
    order[i] = static_cast<uint32_t>(i);
    const uint8_t* record = GetRecord(static_cast<int64_t>(i));
    for (size_t k = 0; k < keys; ++k) {
      words[i * keys + k] =
          __builtin_bswap32(WordAt(record, recordLength_, criterion.GetWordIndex(static_cast<int32_t>(k))) &
                            criterion.GetMask(static_cast<int32_t>(k)));
    }
  }
  std::stable_sort(order.begin(), order.end(), [&words, keys](uint32_t a, uint32_t b) {
    const auto first = words.begin();
    return std::lexicographical_compare(
        first + static_cast<ptrdiff_t>(a * keys), first + static_cast<ptrdiff_t>((a + 1) * keys),
        first + static_cast<ptrdiff_t>(b * keys), first + static_cast<ptrdiff_t>((b + 1) * keys));
  });
  return order;
}

// A byte of the key at a time from the least significant on, each pass keeping the order of equal bytes, and passing
// over the bytes every key shares.
void TCaseListRecords::RadixSort(std::vector<Entry, QmAllocator<Entry>>& entries) {
  const size_t count = entries.size();
  std::array<std::array<size_t, 256>, 8> counts{};
  for (const Entry& entry : entries) {
    for (size_t b = 0; b < 8; ++b) {
      ++counts[b][(entry.key >> (8 * b)) & 0xFF];
    }
  }
  std::vector<Entry, QmAllocator<Entry>> other(count);
  for (size_t b = 0; b < 8; ++b) {
    std::array<size_t, 256>& bucket = counts[b];
    if (std::any_of(bucket.begin(), bucket.end(), [count](size_t n) { return n == count; })) {
      continue;
    }
    size_t position = 0;
    for (size_t& n : bucket) {
      const size_t here = n;
      n = position;
      position += here;
    }
    for (const Entry& entry : entries) {
      other[bucket[(entry.key >> (8 * b)) & 0xFF]++] = entry;
    }
    entries.swap(other);
  }
}
