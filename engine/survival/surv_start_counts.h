// SurvCalc::StartCounts: the counts of cases by start of expected survival and stop interval that the record pass
// keeps for the Ederer II sums (surv_start_stripes.h shares them among the workers, surv_start_sums.cpp sums them).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

#include "engine/survival/surv_calc.h"
#include "library/core/qm_huge_arena.h"

// Counts of cases by start of expected survival: a case's Ederer II terms depend only on its cell, the offset of its
// other variables, its age (capped at the table's largest age) and where its calendar time starts (the year code,
// capped at 255, annually; else the calendar month, capped at 3060), and its stop interval. Each start holds a count
// for each stop interval (1 first); the table grows with the starts seen, not with the cases.
//
// A start is found through a direct index when its key lies in the table's box, else through a hash index. Each count
// is kept in 16 bits and the 2^16s it passes in its carries (a count seldom passes one), so that the counts take half
// the cache.
class SurvCalc::StartCounts {
 public:
  struct Key {
    int32_t cell;
    int32_t base;
    int32_t age;
    int32_t time;

    bool operator==(const Key&) const = default;
    auto operator<=>(const Key&) const = default;
  };

  // A case taken: its start and its stop interval.
  struct Case {
    Key key;
    int32_t stop;
  };

  // The table takes its memory from the arena, which outlives it.
  StartCounts(size_t stops, const StartBox& box, QmHugeArena& arena)
      : stops_(stops),
        chunkShift_(ChunkShift(stops)),
        box_(box),
        arena_(arena),
        direct_(arena.Zeroed<int32_t>(box.Size()), box.Size()),
        seen_(arena.Zeroed<uint64_t>(SeenWords(box.Size())), SeenWords(box.Size())) {
    Grow();
  }

