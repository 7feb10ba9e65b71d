// Setting a session up from the database's section: the data files of each file type with their headers, the
// related file of a linked database, the special strings that name the database's special variables, the
// expected-rate and standard-population files, the built-in selection statements, the geography level and whether
// the summary files can serve the session.
#include <strings.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/database_ini.h"
#include "engine/catalog/format_values.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/variable_text.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_footnote.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_refusal.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/drivers/cbf_field.h"

namespace {

constexpr const char* kClass = "TObDatabase";

// One row of the tables below: the session's special string to fill, the key of the database's
// section that supplies it, and whether GetDatabaseKey is told that the key is required.
struct SpecialKey {
  int32_t index;
  const char* key;
  bool required;
};

constexpr SpecialKey kRateKeys[] = {{special_strings::kYearVar, "Yearvar", false},
                                    {special_strings::kAgeVar, "Agevar", false},
                                    {special_strings::kGeographicVar, "Geogvar", false},
                                    {special_strings::kCountVar, "Countvar", false},
                                    {special_strings::kPersonIdVars, "PersonIDVars", false},
                                    {special_strings::kRecordNumberVar, "NumberRecordsVar", false},
                                    {special_strings::kRecordOrderVar, "RecordOrderVar", false},
                                    {special_strings::kAgeVarValues, "AgeVarValues", false}};
// Only the individual age and the month and year it is calculated from are required here. The age
// and year variables are absent because a survival session takes those two strings from its
// expected-rate table, through ExpectedRateKeys.
constexpr SpecialKey kSurvivalKeys[] = {{special_strings::kMicroscopicConfirmationVar, "MicroConfvar", false},
                                        {special_strings::kActiveFollowUpVar, "ActFollowvar", false},
                                        {special_strings::kRecordSequenceVar, "Seqnumvar", false},
                                        {special_strings::kReportSourceVar, "RptSrcvar", false},
                                        {special_strings::kAgeInYearsVar, "IndivAgevar", true},
                                        {special_strings::kAgeCalcMonthVar, "IndivAgeCalcMonthvar", true},
                                        {special_strings::kAgeCalcYearVar, "IndivAgeCalcYearvar", true},
                                        {special_strings::kPersonIdVars, "PersonIDVars", false},
                                        {special_strings::kRecordNumberVar, "NumberRecordsVar", false},
                                        {special_strings::kRecordOrderVar, "RecordOrderVar", false}};
constexpr SpecialKey kCaseListingKeys[] = {{special_strings::kGeographicVar, "Geogvar", false},
                                           {special_strings::kCountVar, "Countvar", false},
                                           {special_strings::kPersonIdVars, "PersonIDVars", false},
                                           {special_strings::kRecordNumberVar, "NumberRecordsVar", false},
                                           {special_strings::kRecordOrderVar, "RecordOrderVar", false}};
constexpr SpecialKey kFrequencyKeys[] = {{special_strings::kYearVar, "Yearvar", false},
                                         {special_strings::kGeographicVar, "Geogvar", false},
                                         {special_strings::kCountVar, "Countvar", false},
                                         {special_strings::kPersonIdVars, "PersonIDVars", false},
                                         {special_strings::kRecordNumberVar, "NumberRecordsVar", false},
                                         {special_strings::kRecordOrderVar, "RecordOrderVar", false}};
// The MP-SIR keys are split into two tables because the event month and year, which
// SpecialStringKeys adds between them, come from different keys depending on the section.
constexpr SpecialKey kMpSirKeys[] = {{special_strings::kAgeInYearsVar, "IndivAgeVar", true},
                                     {special_strings::kVitalStatusVar, "EndDateVitStat1", true},
                                     {special_strings::kBeginYearVar, "BeginDateYearvar1", true},
                                     {special_strings::kBeginMonthVar, "BeginDateMonthvar1", true},
                                     {special_strings::kEndMonthVar, "EndDateMonthvar1", true},
                                     {special_strings::kEndYearVar, "EndDateYearvar1", true},
                                     {special_strings::kBirthMonthVar, "BirthDateMonthvar", true},
                                     {special_strings::kBirthYear, "BirthDateYearvar", true}};
constexpr SpecialKey kMpSirTailKeys[] = {{special_strings::kPersonIdVars, "PersonIDVars", true},
                                         {special_strings::kRecordNumberVar, "NumberRecordsVar", false},
                                         {special_strings::kRecordOrderVar, "RecordOrderVar", true},
                                         {special_strings::kRecordSequenceVar, "SeqNumVar", true},
                                         {special_strings::kReportSourceVar, "RptSrcvar", false},
                                         {special_strings::kFirstMalignantVar, "FirstMaligVar", false},
                                         {special_strings::kMpSirFollowUpYearVar, "MPSIRYearFUP", true}};
// The string for the age variable has no row: SetSessionVariables fills it from the age override,
// and SpecialStringSource handles it separately. A row for it here would be applied later and
// replace the override.
constexpr SpecialKey kPrevalenceKeys[] = {{special_strings::kYearVar, "Yearvar", false},
                                          {special_strings::kGeographicVar, "Geogvar", false},
                                          {special_strings::kCountVar, "Countvar", false},
                                          {special_strings::kReportSourceVar, "RptSrcvar", false},
                                          {special_strings::kRecordSequenceVar, "Seqnumvar", false},
                                          {special_strings::kFirstMalignantVar, "FirstMaligVar", false},
                                          {special_strings::kVitalStatusVar, "EndDateVitStat1", true},
                                          {special_strings::kEndMonthVar, "EndDateMonthvar1", true},
                                          {special_strings::kEndYearVar, "EndDateYearvar1", true},
                                          {special_strings::kPersonIdVars, "PersonIDVars", true},
                                          {special_strings::kRecordNumberVar, "NumberRecordsVar", false},
                                          {special_strings::kRecordOrderVar, "RecordOrderVar", true},
                                          {special_strings::kBeginYearVar, "BeginDateYearvar1", true},
                                          {special_strings::kBeginMonthVar, "BeginDateMonthvar1", true},
                                          {special_strings::kAgeInYearsVar, "IndivAgeVar", true},
                                          {special_strings::kAgeVarValues, "AgeVarValues", false},
                                          {special_strings::kBirthMonthVar, "BirthDateMonthvar", true},
                                          {special_strings::kBirthYear, "BirthDateYearvar", true}};

// The special strings an expected-rate table's section fills, each with its key: the rate, age and year variables
// (survival's own or prevalence's), then sex and race where the table names a race variable, else OtherVar1 to
// OtherVar10 into the ten Other Rate Var strings (further keys are not read).
std::vector<std::pair<int32_t, std::string>> ExpectedRateKeys(bool survival, QmIniSection& table) {
  // The fixed keys must stand before the OtherVar keys, because SetExpectedRateFiles stops reading
  // at the first empty OtherVar. Prevalence puts the table's age and year into strings of their
  // own, since kAgeVar and kYearVar already hold the variables of the main database.
  std::vector<std::pair<int32_t, std::string>> keys = {
      {special_strings::kRateVar, "Ratevar"},
      {survival ? special_strings::kAgeVar : special_strings::kPrevalenceExpAgeVar, "AgeVar"},
      {survival ? special_strings::kYearVar : special_strings::kPrevalenceExpYearVar, "Yearvar"}};
  if (!QmString(table.GetString("Racevar", "")).IsEmpty()) {
    keys.emplace_back(special_strings::kOtherRateVar1, "Sexvar");
    keys.emplace_back(special_strings::kOtherRateVar2, "Racevar");
  } else {
    // The keys count from 1 and the strings from 0, so OtherVar1 goes to kOtherRateVars[0] and
    // OtherVar10 to kOtherRateVars[9].
    for (int32_t n = 1; n <= 10; ++n) {
      keys.emplace_back(special_strings::kOtherRateVars[n - 1], "OtherVar" + std::to_string(n));
    }
  }
  return keys;
}

}  // namespace

