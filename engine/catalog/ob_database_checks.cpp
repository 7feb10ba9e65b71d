// A session's own definitions of its user-defined variables checked against the opened database: a regrouping may
// only group values of the field it regroups, and names must follow the naming rules; the problems go to the
// session's variable counter. The checks that convert a merged variable's statements are in
// engine/subset/merged_variable_checks.h.
#include <cstring>
#include <optional>

#include "engine/catalog/format_values.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/var_counter.h"
#include "engine/session/session_var.h"
#include "library/files/qm_field.h"
#include "library/search/qm_search_statement.h"

namespace {

constexpr const char* kClass = "TObDatabase";

}  // namespace

// Each grouping's name must pass the long naming rule and each of its values must be a value of the base format;
// the first value missing is reported as "<value> not found".
bool TObDatabase::VerifyVariable(const TSessionVar& variable, TVarCounter* counter, const char* usage) try {
  const char* base = variable.GetBaseName();
  auto reject = [&](const char* problem, QmIniSection* lines) {
    if (counter != nullptr) {
      counter->AddVariableInfo(variable.GetName(), base, usage, problem, lines, true);
    }
    return false;
  };
  const std::shared_ptr<QmFormat> baseFormat = GetFormat(base);
  if (baseFormat == nullptr) {
    return reject("base variable not found", nullptr);
  }
  if (!IsFieldAvailable(base)) {
    return reject("base field not found", nullptr);
  }
  if (variable.GetOrigin() == TSessionVar::kCalculatedAge && GetSectionValue("Agevar") != base) {
    return reject("based on wrong age variable", nullptr);
  }
  QmIniSection problems;
  for (int32_t k = 0; k < variable.GetNumFormats(); ++k) {
    const TVariableFormat& grouping = *variable.GetFormat(k);
    if (!IsValidVariableName(grouping.GetLabel(), true)) {
      problems.AddLine(grouping.GetLabel(), "grouping name invalid");
      continue;
    }
    const std::optional<int64_t> missing =
        FirstValueNotHeld(*baseFormat, QmFormatLine(grouping.GetValue(), grouping.GetLabel(), 'I'));
    if (missing.has_value()) {
      problems.AddLine(grouping.GetLabel(), std::to_string(*missing).append(" not found").c_str());
    }
  }
  if (problems.GetNumLines() > 0) {
    return reject("invalid value(s)", &problems);
  }
  return true;
}
QM_TRAIL("VerifyVariable()", kClass)

bool TObDatabase::CheckVariableUsable(const char* name) try {
  if (!IsFieldAvailable(name)) {
    return false;
  }
  if (FindExtraVariable(name) >= 0 && GetFieldByName(name, false, false) == GetFieldByName(name, true, false) &&
      GetFormat(name) == nullptr) {
    RemoveExtraVariable(name);
    return false;
  }
  return true;
}
QM_TRAIL("CheckVariableUsable()", kClass)

// The variables of a merged variable's converted statements are of three kinds: the age variable (a kind of its
// own only when ages are adjusted separately, else counted with the population variables), population variables
// and case variables. A grouping with a negation whose lines mix two kinds sets mixedNegation, wherever in the
// grouping the negation stands; with an "other" group, a negation anywhere in a variable that mixes two kinds sets
// otherGroup.
bool TObDatabase::CheckMergedVarNegation(const TSessionVar& variable, bool& mixedNegation, bool& otherGroup,
                                         bool ageSeparately) try {
  mixedNegation = false;
  otherGroup = false;
  if (variable.GetOrigin() != TSessionVar::kMerged) {
    return false;
  }
  enum Kind : uint32_t { kAge = 1, kPopulation = 2, kCase = 4 };
  auto kindCount = [](uint32_t kinds) {
    return (kinds & kAge) + ((kinds & kPopulation) >> 1) + ((kinds & kCase) >> 2);
  };
  uint32_t allKinds = 0;
  bool negated = false;
  for (int32_t k = 0; k < variable.GetNumFormats(); ++k) {
    QmSearchStatement statement(variable.GetFormat(k)->GetRawLabel());
    uint32_t groupKinds = 0;
    bool groupNegated = false;
    for (int32_t i = 0; i < statement.GetNumLines(); ++i) {
      QmSearchLine& line = statement.GetLine(i);
      QmString text(line.GetSearchLine());
      text.ToUpper();
      groupNegated = groupNegated || std::strcmp(line.GetOperator(), "!=") == 0 || text.Find("NOT") >= 0;
      const char* field = line.GetFieldName();
      groupKinds |= IsAgeVar(field, nullptr)   ? (ageSeparately ? kAge : kPopulation)
                    : IsPopVar(field, nullptr) ? kPopulation
                                               : kCase;
    }
    mixedNegation = mixedNegation || (groupNegated && kindCount(groupKinds) >= 2);
    negated = negated || groupNegated;
    allKinds |= groupKinds;
  }
  otherGroup = variable.GetAddOther() && negated && kindCount(allKinds) >= 2;
  return mixedNegation || otherGroup;
}
QM_TRAIL("CheckMergedVarNegation()", kClass)
