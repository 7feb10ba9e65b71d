/*
 * Settles the special type of the variables on the table from the fields they use. One pass over
 * the session looks each variable up in the database, offers it there first when its name is
 * unknown, gathers the fields behind it and stores the type ClassifiedType derives from them.
 * Variables off the table and calculated ones keep the type they have.
 */
#include "engine/prerun/table_variable_types.h"

#include <memory>

#include "engine/catalog/ob_database.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_flags.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/subset/database_variable.h"
#include "engine/subset/merged_variable_checks.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"

void ClassifyTableVariables(TSession& session, TObDatabase& database) try {
  for (const auto& variable : session.GetVariables()) {
    if (!variable->IsOnTableAxis() || variable->GetOrigin() == TSessionVar::kCalculated) {
      continue;
    }
    const QmField* field = database.GetFieldByName(variable->GetName(), false, false);
    if (field == nullptr) {
      // A user's variable of the session comes into the database, as the page offers it when it loads.
      TSessionVar copy(*variable);
      // The call needs a counter to write to, but nothing here reads it afterwards.
      TVarCounter scratch;
      if (!AddVariableFromSession(database, copy, &scratch, "")) {
        continue;
      }
      field = database.GetFieldByName(variable->GetName(), false, false);
    }
    const char* fieldName = field->GetName().GetCString();
    std::shared_ptr<QmFormat> statements;
    // Only a merged field has a merged format to fetch; for other fields the null pointer makes
    // the next call get an empty QmFormat.
    if ((field->GetFlags(false) & kFieldMerged) != 0) {
      statements = database.GetMergedFormat(fieldName);
    }
    QmVector<QmString> used;
    GetVariableFields(used, *variable, statements != nullptr ? *statements : QmFormat());
    variable->SetType(ClassifiedType(database, used, fieldName, TSessionVar::kNotSpecial));
  }
}
QM_TRAIL("ClassifyTableVariables()", "TableVariableTypes")