// The code is the position in kTypes plus one, so "ExpectedRates" at index 2 gives 3. Null and
// unknown texts give 0. The order of the table therefore fixes the codes and must not change.
int32_t PrimaryDataTypeCode(const char* text, bool ignoreCase) {
  static constexpr const char* kTypes[] = {"Populations", "StandardPops", "ExpectedRates", "Accounting"};
  for (int32_t i = 0; text != nullptr && i < 4; ++i) {
    if ((ignoreCase ? strcasecmp(text, kTypes[i]) : std::strcmp(text, kTypes[i])) == 0) {
      return i + 1;
    }
  }
  return 0;
}

// The session type and file type first settle three things: the kind of header, the prefix of the
// numbered file keys and the key of the header. The shared code below then adds the files. The
// starting values are those for case files, and they stay in force for any file type without a
// branch of its own.
void TObDatabase::SetDataFiles(TSession& session, int32_t fileType) try {
  int32_t headerType = TVellFile::kCaseHeader;
  QmString filePrefix("Case");
  QmString headerKey("CaseHeader");
  // Summary set 2, for example, has its files under keys that begin with "Sum2_" and its header
  // under "Sum2Header".
  auto summarySet = [&](int32_t n) {
    filePrefix = QmString("Sum") << n << "_";
    headerKey = QmString("Sum") << n << "Header";
  };
  // A case listing is tested before the file type, so it reads case files or, without a Case1 key,
  // a summary set, whichever type was asked for. The files are still added under the caller's file
  // type, with a case header.
  if (session.GetSessionType() == TSession::kCaseListing) {
    if (GetSectionValue("Case1").IsEmpty()) {
      // The sets are counted up until the first one without a file, and the last is used: with
      // Sum1_1, Sum2_1 and Sum3_1 filled, the listing reads set 3. A gap in the numbering hides
      // the sets after it.
      int32_t last = 0;
      while (!GetSectionValue(QmString("Sum") << (last + 1) << "_1").IsEmpty()) {
        ++last;
      }
      summarySet(last);
    }
  } else if (fileType == TVellFile::kPopulation) {
    headerType = TVellFile::kPopHeader;
    filePrefix = "Pop";
    headerKey = "PopHeader";
  } else if (fileType == TVellFile::kSummary) {
    headerType = TVellFile::kSummaryHeader;
    int32_t first = 1;
    // Walking down from the end leaves the lowest marked set in first: marks of false, true, true
    // give 3, then 2, so set 2 is read. If no set is marked, set 1 is used.
    for (size_t i = summaryMarks_.size(); i-- > 0;) {
      if (summaryMarks_[i]) {
        first = static_cast<int32_t>(i) + 1;
      }
    }
    // The marks that CheckSummaryFiles narrowed down are used up here, so they must be read before
    // this line. A second call for summary files without new checks would find every set marked
    // and choose set 1.
    summaryMarks_.assign(summaryMarks_.size(), true);
    summarySet(first);
  }
  const QmString folder = IsLocal() ? LocationFolder() : QmString();
  const std::vector<QmString> files = GetNumberedValues(section_, filePrefix);
  for (const QmString& file : files) {
    session.AddFile(fileType, LocationFileName(folder, file));
  }
  const QmString header = GetSectionValue(headerKey);
  if (!header.IsEmpty()) {
    session.AddFile(headerType, LocationFileName(folder, header));
  } else if (!files.empty()) {
    // Files without a header key still get a header entry, with an empty name; without files no
    // header entry is added at all.
    session.AddFile(headerType, "");
  }
  // Letter case counts here, so a PrimaryDataType spelled in another case is stored as 0, like an
  // unknown one.
  session.SetParameter(session_parameters::kPrimaryDataType,
                       PrimaryDataTypeCode(GetSectionValue("PrimaryDataType"), false));
  session.SetSpecialString(special_strings::kFootnote,
                           session_footnote::FromDatabaseText(GetSectionValue("FootNote").GetCString()).c_str());
}
QM_TRAIL("SetDataFiles()", kClass)

