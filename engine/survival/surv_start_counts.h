// SurvCalc::StartCounts: the counts of cases by start of expected survival and stop interval that the record pass
// keeps for the Ederer II sums (surv_start_stripes.h shares them among the workers, surv_start_sums.cpp sums them).
// A table is counted into by one thread at a time.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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
// A start's counts are kept whole, a 16-bit count for every stop interval, or sparse: the stop intervals its cases
// reach, each with an 8-bit count, in a block (StopBlocks) of twice the room of the one before when it fills (1, 2, 4,
// ... stops), so that a start whose few cases stop in few of many intervals takes a few bytes instead of two for every
// interval. A sparse start whose block would hold 1 / kDenseShare of the intervals takes an 8-bit count of every
// interval instead (dense), found without a search: the starts with many cases reach many stops and take most cases,
// and a dense block takes a few times the bytes of a block of that room at most. A count passes the 2^16s (whole) or
// 2^8s (sparse) it reaches to its carries, which few counts have.
//
// A start is found through a direct index when its key lies in the table's box, else through a hash index whose
// entries hold the start's slot and the high half of its key's hash, the key itself read from the start's slot.
class SurvCalc::StartCounts {
 private:
  // An entry of the hash index: the slot + 1 of a start (0: none) and the high half of its key's hash.
  struct Entry {
    uint32_t slot;
    uint32_t tag;
  };
  // Where a start's sparse counts lie: its block's place among the blocks, the stops it holds and its room (kDense: a
  // count of every stop).
  struct Stops {
    uint32_t at;
    uint16_t size;
    uint16_t room;
  };
  static constexpr uint16_t kDense = UINT16_MAX;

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

  // The blocks of a table's sparse counts (surv_start_counts.cpp). A block of a list of stops holds its room's stop
  // intervals (each - 1, 16 bits) and then their counts (8 bits), its bytes even; such blocks lie one after another in
  // chunks of the arena of kLeastChunkBytes at least and room for kChunkBlocks of the largest list, a block never
  // across two, so that the chunks take at most the blocks' bytes and a part 1 / (kChunkBlocks - 1) of them
  // (WithWaste), and the last chunk. A block's place holds its chunk in the bits above those of a place in a chunk.
  // A dense block, a count of every stop, lies in chunks of dense blocks alone, as many as kLeastChunkBytes hold (a
  // power of two, at least one), its place its number among them: so the last chunks of a table, which each stripe
  // of the counts has, stay small however many stops a dense block counts.
  class StopBlocks {
   public:
    StopBlocks(size_t stops, QmHugeArena& arena);
    // The bytes of a block of room stops, and of a dense block of stops.
    static size_t BytesOf(size_t room) noexcept { return (3 * room + 1) / 2 * 2; }
    static size_t DenseBytesOf(size_t stops) noexcept { return (stops + 1) / 2 * 2; }
    // The bytes of the whole chunks that hold blocks of lists of these bytes at most.
    static size_t WithWaste(size_t bytes) noexcept { return bytes + (bytes + kChunkBlocks - 2) / (kChunkBlocks - 1); }
    size_t ChunkBytes() const noexcept { return chunkBytes_; }
    size_t DenseChunkBytes() const noexcept { return denseBytes_ << denseBits_; }
    // The place of a new block of a list of bytes (all zero). Raises QmMemoryException when the places, 32 bits, run
    // out, as TakeDense does.
    uint32_t Take(size_t bytes);
    uint8_t* At(uint32_t at) const noexcept {
      return chunks_[at >> placeBits_] + (at & ((uint32_t{1} << placeBits_) - 1));
    }
    // The place of a new dense block (all zero), and the block at a place.
    uint32_t TakeDense();
    uint8_t* DenseAt(uint32_t at) const noexcept {
      return denseChunks_[at >> denseBits_] + (at & ((uint32_t{1} << denseBits_) - 1)) * denseBytes_;
    }

