// TSession: one statistic request. It names the database, the data files, the variables that form the rows, columns
// and pages of the result, the selection statements, 70 numbered parameters holding every option of the six session
// kinds (session_parameters::kStatistic is the statistic code, from which the kind follows), 63 named special strings,
// the title lines, and for an MP-SIR session a nested referent-rate session. It is copied by value and owns everything
// it holds.
//
// The binary record (session_record.cpp) is written at version 124 and read from 113 to 124:
//   "ZSess" and a zero byte; the version (16-bit); 70 parameters as doubles (versions before 122: parameters 0-9 and
//   20-49); database and rate table (counted texts); the files; the standard population file name (before 118); the
//   subsets; the variables; the special strings followed by the packed user descriptions; the title lines; interval,
//   matrix interval and standard year; for an MP-SIR session whose kRateTableId is not 0, the nested session's whole
//   record. Lists are a 16-bit count and their entries. A survival record before version 124 whose confidence level
//   is 0 reads with survival_parameters::kDefaultConfidenceLevel.
// A user description travels as a special string after the 63: the variable's position as three digits, then the
// text; session_parameters::kPackedDescriptions of the record counts them (it is 0 in memory).
//
// The text form (session_text.cpp) is an ini document written at version 124 and read at 123 and 124, with the
// sections "Session" (version, kind name, title lines, the texts), "Files", "Subset"n, "Var"n, "SpecialStrings"
// (one line "name~index" per special string that is not empty) and "Flags" (the parameters that have a key for the
// session's kind). A nested referent-rate session follows in "Rate Session", "Rate Files", "RateSubset"n,
// "RateVar"n, "RateStrings" and "RateFlags".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/subset.h"
#include "engine/session/vell_file.h"

class QmIniFile;
class QmIniSection;
class QmInputStreamInterface;
class QmOutputStreamInterface;
class QmString;

class TSession {
 public:
  // The session's own exceptions: empty objects, caught by class.
  class xInvalidFile {};
  class xWrongVersion {};
  class xOutOfRange {};
  // Raised by the openers of session files for a name that does not exist.
  class xFileNotFound {};

  // Session kinds, derived from the statistic code.
  enum Kind : int32_t {
    kRate = 0,
    kSurvival = 1,
    kCaseListing = 2,
    kFrequency = 3,
    kMpSir = 4,
    kPrevalence = 5,
  };

  static constexpr int32_t kNumParameters = 70;
  // Statistic codes (session_parameters::kStatistic) are 0 to kNumStatistics - 1.
  static constexpr int32_t kNumStatistics = 15;
  static constexpr int32_t kNumSpecialStrings = 63;
  static constexpr int16_t kCurrentVersion = 124;
  static constexpr int16_t kOldestVersion = 113;

  // Version 124, every parameter 0 but kStatistic, kUseSummaryFiles (1) and a survival session's confidence level
  // (survival_parameters::kDefaultConfidenceLevel), 63 empty special strings, empty texts and lists, no nested
  // session.
  explicit TSession(int32_t statistic = 0);
  TSession(const TSession& other);
  TSession(TSession&& other) noexcept;
  TSession& operator=(const TSession& other);
  ~TSession();

  // Keeps the statistic, empties everything and initialises again, leaving kUseSummaryFiles at 0.
  void Clear();

