#include "engine/survival/surv_start_stripes.h"

#include <algorithm>

#include "library/core/qm_parallel_runs.h"

SurvCalc::StartStripes::StartStripes(size_t stops, int32_t workers, const StartBox& box, size_t ownBytes)
    : stops_(stops), box_(box), ownBytes_(ownBytes), stripes_(workers > 1 ? kStripes : 1) {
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

void SurvCalc::StartStripes::Count(size_t worker, std::span<const int32_t> places, const int32_t* verdicts,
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
  if (own.filled[stripe] != 0) {
    const std::lock_guard<std::mutex> hold(stripes_[stripe].lock);
    stripes_[stripe].counts->CountHashed(std::span(own.pending).subspan(first, own.filled[stripe]),
                                         own.hashes.data() + first);
  }
  own.filled[stripe] = 0;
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
