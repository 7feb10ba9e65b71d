// The sample sessions over a synthetic registry database (registry_layout.h), made as their session dialogs store
// them (sample_pages.h): opened in the program and saved without an edit, each gives its own file again.
//   frequency.vf              Frequency of every case by year of diagnosis (rows: the years, then their groupings)
//                             and sex (columns), row percents;
//   crude-rates.vi            Crude Rates by sex and race (rows), standard errors and rate ratios against the first
//                             race of each sex;
//   age-adjusted-trends.vi    Age-adjusted Trends by sex (columns), the database's age variable in the 19 age groups
//                             of the 2000 US standard population; the year of diagnosis as the trend variable, a PC
//                             and an APC row for each of its groupings, weighted, then every year;
//   case-listing.vl           Case Listing of every case with person shading, sorted by patient and record number;
//   survival-listing.vs       Relative survival case listing, 10 annual intervals to the database's cut-off (also the
//                             lost-to-follow-up date), cases outside the expected-rate table excluded, rows by sex;
//   survival-relative.vs      Relative survival (Ederer II) by stage and sex, the same intervals and cases, the special
//                             interval 1-5, life pages and the Z test at interval 5 between the sexes of each stage;
//   survival-period.vs        Crude probabilities of death by sex, period analysis for 2020 over 5 years: a
//                             cumulative summary table at 1, 3 and 5 years, then the period life pages;
//   referent-rates.vi         Crude rates by sex (pages), single years of diagnosis (the user's regrouping
//                             kSingleYearsName) and age group (rows) and primary site (columns), no standard errors or
//                             ratios, prepared as MP-SIR referent rates; make-samples writes its result into the
//                             database as the referent-rate table kReferentRateTableId;
//   prevalence.vp             Age-adjusted 10-year limited-duration prevalence at January 2021 by sex (the 2000 US
//                             standard, the age at the prevalence date in the 19 age groups), cases of known age,
//                             lost cases estimated from Observed survival in cohorts by year of diagnosis (the
//                             user's regrouping kCohortYearsName), with the survival summary page.
// The rate sessions select the cases of the rate dialog's standard selections (malignant behaviour, known age, male
// or female, the limited-use database); the frequency and the case listing every case.
// Sessions hold the database's absolute paths, so they are made where they are used, never kept.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/session/session.h"

namespace sample_sessions {

struct SampleSession {
  // The session file's name: the sample's name and the extension of its kind.
  std::string fileName;
  TSession session;
};

// The sample database that make-samples writes when it is given none: its number of cases and its seed.
inline constexpr int32_t kSampleCases = 20000;
inline constexpr uint64_t kSampleSeed = 20261212;

inline constexpr const char* kReferentRatesSample = "referent-rates.vi";
// The user's regroupings of the year of diagnosis that samples hold: the years one at a time, and the ten years of
// the prevalence sample's survival cohorts.
inline constexpr const char* kSingleYearsName = "Single Years of Diagnosis";
inline constexpr const char* kCohortYearsName = "Diagnosis Years 2011-2020";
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
// (survival_parameters::kCutoffMonth and kCutoffYear) and the lost-to-follow-up date (kLostMonth and
// kLostYear).
void SetSurvivalDates(TSession& session, int32_t lostMonth, int32_t lostYear);
// The case-listing variables of a survival case listing: the fields the listing lists (SurvivalListedFields), each
// that the session does not hold yet (addListed adds it as a listed variable, else it is listed without groups), then
// the calculated columns (AddCalculatedListingColumns). Sets survival_parameters::kCaseListing.
void AddSurvivalCaseListingVariables(TSession& session, const std::function<void(const char*)>& addListed = {});
// The period variables of a period analysis, as the session pages add them for the estimate years estimates ("2021",
// "2019-2020,2022") with maxYears years of follow-up and yearsPerCohort diagnosis years per contributing life page:
// "Period Estimate Years (Calculated)" with a grouping per estimate year ("2021 Estimate", the year code), and
// "Contributing Life Page Years (Calc)" with the contributing years of each run of estimates, most recent first
// ("2021", or "2019-2021" with three years per cohort); and the subset of type 14 that keeps the cases diagnosed
// in them. Sets special string 62 to the estimates, kPeriodMaxYears to maxYears and kPeriodIntervalYears to
// yearsPerCohort (the page
// reads a 0 there as 3). The estimate years' largest value is the year code lastEndYear, the largest year of the
// end date that the page gives them (0: the last estimate year).
void AddSurvivalPeriodVariables(TSession& session, const std::string& estimates, int32_t maxYears,
                                int32_t yearsPerCohort, int32_t lastEndYear = 0);

}  // namespace sample_sessions