  // Counts the rows whose starts lie in the box: each row's place there (-1: none) and its verdict, which holds its
  // stop interval above the outcome bits.
  void CountPlaced(std::span<const int32_t> places, const int32_t* verdicts) {
    placed_.resize(places.size());
    size_t n = 0;
    for (size_t i = 0; i < places.size(); ++i) {
      placed_[n] = {places[i], (verdicts[i] >> kOutcomeBits) - 1};
      n += places[i] >= 0 ? 1 : 0;
    }
    Count(
        n, [this](size_t i) { return &direct_[static_cast<size_t>(placed_[i].place)]; },
        [this](size_t i) { return CountsOf(DirectSlot(placed_[i].place)) + placed_[i].stop; });
  }
  // Counts the cases. A table with a box counts few so (the rows of several cells, the starts outside the box), and
  // does not ask for their entries ahead.
  void Count(std::span<const Case> cases) {
    if (!direct_.empty()) {
      Count(
          cases.size(), [](size_t) { return nullptr; },
          [this, cases](size_t i) { return CountsOf(SlotOf(cases[i].key)) + (cases[i].stop - 1); });
      return;
    }
    hashes_.resize(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
      hashes_[i] = Hash(cases[i].key);
    }
    CountHashed(cases, hashes_.data());
  }
  // Counts the cases into a table without a box, their keys' hashes known (hashes[i] of cases[i]).
  void CountHashed(std::span<const Case> cases, const size_t* hashes) {
    Count(
        cases.size(), [this, hashes](size_t i) { return &index_[hashes[i] & (index_.size() - 1)]; },
        [this, cases, hashes](size_t i) {
          return CountsOf(HashedSlot(cases[i].key, hashes[i])) + (cases[i].stop - 1);
        });
  }
  // Adds a start's counts of each stop (from another table) to the key's.
  void Add(const Key& key, const int32_t* counts) {
    const size_t slot = SlotOf(key);
    uint16_t* const own = CountsOf(slot);
    for (size_t k = 0; k < stops_; ++k) {
      const int64_t sum = own[k] + int64_t{counts[k]};
      own[k] = static_cast<uint16_t>(sum);
      if (sum >> 16 != 0) {
        carries_[slot * stops_ + k] += sum >> 16;
      }
    }
  }
  size_t NumStarts() const noexcept { return starts_; }
  const StartBox& Box() const noexcept { return box_; }
  // The slot + 1 of the start at each place of the box (0: no start there).
  std::span<const int32_t> Direct() const noexcept { return direct_; }
  // The places of the box that hold a start, a bit each: place p is bit p % 64 of word p / 64.
  std::span<const uint64_t> Seen() const noexcept { return seen_; }
  static size_t SeenWords(size_t places) noexcept { return (places + 63) / 64; }
  // Calls visit(key, slot) for each start outside the box.
  template <class Visit>
  void ForEachOutside(Visit&& visit) const {
    for (const Entry& entry : index_) {
      if (entry.slot >= 0) {
        visit(entry.key, entry.slot);
      }
    }
  }
  const Key& KeyOf(size_t slot) const noexcept {
    return keys_[slot >> chunkShift_][slot & ((size_t{1} << chunkShift_) - 1)];
  }
  // The bytes the table's counts take.
  size_t CountBytes() const noexcept { return ChunkStart(chunks_.size()) * stops_ * sizeof(uint16_t); }
  // A start's counts of each stop, whole, into counts.
  void Counts(size_t slot, int32_t* counts) const {
    std::copy_n(CountsOf(slot), stops_, counts);
    const size_t first = slot * stops_;
    for (auto at = carries_.lower_bound(first); at != carries_.end() && at->first < first + stops_; ++at) {
      counts[at->first - first] = static_cast<int32_t>(counts[at->first - first] + at->second * kCarry);
    }
  }
  // Asks for a start's counts ahead of their reading. Inlined always: a function that only asks for memory does
  // nothing the compiler must keep, and a call to it would be dropped.
  [[gnu::always_inline]] void Prefetch(size_t slot) const noexcept {
    // Every line the counts touch: they need not begin on a line's start.
    const auto first = reinterpret_cast<uintptr_t>(CountsOf(slot));
    const uintptr_t end = first + stops_ * sizeof(uint16_t);
    for (uintptr_t line = first & ~uintptr_t{kCacheLine - 1}; line < end; line += kCacheLine) {
      __builtin_prefetch(reinterpret_cast<const void*>(line));
    }
  }
  static size_t Hash(const Key& key) noexcept {
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    uint64_t h = static_cast<uint32_t>(key.cell);
    h = (h ^ static_cast<uint32_t>(key.base)) * kMultiplier;
    h = (h ^ static_cast<uint32_t>(key.age)) * kMultiplier;
    h = (h ^ static_cast<uint32_t>(key.time)) * kMultiplier;
    return static_cast<size_t>(h ^ (h >> 29));
  }
  // A start's key and its place in the table.
  struct Placed {
    Key key;
    int32_t slot;
  };
  // The stripe of a key's hash: its high stripeBits bits.
  static size_t StripeOf(size_t hash, int stripeBits) noexcept {
    return static_cast<size_t>(static_cast<uint64_t>(hash) >> (64 - stripeBits));
  }
  // The starts in the order of their keys; with stripeBits, in the order of their stripes (StripeOf) first.
  QmArenaVector<Placed> Sorted(QmHugeArena& arena, int stripeBits) const {
    QmArenaVector<Placed> order(starts_, QmArenaAllocator<Placed>(arena));
    std::vector<size_t> ends{0, starts_};
    if (stripeBits == 0) {
      for (size_t i = 0; i < order.size(); ++i) {
        order[i] = {KeyOf(i), static_cast<int32_t>(i)};
      }
    } else {
      std::vector<uint32_t> stripes(starts_);
      ends.assign((size_t{1} << stripeBits) + 1, 0);
      for (size_t i = 0; i < starts_; ++i) {
        stripes[i] = static_cast<uint32_t>(StripeOf(Hash(KeyOf(i)), stripeBits));
        ++ends[stripes[i] + 1];
      }
      std::partial_sum(ends.begin(), ends.end(), ends.begin());
      std::vector<size_t> at(ends.begin(), ends.end() - 1);
      for (size_t i = 0; i < starts_; ++i) {
        order[at[stripes[i]]++] = {KeyOf(i), static_cast<int32_t>(i)};
      }
    }
    // The key order as two unsigned words of two fields each, each field's sign bit flipped.
    const auto words = [](const Key& key) {
      const auto word = [](int32_t high, int32_t low) {
        return (uint64_t{static_cast<uint32_t>(high) ^ 0x80000000U} << 32) | (static_cast<uint32_t>(low) ^ 0x80000000U);
      };
      return std::pair(word(key.cell, key.base), word(key.age, key.time));
    };
    for (size_t stripe = 0; stripe + 1 < ends.size(); ++stripe) {
      std::sort(order.begin() + static_cast<ptrdiff_t>(ends[stripe]),
                order.begin() + static_cast<ptrdiff_t>(ends[stripe + 1]),
                [&words](const Placed& a, const Placed& b) { return words(a.key) < words(b.key); });
    }
    return order;
  }

