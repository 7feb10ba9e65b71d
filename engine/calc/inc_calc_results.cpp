/*
 * Turns collected case and population counts into the cells of a result matrix: counts, crude or
 * age-adjusted rates, percents, trends and rate ratios. Fill checks the array sizes and picks
 * CalcCounts or CalcRates by the statistic. Those walk the table entries, write cells through Put
 * on the page last chosen with Page, and hand a finished year series to CalcTrends. CalcPercents
 * and CalcRatios run afterwards, because they read the counts and rates back from the matrix.
 * While cells are written, widths_ gathers how many flag marks a column shows, and
 * SetFootnoteWidths passes that to the column labels, so it belongs after Fill.
 */
#include "engine/calc/inc_calc_results.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/calc/inc_calc_parameters.h"
#include "engine/calc/math_helpers.h"
#include "engine/calc/percent_statistics.h"
#include "engine/calc/rate_ratio.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/grouping_ranges.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session_parameters.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_exception.h"

namespace {

using namespace inc_calc;

// The progress interval of n items: ceil(n x 0.04), at least 1.
int64_t ReportInterval(int64_t n) noexcept {
  // Integer arithmetic does the rounding up: 30 items give (120 + 99) / 100 = 2. The lower bound
  // of 1 matters for n = 0, since ReportEvery divides by this interval.
  return std::max<int64_t>(1, (n * 4 + 99) / 100);
}

bool IsMissing(const TRateCell& cell) noexcept {
  return QmIsMissingValue(cell.value);
}

// The first and the last value the first range of a format's value text holds.
bool FirstRange(const TVariableFormat& format, int16_t& low, int16_t& high) {
  // When the text holds no range, the function returns false and leaves low and high as they were,
  // so callers set them beforehand and test the result.
  const std::vector<grouping_ranges::ValueRange> ranges = grouping_ranges::ReadGrouping(format.GetValue()).ranges;
  if (ranges.empty()) {
    return false;
  }
  low = static_cast<int16_t>(ranges.front().first);
  high = static_cast<int16_t>(ranges.front().last);
  return true;
}

}  // namespace

TIncResults::TIncResults(const TIncLayout& layout, VellMatrix3& matrix, TIncRunControl& control)
    : layout_(layout),
      matrix_(matrix),
      control_(control),
      ncols_(layout.GetStatisticCount()),
      cellFlags_(static_cast<int32_t>(layout.GetSession().GetParameter(rate_parameters::kMinCasesForRate)),
                 layout.GetSession().GetParameter(rate_parameters::kUseMinPopulation) != 0
                     ? layout.GetSession().GetParameter(rate_parameters::kMinPopulation)
                     : 0) {
  // -1 marks a column offset that has not been written yet. It differs from 0, which means written
  // without flags, and SetFootnoteWidths counts the offsets that are no longer -1.
  widths_.fill(-1);
  rateOptions_.alpha = Parameter(rate_parameters::kPLevelRate);
  rateOptions_.scale = RateScale(Parameter(rate_parameters::kRatesAsCasesPer));
  rateOptions_.limits = IntParameter(rate_parameters::kStdErrorsAndIntervals) != 0;
  rateOptions_.modifiedGamma = IntParameter(rate_parameters::kModifiedGamma) != 0;
}

int32_t TIncResults::IntParameter(int32_t index) const {
  return static_cast<int32_t>(layout_.GetSession().GetParameter(index));
}

double TIncResults::Parameter(int32_t index) const {
  return layout_.GetSession().GetParameter(index);
}

VellMatrix2& TIncResults::Page(int32_t page) {
  // Fetches from the matrix only when the page changes. Put and PutMissing write to page_
  // directly, so Page must have been called for the right page before them.
  if (page != currentPage_) {
    page_ = matrix_.GetPage(page);
    currentPage_ = page;
  }
  return *page_;
}

