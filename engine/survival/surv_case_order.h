// SurvCalc::CaseOrder: how the record pass adds each case to the foundation matrix in record order when its sums
// cannot be counted (special intervals, the Hakulinen method, more blocks than a worker's counts hold, counts by start
// that outgrew their memory), so that every sum is the one a single thread makes, while the work is shared among the
// workers and the memory held stays the same whatever the number of cases.
//
// The pass walks runs of at most kRunRecords selected records (TCalc::WalkSelectedRecords); the workers decide their
// runs' cases and put them, a batch at a time, as units of at most so many cases that their terms take about
// kUnitTermBytes (one case a unit when a case's terms take more). A unit joins the order once every unit before it
// has (the units of a run in turn, then the next run's); the first units of the order, a window of a few per worker,
// have their cases' terms found by whichever thread is free (StartTerms: each start's terms are formed once and read
// where they lie), and each share of the sums (ShareSums) takes the formed units in order, one thread at a time, into
// a copy of the foundation matrix of its own whose rows of the share Finish copies back (no two threads write the
// same lines). A unit is given back once every share has taken it. A worker helps with this work after each batch,
// and waits (helping meanwhile) while the order holds more than kMostOrderUnits windows of units, which the threads
// can add without it; and a worker ahead of the order (the order waits for another's run) also while the units put
// hold more than kMostHeldCases cases or kMostHeldUnits units, so that the memory held does not grow with the cases.
// The terms formed for the cases alone lie in buffers that only the units of the window hold, each given back to the
// order's few buffers with its unit: whatever the number of cases and workers, the terms held are at most a window of
// units' (a unit's terms are about kUnitTermBytes), never those of every unit waiting.
//
// A failure to form a unit's terms (a missing rate) stops the order when it reaches the unit, and Finish raises it, so
// that the first case in record order to fail names the failure, as on one thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/survival/surv_calc.h"
#include "library/core/qm_huge_arena.h"
#include "library/core/qm_run_order.h"

// The terms of the starts of expected survival (StartBox without cells): each start's m and cumulative products over
// every interval, formed by the first thread that meets the start and read by every other. A start outside the box,
// one whose terms fail (a missing rate; under the Hakulinen method a case may not need the failing interval) or one
// met after the starts' terms have filled kMostBytes (or the bytes a test sets, SurvCalc::SetOrderTermBytes) has each
// case's terms formed for it alone (FormCaseTerms), so that a case's terms, and a failure, are what forming them for
// each case gives.
class SurvCalc::StartTerms {
 public:
  explicit StartTerms(const SurvCalc& calc);
  StartTerms(const StartTerms&) = delete;
  StartTerms& operator=(const StartTerms&) = delete;
  ~StartTerms();

  // Each case's terms (terms[i] those of cases[i]): its start's, or formed for it alone into own.
  void Form(std::span<const DecidedCase> cases, const double** terms, std::vector<double>& own);

 private:
  static constexpr size_t kMostBytes = size_t{32} << 20;
  static constexpr size_t kChunkBytes = size_t{1} << 20;
  // A start's terms begin on a cache line (a chunk does): kLineTerms of them fill one.
  static constexpr size_t kLineTerms = 64 / sizeof(double);
  // A place's entry: none yet, or not kept.
  static constexpr uint32_t kUnknown = 0;
  static constexpr uint32_t kNotKept = UINT32_MAX;

  // The entry of the start at the place (slot + 1, or kNotKept), its terms formed first if no thread has.
  uint32_t Find(int32_t place);
  const double* TermsOf(uint32_t entry) const noexcept;

  const SurvCalc& calc_;
  size_t count_;
  size_t stride_;
  std::optional<StartBox> box_;
  QmHugeArena arena_;
  // Each place's entry, read and written atomically; the chunks of the starts' terms, each set before an entry
  // names a slot in it.
  std::span<uint32_t> entries_;
  size_t chunkStarts_;
  std::vector<double*> chunks_;
  std::mutex lock_;
  size_t starts_ = 0;
  // Whether the chunks are full: a start met now has its cases' terms formed alone, its own not formed in vain.
  std::atomic<bool> full_{false};
};

