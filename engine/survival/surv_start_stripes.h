// SurvCalc::StartStripes: the counts by start the workers of the survival record pass share.
//
// Where the box of starts bounds the counts a start keeps whole (a count of every stop) within kMostBytes (MostBytes
// 0), one worker keeps one table with the box, and each of several workers first counts into a table of its own,
// which it adds to the stripes (spills) when it outgrows its bytes (kOwnBytes unless a test sets fewer; the worker
// then counts into the stripes); once the run's last file is counted, the own tables are added to the stripes too if
// any worker has spilled, else the sums read them (Settle).
//
// Elsewhere the counts have a budget, MostBytes, of the bytes StartCounts::Bytes counts (each start's and its
// counts'), and a start keeps its counts whole where they take no more than kMostWholeBytes, else sparse (the stops
// its cases reach, or dense once they reach many). Every number of workers, one too, counts into the stripes from the
// first row, each start in one of them, so that the bytes counted depend on the cases' starts and the stops they
// reach alone, never on the number of workers or the order in which they count; counts past the budget outgrow it
// (Outgrown), and the record pass adds the cases in record order instead.
//
// The stripes are kStripes tables by hash: a start falls, by the high bits of its key's hash, into one of them. Each
// stripe is one worker's own (Owner), which alone counts into it while the passes run: a worker puts each case it
// takes in its parcel of the case's stripe, and a full parcel is counted by its worker into a stripe of its own, or
// else posted to the stripe, whose owner counts the parcels posted to it each time it counts a batch, so that no
// worker waits for another while they count. A worker whose parcels are all posted and not yet counted counts them
// for their owners, under each stripe's lock, which its owner takes while counting: a worker that has no more records,
// or is not running, holds up none. Once the run's last file is counted, the parcels posted and those the workers were
// filling are counted, each stripe on a thread of its own (Settle). The tables serve every file of the run: a start
// seen in one file is found, not added, in the next. Counts are whole numbers: the order in which the workers add them
// changes none.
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
  // How the counts are kept: the bytes of a worker's own counts at which they spill; the budget of the counts (0:
  // none, the box bounds them); every start's counts whole, their budget any bytes (benchmarks); and each parcel of one
  // case, a worker without a spare one (tests: a worker posts a parcel and takes it back, counting it for its owner
  // while the owner has not).
  struct Setting {
    size_t ownBytes = kOwnBytes;
    size_t mostBytes = 0;
    bool whole = false;
    bool singleCaseParcels = false;
  };

  StartStripes(size_t stops, int32_t workers, const StartBox& box, const Setting& setting);
  StartStripes(const StartStripes&) = delete;
  StartStripes& operator=(const StartStripes&) = delete;

  // Whether the worker's table now takes rows by the places of their starts in the box (a table of its own).
  bool Placed(size_t worker) const noexcept {
    return !box_.Empty() && (stripes_.size() == 1 || !own_[worker]->spilled);
  }
  // Counts a worker's rows by their places in the box (StartCounts::CountPlaced; none unless Placed) and its cases:
  // into its own table while it has one; else puts each case, with its key's hash, in the worker's parcel of its
  // stripe, which is counted or posted when full (kParcelCases). The parcels posted to the worker's stripes are
  // counted first.
  void Count(size_t worker, std::span<const int32_t> places, const int32_t* verdicts,
             std::span<const StartCounts::Case> cases);
  // Whether the sums take the starts in the order of their stripes, then keys: without a box, where the tables Settle
  // leaves are the stripes in their order, each start in one.
  bool ByStripe() const noexcept { return box_.Empty(); }
  // After the last pass: the tables that hold the counts, never none. While no worker has spilled, the workers' own
  // tables (a start may lie in several); else, or when no worker counted, the stripes (the one table of one worker
  // where the box bounds the counts), the own tables added to them each on a thread of its own, and then the parcels
  // posted to each stripe and the workers' parcels of it counted, each stripe on a thread of its own.
  std::vector<const StartCounts*> Settle();
  // The workers' own tables that held counts when they spilled, during the passes or in Settle.
  int32_t Spilled() const noexcept { return spilled_.load(std::memory_order_relaxed); }
  // Whether the counts have taken more than their budget: they stop, and the pass's cases are to be added in record
  // order. Known for every case counted once Settle has counted the last.
  bool Outgrown() const noexcept { return outgrown_.load(std::memory_order_relaxed); }
  // The bytes counted where the counts have a budget (0 where the box bounds them).
  size_t Counted() const noexcept { return bytes_.load(std::memory_order_relaxed); }

 private:
  static constexpr size_t kWorkerSpacing = 8;
  static constexpr size_t kParcelCases = 256;
  // The parcels of a worker besides one of each stripe: those posted and not yet counted.
  static constexpr size_t kSpareParcels = 16;

  // A worker's cases of one stripe, with their keys' hashes; the worker's place and the next parcel of a list.
  struct Parcel {
    std::array<StartCounts::Case, kParcelCases> cases;
    std::array<size_t, kParcelCases> hashes;
    size_t filled = 0;
    size_t worker = 0;
    Parcel* next = nullptr;
  };
  // A stripe's table, the parcels posted to it, and the lock its table is counted under (only a worker out of
  // parcels ever waits for it).
  struct alignas(64) Stripe {
    std::mutex lock;
    std::unique_ptr<StartCounts> counts;
    std::atomic<Parcel*> posted{nullptr};
  };
  // A worker's own table, until it is spilled into the stripes; then its parcels: one being filled of each stripe,
  // those not in use, and those the stripes' owners have counted and given back.
  struct alignas(64) Own {
    std::unique_ptr<StartCounts> counts;
    bool spilled = false;
    std::vector<Parcel> parcels;
    std::array<Parcel*, kStripes> filling{};
    Parcel* spare = nullptr;
    alignas(64) std::atomic<Parcel*> returned{nullptr};
  };

  // The worker that owns a stripe.
  size_t Owner(size_t stripe) const noexcept { return stripe % std::min(own_.size(), kStripes); }
  // Counts the parcels posted to the stripe and then, with one, the parcel of its owner, under the stripe's lock.
  void CountStripe(size_t stripe, Parcel* own);
  // Counts the parcels posted to the stripe, its lock held, and gives them back to their workers.
  void CountPosted(size_t stripe);
  // Counts a parcel into the stripe (its lock held), unless the counts have outgrown.
  void CountParcel(size_t stripe, const Parcel& parcel);
  // A parcel of the worker to fill: a spare one or one given back, else the worker counts the parcels posted to the
  // stripes until one of its own comes back.
  Parcel* TakeParcel(Own& own);
  // Adds a parcel to a list that others add to as well (the parcels posted to a stripe, or given back to a worker).
  static void Push(std::atomic<Parcel*>& list, Parcel* parcel) noexcept;
  // Adds the worker's own table to the stripes, each start under its stripe's lock.
  void Spill(Own& own, size_t worker);
  // Adds the bytes a table has gained to those counted, and notes when they pass the most bytes.
  void Gained(size_t bytes) noexcept;

  // The memory of every table, the workers' own included, given back when the counts end.
  QmHugeArena arena_;
  size_t stops_;
  StartBox box_;
  size_t ownBytes_;
  size_t parcelCases_;
  size_t spareParcels_;
  std::vector<Stripe> stripes_;
  std::vector<std::unique_ptr<Own>> own_;
  std::atomic<int32_t> spilled_{0};
  size_t mostBytes_;
  std::atomic<size_t> bytes_{0};
  std::atomic<bool> outgrown_{false};
};
