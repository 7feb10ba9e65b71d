#include "engine/subset/session_database_setup.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/variable_text.h"
#include "engine/fileutil/folders_holding.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/selection_exclusions.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_refusal.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/special_strings.h"
#include "engine/session/subset.h"
#include "engine/session/text_section.h"
#include "engine/session/vell_file.h"
#include "engine/subset/ob_subset.h"
#include "engine/values/value_range.h"
#include "library/core/qm_exception.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_file_name.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "library/search/qm_search_statement.h"

namespace {

constexpr const char* kClass = "SessionDatabaseSetup";
// The trail of the database's own set-up steps.
constexpr const char* kDatabaseClass = "TObDatabase";
// The class a store of the chosen database refuses as.
constexpr const char* kDataPageClass = "TDataPage";

// Whether the folder holds a database.ini, its name written in any case, as a data location finds it.
bool HasDatabaseIni(const std::string& folder) {
  const std::string separator = folder.ends_with('/') ? "" : "/";
  return !TObDataLocation::ExistingFile((folder + separator + kDatabaseIniName).c_str()).IsEmpty();
}

// The position in the session's files (the key of section [Files], less one) of its first case file.
std::optional<int32_t> FirstCaseFileIndex(const TSession& session) {
  for (int32_t i = 0; i < session.GetNumFiles(TVellFile::kAny); ++i) {
    if (session.GetFile(TVellFile::kAny, i)->GetType() == TVellFile::kCase) {
      return i;
    }
  }
  return std::nullopt;
}

// A file's name as the library opens it: "\" as "/", from the root, "." and ".." folded away.
std::string NormalName(const std::string& name) {
  return QmFileName(name.c_str()).GetFullPath().GetCString();
}

// Whether two names name one file: alike as the library opens them, or the same file on the disk.
bool SameFile(const std::string& one, const std::string& other) {
  std::error_code error;
  const std::string first = NormalName(one);
  const std::string second = NormalName(other);
  return first == second || std::filesystem::equivalent(first, second, error);
}

// Whether the database section names the file among its data files, each named from the location's folder as the
// session set-up names it.
bool NamesDataFile(QmIniSection& section, const std::string& folder, const std::string& file) {
  for (const QmString& name : GetSectionDataFiles(section)) {
    if (SameFile(LocationFileName(folder.c_str(), name).GetCString(), file)) {
      return true;
    }
  }
  return false;
}

// What the database.ini of a location says of the session's case file: whether the section that the location
// enters into a catalogue for the session's database ID (its first usable one) names it, why a section of that ID
// that names it cannot be used, and the ID of another database that names it.
struct CaseFileSections {
  bool described = false;
  QmString unusable;
  std::optional<int32_t> otherId;
};

CaseFileSections FindCaseFile(TObDataLocation& location, int32_t id, const std::string& caseFile) {
  CaseFileSections found;
  const std::string folder = location.GetPath().GetCString();
  QmIniFile& document = location.GetDatabaseIni();
  bool entered = false;
  for (int32_t i = 0; i < document.GetNumSections(); ++i) {
    QmIniSection& section = *document.GetSection(i);
    const TCatalogSection kind = ClassifySection(section, i);
    if (kind.list != kDatabaseList || section.GetNumLines() == 0) {
      continue;
    }
    if (kind.id != id) {
      if (!found.otherId && NamesDataFile(section, folder, caseFile)) {
        found.otherId = kind.id;
      }
      continue;
    }
    if (entered) {
      continue;
    }
    const bool names = NamesDataFile(section, folder, caseFile);
    const QmString reason = location.GetUnusableReason(section);
    entered = reason.IsEmpty();
    found.described = names && entered;
    if (found.described) {
      return found;
    }
    if (names && found.unusable.IsEmpty()) {
      found.unusable = reason;
    }
  }
  return found;
}

// Where a saved session's database lies: the folder of the data location whose database.ini describes the
// session's database with its case file; else why the one that names the case file for the session's ID cannot be
// used; else the nearest folder that names it for another ID, and that ID.
struct StoredLocation {
  std::string folder;
  std::string unusable;
  std::optional<std::pair<std::string, int32_t>> other;
};

// Takes what the location's database.ini says of the case file into found; true when that decides.
bool Consider(TObDataLocation& location, int32_t id, const std::string& caseFile, StoredLocation& found) {
  const std::string folder = location.GetPath().GetCString();
  const CaseFileSections sections = FindCaseFile(location, id, caseFile);
  if (sections.described) {
    found.folder = folder;
    return true;
  }
  if (!sections.unusable.IsEmpty()) {
    found.unusable = "Database " + std::to_string(id) + " of " + folder + kDatabaseIniName +
                     ", which names the session's case file " + caseFile +
                     ", cannot be used: " + sections.unusable.GetCString();
    return true;
  }
  if (sections.otherId && !found.other) {
    found.other.emplace(folder, *sections.otherId);
  }
  return false;
}

// The folder locations of the preferences in their order, then the folder of the case file and each folder above
// it that holds a database.ini, nearest first, found in one walk (FoldersHolding, which a stop of the process ends);
// the first whose database.ini names the case file for the session's ID decides.
StoredLocation FindStoredLocation(TObData& preferred, int32_t id, const std::string& caseFile) {
  StoredLocation found;
  for (int16_t i = 0; i < preferred.GetNumLocations(false); ++i) {
    TObDataLocation& location = *preferred.GetLocation(i);
    if (location.IsUsable() && Consider(location, id, caseFile, found)) {
      return found;
    }
  }
  const std::string path = NormalName(caseFile);
  const std::vector<size_t> folders = FoldersHolding(path, kDatabaseIniName);
  for (auto length = folders.rbegin(); length != folders.rend(); ++length) {
    const std::string folder = path.substr(0, *length);
    TObData catalogue;
    catalogue.SetProgramVersion(preferred.GetProgramVersion());
    catalogue.AddLocation(folder.c_str());
    catalogue.VerifyDataLocations(nullptr, false);
    if (Consider(*catalogue.GetLocation(0), id, caseFile, found)) {
      return found;
    }
  }
  return found;
}

// The session's first case file, named from the root in a name this computer can open, where the search for a
// stored session's database begins.
std::string StoredCaseFile(const TSession& session) {
  const std::optional<int32_t> index = FirstCaseFileIndex(session);
  if (!index) {
    QmException::Throw(
        "The session names no case file (\"1\" in section [Files]), so it names no database to "
        "run on",
        kClass);
  }
  session.CheckFilesFromRoot(TVellFile::kCase);
  std::string caseFile = session.GetFileName(TVellFile::kAny, *index);
  // The system's limit counts the closing zero.
  constexpr size_t kLongestPath = PATH_MAX - 1;
  if (caseFile.size() > kLongestPath) {
    QmException::ThrowFormatted(
        "The session's case file (\"%d\" in section [Files]) is named by %zu bytes, more than the %zu of the longest "
        "path this computer opens, so it names no database to run on",
        kClass, *index + 1, caseFile.size(), kLongestPath);
  }
  return caseFile;
}

// The refusal of the session's database ID, which names no database that where holds (or can use, and why).
[[noreturn]] void RefuseDatabaseId(const TSession& session, const std::string& where, const QmString& reason) {
  RaiseParameter(kClass, session, session_parameters::kDatabaseId,
                 "the ID of a database of " + where +
                     (reason.IsEmpty() ? std::string() : " that can be used (" + std::string(reason) + ")"));
}

bool IsDatabaseSubset(int32_t type) {
  return type == TSubset::kStdPrimary || type == TSubset::kStdSecondary || type == TSubset::kStdAge ||
         type == TSubset::kPrevSurvival;
}

// Keeps the session's own subsets, each the object it was, and drops those the database gave it.
void RemoveDatabaseSubsets(TSession& session) {
  for (int32_t i = session.GetNumSubsets(TSubset::kAny); i-- > 0;) {
    if (IsDatabaseSubset(session.GetSubset(TSubset::kAny, i)->GetType())) {
      session.RemoveSubset(i);
    }
  }
}

// Marks the summary sets that hold every variable of the session, every variable of its own selection statements and
// the field of every standard selection it reads, as the Selection page checks its boxes; the session's "Use Summary
// Files" goes to 0 when none does.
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
  for (const int32_t index : {special_strings::kTumorBehaviorVar, special_strings::kSexSelectionVar,
                              special_strings::kAgeSelectionVar, special_strings::kPublicCasesSelectionVar}) {
    if (ReadsExclusion(session, index)) {
      QmString field;
      database.CheckSummaryFiles(&session, session.GetSpecialVariable(index, field));
    }
  }
}

