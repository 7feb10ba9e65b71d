#include "apps/make_samples/sample_sessions.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "apps/make_database/registry_formats.h"
#include "apps/make_database/registry_layout.h"
#include "apps/make_samples/sample_pages.h"
#include "engine/prerun/standard_selections.h"
#include "engine/prerun/survival_page_variables.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session_parameters.h"
#include "engine/session/special_strings.h"
#include "engine/session/standard_selection_bits.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_year_code.h"

namespace sample_sessions {

namespace {

namespace registry = synthetic_registry;

// The largest value of a listed code field.
constexpr int32_t kListedMaximum = 65535;

// Rate and frequency sessions.
constexpr int32_t kPLevels[] = {rate_parameters::kPLevelRate, rate_parameters::kPLevelApc,
                                rate_parameters::kPLevelApcToZero, rate_parameters::kPLevelApcToApc};
constexpr int32_t kRowPercents = 1;
constexpr double kPLevel = 0.05;
// The standard selections a new rate or frequency session has (kGeneralStandardSelections): all four; those the
// database offers (kStandardSelectionsEnabled).
constexpr int32_t kDefaultSelections = kAllStandardSelections;
// The smallest population a rate is shown for when that test is switched on (the rate dialog's default).
constexpr int32_t kDefaultRateMinPopulation = 50000;
// Case-listing sessions. Person shading needs the Person selection type; every person qualifies (no
// count of records narrows the persons) with all of its records.
constexpr int32_t kNoOperator = 3;
constexpr int32_t kAllRecords = 3;

// Survival sessions.
// The survival page's defaults of the standard-error and minimum-case limits (shown, not switched on).
constexpr int32_t kDefaultStandardErrorPercentage = 10;
constexpr int32_t kDefaultSuppressUnderMinCases = 25;
// Standard selections of survival_parameters::kSurvivalSelections: cases outside the expected-rate table's ages,
// sexes and races, and of invalid years.
constexpr int32_t kExpectedRateExclusions =
    survival_selection::kOtherNotFoundBit | survival_selection::kAgeNotFoundBit | survival_selection::kInvalidYearBit;

// Prevalence sessions.
constexpr int32_t kKnownAgesOnly = kKnownAgeBit;
constexpr int32_t kPrevalenceDuration = 10;
// The smallest population a statistic is shown for when that test is switched on (it is off here).
constexpr int32_t kDefaultMinimumPopulation = 50000;

// The subset type of the period method's diagnosis years.
constexpr int32_t kPeriodYearsSubset = 14;

std::string YearCode(int32_t year) {
  return std::to_string(year - registry::kYearBase);
}

const char* Field(registry::CaseField field) {
  return registry::CaseFieldName(field);
}

// The user's regroupings that samples use: years of diagnosis one at a time (the database's year variable also has
// groupings of several years, which overlap), and the ten diagnosis years before the prevalence date.
Regrouping SingleDiagnosisYears(int32_t first, int32_t last, const char* name, const char* description) {
  Regrouping years{name, Field(registry::kYearOfDiagnosis), description, {}};
  for (int32_t year = first; year <= last; ++year) {
    years.groups.emplace_back(YearCode(year), std::to_string(year));
  }
  return years;
}

// A session of the statistic as its dialog stores it from the Data page on: the database's files and special
// strings, the session marked edited.
TSession DataPageSession(SamplePages& pages, int32_t statistic) {
  TSession session(statistic);
  pages.StoreData(session);
  return session;
}

// The rate and frequency Statistic pages' p-value levels of a new session.
void SetPLevels(TSession& session) {
  for (const int32_t level : kPLevels) {
    session.SetParameter(level, kPLevel);
  }
}

// The standard selections of kGeneralStandardSelections as the Selection page stores them over the database (those it
// offers, as kStandardSelectionsEnabled), with malignant behaviour (rate_parameters::kStdSelectionMalignant) when it
// stores that.
void SetIncidenceSelections(SamplePages& pages, TSession& session, uint32_t selections) {
  const uint32_t offered = StoreStandardSelections(session, pages.Database(), selections);
  if ((selections & offered & kMalignantBit) != 0) {
    session.SetParameter(rate_parameters::kStdSelectionMalignant, 1);
  }
}

// The summary sets hold the variables of a rate or frequency session only when every standard selection's variable
// is one of theirs: behaviour never is.
void CheckSelectionSummaryFiles(SamplePages& pages, TSession& session) {
  const auto selections = static_cast<uint32_t>(session.IntParameter(session_parameters::kGeneralStandardSelections));
  for (const TStandardSelection& selection : kStandardSelections) {
    if ((selections & selection.bit) != 0) {
      std::string field = pages.Database().GetDatabaseKey(selection.variableKey, false).GetCString();
      field = field.substr(0, field.find('~'));
      pages.Database().CheckSummaryFiles(&session, field.c_str());
    }
  }
}

// Frequency of the cases by year of diagnosis (rows: the years and their groupings) and sex (columns), the share of
// each sex in each row, every case.
TSession Frequency(const std::string& folder) {
  SamplePages pages(folder, registry::kCaseDatabaseId, TSession::kFrequency);
  TSession session = DataPageSession(pages, statistic_codes::kFrequency);
  session.SetParameter(rate_parameters::kPercentagesDimension, kRowPercents);
  SetPLevels(session);
  SetIncidenceSelections(pages, session, 0);
  pages.AddDimensionVariable(session, Field(registry::kYearOfDiagnosis), TSessionVar::kRow, TSessionVar::kNotSpecial,
                             true);
  pages.AddDimensionVariable(session, Field(registry::kSex), TSessionVar::kColumn, TSessionVar::kNotSpecial, true);
  session.SetParameter(rate_parameters::kRatesAsCasesPer, kRateScale);
  session.SetParameter(rate_parameters::kDefaultDecimalPlaces, kDecimalPlaces);
  pages.Finish(session);
  return session;
}

// A rate session's Statistic page with the database's standard population.
TSession RateSession(SamplePages& pages, int32_t statistic) {
  TSession session = DataPageSession(pages, statistic);
  SetPLevels(session);
  pages.AddStandardPopulation(session);
  session.SetParameter(rate_parameters::kStdErrorsAndIntervals, 1);
  return session;
}

// The rest of a rate session: its selections, rates per 100,000 with the sample's decimal places, the Output
// page's minimum population (not switched on).
void FinishRateSession(SamplePages& pages, TSession& session, uint32_t selections) {
  SetIncidenceSelections(pages, session, selections);
  CheckSelectionSummaryFiles(pages, session);
  session.SetParameter(rate_parameters::kRatesAsCasesPer, kRateScale);
  session.SetParameter(rate_parameters::kDefaultDecimalPlaces, kDecimalPlaces);
  session.SetParameter(rate_parameters::kMinPopulation, kDefaultRateMinPopulation);
  pages.Finish(session);
}

// Crude rates by sex and race (rows) with standard errors and rate ratios against the first race of each sex, of
// the cases of the rate dialog's standard selections.
TSession CrudeRates(const std::string& folder) {
  SamplePages pages(folder, registry::kCaseDatabaseId, TSession::kRate);
  TSession session = RateSession(pages, statistic_codes::kCrudeRates);
  session.SetParameter(rate_parameters::kIncludeRateRatios, 1);
  pages.AddDimensionVariable(session, Field(registry::kSex), TSessionVar::kRow, TSessionVar::kNotSpecial, true);
  pages.AddDimensionVariable(session, Field(registry::kRace), TSessionVar::kRow, TSessionVar::kNotSpecial, true);
  FinishRateSession(pages, session, kDefaultSelections);
  return session;
}

// Age-adjusted trends by sex (columns): the database's age variable in the 19 age groups of the 2000 US standard
// population, the year of diagnosis with its groupings as the trend variable (a PC and an APC row each, weighted),
// then every year; the rate dialog's standard selections.
TSession AgeAdjustedTrends(const std::string& folder) {
  SamplePages pages(folder, registry::kCaseDatabaseId, TSession::kRate);
  TSession session = RateSession(pages, statistic_codes::kAgeAdjustedTrends);
  session.SetParameter(rate_parameters::kPValuesForApc, 1);
  pages.AddYearVariable(session, Field(registry::kYearOfDiagnosis));
  pages.AddAgeVariable(session, Field(registry::kAgeAtDiagnosis));
  pages.AddDimensionVariable(session, Field(registry::kSex), TSessionVar::kColumn, TSessionVar::kNotSpecial, true);
  FinishRateSession(pages, session, kDefaultSelections);
  return session;
}

// Crude rates by sex (pages), single years of diagnosis and the age groups (rows) and primary site (columns),
// without standard errors or ratios, prepared as MP-SIR referent rates; the rate dialog's standard selections.
TSession ReferentRates(const std::string& folder) {
  SamplePages pages(folder, registry::kCaseDatabaseId, TSession::kRate);
  const Regrouping years = SingleDiagnosisYears(registry::kFirstDiagnosisYear, registry::kLastDiagnosisYear,
                                                kSingleYearsName, "Year of diagnosis, one year at a time");
  pages.AddRegrouping(years);
  TSession session = RateSession(pages, statistic_codes::kCrudeRates);
  session.SetParameter(rate_parameters::kStdErrorsAndIntervals, 0);
  session.SetParameter(rate_parameters::kMpSirReferentRates, 1);
  pages.AddDimensionVariable(session, Field(registry::kSex), TSessionVar::kPage, TSessionVar::kNotSpecial, true);
  pages.AddDimensionVariable(session, years.name.c_str(), TSessionVar::kRow, TSessionVar::kNotSpecial, true);
  pages.AddDimensionVariable(session, Field(registry::kAgeAtDiagnosis), TSessionVar::kRow, TSessionVar::kNotSpecial,
                             true);
  pages.AddDimensionVariable(session, Field(registry::kPrimarySite), TSessionVar::kColumn, TSessionVar::kNotSpecial,
                             true);
  FinishRateSession(pages, session, kDefaultSelections);
  return session;
}

// A case listing of every case (no standard selection) with person shading, sorted by patient and record number.
TSession CaseListing(const std::string& folder) {
  SamplePages pages(folder, registry::kCaseDatabaseId, TSession::kCaseListing);
  TSession session = DataPageSession(pages, statistic_codes::kCaseListing);
  session.SetParameter(session_parameters::kSelectionType, selection_type::kPerson);
  session.SetParameter(session_parameters::kSelectionOperator, kNoOperator);
  session.SetParameter(session_parameters::kPersonSelectionType, kAllRecords);
  session.SetParameter(session_parameters::kStandardSelectionsEnabled, kDefaultSelections);
  for (const registry::CaseField field : {registry::kPatientId, registry::kRecordNumber}) {
    pages.AddDimensionVariable(session, Field(field), TSessionVar::kRow, TSessionVar::kNotSpecified, false);
  }
  for (const registry::CaseField field :
       {registry::kPatientId, registry::kRecordNumber, registry::kYearOfDiagnosis, registry::kAgeAtDiagnosis,
        registry::kSex, registry::kRace, registry::kPrimarySite, registry::kStage}) {
    pages.AddDimensionVariable(session, Field(field), TSessionVar::kColumn, TSessionVar::kNotSpecified, false);
  }
  pages.Finish(session);
  return session;
}

// Relative survival over 10 annual intervals to the database's cut-off (also the lost-to-follow-up date), cases
// outside the expected-rate table excluded; the survival dialog's Data, Statistic, Selection and Parameters pages.
TSession RelativeSurvival(SamplePages& pages, const char* title) {
  TSession session = DataPageSession(pages, statistic_codes::kRelativeSurvival);
  pages.AddExpectedRateTable(session, survival_parameters::kRateTableId, registry::kExpectedRateTableId);
  SetSurvivalDates(session, registry::kStudyCutoffMonth, registry::kStudyCutoffYear);
  session.SetParameter(survival_parameters::kIntervalCount, 10);
  session.SetParameter(survival_parameters::kMonthsPerInterval, 12);
  session.SetParameter(survival_parameters::kSurvivalSelections, kExpectedRateExclusions);
  session.SetParameter(session_parameters::kStandardSelectionsEnabled, kDefaultSelections);
  session.SetParameter(survival_parameters::kDecimalPlaces, 4);
  session.SetParameter(survival_parameters::kConfidenceLevel, 95);
  session.SetParameter(survival_parameters::kSePercentage, kDefaultStandardErrorPercentage);
  session.SetParameter(survival_parameters::kMinimumCases, kDefaultSuppressUnderMinCases);
  session.SetParameter(survival_parameters::kPeriodIntervalYears, 3);
  session.SetParameter(survival_parameters::kPeriodMaxYears, 5);
  session.SetParameter(survival_parameters::kPeriodSingleYear, -1);
  session.SetSpecialString(special_strings::kPeriodSurvivalEstimateYears,
                           std::to_string(registry::kStudyCutoffYear - 1).c_str());
  session.AddTitleLine(title);
  return session;
}

// Listed by case, rows by sex.
TSession SurvivalListing(const std::string& folder) {
  SamplePages pages(folder, registry::kCaseDatabaseId, TSession::kSurvival);
  TSession session = RelativeSurvival(pages, "Relative survival by sex: the cases of the analysis");
  pages.AddDimensionVariable(session, Field(registry::kSex), TSessionVar::kRow, TSessionVar::kNotSpecial, true);
  AddSurvivalCaseListingVariables(session, [&pages, &session](const char* field) {
    pages.AddDimensionVariable(session, field, TSessionVar::kCaseListing, TSessionVar::kNotSpecial, false);
  });
  pages.Finish(session);
  return session;
}

// Ederer II by stage and sex, the special interval 1-5, life pages with the Z test at interval 5 between the sexes
// of each stage.
TSession SurvivalRelative(const std::string& folder) {
  SamplePages pages(folder, registry::kCaseDatabaseId, TSession::kSurvival);
  TSession session = RelativeSurvival(pages, "Relative survival by stage and sex");
  session.SetParameter(survival_parameters::kStandardLifeTable, 1);
  session.SetParameter(survival_parameters::kZTestInterval, 5);
  session.SetInterval("1-5");
  pages.AddDimensionVariable(session, Field(registry::kStage), TSessionVar::kRow, TSessionVar::kNotSpecial, true);
  pages.AddDimensionVariable(session, Field(registry::kSex), TSessionVar::kRow, TSessionVar::kNotSpecial, true);
  AddIntervalVariables(session);
  pages.Finish(session);
  return session;
}

// Crude probabilities of death (statistic 7) by sex under the period method: the estimate year 2020 (the year before
// the cut-off, the survival dialog's default) over 5 years of monthly follow-up, the period life pages, and a
// cumulative summary table at 1, 3 and 5 years (the smallest and largest contributing cohort, observed, expected and
// relative survival, and the crude probabilities of death from the cancer and from other causes).
TSession SurvivalPeriod(const std::string& folder) {
  SamplePages pages(folder, registry::kCaseDatabaseId, TSession::kSurvival);
  TSession session = RelativeSurvival(pages, "Crude probabilities of death by sex: period analysis for 2020");
  session.SetStatistic(statistic_codes::kCrudeProbSurvival);
  session.SetParameter(survival_parameters::kStandardLifeTable, 1);
  session.SetParameter(survival_parameters::kPeriodMethod, 1);
  session.SetParameter(survival_parameters::kCumulativeSummary, 1);
  session.SetMatrixInterval("1,3,5");
  for (const int32_t statistic : {survival_parameters::kCumObserved, survival_parameters::kCumExpected,
                                  survival_parameters::kCumRelative, survival_parameters::kCumCrude}) {
    session.SetParameter(statistic, 1);
  }
  pages.AddDimensionVariable(session, Field(registry::kSex), TSessionVar::kRow, TSessionVar::kNotSpecial, true);
  pages.AddVariable(session, Field(registry::kYearOfDiagnosis), TSessionVar::kNotSpecial);
  AddSurvivalPeriodVariables(session, std::to_string(registry::kStudyCutoffYear - 1), 5, 1,
                             registry::kLastContactYear - registry::kYearBase);
  AddIntervalVariables(session);
  pages.Finish(session);
  return session;
}

// Age-adjusted 10-year limited-duration prevalence at January 2021 by sex, cases of known age, lost cases estimated
// from Observed survival in cohorts by year of diagnosis, with the survival summary page; the age at the prevalence
// date in the database's age groups, adjusted to the 2000 US standard.
TSession Prevalence(const std::string& folder) {
  SamplePages pages(folder, registry::kCaseDatabaseId, TSession::kPrevalence);
  const Regrouping cohorts = SingleDiagnosisYears(2021 - kPrevalenceDuration, 2020, kCohortYearsName,
                                                  "The ten years of diagnosis before 2021, one year at a time");
  pages.AddRegrouping(cohorts);
  TSession session = DataPageSession(pages, statistic_codes::kAgeAdjustedPrevalence);
  session.AddTitleLine("Age-adjusted 10-year limited-duration prevalence by sex");
  pages.AddStandardPopulation(session);
  session.SetParameter(session_parameters::kGeneralStandardSelections, kKnownAgesOnly);
  session.SetParameter(session_parameters::kStandardSelectionsEnabled, kDefaultSelections);
  session.SetParameter(prevalence_parameters::kPrevalenceMonth, 1);
  session.SetParameter(prevalence_parameters::kPrevalenceYear, 2021);
  session.SetParameter(prevalence_parameters::kDurationYears, kPrevalenceDuration);
  session.SetParameter(prevalence_parameters::kMaxIntervals, 12 * kPrevalenceDuration + 1);
  session.SetParameter(prevalence_parameters::kConfidenceLimit, 95);
  session.SetParameter(prevalence_parameters::kMinPopulation, kDefaultMinimumPopulation);
  session.SetParameter(prevalence_parameters::kExcludeDeathCertificates, 1);
  session.SetParameter(prevalence_parameters::kStandardPrevalenceTable, 1);
  session.SetParameter(prevalence_parameters::kSurvivalSummary, 1);
  session.SetParameter(prevalence_parameters::kDecimalPlaces, kDecimalPlaces);
  pages.AddAgeVariable(session, pages.Database().GetAgeOverride().GetCString());
  pages.AddDimensionVariable(session, Field(registry::kSex), TSessionVar::kRow, TSessionVar::kNotSpecial, true);
  pages.AddDimensionVariable(session, cohorts.name.c_str(), TSessionVar::kNotApplicable, TSessionVar::kCohort, false);
  pages.Finish(session);
  return session;
}

}  // namespace

void AddSurvivalPeriodVariables(TSession& session, const std::string& estimates, int32_t maxYears,
                                int32_t yearsPerCohort, int32_t lastEndYear) try {
  const std::string beginYear =
      std::string(session.GetSpecialString(special_strings::kBeginYearVar))
          .substr(0, std::string(session.GetSpecialString(special_strings::kBeginYearVar)).find('~'));
  TSessionVar estimate(beginYear.c_str(), TSessionVar::kNotApplicable, 0, TSessionVar::kNotSpecial);
  estimate.SetName(survival_parameters::kPeriodEstimateName);
  estimate.SetOrigin(TSessionVar::kCalculated);
  TSessionVar contributing(beginYear.c_str(), TSessionVar::kNotApplicable, 0, TSessionVar::kNotSpecial);
  contributing.SetName(survival_parameters::kContributingYearsName);
  contributing.SetOrigin(TSessionVar::kCalculated);
  std::vector<std::pair<int32_t, int32_t>> entries;
  for (size_t start = 0; start < estimates.size();) {
    const size_t comma = std::min(estimates.find(',', start), estimates.size());
    const std::string entry = estimates.substr(start, comma - start);
    start = comma + 1;
    const size_t dash = entry.find('-', 1);
    const auto code = [](int32_t year) { return year > kYearBase ? year - kYearBase : year; };
    const int32_t x = code(std::stoi(entry.substr(0, dash)));
    entries.emplace_back(x, dash == std::string::npos ? x : code(std::stoi(entry.substr(dash + 1))));
  }
  const int32_t k = yearsPerCohort - 1;
  const auto span = [k](int32_t low, int32_t high, int32_t base) {
    return k >= 1 ? std::to_string(low - k + base) + "-" + std::to_string(high + base) : std::to_string(high + base);
  };
  std::string statement;
  std::string display;
  int32_t pages = 0;
  int32_t boundary = -1;
  int32_t highest = 0;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    auto [x, y] = *entry;
    highest = std::max(highest, y);
    if (boundary < 0) {
      boundary = y + 1;
    }
    for (int32_t year = y; year >= x; --year) {
      estimate.AddFormat((std::to_string(year + kYearBase) + " Estimate").c_str(), std::to_string(year).c_str(),
                         nullptr);
    }
    if (y >= boundary) {
      y = boundary - 1;
    }
    int32_t j = y;
    for (; pages < maxYears || j > x - maxYears; --j, ++pages) {
      contributing.AddFormat(span(j, j, kYearBase).c_str(), (k >= 1 ? span(j, j, 0) : std::to_string(j)).c_str(),
                             nullptr);
    }
    boundary = j + 1;
    const std::string piece = std::to_string(boundary - k) + "-" + std::to_string(y);
    const std::string shown = std::to_string(boundary - k + kYearBase) + "-" + std::to_string(y + kYearBase);
    statement = statement.empty() ? piece : piece + "," + statement;
    display = display.empty() ? shown : shown + ", " + display;
  }
  estimate.SetMaxValue(lastEndYear != 0 ? lastEndYear : highest);
  contributing.SetMaxValue(highest);
  session.AddVariable(estimate);
  session.AddVariable(contributing);
  session.SetSpecialString(special_strings::kPeriodSurvivalEstimateYears, estimates.c_str());
  session.SetParameter(survival_parameters::kPeriodSingleYear, -1);
  session.SetParameter(survival_parameters::kPeriodMaxYears, maxYears);
  session.SetParameter(survival_parameters::kPeriodIntervalYears, yearsPerCohort);
  session.AddSubset(("{main." + beginYear + "}=" + statement).c_str(),
                    ("{" + beginYear + "} = " + display + "   *** Added for period").c_str(), kPeriodYearsSubset);
}
QM_TRAIL("AddSurvivalPeriodVariables()", "SampleSessions")