// Writes one cell at offset k of the column group that starts at column c0. The width is kept per
// offset, not per column, so it is the largest flag count over all column groups, rows and pages;
// a cell without flags still raises -1 to 0.
void TIncResults::Put(int32_t row, int32_t c0, int32_t k, const TRateCell& cell) {
  cell.Write(*page_, row, c0 + k);
  int16_t& width = widths_[static_cast<size_t>(k)];
  width = std::max(width, static_cast<int16_t>(CountFlagBits(cell.flags)));
}

void TIncResults::PutMissing(int32_t row, int32_t c0, int32_t k) {
  TRateCell cell;
  cellFlags_.SetMissing(cell);
  cell.Write(*page_, row, c0 + k);
  widths_[static_cast<size_t>(k)] = 1;
}

void TIncResults::ReportEvery(const char* text, int64_t done, int64_t total) {
  // The percentage is worked out in 64 bits: done = 50 of total = 200 reports 25. reportEvery_
  // must be set for the current loop first, as each calculation does with ReportInterval.
  if (done % reportEvery_ == 0) {
    control_.Report(text, static_cast<int16_t>(done * 100 / std::max<int64_t>(total, 1)));
  }
}

void TIncResults::Fill(const TIncCounts& counts) try {
  const auto entries = static_cast<size_t>(layout_.GetEntryCount());
  // Population and accounting tables take their values from counts.populations with one value per
  // table entry. For rates that array may be shorter, because it covers the population variables
  // alone and is reused by a modulo in CalcRates.
  const bool populationData =
      layout_.IsFrequency() && (IntParameter(session_parameters::kPrimaryDataType) == kPopulationData ||
                                IntParameter(session_parameters::kPrimaryDataType) == kAccountingData);
  const size_t populations = populationData ? entries : static_cast<size_t>(layout_.GetPopEntryCount());
  // The calculations index these arrays without further checks, so a wrong size has to stop here.
  // A frequency table of cases does not read populations, and their size is therefore not tested.
  if ((!populationData && counts.cases.size() != entries) ||
      ((populationData || !layout_.IsFrequency()) && counts.populations.size() != populations)) {
    QmException::Throw("The counts do not fit the table", kClassName);
  }
  switch (layout_.GetStatistic()) {
    case statistic_codes::kFrequency:
      CalcCounts(counts);
      break;
    case statistic_codes::kCrudeRates:
    case statistic_codes::kCrudeTrends:
      CalcRates(counts, false);
      break;
    case statistic_codes::kAgeAdjustedRates:
    case statistic_codes::kAgeAdjustedTrends:
      CalcRates(counts, true);
      break;
    default:
      break;
  }
}
QM_TRAIL_STD("Fill()", "TIncResults")

void TIncResults::SetFootnoteWidths() {
  // The number of written offsets serves as the width of one column group. With rate, count and
  // population written, set is 3 and label 4 takes the width of offset 4 % 3 = 1, the count. This
  // needs the written offsets to run from 0 without a gap.
  const auto set =
      static_cast<int32_t>(std::count_if(widths_.begin(), widths_.end(), [](int16_t w) { return w != -1; }));
  if (set == 0 || layout_.GetPageCount() == 0) {
    return;
  }
  VellMatrix2& cells = Page(0);
  for (int32_t j = 0; j < cells.GetNumColLabels(); ++j) {
    cells.GetColLabel(j)->SetType(static_cast<uint16_t>(widths_[static_cast<size_t>(j % set)]));
  }
}

// Gives the number of pages CalcRates handles per pass. Without a special page variable or a
// memory limit, all pages go in one pass.
int32_t TIncResults::GetPageBlockSize() {
  const int32_t pages = layout_.GetPageCount();
  const std::vector<int16_t>& pageVars = layout_.GetDimensionVars(TSessionVar::kPage);
  const bool specialPageVariable = std::any_of(pageVars.begin(), pageVars.end(), [this](int16_t v) {
    return layout_.GetSession().GetVariables()[static_cast<size_t>(v)]->GetType() != TSessionVar::kNotSpecial;
  });
  if (pages <= 1 || !specialPageVariable || matrix_.GetMemoryLimit() <= 0) {
    return pages;
  }
  // The memory used by page 0 stands for that of any page: a limit of 1000 with 300 used gives
  // blocks of 3 pages. The lower bound of 1 on the divisor prevents division by zero, and the one
  // on the result keeps the page loop in CalcRates advancing.
  const int32_t used = std::max(matrix_.GetPage(0)->GetMemoryUsed(), 1);
  // Page 0 was fetched here without going through Page, so the remembered page number is dropped
  // and the next call to Page fetches again.
  currentPage_ = -1;
  return std::max(matrix_.GetMemoryLimit() / used, 1);
}

