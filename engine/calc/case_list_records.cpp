#include "engine/calc/case_list_records.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "engine/calc/case_list_sort.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/drivers/cbf_bits.h"
#include "library/drivers/cbf_file.h"

namespace {

constexpr const char* kClassName = "TCaseListRecords";
constexpr int64_t kChunkBytes = int64_t{4} << 20;
// The bytes gathered for one write, and the records between two looks at the cancel request.
constexpr int64_t kWriteBytes = int64_t{1} << 20;
constexpr int64_t kPollRecords = 65536;
// The most ordered runs that are merged rather than sorted.
constexpr int64_t kMergedRuns = 64;
// How far ahead of the record being copied the records to come are fetched.
constexpr size_t kPrefetchDistance = 16;

// The 32-bit word of a record at a word index, in memory order; bytes past the record's end read as 0, as the
// external sort's zero padding has them.
uint32_t WordAt(const uint8_t* record, int32_t length, uint16_t wordIndex) noexcept {
  uint32_t word = 0;
  const int32_t offset = 4 * wordIndex;
  if (offset < length) {
    std::memcpy(&word, record + offset, static_cast<size_t>(std::min(4, length - offset)));
  }
  return word;
}

void Poll(QmProgressInterface& progress) {
  if (!progress.ShouldContinue()) {
    QmSortCanceledException::ThrowFormatted("%s", kClassName, "Sort halted by user");
  }
}

}  // namespace

TCaseListRecords::TCaseListRecords(int32_t recordLength)
    : recordLength_(std::max(recordLength, 1)), chunkRecords_(std::max<int64_t>(1, kChunkBytes / recordLength_)) {}

int64_t TCaseListRecords::GetSortBytes() const noexcept {
  return count_ * (recordLength_ + static_cast<int64_t>(2 * sizeof(Entry) + sizeof(uint32_t)));
}

void TCaseListRecords::Append(const uint8_t* records, int64_t count) try {
  for (int64_t done = 0; done < count;) {
    if (count_ % chunkRecords_ == 0 && static_cast<size_t>(count_ / chunkRecords_) == chunks_.size()) {
      chunks_.emplace_back().reserve(static_cast<size_t>(chunkRecords_ * recordLength_));
    }
    auto& chunk = chunks_.back();
    const int64_t room = chunkRecords_ - count_ % chunkRecords_;
    const int64_t taken = std::min(room, count - done);
    const uint8_t* from = records + done * recordLength_;
    chunk.insert(chunk.end(), from, from + taken * recordLength_);
    count_ += taken;
    done += taken;
  }
}
QM_TRAIL_STD("Append()", kClassName)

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

// The keys' big-endian values one after another: the first in the high half.
uint64_t TCaseListRecords::Key(const uint8_t* record, const TCaseQmSortCriterion& criterion,
                               int32_t keyCount) const noexcept {
  uint64_t key = 0;
  for (int32_t k = 0; k < 2; ++k) {
    key <<= 32;
    if (k < keyCount) {
      key |= __builtin_bswap32(WordAt(record, recordLength_, criterion.GetWordIndex(k)) & criterion.GetMask(k));
    }
  }
  return key;
}

std::vector<uint32_t> TCaseListRecords::SortedOrder(const TCaseQmSortCriterion& criterion, int32_t keyCount,
                                                    QmProgressInterface& progress) try {
  if (count_ > UINT32_MAX) {
    QmException::ThrowFormatted("%lld records cannot be sorted in memory", kClassName, static_cast<long long>(count_));
  }
  std::vector<uint32_t> order(static_cast<size_t>(count_));
  if (keyCount > 2) {
    // Longer keys are compared word by word.
    for (size_t i = 0; i < order.size(); ++i) {
      order[i] = static_cast<uint32_t>(i);
    }
    std::vector<uint32_t> words(order.size() * static_cast<size_t>(keyCount));
    for (size_t i = 0; i < order.size(); ++i) {
      const uint8_t* record = GetRecord(static_cast<int64_t>(i));
      for (int32_t k = 0; k < keyCount; ++k) {
        words[i * static_cast<size_t>(keyCount) + static_cast<size_t>(k)] =
            __builtin_bswap32(WordAt(record, recordLength_, criterion.GetWordIndex(k)) & criterion.GetMask(k));
      }
    }
    Poll(progress);
    const auto keys = static_cast<size_t>(keyCount);
    std::stable_sort(order.begin(), order.end(), [&words, keys](uint32_t a, uint32_t b) {
      return std::lexicographical_compare(words.begin() + static_cast<ptrdiff_t>(a * keys),
                                          words.begin() + static_cast<ptrdiff_t>((a + 1) * keys),
                                          words.begin() + static_cast<ptrdiff_t>(b * keys),
                                          words.begin() + static_cast<ptrdiff_t>((b + 1) * keys));
    });
    return order;
  }
  std::vector<Entry> entries(order.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i] = {Key(GetRecord(static_cast<int64_t>(i)), criterion, keyCount), static_cast<uint32_t>(i)};
  }
  Poll(progress);
  SortEntries(entries);
  Poll(progress);
  for (size_t i = 0; i < entries.size(); ++i) {
    order[i] = entries[i].record;
  }
  return order;
}
QM_TRAIL_STD("SortedOrder()", kClassName)