void TObDatabase::SetRelatedFiles(TSession& session, const char* folder) try {
  // A linked ID of 0 means that the database has no linked database, and nothing is set.
  if (linkedId_ == 0) {
    return;
  }
  // The link variables are set before the linked section is looked up, so the session has them
  // even when the catalogue does not hold that section and no related files are added.
  session.SetSpecialString(special_strings::kLinkVars, linkFields_);
  QmIniSection* linked = catalogue_.GetSectionByID(linkedId_, kDatabaseList);
  if (linked == nullptr) {
    return;
  }
  // The folder is put before the names only for a local database; otherwise, or when the folder is
  // null, the names are passed with an empty prefix.
  const QmString prefix = IsLocal() && folder != nullptr ? folder : "";
  const QmString cases(linked->GetString("Case1", ""));
  if (!cases.IsEmpty()) {
    session.AddFile(TVellFile::kRelated, LocationFileName(prefix, cases));
  }
  const QmString header(linked->GetString("CaseHeader", ""));
  if (!header.IsEmpty()) {
    session.AddFile(TVellFile::kRelatedHeader, LocationFileName(prefix, header));
  }
}
QM_TRAIL("SetRelatedFiles()", kClass)

std::vector<TObDatabase::TSpecialStringKey> TObDatabase::SpecialStringKeys(const TSession& session) {
  // SetSessionVariables fills the strings from this list and SpecialStringSource looks up their
  // origin in it, so a key changed here changes for both. These first five apply to every session
  // type, and a type without a case below gets nothing more.
  std::vector<TSpecialStringKey> keys = {{special_strings::kCitation, "Citation", false},
                                         {special_strings::kTumorBehaviorVar, "Behavar", false},
                                         {special_strings::kAgeSelectionVar, "AgeSelectVar", false},
                                         {special_strings::kSexSelectionVar, "SexSelectVar", false},
                                         {special_strings::kPublicCasesSelectionVar, "PublicSelectVar", false}};
  const auto add = [&keys](const auto& entries) {
    for (const SpecialKey& entry : entries) {
      keys.push_back({entry.index, entry.key, entry.required});
    }
  };
  switch (session.GetSessionType()) {
    case TSession::kRate:
      add(kRateKeys);
      break;
    case TSession::kSurvival:
      add(kSurvivalKeys);
      break;
    case TSession::kCaseListing:
      add(kCaseListingKeys);
      break;
    case TSession::kFrequency:
      add(kFrequencyKeys);
      break;
    case TSession::kMpSir:
      add(kMpSirKeys);
      // A database without a separate event date uses the begin date as the event date, so the
      // event strings are filled either way. In both cases the year is required and the month is
      // not.
      if (!GetSectionValue("EventDateName1").IsEmpty()) {
        keys.push_back({special_strings::kMpSirEventMonthVar, "EventDateMonthVar1", false});
        keys.push_back({special_strings::kMpSirEventYearVar, "EventDateYearVar1", true});
      } else {
        keys.push_back({special_strings::kMpSirEventMonthVar, "BeginDateMonthvar1", false});
        keys.push_back({special_strings::kMpSirEventYearVar, "BeginDateYearvar1", true});
      }
      add(kMpSirTailKeys);
      break;
    case TSession::kPrevalence:
      add(kPrevalenceKeys);
      break;
    default:
      break;
  }
  return keys;
}

