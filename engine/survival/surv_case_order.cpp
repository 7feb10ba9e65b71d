#include "engine/survival/surv_case_order.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <optional>
#include <utility>

#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClassName = "SurvCalc";
// How long a waiting worker sleeps before it looks again for work or a cancel.
constexpr std::chrono::milliseconds kWaitStep{2};

// The bytes a test has set (SurvCalc::SetOrderTermBytes), else the usual.
constexpr size_t SetOr(size_t set, size_t usual) noexcept {
  return set != 0 ? set : usual;
}

}  // namespace

SurvCalc::StartTerms::StartTerms(const SurvCalc& calc)
    : calc_(calc),
      count_(calc.CaseTermCount()),
      stride_((count_ + kLineTerms - 1) / kLineTerms * kLineTerms),
      chunkStarts_(count_ == 0 ? 0 : std::max<size_t>(1, kChunkBytes / (stride_ * sizeof(double)))),
      chunks_(count_ == 0 ? 0
                          : (SetOr(calc.startTermBytes_, kMostBytes) / (stride_ * sizeof(double)) + chunkStarts_ - 1) /
                                chunkStarts_,
              nullptr) {
  if (count_ != 0) {
    box_.emplace(1, *calc.expRates_, calc.monthsPerInterval_ == 12);
    entries_ = std::span(arena_.Zeroed<uint32_t>(box_->Size()), box_->Size());
  }
}

SurvCalc::StartTerms::~StartTerms() = default;

void SurvCalc::StartTerms::Form(std::span<const DecidedCase> cases, const double** terms) {
  for (size_t i = 0; i < cases.size(); ++i) {
    const DecidedCase& c = cases[i];
    const int32_t place = box_->PlaceOf(0, c.base, box_->Age(c.age), box_->Time(c.ageYear, c.ageMonth));
    const uint32_t entry = place < 0 ? kNotKept : Find(place);
    terms[i] = entry == kNotKept ? nullptr : TermsOf(entry);
  }
}

uint32_t SurvCalc::StartTerms::Find(int32_t place) {
  std::atomic_ref<uint32_t> entry(entries_[static_cast<size_t>(place)]);
  const uint32_t known = entry.load(std::memory_order_acquire);
  if (known != kUnknown) {
    return known;
  }
  // The start's terms over every interval, unless the terms kept are full.
  const bool room = !full_.load(std::memory_order_relaxed);
  std::vector<double> terms(room ? count_ : 0);
  bool formed = room;
  if (room) {
    const std::array<int32_t, 4> start = box_->StartAt(place);
    try {
      calc_.FormStartTerms(start[1], start[2], start[3], terms.data());
    } catch (const QmException&) {
      formed = false;
    }
  }
  const std::lock_guard<std::mutex> hold(lock_);
  if (const uint32_t now = entry.load(std::memory_order_relaxed); now != kUnknown) {
    return now;
  }
  const size_t chunk = starts_ / chunkStarts_;
  if (chunk == chunks_.size()) {
    full_.store(true, std::memory_order_relaxed);
  }
  if (!formed || chunk == chunks_.size()) {
    entry.store(kNotKept, std::memory_order_release);
    return kNotKept;
  }
  if (chunks_[chunk] == nullptr) {
    chunks_[chunk] = arena_.Zeroed<double>(chunkStarts_ * stride_);
  }
  std::copy(terms.begin(), terms.end(), chunks_[chunk] + (starts_ % chunkStarts_) * stride_);
  const auto kept = static_cast<uint32_t>(++starts_);
  entry.store(kept, std::memory_order_release);
  return kept;
}

const double* SurvCalc::StartTerms::TermsOf(uint32_t entry) const noexcept {
  const size_t slot = entry - 1;
  return chunks_[slot / chunkStarts_] + (slot % chunkStarts_) * stride_;
}

// A unit of the order: its cases (none in the unit that ends a run), the terms of each one's start where they are
// kept (null: the shares form the case's), the cumulative products each share passes on to the share after it (a run
// of a product per case for each share; a buffer of the order's while the unit is in the order), whether a thread has
// taken its starts to find and whether they are found, the failure of finding them, and the shares that have still to
// take it.
struct SurvCalc::CaseOrder::Unit {
  std::vector<DecidedCase> cases;
  std::vector<const double*> termsOf;
  std::vector<double> carries;
  bool forming = false;
  bool formed = false;
  std::exception_ptr failure;
  size_t sharesLeft = 0;
};

