// SurvCalc::StartStripes: the counts by start the workers of the survival record pass share.
//
// Where the box of starts bounds the counts a start keeps whole (a count of every stop) within kMostBytes (MostBytes
// 0), one worker keeps one table with the box, and each of several workers first counts into a table of its own,
// which it adds to the stripes (spills) when it outgrows its bytes (kOwnBytes unless a test sets fewer; the worker
// then counts into the stripes); once the run's last file is counted, the own tables are added to the stripes too if
// any worker has spilled, else the sums read them (Settle). The stripes are kStripes tables by hash: a start falls, by
// the high bits of its key's hash, into one of them, each counted under its own lock, so that the workers keep one
// table of the starts between them rather than one each.
//
// Elsewhere the counts have a budget, MostBytes, of the bytes StartCounts::Bytes counts (each start's and its
// counts'), and a start keeps its counts whole where they take no more than kMostWholeBytes, else sparse (the stops
// its cases reach). Every number of workers, one too, counts into the stripes from the first row, each start in one
// of them, so that the bytes counted depend on the cases' starts and the stops they reach alone, never on the number
// of workers or the order in which they count; counts past the budget outgrow it (Outgrown), and the record pass
// adds the cases in record order instead. The tables serve every file of the run: a start seen in one file is found,
// not added, in the next. Counts are whole numbers: the order in which the workers add them changes none.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_start_counts.h"
#include "library/core/qm_huge_arena.h"

class SurvCalc::StartStripes {
 public:
  static constexpr int kStripeBits = 6;
  static constexpr size_t kStripes = size_t{1} << kStripeBits;
  // The bytes of a worker's own counts at which they spill.
  static constexpr size_t kOwnBytes = size_t{8} << 20;
  // The bytes the counts by start may take where no box bounds them.
  static constexpr size_t kMostBytes = size_t{128} << 20;
  // The most bytes of a start's counts kept whole where they have a budget (a cache line).
  static constexpr size_t kMostWholeBytes = 64;

  // The budget of the counts of stops intervals with the box: 0 when the box bounds them.
  static size_t MostBytes(const StartBox& box, size_t stops) noexcept;

  // ownBytes: the bytes of a worker's own counts at which they spill; mostBytes: the budget of the counts (0: none,
  // the box bounds them).
  StartStripes(size_t stops, int32_t workers, const StartBox& box, size_t ownBytes, size_t mostBytes);

  // Whether the worker's table now takes rows by the places of their starts in the box (a table of its own).
  bool Placed(size_t worker) const noexcept { return !box_.Empty() && (stripes_.size() == 1 || !own_[worker].spilled); }
  // Counts a worker's rows by their places in the box (StartCounts::CountPlaced; none unless Placed) and its cases:
  // into its own table while it has one; else puts each case, with its key's hash, among the worker's pending cases
  // of its stripe, which are counted under the stripe's lock when they fill kPendingCases (few locks a case, and the
  // workers seldom wait for each other: a worker fills the stripes in its own order).
  void Count(size_t worker, std::span<const int32_t> places, const int32_t* verdicts,
             std::span<const StartCounts::Case> cases);
  // Whether the sums take the starts in the order of their stripes, then keys: without a box, where the tables Settle
  // leaves are the stripes in their order, each start in one.
  bool ByStripe() const noexcept { return box_.Empty(); }
  // After the last pass: the tables that hold the counts, never none. While no worker has spilled, the workers' own
  // tables (a start may lie in several); else, or when no worker counted, the stripes (the one table of one worker
  // where the box bounds the counts), the own tables and the pending cases added to them each on a thread of its own.
  std::vector<const StartCounts*> Settle();
  // The workers' own tables that held counts when they spilled, during the passes or in Settle.
  int32_t Spilled() const noexcept { return spilled_.load(std::memory_order_relaxed); }
  // Whether the counts have taken more than their budget: they stop, and the pass's cases are to be added in record
  // order. Known for every case counted once Settle has counted the last.
  bool Outgrown() const noexcept { return outgrown_.load(std::memory_order_relaxed); }
  // The bytes counted where the counts have a budget (0 where the box bounds them).
  size_t Counted() const noexcept { return bytes_.load(std::memory_order_relaxed); }

 private:
  struct Stripe {
    std::mutex lock;
    std::unique_ptr<StartCounts> counts;
  };
  static constexpr size_t kWorkerSpacing = 8;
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
  void CountPending(Own& own, size_t stripe);
  // Adds the worker's own table to the stripes, each start under its stripe's lock.
  void Spill(Own& own, size_t worker);
  // Adds the bytes a table has gained to those counted, and notes when they pass the budget.
  void Gained(size_t bytes) noexcept;

  // The memory of every table, the workers' own included, given back when the counts end, and the blocks of sparse
  // counts (none: whole).
  QmHugeArena arena_;
  std::unique_ptr<StartCounts::StopBlocks> blocks_;
  size_t stops_;
  StartBox box_;
  size_t ownBytes_;
  std::vector<Stripe> stripes_;
  std::vector<Own> own_;
  std::atomic<int32_t> spilled_{0};
  size_t mostBytes_;
  std::atomic<size_t> bytes_{0};
  std::atomic<bool> outgrown_{false};
};
