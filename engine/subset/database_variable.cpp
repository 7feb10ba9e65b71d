/*
 * A variable name is resolved to its format and field, a TSessionVar is prepared from them, and
 * AddFieldVariable fills in the rest and hands it to the session. Both public entry points go
 * through that function and then read the origin it set, to decide whether the base variable must
 * be added too. The base is added by AddNamedVariable, which can call itself for a base that has a
 * base of its own. The session is changed along the way, so a failure can come after a variable
 * was already added.
 */
#include "engine/subset/database_variable.h"

#include <memory>

#include "engine/catalog/ob_database.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/variable_flags.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/subset/merged_variable_checks.h"
#include "engine/values/value_conversion.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"

namespace {

constexpr const char* kClass = "DatabaseVariable";

// A null format gives 0, so callers can pass on the result of a lookup untested.
int32_t LargestValue(const QmFormat* format) {
  int32_t largest = 0;
  if (format != nullptr) {
    format->GetMaxValue(&largest, 'I');
  }
  return largest;
}

// The variable itself goes in first and its base after it. The recursion stops at a variable that
// is neither a user's nor a calculated-age one, or whose base the session already has. A base is
// added with checkSummary true even when the first variable was added without it.
void AddNamedVariable(TObDatabase& database, TSession& session, const char* name, int32_t dimension,
                      bool checkSummary) {
  const std::shared_ptr<QmFormat> format = database.GetFormat(name);
  if (format == nullptr) {
    QmException::ThrowFormatted("The database has no format of the variable \"%s\"", kClass, name);
  }
  QmString original;
  database.GetOriginalFieldName(name, &original, true);
  TSessionVar variable(original.GetCString(), dimension, 0, TSessionVar::kNotSpecial);
  variable.SetName(name);
  variable.SetRecordType(TSessionVar::kAnyRecord);
  // AddFieldVariable returns false only after adding the variable, so the session still holds it
  // when the exception leaves this function.
  if (!AddFieldVariable(database, session, variable, *format, *database.GetFieldByName(name, false, true), checkSummary,
                        false, nullptr)) {
    QmException::ThrowFormatted("The groupings of the merged variable \"%s\" are not valid for the database", kClass,
                                name);
  }
  const int32_t origin = variable.GetOrigin();
  if ((origin == TSessionVar::kUser || origin == TSessionVar::kCalculatedAge) &&
      session.GetVariable(variable.GetBaseName()) == nullptr) {
    AddNamedVariable(database, session, variable.GetBaseName(), TSessionVar::kNotApplicable, true);
  }
}

}  // namespace

int32_t ClassifiedType(TObDatabase& database, const QmVector<QmString>& used, const char* fieldName, int32_t type) {
  // User Age ends the loop while Population does not, so an age field wins in either order: with a
  // population field first and the age field second, the type becomes Population and then User
  // Age.
  for (size_t i = 0; i < used.size() && type != TSessionVar::kUserAge; ++i) {
    if (database.IsAgeVar(used[i], fieldName)) {
      type = TSessionVar::kUserAge;
    } else if (database.IsPopVar(used[i], fieldName)) {
      type = TSessionVar::kPopulation;
    }
  }
  return type;
}

