// Expand: the life table of one cohort, expanded from the per-interval counts and expected-survival sums that the
// record pass left in the foundation matrix (cohort_interval_row.h) into the rows of expand_rows.h: the numbers at
// risk, interval and cumulative observed survival, for relative survival (statistic 5) the expected and relative
// survival, their standard errors and log(-log) confidence limits (surv_conf_intervals.h), the medians, and the
// flag word of every value. Every life page owns one and copies columns of its rows into the page.
//
// Interval i (from 0) with N alive at its start (N0 for the first), d deaths, l lost and w withdrawn:
//   effective number n   N under Kaplan-Meier, N - (l + w)/2 actuarially (Cutler-Ederer)
//   observed             p = 1 - d/N (Kaplan-Meier) or 1 - d/n (actuarial), 1 when n = 0; P = product of p
//   expected             Ederer II: e = exp[0] / N (the mean over the cases at risk of their expected survival
//                        through the interval), E = exp[1] / N0 (the mean over all cases of their cumulative expected
//                        survival, Ederer I); Hakulinen (surv_expected.h): e from exp[4..7], E the product of the
//                        factors from exp[0..3]
//   relative             r = p / e, R = P / E (0 when the divisor is 0)
// An interval in which every case at risk was censored without a death has missing observed and relative values
// ("+"), and no later interval is computed. Medians are counted in intervals from the start of follow-up: the first
// interval whose cumulative survival is at or below 0.5 (Kaplan-Meier), or linear interpolation inside the interval
// where the survival crosses 0.5 (actuarial).
//
// Period method (expand_period.cpp): the intervals are months, and a period page joins the years of follow-up of
// consecutive one-year cohorts: months 1 to 12 from the most recent cohort, 13 to 24 from the cohort diagnosed a
// year before, and so on, each cohort expanded from its own start (ExpandLifePage with forPeriod); observed,
// expected and relative survival, their errors, limits and medians are computed again over the joined months into
// the period rows, by the same interval step as a cohort's (StepLifeTable). Under the heterogeneity adjustment the
// cumulative expected survival multiplies the months' factors of the contributing cohorts.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/survival/cohort_interval_row.h"
#include "engine/survival/crude_prob_interval.h"
#include "engine/survival/expand_rows.h"

class SurvSpInt;
class TSession;

class Expand {
 public:
  // Sets up from the session (the intervals, the rows, the normal quantile of the confidence level).
  Expand(const TSession* session, SurvSpInt* spInt);

  // The quantile of survival_parameters::kConfidenceLevel (a percentage) for a two-sided interval; -1e30 when it fails.
  void SetupCIs();
  // Expands block cohort of the foundation matrix into the rows; returns the number of interval rows handled. With
  // extend, rows after the last case are filled up to the number of intervals; rowLimit bounds the rows (0: all).
  // The special intervals' rows follow when the cohort has cases (surv_sp_int.h). forPeriod: the cohort contributes
  // rowLimit rows to a period page (no adjustments of the relative survival, no percentages, the heterogeneity
  // factors kept for the period page).
  int16_t ExpandLifePage(int32_t cohort, SurvSpInt& spInt, const CohortIntervalRow* foundation,
                         const std::vector<std::vector<double>>& spIntCumExpected, bool extend, int16_t rowLimit,
                         bool forPeriod = false);
  // Period page page (for estimate year yearIndex) into the period rows; returns the number of rows handled.
  int16_t ExpandPeriodLifePage(uint32_t page, SurvSpInt& spInt, const CohortIntervalRow* foundation,
                               const std::vector<std::vector<double>>& spIntCumExpected, bool extend,
                               int32_t yearIndex);
  // Statistic 10 (expand_cod.cpp): expands block cohort into the rows of cod_column from its deaths of the
  // specified and of other causes; intervals bounds the intervals (0: all). With fill, the rows after the last
  // interval up to the number of intervals are filled and their count returned; else the intervals handled. The
  // special intervals' rows follow when the cohort has enough cases.
  int16_t ExpandLifePageCOD(int32_t cohort, SurvSpInt& spInt, const CohortIntervalRow* foundation,
                            const std::vector<std::vector<double>>& spIntCumExpected, bool fill, int16_t intervals,
                            bool forPeriod = false);
  // Statistic 10, period page page (estimate year yearIndex) into the period rows: the months of follow-up year k
  // from the k-th contributing cohort's rows of cod_column. With fill, the rows after everybody died up to the last
  // cohort's rows hold the final cumulative probabilities. Returns the rows set.
  int16_t ExpandPeriodLifePageCOD(uint32_t page, SurvSpInt& spInt, const CohortIntervalRow* foundation,
                                  const std::vector<std::vector<double>>& spIntCumExpected, bool fill,
                                  int32_t yearIndex);
  // Multiplies by 100 the proportions of the first count rows, the intervals from last on (and an interval whose
  // cases were all censored) keeping only their expected survival; missing values stay.
  void SetToPercentages(int32_t count, int32_t last) { SetToPercentages(rows_, count, last); }
  // The medians' sentinels: the interval (from 0) plus kMedianCasesRanOut when the cases ran out without a death and
  // no median was found (kMedianCasesRanOut itself: no case got past the first interval); kMedianAmbiguous for a
  // relative survival that rose above 0.5 after falling to it.
  static constexpr double kMedianCasesRanOut = 1000;
  static constexpr double kMedianAmbiguous = -10000;
  // One step of a median search over the interval (from 0) with the cumulative survival at its end and at the end of
  // the previous interval: sets median (intervals, or the sentinel kMedianCasesRanOut on) and lastDied; returns
  // whether the search goes on.
  bool UpdateMedian(int32_t remaining, int32_t deaths, int32_t interval, double cumulative, double previous,
                    double& median, bool& lastDied) const;

