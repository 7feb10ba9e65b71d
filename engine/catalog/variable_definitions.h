// How long the variable definitions of a session's printout would be: before a session or a result is printed, the
// program estimates the lines the definitions of its user-defined variables would take and asks the user whether
// to print them when that is large (BuildVariableDefinitions of the shell asks).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

class TSession;
class TSessionVar;
class TVariableFormat;

struct TVariableDefinitionEstimate {
  // The definition lines (L) and the variables on an axis of the table (V).
  int32_t lines = 0;
  int32_t variables = 0;

  // The printout gets long: L + V above 300 with L above 150.
  bool IsLong() const noexcept { return lines + variables > kLongLines && lines > kLongLines / 2; }
  static constexpr int32_t kLongLines = 300;
};

// Counts the session's variables and the definition lines of the user-defined ones that a printout lists
// (printUserVarDefs: the preference "PrintUserVarDefs"; off counts no definition):
//   - every variable on an axis (dimension other than 3) counts into V;
//   - a user-defined variable (name unlike its base name) of an origin other than base is defined, except trend
//     variables, population variables without an axis, and by session kind: survival cause-of-death and sort
//     variables; rate calculated variables and the variable of special string 47; prevalence calculated variables
//     and "Age at Prevalence Date (Calculated)"; in MP-SIR only the event variable that the referent-rate session
//     defines otherwise, and variables on the axes of the table kind that mpsir_parameters::kOutputTableType chooses,
//     each named once without its "Index Record." or "First Event." prefix;
//   - a defined variable takes two lines (three for a user variable of a session of version 114 or older), and the
//     first time its name is met one line per grouping (the first only in old sessions): a merged grouping one per
//     "~"-separated piece and one per further 140 characters of a long piece; a grouping of an unconverted
//     variable one per 140 characters of its values written as the base variable's group labels.
TVariableDefinitionEstimate EstimateVariableDefinitions(const TSession& session, bool printUserVarDefs);

// Which user-defined variables a printout defines, by the session's kind: a variable whose name differs from its
// base name and whose origin is not base, that is no trend variable and no population variable without an axis;
// survival: no cause-of-death or sort variable, and neither "Interval" nor "Summary Interval"; rate: not calculated
// and not the variable of special string 47; prevalence: not calculated and not "Age at Prevalence Date
// (Calculated)"; MP-SIR: the event variable when the referent-rate session's event variable (its special string 37)
// is user-defined there or this one is named otherwise, any other variable when it lies on the axes of the table
// kind that mpsir_parameters::kOutputTableType chooses, and in both cases not calculated and named unlike its base name
// once its "Index Record." or "First Event." prefix is gone, a prefixed name only the first time its unprefixed name is
// met.
class TDefinedVariables {
 public:
  explicit TDefinedVariables(const TSession& session) : session_(session) {}
  // Remembers the unprefixed names of the MP-SIR variables it accepted.
  bool IsDefined(const TSessionVar& variable);

 private:
  bool IsDefinedInMpSir(const TSessionVar& variable);
  bool IsRedefinedEventVariable(const TSessionVar& variable) const;

  const TSession& session_;
  std::set<std::string> prefixed_;
};

// A value list in the codes the user sees: rewritten by the variable's conversion ("kind,min,max,offset") when that
// has a kind, else (and when the conversion refuses a value) as stored.
std::string ShownValueList(const TSessionVar& variable, const char* values);

// A variable's grouping values written as the base variable's group labels (the session variable named like the
// variable's base name; leading blanks removed), joined by a comma and two blanks: each comma-separated item "a" or
// "a-b" gives the label of every number from a to b; when a number has no label the item's own text (in the shown
// codes when the variable's conversion text begins with a non-zero kind) is written once and the item ends there.
// The base variable's labels are looked up by number, so a long range costs one look-up per number.
class TValueLabels {
 public:
  TValueLabels(const TSession& session, const TSessionVar& variable);
  std::string Of(const char* values) const;

 private:
  const TSessionVar& variable_;
  std::unordered_map<long long, const TVariableFormat*> labels_;
};
