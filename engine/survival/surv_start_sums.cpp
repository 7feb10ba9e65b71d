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
// start's terms are summed on the thread that formed them, while they lie in its cache. A merged start is its places
// in the tables, its key read from the first: where each start lies in one table, only its place, which with the
// slots of the tables sorted is what the merge holds of it (StartCounts::kMergeBytes).
class SurvCalc::StartSums {
 public:
  StartSums(SurvCalc& calc, std::vector<const StartCounts*> tables, bool byStripe)
      : calc_(calc),
        workers_(static_cast<size_t>(calc.GetWorkerCount())),
        intervals_(static_cast<size_t>(calc.numIntervals_)),
        tables_(std::move(tables)),
        byStripe_(byStripe),
        places_(QmArenaAllocator<Start>(arena_)),
        first_(QmArenaAllocator<uint32_t>(arena_)) {}

  // Whether the tables' starts were merged by key (MergeByKey).
  bool MergedByKey() const noexcept { return mergedByKey_; }

  void Add() {
    Merge();
    const size_t starts = NumStarts();
    const size_t parts = (starts + kPartStarts - 1) / kPartStarts;
    // The parts are summed a wave at a time, whose sums go into the rows in part order before the next wave's are
    // formed, so that the sums held do not grow with the starts.
    const size_t wave = workers_ * kWaveParts;
    std::vector<std::vector<CellSums>> sums(std::min(parts, wave));
    const auto rows = static_cast<size_t>(calc_.GetRowsPerBlock());
    for (size_t first = 0; first < parts; first += wave) {
      const size_t count = std::min(wave, parts - first);
      QmParallelRuns summing(static_cast<int32_t>(count), static_cast<int32_t>(workers_));
      summing.Run([this, &sums, first, starts](int32_t part, int32_t) {
        const size_t from = (first + static_cast<size_t>(part)) * kPartStarts;
        if (calc_.IsRunning()) {
          sums[static_cast<size_t>(part)] = SumPart(from, std::min(from + kPartStarts, starts));
        }
      });
      for (size_t p = 0; p < count; ++p) {
        for (const CellSums& cell : sums[p]) {
          CohortIntervalRow* row =
              &calc_.tmpCohortMatrix_[static_cast<size_t>(calc_.numPeriodCells_ + cell.cell) * rows + 1];
          for (size_t k = 0; k < intervals_; ++k) {
            row[k].exp[1] += cell.terms[2 * k];
            row[k].exp[0] += cell.terms[2 * k + 1];
          }
        }
        sums[p].clear();
      }
    }
  }

 private:
  // The starts of a part.
  static constexpr size_t kPartStarts = 1024;
  // The parts of the merge, and of a wave of the sums, per worker.
  static constexpr size_t kMergeParts = 4;
  static constexpr size_t kWaveParts = 4;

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
  static_assert(sizeof(Start) + sizeof(uint32_t) <= StartCounts::kMergeBytes);
  // The merged starts of a part of the merge by place: their keys, and each one's places (from places[first[i]] on).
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

