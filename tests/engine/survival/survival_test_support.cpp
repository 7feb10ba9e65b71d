/*
 * Turns textual test settings into configured survival sessions and checks what comes back from
 * running them. A map of strings is parsed into a SessionSettings, which MakeSurvivalSession
 * combines with a database folder to build a TSession holding parameters, subsets and variables.
 * GeneratedRegistry brackets that work: its constructor starts the library and then writes the
 * synthetic registry, and its destructor shuts the library down. The remaining helpers build
 * numbered variables, fill in prevalence strings, compare numbers with expected text and capture
 * error messages.
 */
#include "tests/engine/survival/survival_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "apps/make_database/database_generator.h"
#include "apps/make_database/registry_formats.h"
#include "apps/make_database/registry_layout.h"
#include "apps/make_samples/sample_sessions.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "engine/subset/session_database_setup.h"
#include "library/core/qm_exception.h"
#include "library/startup/qm_library.h"
#include "tests/engine/support/calc_fixture.h"
#include "tests/support/cached_registry_database.h"

namespace survival_test {

namespace registry = synthetic_registry;

// Empty text gives an empty vector, and a trailing separator adds no empty last part: "a//b/"
// split on '/' gives "a", "" and "b".
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);) {
    parts.push_back(part);
  }
  return parts;
}

// Every key read here must be present, since at() throws std::out_of_range for a missing one, and
// std::stoi throws on text that does not start with a number.
SessionSettings SettingsOf(const std::map<std::string, std::string>& s) {
  SessionSettings settings;
  settings.statistic = std::stoi(s.at("statistic"));
  settings.intervals = std::stoi(s.at("intervals"));
  settings.months = std::stoi(s.at("months"));
  settings.heterogeneity = std::stoi(s.at("heterogeneity"));
  settings.standardSelections = std::stoi(s.at("std"));
  settings.generalSelections = std::stoi(s.at("general"));
  settings.special = s.at("special");
  settings.user = s.at("user");
  // The order is year, then month, so "2015/12" sets lostYear to 2015 and lostMonth to 12. Both
  // parts must be there because they are indexed without a size check.
  const std::vector<std::string> lost = Split(s.at("lost"), '/');
  settings.lostYear = std::stoi(lost[0]);
  settings.lostMonth = std::stoi(lost[1]);
  settings.excludeUnknownCause = std::stoi(s.at("p41"));
  settings.censorUnknownCause = std::stoi(s.at("p42"));
  settings.includeOtherCause = std::stoi(s.at("p60"));
  // Any value other than "Sex" falls back to "Age Groups", so a misspelled row name does not raise
  // an error.
  settings.rows = s.at("rows") == "Sex" ? "Sex" : "Age Groups";
  settings.listing = s.at("listing") == "1";
  return settings;
}

// Groups are numbered from 1, with the number serving as both remaining format arguments: 2 groups
// give "Group 1" with "1" and "Group 2" with "2". Note that the TSessionVar constructor takes the
// group count before the type, the reverse of this parameter list.
TSessionVar NumberedVariable(const char* name, int32_t dimension, int32_t type, int32_t groups) {
  TSessionVar variable(name, dimension, groups, type);
  for (int32_t g = 1; g <= groups; ++g) {
    const std::string value = std::to_string(g);
    variable.AddFormat(("Group " + value).c_str(), value.c_str(), value.c_str());
  }
  return variable;
}

void SetPrevalenceFields(TSession& session) {
  session.SetSpecialString(special_strings::kVitalStatusVar, "Vital Status~1~2");
  session.SetSpecialString(special_strings::kBeginMonthVar, "Month~1-13");
  session.SetSpecialString(special_strings::kBeginYearVar, "Year");
  session.SetSpecialString(special_strings::kFirstMalignantVar, "First Malignant~1");
}

