#include "engine/subset/session_database_setup.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/variable_text.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_refusal.h"
#include "engine/session/special_strings.h"
#include "engine/session/subset.h"
#include "engine/subset/ob_subset.h"
#include "library/core/qm_exception.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_ini_file.h"
#include "library/search/qm_search_statement.h"

namespace {

constexpr const char* kClass = "SessionDatabaseSetup";
// The trail of the database's own set-up steps.
constexpr const char* kDatabaseClass = "TObDatabase";

bool IsDatabaseSubset(int32_t type) {
  return type == TSubset::kStdPrimary || type == TSubset::kStdSecondary || type == TSubset::kStdAge ||
         type == TSubset::kPrevSurvival;
}

// Keeps the session's own subsets and drops those the database gave it.
void RemoveDatabaseSubsets(TSession& session) {
  std::vector<TSubset> kept;
  for (int32_t i = 0; i < session.GetNumSubsets(TSubset::kAny); ++i) {
    const TSubset& subset = *session.GetSubset(TSubset::kAny, i);
    if (!IsDatabaseSubset(subset.GetType())) {
      kept.push_back(subset);
    }
  }
  session.RemoveAllSubsets();
  for (const TSubset& subset : kept) {
    session.AddSubset(subset);
  }
}

// Marks the summary sets that hold every variable of the session and every variable of its own selection
// statements; the session's "Use Summary Files" goes to 0 when none does.
void CheckSummarySets(TObDatabase& database, TSession& session) {
  database.CheckSummaryFiles(&session, nullptr);
  for (const std::unique_ptr<TSessionVar>& variable : session.GetVariables()) {
    for (const QmString& name : SplitText(GetVariableFieldsText(*variable, "~"), '~')) {
      database.CheckSummaryFiles(&session, name);
    }
  }
  for (int32_t i = 0; i < session.GetNumSubsets(TSubset::kAny); ++i) {
    QmSearchStatement statement(session.GetSubset(TSubset::kAny, i)->GetStatement());
    for (int32_t line = 0; line < statement.GetNumLines(); ++line) {
      database.CheckSummaryFiles(&session, statement.GetLine(line).GetFieldName());
    }
  }
}

}  // namespace

bool SetFileLinkTypeFrom(TObDatabase& database, const TSession& source, TSession& session) try {
  bool changed = false;
  int32_t type = session.GetFileLinkType();
  if (type != 2) {
    for (const auto& variable : source.GetVariables()) {
      if (database.IsLinkedField(variable->GetBaseName())) {
        type = type == 1 ? 3 : 2;
        changed = true;
        break;
      }
    }
  }
  if (type != 1 && type != 3) {
    bool linked = false;
    for (int32_t i = 0; !linked && i < source.GetNumSubsets(TSubset::kAny); ++i) {
      for (const QmString& name : StatementVariables(source.GetSubset(TSubset::kAny, i)->GetStatement())) {
        linked = linked || database.IsLinkedField(name);
      }
    }
    if (linked) {
      type = type == 2 ? 3 : 1;
      changed = true;
    }
  }
  session.SetFileLinkType(type);
  return changed;
}
QM_TRAIL("SetFileLinkTypeFrom()", kClass)

void NarrowSummaryFilesByMergedVariables(TObDatabase& database, TSession& session) try {
  const int32_t kind = session.GetSessionType();
  if ((kind != TSession::kRate && kind != TSession::kFrequency) ||
      session.GetParameter(session_parameters::kUseSummaryFiles) == 0) {
    return;
  }
  // Every summary set of the database is a candidate again, the session left as it is.
  database.CheckSummaryFiles(nullptr, nullptr);
  QmVector<QmString> fields;
  for (const std::unique_ptr<TSessionVar>& variable : session.GetVariables()) {
    if (variable->GetOrigin() != TSessionVar::kMerged) {
      continue;
    }
    for (const QmString& field : GetVariableFields(fields, database, *variable)) {
      database.CheckSummaryFiles(&session, field);
    }
  }
}
QM_TRAIL("NarrowSummaryFilesByMergedVariables()", kClass)