// A share of the sums and the ordinal of the next unit it takes, all the thread's that holds the share's lock but the
// ordinal, which the share after it reads: the sums of expected survival of its interval rows, with groups of cohorts
// its own copy of the foundation matrix, whose other rows of the share it adds to, the share whose products it goes
// on from (-1: it begins at interval 1) and whether a share goes on from its own, and the room where it forms a
// case's terms.
struct SurvCalc::CaseOrder::Share {
  std::mutex lock;
  SumShare sums{};
  std::atomic<int64_t> next{0};
  int32_t after = -1;
  bool passes = false;
  std::vector<double> rowSums;
  std::vector<CohortIntervalRow> rows;
  std::vector<std::vector<double>> cumulative;
  std::vector<double> terms;
  std::vector<double> m;
};

SurvCalc::CaseOrder::CaseOrder(SurvCalc& calc, int32_t workers)
    : calc_(calc),
      starts_(calc),
      termCount_(calc.CaseTermCount()),
      unitCases_(termCount_ == 0
                     ? kMostUnitCases
                     : std::clamp<size_t>(SetOr(calc.unitTermBytes_, kUnitTermBytes) / (termCount_ * sizeof(double)), 1,
                                          kMostUnitCases)),
      mostOrder_(kOrderUnitsPerWorker * (static_cast<size_t>(std::max(workers, 1)) + 1)),
      writers_(static_cast<size_t>(std::max(workers, 1))) {
  const size_t matrixBytes = calc.tmpCohortMatrix_.size() * sizeof(CohortIntervalRow);
  const std::vector<SumShare> cut = calc.ShareSums(std::max(workers, 1), matrixBytes <= kMostCopyBytes);
  for (const SumShare& sums : cut) {
    auto share = std::make_unique<Share>();
    share->sums = sums;
    share->rowSums = calc.ShareRowSums(sums);
    // Groups of cohorts each add to a copy of their own, so that no two threads write the same lines of the matrix;
    // shares of one group's rows write rows apart.
    if (sums.cellGroups > 1) {
      share->rows = calc.tmpCohortMatrix_;
      share->cumulative = calc.spIntCumExpected_;
    }
    if (!shares_.empty() && shares_.back()->sums.cellGroup == sums.cellGroup) {
      share->after = static_cast<int32_t>(shares_.size()) - 1;
      shares_.back()->passes = true;
      passing_ = true;
    }
    share->terms.resize(termCount_);
    share->m.resize(termCount_ == 0 ? 0 : static_cast<size_t>(calc.numIntervals_));
    shares_.push_back(std::move(share));
  }
}

SurvCalc::CaseOrder::~CaseOrder() = default;

bool SurvCalc::CaseOrder::Put(int32_t worker, int32_t run, std::span<const DecidedCase> cases) try {
  for (size_t at = 0; at < cases.size(); at += unitCases_) {
    Submit(worker, run, cases.subspan(at, std::min(unitCases_, cases.size() - at)), false);
  }
  while (Help(worker)) {
  }
  std::unique_lock<std::mutex> hold(lock_);
  while (!stopped_ && calc_.IsRunning() &&
         (order_.size() > mostOrder_ ||
          ((held_ > kMostHeldCases || heldUnits_ > kMostHeldUnits) && run != units_.NextRun()))) {
    const uint64_t seen = changes_;
    hold.unlock();
    const bool helped = Help(worker);
    hold.lock();
    // A worker that found nothing to do waits for a change since it looked.
    if (!helped) {
      changed_.wait_for(hold, kWaitStep, [this, seen] { return changes_ != seen; });
    }
  }
  return !stopped_;
}
QM_TRAIL("CaseOrder::Put()", kClassName)

void SurvCalc::CaseOrder::EndRun(int32_t worker, int32_t run) try {
  Submit(worker, run, {}, true);
  while (Help(worker)) {
  }
}
QM_TRAIL("CaseOrder::EndRun()", kClassName)

