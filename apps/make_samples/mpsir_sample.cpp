#include "apps/make_samples/mpsir_sample.h"

#include <cstdint>
#include <string>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "apps/make_database/registry_model.h"
#include "apps/make_samples/sample_sessions.h"
#include "engine/calc/case_list_header.h"
#include "engine/catalog/session_database_setup.h"
#include "engine/session/session_var.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_file.h"

namespace sample_sessions {

namespace {

namespace registry = synthetic_registry;

constexpr int32_t kMPSIRStatistic = 11;
// Parameters.
constexpr int32_t kDatabaseId = 1;
constexpr int32_t kStandardSelections = 16;
constexpr int32_t kKnownAgesOnly = 0x40;
constexpr int32_t kRateTableId = 20;
constexpr int32_t kIndexTumorRule = 21;
constexpr int32_t kFirstPrimary = 1;
constexpr int32_t kMalignantOnly = 22;
constexpr int32_t kCutOffMonth = 23;
constexpr int32_t kCutOffYear = 24;
constexpr int32_t kLatencyMonths = 25;
constexpr int32_t kConfidenceLevel = 26;
constexpr int32_t kExactLimits = 27;
constexpr int32_t kOutputType = 28;
constexpr int32_t kStudyStartMonth = 33;
constexpr int32_t kStudyStartYear = 34;
constexpr int32_t kDecimalPlacesParameter = 35;
constexpr int32_t kExcludeDeathCertificates = 36;
// Special strings.
constexpr int32_t kBeginDate = 6;
constexpr int32_t kBeginMonthVar = 7;
constexpr int32_t kBeginYearVar = 8;
constexpr int32_t kEventVar = 37;
constexpr int32_t kLatencyCuts = 38;
constexpr int32_t kAgeCuts = 39;
constexpr int32_t kYearCuts = 40;
constexpr int32_t kExposureDate = 44;
constexpr int32_t kExposureMonthVar = 45;
constexpr int32_t kExposureYearVar = 46;
constexpr int32_t kShortCodes = 65535;

// The database's cut-point lists (database.ini "LatencyCats", "AttainedAgeCats", "AttainedYearCats").
constexpr const char* kLatencyList = "6m,1y,5y,10y";
constexpr const char* kAgeList = "50,60,70,80";
constexpr const char* kYearList = "2000,2010";

// The ranges in months of the three time variables, from the database's smallest begin year and largest end year
// and age codes: latency up to the longest follow-up, attained age up to the oldest age plus that follow-up,
// attained calendar years from the first diagnosis year to the last contact.
constexpr int32_t kFirstYearCode = registry::kFirstDiagnosisYear - registry::kYearBase;
constexpr int32_t kLastYearCode = registry::kLastContactYear - registry::kYearBase;
constexpr int32_t kLatencyHigh = (kLastYearCode - kFirstYearCode) * 12 + (12 - 1) + 2;
constexpr int32_t kAgeHigh = (registry::kMaxAge + kLastYearCode - kFirstYearCode) * 12;
constexpr int32_t kYearLow = kFirstYearCode * 12;
constexpr int32_t kYearHigh = kLastYearCode * 12 + (12 - 1);

}  // namespace

TSession MakeMPSIRSample(const std::string& databaseFolder) try {
  TSession session(kMPSIRStatistic);
  session.SetParameter(kDatabaseId, registry::kCaseDatabaseId);
  session.SetParameter(kRateTableId, kReferentRateTableId);
  SetSessionFromDataFolder(session, databaseFolder.c_str());
  session.AddTitleLine("Second primary cancers after a first primary: observed over expected by sex, attained "
                       "calendar year, attained age and latency");

  // The referent-rate table's session, nested; its event variable's groups are the events.
  TSession rates;
  CBFFile table;
  if (ReadCaseListMatrixHeader(session.GetFileName(TVellFile::kRate, 0), rates, table) != kCaseListOpened) {
    QmException::Throw("The sample referent-rate table could not be opened", "MakeMPSIRSample");
  }
  table.Close();
  session.SetRateSession(&rates);
  session.SetRateTable("Sample referent rates");
  QmString eventName;
  const TSessionVar* base = rates.GetVariable(rates.GetSpecialVariable(kEventVar, eventName));
  if (base == nullptr) QmException::Throw("The sample referent-rate table has no event variable", "MakeMPSIRSample");
  const std::string name = std::string(base->GetName()) + " (Event Variable)";
  TSessionVar event(*base);
  event.SetName(name.c_str());
  event.SetBaseName(base->GetBaseName());
  event.SetType(TSessionVar::kMpSirEvent);
  event.SetDimension(TSessionVar::kNotApplicable);
  event.SetOrigin(TSessionVar::kUser);
  QmSet events(event.GetNumFormats());
  for (int32_t g = 1; g <= event.GetNumFormats(); ++g) events.SelectRecord(g, true);
  event.SetEvents(&events);
  session.AddVariable(event);
  session.SetSpecialString(kEventVar, name.c_str());

  // The parameters page: person time from the date of diagnosis, the study from the first diagnosis year to the
  // database's cut-off, no latency exclusion.
  const char* month = registry::CaseFieldName(registry::kMonthOfDiagnosis);
  const char* year = registry::CaseFieldName(registry::kYearOfDiagnosis);
  session.SetSpecialString(kExposureDate, "Date of Diagnosis");
  session.SetSpecialString(kExposureMonthVar, month);
  session.SetSpecialString(kExposureYearVar, year);
  session.SetSpecialString(kBeginDate, "Date of Diagnosis");
  session.SetSpecialString(kBeginMonthVar, month);
  session.SetSpecialString(kBeginYearVar, year);
  session.SetParameter(kStudyStartMonth, 1);
  session.SetParameter(kStudyStartYear, registry::kFirstDiagnosisYear);
  session.SetParameter(kCutOffMonth, registry::kStudyCutoffMonth);
  session.SetParameter(kCutOffYear, registry::kStudyCutoffYear);
  session.SetParameter(kLatencyMonths, 0);
  session.SetSpecialString(kLatencyCuts, kLatencyList);
  session.SetSpecialString(kAgeCuts, kAgeList);
  session.SetSpecialString(kYearCuts, kYearList);

  // The selection and statistic pages.
  session.SetParameter(kIndexTumorRule, kFirstPrimary);
  session.SetParameter(kMalignantOnly, 1);
  session.SetParameter(kExcludeDeathCertificates, 1);
  session.SetParameter(kStandardSelections, kKnownAgesOnly);
  session.SetParameter(kOutputType, 0);
  session.SetParameter(kConfidenceLevel, 95);
  session.SetParameter(kExactLimits, 1);
  session.SetParameter(kDecimalPlacesParameter, kDecimalPlaces);

  // The table page.
  TSessionVar sex(registry::CaseFieldName(registry::kSex), TSessionVar::kPage, kShortCodes, TSessionVar::kNotSpecial);
  sex.SetName(registry::CaseFieldName(registry::kSex));
  sex.AddFormat("Male", std::to_string(registry::kMale).c_str(), nullptr);
  sex.AddFormat("Female", std::to_string(registry::kFemale).c_str(), nullptr);
  session.AddVariable(sex);
  session.AddVariable(MakeTimeVariable("Attained Calendar Year", TSessionVar::kPage, kYearList, kYearLow,
                                       kYearHigh, registry::kYearBase, false));
  session.AddVariable(MakeTimeVariable("Attained Age", TSessionVar::kRow, kAgeList, 0, kAgeHigh, 0, false));
  session.AddVariable(MakeTimeVariable("Latency", TSessionVar::kColumn, kLatencyList, 0, kLatencyHigh, 0, true));
  return session;
}
QM_TRAIL("MakeMPSIRSample()", "SampleSessions")

TSessionVar MakeTimeVariable(const char* name, int32_t dimension, const std::string& list, int32_t low, int32_t high,
                             int32_t yearBase, bool latency) {
  TSessionVar variable(name, dimension, high, TSessionVar::kNotSpecial);
  variable.SetName(name);
  variable.SetOrigin(TSessionVar::kCalculated);
  const auto years = [yearBase](int32_t months) { return std::to_string(months / 12 + yearBase); };
  int32_t previous = low;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(',', start), list.size());
    const std::string piece = list.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    const int32_t number = std::stoi(piece);
    const int32_t value = !latency            ? (number - yearBase) * 12 - 1
                          : piece.back() == 'y' ? number * 12 - 1
                                                : number - 1;
    const std::string range = std::to_string(previous) + "-" + std::to_string(value);
    const std::string label = latency ? range + " months" : years(previous) + "-" + years(value);
    variable.AddFormat(label.c_str(), range.c_str(), nullptr);
    previous = value + 1;
  }
  const std::string open = std::to_string(previous) + "-" + std::to_string(high);
  variable.AddFormat((latency ? std::to_string(previous) + "+ months" : years(previous) + "+").c_str(), open.c_str(),
                     nullptr);
  variable.AddFormat("Total", (std::to_string(low) + "-" + std::to_string(high)).c_str(), nullptr);
  variable.SetBaseName(name);
  return variable;
}

}  // namespace sample_sessions