  // Crude probabilities of death from recorded causes over intervals first to last of records (expand_crude.cpp):
  // the life-table cumulative incidence of each cause with its first-order delta-method variance.
  static void ComputeCrudeCOD_NEW(std::span<CrudeProbInterval> records, int16_t last, int16_t first);
  // Crude probabilities of death from the cancer and from other causes over intervals first to last, from observed
  // and expected survival after Cronin and Feuer, expected survival held fixed (expand_crude.cpp).
  static void ComputeCSMR2(std::span<CrudeProbInterval> records, int16_t last, int16_t first);

  const ExpandRows& GetRows() const noexcept { return rows_; }
  const ExpandRows& GetPeriodRows() const noexcept { return periodRows_; }
  int32_t GetNumRows() const noexcept { return static_cast<int32_t>(rows_.values.size()); }
  double GetZValue() const noexcept { return zValue_; }
  double GetMedianObserved() const noexcept { return medianObserved_; }
  double GetMedianRelative() const noexcept { return medianRelative_; }
  bool IsSeekingObservedMedian() const noexcept { return seekObservedMedian_; }
  bool IsSeekingRelativeMedian() const noexcept { return seekRelativeMedian_; }
  int32_t GetCohortSize() const noexcept { return cohortSize_; }
  bool IsUnderMinCases() const noexcept { return underMinCases_; }
  bool IsLastAllCensored() const noexcept { return lastAllCensored_; }
  int16_t GetLastInterval() const noexcept { return lastInterval_; }
  int16_t GetFirstAllCensored() const noexcept { return firstAllCensored_; }
  // Hakulinen: each cohort's largest potential follow-up in whole intervals (not owned).
  void SetCohortMaxFollowUp(const int32_t* maxFollowUp) noexcept { cohortMaxFollowUp_ = maxFollowUp; }

  // Period pages: the foundation block of the first cohort, and how page numbers map to cohorts: page p of estimate
  // year y starts at cohort (p / pagesPerCell) x the contributing years + the base + offsets[y] (not owned).
  void SetPeriodCohortBase(int32_t base) noexcept { periodCohortBase_ = base; }
  // The foundation blocks of the period pages, which precede the cohorts' blocks.
  void SetNumPeriodBlocks(int32_t blocks) noexcept { numPeriodBlocks_ = blocks; }
  void SetPeriodCohortIndexing(int32_t pagesPerCell, const int32_t* offsets) noexcept {
    periodPagesPerCell_ = pagesPerCell;
    periodYearOffsets_ = offsets;
  }
  int32_t GetFirstCohortSize() const noexcept { return firstCohortSize_; }
  int32_t GetMinCohortSize() const noexcept { return minCohortSize_; }
  int32_t GetMaxCohortSize() const noexcept { return maxCohortSize_; }
  // The size of the k-th contributing cohort (from 0, most recent first), -1 outside them.
  int32_t GetYearCohortSize(int16_t k) const noexcept;
  bool IsPeriodUnderMinCases() const noexcept { return periodUnderMinCases_; }
  int16_t GetPeriodLastInterval() const noexcept { return periodLastInterval_; }
  double GetPeriodMedianObserved() const noexcept { return periodMedianObserved_; }
  double GetPeriodMedianRelative() const noexcept { return periodMedianRelative_; }
  bool IsSeekingPeriodObservedMedian() const noexcept { return seekPeriodObservedMedian_; }
  bool IsSeekingPeriodRelativeMedian() const noexcept { return seekPeriodRelativeMedian_; }

