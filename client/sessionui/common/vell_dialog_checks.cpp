// The session dialog's checks of typed lists and of the database's variable rules.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "client/sessionui/common/vell_dialog.h"
#include "client/shell/repeat_warning.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_text.h"
#include "engine/session/session_refusal.h"
#include "engine/session/session_var.h"
#include "engine/session/subset.h"
#include "engine/values/text_wrap.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"

namespace {

// The names of a "~"-separated list of a database key go into the counter; empty items are skipped.
void AddListedNames(TVarCounter& counter, const QmString& list) {
  for (const QmString& name : SplitText(list, '~')) {
    if (!name.IsEmpty()) {
      counter.AddVariable(name);
    }
  }
}

// A text of the form "custom text~warning name": the first part (with a final "." added when it lacks one) and
// the second.
std::pair<QmString, QmString> CustomTextAndWarning(const QmString& text) {
  const std::vector<QmString> parts = SplitText(text, '~');
  QmString custom = parts.empty() ? QmString() : parts[0];
  if (!custom.IsEmpty() && !custom.EndsWith(".")) {
    custom << ".";
  }
  return {custom, parts.size() > 1 ? parts[1] : QmString()};
}

bool Listed(const TVarCounter& counter, const char* name) {
  return counter.FindVariable(name, nullptr) >= 0;
}

}  // namespace

bool TVELLDialog::ParseNumberList(const std::string& text, int32_t& largest, bool& charactersValid) {
  return ::ParseNumberList(text, largest, charactersValid);
}

bool TVELLDialog::CheckDatabaseRequirements() try {
  TObDatabase& database = *Database;
  TVarCounter required;
  TVarCounter atLeastOne;
  TVarCounter noCaseList;
  TVarCounter messages;
  TVarCounter conflicts;
  std::set<std::string> used;
  const bool caseListing = Session.IsCaseListing() == 1;
  const bool sir = Session.GetSessionType() == TSession::kMpSir;
  AddListedNames(required, database.GetDatabaseKey("RequiredVariables", false));
  AddListedNames(atLeastOne, database.GetDatabaseKey("RequireAtLeastOne", false));
  if (caseListing) {
    AddListedNames(noCaseList, database.GetDatabaseKey("NoCaseList", false));
  }
  const auto hasMessage = [&database](const char* name) {
    return !database.GetVariableText(name, true, false).IsEmpty();
  };

  for (const auto& variable : Session.GetVariables()) {
    const int32_t dimension = variable->GetDimension();
    const int32_t type = variable->GetType();
    if (dimension == 3 && type != 11 && type != 9) {
      continue;
    }
    const char* place = type == 11 ? "Survival Cohorts Tab" : type == 9 ? "Cause of Death Definition" : "Table tab";
    QmString name(variable->GetName());
    int32_t recordType = variable->GetRecordType();
    ConvertVarPrefix(name, recordType, true);
    QmString formatName(name);
    ConvertVarPrefix(formatName, recordType, false);
    QmVector<QmString> fields;
    if (const std::shared_ptr<QmFormat> format = database.GetFormat(name)) {
      GetVariableFields(fields, *variable, *format);
    } else {
      fields.push_back(name);
    }
    for (const QmString& field : fields) {
      if (hasMessage(field)) {
        messages.AddVariableInfo(formatName, field, place, nullptr, nullptr, false);
      }
      used.insert(field.GetCString());
      if (caseListing && Listed(noCaseList, field) && (!sir || dimension == 4 || dimension == 5)) {
        conflicts.AddVariableInfo(formatName, field, place, nullptr, nullptr, false);
      }
    }
  }

  for (int32_t n = 0; n < Session.GetNumSubsets(TSubset::kAny); ++n) {
    for (const QmString& lineName : StatementVariables(Session.GetSubset(TSubset::kAny, n)->GetStatement())) {
      const QmField* field = database.GetFieldByName(lineName, false, false);
      const QmString fieldName = field != nullptr ? field->GetName() : lineName;
      const QmString name = field != nullptr && field->GetIsMapped() ? field->GetMappedFieldName() : fieldName;
      if (hasMessage(name)) {
        messages.AddVariableInfo(fieldName, name, "Selection", nullptr, nullptr, false);
      }
      used.insert(name.GetCString());
      if (caseListing && Listed(noCaseList, name)) {
        conflicts.AddVariableInfo(fieldName, name, "Selection", nullptr, nullptr, false);
      }
    }
  }

  for (int16_t n = 0; n < messages.GetNumVariables(); ++n) {
    const QmString& key = messages.GetUsedIn(n).IsEmpty() ? messages.GetVariableName(n) : messages.GetUsedIn(n);
    const std::vector<QmString> parts = SplitText(database.GetVariableText(key, true, false), '~');
    QmString message = parts.empty() ? QmString() : parts[0];
    message.Replace("^p", "\n\n", true);
    WrapText(message, 80);
    QmString display;
    messages.GetDisplayText(display, n);
    const QmString text = QmString(display) << "\n\n"
                                            << message << "\n"
                                            << "Press OK to continue.";
    const QmString warning = parts.size() > 1 ? parts[1] : QmString();
    if (TWarningRepeatDlg(this, "Variable Warning", text, warning, false, true).Execute() != IDOK) {
      return false;
    }
  }

  TVarCounter missing;
  for (int16_t n = 0; n < required.GetNumVariables(); ++n) {
    const QmString& name = required.GetVariableName(n);
    if (used.count(name.GetCString()) == 0 && Session.GetVariable(name) == nullptr) {
      missing.AddVariable(name);
    }
  }
  if (missing.GetNumVariables() > 0) {
    const auto [custom, warning] = CustomTextAndWarning(database.GetDatabaseKey("RequiredVariablesText", false));
    missing.Heading() = "<F> <v>:";
    missing.Trailer() = "<b> required in the session when using this database.";
    if (!custom.IsEmpty()) {
      missing.Trailer() << "\n" << custom;
    }
    missing.HelpText() = warning;
    missing.ReportRejected(this, "Required Variable Warning", 3, true);
    return false;
  }

  bool anyUsed = false;
  for (int16_t n = 0; n < atLeastOne.GetNumVariables(); ++n) {
    anyUsed = anyUsed || used.count(atLeastOne.GetVariableName(n).GetCString()) > 0;
  }
  if (atLeastOne.GetNumVariables() > 0 && !anyUsed) {
    const auto [custom, warning] = CustomTextAndWarning(database.GetDatabaseKey("RequireAtLeastOneText", false));
    atLeastOne.Heading() = "At least one of <f> <v> <b> required in the session\nwhen using this database:";
    atLeastOne.Trailer() = custom;
    atLeastOne.HelpText() = warning;
    atLeastOne.ReportRejected(this, "Required Variable Warning", 3, true);
    return false;
  }

  if (conflicts.GetNumVariables() > 0) {
    conflicts.Heading() = "<F> <v>:";
    conflicts.Trailer() = "can not be used when creating a case listing with this database.";
    conflicts.ReportRejected(this, "Case Listing Variable Warning", 0, true);
    return false;
  }
  return true;
}
QM_TRAIL("CheckDatabaseRequirements()", "TVELLDialog")
