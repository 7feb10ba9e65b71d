// How long the variable definitions of a session's printout would be: before a session or a result is printed, the
// program estimates the lines the definitions of its user-defined variables would take and asks the user whether
// to print them when that is large (BuildVariableDefinitions of the shell asks).
#pragma once

#include <cstdint>

class TSession;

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
//     defines otherwise, and variables on the axes of the table kind that parameter 28 chooses, each named once
//     without its "Index Record." or "First Event." prefix;
//   - a defined variable takes two lines (three for a user variable of a session of version 114 or older), and the
//     first time its name is met one line per grouping (the first only in old sessions): a merged grouping one per
//     "~"-separated piece and one per further 140 characters of a long piece; a grouping of an unconverted
//     variable one per 140 characters of its values written as the base variable's group labels.
TVariableDefinitionEstimate EstimateVariableDefinitions(const TSession& session, bool printUserVarDefs);