// For prevalence the age variable is the override, which is why it is set apart from the key list.
// The other strings come from the section through GetDatabaseKey, which is told for each key
// whether it is required.
void TObDatabase::SetSessionVariables(TSession& session) try {
  if (session.GetSessionType() == TSession::kPrevalence) {
    session.SetParameter(prevalence_parameters::kMidYearPopulations,
                         section_.GetBool("MidYearPopulations", false) ? 1 : 0);
    session.SetSpecialString(special_strings::kAgeVar, ageOverride_);
  }
  for (const TSpecialStringKey& entry : SpecialStringKeys(session)) {
    session.SetSpecialString(entry.index, GetDatabaseKey(entry.key, entry.required));
    // An event dated by another year variable than the index record's lies on another record.
    if (session.GetSessionType() == TSession::kMpSir && entry.index == special_strings::kMpSirEventYearVar &&
        !GetSectionValue("EventDateName1").IsEmpty() &&
        GetSectionValue("EventDateYearVar1") != GetSectionValue("BeginDateYearvar1")) {
      session.SetParameter(mpsir_parameters::kEventOnIndexRecord, 1);
    }
  }
}
QM_TRAIL("SetSessionVariables()", kClass)

namespace {

// The key of a section of the database.ini of a location.
TObDatabase::TKeySource IniKey(TObDataLocation* location, QmIniSection& section, const std::string& key) {
  // A section without a name and a location without a file name get substitutes, so that no null
  // pointer reaches the result and the key can still be named to the user.
  const char* name = section.GetName();
  const char* file = location != nullptr ? location->GetDatabaseIni().GetFileName() : nullptr;
  return {name != nullptr ? name : "[]", file != nullptr ? file : kDatabaseIniName, key,
          section.GetString(key.c_str(), "")};
}

}  // namespace

