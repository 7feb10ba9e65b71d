// TObDatabase: one database opened for a session dialog. It holds a copy of the database's section of database.ini,
// its data files (opened only to learn their fields), the format dictionaries that give every variable its value
// labels, the extra variables (user-defined, merged and calculated) that the dictionaries add to the fields, the
// variable categories, and an optional linked database whose data file is joined to the case records. GUI thread
// only, one object per session dialog.
//
// Its dictionaries are, in order: the format dictionary of each data file, the system-supplied format file when the
// database names one, and the user's format file, always last; each is also open as an ini document for its other
// sections. Variable numbers (16-bit) run over the fields of the data files, file after file, then over the extra
// variables in name order. Category number c (from 1) is named by index c - 1: the data files' category names,
// then eight built-in categories ("System-Supplied" ... "Calculated"), then the user's categories in byte order; B,
// the category base, is the number of the data files' names plus 8.
//
// The user's format file is the user's variables folder followed by the section's "UserFormat", a plain file name
// (a name with a folder part, or "." or "..", is refused: the user's variables then live in memory only). Opening
// never changes a format file: a definition whose name is not valid is skipped (GetSkippedVariables lists them).
// Every change of the user's file holds the file's lock (dictionary_file_lock.h) from its read to its write.
//
// The operations are spread over the sources by subject: ob_database.cpp (opening, variables, formats,
// categories), ob_database_keys.cpp (the section's keys and hiding fields), ob_database_user_vars.cpp (the format
// files and the user's variables), ob_database_session.cpp (setting a session up), ob_database_checks.cpp
// (checking a session's variables).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/ratebase_host.h"
#include "engine/catalog/user_var_struct.h"
#include "library/core/qm_string.h"
#include "library/core/qm_vector.h"
#include "library/formats/qm_format_lib.h"
#include "library/io/qm_ini_section.h"

class CBFFile;
class QmField;
class QmFile;
class QmIniFile;
class TObData;
class TObDataLocation;
class TObRatebase;
class TSession;
class TSessionVar;
class TVarCounter;
class TVELLDialogInterface;
class TWindow;

// The primary data type of a "PrimaryDataType" word: "Populations" 1, "StandardPops" 2, "ExpectedRates" 3,
// "Accounting" 4, any other 0 (Case).
int32_t PrimaryDataTypeCode(const char* text, bool ignoreCase);

// A value of a "UserFormat" key that may name the user's format file: a file name without any folder part, and
// neither "." nor "..".
bool IsPlainFileName(const char* name);
// The user's format file of a database's section: the user's variables folder followed by its "UserFormat"; empty
// when that is no plain file name.
QmString UserFormatFileOf(QmIniSection& section);

class TObDatabase : public QmFormatLib, public TRatebaseHost {
 public:
  // Location flags.
  static constexpr uint32_t kStdPopElsewhere = 8;
  static constexpr uint32_t kExpectedRatesElsewhere = 16;
  static constexpr uint32_t kReferentRatesElsewhere = 32;
  static constexpr const char* kAgeAtPrevalenceName = "Age at Prevalence Date (Calculated)";

  // Closed, for databases of the catalogue (which must outlive it).
  explicit TObDatabase(TObData& catalogue);
  TObDatabase(const TObDatabase&) = delete;
  TObDatabase& operator=(const TObDatabase&) = delete;
  ~TObDatabase() override;

  // Opening and closing (ob_database.cpp).
  // Opens the database of a catalogue section, joining the linked database linkedId (0: none); true when the data
  // files opened. A data file that cannot be opened gives false with what opened so far kept, and its reason.
  bool Open(QmIniSection& section, int32_t linkedId);
  // Why the last Open gave false: the message of the data or format file that could not be opened (empty when
  // none failed, as for a linked database that the catalogue does not describe).
  const QmString& GetOpenFailure() const noexcept { return openFailure_; }
  void Close();
  // Whether a database is open (its data files are).
  bool IsOpen() const noexcept { return !dataFiles_.empty(); }
  bool IsLocal() const;
  // Without a section: renumbers the own section's links (LinkDBID<j>, LinkFields<j>, LinkDBName<j>) and counts
  // them. With one: counts its links and gives the first one's ID (decimal), name and link fields.
  int16_t GetLinkedDatabases(QmIniSection* section, QmString& id, QmString& name, QmString& linkFields);
  // Replaces the referent-rate base; on failure it stays null and "ERROR:\n\n Unable to update ratebase
  // dictionary." is shown over the page. The dictionary file must lie directly in the user's variables folder.
  bool OpenRatebase(TWindow* page, const char* tableFile, const char* dictionaryFile, int32_t tableId);
  void CloseRatebase();
  TObRatebase* GetRatebase() const noexcept { return ratebase_.get(); }