int64_t TIncResults::GetStandardDenominator(const TIncCounts& counts, int32_t entry) const {
  // The population variables are the last ones of the layout, and first is the index of the first
  // of them. The remainder removes the variables before it, and the division leaves its group
  // number. With strides 60 and 20, entry 170 becomes 50 and then group 2. If there are no earlier
  // variables, there is nothing to remove and no stride at first - 1 to ask for.
  const int32_t first = layout_.GetVarCount() - layout_.GetPopVarCount();
  if (first > 0) {
    entry %= layout_.GetEntryStride(first - 1);
  }
  const auto group = static_cast<size_t>(entry / layout_.GetEntryStride(first));
  // With a user age variable, standardDenominators must hold a value for each group of the first
  // population variable; otherwise a single shared value is enough.
  return layout_.HasUserAgeVariable() ? counts.standardDenominators[group] : counts.standardDenominators[0];
}

// Both rate routines walk the cells in entry order, one page block per pass (a block is as many pages as the
// matrix's memory limit holds when a population variable on the pages makes the walk jump between pages). A crude
// cell is one entry; an age-adjusted cell is its consecutive age-group entries.
void TIncResults::CalcRates(const TIncCounts& counts, bool ageAdjusted) {
  const int32_t entries = layout_.GetEntryCount();
  // A step of 1 lets crude rates use the same loop as age-adjusted ones, where e moves from the
  // first age group of one cell to that of the next.
  const int32_t ageGroups = ageAdjusted ? layout_.GetAgeGroupCount() : 1;
  if (ageAdjusted && (ageGroups == 0 || counts.standardByAge.size() != static_cast<size_t>(ageGroups) ||
                      counts.standardDenominators.empty())) {
    QmException::Throw("Age-adjusted rates need an age variable and its standard population", "CalcAARates");
  }
  const bool trend = layout_.IsTrendMode();
  if (trend) {
    // Standard errors join the series only for weighted APCs that are not based on frequencies;
    // otherwise series_.errors stays empty, and WriteRateCells tests for that.
    SetupTrends(IntParameter(rate_parameters::kNonWeightedApcs) == 0 &&
                IntParameter(rate_parameters::kTrendsOnFrequencies) == 0);
  }
  const int32_t pages = layout_.GetPageCount();
  const int32_t block = GetPageBlockSize();
  const int32_t popEntries = layout_.GetPopEntryCount();
  std::vector<int32_t> groups(static_cast<size_t>(layout_.GetVarCount()));
  reportEvery_ = ReportInterval(entries);
  int64_t handled = 0;
  TAgeAdjustedRate adjusted;
  for (int32_t first = 0; first < pages && control_.IsRunning(); first += block) {
    for (int32_t e = 0; e < entries && control_.IsRunning(); e += ageGroups) {
      int32_t page = 0;
      int32_t row = 0;
      int32_t columnGroup = 0;
      layout_.GetIndexes(e, page, row, columnGroup, groups.data());
      // Every pass walks all entries and skips the cells of other blocks. With 7 pages and a block
      // of 3, the passes start at pages 0, 3 and 6, and a cell is handled in exactly one of them.
      if (page < first || page >= first + block) {
        continue;
      }
      Page(page);
      TRateStatistics statistics;
      double count = 0;
      double population = 0;
      if (ageAdjusted) {
        adjusted.Start();
        for (int32_t g = 0; g < ageGroups; ++g) {
          const int32_t entry = e + g;
          adjusted.AddAgeGroup(counts.cases[static_cast<size_t>(entry)],
                               counts.populations[static_cast<size_t>(entry % popEntries)],
                               counts.standardByAge[static_cast<size_t>(g)], GetStandardDenominator(counts, entry));
        }
        statistics = adjusted.Finish(rateOptions_);
        count = adjusted.GetTotalCount();
        population = adjusted.GetTotalPopulation();
      } else {
        count = counts.cases[static_cast<size_t>(e)];
        population = counts.populations[static_cast<size_t>(e % popEntries)];
        statistics = CalcCrudeRate(count, population, rateOptions_);
      }
      const int32_t trendGroup = trend ? groups[static_cast<size_t>(layout_.GetTrendVar())] : -1;
      const int32_t c0 = columnGroup * ncols_;
      WriteRateCells(page, row, trendGroup, c0, statistics, count, population);
      // The last trend group closes the series. The series is not cleared between cells but
      // overwritten year by year, so all years of one series must be visited before the next
      // series begins.
      if (trend && trendGroup == layout_.GetTrendGroups() - 1) {
        CalcTrends(row, c0);
      }
      // Progress is counted entry by entry, not cell by cell. A jump of 19 age groups could step
      // over the multiples of reportEvery_ that trigger a report.
      for (int32_t g = 0; g < ageGroups; ++g) {
        ReportEvery("Creating rates", ++handled, entries);
      }
    }
  }
  series_ = {};
  control_.Report("Creating rates", 100);
  control_.AdvanceStep();
  // The ratios need the complete rate cells, including the inputs WriteRateCells stored, so they
  // follow the whole walk and are left out when the run was stopped.
  if (layout_.HasRateRatios() && control_.IsRunning()) {
    CalcRatios();
  }
}

