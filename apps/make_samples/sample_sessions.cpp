#include "apps/make_samples/sample_sessions.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "apps/make_database/registry_model.h"
#include "apps/make_database/standard_population.h"
#include "engine/catalog/session_database_setup.h"
#include "library/core/qm_exception.h"
#include "library/formats/qm_format_line.h"

namespace sample_sessions {

namespace {

namespace registry = synthetic_registry;

// Statistic codes.
constexpr int32_t kFrequency = 0;
constexpr int32_t kCrudeRates = 1;
constexpr int32_t kAgeAdjustedTrends = 4;
constexpr int32_t kCaseListing = 8;
constexpr int32_t kRelativeSurvival = 5;
constexpr int32_t kCrudeProbSurvival = 7;
// The largest value of a listed code field, and of the two expected-survival fields (their own numeric fields).
constexpr int32_t kListedMaximum = 65535;
constexpr int32_t kExpectedMaximum = 10000000;

// Parameters of rate and frequency sessions.
constexpr int32_t kDatabaseId = 1;
constexpr int32_t kUseSummaryFiles = 3;
constexpr int32_t kPercentagesDimension = 20;
constexpr int32_t kMaximumAge = 21;
constexpr int32_t kStandardPopYear = 23;
constexpr int32_t kPLevels[] = {24, 25, 26, 27};
constexpr int32_t kStandardErrors = 28;
constexpr int32_t kRatesPer = 30;
constexpr int32_t kPValuesForEapc = 31;
constexpr int32_t kMinimumAge = 34;
constexpr int32_t kDefaultDecimalPlaces = 35;
constexpr int32_t kIncludeRateRatios = 41;
constexpr int32_t kColumnPercents = 2;
constexpr double kPLevel = 0.05;
// Rates prepared for MP-SIR use.
constexpr int32_t kMPSirRates = 38;
// Special strings of a rate session prepared for MP-SIR use: the non-population variable and its kept copy.
constexpr int32_t kEventVar = 37;
constexpr int32_t kEventVarCopy = 47;
constexpr int32_t kAgeVarValues = 48;
constexpr size_t kEventVarCopyLength = 40;
// Age groups of the referent rates: five years each, the last open.
constexpr int32_t kAgeGroupYears = 5;
constexpr int32_t kLastAgeGroup = 85;
// The largest code of a short field.
constexpr int32_t kShortCodes = 65535;
// Parameters of case-listing sessions. Person shading needs the Person selection type; every person qualifies (at
// least 0 other records) with all of its records.
constexpr int32_t kSelectionType = 5;
constexpr int32_t kPersonSelection = 1;
constexpr int32_t kSelectionOperator = 8;
constexpr int32_t kAtLeast = 2;
constexpr int32_t kRecordsKept = 10;
constexpr int32_t kAllRecords = 3;
constexpr int32_t kPersonShading = 23;

// Parameters of survival sessions.
constexpr int32_t kRateTableId = 20;
constexpr int32_t kStdSelections = 21;
constexpr int32_t kCutoffMonth = 22;
constexpr int32_t kCutoffYear = 23;
constexpr int32_t kLostMonth = 24;
constexpr int32_t kLostYear = 25;
constexpr int32_t kNumIntervals = 26;
constexpr int32_t kPeriodMethod = 48;
constexpr int32_t kSpecialInSummary = 55;
constexpr int32_t kPeriodMaxYears = 59;
constexpr int32_t kPeriodYearsPerCohort = 49;
// The cumulative summary table and its statistics.
constexpr int32_t kObservedInSummary = 34;
constexpr int32_t kExpectedInSummary = 35;
constexpr int32_t kRelativeInSummary = 36;
constexpr int32_t kCrudeInSummary = 38;
constexpr int32_t kCumulativeSummary = 58;
constexpr int32_t kMonthsPerInterval = 27;
constexpr int32_t kSurvivalDecimals = 43;
constexpr int32_t kSurvivalListing = 44;
constexpr int32_t kConfidenceLevel = 52;
constexpr int32_t kZTestInterval = 28;
constexpr int32_t kStandardLifeTable = 29;
constexpr int32_t kZerothInterval = 56;
// Standard selections of parameter 21: cases outside the expected-rate table's ages, sexes and races.
constexpr int32_t kExpectedRateExclusions = 0x40 | 0x80;

// Parameters of prevalence sessions.
constexpr int32_t kAgeAdjustedPrevalence = 13;
constexpr int32_t kGeneralStandardSelections = 16;
constexpr int32_t kKnownAgesOnly = 0x40;
constexpr int32_t kPrevalenceMonth = 21;
constexpr int32_t kPrevalenceYear = 22;
constexpr int32_t kPrevalenceConfidence = 26;
constexpr int32_t kExcludeDeathCertificates = 30;
constexpr int32_t kStandardPrevalenceTable = 31;
constexpr int32_t kSurvivalSummary = 32;
constexpr int32_t kProportionDecimals = 34;
constexpr int32_t kMaxIntervals = 41;
constexpr int32_t kStdPopulationYear = 46;
constexpr int32_t kDurationYears = 47;
constexpr int32_t kMinimumPopulation = 52;
constexpr int32_t kPrevalenceDuration = 10;
// The smallest population a statistic is shown for when that test is switched on (it is off here).
constexpr int32_t kDefaultMinimumPopulation = 50000;

// Special strings.
constexpr int32_t kYearVar = 0;
constexpr int32_t kAgeVar = 1;
constexpr int32_t kGeographicVar = 2;
constexpr int32_t kCountVar = 3;
constexpr int32_t kPersonIdVars = 25;
constexpr int32_t kRecordNumberVar = 26;
constexpr int32_t kRecordOrderVar = 27;
constexpr int32_t kOtherRateVar1 = 4;
constexpr int32_t kBeginDateName = 6;
constexpr int32_t kBeginMonthVar = 7;
constexpr int32_t kBeginYearVar = 8;
constexpr int32_t kEndDateName = 9;
constexpr int32_t kEndMonthVar = 10;
constexpr int32_t kEndYearVar = 11;
constexpr int32_t kVitalStatusVar = 12;
constexpr int32_t kOtherRateVar2 = 18;
constexpr int32_t kAgeInYearsVar = 19;
constexpr int32_t kAgeCalcMonthVar = 20;
constexpr int32_t kAgeCalcYearVar = 21;
constexpr int32_t kOtherRateVar3 = 28;
constexpr int32_t kOtherRateVar10 = 35;
constexpr int32_t kSurvivalIntervalVar = 57;
constexpr int32_t kSurvivalSummaryIntervalVar = 58;
constexpr int32_t kPeriodEstimateYears = 62;
// The single period estimate year (none: the estimate years are special string 62), and the subset type of the
// period method's diagnosis years.
constexpr int32_t kPeriodSingleYear = 53;
constexpr int32_t kPeriodYearsSubset = 14;

// The trend ranges: the whole span and its last ten years.
constexpr std::pair<int32_t, int32_t> kTrendRanges[] = {
    {registry::kFirstDiagnosisYear, registry::kLastDiagnosisYear},
    {registry::kLastDiagnosisYear - 9, registry::kLastDiagnosisYear}};

std::string YearCode(int32_t year) {
  return std::to_string(year - registry::kYearBase);
}

class SessionBuilder {
 public:
  SessionBuilder(const std::string& folder, int32_t statistic) : folder_(folder), session_(statistic) {
    session_.SetParameter(kDatabaseId, registry::kCaseDatabaseId);
    session_.SetDatabase("Synthetic Registry Incidence, 4 Registries, 1992-2021");
    session_.SetParameter(kUseSummaryFiles, 0);
    std::vector<std::string> cases;
    for (const char* name : registry::kCaseFileNames) {
      cases.push_back(std::string(name) + ".cbf");
    }
    AddFiles(TVellFile::kCase, TVellFile::kCaseHeader, cases, registry::kCaseHeader);
    session_.SetSpecialString(kGeographicVar, registry::PopulationFields()[registry::kPopulationLevel].name);
    session_.SetSpecialString(kCountVar, registry::PopulationFields()[registry::kPopulationCount].name);
    session_.SetSpecialString(kPersonIdVars, registry::CaseFieldName(registry::kPatientId));
    session_.SetSpecialString(kRecordNumberVar, registry::CaseFieldName(registry::kNumberOfRecords));
    session_.SetSpecialString(kRecordOrderVar, registry::CaseFieldName(registry::kRecordNumber));
  }

