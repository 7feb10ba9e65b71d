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

void SurvCalc::StartTerms::Form(std::span<const DecidedCase> cases, const double** terms, std::vector<double>& own) {
  size_t alone = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const DecidedCase& c = cases[i];
    const int32_t place = box_->PlaceOf(0, c.base, box_->Age(c.age), box_->Time(c.ageYear, c.ageMonth));
    const uint32_t entry = place < 0 ? kNotKept : Find(place);
    terms[i] = entry == kNotKept ? nullptr : TermsOf(entry);
    alone += entry == kNotKept ? 1 : 0;
  }
  own.resize(alone * count_);
  double* next = own.data();
  for (size_t i = 0; i < cases.size() && alone != 0; ++i) {
    if (terms[i] == nullptr) {
      calc_.FormCaseTerms(cases.subspan(i, 1), next);
      terms[i] = next;
      next += count_;
    }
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

// A unit of the order: its cases (none in the unit that ends a run), each one's terms and the terms formed for its
// cases alone (a buffer of the order's while the unit is in the window), whether a thread has taken its terms to find
// and whether they are found, the failure of forming them, and the shares that have still to take it.
struct SurvCalc::CaseOrder::Unit {
  std::vector<DecidedCase> cases;
  std::vector<const double*> termsOf;
  std::vector<double> terms;
  bool forming = false;
  bool formed = false;
  std::exception_ptr failure;
  size_t sharesLeft = 0;
};

// A share of the sums and the ordinal of the next unit it takes, all the thread's that holds the share's lock: the
// sums of expected survival of its interval rows and, with several shares, its own copy of the foundation matrix,
// whose other rows of the share it adds to.
struct SurvCalc::CaseOrder::Share {
  std::mutex lock;
  SumShare sums{};
  int64_t next = 0;
  std::vector<double> rowSums;
  std::vector<CohortIntervalRow> rows;
  std::vector<std::vector<double>> cumulative;
};

SurvCalc::CaseOrder::CaseOrder(SurvCalc& calc, int32_t workers)
    : calc_(calc),
      starts_(calc),
      termCount_(calc.CaseTermCount()),
      unitCases_(termCount_ == 0
                     ? kMostUnitCases
                     : std::clamp<size_t>(SetOr(calc.unitTermBytes_, kUnitTermBytes) / (termCount_ * sizeof(double)), 1,
                                          kMostUnitCases)),
      window_(2 * static_cast<size_t>(std::max(workers, 1)) + 2),
      writers_(static_cast<size_t>(std::max(workers, 1))) {
  const size_t matrixBytes = calc.tmpCohortMatrix_.size() * sizeof(CohortIntervalRow);
  const std::vector<SumShare> cut = calc.ShareSums(matrixBytes <= kMostCopyBytes ? std::max(workers, 1) : 1);
  for (const SumShare& sums : cut) {
    shares_.push_back(std::make_unique<Share>());
    shares_.back()->sums = sums;
    shares_.back()->rowSums = calc.ShareRowSums(sums);
    // Each share adds to a copy of its own, so that no two threads write the same lines of the matrix.
    if (cut.size() > 1) {
      shares_.back()->rows = calc.tmpCohortMatrix_;
      shares_.back()->cumulative = calc.spIntCumExpected_;
    }
  }
}

SurvCalc::CaseOrder::~CaseOrder() = default;

bool SurvCalc::CaseOrder::Put(int32_t worker, int32_t run, std::span<const DecidedCase> cases) try {
  for (size_t at = 0; at < cases.size(); at += unitCases_) {
    Submit(worker, run, cases.subspan(at, std::min(unitCases_, cases.size() - at)), false);
  }
  while (Help()) {
  }
  std::unique_lock<std::mutex> hold(lock_);
  while (!stopped_ && calc_.IsRunning() &&
         (order_.size() > kMostOrderUnits * window_ ||
          ((held_ > kMostHeldCases || heldUnits_ > kMostHeldUnits) && run != units_.NextRun()))) {
    const uint64_t seen = changes_;
    hold.unlock();
    const bool helped = Help();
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
  while (Help()) {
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
    if (!Help()) {
      break;
    }
  }
  const std::lock_guard<std::mutex> hold(lock_);
  if (failure_ != nullptr) {
    std::rethrow_exception(failure_);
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

bool SurvCalc::CaseOrder::Help() {
  bool did = AddShares();
  Unit* unit = nullptr;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    const int64_t end = first_ + static_cast<int64_t>(std::min(window_, order_.size()));
    for (; nextForm_ < end && unit == nullptr; ++nextForm_) {
      Unit* candidate = order_[static_cast<size_t>(nextForm_ - first_)].get();
      if (!candidate->formed && !candidate->forming) {
        candidate->forming = true;
        unit = candidate;
        if (!termBuffers_.empty()) {
          unit->terms = std::move(termBuffers_.back());
          termBuffers_.pop_back();
        }
      }
    }
  }
  if (unit == nullptr) {
    return did;
  }
  unit->termsOf.resize(unit->cases.size());
  try {
    starts_.Form(unit->cases, unit->termsOf.data(), unit->terms);
  } catch (...) {
    unit->failure = std::current_exception();
  }
  {
    const std::lock_guard<std::mutex> hold(lock_);
    unit->formed = true;
    ++changes_;
  }
  changed_.notify_all();
  AddShares();
  return true;
}

bool SurvCalc::CaseOrder::AddShares() {
  bool did = false;
  bool given = false;
  for (const std::unique_ptr<Share>& share : shares_) {
    const std::unique_lock<std::mutex> taking(share->lock, std::try_to_lock);
    if (!taking.owns_lock()) {
      continue;
    }
    // A unit of a table of thousands of intervals takes a while to add: the cancel is tested before each.
    while (calc_.IsRunning()) {
      Unit* unit = nullptr;
      {
        const std::lock_guard<std::mutex> hold(lock_);
        unit = FormedAt(share->next);
        if (unit != nullptr && unit->failure != nullptr) {
          // The order has reached a unit whose terms failed: its failure is the pass's.
          if (failure_ == nullptr) {
            failure_ = unit->failure;
          }
          stopped_ = true;
          unit = nullptr;
        }
      }
      if (unit == nullptr) {
        break;
      }
      if (!unit->cases.empty()) {
        const bool own = !share->rows.empty();
        calc_.AddCasesToShare(share->sums,
                              {own ? share->rows.data() : calc_.tmpCohortMatrix_.data(), share->rowSums.data(),
                               own ? share->cumulative : calc_.spIntCumExpected_},
                              unit->cases, unit->termsOf.data());
      }
      ++share->next;
      did = true;
      {
        const std::lock_guard<std::mutex> hold(lock_);
        given = Passed(*unit) || given;
      }
    }
  }
  // Units given back may let the waiting workers go on.
  if (given) {
    changed_.notify_all();
  }
  return did;
}

SurvCalc::CaseOrder::Unit* SurvCalc::CaseOrder::FormedAt(int64_t ordinal) const {
  const auto at = static_cast<size_t>(ordinal - first_);
  if (at >= order_.size() || !order_[at]->formed) {
    return nullptr;
  }
  return order_[at].get();
}

bool SurvCalc::CaseOrder::Passed(Unit& unit) {
  if (--unit.sharesLeft != 0) {
    return false;
  }
  ++changes_;
  // The shares take the units in order, so every unit before this one has been taken by all of them too.
  while (!order_.empty() && order_.front()->sharesLeft == 0) {
    std::unique_ptr<Unit> done = std::move(order_.front());
    order_.pop_front();
    ++first_;
    held_ -= static_cast<int64_t>(done->cases.size());
    --heldUnits_;
    if (done->terms.capacity() != 0) {
      termBuffers_.push_back(std::exchange(done->terms, {}));
    }
    spare_.push_back(std::move(done));
  }
  nextForm_ = std::max(nextForm_, first_);
  return true;
}