// The cells of one rate cell group: rate, standard error and limits (blank with Blank Rates and Pops), then outside
// trends the count (suppressed by the minimum count only), the population and the ratio inputs x, V and x2; in
// trends the single years' rates (and standard errors) join the series.
void TIncResults::WriteRateCells(int32_t page, int32_t row, int32_t trendGroup, int32_t c0,
                                 const TRateStatistics& statistics, double count, double population) {
  const bool limits = rateOptions_.limits;
  const bool blank = IntParameter(rate_parameters::kBlankRatesAndPops) != 0;
  const bool setToCount = statistics.populationSetToCount;
  Page(page);
  TRateCell rate{statistics.rate};
  cellFlags_.SetCellFlags(rate, count, population, setToCount);
  TRateCell error{statistics.standardError};
  if (limits) {
    cellFlags_.SetCellFlags(error, count, population, setToCount);
    TRateCell lower{statistics.lower};
    TRateCell upper{statistics.upper};
    cellFlags_.SetCellFlags(lower, count, population, setToCount);
    cellFlags_.SetCellFlags(upper, count, population, setToCount);
    if (!blank) {
      Put(row, c0, 1, error);
      Put(row, c0, 2, lower);
      Put(row, c0, 3, upper);
    }
  } else if ((rate.flags & kCellSuppressed) != 0) {
    // Without limits the error is not shown and gets no flags of its own, but it can still enter
    // the trend series. It is set to missing here so that a suppressed rate brings no error along.
    error.value = kMissingValue;
  }
  if (blank) {
    for (int32_t k = 0; k < (limits ? 4 : 1); ++k) {
      PutMissing(row, c0, k);
    }
  } else {
    Put(row, c0, 0, rate);
  }
  // The next free offset: 4 after rate, error and two limits, or 1 after the rate alone.
  const int32_t k = limits ? 4 : 1;
  if (!layout_.IsTrendMode()) {
    TRateCell countCell{count};
    cellFlags_.SetCellFlags(countCell, count, -1, false);
    Put(row, c0, k, countCell);
    if (blank) {
      PutMissing(row, c0, k + 1);
    } else {
      Put(row, c0, k + 1, {population, 0});
    }
    if (layout_.HasRateRatios()) {
      // With limits on, these three land at offsets 6, 7 and 8, which is where CalcRatios reads
      // them.
      Put(row, c0, k + 2, {statistics.ratioX, 0});
      Put(row, c0, k + 3, {statistics.ratioV, 0});
      Put(row, c0, k + 4, {statistics.ratioX2, 0});
    }
    return;
  }
  // The trend variable's groups begin with the range rows, followed by the single years. With 4
  // range groups, group 6 is series position 2, while groups 0 to 3 give a negative position and
  // stay out of the series. What was written to the range rows is replaced later by CalcTrends.
  const int32_t position = trendGroup - layout_.GetTrendRanges();
  if (position >= 0) {
    series_.values[static_cast<size_t>(position)] = rate.value;
    if (!series_.errors.empty()) {
      series_.errors[static_cast<size_t>(position)] = error.value;
    }
  }
}