  // Section values.
  QmString GetSectionValue(const char* key);
  // With required, an empty value raises "Could not find database key \"key\"".
  QmString GetDatabaseKey(const char* key, bool required) override;

  // Variables (ob_database.cpp).
  uint16_t GetNumDataFields() const noexcept;
  uint16_t GetNumVariables() const noexcept { return variableCount_; }
  QmField& GetFieldByNumber(uint16_t number) const;
  QmField* GetFieldByName(const char* name, bool extrasOnly, bool required) const;
  uint16_t GetFieldNumber(const char* name, bool extrasOnly, bool ownNumber) const;
  bool IsSystemField(uint16_t number) const;
  // For an extra variable the name of its base field; otherwise the name itself with keepName, else null. A buffer
  // given receives the result (empty for null).
  const char* GetOriginalFieldName(const char* name, QmString* buffer, bool keepName) const;
  bool IsFieldAvailable(const char* name) const;
  bool IsLinkedField(const char* name) const;
  bool IsCalculatedVar(const char* name) const;
  bool IsDiscrete(const char* name);

  // Formats and texts (ob_database.cpp).
  // The first dictionary that has a format of that name loaded (letter case ignored) gives it; null when none.
  std::shared_ptr<QmFormat> GetFormat(const char* name) override;
  std::shared_ptr<QmFormat> GetMergedFormat(const char* name);
  QmFormatDict& GetUserFormatDict() const;
  QmString GetVariableText(const char* name, bool messages, bool extrasOnly);
  QmString& GetCitation(QmString& text);
  uint16_t GetNumCategories(bool withUser) const noexcept;
  // "Category out of valid range" outside the categories; the text lives until the next call.
  const char* GetCategoryName(uint16_t index);
  // The name of the field's category, empty for a field without one (a category number of 0 or less); the text
  // lives until the next call.
  const char* GetFieldCategoryName(const QmField& field);

  // Key lists and special variables (ob_database_keys.cpp).
  bool IsListedUnderKey(const char* name, const char* key, bool linked);
  bool AreLinkFieldsListed(const char* key);
  bool IsAgeVar(const char* name, const char* extraName);
  bool IsPopVar(const char* name, const char* extraName);
  bool IsRateProblemVar(const char* name);
  bool IsRateWarningVar(const char* name, const char* extraName);
  bool IsRefRateProblemVar(const char* name);
  bool IsEventDateSeparate();
  // Whether the database names the standard variable of a kind (special_variable_kinds.h).
  bool HasSpecialVar(int32_t code, bool trends);
  QmIniSection* GetStdMilSection(bool byAgeVariable);

  // Hiding fields (ob_database_keys.cpp); each returns the variable count.
  uint16_t HideFieldsSaved(std::vector<bool>& saved, uint32_t mask, const char* keyList, bool extrasOnly);
  uint16_t HideFields(uint32_t mask, const char* keyList, bool extrasOnly);
  uint16_t ShowFields(uint32_t mask, const char* keyList, bool extrasOnly);
  uint16_t RestoreHiddenFields(const std::vector<bool>& saved, bool extrasOnly);

