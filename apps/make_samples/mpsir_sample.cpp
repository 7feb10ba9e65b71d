#include "apps/make_samples/mpsir_sample.h"

#include <cstdint>
#include <string>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "apps/make_database/registry_model.h"
#include "apps/make_samples/sample_pages.h"
#include "apps/make_samples/sample_sessions.h"
#include "engine/calc/case_list_header.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_file.h"

namespace sample_sessions {

namespace {

namespace registry = synthetic_registry;

// Parameter values.
constexpr int32_t kMalignantBehaviour = 0x4;
constexpr int32_t kKnownAgesOnly = 0x40;
// The standard selections the sample database offers: malignant behaviour, known age, male or female, the
// limited-use database.
constexpr int32_t kOfferedSelections = kMalignantBehaviour | kKnownAgesOnly | 0x400 | 0x800;
constexpr int32_t kFirstPrimary = 1;

// The database's cut-point lists (database.ini "LatencyCats", "AttainedAgeCats", "AttainedYearCats").
constexpr const char* kLatencyList = "6m,1y,5y,10y";
constexpr const char* kAgeList = "50,60,70,80";
constexpr const char* kYearList = "2000,2010";

// The ranges in months of the three time variables, as the parameters page takes them from the smallest and largest
// values of the formats of the session's begin month and year, end month and year and age: latency up to the
// longest follow-up, attained age up to the largest age plus that follow-up, attained calendar years from the first
// begin year to the last end year.
struct TimeRanges {
  int32_t latencyHigh;
  int32_t ageHigh;
  int32_t yearLow;
  int32_t yearHigh;
};

TimeRanges SessionTimeRanges(SamplePages& pages, const TSession& session) {
  const auto range = [&](int32_t index) {
    QmString name;
    return pages.ValueRange(session.GetSpecialVariable(index, name));
  };
  const auto [beginMonthLow, beginMonthHigh] = range(special_strings::kBeginMonthVar);
  const auto [beginYearLow, beginYearHigh] = range(special_strings::kBeginYearVar);
  const auto [endMonthLow, endMonthHigh] = range(special_strings::kEndMonthVar);
  const auto [endYearLow, endYearHigh] = range(special_strings::kEndYearVar);
  const int32_t ageHigh = range(special_strings::kAgeInYearsVar).second;
  return {(endYearHigh - beginYearLow) * 12 + (endMonthHigh - beginMonthLow) + 2,
          (ageHigh + endYearHigh - beginYearLow) * 12, beginYearLow * 12,
          endYearHigh * 12 + (endMonthHigh - beginMonthLow)};
}

}  // namespace

TSession MakeMPSIRSample(const std::string& databaseFolder) try {
  SamplePages pages(databaseFolder, registry::kCaseDatabaseId, TSession::kMpSir);
  TSession session(statistic_codes::kMpSir);
  pages.StoreData(session);
  pages.AddReferentRateTable(session, kReferentRateTableId);
  session.AddTitleLine(
      "Second primary cancers after a first primary: observed over expected by sex, attained "
      "calendar year, attained age and latency");

  // The referent-rate table's session, nested; its event variable's groups are the events.
  TSession rates;
  CBFFile table;
  if (ReadCaseListMatrixHeader(session.GetFileName(TVellFile::kRate, 0), rates, table) != kCaseListOpened) {
    QmException::Throw("The sample referent-rate table could not be opened", "MakeMPSIRSample");
  }
  table.Close();
  session.SetRateSession(&rates);
  QmString eventName;
  const TSessionVar* base = rates.GetVariable(rates.GetSpecialVariable(special_strings::kMpSirEventVar, eventName));
  if (base == nullptr)
    QmException::Throw("The sample referent-rate table has no event variable", "MakeMPSIRSample");
  const std::string name = std::string(base->GetName()) + " (Event Variable)";
  TSessionVar event(*base);
  event.SetName(name.c_str());
  event.SetBaseName(base->GetBaseName());
  event.SetType(TSessionVar::kMpSirEvent);
  event.SetDimension(TSessionVar::kNotApplicable);
  event.SetOrigin(TSessionVar::kUser);
  QmSet events(event.GetNumFormats());
  for (int32_t g = 1; g <= event.GetNumFormats(); ++g)
    events.SelectRecord(g, true);
  event.SetEvents(&events);
  session.AddVariable(event);
  // The events page keeps the event variable's database field beside it.
  pages.AddVariable(session, base->GetBaseName(), TSessionVar::kNotSpecial);
  session.SetSpecialString(special_strings::kMpSirEventVar, name.c_str());

  // The parameters page: person time from the date of diagnosis, the study from the first diagnosis year to the
  // database's cut-off, no latency exclusion.
  const char* month = registry::CaseFieldName(registry::kMonthOfDiagnosis);
  const char* year = registry::CaseFieldName(registry::kYearOfDiagnosis);
  session.SetSpecialString(special_strings::kExposureDate, "Date of Diagnosis");
  session.SetSpecialString(special_strings::kExposureMonthVar, month);
  session.SetSpecialString(special_strings::kExposureYearVar, year);
  session.SetSpecialString(special_strings::kBeginDate, "Date of Diagnosis");
  session.SetSpecialString(special_strings::kBeginMonthVar, month);
  session.SetSpecialString(special_strings::kBeginYearVar, year);
  session.SetParameter(mpsir_parameters::kStudyStartMonth, 1);
  session.SetParameter(mpsir_parameters::kStudyStartYear, registry::kFirstDiagnosisYear);
  session.SetParameter(mpsir_parameters::kCutoffMonth, registry::kStudyCutoffMonth);
  session.SetParameter(mpsir_parameters::kCutoffYear, registry::kStudyCutoffYear);
  session.SetParameter(mpsir_parameters::kLatencyMonths, 0);
  session.SetSpecialString(special_strings::kLatency, kLatencyList);
  session.SetSpecialString(special_strings::kAttainedAge, kAgeList);
  session.SetSpecialString(special_strings::kAttainedYears, kYearList);

  // The selection page: the index tumour the first primary, malignant tumours (also among the standard selections),
  // persons of known age, not by death certificate; the standard selections the database offers.
  session.SetParameter(mpsir_parameters::kIndexTumorRule, kFirstPrimary);
  session.SetParameter(mpsir_parameters::kMalignantOnly, 1);
  session.SetParameter(mpsir_parameters::kExcludeDeathCertificates, 1);
  session.SetParameter(session_parameters::kGeneralStandardSelections, kMalignantBehaviour | kKnownAgesOnly);
  session.SetParameter(session_parameters::kStandardSelectionsEnabled, kOfferedSelections);
  // The statistic page: counts of the index records only (for a frequency output).
  session.SetParameter(mpsir_parameters::kOutputTableType, 0);
  session.SetParameter(mpsir_parameters::kConfidenceLevel, 95);
  session.SetParameter(mpsir_parameters::kExactMethod, 1);
  session.SetParameter(mpsir_parameters::kIndexOnlyForFrequency, 1);
  session.SetParameter(mpsir_parameters::kDefaultDecimalPlaces, kDecimalPlaces);

  // The table page.
  pages.AddDimensionVariable(session, registry::CaseFieldName(registry::kSex), TSessionVar::kPage,
                             TSessionVar::kNotSpecial, true);
  const TimeRanges ranges = SessionTimeRanges(pages, session);
  session.AddVariable(MakeTimeVariable("Attained Calendar Year", TSessionVar::kPage, kYearList, ranges.yearLow,
                                       ranges.yearHigh, registry::kYearBase, false));
  session.AddVariable(MakeTimeVariable("Attained Age", TSessionVar::kRow, kAgeList, 0, ranges.ageHigh, 0, false));
  session.AddVariable(MakeTimeVariable("Latency", TSessionVar::kColumn, kLatencyList, 0, ranges.latencyHigh, 0, true));
  pages.Finish(session);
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
    if (piece.empty())
      continue;
    const int32_t number = std::stoi(piece);
    const int32_t value = !latency ? (number - yearBase) * 12 - 1 : piece.back() == 'y' ? number * 12 - 1 : number - 1;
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