// The ranges of the trend variable: range k is format 2k (its PC row; 2k + 1 is its APC row), whose first value
// range runs from its first to its last year; the series positions are counted from the first single-year group.
void TIncResults::SetupTrends(bool withErrors) {
  const TSessionVar& variable = *layout_.GetSession().GetVariables()[static_cast<size_t>(layout_.GetTrendVar())];
  const int32_t ranges = layout_.GetTrendRanges();
  const int32_t groups = layout_.GetTrendGroups();
  series_ = {};
  series_.values.assign(static_cast<size_t>(groups - ranges), kMissingValue);
  if (withErrors) {
    series_.errors.assign(static_cast<size_t>(groups - ranges), kMissingValue);
  }
  // Two groups, PC and APC, make up one range, so 4 range groups give k = 0 and 1, and the single
  // years start at format 4.
  for (int32_t k = 0; k < ranges / 2; ++k) {
    int16_t low = 0;
    int16_t high = 0;
    int16_t start = -1;
    if (FirstRange(*variable.GetFormat(2 * k), low, high)) {
      for (int32_t g = ranges; g < groups && start < 0; ++g) {
        int16_t first = 0;
        int16_t last = 0;
        if (FirstRange(*variable.GetFormat(g), first, last) && first == low) {
          start = static_cast<int16_t>(g - ranges);
        }
      }
    }
    // A range whose first year matches no single-year group is kept with -1 for both ends, so that
    // index k still fits its pair of rows. Otherwise the end is counted from the start, which
    // needs consecutive single years: a range 1990 to 1999 starting at position 15 ends at 15 + 9
    // = 24.
    series_.starts.push_back(start);
    series_.ends.push_back(start < 0 ? -1 : static_cast<int16_t>(start + high - low));
  }
}