void SurvCalc::CaseOrder::Stop() noexcept {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stopped_ = true;
    ++changes_;
  }
  changed_.notify_all();
}

void SurvCalc::CaseOrder::Finish() try {
  for (;;) {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      if (order_.empty() || failure_ != nullptr || !calc_.IsRunning()) {
        break;
      }
    }
    if (!Help(0)) {
      break;
    }
  }
  const std::lock_guard<std::mutex> hold(lock_);
  if (failure_ != nullptr) {
    std::rethrow_exception(FirstFailure());
  }
  if (calc_.IsRunning() && (!order_.empty() || !units_.Empty())) {
    QmException::Throw("The survival record pass left cases it could not add", kClassName);
  }
  for (const std::unique_ptr<Share>& share : shares_) {
    if (!share->rows.empty()) {
      calc_.CopyShareSums(share->sums, share->rows, share->cumulative);
    }
    calc_.PutShareRowSums(share->sums, share->rowSums);
  }
}
QM_TRAIL("CaseOrder::Finish()", kClassName)

void SurvCalc::CaseOrder::Submit(int32_t worker, int32_t run, std::span<const DecidedCase> cases, bool ends) {
  Writer& writer = writers_[static_cast<size_t>(worker)];
  if (writer.run != run) {
    writer = {run, 0};
  }
  std::unique_ptr<Unit> unit;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!spare_.empty()) {
      unit = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  if (unit == nullptr) {
    unit = std::make_unique<Unit>();
  }
  const int32_t number = writer.units++;
  unit->cases.assign(cases.begin(), cases.end());
  unit->forming = false;
  // A unit without terms to form is ready for the shares as it is.
  unit->formed = ends || termCount_ == 0;
  unit->failure = nullptr;
  unit->sharesLeft = shares_.size();
  {
    const std::lock_guard<std::mutex> hold(lock_);
    held_ += static_cast<int64_t>(cases.size());
    ++heldUnits_;
    units_.Put(run, number, ends, std::move(unit));
    Link();
    ++changes_;
  }
  // A waiting worker may help with the unit; once the run the order waited for has ended, the worker of the next
  // may go on.
  changed_.notify_all();
}

void SurvCalc::CaseOrder::Link() {
  while (std::optional<std::unique_ptr<Unit>> unit = units_.Next()) {
    order_.push_back(std::move(*unit));
  }
}

bool SurvCalc::CaseOrder::Help(int32_t worker) {
  bool did = AddShares(worker);
  Unit* unit = nullptr;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    const int64_t end = first_ + std::ssize(order_);
    for (; nextForm_ < end && unit == nullptr; ++nextForm_) {
      Unit* candidate = order_[static_cast<size_t>(nextForm_ - first_)].get();
      if (!candidate->formed && !candidate->forming) {
        candidate->forming = true;
        unit = candidate;
        if (passing_ && !carryBuffers_.empty()) {
          unit->carries = std::move(carryBuffers_.back());
          carryBuffers_.pop_back();
        }
      }
    }
  }
  if (unit == nullptr) {
    return did;
  }
  unit->termsOf.resize(unit->cases.size());
  try {
    unit->carries.resize(passing_ ? shares_.size() * unit->cases.size() : 0);
    starts_.Form(unit->cases, unit->termsOf.data());
  } catch (...) {
    unit->failure = std::current_exception();
  }
  {
    const std::lock_guard<std::mutex> hold(lock_);
    unit->formed = true;
    ++changes_;
  }
  changed_.notify_all();
  AddShares(worker);
  return true;
}

