// The sums of the survival record pass that adds each case in record order (surv_case_order.h), and a case listing's
// work rows: each case's terms of expected survival and what they add to the rows of its cohort
// (cohort_interval_row.h), each term where a single case's work row would hold it.
//
// A case's terms (CaseTermCount of them), from m, its expected survival over each interval, and P, the cumulative
// products of m:
//   Ederer II   m and P of each interval, then for each special interval the cumulative expected survival inside it
//               to the end of each of its intervals (G);
//   Hakulinen   of each interval h (P before it, 1 before the first), h(1 - m), 1 - m and sqrt(m), then for each
//               special interval the cumulative expected survival inside it to the start of each of its intervals (v)
//               and (1 - m)v.
// A case's terms reach over every interval (Ederer II), or up to the partial interval of its potential follow-up
// (Hakulinen): the later entries are not set. A start of expected survival has the terms of every interval.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/calc/math_helpers.h"
#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_calc_parameters.h"
#include "library/core/qm_exception.h"

namespace {

using namespace surv_calc;

constexpr const char* kClassName = "SurvCalc";
constexpr uintptr_t kCacheLine = 64;

// The sums of the interval rows first to first + width - 1 of a block, one array of width sums for each of the
// method's (exp[0] and exp[1] under Ederer II; exp[0] to exp[7] under Hakulinen) one after another: each case adds
// its terms (t, from interval 1 on), in its order, the terms of each sum a range of intervals at a time. Ederer II:
// m into exp[0] of the intervals the case is followed into, P into exp[1]. Hakulinen: the complete intervals of the
// potential follow-up h(1 - m) into exp[1] and, followed, 1 - m into exp[5]; those and the partial one h into exp[2]
// and, followed, 1 into exp[6]; the partial one h sqrt(m) into exp[3], h(1 - sqrt(m)) into exp[0] and, followed,
// sqrt(m) into exp[7] and 1 - sqrt(m) into exp[4].
struct RowSums {
  double* sums;
  size_t width;
  int32_t first;

  // The number of the rows from first up to last.
  size_t Through(int32_t last) const noexcept {
    return static_cast<size_t>(std::clamp<int32_t>(last - first + 1, 0, static_cast<int32_t>(width)));
  }
  void AddEderer(const double* t, size_t n, int32_t stop) const noexcept {
    const double* const m = t + (first - 1);
    const double* const product = m + n;
    double* const followed = sums;
    double* const all = sums + width;
    for (size_t k = 0, end = Through(stop); k < end; ++k) {
      followed[k] += m[k];
    }
    for (size_t k = 0; k < width; ++k) {
      all[k] += product[k];
    }
  }
  void AddHakulinen(const double* t, size_t n, int32_t stop, int32_t complete, int32_t intervals) const noexcept {
    const double* const h = t + (first - 1);
    const double* const a = h + n;
    const double* const b = h + 2 * n;
    const double* const root = h + 3 * n;
    const auto sum = [this](size_t e) { return sums + e * width; };
    for (size_t k = 0, end = Through(complete); k < end; ++k) {
      sum(1)[k] += a[k];
    }
    for (size_t k = 0, end = Through(std::min(complete, stop)); k < end; ++k) {
      sum(5)[k] += b[k];
    }
    for (size_t k = 0, end = Through(intervals); k < end; ++k) {
      sum(2)[k] += h[k];
    }
    for (size_t k = 0, end = Through(std::min(intervals, stop)); k < end; ++k) {
      sum(6)[k] += 1.0;
    }
    const int32_t partial = complete + 1;
    if (partial <= intervals && Through(partial) > Through(complete)) {
      const size_t k = Through(complete);
      sum(3)[k] += h[k] * root[k];
      sum(0)[k] += h[k] * (1 - root[k]);
      if (partial <= stop) {
        sum(7)[k] += root[k];
        sum(4)[k] += 1 - root[k];
      }
    }
  }
};

// The same interval in a special interval's expanded row: v and w = (1 - m)v.
void AddHakulinenExpanded(CohortIntervalRow& row, double v, double w, double root, bool whole) noexcept {
  row.exp[2] += v;
  if (whole) {
    row.exp[1] += w;
  } else {
    row.exp[3] += root * v;
    row.exp[0] += (1 - root) * v;
  }
}

}  // namespace