std::string TObDatabase::KeyPlace() {
  return IniKey(location_, section_, "").Place();
}

// This must follow the same choices as the methods that set the strings, or it would name a key
// that did not supply the value. The expected-rate table is searched first, then the database's
// own keys; a string that neither fills gives an empty optional.
std::optional<TObDatabase::TKeySource> TObDatabase::SpecialStringSource(const TSession& session, int32_t index) try {
  const int32_t kind = session.GetSessionType();
  const auto own = [this](const char* key) { return IniKey(location_, section_, key); };
  // The prevalence age variable is held in the override rather than read from a key when the
  // session is set up, so the database's Agevar key is named as its origin.
  if (kind == TSession::kPrevalence && index == special_strings::kAgeVar) {
    return own("Agevar");
  }
  if (kind == TSession::kSurvival || kind == TSession::kPrevalence) {
    const auto tableId = static_cast<int32_t>(session.GetParameter(
        kind == TSession::kPrevalence ? prevalence_parameters::kRateTableId : survival_parameters::kRateTableId));
    QmIniSection* table = catalogue_.GetSectionByID(tableId, kExpectedRateList);
    // SetExpectedRateFiles fills no strings from a table that is missing, has no lines or names no
    // Sum1_1 file, so such a table is not named as a source either and the search goes on with the
    // database's keys.
    if (table != nullptr && table->GetNumLines() > 0 && !QmString(table->GetString("Sum1_1", "")).IsEmpty()) {
      for (const auto& [string, key] : ExpectedRateKeys(kind == TSession::kSurvival, *table)) {
        if (string == index) {
          // The location is that of the table, which can differ from the database's, so that the
          // right database.ini is named.
          return IniKey(catalogue_.GetLocationByID(tableId, kExpectedRateList), *table, key);
        }
      }
    }
  }
  for (const TSpecialStringKey& entry : SpecialStringKeys(session)) {
    if (entry.index == index) {
      return own(entry.key);
    }
  }
  return std::nullopt;
}
QM_TRAIL("SpecialStringSource()", kClass)

void TObDatabase::SetReferentRateFile(TSession& session) try {
  const auto tableId = static_cast<int32_t>(session.GetParameter(mpsir_parameters::kRateTableId));
  QmIniSection* table = catalogue_.GetSectionByID(tableId, kReferentRateList);
  const TObDataLocation* location = catalogue_.GetLocationByID(tableId, kReferentRateList);
  const QmString tableFile(table != nullptr ? table->GetString("Sum1_1", "") : "");
  // A missing table leaves tableFile empty, so this one test covers a missing table, a table
  // without a file and a missing location. Neither throw below may return, because the location is
  // used without a further test afterwards.
  if (location == nullptr || tableFile.IsEmpty()) {
    const char* folder = location_ != nullptr ? location_->GetPath().GetCString() : "";
    // The catalogue may know why a table was left out; that reason is more useful than saying that
    // the ID does not exist, so it is asked for first.
    const QmString reason = catalogue_.GetUnusableReason(tableId, kReferentRateList);
    if (!reason.IsEmpty()) {
      QmException::ThrowFormatted("Referent-rate table %d in the folder %s cannot be used: %s", kClass, tableId, folder,
                                  reason.GetCString());
    }
    QmException::ThrowFormatted("The folder %s holds no referent-rate table with the ID %d", kClass, folder, tableId);
  }
  bool elsewhere = false;
  // The call also sets elsewhere, so it has to come before the flag is tested.
  const std::string name = ReferentRateFileName(IsLocal(), location == location_, location->GetPath().GetCString(),
                                                tableFile.GetCString(), elsewhere);
  if (elsewhere) {
    locationFlags_ |= kReferentRatesElsewhere;
  }
  session.AddFile(TVellFile::kRate, name.c_str());
}
QM_TRAIL("SetReferentRateFile()", kClass)