void SetDatabaseSubsets(TObDatabase& database, TSession& session) try {
  const std::optional<QmString> cohort = database.AddStandardSubsets(session);
  if (!cohort.has_value()) {
    return;
  }
  // The cohort's exclusions and top codes are stored values: the cohort is also its own stored form, from which
  // a value without a label of its own is shown by its label, as for a saved statement.
  TValidatedStatement subset;
  if (!ValidateStatement(database, *cohort, *cohort, true, subset)) {
    QmException::Throw("Could not convert special cohort subset!", "");
  }
  session.AddSubset(*cohort, subset.statement, TSubset::kPrevSurvival);
  database.SetGeogLevelForStatement(database.GetSectionValue("PrevSurvivalSelect"), session);
}
QM_TRAIL("SetDatabaseSubsets()", kDatabaseClass)

void SetSessionFromDatabase(TObDatabase& database, TSession& session) try {
  session.SetParameter(session_parameters::kDatabaseId, database.GetID());
  session.SetParameter(session_parameters::kLinkedDatabaseId, database.GetLinkedID());
  session.SetDatabase(database.GetDisplayName());
  database.SetSessionVariables(session);
  RemoveDatabaseSubsets(session);
  SetSessionFiles(database, session, [&database, &session] { SetDatabaseSubsets(database, session); });
}
QM_TRAIL("SetSessionFromDatabase()", kClass)

void SetSessionFiles(TObDatabase& database, TSession& session, const std::function<void()>& beforeCaseFiles) try {
  const int32_t kind = session.GetSessionType();
  session.RemoveAllFiles();
  const bool summaries = (kind == TSession::kRate || kind == TSession::kFrequency) &&
                         session.GetParameter(session_parameters::kUseSummaryFiles) != 0;
  if (summaries) {
    CheckSummarySets(database, session);
  }
  if (beforeCaseFiles) {
    beforeCaseFiles();
  }
  database.SetDataFiles(session, TVellFile::kCase);
  if (kind == TSession::kRate || kind == TSession::kFrequency || kind == TSession::kPrevalence) {
    database.SetDataFiles(session, TVellFile::kPopulation);
  }
  if (summaries && session.GetParameter(session_parameters::kUseSummaryFiles) != 0) {
    database.SetDataFiles(session, TVellFile::kSummary);
  }
  const TObDataLocation* location = database.GetDataLocation();
  database.SetRelatedFiles(session, location != nullptr ? location->GetPath().GetCString() : "");
  if (kind == TSession::kSurvival || kind == TSession::kPrevalence) {
    database.SetExpectedRateFiles(session);
  }
  if (kind == TSession::kMpSir) {
    database.SetReferentRateFile(session);
  }
  const QmString standardYear(session.GetStandardYear());
  if ((kind == TSession::kRate || kind == TSession::kPrevalence) && !standardYear.IsEmpty()) {
    database.SetStdPopFiles(session, standardYear.EndsWith("- User"));
  }
}
QM_TRAIL("SetSessionFiles()", kClass)

std::shared_ptr<QmFormat> SetAgeRange(TObDatabase& database, TSession& session, int32_t largestIndex,
                                      int32_t smallestIndex) try {
  const QmString ageName = database.GetSectionValue("Agevar");
  std::shared_ptr<QmFormat> format = ageName.IsEmpty() ? nullptr : database.GetFormat(ageName.GetCString());
  if (format != nullptr) {
    int32_t largest = 0;
    int32_t smallest = 0;
    format->GetMaxValue(&largest, 'I');
    format->GetMinValue(&smallest, 'I');
    session.SetParameter(largestIndex, largest);
    session.SetParameter(smallestIndex, smallest);
  }
  return format;
}
QM_TRAIL("SetAgeRange()", kClass)