int32_t SurvCalc::HakulinenComplete(const DecidedCase& c) const noexcept {
  return c.potential / monthsPerInterval_;
}

int32_t SurvCalc::HakulinenIntervals(const DecidedCase& c) const noexcept {
  return std::clamp<int32_t>(HakulinenComplete(c) + 1, 0, numIntervals_);
}

size_t SurvCalc::CaseTermCount() const noexcept {
  if (!UsesExpectedRates()) {
    return 0;
  }
  return SpecialTermsAt(static_cast<int16_t>(spInt_->GetNumSpInts() + 1));
}

size_t SurvCalc::SpecialTermsAt(int16_t i) const noexcept {
  const size_t each = IsHakulinen() ? 2 : 1;
  size_t at = (IsHakulinen() ? 4 : 2) * static_cast<size_t>(numIntervals_);
  for (int16_t k = 1; k < i; ++k) {
    at += each * static_cast<size_t>(spInt_->GetSpIntLength(k));
  }
  return at;
}

void SurvCalc::FormTerms(RateCursor cursor, size_t intervals, double* terms) const {
  const auto n = static_cast<size_t>(numIntervals_);
  const int16_t specials = spInt_->GetNumSpInts();
  if (!IsHakulinen()) {
    double* const m = terms;
    ExpectedTerms(cursor, intervals, m, terms + n);
    for (int16_t i = 1; i <= specials; ++i) {
      double* const inside = terms + SpecialTermsAt(i);
      const int16_t low = spInt_->GetSpIntLow(i);
      double g = 1.0;
      for (int32_t j = low; j <= spInt_->GetSpIntHigh(i); ++j) {
        g *= m[j - 1];
        inside[j - low] = g;
      }
    }
    return;
  }
  // m and P first stand where sqrt(m) and h(1 - m) go.
  double* const h = terms;
  double* const a = terms + n;
  double* const b = terms + 2 * n;
  double* const root = terms + 3 * n;
  ExpectedTerms(cursor, intervals, root, a);
  const auto last = static_cast<int32_t>(intervals);
  for (int16_t i = 1; i <= specials; ++i) {
    const size_t at = SpecialTermsAt(i);
    const int16_t low = spInt_->GetSpIntLow(i);
    const int32_t length = spInt_->GetSpIntLength(i);
    double v = 1.0;
    for (int32_t k = low; k <= std::min<int32_t>(spInt_->GetSpIntHigh(i), last); ++k) {
      const double m = root[k - 1];
      terms[at + static_cast<size_t>(k - low)] = v;
      terms[at + static_cast<size_t>(length + k - low)] = (1 - m) * v;
      v *= m;
    }
  }
  double before = 1.0;
  for (size_t k = 0; k < intervals; ++k) {
    const double m = root[k];
    const double product = a[k];
    h[k] = before;
    a[k] = before * (1 - m);
    b[k] = 1 - m;
    root[k] = SafeSqrt(m);
    before = product;
  }
}

void SurvCalc::FormCaseTerms(std::span<const DecidedCase> cases, double* terms) const try {
  const size_t count = CaseTermCount();
  for (const DecidedCase& c : cases) {
    FormTerms(StartRates(c), static_cast<size_t>(IsHakulinen() ? HakulinenIntervals(c) : numIntervals_), terms);
    terms += count;
  }
}
QM_TRAIL("FormCaseTerms()", kClassName)

void SurvCalc::FormStartTerms(int32_t base, int32_t age, int32_t time, double* terms) const try {
  FormTerms(StartCursor(base, age, time), static_cast<size_t>(numIntervals_), terms);
}
QM_TRAIL("FormStartTerms()", kClassName)