std::string TObDatabase::ReferentRateFileName(bool databaseLocal, bool tableHere, const std::string& folder,
                                              const std::string& fileName, bool& elsewhere) {
  // A local database always gets the folder in front of the file name and never counts as
  // elsewhere. Otherwise, a table in the database's own location gives the bare file name, and a
  // table in another location gives folder and name and sets elsewhere, which the caller records
  // in locationFlags_.
  elsewhere = !databaseLocal && !tableHere;
  return !databaseLocal && tableHere ? fileName : LocationFileName(folder.c_str(), fileName.c_str()).GetCString();
}

// A file of a table in another data location is named with that location's folder; so is one of a folder location,
// and every file when this database lies in a folder.
void TObDatabase::SetExpectedRateFiles(TSession& session) try {
  // Prevalence and survival keep the table's ID in different parameters, so the session type
  // decides which one is read here and which one is named in an error.
  const bool prevalence = session.GetSessionType() == TSession::kPrevalence;
  const auto tableId = static_cast<int32_t>(
      session.GetParameter(prevalence ? prevalence_parameters::kRateTableId : survival_parameters::kRateTableId));
  QmIniSection* table = catalogue_.GetSectionByID(tableId, kExpectedRateList);
  const TObDataLocation* location = catalogue_.GetLocationByID(tableId, kExpectedRateList);
  if (table == nullptr || table->GetNumLines() == 0 || location == nullptr) {
    // A table the session reads its expected rates from must be there: the run would go on without them.
    const int32_t statistic = session.GetStatistic();
    // Prevalence needs a table as soon as its ID is not 0; survival needs one only for relative
    // survival and crude probability. In all other cases a missing table is accepted and the
    // session simply gets no rate files or strings.
    if (prevalence
            ? tableId != 0
            : statistic == statistic_codes::kRelativeSurvival || statistic == statistic_codes::kCrudeProbSurvival) {
      const QmString reason = catalogue_.GetUnusableReason(tableId, kExpectedRateList);
      RaiseParameter(
          kClass, session, prevalence ? prevalence_parameters::kRateTableId : survival_parameters::kRateTableId,
          reason.IsEmpty()
              ? std::string("the ID of an expected-rate table of the catalogue")
              : "the ID of an expected-rate table that can be used (" + std::string(reason.GetCString()) + ")");
    }
    return;
  }
  const QmString rateFile(table->GetString("Sum1_1", ""));
  // A table without a data file adds neither files nor special strings, just like a missing table
  // that is not needed.
  if (rateFile.IsEmpty()) {
    return;
  }
  const QmString header(table->GetString("Sum1Header", ""));
  const bool elsewhere = location != location_;
  const QmString prefix = location->IsLocal() || IsLocal() || elsewhere ? location->GetPath() : QmString();
  // The flag is raised only for a database that is not local and whose table lies in another
  // location; for a local database the folder is put in front without a flag.
  if (!IsLocal() && elsewhere) {
    locationFlags_ |= kExpectedRatesElsewhere;
  }
  session.AddFile(TVellFile::kRate, LocationFileName(prefix, rateFile));
  session.AddFile(TVellFile::kRateHeader, LocationFileName(prefix, header));
  // The fixed keys are set even when they are empty, which clears whatever the string held before.
  // From the first empty OtherVar on, the remaining strings are left untouched.
  for (const auto& [string, key] : ExpectedRateKeys(session.GetSessionType() == TSession::kSurvival, *table)) {
    const QmString value(table->GetString(key.c_str(), ""));
    // The Other Rate Var strings end at the first empty OtherVar key.
    if (value.IsEmpty() && key.starts_with("OtherVar")) {
      break;
    }
    session.SetSpecialString(string, value);
  }
}
QM_TRAIL("SetExpectedRateFiles()", kClass)