void SetSurvivalDates(TSession& session, int32_t lostMonth, int32_t lostYear) {
  session.SetSpecialString(special_strings::kBeginDate, "Date of Diagnosis");
  session.SetSpecialString(special_strings::kEndDate, "Date of Last Contact");
  session.SetSpecialString(special_strings::kBeginMonthVar, registry::CaseFieldName(registry::kMonthOfDiagnosis));
  session.SetSpecialString(special_strings::kBeginYearVar, registry::CaseFieldName(registry::kYearOfDiagnosis));
  session.SetSpecialString(special_strings::kEndMonthVar, registry::CaseFieldName(registry::kMonthOfLastContact));
  session.SetSpecialString(special_strings::kEndYearVar, registry::CaseFieldName(registry::kYearOfLastContact));
  const std::string vitalStatus = std::string(registry::CaseFieldName(registry::kVitalStatus)) + "~" +
                                  std::to_string(registry::kAlive) + "~" + std::to_string(registry::kDead);
  session.SetSpecialString(special_strings::kVitalStatusVar, vitalStatus.c_str());
  session.SetParameter(survival_parameters::kCutoffMonth, registry::kStudyCutoffMonth);
  session.SetParameter(survival_parameters::kCutoffYear, registry::kStudyCutoffYear);
  session.SetParameter(survival_parameters::kLostMonth, lostMonth);
  session.SetParameter(survival_parameters::kLostYear, lostYear);
}