  TSession& Session() noexcept { return session_; }

  // Rate sessions read the populations and the special variables of their rates.
  void AddRateFiles() {
    const std::string population = registry::kPopulationName;
    AddFiles(TVellFile::kPopulation, TVellFile::kPopHeader, {population + ".cbf"}, population + ".qds");
    session_.SetSpecialString(kYearVar, registry::CaseFieldName(registry::kYearOfDiagnosis));
    session_.SetSpecialString(kAgeVar, registry::CaseFieldName(registry::kAgeAtDiagnosis));
    session_.SetParameter(kMinimumAge, 0);
    session_.SetParameter(kMaximumAge, registry::kMaxAge);
    session_.SetParameter(kRatesPer, kRateScale);
    session_.SetParameter(kDefaultDecimalPlaces, kDecimalPlaces);
    session_.SetParameter(kStandardErrors, 1);
    for (const int32_t level : kPLevels) {
      session_.SetParameter(level, kPLevel);
    }
  }

  void AddStandardPopulation() {
    const std::string name = registry::kStandardPopulationName;
    AddFiles(TVellFile::kStdPop, TVellFile::kStdPopHeader, {name + ".cbf"}, name + ".qds");
    session_.SetParameter(kStandardPopYear, registry::kStandardPopulationYear);
    session_.SetStandardYear("2000 US Std Population (19 age groups - Census P25-1130)");
  }