void TObDatabase::SetStdPopFiles(TSession& session, bool byAgeVariable) try {
  // The location must be chosen by the same rule as the section in GetStdMilSection, by age
  // variable or by StdmilID. Otherwise the file names of one table would be joined to the folder
  // of another.
  const TObDataLocation* location =
      byAgeVariable ? catalogue_.GetStdPopulationLocation(GetSectionValue("AgeVar"))
                    : catalogue_.GetLocationByID(section_.GetInt("StdmilID", 0), kStdPopulationList);
  QmIniSection* population = GetStdMilSection(byAgeVariable);
  // Both are needed: the location for the folder and the section for the file names. The throw
  // comes before either is used.
  if (location == nullptr || population == nullptr) {
    QmException::Throw("Initialization file has been corrupted/modified.", "");
  }
  const bool elsewhere = location != location_;
  const QmString prefix = location->IsLocal() || IsLocal() || elsewhere ? location->GetPath() : QmString();
  if (!IsLocal() && elsewhere) {
    locationFlags_ |= kStdPopElsewhere;
  }
  session.AddFile(TVellFile::kStdPop, LocationFileName(prefix, population->GetString("Sum1_1", "")));
  session.AddFile(TVellFile::kStdPopHeader, LocationFileName(prefix, population->GetString("Sum1Header", "")));
}
QM_TRAIL("SetStdPopFiles()", kClass)

std::optional<QmString> TObDatabase::AddStandardSubsets(TSession& session) {
  // The database's built-in selections are added in turn: cases, populations and standard
  // populations, each only if its key is filled. The result is the statement for the prevalence
  // survival cohort; it is empty for other session types and when there is neither a
  // PrevSurvivalSelect nor a cohort to build.
  const int32_t kind = session.GetSessionType();
  const QmString cases = GetSectionValue("CaseSelect");
  if (!cases.IsEmpty()) {
    session.AddSubset(cases, cases, TSubset::kStdPrimary);
    // Only frequency and rate sessions narrow the summary sets by the case selection: a set that
    // lacks one of its variables cannot apply the selection.
    if (kind == TSession::kFrequency || kind == TSession::kRate) {
      CheckSummaryFilesForStatement(cases, session);
    }
  }
  QmString populations = GetSectionValue(kind == TSession::kPrevalence ? "PopSelectPrevalence" : "PopSelect");
  if (!populations.IsEmpty()) {
    // Every field reference gets the main qualifier, so {Sex} becomes {main.Sex}.
    populations.Replace("{", "{main.", true);
    session.AddSubset(populations, populations, TSubset::kStdSecondary);
    SetGeogLevelForStatement(populations, session);
  }
  const QmString standard = GetSectionValue("StdMilSelect");
  if (!standard.IsEmpty()) {
    session.AddSubset(standard, standard, TSubset::kStdAge);
    SetGeogLevelForStatement(standard, session);
  }
  const QmString survival = GetSectionValue("PrevSurvivalSelect");
  const bool builtCohort = static_cast<int32_t>(session.GetParameter(prevalence_parameters::kSurvivalMethod)) == 1;
  if (kind != TSession::kPrevalence || (survival.IsEmpty() && !builtCohort)) {
    return std::nullopt;
  }
  QmString cohort = survival;
  // Method 1 builds the cohort from clauses; any other method uses PrevSurvivalSelect exactly as
  // it stands.
  if (builtCohort) {
    cohort.Clear();
    if (!survival.IsEmpty()) {
      // The parentheses keep the database's statement together as one term, so that an OR inside
      // it is not split by the clauses joined with "and" below.
      cohort << "(" << survival << ")";
    }
    for (int32_t index : special_strings::kOtherRateVars) {
      if (session.GetSpecialString(index)[0] != '\0') {
        QmString clause;
        cohort << "\r\nand " << session.GetSpecialSubset(index, clause, 2);
      }
    }
    struct TopCodes {
      int32_t specialString;
      int32_t codes;
    };
    // The numbers say how many of the highest codes of each variable are kept out of the cohort:
    // three for the age in years and two for the year.
    for (const TopCodes& variable :
         {TopCodes{special_strings::kAgeInYearsVar, 3}, TopCodes{special_strings::kYearVar, 2}}) {
      const QmString name = FirstTildeToken(session.GetSpecialString(variable.specialString));
      const auto* field = dynamic_cast<const CBFField*>(GetFieldByName(name, false, false));
      const std::shared_ptr<QmFormat> format = GetFormat(name);
      // Without the field's width the highest code cannot be worked out, and without a format its
      // values cannot be checked, so such a variable adds no clause.
      if (field == nullptr || format == nullptr) {
        continue;
      }
      // The highest code has every bit of the field set: 7 bits give 127, so for age the codes
      // 125, 126 and 127 are tried. The cap of 32 bits keeps the shift within 64 bits.
      const int64_t top = (int64_t{1} << std::min<uint32_t>(field->GetNumberOfBits(), 32)) - 1;
      QmString values;
      for (int64_t value = top - variable.codes + 1; value <= top; ++value) {
        // Codes that the format does not hold are left out. If it holds only 126 and 127, the
        // clause reads NOT {main.name}=126,127; if it holds none of them, no clause is added.
        if (FormatHoldsValue(*format, value)) {
          values << (values.IsEmpty() ? "" : ",") << QmString(std::to_string(value).c_str());
        }
      }
      if (!values.IsEmpty()) {
        cohort << "\r\nand NOT {main." << name << "}=" << values;
      }
    }
    // Without a PrevSurvivalSelect the first clause starts with its joining word. The line break,
    // "and" and the space are six characters, and they are removed so that the statement begins
    // with a condition.
    if (cohort.BeginsWith("\r\nand ")) {
      cohort.Remove(0, 6);
    }
  }
  return cohort;
}

