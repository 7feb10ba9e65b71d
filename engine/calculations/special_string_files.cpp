#include "engine/calculations/special_string_files.h"

#include <algorithm>
#include <iterator>

#include "engine/calc/calc.h"
#include "engine/calc/inc_calc.h"
#include "engine/catalog/ob_calc_database.h"
#include "engine/prevalence/prev_calc.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/special_strings.h"
#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_exp_rates.h"
#include "library/core/qm_string.h"

namespace {

using namespace special_strings;

constexpr const char* kSummaryCountRule = "a field of the summary files, which the count pass adds up";
constexpr const char* kStandardPopulationRule =
    "a field of the standard population file, which the age adjustment reads";
constexpr const char* kGeographicRule =
    "a field of the population files, by which the population pass selects the records of the session's geographic "
    "level";
constexpr const char* kExpectedRateRule =
    "a field of the expected-rate table, from which the run reads expected survival";

// The name the record passes register: the text up to its first "~" (one that begins with "~" whole).
std::string RegisteredName(const TSession& session, int32_t index) {
  QmString name;
  return session.GetSpecialVariable(index, name);
}

// The passes of a rate, frequency or prevalence run that read the count, the geographic field and the standard
// population's age.
void AddTableFiles(const TSession& session, int32_t index, bool summaries, bool populations, bool standard,
                   std::vector<TSpecialStringFile>& files) {
  const std::string name = RegisteredName(session, index);
  if (index == kCountVar) {
    if (summaries) {
      files.push_back({TObCalcDatabase::kSummaries, name, kSummaryCountRule});
    }
    if (populations) {
      files.push_back({TObCalcDatabase::kPopulations, name, TCalc::kPopulationCountRule});
    }
  }
  // The population pass selects the geographic level only by a name the database gives.
  if (index == kGeographicVar && populations && !name.empty()) {
    files.push_back({TObCalcDatabase::kPopulations, name, kGeographicRule});
  }
  if ((index == kCountVar || index == kAgeVar) && standard) {
    files.push_back({TObCalcDatabase::kStandardPopulation, name, kStandardPopulationRule});
  }
}

// A survival run reads the expected-rate table's other variables from the case files, and the table's fields from its
// rate file when its statistic uses expected survival.
void AddSurvivalFiles(const TSession& session, int32_t index, std::vector<TSpecialStringFile>& files) {
  const auto* others = std::begin(kOtherRateVars);
  const auto* counted = others + SurvExpRates::CountOtherVars(session);
  if (std::find(others, counted, index) != counted) {
    const std::string text = session.GetSpecialString(index);
    files.push_back({TObCalcDatabase::kCases, text.substr(0, text.find('~')), TCalc::kCaseFieldRule});
  }
  const std::vector<int32_t> table = SurvExpRates::FieldStrings(session);
  if (SurvCalc::ReadsExpectedRates(session) && std::find(table.begin(), table.end(), index) != table.end()) {
    files.push_back({TObCalcDatabase::kExpectedRates, SurvExpRates::FieldOf(session, index), kExpectedRateRule});
  }
}

}  // namespace

std::vector<TSpecialStringFile> SpecialStringFiles(const TSession& session, int32_t index) {
  std::vector<TSpecialStringFile> files;
  switch (session.GetSessionType()) {
    case TSession::kRate:
    case TSession::kFrequency:
      // The count pass reads the summary files or the case files, a rate's population pass the population files.
      AddTableFiles(session, index,
                    static_cast<int32_t>(session.GetParameter(session_parameters::kUseSummaryFiles)) != 0,
                    TIncCalc::ReadsPopulations(session), TIncCalc::ReadsStandardPopulation(session), files);
      break;
    case TSession::kPrevalence:
      AddTableFiles(session, index, false, PrevCalc::ReadsPopulations(session),
                    PrevCalc::ReadsStandardPopulation(session), files);
      break;
    case TSession::kSurvival:
      AddSurvivalFiles(session, index, files);
      break;
    default:
      break;
  }
  return files;
}
