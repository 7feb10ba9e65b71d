// What the session pages store into a session over a database, for the sample sessions: the database opened as the
// Data page opens it (joined to its linked database), the Data page's store, and the variables that the Table,
// Statistic and Cohorts pages add for the names a user picks, completed from the database as the pages complete them
// (groupings, largest value, origin, description, special type). A sample made with these, opened in its session
// dialog and stored again, gives the same session.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"

class QmFormat;

namespace sample_sessions {

// A user's regrouping of a database field: its name, its base field, its description and its groups (value text,
// label).
struct Regrouping {
  std::string name;
  std::string base;
  std::string description;
  std::vector<std::pair<std::string, std::string>> groups;
};

class SamplePages {
 public:
  // The database of that ID in the folder's database.ini, joined to its first linked database, on the catalogue of a
  // run that the folder leads (its tables looked up there, then in the folder locations of the preferences); for a
  // prevalence session with the calculated age at the prevalence date, for an MP-SIR session with its referent-rate
  // fields.
  SamplePages(const std::string& folder, int32_t databaseId, int32_t sessionKind);
  SamplePages(const SamplePages&) = delete;
  SamplePages& operator=(const SamplePages&) = delete;

  TObDatabase& Database() noexcept { return *database_; }

  // The Data page: the database's ID, linked ID, name and population divisor, the session marked edited, the
  // special strings of the session's kind and the case files; rate and frequency sessions also "Use Summary Files"
  // as the database offers it and the population files; rate and prevalence sessions the age range of the database's
  // age variable (and prevalence sessions its name as the age variable); survival sessions the database's statement
  // of the cases whose cause of death is unknown.
  void StoreData(TSession& session);
  // After the pages: the Selection page's choices as it stores them over the database (a standard selection whose
  // variable the database lacks off), the database's own selection statements, and the summary files of a rate or
  // frequency session (which reads them when "Use Summary Files" stays set).
  void Finish(TSession& session);

  // A variable of the database on a dimension, as the Table pages add a picked name (a user's regrouping is known
  // to the database once the session holds it); classify gives it the special type User Age or Population when its
  // field is an age or a population field. A regrouping's base field rides along, not applicable.
  void AddDimensionVariable(TSession& session, const char* name, int32_t dimension, int32_t type, bool classify);
  // A variable off the table's dimensions (Not Applicable) with the given special type.
  void AddVariable(TSession& session, const char* name, int32_t type);
  // The age-adjustment variable: the age variable as Original Age, and as the Population variable with a single-value
  // group for each value of its field that no group holds.
  void AddAgeVariable(TSession& session, const char* name);
  // The trend variable: the year variable as Original Trend, and as the Trend variable whose groups are a percent
  // change and an annual percent change line for each group of several years, then every year of those groups.
  void AddYearVariable(TSession& session, const char* name);
  // The standard population of the database's default, chosen and stored as the Statistic page chooses and stores it
  // for a new session (standard_population_choice.h).
  void AddStandardPopulation(TSession& session);
  // The expected-rate table of that ID: its ID in the parameter, its name and its files.
  void AddExpectedRateTable(TSession& session, int32_t idParameter, int32_t id);
  // The referent-rate table of that ID as the MP-SIR Rates page stores its row: the ID in
  // mpsir_parameters::kRateTableId, the table's catalogue name and its file in the table's data location.
  void AddReferentRateTable(TSession& session, int32_t id);
  // The smallest and largest value of the format of the database's field of that name (0 and 0 without one).
  std::pair<int32_t, int32_t> ValueRange(const char* name);
  // Registers the user's regrouping with the database, as the pages do for a session that holds one.
  void AddRegrouping(const Regrouping& regrouping);

 private:
  void AddSessionVariable(TSession& session, TSessionVar variable, const QmFormat& format, bool classify);

  TObData catalogue_;
  std::unique_ptr<TObDatabase> database_;
};

}  // namespace sample_sessions
