// SurvStmtLine and SurvStmts: the statement lines of a survival run, in the order of its "Case Exclusion Counts"
// report. A line holds a selection statement (empty for the exclusions the record pass counts itself), the label the
// report shows, a count and a type:
//   1  the session's own selections (run through the linked file when there is one)
//   2  the standard selections
//   3  the exclusions against the expected-rate table
//   4  the exclusions counted by the survival calculation itself, numbered from 0 in list order
// For types 1 to 3 the count is the number of records left after the statement (each search narrows the previous
// one's result, so the counts are cumulative), for type 4 the number of cases excluded, both summed over the case
// files. The total is the number of cases read: the records left after the primary selection.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/core/qm_string.h"

class SurvStmtLine {
 public:
  static constexpr int32_t kUserSelection = 1;
  static constexpr int32_t kStandardSelection = 2;
  static constexpr int32_t kExpectedRateExclusion = 3;
  static constexpr int32_t kCalculationExclusion = 4;

  // Count and type 0, then the texts that are not null and the type.
  SurvStmtLine(const char* statement, const char* label, int32_t type);

  const char* GetStatement() const noexcept { return statement_.GetCString(); }
  const char* GetLabel() const noexcept { return label_.GetCString(); }
  int32_t GetCount() const noexcept { return count_; }
  int32_t GetType() const noexcept { return type_; }
  void IncrCount(int32_t n) noexcept { count_ += n; }
  void Clear() noexcept {
    count_ = 0;
    type_ = 0;
  }
  void SetStatement(const char* statement) { statement_ = statement; }
  void SetLabel(const char* label) { label_ = label; }
  void SetType(int32_t type) noexcept { type_ = type; }
  bool UsesLinkedFile() const noexcept { return type_ == kUserSelection; }

 private:
  QmString statement_;
  QmString label_;
  int32_t count_ = 0;
  int32_t type_ = 0;
};

class SurvStmts {
 public:
  // Empty; with a first line, that line appended.
  explicit SurvStmts(std::unique_ptr<SurvStmtLine> first = nullptr);

  void Init();
  // Inserts the line at the position (-1: appended). A null line raises "Null Statement Line".
  void AddLine(std::unique_ptr<SurvStmtLine> line, int16_t position);
  // A new line of the texts and type at the position (-1: appended); a null text raises "Null Statement Line".
  void AddStmt(const char* statement, const char* label, int32_t type, int16_t position);
  void RemoveStmt(int32_t index);

  int32_t GetNumLines() const noexcept { return static_cast<int32_t>(lines_.size()); }
  // The number of lines of the type.
  int32_t GetNumStmts(int32_t type) const noexcept;
  SurvStmtLine& GetStmtLine(int32_t index) const;
  int32_t GetTotal() const noexcept { return total_; }
  void AddToTotal(int32_t n) noexcept { total_ += n; }
  // Adds n to the line at the index.
  void IncrCount(int32_t index, int32_t n);
  // Adds n to exclusion k: the k-th line of type 4, counted from 0 after the lines of types 1 to 3.
  void IncrExclusion(int32_t k, int32_t n);

 private:
  int32_t total_ = 0;
  std::vector<std::unique_ptr<SurvStmtLine>> lines_;
};
