/*
 * Fills sessions from one opened database, which the constructor finds in the folder's catalogue
 * and the methods share. StoreData comes first and Finish last; the calls between them add
 * variables, rate tables and a standard population. Session variables pass through
 * AddSessionVariable, which completes them from the database field and a format. Regroupings go to
 * the database instead of the session, so they must be registered before their names are used.
 * Adding a variable without a format, or a table whose ID the catalogue lacks, raises an
 * exception.
 */
#include "apps/make_samples/sample_pages.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/variable_text.h"
#include "engine/prerun/pre_run_checks.h"
#include "engine/prerun/selection_page_store.h"
#include "engine/prerun/standard_population_choice.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session_parameters.h"
#include "engine/session/vell_file.h"
#include "engine/subset/database_variable.h"
#include "engine/subset/merged_variable_checks.h"
#include "engine/subset/session_database_setup.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_line.h"
#include "library/formats/qm_format_range.h"
#include "library/io/qm_ini_section.h"

namespace sample_sessions {

namespace {

constexpr const char* kClass = "SamplePages";

// Data file types of TObDatabase::SetDataFiles.
constexpr int32_t kCaseFiles = 1;
constexpr int32_t kPopulationFiles = 2;
constexpr int32_t kSummaryFiles = 3;
// The most years the groups of a trend variable may hold together.
constexpr int64_t kMaxTrendYears = 1000;

// The years of a line that is one range of several values.
bool YearRange(const QmFormatLine& line, int32_t& first, int32_t& last) {
  // Lines with several ranges are refused as well as single values. Both outputs stay untouched in
  // that case, so callers set them beforehand.
  if (line.GetNumRanges() != 1 || line.GetRange(0).GetRangeType() == QmFormatRange::kSingleValue) {
    return false;
  }
  line.GetRange(0).GetLow(&first, 'I');
  line.GetRange(0).GetHigh(&last, 'I');
  // A range may still hold one value: 110-110 is no group of years, 110-111 is.
  return first != last;
}

// The label of the format's first line that is the value alone.
std::string SingleValueLabel(const QmFormat& format, int32_t value) {
  for (int32_t i = 0; i < format.GetNumLines(); ++i) {
    const QmFormatLine& line = format.GetLine(i);
    if (line.GetNumRanges() != 1) {
      continue;
    }
    int32_t low = 0;
    int32_t high = 0;
    line.GetRange(0).GetLow(&low, 'I');
    line.GetRange(0).GetHigh(&high, 'I');
    // A single-value range is judged by its low end alone, so its high end is overwritten before
    // the comparison. A range written as 110-110 matches the value 110 too.
    if (line.GetRange(0).GetRangeType() == QmFormatRange::kSingleValue) {
      high = low;
    }
    if (low == value && high == value) {
      return line.GetLabel();
    }
  }
  // An empty text tells the caller that no line holds just this value; a value found only inside a
  // wider range counts as not found.
  return {};
}

}  // namespace

SamplePages::SamplePages(const std::string& folder, int32_t databaseId, int32_t sessionKind) try {
  const TObDataLocation& location = LoadDataFolderCatalogue(folder.c_str(), catalogue_);
  QmIniSection* section = catalogue_.GetSectionByID(databaseId, kDatabaseList);
  // Finding the ID is not enough: the catalogue can hold further locations, and a database of the
  // same ID from one of them must not stand in for the folder's own.
  if (section == nullptr || catalogue_.GetLocationByID(databaseId, kDatabaseList) != &location) {
    QmException::ThrowFormatted("The folder %s holds no database with the ID %d", kClass, folder.c_str(), databaseId);
  }
  database_ = std::make_unique<TObDatabase>(catalogue_);
  // Without a LinkDBID1 entry the linked ID passed on is 0.
  if (!database_->Open(*section, section->GetInt("LinkDBID1", 0))) {
    QmException::ThrowFormatted("The database of the folder %s could not be opened", kClass, folder.c_str());
  }
  // The added fields depend on the kind given here, while StoreData and Finish branch on the
  // session's own type. The two have to agree, or a prevalence or MP-SIR session meets a database
  // without its extra fields.
  if (sessionKind == TSession::kPrevalence) {
    database_->AddAgeAtPrevalenceVariable();
  } else if (sessionKind == TSession::kMpSir) {
    database_->AddRatebaseFields();
  }
}
QM_TRAIL("Constructor()", kClass)

void SamplePages::StoreData(TSession& session) try {
  TObDatabase& database = *database_;
  const int32_t kind = session.GetSessionType();
  const bool incidence = kind == TSession::kRate || kind == TSession::kFrequency;
  if (incidence) {
    database.CheckSummaryFiles(&session, nullptr);
  }
  session.SetParameter(session_parameters::kModified, 1);
  SetSessionDatabaseEntries(database, session);
  database.SetDataFiles(session, kCaseFiles);
  // Survival, case-listing and MP-SIR sessions get the case files alone.
  if (incidence || kind == TSession::kPrevalence) {
    database.SetDataFiles(session, kPopulationFiles);
  }
  if (kind == TSession::kSurvival) {
    const QmString unknown = database.GetSectionValue("UnknownCODSelect");
    if (!unknown.IsEmpty()) {
      // The same text serves as the selection statement and as its displayed form; a database
      // without the entry adds no subset.
      session.AddSubset(unknown, unknown, TSubset::kUnknownCod);
    }
  }
}
QM_TRAIL("StoreData()", kClass)

void SamplePages::AddExpectedRateTable(TSession& session, int32_t idParameter, int32_t id) try {
  QmIniSection* table = catalogue_.GetSectionByID(id, kExpectedRateList);
  if (table == nullptr) {
    QmException::ThrowFormatted("The catalogue holds no expected-rate table %d", kClass, id);
  }
  // The ID and the name are stored before the files are set, since SetExpectedRateFiles is handed
  // nothing but the session.
  session.SetParameter(idParameter, id);
  session.SetRateTable(table->GetString("Name", ""));
  database_->SetExpectedRateFiles(session);
}
QM_TRAIL("AddExpectedRateTable()", kClass)

void SamplePages::AddReferentRateTable(TSession& session, int32_t id) try {
  QmIniSection* table = catalogue_.GetSectionByID(id, kReferentRateList);
  const TObDataLocation* location = catalogue_.GetLocationByID(id, kReferentRateList);
  // Both lookups are needed: the section names the table's file, the location gives the path that
  // the file name is joined to.
  if (table == nullptr || location == nullptr) {
    QmException::ThrowFormatted("The catalogue holds no referent-rate table %d", kClass, id);
  }
  session.AddFile(TVellFile::kRate, LocationFileName(location->GetPath(), table->GetString("Sum1_1", "")));
  session.SetParameter(mpsir_parameters::kRateTableId, id);
  session.SetRateTable(table->GetString("Name", ""));
}
QM_TRAIL("AddReferentRateTable()", kClass)

std::pair<int32_t, int32_t> SamplePages::ValueRange(const char* name) {
  int32_t smallest = 0;
  int32_t largest = 0;
  if (const std::shared_ptr<QmFormat> format = database_->GetFormat(name); format != nullptr) {
    format->GetMinValue(&smallest, 'I');
    format->GetMaxValue(&largest, 'I');
  }
  return {smallest, largest};
}

void SamplePages::Finish(TSession& session) try {
  // The notices raised while the selections are stored go to an object that is discarded with this
  // call.
  TUnwatchedAnswers notices;
  StoreSelectionsFromDatabase(session, *database_, notices);
  SetDatabaseSubsets(*database_, session);
  const int32_t kind = session.GetSessionType();
  if (kind == TSession::kRate || kind == TSession::kFrequency) {
    database_->SetDataFiles(session, kSummaryFiles);
  }
}
QM_TRAIL("Finish()", kClass)

void SamplePages::AddDimensionVariable(TSession& session, const char* name, int32_t dimension, int32_t type,
                                       bool classify) try {
  const std::shared_ptr<QmFormat> format = database_->GetFormat(name);
  if (format == nullptr) {
    QmException::ThrowFormatted("The database has no format of \"%s\"", kClass, name);
  }
  QmString original;
  // The variable carries two names: the original field's as its base and the picked one as its
  // own. AddSessionVariable finds the field by the picked name and uses the base name to bring the
  // underlying field along.
  database_->GetOriginalFieldName(name, &original, true);
  TSessionVar variable(original.GetCString(), dimension, 0, type);
  variable.SetName(name);
  AddSessionVariable(session, variable, *format, classify);
}
QM_TRAIL("AddDimensionVariable()", kClass)

void SamplePages::AddVariable(TSession& session, const char* name, int32_t type) try {
  AddDimensionVariable(session, name, TSessionVar::kNotApplicable, type, false);
}
QM_TRAIL("AddVariable()", kClass)

void SamplePages::AddSessionVariable(TSession& session, TSessionVar variable, const QmFormat& format, bool classify) {
  TObDatabase& database = *database_;
  AddFieldVariable(database, session, variable, format, *database.GetFieldByName(variable.GetName(), false, true), true,
                   classify, nullptr);
  // Read only after AddFieldVariable, because the callers build their variables without setting an
  // origin.
  const int32_t origin = variable.GetOrigin();
  if ((origin == TSessionVar::kUser || origin == TSessionVar::kCalculatedAge) &&
      session.GetVariable(variable.GetBaseName()) == nullptr) {
    // This leads back into AddSessionVariable for the base field. The test for a variable already
    // in the session keeps a base shared by two regroupings from being added twice.
    AddVariable(session, variable.GetBaseName(), TSessionVar::kNotSpecial);
  }
}

void SamplePages::AddAgeVariable(TSession& session, const char* name) try {
  TObDatabase& database = *database_;
  const std::shared_ptr<QmFormat> format = database.GetFormat(name);
  if (format == nullptr) {
    QmException::ThrowFormatted("The database has no format of the age variable \"%s\"", kClass, name);
  }
  QmString original;
  database.GetOriginalFieldName(name, &original, true);
  AddVariable(session, name, TSessionVar::kOriginalAge);
  // The values of the source's lines that no line of the age variable holds become lines of their own.
  QmFormat population(*format);
  // The database's age override, where it has one, takes the place of the original field as the
  // source of possible ages.
  const QmString source = database.GetAgeOverride().IsEmpty() ? original : database.GetAgeOverride();
  const std::shared_ptr<QmFormat> sources = database.GetFormat(source);
  // Without a source format the loop does not run, and the population variable keeps just the
  // groups of the age variable.
  for (int32_t i = 0; sources != nullptr && i < sources->GetNumLines(); ++i) {
    const QmFormatLine& line = sources->GetLine(i);
    for (int32_t r = 0; r < line.GetNumRanges(); ++r) {
      int32_t low = 0;
      int32_t high = 0;
      line.GetRange(r).GetLow(&low, 'I');
      line.GetRange(r).GetHigh(&high, 'I');
      if (line.GetRange(r).GetRangeType() == QmFormatRange::kSingleValue) {
        high = low;
      }
      for (int32_t value = low; value <= high; ++value) {
        if (format->GetIndexFromValue(&value, false, true) < 0) {
          population.AddLine(QmString() << value, QmString() << value);
        }
      }
    }
  }
  TSessionVar variable(original.GetCString(), TSessionVar::kNotApplicable, 0, TSessionVar::kPopulation);
  variable.SetName(name);
  AddSessionVariable(session, variable, population, false);
}
QM_TRAIL("AddAgeVariable()", kClass)

void SamplePages::AddYearVariable(TSession& session, const char* name) try {
  TObDatabase& database = *database_;
  QmString original;
  database.GetOriginalFieldName(name, &original, true);
  const std::shared_ptr<QmFormat> format = database.GetFormat(name);
  const std::shared_ptr<QmFormat> originalFormat = database.GetFormat(original);
  if (format == nullptr || originalFormat == nullptr) {
    QmException::ThrowFormatted("The database has no format of the year variable \"%s\"", kClass, name);
  }
  AddVariable(session, name, TSessionVar::kOriginalTrend);
  QmFormat trend;
  // The trend starts with every line of the year variable, including single years and lines of
  // several ranges; the loop below appends to them and replaces none.
  trend.Copy(*format);
  // A set, so that overlapping groups give each year one line and the years come out in ascending
  // order.
  std::set<int32_t> years;
  int64_t yearCount = 0;
  for (int32_t i = 0; i < format->GetNumLines(); ++i) {
    const QmFormatLine& line = format->GetLine(i);
    int32_t first = 0;
    int32_t last = 0;
    if (!YearRange(line, first, last)) {
      continue;
    }
    // Counts a year once for each group that holds it: the groups 100-109 and 105-114 count as 20,
    // though the set receives 15 values. The limit is tested before the years are inserted, so an
    // oversized group is never expanded.
    yearCount += last - first + 1;
    if (yearCount > kMaxTrendYears) {
      QmException::ThrowFormatted("The groups of the trend variable \"%s\" hold too many years", kClass, name);
    }
    // A group labelled "2000-2009" gains the lines "2000-2009 PC" and "2000-2009 APC", both with
    // the range of the group itself.
    for (const char* suffix : {" PC", " APC"}) {
      QmFormatLine copy(line);
      copy.SetLabel((std::string(line.GetLabel()) + suffix).c_str());
      trend.AddLine(copy);
    }
    for (int32_t year = first; year <= last; ++year) {
      years.insert(year);
    }
  }
  // A parameter value of 0 means trends on rates, and the year labels then end in " Rate".
  const bool rates = session.GetParameter(rate_parameters::kTrendsOnFrequencies) == 0;
  for (const int32_t year : years) {
    // The value comes from the range, the label from the original field's format, since a stored
    // year may be a code: one labelled "2015" there becomes "2015 Rate" here.
    trend.AddLine(QmString() << year, (SingleValueLabel(*originalFormat, year) + (rates ? " Rate" : "")).c_str());
  }
  TSessionVar variable(original.GetCString(), TSessionVar::kNotApplicable, 0, TSessionVar::kTrend);
  variable.SetName(name);
  AddSessionVariable(session, variable, trend, false);
}
QM_TRAIL("AddYearVariable()", kClass)

void SamplePages::AddStandardPopulation(TSession& session) try {
  TObDatabase& database = *database_;
  // The default goes into the session before the list is made, because the list is drawn up from
  // the session as well as the database.
  SetDefaultStandardPopulation(session, database);
  const TStandardPopulationList list = ListStandardPopulations(session, database);
  if (list.chosen < 0) {
    // A negative index means that no entry is chosen; the check has to precede the conversion to
    // an unsigned index below.
    QmException::Throw("The database names no standard population", kClass);
  }
  const TStandardPopulationChoice& choice = list.entries[static_cast<size_t>(list.chosen)];
  StoreStandardPopulation(session, choice);
  database.SetStdPopFiles(session, choice.user);
}
QM_TRAIL("AddStandardPopulation()", kClass)

void SamplePages::AddRegrouping(const Regrouping& regrouping) try {
  // The row dimension has no effect on a table here, as the variable is handed to the database and
  // not added to a session. AddDimensionVariable later builds its own variable with the dimension
  // wanted.
  TSessionVar variable(regrouping.base.c_str(), TSessionVar::kRow, 0, TSessionVar::kNotSpecial);
  variable.SetName(regrouping.name.c_str());
  variable.SetOrigin(TSessionVar::kUser);
  variable.SetUserDescription(regrouping.description.c_str());
  for (const auto& [value, label] : regrouping.groups) {
    // A group is stored as value then label, whereas AddFormat takes the label first.
    variable.AddFormat(label.c_str(), value.c_str(), nullptr);
  }
  if (!AddVariableFromSession(*database_, variable, nullptr, nullptr)) {
    QmException::ThrowFormatted("The regrouping \"%s\" does not fit the database", kClass, regrouping.name.c_str());
  }
}
QM_TRAIL("AddRegrouping()", kClass)

}  // namespace sample_sessions