  // Format files and user variables (ob_database_user_vars.cpp).
  bool LoadUserFormatFile(const char* fileName, bool system);
  QmField* AddExtraVariable(const char* name, const char* baseName, bool system);
  void RemoveExtraVariable(const char* name);
  QmField* AddCalculatedVariable(const char* name);
  void AddRatebaseFields();
  QmField* AddAgeAtPrevalenceVariable();
  bool AddUserVariable(const UserVarStruct& definition);
  bool DeleteUserVariable(const UserVarStruct& definition);
  bool UnsaveUserVariable(const UserVarStruct& definition);
  bool UpdateUserVariable(TVELLDialogInterface* dialog, const UserVarStruct& definition);
  bool SetUserCategory(TVELLDialogInterface* dialog, const UserVarStruct& definition);
  // Replaces the user categories (kept in byte order, without repeats); an extra variable of a user category keeps
  // its category by name, and one whose category is gone returns to "User-Defined".
  void ReplaceUserCategories(std::vector<QmString> names);
  // Sets the "Categories" lines (variable name, category name; an empty category removes the line) of the user's
  // file, holding its lock from the read to the write; nothing is written for no lines.
  void WriteVariableCategories(const std::vector<std::pair<QmString, QmString>>& lines);
  // Fills format as "MergedVar~" name from the section [MergedVar=name] of the document (none: the user's file).
  QmFormat& BuildMergedFormat(QmFormat& format, const char* name, QmIniFile* document);
  // Replaces the section [MergedVar=name] of the document (none: of the user's file, which is then written).
  void SaveMergedFormat(const QmFormat& statements, QmIniFile* document);
  bool ValidateVariableName(const char* name, QmString& alert, bool checkExisting);
  bool VerifyUserFormat(const QmFormat* format, const char* baseName);
  bool FormatHasValue(const QmFormat& format, int32_t value) const;
  // The names of the definitions that opening skipped because their names are not valid.
  const std::vector<QmString>& GetSkippedVariables() const noexcept { return skippedVariables_; }

  // Session set-up (ob_database_session.cpp).
  void SetDataFiles(TSession& session, int32_t fileType);
  void SetRelatedFiles(TSession& session, const char* folder);
  void SetSessionVariables(TSession& session);
  // A special string SetSessionVariables sets from a key of the database's section; required: an empty value raises.
  struct TSpecialStringKey {
    int32_t index;
    const char* key;
    bool required;
  };
  // The keys SetSessionVariables reads for the session's kind, in its order.
  std::vector<TSpecialStringKey> SpecialStringKeys(const TSession& session);
  // Where in database.ini the store of the session takes a special string from: the section ("[Database 1]"; an
  // expected-rate table's in its own location), the file that holds it, the key and its value there.
  struct TKeySource {
    std::string section;
    std::string file;
    std::string key;
    std::string value;

    // "[Database 1] of /data/database.ini".
    std::string Place() const { return section + " of " + file; }
  };
  // The source of special string index for the session: a key of SetSessionVariables, the age variable ("Agevar")
  // of a prevalence session's age (special string 1), or a key of the session's expected-rate table that
  // SetExpectedRateFiles reads (its rate, age, year and other variables); none for any other.
  std::optional<TKeySource> SpecialStringSource(const TSession& session, int32_t index);
  // The place of a key of the database's section, as a refusal names it ("[Database 1] of /data/database.ini").
  std::string KeyPlace();
  void SetExpectedRateFiles(TSession& session);
  // The referent-rate table of an MP-SIR session (mpsir_parameters::kRateTableId) from the catalogue's referent-rate
  // list, named by ReferentRateFileName (a table sent to a server from elsewhere sets kReferentRatesElsewhere); an ID
  // the catalogue lacks raises "The folder F holds no referent-rate table with the ID N".
  void SetReferentRateFile(TSession& session);
  // The name a session gives the rate file fileName of a referent-rate table in the location of folder: named from
  // that folder, unless the database lies on a server location (databaseLocal false) that holds the table too
  // (tableHere), where it stays relative, for the server to read in its own folder; elsewhere is whether a server
  // database's session names a table of another location, which is sent to the server.
  static std::string ReferentRateFileName(bool databaseLocal, bool tableHere, const std::string& folder,
                                          const std::string& fileName, bool& elsewhere);
  void SetStdPopFiles(TSession& session, bool byAgeVariable);
  // The database's selection statements of the session kind; for a prevalence session with a survival selection
  // or a cohort built from its settings, the special cohort that is still to be converted (SetDatabaseSubsets in
  // engine/subset/session_database_setup.h converts and adds it).
  std::optional<QmString> AddStandardSubsets(TSession& session);
  void CheckSummaryFiles(TSession* session, const char* name);
  void CheckSummaryFilesForStatement(const char* statement, TSession& session);
  void SetGeogLevel(TSession& session, const char* name);
  void SetGeogLevelForStatement(const char* statement, TSession& session);

  // Checks of a session's variables (ob_database_checks.cpp); those that convert statements are in
  // engine/subset/merged_variable_checks.h.
  bool VerifyVariable(const TSessionVar& variable, TVarCounter* counter, const char* usage);
  bool CheckVariableUsable(const char* name);
  bool CheckMergedVarNegation(const TSessionVar& variable, bool& mixedNegation, bool& otherGroup, bool ageSeparately);