  // A variable of a database field with one group per labelled code.
  void AddCoded(const char* field, int32_t dimension, int32_t type,
                std::initializer_list<std::pair<const char*, int32_t>> groups) {
    AddCodedTo(session_, field, dimension, type, groups);
  }
  static void AddCodedTo(TSession& session, const char* field, int32_t dimension, int32_t type,
                         std::initializer_list<std::pair<const char*, int32_t>> groups) {
    TSessionVar variable(field, dimension, kShortMaximum, type);
    variable.SetName(field);
    for (const auto& [label, code] : groups) {
      variable.AddFormat(label, std::to_string(code).c_str(), nullptr);
    }
    session.AddVariable(variable);
  }

  // Years of diagnosis, one group each, after the trend's ranges when there are any.
  void AddYears(int32_t dimension, int32_t type, bool withRanges) {
    const char* field = registry::CaseFieldName(registry::kYearOfDiagnosis);
    TSessionVar variable(field, dimension, kShortMaximum, type);
    variable.SetName(field);
    if (withRanges) {
      for (const auto& [first, last] : kTrendRanges) {
        const std::string range = std::to_string(first) + "-" + std::to_string(last);
        const std::string codes = YearCode(first) + "-" + YearCode(last);
        variable.AddFormat(range.c_str(), codes.c_str(), nullptr);
        variable.AddFormat((range + " APC").c_str(), codes.c_str(), nullptr);
      }
    }
    for (int32_t year = registry::kFirstDiagnosisYear; year <= registry::kLastDiagnosisYear; ++year) {
      variable.AddFormat(std::to_string(year).c_str(), YearCode(year).c_str(), nullptr);
    }
    session_.AddVariable(variable);
  }

  // The 19 age groups of the 2000 US standard, the age-adjustment variable.
  void AddStandardAgeGroups() { AddStandardAgeGroupsTo(session_); }
  static void AddStandardAgeGroupsTo(TSession& session) {
    const char* field = registry::CaseFieldName(registry::kAgeAtDiagnosis);
    TSessionVar variable(field, TSessionVar::kNotApplicable, kShortMaximum, TSessionVar::kPopulation);
    variable.SetName(field);
    for (const registry::StandardAgeGroup& group : registry::StandardAgeGroups()) {
      const bool top = group.high == registry::kMaxAge;
      const std::string label = top ? std::to_string(group.low) + "+ years"
                                    : std::to_string(group.low) + "-" + std::to_string(group.high) + " years";
      const std::string codes = std::to_string(group.low) + "-" + std::to_string(group.high);
      variable.AddFormat(label.c_str(), codes.c_str(), nullptr);
    }
    session.AddVariable(variable);
  }

  // A field listed as it is stored (no groups).
  void AddListed(registry::CaseField field, int32_t dimension) {
    TSessionVar variable(registry::CaseFieldName(field), dimension, kNumberMaximum, TSessionVar::kNotSpecial);
    variable.SetName(registry::CaseFieldName(field));
    session_.AddVariable(variable);
  }

 private:
  // The largest code of a short field, and of a number field.
  static constexpr int32_t kShortMaximum = 65535;
  static constexpr int32_t kNumberMaximum = 2147483647;

