// The sample sessions over a synthetic registry database (registry_layout.h), made with the session model as the
// session pages would make them after choosing that database (files, special variables, parameters):
//   frequency.vf              Frequency of the cases by year of diagnosis (rows) and sex (columns), column percents;
//   crude-rates.vi            Crude Rates by sex and race (rows), standard errors and rate ratios against the first
//                             race of each sex;
//   age-adjusted-trends.vi    Age-adjusted Trends by sex (columns), 19 age groups adjusted to the 2000 US standard
//                             population; the year rows open with two ranges (a PC and an APC row each), weighted;
//   case-listing.vl           Case Listing of every case with person shading, sorted by patient and record number;
//   survival-listing.vs       Relative survival case listing, 10 annual intervals to the database's cut-off (also the
//                             lost-to-follow-up date), cases outside the expected-rate table excluded, rows by sex;
//   survival-relative.vs      Relative survival (Ederer II) by stage and sex, the same intervals and cases, the special
//                             interval 1-5, life pages and the Z test at interval 5 between the sexes of each stage;
//   survival-period.vs        Crude probabilities of death by sex, period analysis for 2021 over 5 years: a
//                             cumulative summary table at 1, 3 and 5 years, then the period life pages;
//   referent-rates.vi         Crude rates by sex (pages), year and five-year age group (rows) and primary site
//                             (columns), no standard errors or ratios, prepared as MP-SIR referent rates; make-samples
//                             writes its result into the database as the referent-rate table kReferentRateTableId;
//   prevalence.vp             Age-adjusted 10-year limited-duration prevalence at January 2021 by sex (the 2000 US
//                             standard, 19 age groups), cases of known age, lost cases estimated from Observed survival
//                             in cohorts by year of diagnosis, with the survival summary page.
// Sessions hold the database's absolute paths, so they are made where they are used, never kept.
#pragma once

#include <string>
#include <vector>

#include "engine/session/session.h"

namespace sample_sessions {

struct SampleSession {
  // The session file's name: the sample's name and the extension of its kind.
  std::string fileName;
  TSession session;
};

inline constexpr const char* kReferentRatesSample = "referent-rates.vi";
// The ID of the sample referent-rate table (fixed, so that the samples stay the same).
inline constexpr int32_t kReferentRateTableId = 1000;

// Decimal places of the sample rates and trends (the rate filter refuses 0).
inline constexpr int32_t kDecimalPlaces = 2;
// Rates per this many persons.
inline constexpr int32_t kRateScale = 100000;

// The sample sessions over the database in databaseFolder (an absolute path).
std::vector<SampleSession> MakeSampleSessions(const std::string& databaseFolder);

// The survival settings the session pages take from the synthetic database: the begin and end dates (names in
// special strings 6 and 9, fields in 7, 8, 10 and 11), the vital status, the study cut-off month and year
// (parameters 22 and 23) and the lost-to-follow-up date (24 and 25).
void SetSurvivalDates(TSession& session, int32_t lostMonth, int32_t lostYear);
// The case-listing variables of a survival case listing, as the session pages add them: the age, the other
// expected-rate variables, the vital status, the begin and end dates and the age-calculation date (each once), then
// the calculated "End Calc Vital Status (Adjusted)", "Begin Calc Age (Adjusted)", "Number of Intervals (Calculated)"
// and, for statistics 5 and 7, "Cumulative Expected (Calculated)" and "Final Interval Expected (Lookup)".
// Sets parameter 44.
void AddSurvivalCaseListingVariables(TSession& session);
// The calculated interval variables of a survival session that is no case listing, as the session pages add them:
// "Interval" with a grouping per interval (<1 yr, 1-<2 yr, ..., or in months when the intervals are not whole years
// or under the period method; "0 yr" first with the zeroth interval) and then per special interval ("<5 yr (spec
// int)", "2-<5 yr (cond)"), and "Summary Interval" with a grouping per interval of the matrix-interval text ("1 yr",
// "3 yr"; years under the period method) and, with parameter 55, the special intervals; special strings 57 and 58
// name them.
void AddSurvivalIntervalVariables(TSession& session);
// The period variables of a period analysis, as the session pages add them for the estimate years estimates ("2021",
// "2019-2020,2022") with maxYears years of follow-up and yearsPerCohort diagnosis years per contributing life page:
// "Period Estimate Years (Calculated)" with a grouping per estimate year ("2021 Estimate", the year code), and
// "Contributing Life Page Years (Calc)" with the contributing years of each run of estimates, most recent first
// ("2021", or "2019-2021" with three years per cohort); and the subset of type 14 that keeps the cases diagnosed
// in them. Sets special string 62 to the estimates, parameter 59 to maxYears and 49 to yearsPerCohort (the page
// reads a 0 there as 3).
void AddSurvivalPeriodVariables(TSession& session, const std::string& estimates, int32_t maxYears,
                                int32_t yearsPerCohort);

}  // namespace sample_sessions