// The PC and APC rows of each range of the series that ends at row (the series' last single year): the PC row
// shows the percent change and, with P-Values for EAPC, the p-value of the comparison with the first range; the APC
// row the APC with its marks, its p-value and its limits.
void TIncResults::CalcTrends(int32_t row, int32_t c0) {
  TTrendOptions options;
  options.alphaInterval = Parameter(rate_parameters::kPLevelApc);
  options.alphaZero = Parameter(rate_parameters::kPLevelApcToZero);
  options.alphaCompare = Parameter(rate_parameters::kPLevelApcToApc);
  options.limits = rateOptions_.limits;
  options.nonWeighted = IntParameter(rate_parameters::kNonWeightedApcs) != 0;
  options.oneYearEndPoints = IntParameter(rate_parameters::kOneYearForPc) != 0;
  const std::vector<TRangeTrend> ranges =
      CalcRangeTrends(series_.values, series_.errors, series_.starts, series_.ends, options);
  const bool frequency = layout_.IsFrequencyTrend();
  const bool pValues = IntParameter(rate_parameters::kPValuesForApc) != 0;
  // The row passed in is that of the last trend group, so this goes back to the block's first row.
  // With 12 trend groups and row 23, base is 12, and range 1 has its PC row at 14 and its APC row
  // at 15.
  const int32_t base = row - (layout_.GetTrendGroups() - 1);
  const TRateCell blank{kMissingValue, 0};
  // A missing value shown through flagged carries a mark and is noted in cellFlags_. The constant
  // blank holds the same missing value without a mark, for cells that do not apply.
  const auto flagged = [this](double value) {
    const bool missing = QmIsMissingValue(value);
    if (missing) {
      cellFlags_.NoteMissingShown();
    }
    return TRateCell{value, static_cast<uint16_t>(missing ? kCellMissing : 0)};
  };
  for (size_t k = 0; k < ranges.size(); ++k) {
    const TRangeTrend& range = ranges[k];
    const auto pcRow = static_cast<int32_t>(base + 2 * k);
    const int32_t apcRow = pcRow + 1;
    Put(pcRow, c0, 0, flagged(range.pc.value));
    const bool missingApc = IsMissing(range.apc);
    Put(apcRow, c0, 0, range.apc);
    if (missingApc) {
      cellFlags_.NoteMissingShown();
    }
    // These two members are raised by any APC cell and are not lowered here, so they describe the
    // table as a whole once all series are done.
    apcNotTested_ = apcNotTested_ || (range.apc.flags & kCellApcNotTested) != 0;
    apcNotCompared_ = apcNotCompared_ || (range.apc.flags & kCellNotCompared) != 0;
    if (frequency && missingApc) {
      Put(apcRow, c0, 1, flagged(kMissingValue));
    }
    if (!rateOptions_.limits) {
      continue;
    }
    int32_t column = 1;
    // In rate trends offset 1 holds the p-values and the limits go to offsets 2 and 3. The p-value
    // cells are written even when P-Values are off, so that nothing from the rate pass remains in
    // them.
    if (!frequency) {
      Put(pcRow, c0, 1, {pValues ? range.comparisonP : kMissingValue, 0});
      Put(apcRow, c0, 1, pValues ? flagged(range.apcP) : blank);
      column = 2;
    }
    Put(pcRow, c0, column, blank);
    Put(pcRow, c0, column + 1, blank);
    if (frequency) {
      Put(pcRow, c0, column + 2, blank);
      // In frequency trends the limits go to offsets 1 and 2. When the APC is missing, offset 1
      // already holds its missing mark, and they move to 2 and 3; this is why the PC row is
      // blanked at all three offsets.
      column += missingApc ? 1 : 0;
    }
    Put(apcRow, c0, column, flagged(range.lower));
    Put(apcRow, c0, column + 1, flagged(range.upper));
  }
}