 private:
  void Setup();
  // The foundation block of the year-th (from 0) contributing cohort of period page page, estimate year yearIndex;
  // refused past the cell's contributing years.
  int32_t PeriodCohort(uint32_t page, int32_t yearIndex, int32_t year) const;
  // Statistic 10: the counts of one row, and the running state of a table.
  struct CODCounts {
    int32_t alive;
    int32_t cause;
    int32_t other;
    int32_t lost;
    int32_t withdrawn;
  };
  struct CODTable {
    double greenwood = 0;
    double cumulative = 1;
    bool seekMedian = true;
    double median = 0;
    bool lastDied = false;
  };
  bool SetCODRow(ExpandRows& rows, CrudeProbInterval& record, int32_t u, const CODCounts& counts, CODTable& table,
                 SurvSpInt* spInt);
  void FinishCODTable(ExpandRows& rows, std::vector<CrudeProbInterval>& work, int32_t passed, int32_t computed,
                      int16_t allCensoredRow, bool percentages, int32_t fillEnd, bool died);
  void SetToPercentages(ExpandRows& rows, int32_t count, int32_t last);
  // The held cumulative relative survival of the increasing-rates adjustment; the first value lies above any
  // survival, so that the first interval is kept.
  struct KeptRelative {
    double value = 999.99;
    double se = 0;
    double lower = 0;
    double upper = 0;
    uint16_t lowerFlags = 0;
    uint16_t upperFlags = 0;
  };
  // The increasing-rates and over-1.0 adjustments of row i of rows (interval r, cumulative relative survival with
  // its standard error, limits already written).
  void AdjustRelative(ExpandRows& rows, int32_t i, double r, double cumRelative, double seCumRelative, double seLimit,
                      KeptRelative& kept) const;
  // One step of the relative median's search; a survival that rises above 0.5 after falling to it makes it
  // ambiguous (kMedianAmbiguous).
  struct RelativeMedian {
    bool fell = false;
    bool rose = false;
    bool lastDied = false;
  };
  void SeekRelative(bool& seek, double& median, RelativeMedian& state, int32_t remaining, int32_t deaths,
                    int32_t interval, double cumulative, double previous) const;
  // The counts of one interval of a life table: alive at its start, died, lost, withdrawn, and the effective
  // number at risk.
  struct IntervalCounts {
    int32_t alive;
    int32_t died;
    int32_t lost;
    int32_t withdrawn;
    double effective;
  };
  // The expected survival of one interval (statistics 5 and 7): over the interval, cumulative, and the interval's
  // value in the crude probabilities of the whole table.
  struct IntervalExpected {
    double interval = 0;
    double cumulative = 0;
    double forCrude = 0;
  };
  // The running values of one life table from interval to interval: Greenwood's sum, the cumulative observed
  // survival, the cumulative values of the previous computed interval, the medians' searches and the held relative
  // survival.
  struct LifeTableRun {
    double greenwood = 0;
    double cumObserved = 1;
    double previousObserved = 1;
    double previousRelative = 0;
    bool seekObserved = true;
    double medianObserved = 0;
    bool observedLastDied = false;
    bool seekRelative = true;
    double medianRelative = 0;
    RelativeMedian relativeMedian;
    KeptRelative kept;
  };
  // The counts of interval i into row i of rows (the effective number actuarially or under Kaplan-Meier).
  IntervalCounts SetCountRow(ExpandRows& rows, int32_t i, int32_t alive, int32_t died, int32_t lost,
                             int32_t withdrawn) const;
  // Where a row of rows holds its observed survival: the interval and cumulative survival, their standard errors, the
  // lower limit of each (the upper follows it), and 1 - the cumulative survival (kNoColumn: not kept).
  static constexpr int32_t kNoColumn = -1;
  struct ObservedColumns {
    int32_t interval;
    int32_t cumulative;
    int32_t seInterval;
    int32_t seCumulative;
    int32_t intervalLower;
    int32_t cumulativeLower;
    int32_t allCausesDead;
  };
  // The observed survival of one interval: its value and Greenwood's (1926) variance term.
  struct ObservedStep {
    double survival;
    double greenwood;
  };
  // The observed survival of interval i into row i of rows, from the deaths among the effective number at risk (among
  // those alive at the start under Kaplan-Meier), with its standard errors and limits; cumulative and greenwood run
  // on over the intervals, and spInt (or null) receives the interval's conditional terms.
  ObservedStep StepObserved(ExpandRows& rows, int32_t i, int32_t alive, int32_t deaths, double effective,
                            double& cumulative, double& greenwood, SurvSpInt* spInt,
                            const ObservedColumns& columns) const;
  // The step of one life table through interval i, in which a case died or stayed, into row i of rows: the observed
  // survival with its standard errors and limits, for statistics 5 and 7 the expected and relative survival with
  // theirs, and the medians' searches; with adjust the increasing-rates and over-1.0 adjustments. record (statistic
  // 7, else null) receives what the crude probabilities of the whole table need; spInt (or null) the interval's
  // conditional terms.
  void StepLifeTable(ExpandRows& rows, int32_t i, const IntervalCounts& counts, const IntervalExpected& expected,
                     LifeTableRun& run, CrudeProbInterval* record, SurvSpInt* spInt, bool adjust) const;
  bool IsRelative() const noexcept;
  bool IsCrude() const noexcept;
  // Statistic 7 and the conditional columns of statistic 5 (expand_crude.cpp): the one-interval crude probabilities
  // of row i, written scaled by factor; the crude probabilities of the whole table over the first count records of
  // crudeWork_, and its rows beyond the last case.
  void SetConditionalCrude(ExpandRows& rows, int32_t i, int32_t factor);
  // The log(-log) limits of value with its standard error into columns col and col + 1 of row of rows, scaled by
  // factor.
  void SetLimits(ExpandRows& rows, int32_t row, int32_t col, double value, double se, bool strict,
                 int32_t factor) const;
  // The cumulative crude probabilities of the special rows of statistic 10 (expand_cod.cpp) in rows whose last
  // interval is last. A period page's ranges are computed over their months as they stand, without column 14.
  void SetSpecialCOD(ExpandRows& rows, const SurvSpInt& spInt, int32_t last, bool allDied, bool allLeft, int32_t factor,
                     bool period = false);
  // The crude probabilities of the whole table from the first count records of work (record k: interval k) into the
  // first count rows.
  void SetCumulativeCrude(ExpandRows& rows, std::vector<CrudeProbInterval>& work, int32_t count);
  void FillCrudeAfterLastCase(ExpandRows& rows, int32_t last, int32_t handled, bool allDied);
  // The cumulative crude probabilities of the special rows of cohort (of the period page when cohort < 0),
  // conditional on being alive at the start of each range, over the computed intervals of the range; allDied and
  // allCensored describe the last interval.
  void SetSpecialCrude(ExpandRows& rows, int32_t cohort, const SurvSpInt& spInt, const CohortIntervalRow* foundation,
                       int32_t computed, bool allDied, bool allCensored, int32_t factor);
  // The period page's special rows and their crude probabilities (statistics 7 and 10).
  void ExpandPeriodSpecialRows(SurvSpInt& spInt, int32_t computed, bool allDied, bool allCensored,
                               int16_t allCensoredInterval);
  // A period page's special-interval work starts empty.
  void ResetPeriodSpecial(SurvSpInt& spInt);
  int32_t IntParameter(int32_t index) const;