 private:
  struct Entry {
    Key key;
    int32_t slot = -1;
  };
  // A row whose start lies in the box: the place and the stop interval - 1.
  struct BoxRow {
    int32_t place;
    int32_t stop;
  };

  // The counts of a chunk's starts lie together; chunks are added as starts come, so none is ever moved. Each chunk
  // holds 2^chunkShift_ starts, as many as kChunkBytes of counts hold (at least one, at most 2^kMostChunkShift): the
  // memory the starts take is theirs and at most one chunk more, also in the stripes of a table, whose chunks lie
  // among each other's.
  static constexpr int kMostChunkShift = 11;
  static constexpr size_t kChunkBytes = size_t{64} << 10;
  static constexpr int64_t kCarry = int64_t{1} << 16;
  static constexpr size_t kCacheLine = 64;

  static int ChunkShift(size_t stops) noexcept {
    const size_t keys = kChunkBytes / (std::max<size_t>(stops, 1) * sizeof(uint16_t));
    return std::clamp(static_cast<int>(std::bit_width(keys)) - 1, 0, kMostChunkShift);
  }
  size_t ChunkStart(size_t chunk) const noexcept { return chunk << chunkShift_; }
  uint16_t* CountsOf(size_t slot) const noexcept {
    return chunks_[slot >> chunkShift_] + (slot & ((size_t{1} << chunkShift_) - 1)) * stops_;
  }
  // A count that has passed a multiple of 2^16 (it is 0 again): its carry.
  [[gnu::noinline]] void Carry(const uint16_t* count) {
    const size_t values = (size_t{1} << chunkShift_) * stops_;
    for (size_t chunk = 0; chunk < chunks_.size(); ++chunk) {
      const uint16_t* const first = chunks_[chunk];
      if (std::less_equal<>()(first, count) && std::less<>()(count, first + values)) {
        ++carries_[ChunkStart(chunk) * stops_ + static_cast<size_t>(count - first)];
        return;
      }
    }
  }
  // The next chunk: room for its keys and their counts, all zero.
  void AddChunk() {
    const size_t keys = size_t{1} << chunkShift_;
    keys_.push_back(arena_.Zeroed<Key>(keys));
    chunks_.push_back(arena_.Zeroed<uint16_t>(keys * stops_));
  }
  // Counts n rows, row i at count(i). The rows' starts lie scattered over the table: a row's index entry, entry(i),
  // is asked for kAhead rows ahead of its turn, and its count as soon as its entry is found; the count is added
  // kBehind rows later.
  template <class EntryOf, class CountOf>
  [[gnu::always_inline]] void Count(size_t n, EntryOf&& entry, CountOf&& count) {
    constexpr size_t kAhead = 8;
    constexpr size_t kBehind = 8;
    places_.resize(n);
    for (size_t i = 0; i < n; ++i) {
      if (i + kAhead < n) {
        __builtin_prefetch(entry(i + kAhead));
      }
      uint16_t* const place = count(i);
      __builtin_prefetch(place, 1);
      places_[i] = place;
      if (i >= kBehind) {
        AddOne(places_[i - kBehind]);
      }
    }
    for (size_t i = n > kBehind ? n - kBehind : 0; i < n; ++i) {
      AddOne(places_[i]);
    }
  }
  [[gnu::always_inline]] void AddOne(uint16_t* count) {
    if (++*count == 0) [[unlikely]] {
      Carry(count);
    }
  }
  size_t SlotOf(const Key& key) {
    const int32_t place = box_.PlaceOf(key.cell, key.base, key.age, key.time);
    return place >= 0 ? DirectSlot(place) : HashedSlot(key, Hash(key));
  }
  // The slot of the start at that place of the box (its counts zero when it is new).
  [[gnu::always_inline]] size_t DirectSlot(int32_t place) {
    int32_t& entry = direct_[static_cast<size_t>(place)];
    if (entry == 0) [[unlikely]] {
      seen_[static_cast<size_t>(place) / 64] |= uint64_t{1} << (place % 64);
      const std::array<int32_t, 4> start = box_.StartAt(place);
      entry = static_cast<int32_t>(AddStart({start[0], start[1], start[2], start[3]})) + 1;
    }
    return static_cast<size_t>(entry - 1);
  }
  // The place among the starts of the key with that hash, a key outside the box (its counts zero when it is new).
  [[gnu::always_inline]] size_t HashedSlot(const Key& key, size_t hash) {
    const size_t mask = index_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      const Entry& entry = index_[at];
      if (entry.slot < 0) {
        return AddHashed(key, at);
      }
      if (entry.key == key) {
        return static_cast<size_t>(entry.slot);
      }
    }
  }
  // A new start at the free entry at, the index then grown when it is half full.
  [[gnu::noinline]] size_t AddHashed(const Key& key, size_t at) {
    const size_t slot = AddStart(key);
    index_[at] = {key, static_cast<int32_t>(slot)};
    if (2 * ++hashed_ >= index_.size()) {
      Grow();
    }
    return slot;
  }
  // A new start's slot, its counts zero.
  [[gnu::noinline]] size_t AddStart(const Key& key) {
    if (starts_ == ChunkStart(chunks_.size())) {
      AddChunk();
    }
    const size_t slot = starts_++;
    keys_.back()[slot - ChunkStart(chunks_.size() - 1)] = key;
    return slot;
  }
  void Grow() {
    const size_t size = std::max<size_t>(64, 2 * index_.size());
    const std::span<Entry> index(arena_.Zeroed<Entry>(size), size);
    std::fill(index.begin(), index.end(), Entry{});
    const size_t mask = index.size() - 1;
    for (size_t i = 0; i < starts_; ++i) {
      const Key& key = KeyOf(i);
      if (box_.PlaceOf(key.cell, key.base, key.age, key.time) >= 0) {
        continue;
      }
      size_t at = Hash(key) & mask;
      while (index[at].slot >= 0) {
        at = (at + 1) & mask;
      }
      index[at] = {key, static_cast<int32_t>(i)};
    }
    index_ = index;
  }

  size_t stops_;
  int chunkShift_;
  StartBox box_;
  QmHugeArena& arena_;
  // The starts' keys and counts, in chunks from the arena (an outgrown index stays there too, unused).
  size_t starts_ = 0;
  std::vector<Key*> keys_;
  std::vector<uint16_t*> chunks_;
  // The box's places (each its start's slot + 1, 0 before the start is seen), and the index of the other starts.
  std::span<int32_t> direct_;
  std::span<uint64_t> seen_;
  std::span<Entry> index_;
  size_t hashed_ = 0;
  // Each count's carries: the 2^16s it has passed.
  std::map<size_t, int64_t> carries_;
  std::vector<size_t> hashes_;
  std::vector<BoxRow> placed_;
  std::vector<uint16_t*> places_;
};
