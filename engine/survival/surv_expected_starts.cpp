// Where a case's expected survival starts (the box of starts, surv_calc.h) and its expected survival over each
// interval from there.
//
// Expected survival of interval k of a case (statistics 5 and 7), from the expected-rate table at the offset
// GetBaseOffset(other variables) + year groups x age + year group of the calendar year:
//   annual intervals   m = the rate at the case's age and year of the age-calculation date, both stepped by one per
//                      interval and capped at the table's largest age and at year code 255;
//   other lengths      m = the product of the monthly rates (the table holds twelfth roots) of the interval's months,
//                      age and calendar time stepped in months (age capped at the largest age x 12, calendar months
//                      at 3060) and looked up at their whole years.
// Ederer II sums m and the cumulative product over every interval, also those after the case's stop interval; the
// Hakulinen sums run over the potential follow-up to the study cut-off (cohort_interval_row.h). The cumulative
// products are a chain of multiplications each: the sums by start form those of kTermRows starts side by side, so that
// their multiplications overlap, every product the one the start alone gives.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_exp_rates.h"

namespace {

constexpr int32_t kLastRateYear = 255;

}  // namespace

SurvCalc::StartBox::StartBox(int32_t cells, const SurvExpRates& rates, bool annual)
    : maxAge_(rates.GetMaxAge()),
      yearTimes_(annual ? 1 : 12),
      monthTimes_(annual ? 0 : 1),
      lastTime_(annual ? kLastRateYear : SurvExpRates::kLastMonth) {
  const int64_t bases = rates.GetNumRates();
  const int64_t yearGroups = rates.GetNumYearGroups();
  const int64_t timeSteps = (lastTime_ + yearGroups) / yearGroups;
  if (cells <= 0 || bases <= 0 || yearGroups <= 0 || maxAge_ < 0 || cells * bases * timeSteps > kMostPlaces) {
    return;
  }
  cells_ = static_cast<uint32_t>(cells);
  bases_ = static_cast<uint32_t>(bases);
  ages_ = static_cast<uint32_t>(maxAge_) + 1;
  times_ = static_cast<uint32_t>(lastTime_) + 1;
  yearGroups_ = static_cast<uint32_t>(yearGroups);
  timeSteps_ = static_cast<uint32_t>(timeSteps);
}

std::array<int32_t, 4> SurvCalc::StartBox::StartAt(int32_t place) const noexcept {
  const auto at = static_cast<uint32_t>(place);
  const uint32_t stepTimes = yearGroups_ * timeSteps_;
  const uint32_t steps = bases_ / yearGroups_;
  const uint32_t step = at / stepTimes % steps;
  const uint32_t ageStep = step % ages_;
  return {static_cast<int32_t>(at / stepTimes / steps), static_cast<int32_t>((step - ageStep) * yearGroups_),
          static_cast<int32_t>(ageStep), static_cast<int32_t>(at % stepTimes)};
}

SurvCalc::RateCursor SurvCalc::StartRates(const DecidedCase& c) const {
  if (monthsPerInterval_ == 12) {
    return {c.base, c.age, c.ageYear, -1, -1, 0};
  }
  return {c.base, c.age * 12, c.ageYear * 12 + c.ageMonth - 1, -1, -1, 0};
}

inline double SurvCalc::NextAnnual(RateCursor& cursor) const {
  const int32_t age = std::min<int32_t>(cursor.age, expRates_->GetMaxAge());
  const int32_t year = std::min(cursor.time, kLastRateYear);
  ++cursor.age;
  ++cursor.time;
  return expRates_->GetCaseRate(cursor.base, age, static_cast<int16_t>(year));
}