class SurvCalc::CaseOrder {
 public:
  // The most selected records of a run of the pass.
  static constexpr int32_t kRunRecords = 1 << 13;

  CaseOrder(SurvCalc& calc, int32_t workers);
  CaseOrder(const CaseOrder&) = delete;
  CaseOrder& operator=(const CaseOrder&) = delete;
  ~CaseOrder();

  // The cases a worker decided from a batch of its run, in record order. The worker then helps with the work of the
  // order, and waits while it is too far ahead of it. False once the order has stopped (a failure): the worker ends
  // its run.
  bool Put(int32_t worker, int32_t run, std::span<const DecidedCase> cases);
  // The worker's run has no more cases.
  void EndRun(int32_t worker, int32_t run);
  // A worker has failed: no worker waits any longer.
  void Stop() noexcept;
  // After the walk, every run ended: adds the units still waiting. Raises the failure of the first unit in the order
  // whose terms failed.
  void Finish();

 private:
  struct Unit;
  struct Share;
  // A worker's run and the number of units it has put of it.
  struct Writer {
    int32_t run = -1;
    int32_t units = 0;
  };

  static constexpr size_t kUnitTermBytes = size_t{128} << 10;
  static constexpr size_t kMostUnitCases = 4096;
  static constexpr int64_t kMostHeldCases = int64_t{1} << 17;
  static constexpr int64_t kMostHeldUnits = 2048;
  // The largest foundation matrix the shares each copy; a larger one takes one share.
  static constexpr size_t kMostCopyBytes = size_t{1} << 20;
  static constexpr size_t kMostOrderUnits = 4;

  // Puts a unit of the worker's run into the order, or among those waiting for the units before them.
  void Submit(int32_t worker, int32_t run, std::span<const DecidedCase> cases, bool ends);
  // Joins the units put that come next in run order to the order. Under lock_.
  void Link();
  // Forms the terms of a unit of the window or adds formed units to the shares; whether it did any of it.
  bool Help();
  bool AddShares();
  // The unit of the order at an ordinal if its terms are formed (null: not yet). Under lock_.
  Unit* FormedAt(int64_t ordinal) const;
  // A share has taken the unit: the units every share has taken are given back (whether any was). Under lock_.
  bool Passed(Unit& unit);

  SurvCalc& calc_;
  StartTerms starts_;
  size_t termCount_;
  size_t unitCases_;
  size_t window_;
  std::vector<std::unique_ptr<Share>> shares_;
  std::vector<Writer> writers_;
  std::mutex lock_;
  std::condition_variable changed_;
  // The units put, until every unit before them in run order has joined the order.
  QmRunOrder<std::unique_ptr<Unit>> units_;
  // The order from the first unit a share has still to take, which has ordinal first_; the ordinal of the first unit
  // whose terms no thread has taken to form.
  std::deque<std::unique_ptr<Unit>> order_;
  int64_t first_ = 0;
  int64_t nextForm_ = 0;
  // The cases and the units waiting or in the order.
  int64_t held_ = 0;
  int64_t heldUnits_ = 0;
  // Units given back, kept for the units put later (no more of them than were held at once), without their terms.
  std::vector<std::unique_ptr<Unit>> spare_;
  // The buffers of terms formed for cases alone that no unit holds (no more of them than the window's units).
  std::vector<std::vector<double>> termBuffers_;
  std::exception_ptr failure_;
  bool stopped_ = false;
  // The changes that may give a waiting worker something to do or let it go on (units put, formed, given back, the
  // order stopped), so that a worker waits only while none has come since it last looked.
  uint64_t changes_ = 0;
};