void AddSurvivalCaseListingVariables(TSession& session, const std::function<void(const char*)>& addListed) try {
  session.SetParameter(survival_parameters::kCaseListing, 1);
  for (const int32_t index : SurvivalListedFields(session)) {
    const std::string text = session.GetSpecialString(index);
    const std::string field = text.substr(0, text.find('~'));
    if (session.GetVariable(field.c_str()) != nullptr) {
      continue;
    }
    if (addListed) {
      addListed(field.c_str());
    } else {
      TSessionVar variable(field.c_str(), TSessionVar::kCaseListing, kListedMaximum, TSessionVar::kNotSpecial);
      variable.SetName(field.c_str());
      session.AddVariable(variable);
    }
  }
  AddCalculatedListingColumns(session);
}
QM_TRAIL("AddSurvivalCaseListingVariables()", "SampleSessions")

std::vector<SampleSession> MakeSampleSessions(const std::string& databaseFolder) try {
  std::vector<SampleSession> sessions;
  sessions.push_back({"frequency.vf", Frequency(databaseFolder)});
  sessions.push_back({"crude-rates.vi", CrudeRates(databaseFolder)});
  sessions.push_back({"age-adjusted-trends.vi", AgeAdjustedTrends(databaseFolder)});
  sessions.push_back({"case-listing.vl", CaseListing(databaseFolder)});
  sessions.push_back({"survival-listing.vs", SurvivalListing(databaseFolder)});
  sessions.push_back({"survival-relative.vs", SurvivalRelative(databaseFolder)});
  sessions.push_back({"survival-period.vs", SurvivalPeriod(databaseFolder)});
  sessions.push_back({kReferentRatesSample, ReferentRates(databaseFolder)});
  sessions.push_back({"prevalence.vp", Prevalence(databaseFolder)});
  return sessions;
}
QM_TRAIL("MakeSampleSessions()", "SampleSessions")

}  // namespace sample_sessions
