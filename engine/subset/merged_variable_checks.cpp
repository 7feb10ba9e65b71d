#include "engine/subset/merged_variable_checks.h"

#include <algorithm>

#include "engine/catalog/database_services.h"
#include "engine/catalog/merged_group_text.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_text.h"
#include "engine/session/session_var.h"
#include "engine/subset/ob_subset.h"
#include "library/files/qm_field.h"
#include "library/search/qm_search_statement.h"

namespace {

constexpr const char* kClass = "TObDatabase";
// Entries listed in the merged-variable alerts.
constexpr int32_t kListedGroups = 16;

// The fields that the statements of a merged variable use, joined by ";" (its base name when none): a statement
// that does not parse is a problem of its grouping, so its fields are left out here.
QmString UsedFields(const TSessionVar& variable) {
  const QmFormat groupings = GetGroupingsFormat(variable);
  QmVector<QmString> all;
  for (int32_t k = 0; k < groupings.GetNumLines(); ++k) {
    QmVector<QmString> fields;
    try {
      CollectSelectionFields(fields, groupings, k);
    } catch (const QmException&) {
      continue;
    }
    for (const QmString& field : fields) {
      if (std::find(all.begin(), all.end(), field) == all.end()) {
        all.push_back(field);
      }
    }
  }
  QmString text;
  for (const QmString& field : all) {
    text << (text.IsEmpty() ? "" : ";") << field;
  }
  return text.IsEmpty() ? QmString(variable.GetBaseName()) : text;
}

// The statement of a merged grouping must parse, its name must pass the long naming rule, and every field it uses
// must be a field of the first data file that is no user variable. Empty when it passes.
QmString StatementProblem(const TObDatabase& database, const char* groupName, const char* text) {
  try {
    QmSearchStatement statement(text);
    if (!IsValidVariableName(groupName, true)) {
      return QmString("grouping name invalid");
    }
    for (int32_t i = 0; i < statement.GetNumLines(); ++i) {
      const char* field = statement.GetLine(i).GetFieldName();
      const QmField* found = database.GetFieldByName(field, false, false);
      if (found == nullptr) {
        return QmString("invalid field - ") << field;
      }
      if (found->GetIsMapped()) {
        return QmString("user field - ") << field;
      }
      if (database.IsLinkedField(field)) {
        return QmString("related field - ") << field;
      }
    }
    return QmString();
  } catch (const QmException&) {
    return QmString("invalid search statement");
  }
}

}  // namespace

bool AddVariableFromSession(TObDatabase& database, TSessionVar& variable, TVarCounter* counter, const char* usage) try {
  QmString name(variable.GetName());
  int32_t recordType = variable.GetRecordType();
  if (recordType > 0) {
    ConvertVarPrefix(name, recordType, true);
  }
  if (name == variable.GetBaseName()) {
    if (counter != nullptr) {
      counter->AddVariableInfo(variable.GetBaseName(), "", usage, "not in database", nullptr, true);
    }
    return false;
  }
  const bool merged = variable.GetOrigin() == TSessionVar::kMerged;
  QmString alert;
  if (!database.ValidateVariableName(name, alert, false)) {
    if (counter != nullptr) {
      const QmString usedIn = merged ? UsedFields(variable) : QmString(variable.GetBaseName());
      counter->AddVariableInfo(name, usedIn, usage, AlertProblemText(alert), nullptr, true);
    }
    return false;
  }
  if (!(merged ? VerifyMergedSessionVariable(database, variable, counter, usage)
               : database.VerifyVariable(variable, counter, usage))) {
    return false;
  }
  UserVarStruct definition;
  definition.action = UserVarStruct::kAdd;
  definition.name = name;
  definition.baseName = variable.GetBaseName();
  definition.description = DefinitionDescription(variable.GetUserDescription());
  definition.format.SetName(name);
  definition.format.SetDataType('I');
  definition.mergedFormat.SetName(QmString("MergedVar~") << name);
  definition.mergedFormat.SetDataType('I');
  for (int32_t k = 0; k < variable.GetNumFormats(); ++k) {
    const TVariableFormat& grouping = *variable.GetFormat(k);
    definition.format.AddLine(grouping.GetValue(), grouping.GetLabel());
    if (merged) {
      QmString raw(grouping.GetRawLabel());
      raw.Replace("\r\n", "~", true);
      definition.mergedFormat.AddLine(grouping.GetValue(), raw);
    }
  }
  definition.variableKind = variable.GetOrigin();
  definition.specialKind = variable.GetType() == TSessionVar::kCauseOfDeath      ? UserVarStruct::kCauseOfDeath
                           : variable.GetType() == TSessionVar::kMpSirEvent      ? UserVarStruct::kMpSirEvent
                           : variable.GetOrigin() == TSessionVar::kCalculatedAge ? UserVarStruct::kAgeAtPrevalence
                                                                                 : UserVarStruct::kNoSpecialKind;
  definition.addOther = variable.GetAddOther();
  definition.saveToFile = false;
  return database.AddUserVariable(definition);
}
QM_TRAIL("AddVariableFromSession()", kClass)

