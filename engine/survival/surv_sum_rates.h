// SurvSumRates: the cumulative summary tables of a survival session, one object for the cohort tables and one for
// the period tables of the period method. A session asks for them with parameter 58 (Cumulative Summary Table) and
// either summary intervals (its matrix-interval text) or, with parameter 55, special intervals; each summary page
// holds the cumulative statistics of every cohort of a combination of the page variables at the chosen intervals.
// The calculation refuses a session that asks for them until their pages are built; the objects keep 0 pages.
#pragma once

#include <cstdint>

class TSession;

class SurvSumRates {
 public:
  explicit SurvSumRates(bool isPeriod) noexcept : isPeriod_(isPeriod) {}

  // Whether the session asks for summary tables.
  static bool IsAskedFor(const TSession& session);
  // The summary pages of a session: the product of the numbers of values of its page variables when it asks for
  // summary tables, else 0.
  static int32_t ComputeNumPages(const TSession& session);

  int32_t GetNumPages() const noexcept { return numPages_; }
  bool IsPeriod() const noexcept { return isPeriod_; }

 private:
  int32_t numPages_ = 0;
  bool isPeriod_;
};