  // The stripes' starts, each in one of them, each stripe's in key order (sorted on a thread of its own), merged: the
  // merge is cut into parts at keys of the longest stripe; each part merges its keys of every stripe on a thread of its
  // own into its place among the merged starts, so the merged order is the same whatever the parts.
  void MergeByKey() {
    mergedByKey_ = true;
    std::vector<std::vector<uint32_t>> sorted(tables_.size());
    QmParallelRuns sorting(static_cast<int32_t>(tables_.size()), static_cast<int32_t>(workers_));
    sorting.Run([this, &sorted](int32_t table, int32_t) {
      sorted[static_cast<size_t>(table)] = tables_[static_cast<size_t>(table)]->Sorted();
    });
    const auto keyAt = [this, &sorted](size_t table, size_t i) -> const StartCounts::Key& {
      return tables_[table]->KeyOf(sorted[table][i]);
    };
    const auto bySize = [](const auto& a, const auto& b) { return a.size() < b.size(); };
    const auto longest = static_cast<size_t>(std::max_element(sorted.begin(), sorted.end(), bySize) - sorted.begin());
    const size_t most = sorted[longest].size();
    const size_t parts = std::max<size_t>(1, std::min(most, workers_ * kMergeParts));
    // bounds[p * tables + t]: where part p begins in table t; offsets[p]: where its merged starts begin.
    const size_t tables = sorted.size();
    std::vector<size_t> bounds((parts + 1) * tables);
    std::vector<size_t> offsets(parts + 1, 0);
    for (size_t p = 0; p <= parts; ++p) {
      for (size_t t = 0; t < tables; ++t) {
        size_t& bound = bounds[p * tables + t];
        if (p == parts) {
          bound = sorted[t].size();
        } else if (p > 0) {
          const StartCounts::Key cut = keyAt(longest, p * most / parts);
          bound = static_cast<size_t>(std::lower_bound(sorted[t].begin(), sorted[t].end(), cut,
                                                       [this, t](uint32_t slot, const StartCounts::Key& key) {
                                                         return tables_[t]->KeyOf(slot) < key;
                                                       }) -
                                      sorted[t].begin());
        }
        offsets[p] += bound;
      }
    }
    places_.resize(offsets[parts]);
    QmParallelRuns merging(static_cast<int32_t>(parts), static_cast<int32_t>(workers_));
    merging.Run([&](int32_t part, int32_t) {
      const auto p = static_cast<size_t>(part);
      std::vector<size_t> at(bounds.begin() + static_cast<ptrdiff_t>(p * tables),
                             bounds.begin() + static_cast<ptrdiff_t>((p + 1) * tables));
      const size_t* const ends = bounds.data() + (p + 1) * tables;
      const auto later = [&keyAt, &at](size_t a, size_t b) { return keyAt(b, at[b]) < keyAt(a, at[a]); };
      std::priority_queue<size_t, std::vector<size_t>, decltype(later)> heads(later);
      for (size_t t = 0; t < tables; ++t) {
        if (at[t] < ends[t]) {
          heads.push(t);
        }
      }
      for (size_t out = offsets[p]; !heads.empty(); ++out) {
        const size_t t = heads.top();
        heads.pop();
        places_[out] = {static_cast<uint32_t>(t), sorted[t][at[t]++]};
        if (at[t] < ends[t]) {
          heads.push(t);
        }
      }
    });
  }