bool SurvCalc::CaseOrder::AddShares(int32_t worker) {
  bool did = false;
  // Each worker tries the shares from one of its own on, so that a share's sums tend to stay with one thread.
  for (size_t tried = 0; tried < shares_.size(); ++tried) {
    const size_t at = (static_cast<size_t>(worker) + tried) % shares_.size();
    Share& share = *shares_[at];
    const std::unique_lock<std::mutex> taking(share.lock, std::try_to_lock);
    if (!taking.owns_lock()) {
      continue;
    }
    // A unit of a table of thousands of intervals takes a while to add: the cancel is tested before each.
    while (calc_.IsRunning()) {
      const int64_t ordinal = share.next.load(std::memory_order_relaxed);
      // A share that goes on from another's products takes a unit once that one has.
      if (share.after >= 0 &&
          shares_[static_cast<size_t>(share.after)]->next.load(std::memory_order_acquire) <= ordinal) {
        break;
      }
      Unit* unit = nullptr;
      {
        const std::lock_guard<std::mutex> hold(lock_);
        unit = stopped_ ? nullptr : FormedAt(ordinal);
        if (unit != nullptr && unit->failure != nullptr) {
          // The order has reached a unit whose starts failed.
          Fail(unit->failure, ordinal);
          unit = nullptr;
        }
      }
      if (unit == nullptr) {
        break;
      }
      if (!unit->cases.empty()) {
        const bool own = !share.rows.empty();
        const size_t count = unit->cases.size();
        double* const carries = unit->carries.data();
        const ShareForming forming{share.terms.data(), share.m.data(),
                                   share.after >= 0 ? carries + static_cast<size_t>(share.after) * count : nullptr,
                                   share.passes ? carries + at * count : nullptr};
        try {
          calc_.AddCasesToShare(share.sums,
                                {own ? share.rows.data() : calc_.tmpCohortMatrix_.data(), share.rowSums.data(),
                                 own ? share.cumulative : calc_.spIntCumExpected_},
                                unit->cases, unit->termsOf.data(), forming);
        } catch (const QmException&) {
          // A case's terms failed (a missing rate): the first failure in record order is found once the pass ends.
          const std::lock_guard<std::mutex> hold(lock_);
          Fail(std::current_exception(), ordinal);
          break;
        }
      }
      share.next.store(ordinal + 1, std::memory_order_release);
      did = true;
      {
        const std::lock_guard<std::mutex> hold(lock_);
        Passed(*unit);
      }
    }
  }
  // Units taken or given back may let the waiting workers go on.
  if (did) {
    changed_.notify_all();
  }
  return did;
}

void SurvCalc::CaseOrder::Fail(std::exception_ptr failure, int64_t ordinal) {
  if (failure_ == nullptr || ordinal < failedAt_) {
    failure_ = std::move(failure);
    failedAt_ = ordinal;
  }
  stopped_ = true;
  ++changes_;
}

std::exception_ptr SurvCalc::CaseOrder::FirstFailure() const {
  // Every unit before the order's first has been taken by every share, so that none of its cases failed; the units
  // from there to the failure's are whole, and forming their cases' terms in record order meets the first failure.
  std::vector<double> terms(termCount_);
  for (int64_t ordinal = first_; ordinal <= failedAt_ && ordinal - first_ < std::ssize(order_); ++ordinal) {
    const Unit& unit = *order_[static_cast<size_t>(ordinal - first_)];
    if (unit.failure != nullptr) {
      return unit.failure;
    }
    for (size_t c = 0; c < unit.cases.size(); ++c) {
      try {
        calc_.FormCaseTerms(std::span(unit.cases).subspan(c, 1), terms.data());
      } catch (const QmException&) {
        return std::current_exception();
      }
    }
  }
  return failure_;
}

SurvCalc::CaseOrder::Unit* SurvCalc::CaseOrder::FormedAt(int64_t ordinal) const {
  const auto at = static_cast<size_t>(ordinal - first_);
  if (at >= order_.size() || !order_[at]->formed) {
    return nullptr;
  }
  return order_[at].get();
}

void SurvCalc::CaseOrder::Passed(Unit& unit) {
  // The share after this one may take the unit now.
  ++changes_;
  if (--unit.sharesLeft != 0) {
    return;
  }
  // The shares take the units in order, so every unit before this one has been taken by all of them too.
  while (!order_.empty() && order_.front()->sharesLeft == 0) {
    std::unique_ptr<Unit> done = std::move(order_.front());
    order_.pop_front();
    ++first_;
    held_ -= static_cast<int64_t>(done->cases.size());
    --heldUnits_;
    if (done->carries.capacity() != 0) {
      carryBuffers_.push_back(std::exchange(done->carries, {}));
    }
    spare_.push_back(std::move(done));
  }
  nextForm_ = std::max(nextForm_, first_);
}