// Every row is compared with the reference row of its block (the first group of the innermost row variable).
void TIncResults::CalcRatios() {
  const std::vector<int16_t>& rowVars = layout_.GetDimensionVars(TSessionVar::kRow);
  const int32_t blockRows = rowVars.empty() ? 1 : layout_.GetGroupCount(rowVars.back());
  const auto scale = static_cast<double>(rateOptions_.scale);
  const bool blank = IntParameter(rate_parameters::kBlankRatesAndPops) != 0;
  // The ratio, its two limits and its p-value take the last four columns of the group. These can
  // overlap the inputs at offsets 6 to 8, so a row's inputs must be read before its ratio cells
  // are written.
  const int32_t q = ncols_ - 4;
  const int32_t pages = layout_.GetPageCount();
  reportEvery_ = ReportInterval(pages);
  for (int32_t page = 0; page < pages && control_.IsRunning(); ++page) {
    ReportEvery("Calculating ratios", page, pages);
    VellMatrix2& cells = Page(page);
    for (int32_t c0 = 0; c0 < layout_.GetColumnCount(); c0 += ncols_) {
      // Starts anew for each column group. Row 0 is always a reference row, so the reference is
      // set before any comparison uses it.
      TRatioRate reference;
      for (int32_t row = 0; row < layout_.GetRowCount(); ++row) {
        const auto input = [&](int32_t k) { return TRateCell::Read(cells, row, c0 + k).value; };
        if (blank) {
          for (int32_t k = 0; k < 4; ++k) {
            PutMissing(row, c0, q + k);
          }
          continue;
        }
        TRateCell rate = TRateCell::Read(cells, row, c0);
        if (row % blockRows == 0) {
          // Dividing by the scale turns a rate per so many cases into a plain proportion: 400 per
          // 100000 becomes 0.004.
          reference = {rate.value / scale, input(6), input(7), input(8)};
          if (IsMissing(rate) || rate.value == 0) {
            // A missing value divided by the scale would no longer be recognised as missing. The
            // undivided value is kept so that the test on the later rows of the block still finds
            // it.
            reference.rate = rate.value;
          }
          for (int32_t k = 0; k < 4; ++k) {
            Put(row, c0, q + k, {kMissingValue, 0});
          }
          continue;
        }
        // Without a usable reference or a rate of its own, the row gets marked missing cells; this
        // also keeps a zero reference out of the division below.
        if (QmIsMissingValue(reference.rate) || reference.rate == 0 || IsMissing(rate)) {
          for (int32_t k = 0; k < 4; ++k) {
            PutMissing(row, c0, q + k);
          }
          continue;
        }
        const TRatioRate compared{rate.value / scale, input(6), input(7), input(8)};
        const TRatioInterval interval = CalcRatioInterval(reference, compared, rateOptions_.alpha);
        if (interval.significant) {
          // The mark goes on the rate itself, not on the ratio. Writing the cell again through Put
          // also lets the width of offset 0 grow by the added flag.
          rate.flags |= kCellSignificantlyDifferent;
          Put(row, c0, 0, rate);
        }
        // Both rates are already proportions, so 0.006 against 0.004 gives a ratio of 1.5.
        Put(row, c0, q, {compared.rate / reference.rate, 0});
        Put(row, c0, q + 1, {interval.lower, 0});
        Put(row, c0, q + 2, {interval.upper, 0});
        Put(row, c0, q + 3, {interval.pValue, 0});
      }
    }
  }
  if (control_.IsRunning()) {
    control_.Report("Calculating Ratios", 100);
    control_.AdvanceStep();
  }
}

// Counts (or population sums, or accounting charges) per table cell; in frequency trends the counts of the single
// years form the series of the PC and APC rows, and each range row keeps its own count.
void TIncResults::CalcCounts(const TIncCounts& counts) {
  const int32_t entries = layout_.GetEntryCount();
  const int32_t dataType = IntParameter(session_parameters::kPrimaryDataType);
  const bool populationData = dataType == kPopulationData || dataType == kAccountingData;
  // Scales stored whole numbers back to their units: an accounting sum of 12345 becomes 123.45,
  // and an expected-rate value of 2500000 becomes 2.5. The factor is applied before SetCellFlags,
  // so the minimum count is compared with the scaled value.
  const double factor = dataType == kExpectedRateData ? 0.000001 : dataType == kAccountingData ? 0.01 : 1;
  const bool trend = layout_.IsFrequencyTrend();
  const bool countRows = IntParameter(rate_parameters::kIncludeCountRows) != 0;
  const int32_t countColumn = ncols_ - 1;
  if (trend) {
    // Counts have no standard errors, so the series is set up without them.
    SetupTrends(false);
  }
  std::vector<int32_t> groups(static_cast<size_t>(layout_.GetVarCount()));
  reportEvery_ = ReportInterval(entries);
  for (int32_t e = 0; e < entries && control_.IsRunning(); ++e) {
    ReportEvery("Creating results", e, entries);
    int32_t page = 0;
    int32_t row = 0;
    int32_t columnGroup = 0;
    layout_.GetIndexes(e, page, row, columnGroup, groups.data());
    Page(page);
    const int32_t c0 = columnGroup * ncols_;
    const double value = (populationData ? counts.populations[static_cast<size_t>(e)]
                                         : static_cast<double>(counts.cases[static_cast<size_t>(e)])) *
                         factor;
    TRateCell cell{value};
    cellFlags_.SetCellFlags(cell, value, -1, false);
    if (!trend) {
      Put(row, c0, 0, cell);
      continue;
    }
    const int32_t group = groups[static_cast<size_t>(layout_.GetTrendVar())];
    const int32_t position = group - layout_.GetTrendRanges();
    if (position < 0) {
      // A range row's count goes to the last column, apart from the offsets that CalcTrends fills
      // from 0 upwards.
      Put(row, c0, countColumn, cell);
    } else {
      // The series takes the value as SetCellFlags left it, and does so whether or not the
      // single-year rows are shown. With count rows on, the other columns of the year's row are
      // filled with unmarked missing values.
      series_.values[static_cast<size_t>(position)] = cell.value;
      if (countRows) {
        for (int32_t k = 0; k < countColumn; ++k) {
          Put(row, c0, k, {kMissingValue, 0});
        }
        Put(row, c0, countColumn, cell);
      }
    }
    if (group == layout_.GetTrendGroups() - 1) {
      CalcTrends(row, c0);
    }
  }
  control_.Report("Creating results", 100);
  series_ = {};
  if (!control_.IsRunning()) {
    return;
  }
  control_.AdvanceStep();
  // Percents are built from the counts at offset 0, so all cells must be in place. Dimension 1
  // means row percents, and any other nonzero value means column percents.
  if (layout_.GetPercentDimension() != 0) {
    CalcPercents(layout_.GetPercentDimension() == 1);
  }
}