// Whether the base field of a variable of source is a field of the linked database.
bool VariablesReadLinked(TObDatabase& database, const TSession& source) {
  const auto& variables = source.GetVariables();
  return std::any_of(variables.begin(), variables.end(),
                     [&database](const auto& variable) { return database.IsLinkedField(variable->GetBaseName()); });
}

// Whether a selection statement of source names a field of the linked database.
bool StatementsReadLinked(TObDatabase& database, const TSession& source) {
  for (int32_t i = 0; i < source.GetNumSubsets(TSubset::kAny); ++i) {
    for (const QmString& name : StatementVariables(source.GetSubset(TSubset::kAny, i)->GetStatement())) {
      if (database.IsLinkedField(name)) {
        return true;
      }
    }
  }
  return false;
}

// Whether a run of the session reads the linked database: its file link type says it does, or a variable or a
// selection statement of the session (or of an MP-SIR session's referent-rate session) reads a linked field, for which
// the pages' store raises the file link type.
bool ReadsLinkedDatabase(TObDatabase& database, const TSession& session) {
  if (session.GetFileLinkType() != 0) {
    return true;
  }
  for (const TSession* source : {&session, static_cast<const TSession*>(session.GetRateSession())}) {
    if (source != nullptr && (VariablesReadLinked(database, *source) || StatementsReadLinked(database, *source))) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool SetFileLinkTypeFrom(TObDatabase& database, const TSession& source, TSession& session) try {
  bool changed = false;
  int32_t type = session.GetFileLinkType();
  if (type != 2 && VariablesReadLinked(database, source)) {
    type = type == 1 ? 3 : 2;
    changed = true;
  }
  if (type != 1 && type != 3 && StatementsReadLinked(database, source)) {
    type = type == 2 ? 3 : 1;
    changed = true;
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

double PopulationDivisor(TObDatabase& database, int32_t sessionType) {
  constexpr const char* kKey = "PopulationCountDivisor";
  const QmString divisor = database.GetDatabaseKey(kKey, false);
  if (divisor.IsEmpty()) {
    return 1.0;
  }
  const auto value = static_cast<double>(ReadLeadingNumber(divisor.GetCString()));
  // The divisor is the session's "Population Divisor" and keeps its rule.
  const session_text::ParameterKey& key =
      *session_text::FindParameterKey(sessionType, session_parameters::kPopulationDivisor);
  if (!session_text::Allows(key, value)) {
    TTextSection::RaiseInvalid(kClass, database.KeyPlace(), kKey, divisor.GetCString(), session_text::RuleText(key));
  }
  return value;
}

void SetSessionDatabaseEntries(TObDatabase& database, TSession& session) try {
  session.SetParameter(session_parameters::kLinkedDatabaseId, database.GetLinkedID());
  session.SetParameter(session_parameters::kDatabaseId, database.GetID());
  session.SetDatabase(database.GetDisplayName());
  session.SetParameter(session_parameters::kPopulationDivisor, PopulationDivisor(database, session.GetSessionType()));
  try {
    database.SetSessionVariables(session);
  } catch (const QmException& cause) {
    throw QmException("%s%s", kDataPageClass, 0, "Could not save session using a database which is not valid.  ",
                      cause.GetErrorMessage());
  }
  if (session.GetSessionType() == TSession::kRate) {
    SetAgeRange(database, session, rate_parameters::kMaximumAge, rate_parameters::kMinimumAge);
  } else if (session.GetSessionType() == TSession::kPrevalence) {
    if (const std::shared_ptr<QmFormat> format =
            SetAgeRange(database, session, prevalence_parameters::kMaximumAge, prevalence_parameters::kMinimumAge)) {
      session.SetSpecialString(special_strings::kAgeVar, format->GetName());
    }
  }
}
QM_TRAIL("SetSessionDatabaseEntries()", kClass)

void SetSessionFromDatabase(TObDatabase& database, TSession& session) try {
  SetSessionDatabaseEntries(database, session);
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
  if (ReadsLinkedDatabase(database, session)) {
    const TObDataLocation* location = database.GetDataLocation();
    database.SetRelatedFiles(session, location != nullptr ? location->GetPath().GetCString() : "");
  }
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
    RefuseDatabaseId(session, where, catalogue.GetUnusableReason(id, kDatabaseList));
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

TObDataLocation& LoadDataFolderCatalogue(const char* folder, TObData& catalogue) try {
  if (!HasDatabaseIni(folder)) {
    QmException::ThrowFormatted(
        "The folder %s holds no database.ini, the description of the database the session runs on", kClass, folder);
  }
  const std::string path = std::string(folder) + (std::string_view(folder).ends_with('/') ? "" : "/");
  catalogue.LoadRunLocations(path.c_str());
  TObDataLocation& location = *catalogue.GetLocation(0);
  if (!location.IsUsable()) {
    QmException::ThrowFormatted("No database can be used in the folder %s: %s", kClass, folder,
                                OneLine(catalogue.GetMessageText().GetCString()).c_str());
  }
  return location;
}
QM_TRAIL("LoadDataFolderCatalogue()", kClass)

void OpenDataFolderDatabase(const TSession& session, const char* folder,
                            const std::function<void(TObDatabase&)>& use) try {
  TObData catalogue;
  const TObDataLocation& location = LoadDataFolderCatalogue(folder, catalogue);
  const std::string where = std::string("the folder ") + folder;
  const auto id = static_cast<int32_t>(session.GetParameter(session_parameters::kDatabaseId));
  if (catalogue.GetLocationByID(id, kDatabaseList) != &location) {
    RefuseDatabaseId(session, where, catalogue.GetUnusableReason(id, kDatabaseList, 0));
  }
  OpenCatalogueDatabase(session, catalogue, where.c_str(), use);
}
QM_TRAIL("OpenDataFolderDatabase()", kClass)

std::string LoadStoredCatalogue(const TSession& session, TObData& catalogue) try {
  const std::string caseFile = StoredCaseFile(session);
  const auto id = static_cast<int32_t>(session.GetParameter(session_parameters::kDatabaseId));
  catalogue.LoadRunLocations(nullptr);
  const StoredLocation found = FindStoredLocation(catalogue, id, caseFile);
  const TObDataLocation* holder = catalogue.GetLocationByID(id, kDatabaseList);
  if (!found.folder.empty() && (holder == nullptr || holder->GetPath() != found.folder.c_str())) {
    catalogue.LoadRunLocations(found.folder.c_str());
    return found.folder;
  }
  if (holder != nullptr) {
    return holder->GetPath().GetCString();
  }
  if (!found.unusable.empty()) {
    QmException::Throw(found.unusable.c_str(), kClass);
  }
  if (found.other) {
    RaiseParameter(kClass, session, session_parameters::kDatabaseId,
                   "the ID of a database of the folder " + found.other->first + " that names the session's case file " +
                       caseFile + " among its files (database " + std::to_string(found.other->second) + " does)");
  }
  QmException::ThrowFormatted(
      "No database.ini in the folder of the session's case file %s or in a folder above it describes the session's "
      "database (ID %d) with that file, so the session names no database to run on",
      kClass, caseFile.c_str(), id);
}
QM_TRAIL("LoadStoredCatalogue()", kClass)

void OpenStoredDatabase(const TSession& session, const std::function<void(TObDatabase&)>& use) try {
  TObData catalogue;
  const std::string folder = LoadStoredCatalogue(session, catalogue);
  OpenCatalogueDatabase(session, catalogue, ("the folder " + folder).c_str(), use);
}
QM_TRAIL("OpenStoredDatabase()", kClass)

void SetSessionFromDataFolder(TSession& session, const char* folder,
                              const std::function<void(TObDatabase&)>& check) try {
  OpenDataFolderDatabase(session, folder, [&session, &check](TObDatabase& database) {
    SetSessionFromDatabase(database, session);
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