   private:
    static constexpr size_t kChunkBlocks = 32;
    static constexpr size_t kLeastChunkBytes = size_t{16} << 10;

    // The room of the largest list of stops a start's counts take before they turn dense.
    static size_t LargestRoom(size_t stops) noexcept;

    size_t chunkBytes_;
    int placeBits_;
    size_t denseBytes_;
    int denseBits_;
    QmHugeArena& arena_;
    // The chunks taken, and the bytes of the last one its blocks take; the chunks of dense blocks, and the dense
    // blocks taken.
    std::vector<uint8_t*> chunks_;
    size_t used_ = 0;
    std::vector<uint8_t*> denseChunks_;
    uint32_t dense_ = 0;
  };

  // What the sums' merge holds of a start (surv_start_sums.cpp): its place among the merged starts, and its slot while
  // the tables are sorted.
  static constexpr size_t kMergeBytes = 12;

  // The table takes its memory from the arena, which outlives it; sparse: whether it keeps its counts sparse.
  StartCounts(size_t stops, const StartBox& box, QmHugeArena& arena, bool sparse)
      : stops_(stops),
        blocks_(sparse ? std::make_unique<StopBlocks>(stops, arena) : nullptr),
        chunkShift_(ChunkShift(sparse ? sizeof(Key) + sizeof(Stops) : sizeof(Key) + stops * sizeof(uint16_t))),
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
    slots_.resize(n);
    for (size_t i = 0; i < n; ++i) {
      if (i + kAhead < n) {
        __builtin_prefetch(&direct_[static_cast<size_t>(placed_[i + kAhead].place)]);
      }
      slots_[i] = static_cast<uint32_t>(DirectSlot(placed_[i].place));
    }
    AddCases(n, [this](size_t i) { return placed_[i].stop; });
  }
  // Counts the cases. A table with a box counts few so (the rows of several cells, the starts outside the box), and
  // does not ask for their entries ahead.
  void Count(std::span<const Case> cases) {
    if (!direct_.empty()) {
      slots_.resize(cases.size());
      for (size_t i = 0; i < cases.size(); ++i) {
        slots_[i] = static_cast<uint32_t>(SlotOf(cases[i].key));
      }
      AddCases(cases.size(), [cases](size_t i) { return cases[i].stop - 1; });
      return;
    }
    hashes_.resize(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
      hashes_[i] = Hash(cases[i].key);
    }
    CountHashed(cases, hashes_.data());
  }
  // Counts the cases into a table without a box, their keys' hashes known (hashes[i] of cases[i]). A case's index
  // entry is asked for kAhead cases before its turn, and the key of the start it names once the entry has come.
  void CountHashed(std::span<const Case> cases, const size_t* hashes) {
    const size_t n = cases.size();
    slots_.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const size_t mask = size_ - 1;
      if (i + kAhead < n) {
        __builtin_prefetch(&index_[hashes[i + kAhead] & mask]);
      }
      if (i + kAhead / 2 < n) {
        if (const Entry& entry = index_[hashes[i + kAhead / 2] & mask]; entry.slot != 0) {
          __builtin_prefetch(&KeyOf(entry.slot - 1));
        }
      }
      slots_[i] = static_cast<uint32_t>(HashedSlot(cases[i].key, hashes[i]));
    }
    AddCases(n, [cases](size_t i) { return cases[i].stop - 1; });
  }
  // Adds a start's counts of each stop (from another table) to the key's.
  void Add(const Key& key, const int32_t* counts) {
    const size_t slot = SlotOf(key);
    for (size_t k = 0; k < stops_; ++k) {
      if (counts[k] != 0) {
        AddTo(slot, static_cast<int32_t>(k), counts[k]);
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
    for (size_t at = 0; at < size_; ++at) {
      if (const uint32_t slot = index_[at].slot; slot != 0) {
        visit(KeyOf(slot - 1), static_cast<int32_t>(slot - 1));
      }
    }
  }
  const Key& KeyOf(size_t slot) const noexcept { return keys_[slot >> chunkShift_][InChunk(slot)]; }
  // The bytes of the whole chunks of counts a table of whole counts has taken.
  size_t CountBytes() const noexcept { return ChunkStart(chunks_.size()) * stops_ * sizeof(uint16_t); }
  // The bytes of the table as the counts' budget takes them: its chunks, its hash index, the sums' merge of its
  // starts and, sparse, the chunks' bytes for its blocks of lists (StopBlocks::WithWaste) and its last chunk, and its
  // dense blocks with their last chunk. Of a table without a box, they depend on the starts counted and the stops
  // their cases reach alone, never on the order of the cases.
  size_t Bytes() const noexcept {
    return ChunkStart(keys_.size()) * (sizeof(Key) + (blocks_ != nullptr ? sizeof(Stops) : 0)) + CountBytes() +
           size_ * sizeof(Entry) + starts_ * kMergeBytes + (blocks_ != nullptr ? BlockBytes() : 0);
  }
  // A start's counts of each stop, whole, into counts.
  void Counts(size_t slot, int32_t* counts) const {
    if (blocks_ == nullptr) {
      std::copy_n(CountsOf(slot), stops_, counts);
    } else if (const Stops& stops = StopsOf(slot); stops.room == kDense) {
      std::copy_n(blocks_->DenseAt(stops.at), stops_, counts);
    } else {
      std::fill_n(counts, stops_, 0);
      if (stops.size != 0) {
        const uint8_t* const block = blocks_->At(stops.at);
        const uint16_t* const stopOf = StopsIn(block);
        for (size_t k = 0; k < stops.size; ++k) {
          counts[stopOf[k]] = block[2 * size_t{stops.room} + k];
        }
      }
    }
    const int64_t carry = blocks_ != nullptr ? kSparseCarry : kWholeCarry;
    const size_t first = slot * stops_;
    for (auto at = carries_.lower_bound(first); at != carries_.end() && at->first < first + stops_; ++at) {
      counts[at->first - first] = static_cast<int32_t>(counts[at->first - first] + at->second * carry);
    }
  }
  // Asks for a start's counts ahead of their reading. Inlined always: a function that only asks for memory does
  // nothing the compiler must keep, and a call to it would be dropped.
  [[gnu::always_inline]] void Prefetch(size_t slot) const noexcept {
    if (blocks_ == nullptr) {
      PrefetchLines(CountsOf(slot), stops_ * sizeof(uint16_t));
    } else if (const Stops& stops = StopsOf(slot); stops.room == kDense) {
      PrefetchLines(blocks_->DenseAt(stops.at), stops_);
    } else if (stops.size != 0) {
      PrefetchLines(blocks_->At(stops.at), StopBlocks::BytesOf(stops.room));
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
  // The stripe of a key's hash: its high stripeBits bits.
  static size_t StripeOf(size_t hash, int stripeBits) noexcept {
    return static_cast<size_t>(static_cast<uint64_t>(hash) >> (64 - stripeBits));
  }
  // The slots of the starts in the order of their keys.
  std::vector<uint32_t> Sorted() const {
    // The key order as two unsigned words of two fields each, each field's sign bit flipped.
    const auto word = [](int32_t high, int32_t low) {
      return (uint64_t{static_cast<uint32_t>(high) ^ 0x80000000U} << 32) | (static_cast<uint32_t>(low) ^ 0x80000000U);
    };
    struct Placed {
      std::pair<uint64_t, uint64_t> words;
      uint32_t slot;
    };
    std::vector<Placed> order(starts_);
    for (size_t i = 0; i < starts_; ++i) {
      const Key& key = KeyOf(i);
      order[i] = {{word(key.cell, key.base), word(key.age, key.time)}, static_cast<uint32_t>(i)};
    }
    std::sort(order.begin(), order.end(), [](const Placed& a, const Placed& b) { return a.words < b.words; });
    std::vector<uint32_t> slots(starts_);
    for (size_t i = 0; i < starts_; ++i) {
      slots[i] = order[i].slot;
    }
    return slots;
  }

 private:
  // A row whose start lies in the box: the place and the stop interval - 1.
  struct BoxRow {
    int32_t place;
    int32_t stop;
  };

  // The keys of a chunk's starts lie together, and their whole counts (as many starts as kChunkBytes of keys and
  // counts hold, at least one, at most 2^kMostChunkShift) or where their sparse counts lie; chunks are added as
  // starts come, so none is ever moved. The memory the starts take is theirs and at most one chunk more, also in the
  // stripes of a table, whose chunks lie among each other's.
  static constexpr int kMostChunkShift = 11;
  static constexpr size_t kChunkBytes = size_t{64} << 10;
  static constexpr int64_t kWholeCarry = int64_t{1} << 16;
  static constexpr int64_t kSparseCarry = int64_t{1} << 8;
  static constexpr size_t kCacheLine = 64;
  // How many cases ahead a case's index entry, and then its counts, are asked for.
  static constexpr size_t kAhead = 8;
  // A start's counts turn dense once their block would hold 1 / kDenseShare of the stops.
  static constexpr size_t kDenseShare = 8;

  // Whether a start's counts of stops turn dense rather than take a block of a list of room stops.
  static bool TurnsDense(size_t room, size_t stops) noexcept { return room * kDenseShare >= stops; }

  static int ChunkShift(size_t startBytes) noexcept {
    const size_t keys = kChunkBytes / std::max<size_t>(startBytes, 1);
    return std::clamp(static_cast<int>(std::bit_width(keys)) - 1, 0, kMostChunkShift);
  }
  size_t ChunkStart(size_t chunk) const noexcept { return chunk << chunkShift_; }
  size_t InChunk(size_t slot) const noexcept { return slot & ((size_t{1} << chunkShift_) - 1); }
  uint16_t* CountsOf(size_t slot) const noexcept { return chunks_[slot >> chunkShift_] + InChunk(slot) * stops_; }
  Stops& StopsOf(size_t slot) const noexcept { return stopChunks_[slot >> chunkShift_][InChunk(slot)]; }
  // A block's stop intervals (its bytes are even, so they lie on a 16-bit boundary).
  static uint16_t* StopsIn(uint8_t* block) noexcept { return reinterpret_cast<uint16_t*>(block); }
  static const uint16_t* StopsIn(const uint8_t* block) noexcept { return reinterpret_cast<const uint16_t*>(block); }
  [[gnu::always_inline]] static void PrefetchLines(const void* first, size_t bytes) noexcept {
    // Every line the values touch: they need not begin on a line's start.
    const auto from = reinterpret_cast<uintptr_t>(first);
    for (uintptr_t line = from & ~uintptr_t{kCacheLine - 1}; line < from + bytes; line += kCacheLine) {
      __builtin_prefetch(reinterpret_cast<const void*>(line));
    }
  }
  // A whole count that has passed a multiple of 2^16 (it is 0 again): its carry.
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
    if (blocks_ != nullptr) {
      stopChunks_.push_back(arena_.Zeroed<Stops>(keys));
    } else {
      chunks_.push_back(arena_.Zeroed<uint16_t>(keys * stops_));
    }
  }
  // Adds one to the count of each of the n rows whose slots are found (slots_) at its stop (stop(i), from 0). The
  // rows' counts lie scattered over the table: each row's is asked for kAhead rows before its turn (sparse: where its
  // counts lie 2 x kAhead rows before, and then their block, or a dense block's count, which that tells).
  template <class StopOfRow>
  [[gnu::always_inline]] void AddCases(size_t n, StopOfRow&& stop) {
    if (blocks_ == nullptr) {
      for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
          __builtin_prefetch(CountsOf(slots_[i + kAhead]) + stop(i + kAhead), 1);
        }
        uint16_t* const count = CountsOf(slots_[i]) + stop(i);
        if (++*count == 0) [[unlikely]] {
          Carry(count);
        }
      }
      return;
    }
    for (size_t i = 0; i < n; ++i) {
      if (i + 2 * kAhead < n) {
        __builtin_prefetch(&StopsOf(slots_[i + 2 * kAhead]));
      }
      if (i + kAhead < n) {
        if (const Stops& stops = StopsOf(slots_[i + kAhead]); stops.room == kDense) {
          __builtin_prefetch(blocks_->DenseAt(stops.at) + stop(i + kAhead), 1);
        } else if (stops.size != 0) {
          __builtin_prefetch(blocks_->At(stops.at));
        }
      }
      AddTo(slots_[i], stop(i), 1);
    }
  }
  // Adds count cases to a start's count of a stop (from 0).
  void AddTo(size_t slot, int32_t stop, int32_t count) {
    uint16_t* whole = nullptr;
    uint8_t* sparse = nullptr;
    if (blocks_ == nullptr) {
      whole = CountsOf(slot) + stop;
    } else {
      Stops& stops = StopsOf(slot);
      sparse = stops.room == kDense ? blocks_->DenseAt(stops.at) + stop : Listed(stops, stop);
    }
    const int64_t sum = (whole != nullptr ? *whole : *sparse) + int64_t{count};
    const int bits = whole != nullptr ? 16 : 8;
    if (whole != nullptr) {
      *whole = static_cast<uint16_t>(sum);
    } else {
      *sparse = static_cast<uint8_t>(sum);
    }
    if (sum >> bits != 0) [[unlikely]] {
      carries_[slot * stops_ + static_cast<size_t>(stop)] += sum >> bits;
    }
  }
  // The count of a stop (from 0) in a start's list of stops, the stop added when it is new.
  uint8_t* Listed(Stops& stops, int32_t stop) {
    uint8_t* const block = stops.room != 0 ? blocks_->At(stops.at) : nullptr;
    size_t k = 0;
    while (k < stops.size && StopsIn(block)[k] != stop) {
      ++k;
    }
    if (k < stops.size) {
      return block + 2 * size_t{stops.room} + k;
    }
    if (stops.size == stops.room) {
      return Widen(stops, stop);
    }
    StopsIn(block)[k] = static_cast<uint16_t>(stop);
    ++stops.size;
    return block + 2 * size_t{stops.room} + k;
  }
  // Moves a start's list of stops, which has no room for a new stop, to a block of twice the room (the first has room
  // for one), or to a dense block where that room would hold 1 / kDenseShare of the stops: the new stop's count.
  [[gnu::noinline]] uint8_t* Widen(Stops& stops, int32_t stop) {
    const size_t room = stops.room == 0 ? 1 : size_t{stops.room} * 2;
    const uint8_t* const from = stops.room != 0 ? blocks_->At(stops.at) : nullptr;
    if (TurnsDense(room, stops_)) {
      const Stops dense{blocks_->TakeDense(), 0, kDense};
      ++denseBlocks_;
      uint8_t* const to = blocks_->DenseAt(dense.at);
      for (size_t k = 0; k < stops.size; ++k) {
        to[StopsIn(from)[k]] = from[2 * size_t{stops.room} + k];
      }
      stops = dense;
      return to + stop;
    }
    const size_t bytes = StopBlocks::BytesOf(room);
    const Stops wider{blocks_->Take(bytes), static_cast<uint16_t>(stops.size + 1), static_cast<uint16_t>(room)};
    blockBytes_ += bytes;
    uint8_t* const to = blocks_->At(wider.at);
    if (from != nullptr) {
      std::copy_n(StopsIn(from), stops.size, StopsIn(to));
      std::copy_n(from + 2 * size_t{stops.room}, stops.size, to + 2 * room);
    }
    StopsIn(to)[stops.size] = static_cast<uint16_t>(stop);
    const size_t k = stops.size;
    stops = wider;
    return to + 2 * room + k;
  }
  // The bytes of the sparse counts' blocks as Bytes takes them.
  size_t BlockBytes() const noexcept {
    return StopBlocks::WithWaste(blockBytes_) + blocks_->ChunkBytes() +
           (denseBlocks_ != 0 ? denseBlocks_ * StopBlocks::DenseBytesOf(stops_) + blocks_->DenseChunkBytes() : 0);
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
  static uint32_t TagOf(size_t hash) noexcept { return static_cast<uint32_t>(static_cast<uint64_t>(hash) >> 32); }
  // The place among the starts of the key with that hash, a key outside the box (its counts zero when it is new).
  [[gnu::always_inline]] size_t HashedSlot(const Key& key, size_t hash) {
    const size_t mask = size_ - 1;
    const uint32_t tag = TagOf(hash);
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      const Entry& entry = index_[at];
      if (entry.slot == 0) {
        return AddHashed(key, tag, at);
      }
      if (entry.tag == tag && KeyOf(entry.slot - 1) == key) {
        return entry.slot - 1;
      }
    }
  }
  // A new start at the free entry at, the index then grown when it is half full.
  [[gnu::noinline]] size_t AddHashed(const Key& key, uint32_t tag, size_t at) {
    const size_t slot = AddStart(key);
    index_[at] = {static_cast<uint32_t>(slot + 1), tag};
    if (2 * ++hashed_ >= size_) {
      Grow();
    }
    return slot;
  }
  // A new start's slot, its counts zero.
  [[gnu::noinline]] size_t AddStart(const Key& key) {
    if (starts_ == ChunkStart(keys_.size())) {
      AddChunk();
    }
    const size_t slot = starts_++;
    keys_.back()[InChunk(slot)] = key;
    return slot;
  }
  // The hash index of twice the size (at first 64 entries); the one it replaces is given back.
  void Grow() {
    const size_t size = std::max<size_t>(64, 2 * size_);
    auto index = std::make_unique<Entry[]>(size);
    for (size_t i = 0; i < starts_; ++i) {
      const Key& key = KeyOf(i);
      if (box_.PlaceOf(key.cell, key.base, key.age, key.time) >= 0) {
        continue;
      }
      const size_t hash = Hash(key);
      size_t at = hash & (size - 1);
      while (index[at].slot != 0) {
        at = (at + 1) & (size - 1);
      }
      index[at] = {static_cast<uint32_t>(i + 1), TagOf(hash)};
    }
    index_ = std::move(index);
    size_ = size;
  }

  size_t stops_;
  std::unique_ptr<StopBlocks> blocks_;
  int chunkShift_;
  StartBox box_;
  QmHugeArena& arena_;
  // The starts' keys and their whole counts or where their sparse counts lie, in chunks from the arena, the bytes of
  // the blocks of lists the starts have taken (those they have moved from too) and their dense blocks.
  size_t starts_ = 0;
  std::vector<Key*> keys_;
  std::vector<uint16_t*> chunks_;
  std::vector<Stops*> stopChunks_;
  size_t blockBytes_ = 0;
  size_t denseBlocks_ = 0;
  // The box's places (each its start's slot + 1, 0 before the start is seen), and the index of the other starts.
  std::span<int32_t> direct_;
  std::span<uint64_t> seen_;
  std::unique_ptr<Entry[]> index_;
  size_t size_ = 0;
  size_t hashed_ = 0;
  // Each count's carries: the 2^16s (whole) or 2^8s (sparse) it has passed.
  std::map<size_t, int64_t> carries_;
  std::vector<size_t> hashes_;
  std::vector<BoxRow> placed_;
  std::vector<uint32_t> slots_;
};