// Entries in record order are sorted already; a few ordered runs are merged pairwise (a merge takes the earlier
// run's entry first among equal keys); any other order is sorted a byte of the key at a time from the least
// significant on, each pass keeping the order of equal bytes, and passing over the bytes every key shares.
void TCaseListRecords::SortEntries(std::vector<Entry>& entries) {
  const size_t count = entries.size();
  std::vector<size_t> runs = {0};
  for (size_t i = 1; i < count && static_cast<int64_t>(runs.size()) <= kMergedRuns; ++i) {
    if (entries[i].key < entries[i - 1].key) {
      runs.push_back(i);
    }
  }
  if (runs.size() == 1) {
    return;
  }
  std::vector<Entry> other(count);
  const auto byKey = [](const Entry& a, const Entry& b) { return a.key < b.key; };
  if (static_cast<int64_t>(runs.size()) <= kMergedRuns) {
    runs.push_back(count);
    while (runs.size() > 2) {
      std::vector<size_t> merged;
      for (size_t r = 0; r + 1 < runs.size(); r += 2) {
        merged.push_back(runs[r]);
        const auto begin = entries.begin();
        const size_t middle = runs[r + 1];
        const size_t end = r + 2 < runs.size() ? runs[r + 2] : middle;
        std::merge(begin + static_cast<ptrdiff_t>(runs[r]), begin + static_cast<ptrdiff_t>(middle),
                   begin + static_cast<ptrdiff_t>(middle), begin + static_cast<ptrdiff_t>(end),
                   other.begin() + static_cast<ptrdiff_t>(runs[r]), byKey);
      }
      merged.push_back(count);
      entries.swap(other);
      runs = std::move(merged);
    }
    return;
  }
  std::array<std::array<size_t, 256>, 8> counts{};
  for (const Entry& entry : entries) {
    for (size_t b = 0; b < 8; ++b) {
      ++counts[b][(entry.key >> (8 * b)) & 0xFF];
    }
  }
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

void TCaseListRecords::WriteTo(CBFFile& file, const std::vector<uint32_t>& order, const CBFBits* bit,
                               QmProgressInterface& progress) try {
  const auto length = static_cast<size_t>(recordLength_);
  const int64_t perWrite = std::max<int64_t>(1, kWriteBytes / recordLength_);
  std::vector<uint8_t, QmAllocator<uint8_t>> buffer(static_cast<size_t>(perWrite) * length);
  bool running = false;
  int64_t filled = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    if (i + kPrefetchDistance < order.size()) {
      __builtin_prefetch(GetRecord(order[i + kPrefetchDistance]));
    }
    uint8_t* to = buffer.data() + static_cast<size_t>(filled) * length;
    std::memcpy(to, GetRecord(order[i]), length);
    if (bit != nullptr) {
      const std::span<uint8_t> record(to, length);
      if (bit->GetValue(record) != 0) {
        running = !running;
      }
      bit->PutValue(running ? 1 : 0, record);
    }
    if (++filled == perWrite || i + 1 == order.size()) {
      file.AppendRecords(buffer.data(), static_cast<int32_t>(filled));
      filled = 0;
    }
    if ((i + 1) % kPollRecords == 0) {
      Poll(progress);
    }
  }
  Clear();
}
QM_TRAIL("WriteTo()", kClassName)