TSession MakeSurvivalSession(const std::string& databaseFolder, const SessionSettings& settings) {
  TSession session(settings.statistic);
  session.SetParameter(survival_parameters::kDatabaseId, registry::kCaseDatabaseId);
  session.SetParameter(survival_parameters::kRateTableId, registry::kExpectedRateTableId);
  SetSessionFromDataFolder(session, databaseFolder.c_str());
  sample_sessions::SetSurvivalDates(session, settings.lostMonth, settings.lostYear);
  session.SetParameter(survival_parameters::kGeneralStandardSelections, settings.generalSelections);
  session.SetParameter(survival_parameters::kSurvivalSelections, settings.standardSelections);
  session.SetParameter(survival_parameters::kIntervalCount, settings.intervals);
  session.SetParameter(survival_parameters::kMonthsPerInterval, settings.months);
  session.SetParameter(survival_parameters::kStandardLifeTable, 1);
  session.SetParameter(survival_parameters::kHeterogeneity, settings.heterogeneity);
  session.SetParameter(survival_parameters::kExcludeUnknownCause, settings.excludeUnknownCause);
  session.SetParameter(survival_parameters::kCensorUnknownCause, settings.censorUnknownCause);
  // Decimal places and confidence level are the same for every session built here; tests cannot
  // vary them through the settings.
  session.SetParameter(survival_parameters::kDecimalPlaces, 6);
  session.SetParameter(survival_parameters::kConfidenceLevel, 95);
  session.SetParameter(survival_parameters::kIncludeOtherCause, settings.includeOtherCause);
  session.SetInterval(settings.special.c_str());
  // The user text has the form field~value and is cut at the first tilde, so "Sex~1" becomes
  // "{main.Sex}=1". A tilde is required, and later ones stay in the value. Empty text adds no
  // subset.
  if (!settings.user.empty()) {
    const std::string field = settings.user.substr(0, settings.user.find('~'));
    const std::string statement = "{main." + field + "}=" + settings.user.substr(settings.user.find('~') + 1);
    session.AddSubset(statement.c_str(), statement.c_str(), TSubset::kSurvival);
  }
  // Only the two cause-specific statistics get the merged death variable and the unknown-cause
  // subset. The subset is added whatever the exclude and censor settings say; those travel
  // separately as parameters.
  if (settings.statistic == statistic_codes::kCauseSpecificSurvival ||
      settings.statistic == statistic_codes::kCauseSpecificProbSurvival) {
    TSessionVar cause(registry::CaseFieldName(registry::kCauseOfDeath), TSessionVar::kNotApplicable, 0,
                      TSessionVar::kCauseOfDeath);
    cause.SetName(registry::kCancerSpecificDeath);
    cause.SetOrigin(TSessionVar::kMerged);
    cause.AddFormat(registry::kCancerSpecificDeath, "0", "{main.Cause of Death}=1");
    session.AddVariable(cause);
    session.AddSubset(registry::kUnknownCauseStatement, "Unknown cause of death", TSubset::kUnknownCod);
  }
  // Exactly one row variable is added, either Sex with its two formats or the merged age groups.
  if (settings.rows == "Sex") {
    TSessionVar sex(registry::CaseFieldName(registry::kSex), TSessionVar::kRow, 3, TSessionVar::kNotSpecial);
    sex.SetName(registry::CaseFieldName(registry::kSex));
    sex.AddFormat("Male", "1", nullptr);
    sex.AddFormat("Female", "2", nullptr);
    session.AddVariable(sex);
  } else {
    session.AddVariable(calc_test::Merged("Age Groups", TSessionVar::kRow, false,
                                          {{"All ages", kAllAges}, {"65 and over", kOlderAges}}));
  }
  // Patient ID and record number go in ahead of the variables added by the sample helper, so
  // changing this order changes the order in which the session receives them.
  if (settings.listing) {
    for (const registry::CaseField field : {registry::kPatientId, registry::kRecordNumber}) {
      TSessionVar listed(registry::CaseFieldName(field), TSessionVar::kCaseListing, 65535, TSessionVar::kNotSpecial);
      listed.SetName(registry::CaseFieldName(field));
      session.AddVariable(listed);
    }
    sample_sessions::AddSurvivalCaseListingVariables(session);
  }
  return session;
}

// The library is initialized before the database is written. Keep the object alive for as long as
// a test uses the library, because its destruction shuts it down.
GeneratedRegistry::GeneratedRegistry(int32_t cases, uint64_t seed) {
  QmInitializeLibrary();
  synthetic_registry::RegistryDatabaseOptions options;
  options.folder = Folder();
  options.cases = cases;
  options.seed = seed;
  test_support::WriteCachedRegistryDatabase(options);
}

GeneratedRegistry::~GeneratedRegistry() {
  QmShutdownLibrary();
}

// The tolerance is relative: an expected "0.5" allows a difference of 5e-13, while an expected
// zero demands an exact match. A NaN result fails, as the comparison is then false. The check is
// non-fatal, so a test goes on to report further mismatches, each labelled by where.
void ExpectClose(double actual, const std::string& expected, const std::string& where) {
  const double value = std::stod(expected);
  EXPECT_LE(std::fabs(actual - value), 1e-12 * std::fabs(value)) << where << ": " << actual << " against " << value;
}

// An empty result normally means that run finished without throwing. Only QmException is caught;
// other exception types pass through to the caller.
std::string MessageOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const QmException& error) {
    return error.GetErrorMessage();
  }
  return "";
}

}  // namespace survival_test