  // State.
  int32_t GetID() const noexcept { return id_; }
  int32_t GetLinkedID() const noexcept { return linkedId_; }
  const QmString& GetDisplayName() const noexcept { return displayName_; }
  TObDataLocation* GetDataLocation() const noexcept { return location_; }
  const QmString& GetLinkFieldText() const noexcept { return linkFields_; }
  // The key of the database's section that the linked database was joined by ("LinkDBID1", ...).
  const std::string& GetLinkKey() const noexcept { return linkKey_; }
  const QmString& GetAgeOverride() const noexcept { return ageOverride_; }
  void SetAgeOverride(const char* name) { ageOverride_ = name; }
  bool IsUserFileWritable() const noexcept { return userFileWritable_; }
  uint32_t GetLocationFlags() const noexcept { return locationFlags_; }
  // Before a run: the flags are set again while the session is rebuilt from its pages.
  void ClearLocationFlags() noexcept { locationFlags_ = 0; }
  void AddLocationFlags(uint32_t flags) noexcept { locationFlags_ |= flags; }
  const std::vector<bool>& GetSummaryMarks() const noexcept { return summaryMarks_; }
  int32_t GetNumDataFiles() const noexcept { return static_cast<int32_t>(dataFiles_.size()); }
  QmFile& GetDataFile(int32_t index) const;
  QmIniSection& GetSection() noexcept { return section_; }
  TObData& GetCatalogue() const noexcept { return catalogue_; }

 private:
  // Opening (ob_database.cpp).
  bool OpenDataFile(QmIniSection& section, const QmString& folder);
  // Adds a format file as a dictionary and as an ini document, keeping both lists parallel; createMissing makes an
  // empty file for a missing one.
  void AddFormatFile(const char* fileName, bool createMissing);
  // A dictionary and a document without a file: for a data file without a format file, and for the user's
  // variables when they can live in memory only.
  void AddDictionaryInMemory();
  bool JoinLinkedDatabase(int32_t linkedId);
  // The variable number of a field of the data files.
  bool FindDataField(const char* name, uint16_t& number) const;
  QmString LocationFolder() const;
  int32_t FindExtraVariable(const char* name) const;
  QmIniFile& UserDocument() const { return *formatDocuments_.back(); }

  // User variables (ob_database_user_vars.cpp).
  // The checks of one definition of a format file being loaded; true when it may become a variable.
  bool AcceptDefinition(const char* name, const QmString& links, QmIniFile& document);
  void SetCategory(QmField& field, const char* categoryName);
  void UnloadUserFormat(const char* name);
  void WriteDefinition(const UserVarStruct& definition, const QmString& links);
  void RemoveDefinitionLines(QmIniFile& document, const char* name, bool withCategories);
  // Whether the session of the dialog (when one is given) uses a variable of that name.
  static bool SessionUses(TVELLDialogInterface* dialog, const char* name);

  // Hiding (ob_database_keys.cpp): the variables a key list selects, by their names and by "Related".
  void MarkFields(std::vector<bool>* saved, uint32_t mask, const char* keyList, bool extrasOnly, bool show);

  TObData& catalogue_;
  std::vector<std::unique_ptr<QmIniFile>> formatDocuments_;
  std::vector<std::unique_ptr<CBFFile>> dataFiles_;
  std::vector<std::unique_ptr<QmField>> extraVariables_;
  std::vector<bool> systemFlags_;
  std::vector<QmString> userCategories_;
  std::vector<std::unique_ptr<QmIniFile>> decodedHeaders_;
  std::vector<bool> summaryMarks_;
  QmIniSection section_;
  std::unique_ptr<TObRatebase> ratebase_;
  QmString displayName_;
  QmString openFailure_;
  TObDataLocation* location_ = nullptr;
  int32_t id_ = 0;
  int32_t linkedId_ = 0;
  QmString linkFields_;
  std::string linkKey_ = "LinkDBID1";
  uint16_t variableCount_ = 0;
  uint16_t categoryBase_ = 0;
  QmString ageOverride_;
  bool userFileWritable_ = false;
  QmString categoryName_;
  uint32_t locationFlags_ = 0;
  std::vector<QmString> skippedVariables_;
};
