/*
 * Keeps an ordered list of statement lines, which it owns, and adds counts to them. Lines enter
 * through AddLine, which the constructor and AddStmt also use; removal and counting reach a line
 * through GetStmtLine and its bounds check. Exclusions are found by position behind the lines of
 * types 1 to 3, so those must be in place before any exclusion is counted.
 */
#include "engine/survival/surv_stmts.h"

#include <algorithm>

#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClassName = "SurvStmts";

}  // namespace

SurvStmtLine::SurvStmtLine(const char* statement, const char* label, int32_t type) {
  if (statement != nullptr) {
    statement_ = statement;
  }
  if (label != nullptr) {
    label_ = label;
  }
  type_ = type;
}

SurvStmts::SurvStmts(std::unique_ptr<SurvStmtLine> first) {
  Init();
  if (first != nullptr) {
    AddLine(std::move(first), -1);
  }
}

void SurvStmts::Init() {
  total_ = 0;
  lines_.clear();
}

void SurvStmts::AddLine(std::unique_ptr<SurvStmtLine> line, int16_t position) try {
  if (line == nullptr) {
    QmException::Throw("Null Statement Line", kClassName);
  }
  // A position past the end also appends: with 3 lines, 7 becomes 3.
  const auto at = position < 0 ? lines_.size() : std::min(static_cast<size_t>(position), lines_.size());
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}
QM_TRAIL("AddLine(SurvStmtLine *pLine, short nPosition)", kClassName)

void SurvStmts::AddStmt(const char* statement, const char* label, int32_t type, int16_t position) try {
  if (statement == nullptr || label == nullptr) {
    QmException::Throw("Null Statement Line", kClassName);
  }
  AddLine(std::make_unique<SurvStmtLine>(statement, label, type), position);
}
QM_TRAIL("AddStmt(const char *pStmt, const char *pLabel, long lType, short nPosition)", kClassName)

void SurvStmts::RemoveStmt(int32_t index) try {
  // Called only for its bounds check, which must come before the iterator arithmetic of the erase.
  GetStmtLine(index);
  lines_.erase(lines_.begin() + index);
}
QM_TRAIL("RemoveStmt(long lIndex)", kClassName)

int32_t SurvStmts::GetNumStmts(int32_t type) const noexcept {
  return static_cast<int32_t>(
      std::count_if(lines_.begin(), lines_.end(), [type](const auto& line) { return line->GetType() == type; }));
}

SurvStmtLine& SurvStmts::GetStmtLine(int32_t index) const try {
  if (index < 0 || index >= GetNumLines()) {
    QmException::ThrowFormatted("Array index %d out of bounds", kClassName, index);
  }
  return *lines_[static_cast<size_t>(index)];
}
QM_TRAIL("GetStmtLine(long lIndex)", kClassName)

void SurvStmts::IncrCount(int32_t index, int32_t n) try { GetStmtLine(index).IncrCount(n); }
QM_TRAIL("IncrCount(long lIndex, long n)", kClassName)

void SurvStmts::IncrExclusion(int32_t k, int32_t n) try {
  const int32_t first = GetNumStmts(SurvStmtLine::kUserSelection) + GetNumStmts(SurvStmtLine::kStandardSelection) +
                        GetNumStmts(SurvStmtLine::kExpectedRateExclusion);
  GetStmtLine(first + k).IncrCount(n);
}
QM_TRAIL("IncrCount(short nExclusion, long n)", kClassName)