  // Outside 0 to 69 the getter gives 0 and the setter does nothing.
  double GetParameter(int32_t index) const noexcept;
  void SetParameter(int32_t index, double value) noexcept;
  // Integer views of parameters truncate toward zero (NaN gives 0, a value beyond 32 bits the nearest bound).
  int32_t IntParameter(int32_t index) const noexcept;
  // Refuses what no session dialog stores, as the library's exception naming the value by the text form's section
  // and key ("Invalid File - "<key>" in section [<section>] is not <rule>: "<value>""): a parameter of the kind's
  // keys that its key's rule does not allow (session_text::Allows: a whole number, within the key's range); a file,
  // subset or variable code outside its list; a selection statement that does not parse; a grouping value that is
  // no list of whole numbers and ranges; the variables of a dimension other than Not Applicable not numbered 0, 1,
  // 2 ... by their levels; a calculated variable whose name is none of those the kind's calculation makes; a special
  // string that names a variable of the session (session_text::SpecialStringRules) but none there; the same in the
  // nested session. Both forms refuse such a session when they read or write it.
  void CheckValues() const;
  // What a session opened for a run holds beyond what a session being edited may hold: the choices the run of its
  // statistic needs, where 0 stands for nothing chosen (a date's month and year, a confidence level, a standard
  // population, session_text::Choice), and special and summary intervals a run can read. run-session refuses a
  // session file that fails it when it reads it (the program opens such a session, whose dialog makes the choices).
  void CheckChosenValues() const;
  // CheckValues and CheckChosenValues, then what a calculation needs beyond those: groupings for every
  // variable on the table's rows, columns and pages, the session's variables that the kind's special strings must
  // name, a decimal place at least where rates and proportions are rounded, data files named from the root folder
  // (never read from the working folder). A calculation refuses a session that fails it before it starts.
  void CheckForCalculation() const;
  // The data files (of the type; 0: all) named from the root folder, as the dialogs name a local database's files; a
  // path that is not raises the text form's sentence naming its key of [Files].
  void CheckFilesFromRoot(int32_t type = 0) const;
  int32_t GetStatistic() const noexcept { return IntParameter(session_parameters::kStatistic); }
  void SetStatistic(int32_t statistic) noexcept { SetParameter(session_parameters::kStatistic, statistic); }
  int32_t GetPrimaryDataType() const noexcept { return IntParameter(session_parameters::kPrimaryDataType); }
  void SetPrimaryDataType(int32_t type) noexcept { SetParameter(session_parameters::kPrimaryDataType, type); }
  int32_t GetFileLinkType() const noexcept { return IntParameter(session_parameters::kFileLinkType); }
  void SetFileLinkType(int32_t type) noexcept { SetParameter(session_parameters::kFileLinkType, type); }
  // kGeographicIndicator of rate, frequency, case-listing and prevalence sessions; 0 (and no effect) otherwise.
  int32_t GetGeographicIndicator() const noexcept;
  void SetGeographicIndicator(int32_t indicator) noexcept;
  int32_t GetSessionType() const noexcept;
  // Sets name to the kind's name ("Rate", "Survival", ...) and returns it.
  QmString& GetSessionTypeName(QmString& name) const;
  int16_t GetVersion() const noexcept { return version_; }
  void SetVersion(int16_t version) noexcept { version_ = version; }

  const char* GetDatabase() const noexcept { return database_.c_str(); }
  void SetDatabase(const char* text) { database_ = Text(text); }
  const char* GetRateTable() const noexcept { return rateTable_.c_str(); }
  void SetRateTable(const char* text) { rateTable_ = Text(text); }
  const char* GetInterval() const noexcept { return interval_.c_str(); }
  void SetInterval(const char* text) { interval_ = Text(text); }
  const char* GetMatrixInterval() const noexcept { return matrixInterval_.c_str(); }
  void SetMatrixInterval(const char* text) { matrixInterval_ = Text(text); }
  const char* GetStandardYear() const noexcept { return standardYear_.c_str(); }
  void SetStandardYear(const char* text) { standardYear_ = Text(text); }

  // Files. Type 0 (TVellFile::kAny) means any type.
  bool AddFile(int32_t type, const char* path);
  bool AddFile(const TVellFile& file);
  int32_t GetNumFiles(int32_t type) const noexcept;
  // With type 0 the file at that position (outside the list: QmArrayBoundException); else the index-th file of that
  // type, or null.
  TVellFile* GetFile(int32_t type, int32_t index) const;
  const char* GetFileName(int32_t type, int32_t index) const;
  // No such file: xInvalidFile.
  void SetFileName(int32_t type, int32_t index, const char* path);
  void RemoveAllFiles() noexcept { files_.clear(); }