void TObDatabase::SetGeogLevelForStatement(const char* statement, TSession& session) try {
  for (const QmString& name : StatementVariables(statement)) {
    SetGeogLevel(session, name);
  }
}
QM_TRAIL("SetGeogLevelForStatement()", kClass)

void TObDatabase::CheckSummaryFilesForStatement(const char* statement, TSession& session) try {
  // Each variable can only take marks away, so after the loop the sets still marked are those that
  // list every variable of the statement.
  for (const QmString& name : StatementVariables(statement)) {
    CheckSummaryFiles(&session, name);
  }
}
QM_TRAIL("CheckSummaryFilesForStatement()", kClass)

void TObDatabase::SetGeogLevel(TSession& session, const char* name) try {
  // The level only rises here. A county variable sets 2 at once, while a state or registry
  // variable sets 1 only if the level is still 0, so the order in which variables are checked does
  // not matter.
  if (IsListedUnderKey(name, "Countyvars", false)) {
    session.SetGeographicIndicator(2);
  } else if (session.GetGeographicIndicator() == 0 && IsListedUnderKey(name, "StateRegvars", false)) {
    session.SetGeographicIndicator(1);
  }
}
QM_TRAIL("SetGeogLevel()", kClass)

void TObDatabase::CheckSummaryFiles(TSession* session, const char* name) try {
  // With a name, the method unmarks the summary sets that do not list it; with null it starts
  // afresh. Named calls never mark a set again, so the null call has to come before the first
  // variable is checked.
  if (name != nullptr) {
    for (size_t n = 0; n < summaryMarks_.size(); ++n) {
      // The marks count from 0 and the keys from 1, so the first mark belongs to Sum1vars. A
      // linked field also passes when the link fields are listed there.
      if (!IsListedUnderKey(name, QmString("Sum") << static_cast<int32_t>(n + 1) << "vars", true)) {
        summaryMarks_[n] = false;
      }
    }
    const bool anyLeft = std::find(summaryMarks_.begin(), summaryMarks_.end(), true) != summaryMarks_.end();
    // Once no set can serve all the variables, the session is told not to use summary files. A
    // database without summary marks leaves the parameter as it is.
    if (session != nullptr && !summaryMarks_.empty() && !anyLeft) {
      session->SetParameter(session_parameters::kUseSummaryFiles, 0);
    }
    return;
  }
  // The first file of set 1 stands for all sets: without it every mark is cleared and summary
  // files are turned off, even if later sets have keys.
  const bool summaries = !GetSectionValue("Sum1_1").IsEmpty();
  summaryMarks_.assign(summaryMarks_.size(), summaries);
  if (session != nullptr) {
    session->SetParameter(session_parameters::kUseSummaryFiles, summaries ? 1 : 0);
  }
}
QM_TRAIL("CheckSummaryFiles()", kClass)