bool AddFieldVariable(TObDatabase& database, TSession& session, TSessionVar& variable, const QmFormat& format,
                      QmField& field, bool checkSummary, bool classify, TWindow* window) try {
  const uint32_t flags = field.GetFlags(false);
  const char* fieldName = field.GetName().GetCString();
  std::shared_ptr<QmFormat> merged;
  // The flags are tested in a fixed order and the first match decides, so a field marked both
  // merged and calculated is Merged. Being user-defined counts only when none of the three flags
  // is set.
  if ((flags & kFieldMerged) != 0) {
    variable.SetOrigin(TSessionVar::kMerged);
    variable.SetUserDescription(database.GetVariableText(variable.GetName(), false, false));
    merged = database.GetMergedFormat(fieldName);
    if (merged == nullptr) {
      // A non-null merged marks the merged case further down, so missing statements are replaced
      // by an empty format, which wasEmpty then detects.
      merged = std::make_shared<QmFormat>();
    }
  } else if ((flags & kFieldCalculatedAge) != 0) {
    variable.SetOrigin(TSessionVar::kCalculatedAge);
    variable.SetUserDescription(database.GetVariableText(variable.GetName(), false, false));
  } else if ((flags & kFieldCalculated) != 0) {
    variable.SetOrigin(TSessionVar::kCalculated);
  } else if (variable.IsUserDefined()) {
    variable.SetOrigin(TSessionVar::kUser);
    QmString description = database.GetVariableText(variable.GetName(), false, false);
    if (description.IsEmpty()) {
      // Without a description of its own the variable shows the text of its mapped field in square
      // brackets, such as "[Age]".
      description = QmString("[") << database.GetVariableText(field.GetMappedFieldName(), false, false) << "]";
    }
    variable.SetUserDescription(description);
  } else {
    variable.SetOrigin(TSessionVar::kBase);
  }

  int16_t kind = 0;
  int16_t low = 0;
  int16_t high = 0;
  const int16_t offset = ParseFieldConversion(field, kind, low, high);
  if (kind != kConversionNone) {
    // The conversion is stored as one text in the order kind, low, high, offset. A field without a
    // conversion leaves the variable's setting untouched.
    variable.SetConversion(QmString() << kind << "," << low << "," << high << "," << offset);
  }
  variable.SetAddOther((flags & kFieldAddOther) != 0);

  // A merged variable's fields are those of its groupings' statements, which follow the groupings' names in the
  // labels of its format.
  QmVector<QmString> used;
  GetVariableFields(used, variable, format);
  for (const QmString& name : used) {
    database.SetGeogLevel(session, name);
    if (checkSummary) {
      database.CheckSummaryFiles(&session, name);
    }
  }
  if (classify) {
    // The present type is passed in as the default, so a variable without an age or population
    // field keeps it.
    variable.SetType(ClassifiedType(database, used, fieldName, variable.GetType()));
  }

  bool result = true;
  if (merged != nullptr) {
    // This has to be read before the check, which is handed the statements and can fill them.
    const bool wasEmpty = merged->GetNumLines() == 0;
    // The check works on a copy, since the caller's format is const; the groupings added below
    // come from that copy.
    QmFormat groups(format);
    result = VerifyMergedVariable(database, window, groups, *merged);
    // Statements are saved only when there were none before, the check succeeded and the field is
    // user-defined. Statements that already existed are not written back here.
    if (result && wasEmpty && (flags & kFieldUserDefined) != 0) {
      database.SaveMergedFormat(*merged, nullptr);
    }
    for (int32_t i = 0; i < groups.GetNumLines(); ++i) {
      // The check can leave fewer statements than groupings, and a grouping without one gets an
      // empty text. Stored statements keep their line breaks as "~", so "a~b" becomes two lines.
      QmString raw(i < merged->GetNumLines() ? merged->GetLine(i).GetLabel() : "");
      raw.Replace("~", "\r\n", true);
      variable.AddFormat(groups.GetLine(i).GetLabel(), groups.GetLine(i).GetValue(), raw);
    }
  } else {
    for (int32_t i = 0; i < format.GetNumLines(); ++i) {
      variable.AddFormat(format.GetLine(i).GetLabel(), format.GetLine(i).GetValue(), nullptr);
    }
    // Apart from a base variable, the largest value comes from the base variable's format and not
    // from the variable's own groupings. It is 0 when the database has no such format.
    if (variable.GetOrigin() != TSessionVar::kBase) {
      variable.SetMaxValue(LargestValue(database.GetFormat(variable.GetBaseName()).get()));
    } else {
      variable.SetMaxValue(LargestValue(&format));
    }
  }
  // The session takes a copy, so every setting has to be made before this line.
  session.AddVariable(variable);
  return result;
}
QM_TRAIL("AddFieldVariable()", kClass)

void AddDatabaseVariable(TObDatabase& database, TSession& session, const char* name, int32_t dimension) try {
  AddNamedVariable(database, session, name, dimension, false);
}
QM_TRAIL("AddDatabaseVariable()", kClass)

bool AddSpecialVariable(TObDatabase& database, TSession& session, const char* name, const QmFormat* format,
                        int32_t type, TWindow* window) try {
  // This owner keeps a looked-up format alive for the whole function, as format is only a plain
  // pointer to it.
  std::shared_ptr<QmFormat> found;
  if (format == nullptr) {
    found = database.GetFormat(name);
    format = found.get();
  }
  if (format == nullptr) {
    return false;
  }
  QmString original;
  database.GetOriginalFieldName(name, &original, true);
  TSessionVar variable(original.GetCString(), TSessionVar::kNotApplicable, 0, type);
  variable.SetName(name);
  const bool added = AddFieldVariable(database, session, variable, *format, *database.GetFieldByName(name, false, true),
                                      true, false, window);
  // The origin is known only after AddFieldVariable has run. The base is added even when added is
  // false, and a base without a format raises an exception from here.
  const int32_t origin = variable.GetOrigin();
  if ((origin == TSessionVar::kUser || origin == TSessionVar::kCalculatedAge) &&
      session.GetVariable(variable.GetBaseName()) == nullptr) {
    AddNamedVariable(database, session, variable.GetBaseName(), TSessionVar::kNotApplicable, true);
  }
  return added;
}
QM_TRAIL("AddSpecialVariable()", kClass)
