// The record pass of the survival calculation: for each selected case of each case file its outcome (from the dead,
// dead-of-other-causes and unknown-cause sets of the file), its dates (checked, completed, censored at the study
// cut-off), its survival time and stop interval and the internal exclusions; each usable case is added interval by
// interval to its cohort's block of the foundation matrix, with the expected-survival sums of relative survival.
//
// Expected survival of interval k of a case (statistics 5 and 7), from the expected-rate table at the offset
// GetBaseOffset(other variables) + year groups x age + year group of the calendar year:
//   annual intervals   m = the rate at the case's age and year of the age-calculation date, both stepped by one per
//                      interval and capped at the table's largest age and at year code 255;
//   other lengths      m = the product of the monthly rates (the table holds twelfth roots) of the interval's months,
//                      age and calendar time stepped in months (age capped at the largest age x 12, calendar months
//                      at 3060) and looked up at their whole years.
// Ederer II sums m and the cumulative product over every interval, also those after the case's stop interval; the
// Hakulinen sums run over the potential follow-up to the study cut-off (cohort_interval_row.h).
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <optional>
#include <queue>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/calc/calc_walk.h"
#include "engine/calc/case_list_table.h"
#include "engine/calc/math_helpers.h"
#include "engine/calc/number_text.h"
#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_calc_parameters.h"
#include "engine/survival/surv_case_order.h"
#include "engine/survival/surv_case_rules.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_huge_arena.h"
#include "library/core/qm_parallel_runs.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_column_decoder.h"
#include "library/drivers/cbf_file.h"

namespace {

using namespace surv_calc;

constexpr const char* kClassName = "SurvCalc";
// The case values.
constexpr size_t kVital = 0;
constexpr size_t kBeginMonth = 1;
constexpr size_t kBeginYear = 2;
constexpr size_t kEndMonth = 3;
constexpr size_t kEndYear = 4;
constexpr size_t kAge = 5;
constexpr size_t kAgeCalcMonth = 6;
constexpr size_t kAgeCalcYear = 7;
constexpr size_t kSurvivalMonths = 8;
constexpr size_t kSurvivalYears = 9;
constexpr int16_t kFirstOtherValue = 10;
constexpr int32_t kLastRateYear = 255;
constexpr double kLargestBlock = 2147483647.0;
constexpr size_t kCacheLine = 64;

}  // namespace

SurvCalc::StartBox::StartBox(int32_t cells, const SurvExpRates& rates, bool annual)
    : maxAge_(rates.GetMaxAge()),
      yearTimes_(annual ? 1 : 12),
      monthTimes_(annual ? 0 : 1),
      lastTime_(annual ? kLastRateYear : SurvExpRates::kLastMonth) {
  const int64_t bases = rates.GetNumRates();
  const int64_t yearGroups = rates.GetNumYearGroups();
  const int64_t timeSteps = (lastTime_ + yearGroups) / yearGroups;
  if (cells <= 0 || bases <= 0 || yearGroups <= 0 || maxAge_ < 0 || cells * bases * timeSteps > kMostPlaces) {
    return;
  }
  cells_ = static_cast<uint32_t>(cells);
  bases_ = static_cast<uint32_t>(bases);
  ages_ = static_cast<uint32_t>(maxAge_) + 1;
  times_ = static_cast<uint32_t>(lastTime_) + 1;
  yearGroups_ = static_cast<uint32_t>(yearGroups);
  timeSteps_ = static_cast<uint32_t>(timeSteps);
}