// Row percents (along the column groups of each row, the Total column group last) or column percents (down the rows
// of each column group, the Total row last).
void TIncResults::CalcPercents(bool alongRows) {
  const int32_t pages = layout_.GetPageCount();
  // A table without column variables still has one group of columns, hence the minimum of 1.
  const int32_t lines = alongRows ? layout_.GetRowCount() : std::max(layout_.GetColumnGroupCount(), 1);
  const int32_t length = alongRows ? std::max(layout_.GetColumnGroupCount(), 1) : layout_.GetRowCount();
  std::vector<TRateCell> counts(static_cast<size_t>(length));
  std::vector<TRateCell> percents(counts.size());
  std::vector<TRateCell> cumulative(counts.size());
  bool suppressed = false;
  reportEvery_ = ReportInterval(pages);
  for (int32_t page = 0; page < pages && control_.IsRunning(); ++page) {
    ReportEvery("Calculating percents", page, pages);
    VellMatrix2& cells = Page(page);
    for (int32_t line = 0; line < lines && control_.IsRunning(); ++line) {
      const auto position = [&](int32_t i, int32_t k, int32_t& row, int32_t& column) {
        row = alongRows ? line : i;
        column = (alongRows ? i : line) * ncols_ + k;
      };
      int32_t row = 0;
      int32_t column = 0;
      for (int32_t i = 0; i < length; ++i) {
        position(i, 0, row, column);
        counts[static_cast<size_t>(i)] = TRateCell::Read(cells, row, column);
      }
      // The call stands on the left of || on purpose: the other way round, the first suppressed
      // line would stop the percents of all later lines from being calculated.
      suppressed = CalcLinePercents(counts, percents, cumulative, cellFlags_) || suppressed;
      position(length - 1, 0, row, column);
      // Of the counts, just the Total at the end of the line is written back, with whatever value
      // and flags CalcLinePercents left in it.
      counts.back().Write(cells, row, column);
      for (int32_t i = 0; i < length; ++i) {
        position(i, 1, row, column);
        percents[static_cast<size_t>(i)].Write(cells, row, column);
        cumulative[static_cast<size_t>(i)].Write(cells, row, column + 1);
      }
    }
    // The percent cells are written directly, not through Put, so their widths are set by hand:
    // one place for a suppression mark and one for a missing mark, 0 to 2 in all. Neither
    // condition is reset between pages within this loop, so the assignment after the last page
    // covers the earlier ones.
    const auto width = static_cast<int16_t>((suppressed ? 1 : 0) + (cellFlags_.IsMissingShown() ? 1 : 0));
    widths_[1] = width;
    widths_[2] = width;
  }
  if (control_.IsRunning()) {
    control_.Report("Calculating percents", 100);
    control_.AdvanceStep();
  }
}