  // Subsets, likewise.
  bool AddSubset(const char* statement, const char* display, int32_t type);
  bool AddSubset(const TSubset& subset);
  int32_t GetNumSubsets(int32_t type) const noexcept;
  TSubset* GetSubset(int32_t type, int32_t index) const;
  // Inserts a copy before the subset at the index among all subsets; false when it could not be made.
  bool InsertSubset(int32_t index, const TSubset& subset);
  // Removes the subset at the index among all subsets; the others keep their objects, in their order.
  void RemoveSubset(int32_t index);
  void RemoveAllSubsets() noexcept { subsets_.clear(); }

  // Inserts a copy whose level counts the variables already in its dimension: in Rate and Frequency sessions before
  // the first variable of a greater Type; in a Prevalence session a Prevalence Display Time variable before the first
  // Column variable; else at the end.
  void AddVariable(const TSessionVar& variable);
  // Adds a copy whose level counts the variables already in its dimension after every variable of the session.
  void AppendVariable(const TSessionVar& variable);
  int32_t GetNumVariables() const noexcept { return static_cast<int32_t>(variables_.size()); }
  const std::vector<std::unique_ptr<TSessionVar>>& GetVariables() const noexcept { return variables_; }
  int32_t GetNumVariablesInDimension(int32_t dimension) const noexcept;
  // The first variable whose Name equals name (letter case counts), or null.
  TSessionVar* GetVariable(const char* name) const noexcept;
  TSessionVar* GetVariableAt(int32_t dimension, int16_t level) const noexcept;
  // The first variable of the special type (TSessionVar::kMpSirEvent, ...), or null.
  TSessionVar* GetVariableOfType(int32_t type) const noexcept;
  // A position outside the list: xOutOfRange.
  void RemoveVariable(int32_t index);
  // Removes the variable and moves the later ones of its dimension up a level, so that the levels of the dimension
  // stay 0, 1, 2, ... as the pages store them.
  void RemoveVariableFromItsDimension(int32_t index);
  void RemoveAllVariables() noexcept { variables_.clear(); }

  // Outside the list the getter gives an empty text and the setter raises QmArrayBoundException.
  const char* GetSpecialString(int32_t index) const noexcept;
  void SetSpecialString(int32_t index, const char* text);
  int32_t GetNumSpecialStrings() const noexcept { return static_cast<int32_t>(specialStrings_.size()); }
  void AddTitleLine(const char* text) { titleLines_.push_back(Text(text)); }
  int32_t GetNumTitleLines() const noexcept { return static_cast<int32_t>(titleLines_.size()); }
  const char* GetTitleLine(int32_t index) const noexcept;
  void RemoveAllTitleLines() noexcept { titleLines_.clear(); }

  // Selection clauses and table sizes (session_selection.cpp); they only read the session.
  // The "~"-separated names of special string index (link fields, person-ID fields), empty ones dropped.
  std::vector<std::string> GetSpecialStringNames(int32_t index) const;
  // Special string index cut at its first "~" when that lies after the first character; out holds the text.
  const char* GetSpecialVariable(int32_t index, QmString& out) const;
  // The exclusion clause "{main.<variable>}=<value>" of a special string "variable~value~value...": valuePosition
  // counts the "~"-separated parts from 1 for the variable (2 takes the first value). Too few parts raise "Invalid
  // Exclusion Statement Found", an empty variable "No Variable in Exclusion Statement", an empty value "No Value in
  // Exclusion Statement" (class text "Special Variable #" and the index).
  const char* GetSpecialSubset(int32_t index, QmString& out, int32_t valuePosition) const;
  // The statement of the first subset of the type with the geographic, malignant, age, sex and limited-use clauses
  // that the session's kind and parameters call for; the rate calculation sets the population flag for the primary
  // statement of its population files.
  const char* GetSelectionStatement(int32_t subsetType, QmString& out, bool populationFlag) const;
  // 1 when the session's result is a case listing, else 0.
  int32_t IsCaseListing() const noexcept;
  // The number of cells of the result along a dimension.
  double GetDimensionSize(int32_t dimension) const;

  // With a session: a copy of it becomes the nested session (made when there is none); with null: none.
  void SetRateSession(const TSession* other);
  TSession* GetRateSession() const noexcept { return rateSession_.get(); }

