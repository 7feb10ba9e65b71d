#include "engine/survival/surv_start_stripes.h"

#include <algorithm>

#include "library/core/qm_parallel_runs.h"

size_t SurvCalc::StartStripes::MostBytes(const StartBox& box, size_t stops) noexcept {
  const size_t countBytes = std::max<size_t>(stops, 1) * sizeof(uint16_t);
  return !box.Empty() && box.Size() <= kMostBytes / countBytes ? 0 : kMostBytes;
}

SurvCalc::StartStripes::StartStripes(size_t stops, int32_t workers, const StartBox& box, size_t ownBytes,
                                     size_t mostBytes)
    : stops_(stops),
      box_(box),
      ownBytes_(ownBytes),
      stripes_(workers > 1 || mostBytes != 0 ? kStripes : 1),
      mostBytes_(mostBytes) {
  // Sparse counts have a budget: it takes their last chunk of blocks once.
  if (mostBytes != 0 && stops * sizeof(uint16_t) > kMostWholeBytes) {
    blocks_ = std::make_unique<StartCounts::StopBlocks>(stops, arena_);
    Gained(blocks_->ChunkBytes());
  }
  for (Stripe& stripe : stripes_) {
    stripe.counts =
        std::make_unique<StartCounts>(stops, stripes_.size() > 1 ? box.Unboxed() : box, arena_, blocks_.get());
  }
  if (stripes_.size() > 1) {
    own_.resize(static_cast<size_t>(std::max(workers, 1)));
    for (Own& own : own_) {
      own.spilled = mostBytes != 0;
    }
  }
}

void SurvCalc::StartStripes::Count(size_t worker, std::span<const int32_t> places, const int32_t* verdicts,
                                   std::span<const StartCounts::Case> cases) {
  if (Outgrown()) {
    return;
  }
  if (stripes_.size() == 1) {
    StartCounts& counts = *stripes_[0].counts;
    counts.CountPlaced(places, verdicts);
    counts.Count(cases);
    return;
  }
  Own& own = own_[worker];
  if (!own.spilled) {
    if (own.counts == nullptr) {
      own.counts = std::make_unique<StartCounts>(stops_, box_, arena_, nullptr);
    }
    own.counts->CountPlaced(places, verdicts);
    own.counts->Count(cases);
    if (own.counts->CountBytes() > ownBytes_) {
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
      // Counts that have outgrown take no more memory.
      if (Outgrown()) {
        return;
      }
    }
  }
}

std::vector<const SurvCalc::StartCounts*> SurvCalc::StartStripes::Settle() {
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

void SurvCalc::StartStripes::CountPending(Own& own, size_t stripe) {
  const size_t first = stripe * kPendingCases;
  if (own.filled[stripe] != 0 && !Outgrown()) {
    const std::lock_guard<std::mutex> hold(stripes_[stripe].lock);
    StartCounts& counts = *stripes_[stripe].counts;
    const size_t before = counts.Bytes();
    counts.CountHashed(std::span(own.pending).subspan(first, own.filled[stripe]), own.hashes.data() + first);
    Gained(counts.Bytes() - before);
  }
  own.filled[stripe] = 0;
}

void SurvCalc::StartStripes::Gained(size_t bytes) noexcept {
  if (mostBytes_ != 0 && bytes_.fetch_add(bytes, std::memory_order_relaxed) + bytes > mostBytes_) {
    outgrown_.store(true, std::memory_order_relaxed);
  }
}

void SurvCalc::StartStripes::Spill(Own& own, size_t worker) {
  own.spilled = true;
  if (own.counts == nullptr) {
    return;
  }
  spilled_.fetch_add(1, std::memory_order_relaxed);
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

void SurvCalc::StartStripesEnd::operator()(StartStripes* starts) const noexcept {
  delete starts;
}
