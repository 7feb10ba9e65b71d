#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_start_counts.h"
#include "engine/survival/surv_start_stripes.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_huge_arena.h"
#include "library/core/qm_parallel_runs.h"

namespace {

constexpr const char* kClassName = "SurvCalc";

}  // namespace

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

  // Whether the tables' starts were merged by key (MergeByKey).
  bool MergedByKey() const noexcept { return mergedByKey_; }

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

  // The tables' starts merged in key order, the way the tables allow (the table at the head of
  // surv_calc_cases.cpp).
  void Merge() {
    if (byStripe_) {
      MergeByStripe();
    } else if (!tables_.front()->Box().Empty()) {
      MergeByPlace();
    } else {
      MergeByKey();
    }
  }

  // Each table's starts in key order (a table a run), merged: a start that lies in several tables becomes one merged
  // start with a place in each. The merge is cut into parts at keys of the longest table, so that the places of one
  // key fall in one part; each part merges its keys of every table on a thread of its own, and the parts are joined
  // in order, so the merged order is the same whatever the parts.
  void MergeByKey() {
    mergedByKey_ = true;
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
  bool mergedByKey_ = false;
};

void SurvCalc::AddStartSums(std::vector<const StartCounts*> tables) try {
  StartSums sums(*this, std::move(tables), starts_->ByStripe());
  sums.Add();
  startTrace_ = {starts_->Spilled(), sums.MergedByKey(), false, starts_->Counted()};
}
QM_TRAIL("AddStartSums()", kClassName)