  // The binary record. Read replaces the session (wholly or not at all): a wrong signature throws xInvalidFile and
  // a version outside 113-124 xWrongVersion, both before anything changes; a damaged record raises a QmException.
  // Write refuses, before writing anything, what the record cannot hold.
  void Read(QmInputStreamInterface& stream);
  // A record that a file of another kind holds behind its own signature (a matrix file, a case-listing table file):
  // read as Read reads it, but a record without the session signature is a damaged one (a QmException), as the
  // file's own signature has told what the bytes are. A nested record without it is always a damaged one.
  void ReadEmbedded(QmInputStreamInterface& stream);
  void Write(QmOutputStreamInterface& stream) const;
  // Writes the record as the whole new content of the file (the old content stays when anything fails), or raises
  // why not: the writer's refusal of a value (the session readers' sentence naming section, key and value) or the
  // file's failure.
  void SaveRecord(const char* fileName) const;
  // SaveRecord; false on any failure.
  bool WriteFile(const char* fileName) const;

  // The text form. WriteText writes the session into the document's sections (the nested session's with rate), and
  // for an MP-SIR session with a referent-rate session the nested session after it. ReadText replaces the session
  // by the document's sections, wholly or not at all; a version other than 123 or 124, a kind name that is none of
  // the six, a value not of its form or one its rule refuses, a count of lines the Session section states that the
  // document does not hold, each raises "Invalid File - ..." naming section, key and value (a missing section reads
  // as missing keys of its name). Parameters without a key for the kind read keep their values.
  void WriteText(QmIniFile& document, bool rate) const;
  void ReadText(QmIniFile& document, bool rate);
  // Writes the text form as the whole new content of the file (the old content stays when anything fails); true,
  // or the library's exception.
  bool ExportAsText(const char* fileName) const;
  // Reads the text form from the file; false, with the session as it was, when the file cannot be read as one.
  bool ImportFromText(const char* fileName);

 private:
  static std::string Text(const char* text) { return text != nullptr ? text : ""; }
  // The name of a session kind ("Rate", "Survival", ...).
  static const char* KindName(int32_t kind) noexcept;
  void Initialise(int32_t statistic);
  void Copy(const TSession& other);
  void Swap(TSession& other) noexcept;
  // A copy to read into: the nested session is copied too, whatever the kind.
  TSession WorkingCopy() const;
  // Inserts a copy of the variable before position, its level the number of variables already in its dimension.
  void InsertVariable(std::vector<std::unique_ptr<TSessionVar>>::const_iterator position, const TSessionVar& variable);

  // The record (session_record.cpp).
  void ReadRecord(QmInputStreamInterface& stream, int32_t depth);
  void ReadSubsets(QmInputStreamInterface& stream);
  void UnpackUserDescriptions();
  void CheckRecord(int32_t depth) const;
  void WriteRecord(QmOutputStreamInterface& stream) const;
  std::vector<std::string> PackedUserDescriptions() const;
  bool HasNestedRecord() const noexcept;
  // Whether a record with packedCount packed descriptions is read with its packed strings from index 62 on.
  bool PacksFromString62(int32_t stringCount, int32_t packedCount) const;

  // The checks of CheckValues (session_checks.cpp), naming the referent-rate session's sections with rate.
  void CheckValues(bool rate) const;

  // The text form (session_text.cpp).
  void ReadTextSections(QmIniFile& document, bool rate);
  void ReadSpecialStrings(QmIniSection& section);
  void ReadFlags(QmIniSection& section);
  void WriteFlags(QmIniSection& section) const;

  int16_t version_ = kCurrentVersion;
  std::array<double, kNumParameters> parameters_{};
  std::string database_;
  std::vector<std::unique_ptr<TVellFile>> files_;
  std::vector<std::unique_ptr<TSubset>> subsets_;
  std::vector<std::unique_ptr<TSessionVar>> variables_;
  std::vector<std::string> specialStrings_;
  std::vector<std::string> titleLines_;
  std::string standardYear_;
  std::string rateTable_;
  std::string interval_;
  std::string matrixInterval_;
  std::unique_ptr<TSession> rateSession_;
};
