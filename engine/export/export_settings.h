// TExportSettings: the options of one text export of a result: field delimiter, missing-value character, quoting,
// removal of thousands separators and of flag characters, line ends, how variables are written, whether field names
// come first, whether matrix columns are kept, and whether the data file is gzip-compressed. A result window makes
// one when the user exports (it starts from the user's stored defaults, the ten "Exp" preferences), the export
// dialog edits it, and the exporters read it.
#pragma once

#include <cstdint>

class TExportSettings {
 public:
  // Delimiter codes.
  static constexpr int32_t kTab = 0;
  static constexpr int32_t kSpace = 1;
  static constexpr int32_t kComma = 2;
  static constexpr int32_t kSemicolon = 3;
  // Missing-character codes: kPeriod, any other value a blank.
  static constexpr int32_t kPeriod = 1;
  // Variable formats.
  static constexpr int32_t kNumeric = 0;
  static constexpr int32_t kQuotedLabels = 1;
  static constexpr int32_t kLabels = 2;

  // Init: the stored defaults.
  TExportSettings();

  void Init();
  // Reads the ten stored values "ExpDelimiter", "ExpSaveAsGZip", "ExpMissing", "ExpUseQuotes", "ExpRemoveFlags",
  // "ExpRemoveSeparators", "ExpUnixFile", "ExpVariableFormat", "ExpFieldNames", "ExpColumnVars" (in this order); a
  // missing value gives 0 or false.
  void LoadFromRegistry();
  // Stores the ten values in the same order.
  void SetRegistry() const;
  // Sets the member that the stored value of that name holds (exact spelling; a flag is set when value is not 0);
  // false for a name that is none of the ten.
  bool SetByValueName(const char* name, int32_t value);

  int32_t GetDelimiter() const noexcept { return delimiter_; }
  // The delimiter as text in buffer (2 bytes): 1 a blank, 2 ",", 3 ";", any other value a tab. Returns buffer.
  char* GetDelimiter(char* buffer) const;
  // "\n" for UNIX line ends, else "\r\n", in buffer (3 bytes). Returns buffer.
  char* GetEndLine(char* buffer) const;
  int32_t GetMissing() const noexcept { return missing_; }
  // "." for code 1, else a blank, in buffer (2 bytes). Returns buffer.
  char* GetMissing(char* buffer) const;
  int32_t GetVariableFormat() const noexcept { return variableFormat_; }
  bool IsNumericFormat() const noexcept { return variableFormat_ == kNumeric; }
  bool IsQuotedLabelFormat() const noexcept { return variableFormat_ == kQuotedLabels; }

  bool GetColumnVars() const noexcept { return columnVars_; }
  bool GetFieldNames() const noexcept { return fieldNames_; }
  bool GetUseQuotes() const noexcept { return useQuotes_; }
  bool GetRemoveFlags() const noexcept { return removeFlags_; }
  bool GetRemoveSeparators() const noexcept { return removeSeparators_; }
  bool GetSaveAsGZip() const noexcept { return saveAsGZip_; }
  bool GetUnixFile() const noexcept { return unixFile_; }

  void SetDelimiter(int32_t delimiter) noexcept { delimiter_ = delimiter; }
  void SetMissing(int32_t missing) noexcept { missing_ = missing; }
  void SetVariableFormat(int32_t format) noexcept { variableFormat_ = format; }
  void SetColumnVars(bool on) noexcept { columnVars_ = on; }
  void SetFieldNames(bool on) noexcept { fieldNames_ = on; }
  void SetUseQuotes(bool on) noexcept { useQuotes_ = on; }
  void SetRemoveFlags(bool on) noexcept { removeFlags_ = on; }
  void SetRemoveSeparators(bool on) noexcept { removeSeparators_ = on; }
  void SetSaveAsGZip(bool on) noexcept { saveAsGZip_ = on; }
  void SetUnixFile(bool on) noexcept { unixFile_ = on; }

 private:
  // Calls visit(name, member) for each stored value in the order above; member is an int32_t& or a bool&.
  template <class Self, class Visitor>
  static void VisitStoredValues(Self& self, Visitor&& visit);

  int32_t delimiter_ = kTab;
  bool saveAsGZip_ = false;
  int32_t missing_ = 0;
  bool useQuotes_ = false;
  bool removeSeparators_ = false;
  bool removeFlags_ = false;
  bool unixFile_ = false;
  int32_t variableFormat_ = kNumeric;
  bool fieldNames_ = false;
  bool columnVars_ = false;
};
