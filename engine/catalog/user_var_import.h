// The checks a variable-definition file (".fmx", the layout of a database's user-format file) passes before its
// variables are added to an opened database. Each format of the chosen dictionary is one variable; its other
// sections ("Field Links", "Add Other", "Survival Cause of Death", "Age at Prevalence", "MPSIR Event",
// "Categories", "Variable Descriptions", "MergedVar=<name>") come from the file's ini document. A variable passes
// the checks below in order, and the first failure rejects it with a reason:
//   1. its name passes TObDatabase::ValidateVariableName (existing names allowed); else the alert's text; and its
//      format has lines (a format file keeps no format without lines): "no groupings";
//   2. its links (the "~"-separated names of a merged variable, else the link itself) are fields of the database:
//      "invalid field";
//   3. a grouped variable's lines hold only codes of its base variable's format (compared range by range, so that
//      a wide range costs no more than a narrow one; a base without a format holds none): "invalid value(s)", one
//      detail per grouping with its first code not held;
//   4. a merged variable is no MP-SIR event variable ("cannot redefine merged event variable") and uses no field of
//      a related data file ("related field not allowed");
//   5. an MP-SIR event variable needs an MP-SIR session over a referent-rate base ("no referent rates"), another
//      name than the base's event variable ("cannot overwrite base event variable"), an event variable that is
//      not merged ("event variable is merged") and the base's event base variable as its link ("different base
//      event variable");
//   6. otherwise an age-at-prevalence variable is linked to the age variable ("different age variable") of a
//      database with an age override ("requires Prevalence session");
//   7. every grouping name (for a merged variable the label before its first "~") is a valid long name: "invalid
//      grouping name", with the first failing grouping as a detail.
// GUI thread only, as the opened database.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/catalog/user_var_struct.h"
#include "library/core/qm_string.h"
#include "library/io/qm_ini_section.h"

class QmFormatDict;
class QmIniFile;
class TObDatabase;
class TVarCounter;

// One variable the checks refused: the reason, the name it concerns (the base variable, the offending field or
// link; empty when none) and the detail lines (grouping name, first code not held or "invalid name").
struct TImportRejection {
  QmString name;
  QmString concerns;
  QmString reason;
  QmIniSection details;
};

struct TImportCheck {
  // The accepted definitions, in the dictionary's order, filled as the file gives them: name, base name (empty for
  // a merged variable), description, category name or event text, format, the merged variable's statements
  // ("MergedVar~" name), kind (UserVarStruct::kMergedKind, DictUpdateStruct's age-at-prevalence kind 4 or 1),
  // special kind and the Other grouping. Action and saveToFile are left for the caller.
  std::vector<UserVarStruct> accepted;
  std::vector<TImportRejection> rejected;

  // Enters every rejection into the counter (the concerned name as the entry's base name, the details as its
  // dictionary lines).
  void AddRejections(TVarCounter& counter) const;
};

// Checks every format of the dictionary against the database; the document is the file's ini document and
// sessionKind the kind of the session the database serves (TSession::Kind).
TImportCheck CheckImportedVariables(QmIniFile& document, QmFormatDict& formats, TObDatabase& database,
                                    int32_t sessionKind);

// Whether a definition is an MP-SIR event variable (kept by the referent-rate base, not by the database).
inline bool IsImportedEventVariable(const UserVarStruct& definition) {
  return definition.specialKind == UserVarStruct::kMpSirEvent;
}