// Each grouping's statement must parse and use only fields of the first data file that are not user variables;
// the statement is then converted with its stored form. A grouping whose labels had to be rebuilt from underlying
// values gets its rebuilt statement.
bool VerifyMergedSessionVariable(TObDatabase& database, TSessionVar& variable, TVarCounter* counter,
                                 const char* usage) try {
  QmIniSection problems;
  bool valid = true;
  bool rebuilt = false;
  for (int32_t k = 0; k < variable.GetNumFormats() && (valid || counter != nullptr); ++k) {
    TVariableFormat& grouping = *variable.GetFormat(k);
    const MergedGroup group = SplitGroupLabel(grouping.GetLabel());
    QmString problem = StatementProblem(database, group.name, group.statement);
    if (problem.IsEmpty()) {
      TValidatedStatement converted;
      if (!ValidateStatement(database, group.statement, grouping.GetRawLabel(), false, converted)) {
        problem = converted.message.IsEmpty() ? QmString("invalid search statement") : converted.message;
      } else if (!converted.message.IsEmpty()) {
        grouping.SetLabel(QmString(group.name) << "~" << TildeJoined(converted.statement));
        problems.AddLine(group.name, "reconstructed from underlying values");
        rebuilt = true;
      }
    }
    if (!problem.IsEmpty()) {
      problems.AddLine(group.name, problem);
      valid = false;
    }
  }
  if (counter != nullptr && (!valid || rebuilt)) {
    const QmString usedIn = UsedFields(variable);
    const int16_t known = counter->FindVariable(variable.GetName(), nullptr);
    const bool knownValid = known >= 0 && counter->IsValid(known);
    const int16_t entry =
        counter->AddVariableInfo(variable.GetName(), usedIn, usage,
                                 valid ? "grouping(s) reconstructed" : "invalid grouping(s)", &problems, true);
    if (valid && knownValid) {
      counter->SetRejected(entry, false);
    }
  }
  return valid;
}
QM_TRAIL("VerifyMergedSessionVariable()", kClass)

// Each grouping j of the value format is converted again with line j of the statements format as its stored form.
// A grouping rebuilt from underlying values gets the rebuilt statement in both formats; a grouping that fails
// makes the variable invalid (and gets a stored form that selects nothing when it had none).
bool VerifyMergedVariable(TObDatabase& database, TWindow* window, QmFormat& format, QmFormat& statements) try {
  bool valid = true;
  QmString invalidList;
  QmString rebuiltList;
  int32_t invalidCount = 0;
  int32_t rebuiltCount = 0;
  for (int32_t j = 0; j < format.GetNumLines(); ++j) {
    const MergedGroup group = SplitGroupLabel(format.GetLine(j).GetLabel());
    QmString stored;
    if (j < statements.GetNumLines()) {
      stored = statements.GetLine(j).GetLabel();
      stored.Replace("~", "\r\n", true);
    }
    TValidatedStatement converted;
    QmString value;
    value << (j + 1);
    if (ValidateStatement(database, group.statement, stored, false, converted)) {
      if (converted.message.IsEmpty()) {
        continue;
      }
      QmFormatLine& line = format.GetLine(j);
      line.SetValue(value, 'I');
      line.SetLabel(QmString(group.name) << "~" << TildeJoined(converted.statement));
      if (rebuiltCount++ < kListedGroups) {
        rebuiltList << "\t" << group.name << "\n";
      }
      if (j < statements.GetNumLines()) {
        QmFormatLine& storedLine = statements.GetLine(j);
        storedLine.SetValue(value, 'I');
        storedLine.SetLabel(TildeJoined(converted.converted));
      }
      continue;
    }
    valid = false;
    if (invalidCount++ < kListedGroups) {
      invalidList << "\t" << group.name << ":   " << converted.message << "\n";
    }
    if (j >= statements.GetNumLines()) {
      QmString nothing(group.statement);
      const int32_t equals = nothing.FindChar('=');
      if (equals >= 0) {
        nothing.Truncate(equals);
      }
      statements.AddLine(value, nothing << "=99999999");
    }
  }
  if (window != nullptr && !valid) {
    const QmString text = QmString("ALERT:\n\nThe merged variable\n\n\t")
                          << format.GetName() << "\n\ncontains invalid values in the following grouping(s):     \n"
                          << invalidList;
    GetDatabaseUI().ShowMessageBox(window, text, "Invalid Merged Variable", TBoxButtons::kOk, TBoxIcon::kExclamation);
  } else if (window != nullptr && rebuiltCount > 0) {
    const QmString text = QmString("ALERT:\n\nThe merged variable\n\n\t")
                          << format.GetName()
                          << "\n\n\ncontains at least one field with a label that has changed.  Underlying"
                          << "\nvalues have been used to reconstruct the following grouping(s):\n"
                          << rebuiltList;
    GetDatabaseUI().ShowMessageBox(window, text, "Merged Variable Converted", TBoxButtons::kOk, TBoxIcon::kInformation);
  }
  return valid;
}
QM_TRAIL("VerifyMergedVariable()", kClass)
