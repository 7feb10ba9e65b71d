/*
 * Counts survival cases by start from several workers at once, in one table, in a table per
 * worker, or in hash stripes. Count either adds a batch straight to a table or sorts its cases
 * into parcels, which travel to a stripe's posted list, are counted under that stripe's lock, and
 * return to the worker that filled them. Settle comes after the last Count: it merges whatever is
 * still in own tables or parcels and hands out the tables to read. The running byte total and the
 * outgrown flag are shared by all workers, and once the flag is set counting stops.
 */
#include "engine/survival/surv_start_stripes.h"

#include <algorithm>
#include <cstdint>
#include <thread>

#include "library/core/qm_parallel_runs.h"

size_t SurvCalc::StartStripes::MostBytes(const StartBox& box, size_t stops) noexcept {
  // At least one stop is assumed, so the division below cannot be by zero. Dividing the budget
  // also avoids an overflowing product: 100 stops take 200 bytes a start, so a box of up to 671088
  // starts gets 0, and a larger or empty one gets the budget.
  const size_t countBytes = std::max<size_t>(stops, 1) * sizeof(uint16_t);
  return !box.Empty() && box.Size() <= kMostBytes / countBytes ? 0 : kMostBytes;
}

SurvCalc::StartStripes::StartStripes(size_t stops, int32_t workers, const StartBox& box, const Setting& setting)
    : stops_(stops),
      box_(box),
      ownBytes_(setting.ownBytes),
      parcelCases_(setting.singleCaseParcels ? 1 : kParcelCases),
      spareParcels_(setting.singleCaseParcels ? 0 : kSpareParcels),
      stripes_(workers > 1 || setting.mostBytes != 0 ? kStripes : 1),
      mostBytes_(setting.whole && setting.mostBytes != 0 ? SIZE_MAX : setting.mostBytes) {
  // Counts with a budget are sparse where a start's whole counts take more than a cache line.
  const bool sparse = setting.mostBytes != 0 && !setting.whole && stops * sizeof(uint16_t) > kMostWholeBytes;
  for (Stripe& stripe : stripes_) {
    stripe.counts = std::make_unique<StartCounts>(stops, stripes_.size() > 1 ? box.Unboxed() : box, arena_, sparse);
    Gained(stripe.counts->Bytes());
  }
  // With one stripe own_ stays empty, which Count and Settle rely on to skip parcels and spilling.
  if (stripes_.size() > 1) {
    own_.resize(static_cast<size_t>(std::max(workers, 1)));
    for (std::unique_ptr<Own>& own : own_) {
      own = std::make_unique<Own>();
      // Under a budget a worker starts as spilled, so it never makes an own table and its cases go
      // to parcels from the first batch.
      own->spilled = setting.mostBytes != 0;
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
  // The parcels posted to the worker's stripes wait for it alone.
  for (size_t stripe = worker; stripe < kStripes; stripe += own_.size()) {
    // The relaxed load is only a hint that saves taking the lock; a parcel missed here is counted
    // by a later call or by Settle.
    if (stripes_[stripe].posted.load(std::memory_order_relaxed) != nullptr) {
      CountStripe(stripe, nullptr);
    }
  }
  Own& own = *own_[worker];
  if (!own.spilled) {
    if (own.counts == nullptr) {
      own.counts = std::make_unique<StartCounts>(stops_, box_, arena_, false);
    }
    own.counts->CountPlaced(places, verdicts);
    own.counts->Count(cases);
    // Checked after the whole batch is in the table, so the spill carries it along and the next
    // batch is the first to use parcels.
    if (own.counts->CountBytes() > ownBytes_) {
      Spill(own, worker);
    }
    return;
  }
  // Sized once and never again, since filling, spare and the posted lists hold pointers into this
  // vector.
  if (own.parcels.empty()) {
    own.parcels.resize(kStripes + spareParcels_);
    for (size_t p = 0; p < own.parcels.size(); ++p) {
      own.parcels[p].worker = worker;
      if (p < kStripes) {
        own.filling[p] = &own.parcels[p];
      } else {
        own.parcels[p].next = own.spare;
        own.spare = &own.parcels[p];
      }
    }
  }
  for (const StartCounts::Case& c : cases) {
    const size_t hash = StartCounts::Hash(c.key);
    const size_t stripe = StartCounts::StripeOf(hash, kStripeBits);
    Parcel* parcel = own.filling[stripe];
    parcel->cases[parcel->filled] = c;
    parcel->hashes[parcel->filled] = hash;
    if (++parcel->filled < parcelCases_) {
      continue;
    }
    if (Owner(stripe) == worker) {
      CountStripe(stripe, parcel);
      parcel->filled = 0;
    } else {
      // Posted first, so that a worker of no spare parcels can count it for its owner and take it back.
      Push(stripes_[stripe].posted, parcel);
      own.filling[stripe] = TakeParcel(own);
    }
    // Counts that have outgrown take no more memory.
    if (Outgrown()) {
      return;
    }
  }
}

std::vector<const SurvCalc::StartCounts*> SurvCalc::StartStripes::Settle() {
  std::vector<const StartCounts*> tables;
  if (std::none_of(own_.begin(), own_.end(), [](const std::unique_ptr<Own>& own) { return own->spilled; })) {
    for (const std::unique_ptr<Own>& own : own_) {
      if (own->counts != nullptr) {
        tables.push_back(own->counts.get());
      }
    }
    // Empty when there is one stripe or no worker has counted; the stripes are returned then, so
    // the result always has a table.
    if (!tables.empty()) {
      return tables;
    }
  }
  const auto workers = static_cast<int32_t>(own_.size());
  QmParallelRuns spilling(workers, workers);
  spilling.Run([this](int32_t worker, int32_t) {
    const auto at = static_cast<size_t>(worker);
    // Does nothing more for a worker that spilled during the passes, as its own table is already
    // gone.
    Spill(*own_[at], at);
  });
  QmParallelRuns counting(static_cast<int32_t>(own_.empty() ? 0 : kStripes), std::max(workers, 1));
  counting.Run([this](int32_t run, int32_t) {
    const auto stripe = static_cast<size_t>(run);
    const std::lock_guard<std::mutex> hold(stripes_[stripe].lock);
    CountPosted(stripe);
    // Each run reads only its own stripe's entry of filling, so no two runs touch the same partly
    // filled parcel. The entry is null for a worker that never used parcels.
    for (const std::unique_ptr<Own>& own : own_) {
      if (Parcel* parcel = own->filling[stripe]; parcel != nullptr) {
        CountParcel(stripe, *parcel);
        parcel->filled = 0;
      }
    }
  });
  for (const Stripe& stripe : stripes_) {
    tables.push_back(stripe.counts.get());
  }
  return tables;
}

void SurvCalc::StartStripes::CountStripe(size_t stripe, Parcel* own) {
  const std::lock_guard<std::mutex> hold(stripes_[stripe].lock);
  CountPosted(stripe);
  if (own != nullptr) {
    CountParcel(stripe, *own);
  }
}

void SurvCalc::StartStripes::CountPosted(size_t stripe) {
  // The parcels not yet given back, also when a count raises: their workers may be waiting for them.
  struct Posted {
    StartStripes& stripes;
    Parcel* first;
    ~Posted() {
      while (first != nullptr) {
        Parcel* const parcel = first;
        // The next pointer is read before Push, which overwrites it to link the parcel into the
        // returned list.
        first = parcel->next;
        parcel->filled = 0;
        Push(stripes.own_[parcel->worker]->returned, parcel);
      }
    }
  } posted{*this, stripes_[stripe].posted.exchange(nullptr, std::memory_order_acquire)};
  for (Parcel* parcel = posted.first; parcel != nullptr; parcel = parcel->next) {
    CountParcel(stripe, *parcel);
  }
}

void SurvCalc::StartStripes::CountParcel(size_t stripe, const Parcel& parcel) {
  // A skipped parcel still goes back through CountPosted, so a worker waiting in TakeParcel gets
  // on even after the budget is passed.
  if (Outgrown()) {
    return;
  }
  StartCounts& counts = *stripes_[stripe].counts;
  // The growth is measured with the stripe's lock held, so no other worker's growth of this table
  // is counted twice.
  const size_t before = counts.Bytes();
  counts.CountHashed(std::span(parcel.cases).first(parcel.filled), parcel.hashes.data());
  Gained(counts.Bytes() - before);
}

// Called with no stripe lock held, and CountStripe takes one at a time, so workers helping each
// other cannot deadlock.
SurvCalc::StartStripes::Parcel* SurvCalc::StartStripes::TakeParcel(Own& own) {
  while (own.spare == nullptr) {
    own.spare = own.returned.exchange(nullptr, std::memory_order_acquire);
    if (own.spare != nullptr) {
      break;
    }
    // Every parcel of the worker is posted: the worker counts those waiting, its owners' work, until one comes back
    // (those being counted come back when their counting ends).
    bool counted = false;
    for (size_t stripe = 0; stripe < kStripes; ++stripe) {
      if (stripes_[stripe].posted.load(std::memory_order_relaxed) != nullptr) {
        CountStripe(stripe, nullptr);
        counted = true;
      }
    }
    // Nothing was left to count, so this worker's parcels are in other workers' hands; it gives up
    // its time slice and looks again.
    if (!counted) {
      std::this_thread::yield();
    }
  }
  Parcel* const parcel = own.spare;
  own.spare = parcel->next;
  parcel->next = nullptr;
  return parcel;
}

void SurvCalc::StartStripes::Push(std::atomic<Parcel*>& list, Parcel* parcel) noexcept {
  parcel->next = list.load(std::memory_order_relaxed);
  // A failed exchange reloads the current head into the parcel's next, so the retry links to the
  // right one. Release makes the parcel's contents visible to whoever takes the list with acquire,
  // and lists are only ever taken whole.
  while (!list.compare_exchange_weak(parcel->next, parcel, std::memory_order_release, std::memory_order_relaxed)) {
  }
}

void SurvCalc::StartStripes::Gained(size_t bytes) noexcept {
  // fetch_add returns the total before this gain, so adding bytes gives the new one; reaching the
  // budget exactly does not outgrow it. Without a budget nothing is added up.
  if (mostBytes_ != 0 && bytes_.fetch_add(bytes, std::memory_order_relaxed) + bytes > mostBytes_) {
    outgrown_.store(true, std::memory_order_relaxed);
  }
}

// Leaves the byte total alone, because own tables exist only where there is no budget.
void SurvCalc::StartStripes::Spill(Own& own, size_t worker) {
  own.spilled = true;
  if (own.counts == nullptr) {
    return;
  }
  spilled_.fetch_add(1, std::memory_order_relaxed);
  const StartCounts& counts = *own.counts;
  // Slots are grouped by stripe first, so each stripe's lock is taken at most once per spill.
  std::vector<std::vector<size_t>> byStripe(kStripes);
  std::vector<int32_t> whole(stops_);
  for (size_t slot = 0; slot < counts.NumStarts(); ++slot) {
    byStripe[StartCounts::StripeOf(StartCounts::Hash(counts.KeyOf(slot)), kStripeBits)].push_back(slot);
  }
  for (size_t n = 0; n < kStripes; ++n) {
    // Workers start at different stripes so that spills at the same time seldom meet at one lock:
    // worker 1 begins at 8, worker 2 at 16, and worker 8 wraps round to 0.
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

// Deletes through a functor defined where StartStripes is a complete type; a null pointer is
// ignored.
void SurvCalc::StartStripesEnd::operator()(StartStripes* starts) const noexcept {
  delete starts;
}