  // The starts of tables that hold one stripe each, in stripe order: each table's in the order of their keys, sorted
  // on a thread of its own into its place among the merged starts.
  void MergeByStripe() {
    std::vector<size_t> offsets(tables_.size() + 1, 0);
    for (size_t t = 0; t < tables_.size(); ++t) {
      offsets[t + 1] = offsets[t] + tables_[t]->NumStarts();
    }
    places_.resize(offsets.back());
    QmParallelRuns sorting(static_cast<int32_t>(tables_.size()), static_cast<int32_t>(workers_));
    sorting.Run([this, &offsets](int32_t table, int32_t) {
      const auto t = static_cast<size_t>(table);
      size_t out = offsets[t];
      for (const uint32_t slot : tables_[t]->Sorted()) {
        places_[out++] = {static_cast<uint32_t>(t), slot};
      }
    });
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
  // The parts' merged starts, one after another, as the starts of the sums: their places, and where each start's
  // begin when there are several tables.
  void Join(const std::vector<Merged>& merged) {
    size_t starts = 0;
    size_t places = 0;
    for (const Merged& part : merged) {
      starts += part.keys.size();
      places += part.places.size();
    }
    places_.reserve(places);
    if (tables_.size() > 1) {
      first_.reserve(starts + 1);
    }
    for (const Merged& part : merged) {
      const auto before = static_cast<uint32_t>(places_.size());
      for (const uint32_t first : part.first) {
        if (tables_.size() > 1) {
          first_.push_back(before + first);
        }
      }
      places_.insert(places_.end(), part.places.begin(), part.places.end());
    }
    if (tables_.size() > 1) {
      first_.push_back(static_cast<uint32_t>(places_.size()));
    }
  }

  size_t NumStarts() const noexcept { return first_.empty() ? places_.size() : first_.size() - 1; }
  // Where merged start i's places begin and end.
  size_t FirstOf(size_t i) const noexcept { return first_.empty() ? i : first_[i]; }
  size_t EndOf(size_t i) const noexcept { return first_.empty() ? i + 1 : first_[i + 1]; }
  const StartCounts::Key& KeyOf(size_t i) const noexcept {
    const Start& first = places_[FirstOf(i)];
    return tables_[first.table]->KeyOf(first.slot);
  }

  // Asks for the counts of merged start i ahead of their reading.
  [[gnu::always_inline]] void Prefetch(size_t i) const noexcept {
    for (size_t at = FirstOf(i); at < EndOf(i); ++at) {
      tables_[places_[at].table]->Prefetch(places_[at].slot);
    }
  }
  // The counts of merged start i by stop, added over its places (more: room for a place's counts).
  void Counts(size_t i, int32_t* stops, std::vector<int32_t>& more) const {
    const Start& first = places_[FirstOf(i)];
    tables_[first.table]->Counts(first.slot, stops);
    for (size_t at = FirstOf(i) + 1; at < EndOf(i); ++at) {
      tables_[places_[at].table]->Counts(places_[at].slot, more.data());
      for (size_t k = 0; k < intervals_; ++k) {
        stops[k] += more[k];
      }
    }
  }

  // The sums of starts [from, to), by cell: a start's n x the cumulative product into exp[1] of each interval, and the
  // cases followed into an interval x its m into its exp[0]. The terms of kTermRows starts are formed at a time,
  // side by side, and then summed start by start.
  std::vector<CellSums> SumPart(size_t from, size_t to) const {
    constexpr size_t kAhead = 4;
    for (size_t i = from; i < std::min(to, from + kAhead); ++i) {
      Prefetch(i);
    }
    std::array<RateCursor, kTermRows> cursors;
    std::vector<double> m(kTermRows * intervals_);
    std::vector<double> products(kTermRows * intervals_);
    std::vector<int32_t> stops(intervals_);
    std::vector<int32_t> more(intervals_);
    std::vector<CellSums> sums;
    for (size_t first = from; first < to; first += kTermRows) {
      const size_t rows = std::min(kTermRows, to - first);
      for (size_t row = 0; row < rows; ++row) {
        const StartCounts::Key& key = KeyOf(first + row);
        cursors[row] = calc_.StartCursor(key.base, key.age, key.time);
      }
      calc_.ExpectedTerms(std::span(cursors).first(rows), intervals_, m.data(), intervals_, products.data());
      for (size_t row = 0; row < rows; ++row) {
        const size_t i = first + row;
        // The counts of the starts kAhead on lie elsewhere in the tables: they are asked for now, and arrive while
        // the starts before them are summed and the next terms formed.
        if (i + kAhead < to) {
          Prefetch(i + kAhead);
        }
        Counts(i, stops.data(), more);
        const int32_t cell = KeyOf(i).cell;
        if (sums.empty() || sums.back().cell != cell) {
          sums.push_back({cell, std::vector<double>(2 * intervals_, 0.0)});
        }
        double* const terms = sums.back().terms.data();
        const double* const rates = m.data() + row * intervals_;
        int64_t cases = 0;
        for (size_t k = 0; k < intervals_; ++k) {
          cases += stops[k];
        }
        int64_t followed = cases;
        for (size_t k = 0; k < intervals_; ++k) {
          terms[2 * k] += static_cast<double>(cases) * products[k * rows + row];
          if (followed != 0) {
            terms[2 * k + 1] += static_cast<double>(followed) * rates[k];
          }
          followed -= stops[k];
        }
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
  // The merged starts in key order: their places and, where there are several tables, where each start's begin.
  QmArenaVector<Start> places_;
  QmArenaVector<uint32_t> first_;
  bool mergedByKey_ = false;
};

void SurvCalc::AddStartSums(std::vector<const StartCounts*> tables) try {
  StartSums sums(*this, std::move(tables), starts_->ByStripe());
  sums.Add();
  startTrace_ = {starts_->Spilled(), sums.MergedByKey(), false, starts_->Counted()};
}
QM_TRAIL("AddStartSums()", kClassName)