inline double SurvCalc::NextNonAnnual(RateCursor& cursor) const {
  double m = 1.0;
  for (int16_t month = 0; month < monthsPerInterval_; ++month) {
    const int32_t age = std::min<int32_t>(cursor.age, expRates_->GetMaxAge() * 12) / 12;
    const int32_t year = std::min(cursor.time, SurvExpRates::kLastMonth) / 12;
    if (age != cursor.rateAge || year != cursor.rateYear) {
      cursor.rate = expRates_->GetCaseRate(cursor.base, age, static_cast<int16_t>(year));
      cursor.rateAge = age;
      cursor.rateYear = year;
    }
    m *= cursor.rate;
    ++cursor.age;
    ++cursor.time;
  }
  return m;
}

template <class Each>
void SurvCalc::ForEachExpected(RateCursor cursor, size_t intervals, Each&& each) const {
  if (monthsPerInterval_ == 1) {
    // One-month intervals: a rate holds for every month until the age in years or the calendar year changes.
    const int32_t lastAge = expRates_->GetMaxAge() * 12;
    for (size_t k = 0; k < intervals;) {
      const double rate =
          expRates_->GetCaseRate(cursor.base, std::min(cursor.age, lastAge) / 12,
                                 static_cast<int16_t>(std::min(cursor.time, SurvExpRates::kLastMonth) / 12));
      const auto months =
          static_cast<size_t>(expRates_->MonthsOfOneRate(cursor.age, cursor.time, static_cast<int32_t>(intervals - k)));
      each(k, k + months, rate);
      k += months;
      cursor.age += static_cast<int32_t>(months);
      cursor.time += static_cast<int32_t>(months);
    }
    return;
  }
  const bool annual = monthsPerInterval_ == 12;
  for (size_t k = 0; k < intervals; ++k) {
    each(k, k + 1, annual ? NextAnnual(cursor) : NextNonAnnual(cursor));
  }
}

void SurvCalc::ExpectedTerms(RateCursor cursor, size_t intervals, double* m, double* product) const {
  double cumulative = 1.0;
  ForEachExpected(cursor, intervals, [&](size_t first, size_t end, double rate) {
    for (size_t k = first; k < end; ++k) {
      m[k] = rate;
      cumulative *= rate;
      product[k] = cumulative;
    }
  });
}

namespace {

// The cumulative products of kRows rows of m side by side (row i at m + i x stride), product k of row i at
// products[k x kRows + i]: each is its row's product in interval order, the one its row alone gives, while the
// multiplications of the rows overlap (the products of a row each wait for the one before; those of the rows side by
// side lie together, which lets them go on while the row before waits).
template <size_t kRows>
void CumulativeProducts(size_t intervals, const double* __restrict m, size_t stride,
                        double* __restrict products) noexcept {
  std::array<double, kRows> cumulative;
  cumulative.fill(1.0);
  for (size_t k = 0; k < intervals; ++k) {
    for (size_t i = 0; i < kRows; ++i) {
      cumulative[i] *= m[i * stride + k];
      products[k * kRows + i] = cumulative[i];
    }
  }
}

}  // namespace

void SurvCalc::ExpectedTerms(std::span<const RateCursor> cursors, size_t intervals, double* m, size_t stride,
                             double* products) const {
  for (size_t i = 0; i < cursors.size(); ++i) {
    double* const row = m + i * stride;
    ForEachExpected(cursors[i], intervals,
                    [row](size_t first, size_t end, double rate) { std::fill(row + first, row + end, rate); });
  }
  static_assert(kTermRows == 4);
  switch (cursors.size()) {
    case 1:
      CumulativeProducts<1>(intervals, m, stride, products);
      break;
    case 2:
      CumulativeProducts<2>(intervals, m, stride, products);
      break;
    case 3:
      CumulativeProducts<3>(intervals, m, stride, products);
      break;
    default:
      CumulativeProducts<kTermRows>(intervals, m, stride, products);
      break;
  }
}

SurvCalc::RateCursor SurvCalc::StartCursor(int32_t base, int32_t age, int32_t time) const noexcept {
  return {base, monthsPerInterval_ == 12 ? age : age * 12, time};
}