void OpenCatalogueDatabase(const TSession& session, TObData& catalogue, const char* where,
                           const std::function<void(TObDatabase&)>& use) try {
  const auto id = static_cast<int32_t>(session.GetParameter(session_parameters::kDatabaseId));
  QmIniSection* section = catalogue.GetSectionByID(id, kDatabaseList);
  if (section == nullptr || section->GetNumLines() == 0) {
    const QmString reason = catalogue.GetUnusableReason(id, kDatabaseList);
    const std::string rule = "the ID of a database of " + std::string(where) +
                             (reason.IsEmpty() ? std::string() : " that can be used (" + std::string(reason) + ")");
    RaiseParameter(kClass, session, session_parameters::kDatabaseId, rule);
  }
  TObDatabase database(catalogue);
  if (!database.Open(*section, static_cast<int32_t>(session.GetParameter(session_parameters::kLinkedDatabaseId)))) {
    const QmString& failure = database.GetOpenFailure();
    QmException::ThrowFormatted("The data files of database %d in %s could not be opened%s%s", kClass, id, where,
                                failure.IsEmpty() ? "" : ": ", failure.GetCString());
  }
  if (session.GetSessionType() == TSession::kPrevalence) {
    database.AddAgeAtPrevalenceVariable();
  } else if (session.GetSessionType() == TSession::kMpSir) {
    database.AddRatebaseFields();
  }
  use(database);
}
QM_TRAIL("OpenCatalogueDatabase()", kClass)

void OpenDataFolderDatabase(const TSession& session, const char* folder,
                            const std::function<void(TObDatabase&)>& use) try {
  TObData catalogue;
  catalogue.AddLocation(folder);
  if (!catalogue.VerifyDataLocations(nullptr, false)) {
    QmException::ThrowFormatted("No database can be used in the folder %s: %s", kClass, folder,
                                catalogue.GetMessageText().GetCString());
  }
  OpenCatalogueDatabase(session, catalogue, (std::string("the folder ") + folder).c_str(), use);
}
QM_TRAIL("OpenDataFolderDatabase()", kClass)

void OpenStoredDatabase(const TSession& session, const std::function<void(TObDatabase&)>& use) try {
  session.CheckFilesFromRoot();
  const std::string folder = SessionDataFolder(session);
  if (folder.empty()) {
    QmException::Throw(
        "The session names no case file (\"1\" in section [Files]), so it names no database to "
        "run on",
        kClass);
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(folder + "database.ini", error)) {
    QmException::ThrowFormatted(
        "The folder %s of the session's case files holds no database.ini, the description "
        "of the database the session runs on",
        kClass, folder.c_str());
  }
  OpenDataFolderDatabase(session, folder.c_str(), use);
}
QM_TRAIL("OpenStoredDatabase()", kClass)

void SetSessionFromDataFolder(TSession& session, const char* folder,
                              const std::function<void(TObDatabase&)>& check) try {
  OpenDataFolderDatabase(session, folder, [&session, &check](TObDatabase& database) {
    SetSessionFromDatabase(database, session);
    if (session.GetSessionType() == TSession::kPrevalence) {
      // The standard population is read by the age variable the calculated age at the prevalence date stands for.
      if (const std::shared_ptr<QmFormat> format =
              SetAgeRange(database, session, prevalence_parameters::kMaximumAge, prevalence_parameters::kMinimumAge)) {
        session.SetSpecialString(special_strings::kAgeVar, format->GetName());
      }
    }
    if (check) {
      check(database);
    }
  });
}
QM_TRAIL("SetSessionFromDataFolder()", kClass)

std::string SessionDataFolder(const TSession& session) {
  if (session.GetNumFiles(TVellFile::kCase) == 0) {
    return std::string();
  }
  const std::string path = session.GetFileName(TVellFile::kCase, 0);
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
