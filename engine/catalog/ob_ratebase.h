// TObRatebase: a referent-rate table opened for an MP-SIR session dialog. The table is a rate matrix exported into
// a case-listing table file together with the session that made it; beside it each user keeps a dictionary file of
// the event variables defined on top of the table's event variable. The base holds the table's session, that
// dictionary (as a format dictionary and as an ini document), the format of the table's event variable (its
// groupings, the database's event values they leave out, and a line "All Events (system added)"), and a sorted
// list of fields: the event variable and the user's event variables. The opened database owns at most one and
// reaches it through the narrow host interface below. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/catalog/ratebase_host.h"
#include "library/core/qm_string.h"
#include "library/io/qm_ini_section.h"

class QmField;
class QmFormat;
class QmFormatDict;
class QmIniFile;
class TSession;
class TSessionVar;
struct UserVarStruct;

class TObRatebase {
 public:
  static constexpr const char* kAllEventsLabel = "All Events (system added)";

  // Reads the table file into the session (through the installed rate-table reader; a failure without an exception
  // of the reader's, or a refusal of the session the table holds, raises "Unable to open rate file"), then opens the
  // dictionary file and builds the event format and the field list; anything failing after the table was read raises
  // "Unable to open rate file dictionary".
  TObRatebase(TRatebaseHost& database, const char* tableFile, const char* dictionaryFile, int32_t tableId);
  TObRatebase(const TObRatebase&) = delete;
  TObRatebase& operator=(const TObRatebase&) = delete;
  ~TObRatebase();

  // The dictionary's loaded format of that name (letter case ignored), or null.
  std::shared_ptr<QmFormat> GetFormat(const char* name);
  // The key's value in the dictionary's section "Variable Descriptions", empty when absent.
  QmString GetVariableDescription(const char* name);
  // The field of that name (letter case ignored); null when absent, or with required "Invalid Field Name".
  QmField* GetField(const char* name, bool required) const;
  // "Field number out of valid range" for n at or above the field count.
  QmField& GetFieldByNumber(uint16_t n) const;
  // A new field of that name inserted in name order (letter case ignored); null when anything fails.
  QmField* AddField(const char* name);
  // Deletes the first field of that name; nothing when absent.
  void RemoveField(const char* name);
  int16_t GetNumFields() const noexcept { return static_cast<int16_t>(fields_.size()); }

  bool IsEventVarMerged() const noexcept { return !mergedGroupTexts_.empty(); }
  // The converted statement of grouping n of a merged event variable, or null beyond the end.
  const char* GetMergedGroupText(uint16_t n) const;

  // Adds a user's event variable made from a session variable built on the table's event variable; false when it
  // does not fit the event variable or cannot be registered.
  bool AddVariable(const TSessionVar& variable);
  // Enters (writing it into the dictionary file when the definition asks for it) or withdraws a definition; false
  // when anything fails.
  bool RegisterVariable(const UserVarStruct& definition);
  bool RemoveVariable(const UserVarStruct& definition);

  const TSession& GetSession() const noexcept { return *session_; }
  QmFormatDict& GetDictionary() const noexcept { return *dictionary_; }
  QmIniSection& GetEventLinks() noexcept { return eventLinks_; }
  int32_t GetTableID() const noexcept { return tableId_; }
  const QmString& GetEventVarName() const noexcept { return eventVarName_; }
  const QmString& GetEventBaseName() const noexcept { return eventBaseName_; }
  int16_t GetBaseGroupingCount() const noexcept { return baseGroupingCount_; }
  int16_t GetValueLineCount() const noexcept { return valueLineCount_; }

 private:
  // Construction steps 2 to 10.
  void OpenDictionary(TRatebaseHost& database, const char* dictionaryFile);
  // The event format's lines for the database's event values that the base variable's groupings and the
  // exclusion mask leave out.
  void AddUncoveredValues(TRatebaseHost& database, QmFormat& eventFormat);
  QmField* AddFieldWithFlags(const char* name, uint32_t flags);

  std::unique_ptr<TSession> session_;
  std::unique_ptr<QmFormatDict> dictionary_;
  std::unique_ptr<QmIniFile> document_;
  std::vector<std::unique_ptr<QmField>> fields_;
  std::vector<QmString> mergedGroupTexts_;
  QmIniSection eventLinks_;
  int32_t tableId_ = 0;
  QmString eventVarName_;
  QmString eventBaseName_;
  int16_t baseGroupingCount_ = 0;
  int16_t valueLineCount_ = 0;
};