  const TSession* session_;
  SurvSpInt* spInt_;
  int32_t numIntervals_ = 0;
  double medianObserved_ = 0;
  double medianRelative_ = 0;
  int16_t firstAllCensored_ = 0;
  const int32_t* cohortMaxFollowUp_ = nullptr;
  bool lastAllCensored_ = false;
  bool seekObservedMedian_ = false;
  bool seekRelativeMedian_ = false;
  double zValue_ = 1.0;
  bool underMinCases_ = false;
  int32_t cohortSize_ = 0;
  int16_t lastInterval_ = 0;
  ExpandRows rows_;
  std::vector<CrudeProbInterval> crudeWork_;
  // Period method.
  ExpandRows periodRows_;
  int32_t numContributingYears_ = 0;
  int32_t periodCohortBase_ = 0;
  int32_t numPeriodBlocks_ = 0;
  int32_t periodPagesPerCell_ = 1;
  const int32_t* periodYearOffsets_ = nullptr;
  std::vector<double> periodExpectedFactors_;
  std::vector<CrudeProbInterval> periodCrudeWork_;
  // Per special interval, each month's Ederer I expected survival inside the range; under the heterogeneity
  // adjustment the contributing tables' expanded sums (by expanded position).
  std::vector<std::vector<double>> periodSpIntWork_;
  std::vector<CohortIntervalRow> periodSpIntSums_;
  std::vector<int32_t> yearCohortSizes_;
  int32_t firstCohortSize_ = 0;
  int32_t minCohortSize_ = 0;
  int32_t maxCohortSize_ = 0;
  bool periodUnderMinCases_ = false;
  int16_t periodLastInterval_ = 0;
  double periodMedianObserved_ = 0;
  double periodMedianRelative_ = 0;
  bool seekPeriodObservedMedian_ = false;
  bool seekPeriodRelativeMedian_ = false;
};