void SurvCalc::AddCase(const DecidedCase& c) try {
  if (!UsesExpectedRates()) {
    return;
  }
  const size_t count = CaseTermCount();
  const auto n = static_cast<size_t>(numIntervals_);
  const size_t kinds = RowSumKinds();
  rateWork_.assign(count + kinds * n, 0.0);
  FormCaseTerms(std::span(&c, 1), rateWork_.data());
  const RowSums rows{rateWork_.data() + count, n, 1};
  if (IsHakulinen()) {
    rows.AddHakulinen(rateWork_.data(), n, c.stop, HakulinenComplete(c), HakulinenIntervals(c));
  } else {
    rows.AddEderer(rateWork_.data(), n, c.stop);
  }
  for (size_t k = 0; k < n; ++k) {
    CohortIntervalRow& row = caseRows_[k + 1];
    std::fill(std::begin(row.exp), std::end(row.exp), 0.0);
    for (size_t e = 0; e < kinds; ++e) {
      row.exp[e] = rows.sums[e * n + k];
    }
  }
}
QM_TRAIL("AddCase(short nStopInterval)", kClassName)

void SurvCalc::AddCrudeSums() try {
  const auto rows = static_cast<size_t>(GetRowsPerBlock());
  for (int16_t i = 1; i <= spInt_->GetNumSpInts(); ++i) {
    const std::vector<double>& cumulative = spIntCumExpected_[static_cast<size_t>(i - 1)];
    for (int32_t cell = 0; cell < numCohortCells_; ++cell) {
      const size_t block = static_cast<size_t>(numPeriodCells_ + cell) * rows;
      for (int16_t j = spInt_->GetSpIntLow(i); j <= spInt_->GetSpIntHigh(i); ++j) {
        spInt_->AddToCrudeExp(cell, i, j, cumulative[block + static_cast<size_t>(j)]);
      }
    }
  }
}
QM_TRAIL("AddCrudeSums()", kClassName)

// The work of each row and special interval a case adds to: the interval rows first, then the special intervals, cut
// where the work done reaches each share's part of the whole. A share takes at least kShareWork: each case costs each
// share about as much as that work.
std::vector<SurvCalc::SumShare> SurvCalc::ShareSums(int32_t most) const {
  constexpr int64_t kShareWork = 24;
  const bool expected = UsesExpectedRates();
  const int16_t specials = spInt_->GetNumSpInts();
  const int64_t rowWork = !expected ? 1 : IsHakulinen() ? 4 : 2;
  std::vector<int64_t> work(static_cast<size_t>(numIntervals_), rowWork);
  for (int16_t i = 1; i <= specials; ++i) {
    const int64_t length = spInt_->GetSpIntLength(i);
    work.push_back(!expected ? 1 : IsHakulinen() ? 2 * length + 1 : length + 2);
  }
  int64_t whole = 0;
  for (const int64_t w : work) {
    whole += w;
  }
  // The rows cut into as many shares as there may be, where their work allows (long follow-up: every share takes
  // every case, a part of its rows); else the cohorts into groups.
  const int32_t groups =
      whole / kShareWork >= most ? 1 : std::clamp(std::min(most, numCohortCells_), 1, std::max(most, 1));
  const int64_t shares =
      std::clamp<int64_t>(whole / kShareWork, 1, std::min<int64_t>(std::max(most / groups, 1), std::ssize(work)));
  std::vector<SumShare> cut;
  int64_t done = 0;
  size_t first = 0;
  const auto rows = static_cast<size_t>(numIntervals_);
  for (size_t item = 0; item < work.size(); ++item) {
    done += work[item];
    const auto made = static_cast<int64_t>(cut.size());
    if (item + 1 == work.size() || (done * shares >= whole * (made + 1) && made + 1 < shares)) {
      // Items first to item: the rows among them, then the special intervals.
      cut.push_back({static_cast<int16_t>(first + 1), static_cast<int16_t>(std::min(item + 1, rows)),
                     static_cast<int16_t>(std::max(first, rows) - rows + 1),
                     static_cast<int16_t>(item + 1 > rows ? item + 1 - rows : 0), 0, groups});
      first = item + 1;
    }
  }
  std::vector<SumShare> grouped;
  for (int32_t group = 0; group < groups; ++group) {
    for (SumShare share : cut) {
      share.cellGroup = group;
      grouped.push_back(share);
    }
  }
  return grouped;
}