std::array<int32_t, 4> SurvCalc::StartBox::StartAt(int32_t place) const noexcept {
  const auto at = static_cast<uint32_t>(place);
  const uint32_t stepTimes = yearGroups_ * timeSteps_;
  const uint32_t steps = bases_ / yearGroups_;
  const uint32_t step = at / stepTimes % steps;
  const uint32_t ageStep = step % ages_;
  return {static_cast<int32_t>(at / stepTimes / steps), static_cast<int32_t>((step - ageStep) * yearGroups_),
          static_cast<int32_t>(ageStep), static_cast<int32_t>(at % stepTimes)};
}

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
    const size_t chunk = ChunkOf(slot);
    return keys_[chunk][slot - ChunkStart(chunk)];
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

  // The counts of a chunk's starts lie together; chunks are added as starts come, so none is ever moved. Chunk c
  // holds kFirstChunkKeys x 2^c starts, from start kFirstChunkKeys x (2^c - 1) on.
  static constexpr size_t kFirstChunkKeys = 256;
  static constexpr int64_t kCarry = int64_t{1} << 16;

  static size_t ChunkOf(size_t slot) noexcept {
    return static_cast<size_t>(std::bit_width(slot / kFirstChunkKeys + 1)) - 1;
  }
  static size_t ChunkStart(size_t chunk) noexcept { return kFirstChunkKeys * ((size_t{1} << chunk) - 1); }
  uint16_t* CountsOf(size_t slot) const noexcept {
    const size_t chunk = ChunkOf(slot);
    return chunks_[chunk] + (slot - ChunkStart(chunk)) * stops_;
  }
  // A count that has passed a multiple of 2^16 (it is 0 again): its carry.
  [[gnu::noinline]] void Carry(const uint16_t* count) {
    for (size_t chunk = 0; chunk < chunks_.size(); ++chunk) {
      const uint16_t* const first = chunks_[chunk];
      const size_t values = (kFirstChunkKeys << chunk) * stops_;
      if (std::less_equal<>()(first, count) && std::less<>()(count, first + values)) {
        ++carries_[ChunkStart(chunk) * stops_ + static_cast<size_t>(count - first)];
        return;
      }
    }
  }
  // The next chunk: room for its keys and their counts, all zero.
  void AddChunk() {
    const size_t values = (kFirstChunkKeys << chunks_.size()) * stops_;
    if (values > static_cast<size_t>(INT32_MAX) / sizeof(int32_t)) {
      throw QmMemoryException("Out of memory - the counts of the survival starts have outgrown 2 GB.");
    }
    keys_.push_back(arena_.Zeroed<Key>(kFirstChunkKeys << chunks_.size()));
    chunks_.push_back(arena_.Zeroed<uint16_t>(values));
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

// The counts by start the workers share: with several workers a start falls, by the high bits of its key's hash, into
// one of kStripes tables, each counted under its own lock, so that the workers keep one table of the starts between
// them rather than one each; one worker keeps one table. With a box, a worker first counts into a table of its own,
// which it adds to the stripes when it outgrows kOwnBytes (the worker then counts into the stripes); once the run's
// last file is counted, the own tables are added to the stripes too if any worker has spilled, else the sums read them
// (Settle). The tables serve every file of the run: a start seen in one file is found, not added, in the next.
// Without a box, an own table would index by hash as the stripes do and only copy the starts, so the workers count
// into the stripes from the first row. The tables one worker counts into alone (a worker's own, the
// one table of one worker) take the box; the stripes, each a share of the starts, index by hash. Counts are whole
// numbers: the order in which the workers add them changes none.
class SurvCalc::StartStripes {
 public:
  static constexpr int kStripeBits = 6;
  static constexpr size_t kStripes = size_t{1} << kStripeBits;

  StartStripes(size_t stops, int32_t workers, const StartBox& box)
      : stops_(stops), box_(box), stripes_(workers > 1 ? kStripes : 1) {
    for (Stripe& stripe : stripes_) {
      stripe.counts = std::make_unique<StartCounts>(stops, workers > 1 ? box.Unboxed() : box, arena_);
    }
    if (workers > 1) {
      own_.resize(static_cast<size_t>(workers));
      for (Own& own : own_) {
        own.spilled = box.Empty();
      }
    }
  }

  // Whether the worker's table now takes rows by the places of their starts in the box (a table of its own).
  bool Placed(size_t worker) const noexcept { return !box_.Empty() && (stripes_.size() == 1 || !own_[worker].spilled); }
  // Counts a worker's rows by their places in the box (StartCounts::CountPlaced; none unless Placed) and its cases:
  // into its own table while it has one; else puts each case, with its key's hash, among the worker's pending cases
  // of its stripe, which are counted under the stripe's lock when they fill kPendingCases (few locks a case, and the
  // workers seldom wait for each other: a worker fills the stripes in its own order).
  void Count(size_t worker, std::span<const int32_t> places, const int32_t* verdicts,
             std::span<const StartCounts::Case> cases) {
    if (stripes_.size() == 1) {
      stripes_[0].counts->CountPlaced(places, verdicts);
      stripes_[0].counts->Count(cases);
      return;
    }
    Own& own = own_[worker];
    if (!own.spilled) {
      if (own.counts == nullptr) {
        own.counts = std::make_unique<StartCounts>(stops_, box_, arena_);
      }
      own.counts->CountPlaced(places, verdicts);
      own.counts->Count(cases);
      if (own.counts->CountBytes() > kOwnBytes) {
        Spill(own, worker);
      }
      return;
    }
    if (own.pending.empty()) {
      own.pending.resize(kStripes * kPendingCases);
      own.hashes.resize(kStripes * kPendingCases);
    }
    for (const StartCounts::Case& c : cases) {
      const size_t hash = StartCounts::Hash(c.key);
      const size_t stripe = StartCounts::StripeOf(hash, kStripeBits);
      const size_t at = stripe * kPendingCases + own.filled[stripe];
      own.pending[at] = c;
      own.hashes[at] = hash;
      if (++own.filled[stripe] == kPendingCases) {
        CountPending(own, stripe);
      }
    }
  }
  // Whether the sums take the starts in the order of their stripes, then keys (StartCounts::Sorted): without a box,
  // where the tables Settle leaves are the stripes in their order (the one table of one worker), each start in one.
  bool ByStripe() const noexcept { return box_.Empty(); }
  // After the last pass: the tables that hold the counts, never none. While no worker has spilled, the workers' own
  // tables (a start may lie in several); else, or when no worker counted, the stripes, the own tables added to them
  // each on a thread of its own.
  std::vector<const StartCounts*> Settle() {
    std::vector<const StartCounts*> tables;
    if (std::none_of(own_.begin(), own_.end(), [](const Own& own) { return own.spilled; })) {
      for (const Own& own : own_) {
        if (own.counts != nullptr) {
          tables.push_back(own.counts.get());
        }
      }
      if (!tables.empty()) {
        return tables;
      }
    }
    QmParallelRuns spilling(static_cast<int32_t>(own_.size()), static_cast<int32_t>(own_.size()));
    spilling.Run([this](int32_t worker, int32_t) {
      Own& own = own_[static_cast<size_t>(worker)];
      Spill(own, static_cast<size_t>(worker));
      for (size_t n = 0; n < kStripes; ++n) {
        CountPending(own, (static_cast<size_t>(worker) * kWorkerSpacing + n) % kStripes);
      }
    });
    for (const Stripe& stripe : stripes_) {
      tables.push_back(stripe.counts.get());
    }
    return tables;
  }

 private:
  struct Stripe {
    std::mutex lock;
    std::unique_ptr<StartCounts> counts;
  };
  static constexpr size_t kWorkerSpacing = 8;
  static constexpr size_t kOwnBytes = size_t{8} << 20;
  static constexpr size_t kPendingCases = 256;

  // A worker's own table, until it is spilled into the stripes; then its cases not yet counted, kPendingCases a
  // stripe, with their keys' hashes.
  struct Own {
    std::unique_ptr<StartCounts> counts;
    bool spilled = false;
    std::vector<StartCounts::Case> pending;
    std::vector<size_t> hashes;
    std::array<size_t, kStripes> filled{};
  };

  // Counts the worker's pending cases of the stripe under its lock.
  void CountPending(Own& own, size_t stripe) {
    const size_t first = stripe * kPendingCases;
    if (own.filled[stripe] != 0) {
      const std::lock_guard<std::mutex> hold(stripes_[stripe].lock);
      stripes_[stripe].counts->CountHashed(std::span(own.pending).subspan(first, own.filled[stripe]),
                                           own.hashes.data() + first);
    }
    own.filled[stripe] = 0;
  }

  // Adds the worker's own table to the stripes, each start under its stripe's lock.
  void Spill(Own& own, size_t worker) {
    own.spilled = true;
    if (own.counts == nullptr) {
      return;
    }
    const StartCounts& counts = *own.counts;
    std::vector<std::vector<size_t>> byStripe(kStripes);
    std::vector<int32_t> whole(stops_);
    for (size_t slot = 0; slot < counts.NumStarts(); ++slot) {
      byStripe[StartCounts::StripeOf(StartCounts::Hash(counts.KeyOf(slot)), kStripeBits)].push_back(slot);
    }
    for (size_t n = 0; n < kStripes; ++n) {
      const size_t s = (worker * kWorkerSpacing + n) % kStripes;
      if (!byStripe[s].empty()) {
        const std::lock_guard<std::mutex> hold(stripes_[s].lock);
        for (const size_t slot : byStripe[s]) {
          counts.Counts(slot, whole.data());
          stripes_[s].counts->Add(counts.KeyOf(slot), whole.data());
        }
      }
    }
    own.counts.reset();
  }

  // The memory of every table, the workers' own included, given back when the counts end.
  QmHugeArena arena_;
  size_t stops_;
  StartBox box_;
  std::vector<Stripe> stripes_;
  std::vector<Own> own_;
};

void SurvCalc::SetupTmpCohortMatrix() try {
  if (numIntervals_ < 1) {
    QmException::Throw("Invalid Number of Survival Intervals", kClassName);
  }
  const auto rows = static_cast<size_t>(GetRowsPerBlock());
  const double blocks = static_cast<double>(numCohortCells_) + numPeriodCells_;
  tmpCohortMatrix_.clear();
  if (static_cast<double>(rows) * blocks * sizeof(CohortIntervalRow) > kLargestBlock) {
    QmException::Throw("The memory required for the foundation survival pages exceeds the maximum.", kClassName);
  }
  try {
    tmpCohortMatrix_.assign(rows * static_cast<size_t>(blocks), CohortIntervalRow{});
    spIntCumExpected_.assign(static_cast<size_t>(spInt_->GetNumSpInts()),
                             std::vector<double>(rows * static_cast<size_t>(blocks), 0.0));
  } catch (const std::bad_alloc&) {
    tmpCohortMatrix_ = {};
    spIntCumExpected_ = {};
    QmException::Throw("The memory required for the foundation survival pages exceeds the maximum.", kClassName);
  }
}
QM_TRAIL("SetupTmpCohortMatrix()", kClassName)

void SurvCalc::StartStripesEnd::operator()(StartStripes* starts) const noexcept {
  delete starts;
}

void SurvCalc::ProcessCaseFiles() try {
  // The counts by start are summed once the last file is counted; a run that ends early leaves none behind.
  struct EndStarts {
    SurvCalc& calc;
    ~EndStarts() { calc.starts_.reset(); }
  } endStarts{*this};
  starts_.reset();
  const int16_t files = recordSource_->GetNumFiles();
  for (int16_t i = 0; i < files && IsRunning(); ++i) {
    QmSet* subset = caseSubsets_[static_cast<size_t>(i)].get();
    if (subset == nullptr) {
      progress_->SetCurrentStep(static_cast<int16_t>(progress_->GetCurrentStep() + (hasMergedVars_ ? 2 : 1)));
      continue;
    }
    recordSource_->OpenFile(i);
    CBFFile& file = *recordSource_->GetFile();
    CheckIndexes(file);
    RunDeadSets(file, *subset);
    ProcessSelectCases(files, i);
  }
  if (starts_ != nullptr && IsRunning()) {
    AddStartSums();
  }
  if (statistic_ == kCrudeProbSurvival && spInt_->GetNumSpInts() > 0 && IsRunning()) {
    AddCrudeSums();
  }
}
QM_TRAIL("ProcessCaseFiles()", kClassName)

// The dead, dead-of-other-causes and unknown-cause records of the file's subset; the subset is the file's selection
// again afterwards.
void SurvCalc::RunDeadSets(QmFile& file, QmSet& subset) try {
  caseSets_.assign(static_cast<size_t>(file.GetNumRecords()) + 1, 0);
  const auto run = [this, &file, &subset](const SurvStmtLine* line, std::unique_ptr<QmSet>& set, uint8_t bit) {
    set.reset();
    if (line == nullptr) {
      return;
    }
    file.GetSystemSet() = subset;
    file.CheckSystemSet();
    ObExecSimpleSearch(file, line->GetStatement(), progress_.get(), line->GetLabel(), nullptr);
    set = file.GetSystemSet().Clone();
    for (int32_t r = set->GetNextInSet(0); r > 0 && r < static_cast<int32_t>(caseSets_.size());
         r = set->GetNextInSet(r)) {
      caseSets_[static_cast<size_t>(r)] |= bit;
    }
  };
  run(deadLine_.get(), deadSet_, kInDeadSet);
  run(deadOtherLine_.get(), deadOtherSet_, kInDeadOtherSet);
  run(unknownCODLine_.get(), unknownCODSet_, kInUnknownCODSet);
  file.GetSystemSet() = subset;
  file.CheckSystemSet();
}
QM_TRAIL("RunDeadSets()", kClassName)

// What one worker keeps: where each value the record pass reads lies in the current batch (a column of the walk, or
// one read straight from the records' bytes into a column of the lane), the calculation variables' cell tables and
// their values of a case that needs its lists of groups, the cases taken and not yet added to the foundation matrix,
// and its counts of exclusions, of invalid values and of cases in no cell.
struct SurvCalc::CaseLane {
  // The slot targets the lane reads, the columns they fill (the case values' places, then those of the calculation
  // variables) and the columns read from the records' bytes.
  std::vector<const int32_t*> targets;
  std::vector<size_t> places;
  std::vector<const int32_t*> columns;
  std::vector<std::vector<int32_t>> read;
  // The field each column of read holds in this batch (none for a value taken from the walk's columns).
  std::vector<std::optional<CBFIntegerField>> fields;
  // Each calculation variable's offset of its one group by value (kNoCell: none or several), from cellStarts[p];
  // whether every variable has such a table (none is merged).
  std::vector<int32_t> cellTables;
  std::vector<size_t> cellStarts;
  bool tableCells = false;
  std::vector<int32_t> cellValues;
  std::vector<const int32_t*> lists;
  std::vector<int32_t> positions;
  std::vector<int32_t> merged;
  std::vector<int32_t> caseCells;
  // The columns of the other expected-rate variables, and each row's part of the rate offset from them.
  std::vector<const int32_t*> otherColumns;
  std::vector<int32_t> bases;
  // The batch's rows' sets, a column of zeros for a value not read, and what the rules made of each row.
  std::vector<uint8_t> sets;
  std::vector<int32_t> zeros;
  std::vector<int32_t> verdicts;
  std::vector<int32_t> ages;
  std::vector<int32_t> ageMonths;
  std::vector<int32_t> ageYears;
  std::vector<int32_t> potentials;
  // Each row's cell where its values each lie in one group (else kNoCell), and the place of its count (-1: the
  // row goes the general way).
  std::vector<int32_t> cells;
  std::vector<int32_t> countPlaces;
  std::vector<DecidedCase> cases;
  // With lane sums: the cases of each block's rows by outcome code (the cases that stop there) and, with the expected
  // rates, each row's place of its start in the box (-1: none), the batch's other cases taken and those put in the
  // order of their stripes of the shared counts by start.
  std::vector<int32_t> counts;
  std::vector<int32_t> startPlaces;
  std::vector<StartCounts::Case> taken;
  std::array<int32_t, kOtherNoTimeOrInvalidAge + 1> exclusions{};
  int32_t invalid = 0;
  int32_t withoutCell = 0;
};

struct SurvCalc::CaseState {
  int32_t* values;
  bool censoredAtCutoff = false;
  std::array<int32_t, kOtherNoTimeOrInvalidAge + 1> exclusions{};
};

SurvCalc::CaseFields SurvCalc::CaseFields::Load(const int32_t* values) noexcept {
  return {values[kVital],
          values[kBeginMonth],
          values[kBeginYear],
          values[kEndMonth],
          values[kEndYear],
          values[kAge],
          values[kAgeCalcMonth],
          values[kAgeCalcYear],
          values[kSurvivalYears],
          values[kSurvivalMonths],
          0,
          false};
}

void SurvCalc::CaseFields::Store(int32_t* values) const noexcept {
  values[kVital] = code;
  values[kBeginMonth] = beginMonth;
  values[kBeginYear] = beginYear;
  values[kEndMonth] = endMonth;
  values[kEndYear] = endYear;
  values[kAge] = age;
  values[kAgeCalcMonth] = ageMonth;
  values[kAgeCalcYear] = ageYear;
  values[kSurvivalYears] = years;
  values[kSurvivalMonths] = months;
}

SurvCalc::CaseRules SurvCalc::Rules() const noexcept {
  return {statistic_,
          cutoffYear_,
          cutoffMonth_,
          lostYear_,
          lostMonth_,
          monthsPerInterval_,
          numIntervals_,
          expRates_ != nullptr ? expRates_->GetMaxAge() : 0,
          deadOtherSet_ != nullptr,
          censorUnknownCause_,
          excludeUnknownCause_,
          separateAgeDate_,
          UsesExpectedRates()};
}

void SurvCalc::ProcessSelectCases(int16_t fileCount, int16_t fileIndex) try {
  std::string text =
      "Processing selected cases (file " + std::to_string(fileIndex + 1) + " of " + std::to_string(fileCount) + ")";
  const bool listing = IsCaseListingRun();
  if (listing) {
    QmString total;
    text += "\r\nNumber of Records: " + std::string(FormatThousandSep(totalSelected_, total));
  }
  UpdateProgress(text.c_str(), 0);
  QmFile& file = *recordSource_->GetFile();
  const int16_t n = CellVarCount();
  CreateFormatSets(text.c_str(), n, file);
  if (!listing) {
    RunCasePass(text);
    FreeMergedVarSets(n);
    UpdateProgress(text.c_str(), 100);
    progress_->AdvanceStep();
    return;
  }
  const int32_t selected = file.GetRecordsInSelection();
  const auto step = std::max(static_cast<int32_t>(std::ceil(selected * 0.04)), 1);
  int32_t count = 0;
  int32_t untilReport = step;
  // A case listing copies every registered field into its record, so its records are delivered whole.
  ForEachSelectedRecord([&](int32_t record) {
    ++count;
    if (--untilReport == 0) {
      untilReport = step;
      UpdateProgress(text.c_str(), static_cast<int16_t>(static_cast<int64_t>(count) * 100 / selected));
    }
    if (hasMergedVars_) {
      SetMergedVarOffsets(record, n);
    }
    caseListTable_->PutFields();
    WriteMergedFields(record);
    CaseState state{caseValues_.data()};
    int16_t stop = 0;
    const bool taken = DecideCase(state, record, stop);
    AddExclusions(state);
    if (taken) {
      AddCase(Decided(caseValues_.data(), stop));
      WriteCaseListRecord(stop);
    }
  });
  FreeMergedVarSets(n);
  UpdateProgress(text.c_str(), 100);
  progress_->AdvanceStep();
}
QM_TRAIL("ProcessSelectCases(short nFiles, short nFile)", kClassName)

void SurvCalc::RunCasePass(const std::string& text) try {
  const int32_t workers = GetWorkerCount();
  const bool laneSums = !IsHakulinen() && spInt_->GetNumSpInts() == 0 && LaneCountsFit();
  const int64_t total = std::max(recordSource_->GetFile()->GetRecordsInSelection(), 1);
  const int64_t every = std::max<int64_t>(1, (total * 4 + 99) / 100);
  std::vector<std::unique_ptr<CaseLane>> lanes(static_cast<size_t>(std::max(workers, 1)));
  std::optional<StartBox> box;
  StartStripes* starts = nullptr;
  if (laneSums && UsesExpectedRates()) {
    box.emplace(numCohortCells_, *expRates_, monthsPerInterval_ == 12);
    if (starts_ == nullptr) {
      starts_.reset(new StartStripes(static_cast<size_t>(numIntervals_), workers, *box));
    }
    starts = starts_.get();
  }
  const auto makeLane = [this, laneSums] {
    auto lane = std::make_unique<CaseLane>();
    PrepareLane(*lane);
    if (laneSums) {
      lane->counts.assign(static_cast<size_t>(CountPlace(numCohortCells_, 0, 0, GetRowsPerBlock())), 0);
    }
    return lane;
  };
  std::optional<CaseOrder> order;
  if (!laneSums) {
    order.emplace(*this, workers);
  }
  const auto work = [&](TCalcWalk& walk, int32_t worker) {
    std::unique_ptr<CaseLane>& own = lanes[static_cast<size_t>(worker)];
    if (own == nullptr) {
      own = makeLane();
    }
    CaseLane& lane = *own;
    if (!laneSums) {
      const auto keep = [&lane](const DecidedCase& c) { lane.cases.push_back(c); };
      try {
        for (int32_t count; (count = walk.Read()) > 0;) {
          ReadLaneColumns(lane, walk, count);
          lane.cases.clear();
          DecideLaneCases(lane, walk, count, keep);
          if (!order->Put(worker, walk.GetRun(), lane.cases)) {
            return;
          }
        }
        order->EndRun(worker, walk.GetRun());
      } catch (...) {
        order->Stop();
        throw;
      }
      return;
    }
    const auto at = static_cast<size_t>(worker);
    for (int32_t batch; (batch = walk.Read()) > 0;) {
      ReadLaneColumns(lane, walk, batch);
      const bool placed = starts != nullptr && starts->Placed(at);
      const size_t taken = CountLaneCases(lane, walk, batch, box ? &*box : nullptr, placed);
      if (starts != nullptr) {
        starts->Count(at, std::span(lane.startPlaces).first(placed ? static_cast<size_t>(batch) : 0),
                      lane.verdicts.data(), std::span(lane.taken).first(taken));
      }
    }
  };
  int64_t reported = 0;
  const auto progress = [&](int64_t records) {
    if (records / every != reported / every) {
      UpdateProgress(text.c_str(), static_cast<int16_t>(std::min<int64_t>(records * 100 / total, 100)));
    }
    reported = records;
  };
  // The cases in record order are walked in short runs, so that a worker is never far ahead of the order.
  const bool completed =
      WalkSelectedRecords(0, workers, work, progress, order && workers > 1 ? CaseOrder::kRunRecords : 0);
  for (const std::unique_ptr<CaseLane>& lane : lanes) {
    if (lane == nullptr) {
      continue;
    }
    invalidRecords_ += lane->invalid;
    recordsWithoutCell_ += lane->withoutCell;
    for (size_t k = 0; k < lane->exclusions.size(); ++k) {
      if (lane->exclusions[k] != 0) {
        stmts_->IncrExclusion(static_cast<int32_t>(k), lane->exclusions[k]);
      }
    }
  }
  if (order && completed) {
    order->Finish();
  }
  if (laneSums && IsRunning()) {
    AddLaneSums(lanes);
  }
}
QM_TRAIL("RunCasePass()", kClassName)

// The values a lane reads: the begin and end dates always; the age with the expected rates or a separate
// age-calculation date, that date's month and year with the latter; the other expected-rate variables with the
// expected rates; the calculation variables that are not merged. The vital status field is not read: a case's
// outcome comes from the file's sets.
void SurvCalc::PrepareLane(CaseLane& lane) const {
  const size_t valueCount = caseValues_.size();
  const auto want = [&lane](const int32_t* target, size_t place) {
    lane.targets.push_back(target);
    lane.places.push_back(place);
  };
  for (const size_t i : {kBeginMonth, kBeginYear, kEndMonth, kEndYear}) {
    want(&caseValues_[i], i);
  }
  if (UsesExpectedRates() || separateAgeDate_) {
    want(&caseValues_[kAge], kAge);
  }
  if (separateAgeDate_) {
    want(&caseValues_[kAgeCalcMonth], kAgeCalcMonth);
    want(&caseValues_[kAgeCalcYear], kAgeCalcYear);
  }
  if (UsesExpectedRates()) {
    const size_t others = static_cast<size_t>(kFirstOtherValue) + static_cast<size_t>(GetNumOtherExpRateVars());
    for (size_t i = static_cast<size_t>(kFirstOtherValue); i < others; ++i) {
      want(&caseValues_[i], i);
    }
    lane.otherColumns.assign(static_cast<size_t>(GetNumOtherExpRateVars()), nullptr);
  }
  const int16_t n = CellVarCount();
  size_t merged = 0;
  lane.tableCells = true;
  for (int16_t p = 0; p < n; ++p) {
    const TCalcVar& var = *vars_[static_cast<size_t>(p)];
    lane.cellStarts.push_back(lane.cellTables.size());
    if (var.IsMerged()) {
      merged += static_cast<size_t>(var.GetGroupCount()) + 1;
      lane.tableCells = false;
      continue;
    }
    want(&currentValues_[static_cast<size_t>(p)], valueCount + static_cast<size_t>(p));
    const auto length = static_cast<size_t>(var.GetRowLength());
    for (int32_t row = 0; row < var.GetRowCount(); ++row) {
      const int32_t* list = var.GetRowData() + static_cast<size_t>(row) * length;
      lane.cellTables.push_back(list[0] != -1 && length > 1 && list[1] == -1 ? list[0] : kNoCell);
    }
  }
  lane.cellStarts.push_back(lane.cellTables.size());
  lane.columns.assign(valueCount + static_cast<size_t>(n), nullptr);
  lane.read.resize(lane.targets.size());
  lane.fields.resize(lane.targets.size());
  lane.cellValues.assign(static_cast<size_t>(n), 0);
  lane.lists.assign(static_cast<size_t>(n), nullptr);
  lane.positions.assign(static_cast<size_t>(n), 0);
  lane.merged.assign(merged, 0);
}

void SurvCalc::ReadLaneColumns(CaseLane& lane, TCalcWalk& walk, int32_t count) const try {
  const TObBatchWalk& records = walk.GetRecords();
  const uint8_t* bytes = records.GetRecords();
  const auto length = static_cast<size_t>(records.GetRecordLength());
  for (size_t k = 0; k < lane.targets.size(); ++k) {
    const int32_t*& place = lane.columns[lane.places[k]];
    CBFIntegerField field{};
    if (bytes != nullptr && records.GetField(lane.targets[k], field)) {
      // A field another value reads (a calculation variable that is also an expected-rate variable) is read once.
      const auto same = std::find_if(lane.fields.begin(), lane.fields.begin() + static_cast<std::ptrdiff_t>(k),
                                     [&field](const std::optional<CBFIntegerField>& read) { return read == field; });
      lane.fields[k] = field;
      if (same != lane.fields.begin() + static_cast<std::ptrdiff_t>(k)) {
        place = lane.read[static_cast<size_t>(same - lane.fields.begin())].data();
        continue;
      }
      std::vector<int32_t>& column = lane.read[k];
      column.resize(static_cast<size_t>(count));
      if (field.kind == CBFIntegerField::Kind::kBits) {
        ReadBitColumn(count, bytes, length, field, column.data());
      } else {
        CBFReadIntegerColumn(field, bytes, length, count, column.data());
      }
      place = column.data();
      continue;
    }
    lane.fields[k].reset();
    place = walk.GetColumn(lane.targets[k]);
    if (place == nullptr) {
      QmException::Throw("A field of the survival record pass has no values in the batch", kClassName);
    }
  }
}
QM_TRAIL("ReadLaneColumns()", kClassName)

void SurvCalc::DecideLaneRows(CaseLane& lane, TCalcWalk& walk, int32_t count, bool ages) const {
  const auto rows = static_cast<size_t>(count);
  // The record numbers rise: a batch whose last is its first + count - 1 holds one run of records, whose sets lie
  // together.
  const int32_t first = walk.GetRecordNumber(0);
  const uint8_t* sets = caseSets_.data() + first;
  if (walk.GetRecordNumber(count - 1) - first != count - 1 || static_cast<size_t>(first) + rows > caseSets_.size()) {
    lane.sets.resize(rows);
    for (size_t r = 0; r < rows; ++r) {
      lane.sets[r] = SetsOf(walk.GetRecordNumber(static_cast<int32_t>(r)));
    }
    sets = lane.sets.data();
  }
  if (lane.zeros.size() < rows) {
    lane.zeros.resize(rows);
  }
  for (std::vector<int32_t>* column :
       {&lane.verdicts, &lane.ages, &lane.ageMonths, &lane.ageYears, &lane.potentials, &lane.cells}) {
    column->resize(rows);
  }
  const auto column = [&lane](size_t i) { return lane.columns[i]; };
  const auto orZeros = [&lane](const int32_t* values) { return values != nullptr ? values : lane.zeros.data(); };
  DecideRows(Rules(), count,
             {sets, column(kBeginMonth), column(kBeginYear), column(kEndMonth), column(kEndYear), orZeros(column(kAge)),
              orZeros(column(kAgeCalcMonth)), orZeros(column(kAgeCalcYear))},
             ages ? RowVerdicts{lane.verdicts.data(), lane.ages.data(), lane.ageMonths.data(), lane.ageYears.data(),
                                lane.potentials.data()}
                  : RowVerdicts{lane.verdicts.data(), nullptr, nullptr, nullptr, nullptr});
  if (ages && !lane.otherColumns.empty()) {
    for (size_t k = 0; k < lane.otherColumns.size(); ++k) {
      lane.otherColumns[k] = column(static_cast<size_t>(kFirstOtherValue) + k);
    }
    lane.bases.resize(rows);
    expRates_->GetBaseOffsets(count, lane.otherColumns.data(), lane.bases.data());
  }
  int32_t* const cells = lane.cells.data();
  std::fill_n(cells, rows, lane.tableCells ? 0 : kNoCell);
  if (!lane.tableCells) {
    return;
  }
  const int32_t* const* const cellColumns = lane.columns.data() + caseValues_.size();
  for (size_t p = 0; p + 1 < lane.cellStarts.size(); ++p) {
    AddCellOffsets(count, cellColumns[p], lane.cellTables.data() + lane.cellStarts[p],
                   static_cast<uint32_t>(lane.cellStarts[p + 1] - lane.cellStarts[p]), cells);
  }
}

// The batch's cases: the rules over the lane's columns, then one case after another its cell (or its cells from its
// lists of groups) and where its expected survival starts.
template <class Take>
void SurvCalc::DecideLaneCases(CaseLane& lane, TCalcWalk& walk, int32_t count, Take&& take) const {
  DecideLaneRows(lane, walk, count, true);
  for (size_t r = 0; r < static_cast<size_t>(count); ++r) {
    TakeLaneRow(lane, walk, r, take);
  }
}

template <class Take>
void SurvCalc::TakeLaneRow(CaseLane& lane, TCalcWalk& walk, size_t r, Take&& take) const {
  const int32_t verdict = lane.verdicts[r];
  if (verdict < 0) {
    ++lane.exclusions[static_cast<size_t>(-verdict)];
    return;
  }
  const int32_t cell = lane.cells[r];
  const auto row = static_cast<int32_t>(r);
  if (cell == kNoCell && !FindLaneCaseCells(lane, row, walk.GetRecordNumber(row))) {
    ++lane.withoutCell;
    return;
  }
  constexpr int32_t kOutcomes = (1 << kOutcomeBits) - 1;
  DecidedCase c{cell,
                lane.otherColumns.empty() ? 0 : lane.bases[r],
                lane.ages[r],
                lane.ageMonths[r],
                lane.ageYears[r],
                lane.potentials[r],
                static_cast<int16_t>(verdict >> kOutcomeBits),
                static_cast<int16_t>(verdict & kOutcomes)};
  if (cell != kNoCell) {
    take(c);
    return;
  }
  for (const int32_t caseCell : lane.caseCells) {
    c.cell = caseCell;
    take(c);
  }
}

// Each case of the batch counts one at its block's stop row under its outcome (the cases entering are their block's
// sum) and, with the expected rates, is taken with its start and stop interval: the counts' places of the rows with
// one cell, and with placed those of their starts in the box, are worked out in loops of their own, so that the loop
// that counts does little more than add; the other rows go the general way.
size_t SurvCalc::CountLaneCases(CaseLane& lane, TCalcWalk& walk, int32_t count, const StartBox* starts,
                                bool placed) const {
  DecideLaneRows(lane, walk, count, starts != nullptr);
  const auto rows = static_cast<size_t>(count);
  lane.countPlaces.resize(rows);
  const int32_t blockRows = GetRowsPerBlock();
  FindCountPlaces(count, lane.verdicts.data(), lane.cells.data(), blockRows, lane.countPlaces.data());
  const int32_t* const places = lane.countPlaces.data();
  int32_t* const counts = lane.counts.data();
  if (starts == nullptr) {
    const auto add = [counts, blockRows](const DecidedCase& c) {
      ++counts[CountPlace(c.cell, c.stop, c.outcome, blockRows)];
    };
    for (size_t r = 0; r < rows; ++r) {
      const int32_t place = places[r];
      if (place >= 0) [[likely]] {
        ++counts[place];
      } else {
        TakeLaneRow(lane, walk, r, add);
      }
    }
    return 0;
  }
  const StartBox& box = *starts;
  if (lane.taken.size() < rows) {
    lane.taken.resize(rows);
  }
  // A row of one cell takes one start; a row of several cells may take more.
  size_t taken = 0;
  const auto put = [&](int32_t cell, int32_t base, int32_t age, int32_t ageMonth, int32_t ageYear, int32_t stop) {
    if (taken == lane.taken.size()) [[unlikely]] {
      lane.taken.resize(2 * taken);
    }
    lane.taken[taken++] = {{cell, base, box.Age(age), box.Time(ageYear, ageMonth)}, stop};
  };
  const auto add = [&](const DecidedCase& c) {
    ++counts[CountPlace(c.cell, c.stop, c.outcome, blockRows)];
    put(c.cell, c.base, c.age, c.ageMonth, c.ageYear, c.stop);
  };
  const int32_t* const verdicts = lane.verdicts.data();
  const int32_t* const cells = lane.cells.data();
  const int32_t* const bases = lane.otherColumns.empty() ? lane.zeros.data() : lane.bases.data();
  const int32_t* const ages = lane.ages.data();
  const int32_t* const ageMonths = lane.ageMonths.data();
  const int32_t* const ageYears = lane.ageYears.data();
  lane.startPlaces.resize(rows);
  int32_t* const startPlaces = lane.startPlaces.data();
  if (placed) {
    FindStartPlaces(count, {places, cells, bases, ages, ageMonths, ageYears}, box, startPlaces);
  } else {
    std::fill_n(startPlaces, rows, -1);
  }
  for (size_t r = 0; r < rows; ++r) {
    const int32_t place = places[r];
    if (place >= 0) [[likely]] {
      ++counts[place];
      if (startPlaces[r] < 0) {
        put(cells[r], bases[r], ages[r], ageMonths[r], ageYears[r], verdicts[r] >> kOutcomeBits);
      }
    } else {
      TakeLaneRow(lane, walk, r, add);
    }
  }
  return taken;
}

bool SurvCalc::FindLaneCaseCells(CaseLane& lane, int32_t row, int32_t record) const {
  const int16_t n = CellVarCount();
  const size_t first = caseValues_.size();
  for (size_t p = 0; p < static_cast<size_t>(n); ++p) {
    const int32_t* values = lane.columns[first + p];
    lane.cellValues[p] = values != nullptr ? values[row] : 0;
  }
  const int32_t* cellValues = lane.cellValues.data();
  lane.caseCells.clear();
  if (!FindGroupLists(
          n, record, [cellValues](int16_t i) { return cellValues[i]; }, lane.lists.data(), lane.positions.data(),
          lane.merged.data(), lane.invalid)) {
    return false;
  }
  VisitGroupLists(lane.lists.data(), lane.positions.data(), n,
                  [&lane](int32_t cell) { lane.caseCells.push_back(cell); });
  return true;
}

void SurvCalc::AddExclusions(const CaseState& state) {
  for (size_t k = 0; k < state.exclusions.size(); ++k) {
    if (state.exclusions[k] != 0) {
      stmts_->IncrExclusion(static_cast<int32_t>(k), state.exclusions[k]);
    }
  }
}

SurvCalc::DecidedCase SurvCalc::Decided(const int32_t* values, int16_t stopInterval) const noexcept {
  return {0,
          UsesExpectedRates() ? expRates_->GetBaseOffset(values, kFirstOtherValue) : 0,
          values[kAge],
          values[kAgeCalcMonth],
          values[kAgeCalcYear],
          PotentialFollowUp(values),
          stopInterval,
          static_cast<int16_t>(values[kVital])};
}

inline uint8_t SurvCalc::SetsOf(int32_t record) const noexcept {
  return static_cast<size_t>(record) < caseSets_.size() ? caseSets_[static_cast<size_t>(record)] : uint8_t{0};
}

bool SurvCalc::DecideCase(CaseState& state, int32_t record, int16_t& stopInterval) const {
  CaseFields f = CaseFields::Load(state.values);
  int32_t stop = 0;
  const int32_t excluded = Rules().Decide(f, SetsOf(record), stop);
  stopInterval = static_cast<int16_t>(stop);
  return Keep(state, f, excluded);
}

bool SurvCalc::CalculateSurvival() {
  CaseState state{caseValues_.data()};
  const bool taken = CalculateSurvival(state, 0);
  censoredAtCutoff_ = state.censoredAtCutoff;
  AddExclusions(state);
  return taken;
}

bool SurvCalc::CalculateSurvival(CaseState& state, int32_t record) const {
  CaseFields f = CaseFields::Load(state.values);
  const CaseRules rules = Rules();
  return Keep(state, f, rules.CheckSurvivalTime(f, SetsOf(record), rules.CheckDates(f)));
}

bool SurvCalc::RecodeDates() {
  CaseState state{caseValues_.data()};
  const bool valid = RecodeDates(state);
  censoredAtCutoff_ = state.censoredAtCutoff;
  AddExclusions(state);
  return valid;
}

bool SurvCalc::RecodeDates(CaseState& state) const {
  CaseFields f = CaseFields::Load(state.values);
  return Keep(state, f, Rules().CheckDates(f));
}

bool SurvCalc::Keep(CaseState& state, const CaseFields& f, int32_t excluded) {
  f.Store(state.values);
  state.censoredAtCutoff = f.censoredAtCutoff;
  if (excluded != kTaken) {
    ++state.exclusions[static_cast<size_t>(excluded)];
    return false;
  }
  return true;
}

int32_t SurvCalc::PotentialFollowUp(const int32_t* values) const noexcept {
  return Rules().PotentialFollowUp(values[kBeginYear], values[kBeginMonth]);
}

bool SurvCalc::LaneCountsFit() const noexcept {
  constexpr double kMostLaneCounts = 1 << 22;
  return static_cast<double>(numCohortCells_) * GetRowsPerBlock() * 5 <= kMostLaneCounts;
}

// The Ederer II sums of the counted starts, on the workers. The n cases of a start add n x the cumulative expected
// survival to exp[1] of every interval, and the cases followed into interval k add their number x m to its exp[0].
//
// The tables' starts are merged in key order (a start may lie in several tables: the workers' own tables, when the
// pass leaves the counts in them; its counts are then added, whole numbers); without a box, in the order of their
// stripes, then keys, which the stripes give without a merge. The merged starts are cut into parts of kPartStarts; a
// worker forms the terms of a part's starts and sums them by cell (a part's starts lie in few cells, the keys leading
// with the cell), and the parts' sums go into the foundation rows in part order. The parts are cut
// by the number of starts alone, so no sum depends on the order of the records or the number of workers; and a
// start's terms are summed on the thread that formed them, while they lie in its cache.
class SurvCalc::StartSums {
 public:
  StartSums(SurvCalc& calc, std::vector<const StartCounts*> tables, bool byStripe)
      : calc_(calc),
        workers_(static_cast<size_t>(calc.GetWorkerCount())),
        intervals_(static_cast<size_t>(calc.numIntervals_)),
        tables_(std::move(tables)),
        byStripe_(byStripe),
        keys_(QmArenaAllocator<StartCounts::Key>(arena_)),
        first_(QmArenaAllocator<uint32_t>(arena_)),
        places_(QmArenaAllocator<Start>(arena_)) {}

  void Add() {
    Merge();
    const size_t parts = (keys_.size() + kPartStarts - 1) / kPartStarts;
    std::vector<std::vector<CellSums>> sums(parts);
    QmParallelRuns summing(static_cast<int32_t>(parts), static_cast<int32_t>(workers_));
    summing.Run([this, &sums](int32_t part, int32_t) {
      const size_t from = static_cast<size_t>(part) * kPartStarts;
      if (calc_.IsRunning()) {
        sums[static_cast<size_t>(part)] = SumPart(from, std::min(from + kPartStarts, keys_.size()));
      }
    });
    const auto rows = static_cast<size_t>(calc_.GetRowsPerBlock());
    for (const std::vector<CellSums>& part : sums) {
      for (const CellSums& cell : part) {
        CohortIntervalRow* row =
            &calc_.tmpCohortMatrix_[static_cast<size_t>(calc_.numPeriodCells_ + cell.cell) * rows + 1];
        for (size_t k = 0; k < intervals_; ++k) {
          row[k].exp[1] += cell.terms[2 * k];
          row[k].exp[0] += cell.terms[2 * k + 1];
        }
      }
    }
  }

 private:
  // The starts of a part.
  static constexpr size_t kPartStarts = 1024;
  // The parts of the merge per worker.
  static constexpr size_t kMergeParts = 4;

  // A part's sums of one cell: each interval's exp[1] and exp[0] terms.
  struct CellSums {
    int32_t cell;
    std::vector<double> terms;
  };

  // A merged start's table and its place there.
  struct Start {
    uint32_t table;
    uint32_t slot;
  };
  // The merged starts of a part of the merge: their keys, and each one's places (from places[first[i]] on).
  struct Merged {
    std::vector<StartCounts::Key> keys;
    std::vector<uint32_t> first;
    std::vector<Start> places;
  };

  // Each table's starts in key order (a table a run), merged: a start that lies in several tables (the workers' own)
  // becomes one merged start with a place in each. The merge is cut into parts at keys of the longest table, so that
  // the places of one key fall in one part; each part merges its keys of every table on a thread of its own, and the
  // parts are joined in order, so the merged order is the same whatever the parts.
  void Merge() {
    if (byStripe_) {
      MergeByStripe();
      return;
    }
    if (!tables_.front()->Box().Empty()) {
      MergeByPlace();
      return;
    }
    std::vector<QmArenaVector<StartCounts::Placed>> sorted(
        tables_.size(), QmArenaVector<StartCounts::Placed>(QmArenaAllocator<StartCounts::Placed>(arena_)));
    QmParallelRuns sorting(static_cast<int32_t>(tables_.size()), static_cast<int32_t>(workers_));
    sorting.Run([this, &sorted](int32_t table, int32_t) {
      sorted[static_cast<size_t>(table)] = tables_[static_cast<size_t>(table)]->Sorted(arena_, 0);
    });
    const auto bySize = [](const auto& a, const auto& b) { return a.size() < b.size(); };
    const QmArenaVector<StartCounts::Placed>& longest = *std::max_element(sorted.begin(), sorted.end(), bySize);
    const size_t parts = std::max<size_t>(1, std::min(longest.size(), workers_ * kMergeParts));
    // bounds[p * tables + t]: where part p begins in table t.
    const size_t tables = sorted.size();
    std::vector<size_t> bounds((parts + 1) * tables);
    for (size_t p = 0; p <= parts; ++p) {
      for (size_t t = 0; t < tables; ++t) {
        size_t& bound = bounds[p * tables + t];
        if (p == parts) {
          bound = sorted[t].size();
        } else if (p > 0) {
          const StartCounts::Key& cut = longest[p * longest.size() / parts].key;
          bound = static_cast<size_t>(std::lower_bound(sorted[t].begin(), sorted[t].end(), cut,
                                                       [](const StartCounts::Placed& placed,
                                                          const StartCounts::Key& key) { return placed.key < key; }) -
                                      sorted[t].begin());
        }
      }
    }
    std::vector<Merged> merged(parts);
    QmParallelRuns merging(static_cast<int32_t>(parts), static_cast<int32_t>(workers_));
    merging.Run([&](int32_t part, int32_t) {
      const auto p = static_cast<size_t>(part);
      std::vector<size_t> at(bounds.begin() + static_cast<ptrdiff_t>(p * tables),
                             bounds.begin() + static_cast<ptrdiff_t>((p + 1) * tables));
      const size_t* const ends = bounds.data() + (p + 1) * tables;
      const auto later = [&sorted, &at](size_t a, size_t b) { return sorted[b][at[b]].key < sorted[a][at[a]].key; };
      std::priority_queue<size_t, std::vector<size_t>, decltype(later)> heads(later);
      for (size_t t = 0; t < tables; ++t) {
        if (at[t] < ends[t]) {
          heads.push(t);
        }
      }
      Merged& out = merged[p];
      while (!heads.empty()) {
        const size_t t = heads.top();
        heads.pop();
        const StartCounts::Placed& placed = sorted[t][at[t]++];
        Put(out, placed.key, {static_cast<uint32_t>(t), static_cast<uint32_t>(placed.slot)});
        if (at[t] < ends[t]) {
          heads.push(t);
        }
      }
    });
    Join(merged);
  }

  // The starts of tables that hold one stripe each, in stripe order (or all of them, one table): each table's in the
  // order of their stripes and keys, sorted on a thread of its own, one table after another.
  void MergeByStripe() {
    std::vector<Merged> merged(tables_.size());
    QmParallelRuns sorting(static_cast<int32_t>(tables_.size()), static_cast<int32_t>(workers_));
    sorting.Run([this, &merged](int32_t table, int32_t) {
      const auto t = static_cast<size_t>(table);
      for (const StartCounts::Placed& placed : tables_[t]->Sorted(arena_, StartStripes::kStripeBits)) {
        Put(merged[t], placed.key, {static_cast<uint32_t>(t), static_cast<uint32_t>(placed.slot)});
      }
    });
    Join(merged);
  }

  // The tables' starts merged when they share a box: the place order of the box is the key order, so each part of the
  // box is read in order, each place that holds a start in any table (their bits of seen places joined) in every
  // table; the starts outside the box are sorted apart and merged in.
  void MergeByPlace() {
    const StartBox& box = tables_.front()->Box();
    const size_t parts = workers_ * kMergeParts;
    // The words of seen places, joined over the tables, and where each part begins among them: the parts hold about
    // as many places that hold a start each.
    const size_t words = StartCounts::SeenWords(box.Size());
    std::vector<uint64_t> seen(words, 0);
    size_t places = 0;
    for (size_t word = 0; word < words; ++word) {
      for (const StartCounts* table : tables_) {
        seen[word] |= table->Seen()[word];
      }
      places += static_cast<size_t>(std::popcount(seen[word]));
    }
    std::vector<size_t> cuts(parts + 1, words);
    cuts[0] = 0;
    for (size_t word = 0, part = 1, passed = 0; word < words && part < parts; ++word) {
      passed += static_cast<size_t>(std::popcount(seen[word]));
      for (; part < parts && passed * parts >= places * part; ++part) {
        cuts[part] = word + 1;
      }
    }
    std::vector<Merged> merged(parts + 1);
    QmParallelRuns reading(static_cast<int32_t>(parts + 1), static_cast<int32_t>(workers_));
    reading.Run([&](int32_t part, int32_t) {
      Merged& out = merged[static_cast<size_t>(part)];
      if (static_cast<size_t>(part) == parts) {
        std::vector<std::pair<StartCounts::Key, Start>> outside;
        for (size_t t = 0; t < tables_.size(); ++t) {
          tables_[t]->ForEachOutside([&](const StartCounts::Key& key, int32_t slot) {
            outside.push_back({key, {static_cast<uint32_t>(t), static_cast<uint32_t>(slot)}});
          });
        }
        std::sort(outside.begin(), outside.end(), [](const auto& a, const auto& b) {
          return a.first < b.first || (a.first == b.first && a.second.table < b.second.table);
        });
        for (const auto& [key, place] : outside) {
          Put(out, key, place);
        }
        return;
      }
      for (size_t word = cuts[static_cast<size_t>(part)]; word < cuts[static_cast<size_t>(part) + 1]; ++word) {
        for (uint64_t bits = seen[word]; bits != 0; bits &= bits - 1) {
          const size_t p = 64 * word + static_cast<size_t>(std::countr_zero(bits));
          const std::array<int32_t, 4> start = box.StartAt(static_cast<int32_t>(p));
          const StartCounts::Key key{start[0], start[1], start[2], start[3]};
          for (size_t t = 0; t < tables_.size(); ++t) {
            if (const int32_t entry = tables_[t]->Direct()[p]; entry != 0) {
              Put(out, key, {static_cast<uint32_t>(t), static_cast<uint32_t>(entry - 1)});
            }
          }
        }
      }
    });
    Merged& outside = merged.back();
    if (outside.keys.empty()) {
      merged.pop_back();
      Join(merged);
      return;
    }
    // Every part of the box in order, then the starts outside it put among them by key.
    Merged inside;
    for (size_t p = 0; p < parts; ++p) {
      for (size_t i = 0; i < merged[p].keys.size(); ++i) {
        PutAll(inside, merged[p], i);
      }
    }
    Merged both;
    size_t a = 0;
    size_t b = 0;
    while (a < inside.keys.size() || b < outside.keys.size()) {
      if (b == outside.keys.size() || (a < inside.keys.size() && inside.keys[a] < outside.keys[b])) {
        PutAll(both, inside, a++);
      } else {
        PutAll(both, outside, b++);
      }
    }
    Join({both});
  }

  // Adds a place of key to the merged starts (a new start unless key is the last one's).
  static void Put(Merged& out, const StartCounts::Key& key, Start place) {
    if (out.keys.empty() || out.keys.back() != key) {
      out.keys.push_back(key);
      out.first.push_back(static_cast<uint32_t>(out.places.size()));
    }
    out.places.push_back(place);
  }
  // Adds merged start i of from, with all its places, to out.
  static void PutAll(Merged& out, const Merged& from, size_t i) {
    const uint32_t end = i + 1 < from.first.size() ? from.first[i + 1] : static_cast<uint32_t>(from.places.size());
    for (uint32_t at = from.first[i]; at < end; ++at) {
      Put(out, from.keys[i], from.places[at]);
    }
  }
  // The parts' merged starts, one after another, as the starts of the sums.
  void Join(const std::vector<Merged>& merged) {
    size_t starts = 0;
    size_t places = 0;
    for (const Merged& part : merged) {
      starts += part.keys.size();
      places += part.places.size();
    }
    keys_.reserve(starts);
    first_.reserve(starts + 1);
    places_.reserve(places);
    for (const Merged& part : merged) {
      const auto before = static_cast<uint32_t>(places_.size());
      keys_.insert(keys_.end(), part.keys.begin(), part.keys.end());
      for (const uint32_t first : part.first) {
        first_.push_back(before + first);
      }
      places_.insert(places_.end(), part.places.begin(), part.places.end());
    }
    first_.push_back(static_cast<uint32_t>(places_.size()));
  }

  // Asks for the counts of merged start i ahead of their reading.
  [[gnu::always_inline]] void Prefetch(size_t i) const noexcept {
    for (uint32_t at = first_[i]; at < first_[i + 1]; ++at) {
      tables_[places_[at].table]->Prefetch(places_[at].slot);
    }
  }
  // The counts of merged start i by stop, added over its places (more: room for a place's counts).
  void Counts(size_t i, int32_t* stops, std::vector<int32_t>& more) const {
    const Start& first = places_[first_[i]];
    tables_[first.table]->Counts(first.slot, stops);
    for (uint32_t at = first_[i] + 1; at < first_[i + 1]; ++at) {
      tables_[places_[at].table]->Counts(places_[at].slot, more.data());
      for (size_t k = 0; k < intervals_; ++k) {
        stops[k] += more[k];
      }
    }
  }

  // The sums of starts [from, to), by cell: a start's n x the cumulative product into exp[1] of each interval, and the
  // cases followed into an interval x its m into its exp[0].
  std::vector<CellSums> SumPart(size_t from, size_t to) const {
    constexpr size_t kAhead = 4;
    for (size_t i = from; i < std::min(to, from + kAhead); ++i) {
      Prefetch(i);
    }
    std::vector<double> m(intervals_);
    std::vector<double> product(intervals_);
    std::vector<int32_t> stops(intervals_);
    std::vector<int32_t> more(intervals_);
    std::vector<CellSums> sums;
    for (size_t i = from; i < to; ++i) {
      // The counts of the starts kAhead on lie elsewhere in the tables: they are asked for now, and arrive while the
      // terms of the starts before them are formed.
      if (i + kAhead < to) {
        Prefetch(i + kAhead);
      }
      Counts(i, stops.data(), more);
      const StartCounts::Key& key = keys_[i];
      calc_.StartTermsOf(key.base, key.age, key.time, intervals_, m.data(), product.data());
      if (sums.empty() || sums.back().cell != key.cell) {
        sums.push_back({key.cell, std::vector<double>(2 * intervals_, 0.0)});
      }
      double* const terms = sums.back().terms.data();
      int64_t cases = 0;
      for (size_t k = 0; k < intervals_; ++k) {
        cases += stops[k];
      }
      int64_t followed = cases;
      for (size_t k = 0; k < intervals_; ++k) {
        terms[2 * k] += static_cast<double>(cases) * product[k];
        if (followed != 0) {
          terms[2 * k + 1] += static_cast<double>(followed) * m[k];
        }
        followed -= stops[k];
      }
    }
    return sums;
  }

  SurvCalc& calc_;
  size_t workers_;
  size_t intervals_;
  std::vector<const StartCounts*> tables_;
  bool byStripe_;
  // The memory of the merge, given back when the sums end.
  QmHugeArena arena_;
  // The merged starts in key order, and their places.
  QmArenaVector<StartCounts::Key> keys_;
  QmArenaVector<uint32_t> first_;
  QmArenaVector<Start> places_;
};

void SurvCalc::AddLaneSums(std::vector<std::unique_ptr<CaseLane>>& lanes) try {
  const auto rows = static_cast<size_t>(GetRowsPerBlock());
  for (const std::unique_ptr<CaseLane>& lane : lanes) {
    if (lane == nullptr) {
      continue;
    }
    const int32_t* counts = lane->counts.data();
    for (size_t cell = 0; cell < static_cast<size_t>(numCohortCells_); ++cell) {
      CohortIntervalRow* block = &tmpCohortMatrix_[(static_cast<size_t>(numPeriodCells_) + cell) * rows];
      for (size_t row = 0; row < rows; ++row, counts += kCountedOutcomes) {
        block[1].nEntered += counts[kAlive] + counts[kDied] + counts[kDiedOther] + counts[kLost] + counts[kWithdrawn];
        block[row].nDied += counts[kDied];
        block[row].nDiedOther += counts[kDiedOther];
        block[row].nLost += counts[kLost];
        block[row].nWithdrawn += counts[kWithdrawn];
      }
    }
    lane->counts = {};
  }
}
QM_TRAIL("AddLaneSums()", kClassName)

void SurvCalc::AddStartSums() try { StartSums(*this, starts_->Settle(), starts_->ByStripe()).Add(); }
QM_TRAIL("AddStartSums()", kClassName)

SurvCalc::RateCursor SurvCalc::StartRates(const DecidedCase& c) const {
  if (monthsPerInterval_ == 12) {
    return {c.base, c.age, c.ageYear, -1, -1, 0};
  }
  return {c.base, c.age * 12, c.ageYear * 12 + c.ageMonth - 1, -1, -1, 0};
}

inline double SurvCalc::NextAnnual(RateCursor& cursor) const {
  const int32_t age = std::min<int32_t>(cursor.age, expRates_->GetMaxAge());
  const int32_t year = std::min(cursor.time, kLastRateYear);
  ++cursor.age;
  ++cursor.time;
  return expRates_->GetCaseRate(cursor.base, age, static_cast<int16_t>(year));
}

inline double SurvCalc::NextNonAnnual(RateCursor& cursor) const {
  double m = 1.0;
  for (int16_t month = 0; month < monthsPerInterval_; ++month) {
    const int32_t age = std::min<int32_t>(cursor.age, expRates_->GetMaxAge() * 12) / 12;
    const int32_t year = std::min(cursor.time, SurvExpRates::kLastMonth) / 12;
    if (age != cursor.rateAge || year != cursor.rateYear) {
      cursor.rate = expRates_->GetCaseRate(cursor.base, age, static_cast<int16_t>(year));
      cursor.rateAge = age;
      cursor.rateYear = year;
    }
    m *= cursor.rate;
    ++cursor.age;
    ++cursor.time;
  }
  return m;
}

void SurvCalc::ExpectedTerms(RateCursor cursor, size_t intervals, double* m, double* product) const {
  const bool annual = monthsPerInterval_ == 12;
  double cumulative = 1.0;
  if (monthsPerInterval_ == 1) {
    // One-month intervals: a rate holds for every month until the age in years or the calendar year changes.
    const int32_t lastAge = expRates_->GetMaxAge() * 12;
    for (size_t k = 0; k < intervals;) {
      const double rate =
          expRates_->GetCaseRate(cursor.base, std::min(cursor.age, lastAge) / 12,
                                 static_cast<int16_t>(std::min(cursor.time, SurvExpRates::kLastMonth) / 12));
      const auto months =
          static_cast<size_t>(expRates_->MonthsOfOneRate(cursor.age, cursor.time, static_cast<int32_t>(intervals - k)));
      for (const size_t end = k + months; k < end; ++k) {
        m[k] = rate;
        cumulative *= rate;
        product[k] = cumulative;
      }
      cursor.age += static_cast<int32_t>(months);
      cursor.time += static_cast<int32_t>(months);
    }
    return;
  }
  for (size_t k = 0; k < intervals; ++k) {
    m[k] = annual ? NextAnnual(cursor) : NextNonAnnual(cursor);
    cumulative *= m[k];
    product[k] = cumulative;
  }
}

void SurvCalc::StartTermsOf(int32_t base, int32_t age, int32_t time, size_t intervals, double* m,
                            double* product) const {
  ExpectedTerms(StartCursor(base, age, time), intervals, m, product);
}

SurvCalc::RateCursor SurvCalc::StartCursor(int32_t base, int32_t age, int32_t time) const noexcept {
  return {base, monthsPerInterval_ == 12 ? age : age * 12, time};
}