  void AddFiles(int32_t type, int32_t headerType, const std::vector<std::string>& names, const std::string& header) {
    for (const std::string& name : names) {
      session_.AddFile(type, Path(name).c_str());
    }
    session_.AddFile(headerType, Path(header).c_str());
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  std::string folder_;
  TSession session_;
};

const std::initializer_list<std::pair<const char*, int32_t>> kSexes = {{"Male", registry::kMale},
                                                                       {"Female", registry::kFemale}};
const std::initializer_list<std::pair<const char*, int32_t>> kStages = {{"Localized", 1}, {"Regional", 2},
                                                                        {"Distant", 3}};
const std::initializer_list<std::pair<const char*, int32_t>> kRaces = {{"White", 1}, {"Black", 2}, {"Other", 3}};

TSession Frequency(const std::string& folder) {
  SessionBuilder builder(folder, kFrequency);
  builder.Session().SetParameter(kPercentagesDimension, kColumnPercents);
  builder.Session().SetParameter(kDefaultDecimalPlaces, kDecimalPlaces);
  builder.Session().SetSpecialString(kYearVar, registry::CaseFieldName(registry::kYearOfDiagnosis));
  builder.AddYears(TSessionVar::kRow, TSessionVar::kNotSpecial, false);
  builder.AddCoded(registry::CaseFieldName(registry::kSex), TSessionVar::kColumn, TSessionVar::kNotSpecial, kSexes);
  return builder.Session();
}

TSession CrudeRates(const std::string& folder) {
  SessionBuilder builder(folder, kCrudeRates);
  builder.AddRateFiles();
  builder.Session().SetParameter(kIncludeRateRatios, 1);
  builder.AddCoded(registry::CaseFieldName(registry::kSex), TSessionVar::kRow, TSessionVar::kPopulation, kSexes);
  builder.AddCoded(registry::CaseFieldName(registry::kRace), TSessionVar::kRow, TSessionVar::kPopulation, kRaces);
  return builder.Session();
}

// The rate session's one non-population variable prepared for MP-SIR use, as the rate dialog's pre-run check does:
// special string 37 names it, a copy under its name cut to 40 characters and "_" (special string 47) keeps its
// groupings, and three empty calculated copies name the statistics of the table. A base variable whose first label
// does not begin with "* " is not widened by its ungrouped values.
void PrepareForReferentUse(TSession& session, const char* name) {
  const TSessionVar& variable = *session.GetVariable(name);
  TSessionVar kept(variable);
  const std::string keptName = std::string(name).substr(0, kEventVarCopyLength) + "_";
  session.SetSpecialString(kEventVar, name);
  session.SetSpecialString(kEventVarCopy, keptName.c_str());
  kept.SetName(keptName.c_str());
  kept.SetType(TSessionVar::kNotSpecified);
  kept.SetDimension(TSessionVar::kNotApplicable);
  TSessionVar statistic(kept);
  session.AddVariable(kept);
  statistic.ClearFormats();
  statistic.SetOrigin(TSessionVar::kCalculated);
  for (const char* stat : {"Stat/Rate", "Stat/Count", "Stat/Population"}) {
    statistic.SetName(stat);
    session.AddVariable(statistic);
  }
}

// Crude rates by sex (pages), year of diagnosis and five-year age group (rows) and primary site (columns), without
// standard errors or ratios, prepared as MP-SIR referent rates.
TSession ReferentRates(const std::string& folder) {
  SessionBuilder builder(folder, kCrudeRates);
  builder.AddRateFiles();
  TSession& session = builder.Session();
  session.SetParameter(kStandardErrors, 0);
  session.SetParameter(kMPSirRates, 1);
  builder.AddCoded(registry::CaseFieldName(registry::kSex), TSessionVar::kPage, TSessionVar::kPopulation, kSexes);
  builder.AddYears(TSessionVar::kRow, TSessionVar::kPopulation, false);
  const char* age = registry::CaseFieldName(registry::kAgeAtDiagnosis);
  TSessionVar ages(age, TSessionVar::kRow, kShortCodes, TSessionVar::kPopulation);
  ages.SetName(age);
  ages.SetDimensionLevel(1);
  for (int32_t low = 0; low <= kLastAgeGroup; low += kAgeGroupYears) {
    const bool last = low == kLastAgeGroup;
    const int32_t high = last ? registry::kMaxAge : low + kAgeGroupYears - 1;
    const std::string label = last ? std::to_string(low) + "+" : std::to_string(low) + "-" + std::to_string(high);
    ages.AddFormat(label.c_str(), (std::to_string(low) + "-" + std::to_string(high)).c_str(), nullptr);
  }
  session.AddVariable(ages);
  const char* site = registry::CaseFieldName(registry::kPrimarySite);
  TSessionVar sites(site, TSessionVar::kColumn, kShortCodes, TSessionVar::kNotSpecial);
  sites.SetName(site);
  for (const registry::CodeLabel& label : registry::SiteLabels()) {
    sites.AddFormat(label.label, std::to_string(label.code).c_str(), nullptr);
  }
  session.AddVariable(sites);
  SetSessionFromDataFolder(session, folder.c_str());
  // The age values of the table's age bands: the case records code every age up to 110 as itself (the database's
  // list stops at the populations' open top age 85, whose population the 85+ group sums with the cases of 85 to
  // 110).
  std::string ageValues;
  for (int32_t value = 0; value <= registry::kMaxAge; ++value) {
    ageValues += (value == 0 ? "" : ";") + std::to_string(value) + "~" + std::to_string(value);
  }
  session.SetSpecialString(kAgeVarValues, ageValues.c_str());
  PrepareForReferentUse(session, site);
  return session;
}

TSession AgeAdjustedTrends(const std::string& folder) {
  SessionBuilder builder(folder, kAgeAdjustedTrends);
  builder.AddRateFiles();
  builder.AddStandardPopulation();
  builder.Session().SetParameter(kPValuesForEapc, 1);
  builder.AddCoded(registry::CaseFieldName(registry::kSex), TSessionVar::kColumn, TSessionVar::kPopulation, kSexes);
  builder.AddYears(TSessionVar::kRow, TSessionVar::kTrend, true);
  builder.AddStandardAgeGroups();
  return builder.Session();
}

TSession CaseListing(const std::string& folder) {
  SessionBuilder builder(folder, kCaseListing);
  builder.Session().SetParameter(kSelectionType, kPersonSelection);
  builder.Session().SetParameter(kSelectionOperator, kAtLeast);
  builder.Session().SetParameter(kRecordsKept, kAllRecords);
  builder.Session().SetParameter(kPersonShading, 1);
  for (const registry::CaseField field :
       {registry::kPatientId, registry::kRecordNumber, registry::kYearOfDiagnosis, registry::kAgeAtDiagnosis,
        registry::kSex, registry::kRace, registry::kPrimarySite, registry::kStage}) {
    builder.AddListed(field, TSessionVar::kColumn);
  }
  builder.AddListed(registry::kPatientId, TSessionVar::kRow);
  builder.AddListed(registry::kRecordNumber, TSessionVar::kRow);
  return builder.Session();
}

// Relative survival over 10 annual intervals to the database's cut-off (also the lost-to-follow-up date), cases
// outside the expected-rate table excluded.
TSession RelativeSurvival(const std::string& folder, const char* title) {
  TSession session(kRelativeSurvival);
  session.SetParameter(kDatabaseId, registry::kCaseDatabaseId);
  session.SetParameter(kRateTableId, registry::kExpectedRateTableId);
  SetSessionFromDataFolder(session, folder.c_str());
  SetSurvivalDates(session, registry::kStudyCutoffMonth, registry::kStudyCutoffYear);
  session.SetParameter(kNumIntervals, 10);
  session.SetParameter(kMonthsPerInterval, 12);
  session.SetParameter(kStdSelections, kExpectedRateExclusions);
  session.SetParameter(kSurvivalDecimals, 4);
  session.SetParameter(kConfidenceLevel, 95);
  session.AddTitleLine(title);
  return session;
}

// Listed by case, rows by sex.
TSession SurvivalListing(const std::string& folder) {
  TSession session = RelativeSurvival(folder, "Relative survival by sex: the cases of the analysis");
  SessionBuilder::AddCodedTo(session, registry::CaseFieldName(registry::kSex), TSessionVar::kRow,
                             TSessionVar::kNotSpecial, kSexes);
  AddSurvivalCaseListingVariables(session);
  return session;
}

// Ederer II by stage and sex, the special interval 1-5, life pages with the Z test at interval 5 between the sexes
// of each stage.
TSession SurvivalRelative(const std::string& folder) {
  TSession session = RelativeSurvival(folder, "Relative survival by stage and sex");
  session.SetParameter(kStandardLifeTable, 1);
  session.SetParameter(kZTestInterval, 5);
  session.SetInterval("1-5");
  SessionBuilder::AddCodedTo(session, registry::CaseFieldName(registry::kStage), TSessionVar::kRow,
                             TSessionVar::kNotSpecial, kStages);
  SessionBuilder::AddCodedTo(session, registry::CaseFieldName(registry::kSex), TSessionVar::kRow,
                             TSessionVar::kNotSpecial, kSexes);
  AddSurvivalIntervalVariables(session);
  return session;
}

// Age-adjusted 10-year prevalence at January 2021 by sex, cases of known age, lost cases estimated from Observed
// survival in cohorts by year of diagnosis, with the survival summary page. As the prevalence dialog stores it: no
// standard errors (an age-adjusted percent has none), the age range of the age variable's format (its largest code
// is the unknown age), the minimum population of a new session.
TSession Prevalence(const std::string& folder) {
  TSession session(kAgeAdjustedPrevalence);
  session.SetParameter(kDatabaseId, registry::kCaseDatabaseId);
  SetSessionFromDataFolder(session, folder.c_str());
  session.AddTitleLine("Age-adjusted 10-year limited-duration prevalence by sex");
  const std::string standard = folder + "/" + registry::kStandardPopulationName;
  session.AddFile(TVellFile::kStdPop, (standard + ".cbf").c_str());
  session.AddFile(TVellFile::kStdPopHeader, (standard + ".qds").c_str());
  session.SetStandardYear("2000 US Std Population (19 age groups - Census P25-1130)");
  session.SetParameter(kStdPopulationYear, registry::kStandardPopulationYear);
  session.SetParameter(kGeneralStandardSelections, kKnownAgesOnly);
  session.SetParameter(kPrevalenceMonth, 1);
  session.SetParameter(kPrevalenceYear, 2021);
  session.SetParameter(kDurationYears, kPrevalenceDuration);
  session.SetParameter(kMaxIntervals, 12 * kPrevalenceDuration + 1);
  session.SetParameter(kPrevalenceConfidence, 95);
  session.SetParameter(kMinimumPopulation, kDefaultMinimumPopulation);
  session.SetParameter(kExcludeDeathCertificates, 1);
  session.SetParameter(kStandardPrevalenceTable, 1);
  session.SetParameter(kSurvivalSummary, 1);
  session.SetParameter(kProportionDecimals, kDecimalPlaces);
  SessionBuilder::AddCodedTo(session, registry::CaseFieldName(registry::kSex), TSessionVar::kRow,
                             TSessionVar::kPopulation, kSexes);
  const char* year = registry::CaseFieldName(registry::kYearOfDiagnosis);
  TSessionVar cohorts(year, TSessionVar::kNotApplicable, 65535, TSessionVar::kCohort);
  cohorts.SetName(year);
  for (int32_t y = 2021 - kPrevalenceDuration; y < 2021; ++y) {
    cohorts.AddFormat(std::to_string(y).c_str(), YearCode(y).c_str(), nullptr);
  }
  session.AddVariable(cohorts);
  SessionBuilder::AddStandardAgeGroupsTo(session);
  return session;
}

}  // namespace

void AddSurvivalIntervalVariables(TSession& session) try {
  const bool period = session.GetParameter(kPeriodMethod) != 0;
  const int32_t intervals =
      period ? 12 * static_cast<int32_t>(session.GetParameter(kPeriodMaxYears))
             : static_cast<int32_t>(session.GetParameter(kNumIntervals));
  int32_t step = period ? 1 : static_cast<int32_t>(session.GetParameter(kMonthsPerInterval));
  std::string unit = " mo";
  if (!period && step % 12 == 0) {
    step /= 12;
    unit = " yr";
  }
  const std::string ageField = std::string(session.GetSpecialString(kAgeInYearsVar)).substr(
      0, std::string(session.GetSpecialString(kAgeInYearsVar)).find('~'));
  const auto label = [](int32_t low, int32_t high, const std::string& unitText) {
    return low == 0 ? "<" + std::to_string(high) + unitText
                    : std::to_string(low) + "-<" + std::to_string(high) + unitText;
  };
  // The special intervals with their labels in unitText, steps of stepSize, valued from first on.
  const auto addSpecial = [&session, &label](TSessionVar& variable, int32_t stepSize, const std::string& unitText,
                                             int32_t value) {
    const std::string special = session.GetInterval();
    for (size_t start = 0; start < special.size();) {
      const size_t comma = std::min(special.find(',', start), special.size());
      const std::string entry = special.substr(start, comma - start);
      start = comma + 1;
      if (entry.empty()) {
        continue;
      }
      const size_t dash = entry.find('-', 1);
      const int32_t a = std::stoi(entry.substr(0, dash));
      const int32_t b = dash == std::string::npos ? a : std::stoi(entry.substr(dash + 1));
      const int32_t low = (a - 1) * stepSize;
      const std::string text = label(low, b * stepSize, unitText) + (low == 0 ? " (spec int)" : " (cond)");
      variable.AddFormat(text.c_str(), std::to_string(++value).c_str(), nullptr);
    }
    return value;
  };
  TSessionVar interval(ageField.c_str(), TSessionVar::kNotApplicable, 0, TSessionVar::kNotSpecial);
  interval.SetName("Interval");
  interval.SetOrigin(TSessionVar::kCalculated);
  if (session.GetParameter(kZerothInterval) != 0) {
    interval.AddFormat(("0" + unit).c_str(), "0", nullptr);
  }
  for (int32_t value = 1; value <= intervals; ++value) {
    interval.AddFormat(label((value - 1) * step, value * step, unit).c_str(), std::to_string(value).c_str(), nullptr);
  }
  interval.SetMaxValue(addSpecial(interval, period ? 12 : step, unit, intervals));
  session.AddVariable(interval);
  // The summary intervals: years under the period method.
  const int32_t summaryCount = period ? static_cast<int32_t>(session.GetParameter(kPeriodMaxYears)) : intervals;
  const int32_t summaryStep = period ? 1 : step;
  const std::string summaryUnit = period ? " yr" : unit;
  TSessionVar summary(ageField.c_str(), TSessionVar::kNotApplicable, 0, TSessionVar::kNotSpecial);
  summary.SetName("Summary Interval");
  summary.SetOrigin(TSessionVar::kCalculated);
  const QmFormatLine listed(session.GetMatrixInterval(), nullptr, 'I');
  int32_t last = 0;
  for (int32_t i = 0; i <= summaryCount; ++i) {
    bool inList = false;
    for (int32_t r = 0; r < listed.GetNumRanges() && !inList; ++r) {
      int32_t low = 0;
      int32_t high = 0;
      listed.GetRange(r).GetLow(&low, 'I');
      listed.GetRange(r).GetHigh(&high, 'I');
      inList = low <= i && i <= high;
    }
    if (inList) {
      summary.AddFormat((std::to_string(i * summaryStep) + summaryUnit).c_str(), std::to_string(i).c_str(), nullptr);
      last = i;
    }
  }
  if (session.GetParameter(kSpecialInSummary) != 0) {
    last = addSpecial(summary, summaryStep, summaryUnit, summaryCount);
  }
  summary.SetMaxValue(last);
  session.AddVariable(summary);
  session.SetSpecialString(kSurvivalIntervalVar, "Interval");
  session.SetSpecialString(kSurvivalSummaryIntervalVar, "Summary Interval");
}
QM_TRAIL("AddSurvivalIntervalVariables()", "SampleSessions")

void AddSurvivalPeriodVariables(TSession& session, const std::string& estimates, int32_t maxYears,
                                int32_t yearsPerCohort) try {
  constexpr int32_t kYearBase = 1800;
  const std::string beginYear = std::string(session.GetSpecialString(kBeginYearVar))
                                    .substr(0, std::string(session.GetSpecialString(kBeginYearVar)).find('~'));
  TSessionVar estimate(beginYear.c_str(), TSessionVar::kNotApplicable, 0, TSessionVar::kNotSpecial);
  estimate.SetName("Period Estimate Years (Calculated)");
  estimate.SetOrigin(TSessionVar::kCalculated);
  TSessionVar contributing(beginYear.c_str(), TSessionVar::kNotApplicable, 0, TSessionVar::kNotSpecial);
  contributing.SetName("Contributing Life Page Years (Calc)");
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
  estimate.SetMaxValue(highest);
  contributing.SetMaxValue(highest);
  session.AddVariable(estimate);
  session.AddVariable(contributing);
  session.SetSpecialString(kPeriodEstimateYears, estimates.c_str());
  session.SetParameter(kPeriodSingleYear, -1);
  session.SetParameter(kPeriodMaxYears, maxYears);
  session.SetParameter(kPeriodYearsPerCohort, yearsPerCohort);
  session.AddSubset(("{main." + beginYear + "}=" + statement).c_str(),
                    ("{" + beginYear + "} = " + display + "   *** Added for period").c_str(), kPeriodYearsSubset);
}
QM_TRAIL("AddSurvivalPeriodVariables()", "SampleSessions")

void SetSurvivalDates(TSession& session, int32_t lostMonth, int32_t lostYear) {
  session.SetSpecialString(kBeginDateName, "Date of Diagnosis");
  session.SetSpecialString(kEndDateName, "Date of Last Contact");
  session.SetSpecialString(kBeginMonthVar, registry::CaseFieldName(registry::kMonthOfDiagnosis));
  session.SetSpecialString(kBeginYearVar, registry::CaseFieldName(registry::kYearOfDiagnosis));
  session.SetSpecialString(kEndMonthVar, registry::CaseFieldName(registry::kMonthOfLastContact));
  session.SetSpecialString(kEndYearVar, registry::CaseFieldName(registry::kYearOfLastContact));
  const std::string vitalStatus = std::string(registry::CaseFieldName(registry::kVitalStatus)) + "~" +
                                  std::to_string(registry::kAlive) + "~" + std::to_string(registry::kDead);
  session.SetSpecialString(kVitalStatusVar, vitalStatus.c_str());
  session.SetParameter(kCutoffMonth, registry::kStudyCutoffMonth);
  session.SetParameter(kCutoffYear, registry::kStudyCutoffYear);
  session.SetParameter(kLostMonth, lostMonth);
  session.SetParameter(kLostYear, lostYear);
}

void AddSurvivalCaseListingVariables(TSession& session) try {
  session.SetParameter(kSurvivalListing, 1);
  std::vector<int32_t> listed = {kAgeInYearsVar};
  if (*session.GetSpecialString(kOtherRateVar1) != '\0') {
    listed.push_back(kOtherRateVar1);
    if (*session.GetSpecialString(kOtherRateVar2) != '\0') {
      listed.push_back(kOtherRateVar2);
      for (int32_t s = kOtherRateVar3; s <= kOtherRateVar10 && *session.GetSpecialString(s) != '\0'; ++s) {
        listed.push_back(s);
      }
    }
  }
  for (const int32_t s : {kVitalStatusVar, kBeginMonthVar, kBeginYearVar, kEndMonthVar, kEndYearVar, kAgeCalcMonthVar,
                          kAgeCalcYearVar}) {
    listed.push_back(s);
  }
  const auto fieldOf = [&session](int32_t index) {
    const std::string text = session.GetSpecialString(index);
    return text.substr(0, text.find('~'));
  };
  for (const int32_t index : listed) {
    const std::string field = fieldOf(index);
    if (session.GetVariable(field.c_str()) == nullptr) {
      TSessionVar variable(field.c_str(), TSessionVar::kCaseListing, kListedMaximum, TSessionVar::kNotSpecial);
      variable.SetName(field.c_str());
      session.AddVariable(variable);
    }
  }
  const auto calculated = [&fieldOf](int32_t index, const char* name, int32_t maximum) {
    TSessionVar variable(fieldOf(index).c_str(), TSessionVar::kCaseListing, maximum, TSessionVar::kNotSpecial);
    variable.SetName(name);
    variable.SetOrigin(TSessionVar::kCalculated);
    return variable;
  };
  TSessionVar outcome = calculated(kVitalStatusVar, "End Calc Vital Status (Adjusted)", kListedMaximum);
  for (const auto& [value, label] : {std::pair{"0", "Alive"}, {"1", "Dead"}, {"2", "Dead (other)"}, {"3", "Untraced"},
                                     {"4", "Withdrawn"}, {"5", "Unknown"}}) {
    outcome.AddFormat(label, value, nullptr);
  }
  session.AddVariable(outcome);
  session.AddVariable(calculated(kAgeInYearsVar, "Begin Calc Age (Adjusted)", kListedMaximum));
  session.AddVariable(calculated(kAgeInYearsVar, "Number of Intervals (Calculated)", kListedMaximum));
  const int32_t statistic = session.GetStatistic();
  if (statistic == kRelativeSurvival || statistic == kCrudeProbSurvival) {
    session.AddVariable(calculated(kAgeInYearsVar, "Cumulative Expected (Calculated)", kExpectedMaximum));
    session.AddVariable(calculated(kAgeInYearsVar, "Final Interval Expected (Lookup)", kExpectedMaximum));
  }
}
QM_TRAIL("AddSurvivalCaseListingVariables()", "SampleSessions")

// Crude probabilities of death (statistic 7) by sex under the period method: the estimate year 2021 over 5 years of
// monthly follow-up, the period life pages, and a cumulative summary table at 1, 3 and 5 years (the smallest and
// largest contributing cohort, observed, expected and relative survival, and the crude probabilities of death from
// the cancer and from other causes).
TSession SurvivalPeriod(const std::string& folder) {
  TSession session = RelativeSurvival(folder, "Crude probabilities of death by sex: period analysis for 2021");
  session.SetStatistic(kCrudeProbSurvival);
  session.SetParameter(kStandardLifeTable, 1);
  session.SetParameter(kPeriodMethod, 1);
  session.SetParameter(kCumulativeSummary, 1);
  session.SetMatrixInterval("1,3,5");
  for (const int32_t statistic : {kObservedInSummary, kExpectedInSummary, kRelativeInSummary, kCrudeInSummary}) {
    session.SetParameter(statistic, 1);
  }
  SessionBuilder::AddCodedTo(session, registry::CaseFieldName(registry::kSex), TSessionVar::kRow,
                             TSessionVar::kNotSpecial, kSexes);
  AddSurvivalPeriodVariables(session, "2021", 5, 1);
  AddSurvivalIntervalVariables(session);
  return session;
}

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