void SurvCalc::AddCasesToShare(const SumShare& share, const ShareTarget& target, std::span<const DecidedCase> cases,
                               const double* const* terms) try {
  if (!UsesExpectedRates()) {
    AddShareCases<kNoExpectedSums>(share, target, cases, terms);
  } else if (IsHakulinen()) {
    AddShareCases<kHakulinenSums>(share, target, cases, terms);
  } else {
    AddShareCases<kEdererSums>(share, target, cases, terms);
  }
}
QM_TRAIL("AddCasesToShare()", kClassName)

size_t SurvCalc::RowSumKinds() const noexcept {
  return !UsesExpectedRates() ? 0 : IsHakulinen() ? 8 : 2;
}

size_t SurvCalc::RowSumWidth(const SumShare& share) const noexcept {
  return static_cast<size_t>(std::max(share.lastRow - share.firstRow + 1, 0));
}

// Each block's sums of the share's rows, kind after kind (RowSums).
std::vector<double> SurvCalc::ShareRowSums(const SumShare& share) const {
  const auto rowsPerBlock = static_cast<size_t>(GetRowsPerBlock());
  const size_t kinds = RowSumKinds();
  const size_t width = RowSumWidth(share);
  std::vector<double> sums(tmpCohortMatrix_.size() / rowsPerBlock * kinds * width);
  double* at = sums.data();
  for (size_t block = 0; block < tmpCohortMatrix_.size(); block += rowsPerBlock) {
    for (size_t e = 0; e < kinds; ++e) {
      for (size_t k = 0; k < width; ++k) {
        *at++ = tmpCohortMatrix_[block + static_cast<size_t>(share.firstRow) + k].exp[e];
      }
    }
  }
  return sums;
}

void SurvCalc::PutShareRowSums(const SumShare& share, std::span<const double> sums) {
  const size_t kinds = RowSumKinds();
  const size_t width = RowSumWidth(share);
  ForEachShareBlock(share, [&](size_t block, size_t index) {
    const double* at = sums.data() + index * kinds * width;
    for (size_t e = 0; e < kinds; ++e) {
      for (size_t k = 0; k < width; ++k) {
        tmpCohortMatrix_[block + static_cast<size_t>(share.firstRow) + k].exp[e] = *at++;
      }
    }
  });
}

template <class Visit>
void SurvCalc::ForEachShareBlock(const SumShare& share, Visit&& visit) const {
  const auto rowsPerBlock = static_cast<size_t>(GetRowsPerBlock());
  for (int32_t cell = 0; cell < numCohortCells_; ++cell) {
    if (share.Takes(cell)) {
      const auto index = static_cast<size_t>(numPeriodCells_ + cell);
      visit(index * rowsPerBlock, index);
    }
  }
}

void SurvCalc::CopyShareSums(const SumShare& share, std::span<const CohortIntervalRow> matrix,
                             const std::vector<std::vector<double>>& cumulative) try {
  const auto n = static_cast<size_t>(numIntervals_);
  const auto copy = [&](size_t block, size_t from, size_t to) {
    std::copy(matrix.begin() + static_cast<std::ptrdiff_t>(block + from),
              matrix.begin() + static_cast<std::ptrdiff_t>(block + to),
              tmpCohortMatrix_.begin() + static_cast<std::ptrdiff_t>(block + from));
  };
  ForEachShareBlock(share, [&](size_t block, size_t) {
    if (share.firstRow <= share.lastRow) {
      copy(block, static_cast<size_t>(share.firstRow), static_cast<size_t>(share.lastRow) + 1);
    }
    for (int16_t i = share.firstSpecial; i <= share.lastSpecial; ++i) {
      // The special interval's row, or its expanded rows.
      const auto first =
          n + static_cast<size_t>(IsHakulinen() ? spInt_->GetSpIntStart(static_cast<int16_t>(i - 1)) : i);
      copy(block, first, first + static_cast<size_t>(IsHakulinen() ? spInt_->GetSpIntLength(i) : 1));
      // Its cumulative expected survival inside it, in the places of the block's rows.
      const auto special = static_cast<size_t>(i - 1);
      if (special < cumulative.size() && !cumulative[special].empty()) {
        const size_t from = block + static_cast<size_t>(spInt_->GetSpIntLow(i));
        const size_t to = block + static_cast<size_t>(spInt_->GetSpIntHigh(i)) + 1;
        std::copy(cumulative[special].begin() + static_cast<std::ptrdiff_t>(from),
                  cumulative[special].begin() + static_cast<std::ptrdiff_t>(to),
                  spIntCumExpected_[special].begin() + static_cast<std::ptrdiff_t>(from));
      }
    }
  });
}
QM_TRAIL("CopyShareSums()", kClassName)

// The loop of one method of expected survival (none, Ederer II, Hakulinen) over the cases, in their order.
template <int32_t kSums>
void SurvCalc::AddShareCases(const SumShare& share, const ShareTarget& target, std::span<const DecidedCase> cases,
                             const double* const* terms) {
  const auto n = static_cast<size_t>(numIntervals_);
  const auto rowsPerBlock = static_cast<size_t>(GetRowsPerBlock());
  const bool hakulinen = IsHakulinen();
  const int32_t firstRow = share.firstRow;
  const int32_t lastRow = share.lastRow;
  const size_t width = RowSumWidth(share);
  const size_t blockRowSums = RowSumKinds() * width;
  // The share's special intervals: bounds, first expanded position (Hakulinen) and where their terms begin.
  struct Special {
    int16_t i;
    int16_t low;
    int16_t high;
    int16_t first;
    size_t terms;
  };
  std::vector<Special> specials;
  for (int16_t i = share.firstSpecial; i <= share.lastSpecial; ++i) {
    specials.push_back({i, spInt_->GetSpIntLow(i), spInt_->GetSpIntHigh(i),
                        hakulinen ? spInt_->GetSpIntStart(static_cast<int16_t>(i - 1)) : int16_t{0},
                        kSums == kNoExpectedSums ? 0 : SpecialTermsAt(i)});
  }
  // The bytes of a case's terms the share reads lie between these.
  size_t readFrom = SIZE_MAX;
  size_t readTo = 0;
  const auto read = [&readFrom, &readTo](size_t from, size_t to) {
    readFrom = std::min(readFrom, from * sizeof(double));
    readTo = std::max(readTo, to * sizeof(double));
  };
  const auto rowsFrom = static_cast<size_t>(std::max(firstRow - 1, 0));
  // Ederer II's rows read m and P, Hakulinen's h, h(1 - m), 1 - m and sqrt(m).
  for (size_t part = 0; part < (kSums == kEdererSums ? 2 : kSums == kHakulinenSums ? 4 : 0); ++part) {
    read(part * n + rowsFrom, part * n + rowsFrom + width);
  }
  for (const Special& special : specials) {
    const auto length = static_cast<size_t>(special.high - special.low + 1);
    if constexpr (kSums == kEdererSums) {
      read(special.terms, special.terms + length);
      read(2 * n - 1, 2 * n);
    } else if constexpr (kSums == kHakulinenSums) {
      read(special.terms, special.terms + 2 * length);
      read(3 * n + static_cast<size_t>(special.low - 1), 3 * n + static_cast<size_t>(special.high));
    }
  }
  // The cases of the share's cohorts (a cohort's group looked up: a division for each case would cost as much as
  // adding it).
  std::vector<uint32_t> taken;
  taken.reserve(cases.size());
  if (share.cellGroups == 1) {
    for (size_t c = 0; c < cases.size(); ++c) {
      taken.push_back(static_cast<uint32_t>(c));
    }
  } else {
    std::vector<uint8_t> mine(static_cast<size_t>(numCohortCells_));
    for (int32_t cell = 0; cell < numCohortCells_; ++cell) {
      mine[static_cast<size_t>(cell)] = share.Takes(cell) ? 1 : 0;
    }
    for (size_t c = 0; c < cases.size(); ++c) {
      if (mine[static_cast<size_t>(cases[c].cell)] != 0) {
        taken.push_back(static_cast<uint32_t>(c));
      }
    }
  }
  for (size_t next = 0; next < taken.size(); ++next) {
    const size_t c = taken[next];
    const DecidedCase& one = cases[c];
    if constexpr (kSums != kNoExpectedSums) {
      // The terms of the share's cases a few on lie anywhere among the starts' terms: the lines the share reads of
      // them are asked for now.
      constexpr size_t kAhead = 8;
      if (next + kAhead < taken.size() && readFrom < readTo) {
        const auto at = reinterpret_cast<uintptr_t>(terms[taken[next + kAhead]]);
        for (uintptr_t line = (at + readFrom) & ~(kCacheLine - 1); line < at + readTo; line += kCacheLine) {
          __builtin_prefetch(reinterpret_cast<const void*>(line));
        }
      }
    }
    const size_t block = static_cast<size_t>(numPeriodCells_ + one.cell) * rowsPerBlock;
    CohortIntervalRow* const rows = target.matrix + block;
    const int32_t complete = hakulinen ? HakulinenComplete(one) : 0;
    if (firstRow == 1) {
      rows[1].nEntered += 1;
      if (hakulinen) {
        // Written only when it grows: the other shares' cohorts lie beside it.
        int32_t& largest = cohortMaxFollowUp_[static_cast<size_t>(one.cell)];
        if (complete > largest) {
          largest = complete;
        }
      }
    }
    if (firstRow <= one.stop && one.stop <= lastRow) {
      CohortIntervalRow& stop = rows[one.stop];
      stop.nDied += one.outcome == kDied ? 1 : 0;
      stop.nDiedOther += one.outcome == kDiedOther ? 1 : 0;
      stop.nLost += one.outcome == kLost ? 1 : 0;
      stop.nWithdrawn += one.outcome == kWithdrawn ? 1 : 0;
    }
    // Without the expected rates the cases have no terms.
    const double* const t = kSums == kNoExpectedSums ? nullptr : terms[c];
    const RowSums blockSums{target.rowSums + static_cast<size_t>(numPeriodCells_ + one.cell) * blockRowSums, width,
                            firstRow};
    if constexpr (kSums == kEdererSums) {
      blockSums.AddEderer(t, n, one.stop);
    } else if constexpr (kSums == kHakulinenSums) {
      blockSums.AddHakulinen(t, n, one.stop, complete, HakulinenIntervals(one));
    }
    for (const Special& special : specials) {
      if (special.low > one.stop) {
        continue;
      }
      if (hakulinen) {
        // The cases enter at the special interval's first expanded position, whose rows sum the terms of its
        // intervals with the case's cumulative expected survival inside it.
        CohortIntervalRow* const expanded = rows + n + static_cast<size_t>(special.first);
        expanded[0].nEntered += 1;
        if constexpr (kSums == kHakulinenSums) {
          const double* const v = t + special.terms;
          const double* const w = v + (special.high - special.low + 1);
          const int32_t last = std::min<int32_t>(special.high, HakulinenIntervals(one));
          for (int32_t k = special.low; k <= last; ++k) {
            const auto at = static_cast<size_t>(k - special.low);
            AddHakulinenExpanded(expanded[at], v[at], w[at], t[3 * n + static_cast<size_t>(k - 1)], k <= complete);
          }
        }
        continue;
      }
      CohortIntervalRow& row = rows[n + static_cast<size_t>(special.i)];
      row.nEntered += 1;
      if constexpr (kSums == kNoExpectedSums) {
        row.exp[1] += 1.0;
      } else if constexpr (kSums == kEdererSums) {
        // The product of m over all intervals, and each interval's cumulative expected survival inside the special
        // interval.
        row.exp[0] += t[2 * n - 1];
        row.exp[1] += t[2 * n - 1];
        double* const cumulative = target.cumulative[static_cast<size_t>(special.i - 1)].data() + block;
        const double* const inside = t + special.terms;
        for (int32_t j = special.low; j <= special.high; ++j) {
          cumulative[j] += inside[j - special.low];
        }
      }
    }
  }
}
