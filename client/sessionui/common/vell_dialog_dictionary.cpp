// The session dialog's dictionary and user-variable commands, and the walks that keep every open session dialog on
// the same database in step with a change of its dictionary.
#include <algorithm>
#include <string>

#include "client/sessionui/common/dictionary_editors.h"
#include "client/sessionui/common/mdi_session.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/sessionui/common/vell_page.h"
#include "client/shell/field_trees.h"
#include "client/shell/qel_app.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/catalog/variable_flags.h"
#include "engine/subset/dict_update.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "platform/ui/cursor.h"
#include "platform/ui/frame_window.h"

namespace {

constexpr const char* kClass = "TVELLDialog";

// A rate base takes a user's event variable in, replaces or withdraws it as the update says.
bool UpdateRatebase(TObRatebase& ratebase, const UserVarStruct& update) {
  switch (update.action) {
    case UserVarStruct::kAdd:
      return ratebase.RegisterVariable(update);
    case UserVarStruct::kReplace:
      // The removal comes first and must succeed: if it fails, the new definition is not
      // registered and the result is false.
      return ratebase.RemoveVariable(update) && ratebase.RegisterVariable(update);
    case UserVarStruct::kDelete:
      return ratebase.RemoveVariable(update);
    default:
      return false;
  }
}

bool SameDatabase(const TVELLDialog& dialog, const std::string& key) {
  // A closed database has an empty key, so without the first test two dialogs with closed
  // databases would count as sharing one.
  return !key.empty() && TVELLDialog::DatabaseKey(*dialog.Database) == key;
}

bool SameRatebase(const TVELLDialog& dialog, const std::string& key) {
  return !key.empty() && TVELLDialog::RatebaseKey(*dialog.Database) == key;
}

}  // namespace

std::string TVELLDialog::DatabaseKey(const TObDatabase& database) {
  if (!database.IsOpen()) {
    return {};
  }
  const TObDataLocation* location = database.GetDataLocation();
  // The ID alone is not enough, as the key also separates equal IDs in different locations. ID 12
  // gives the path followed by "|12", or just "|12" when there is no location.
  return std::string(location != nullptr ? location->GetPath().GetCString() : "") + "|" +
         std::to_string(database.GetID());
}

std::string TVELLDialog::RatebaseKey(const TObDatabase& database) {
  const TObRatebase* ratebase = database.GetRatebase();
  if (ratebase == nullptr || !database.IsOpen()) {
    return {};
  }
  // Extends the database key, for example from "...|12" to "...|12|rate base 7". A rate base key
  // therefore never equals a database key, and the walks can take either kind as one argument.
  return DatabaseKey(database) + "|rate base " + std::to_string(ratebase->GetTableID());
}

TMDIClient* TVELLDialog::ProgramClient() {
  TQelApp* app = GetQelApp();
  auto* frame = app != nullptr ? dynamic_cast<TDecoratedMDIFrame*>(app->GetMainWindow()) : nullptr;
  return frame != nullptr ? frame->GetMDIClient() : nullptr;
}

std::vector<TVELLDialog*> TVELLDialog::SessionDialogs() {
  std::vector<TVELLDialog*> dialogs;
  if (TMDIClient* client = ProgramClient(); client != nullptr) {
    client->ForEach([&dialogs](TWindow& child) {
      if (auto* window = dynamic_cast<TMDISession*>(&child)) {
        dialogs.push_back(&window->Dialog());
      }
    });
  }
  // Adds this dialog when no session window holds it or there is no MDI client, so the result is
  // never empty and the caller's own dialog takes part in the walks exactly once.
  if (std::find(dialogs.begin(), dialogs.end(), this) == dialogs.end()) {
    dialogs.push_back(this);
  }
  return dialogs;
}

void TVELLDialog::StoreSessionPages(TVELLDialog& dialog, const std::string& key) {
  // An unvalidated store is used, so a page with unfinished input does not stop the dictionary
  // command.
  if (SameDatabase(dialog, key) || (dialog.Session.GetSessionType() == TSession::kMpSir && SameRatebase(dialog, key))) {
    dialog.StorePages(false);
  }
}

void TVELLDialog::RefreshSessionVariables(TVELLDialog& dialog, const std::string& key) {
  if (!SameDatabase(dialog, key)) {
    return;
  }
  dialog.ForEachCreatedPage([](TVELLPage& page) {
    if (page.ShowsVariables()) {
      page.QuietStore = false;
      page.DatabaseChanged();
      page.QuietStore = true;
    }
  });
}

void TVELLDialog::UpdateSessionsUserVariable(TVELLDialog& dialog, const std::string& key, const UserVarStruct& update) {
  if (SameDatabase(dialog, key)) {
    dialog.Database->UpdateUserVariable(&dialog, update);
  }
  // A match means the dialog has a rate base, since RatebaseKey is empty without one, so the
  // pointer below can be dereferenced. The pages are notified whatever UpdateRatebase returns.
  if (SameRatebase(dialog, key)) {
    UpdateRatebase(*dialog.Database->GetRatebase(), update);
    dialog.RatebaseVariablesUpdated();
  }
}

void TVELLDialog::UpdateSessionsCategory(TVELLDialog& dialog, const std::string& key, const UserVarStruct& change) {
  if (SameDatabase(dialog, key)) {
    dialog.Database->SetUserCategory(&dialog, change);
  }
}

void TVELLDialog::ShowDictionary(const TFieldSelection* variable) try {
  const std::string key = DatabaseKey(*Database);
  TFieldSelection position;
  bool positioned = variable != nullptr;
  if (variable != nullptr) {
    position = *variable;
  } else if (TVELLPage* page = CurrentPage()) {
    // The page may have no selection; positioned then stays false and the editor gets null instead
    // of the untouched position.
    positioned = page->GetSelectedVariable(position);
  }
  const std::vector<TVELLDialog*> dialogs = SessionDialogs();
  {
    // The inner scope ends the wait cursor before the dictionary opens.
    TWaitCursor wait;
    for (TVELLDialog* dialog : dialogs) {
      StoreSessionPages(*dialog, key);
    }
  }
  if (GetDictionaryEditors().ShowDictionary(*this, positioned ? &position : nullptr)) {
    TWaitCursor wait;
    // The dialogs are collected afresh, because the earlier list holds plain pointers and session
    // windows may have opened or closed in the meantime.
    for (TVELLDialog* dialog : SessionDialogs()) {
      RefreshSessionVariables(*dialog, key);
    }
  }
}
QM_TRAIL("ShowDictionary()", kClass)

bool TVELLDialog::EditUserVariable(const char* name, int32_t mode, bool inDatabase, bool causeOfDeath) try {
  // From here on a non-null ratebase means that the variable belongs to the rate base; null means
  // the database.
  TObRatebase* ratebase = inDatabase ? nullptr : Database->GetRatebase();
  if (!inDatabase && ratebase == nullptr) {
    return false;
  }
  UserVarStruct update;
  update.action = mode;
  int32_t editorKind = TDictionaryEditors::kMergedEditor;
  if (ratebase != nullptr) {
    update.baseName = ratebase->GetEventVarName();
    editorKind = ratebase->IsEventVarMerged() ? TDictionaryEditors::kMergedEditor : TDictionaryEditors::kGroupEditor;
  }
  // The cause-of-death request counts only for the database; with a rate base the editor kind
  // chosen above stands.
  if (causeOfDeath && ratebase == nullptr) {
    editorKind = TDictionaryEditors::kCauseOfDeathEditor;
    update.variableKind = UserVarStruct::kMergedKind;
    update.specialKind = UserVarStruct::kCauseOfDeath;
  }
  // Only these two modes read name, which is why an added variable can come without one.
  if (mode == UserVarStruct::kReplace || mode == UserVarStruct::kDelete) {
    update.name = name;
    const QmField& field =
        ratebase != nullptr ? *ratebase->GetField(name, true) : *Database->GetFieldByName(name, false, true);
    update.description =
        ratebase != nullptr ? ratebase->GetVariableDescription(name) : Database->GetVariableText(name, false, false);
    const uint32_t flags = field.GetFlags(false);
    // Decides how far the change travels: ApplyUserVariable takes a variable with the user-defined
    // flag to the other open dialogs, and one without it to this dialog alone.
    update.saveToFile = (flags & kFieldUserDefined) != 0;
    // A deletion needs no formats, so a missing format stops only a modification.
    if (mode == UserVarStruct::kReplace) {
      update.baseName = field.GetMappedFieldName();
      const std::shared_ptr<QmFormat> format =
          ratebase != nullptr ? ratebase->GetFormat(name) : Database->GetFormat(name);
      if (format == nullptr) {
        MessageBox("ERROR:\n\nCould not find original format.", "Edit", MB_OK | MB_ICONSTOP);
        return false;
      }
      update.format = *format;
      const std::shared_ptr<QmFormat> base =
          ratebase != nullptr ? ratebase->GetFormat(ratebase->GetEventVarName()) : Database->GetMergedFormat(name);
      if (base != nullptr) {
        update.mergedFormat = *base;
      }
      update.addOther = (flags & kFieldAddOther) != 0;
    }
  }
  // A new event variable starts from the grouping of the rate base's own event variable, both as
  // its format and as the merged format behind it. Without that format both keep their initial
  // state.
  if (mode == UserVarStruct::kAdd && ratebase != nullptr) {
    if (const std::shared_ptr<QmFormat> base = ratebase->GetFormat(ratebase->GetEventVarName())) {
      update.mergedFormat = *base;
      update.format = *base;
    }
  }
  // A deletion skips the editor through the short circuit and goes straight to the apply step.
  if (mode != UserVarStruct::kDelete &&
      GetDictionaryEditors().EditVariable(*this, update, editorKind, ratebase != nullptr) == IDCANCEL) {
    return false;
  }
  ApplyUserVariable(update, ratebase);
  return true;
}
QM_TRAIL("EditUserVariable()", kClass)

bool TVELLDialog::ApplyUserVariableChange(DictUpdateStruct& request) try {
  TObRatebase* ratebase = request.CategoryCode == kSirCategory ? Database->GetRatebase() : nullptr;
  if (request.CategoryCode == kSirCategory && ratebase == nullptr) {
    return false;
  }
  // The session's kDatabaseId and mpsir_parameters::kRateTableId name the same database and rate base.
  request.DatabaseId = ratebase != nullptr ? ratebase->GetTableID() : Database->GetID();
  // Converted only after DatabaseId is set, so the update is built from the request with its final
  // identity.
  ApplyUserVariable(ToUserVarStruct(request), ratebase);
  return true;
}
QM_TRAIL("ApplyUserVariableChange()", kClass)

void TVELLDialog::ApplyUserVariable(const UserVarStruct& update, TObRatebase* ratebase) {
  TWaitCursor wait;
  const std::string key = DatabaseKey(*Database);
  // The pages are stored before anything changes, so each session holds the choices made under the
  // old definition when its pages are refreshed.
  for (TVELLDialog* dialog : SessionDialogs()) {
    StoreSessionPages(*dialog, key);
  }
  if (update.saveToFile) {
    // Two keys are in play. The update goes to the dialogs that share the rate base or database
    // that changed, while the refresh below goes by the database key in both cases.
    const std::string updateKey = ratebase != nullptr ? RatebaseKey(*Database) : key;
    for (TVELLDialog* dialog : SessionDialogs()) {
      UpdateSessionsUserVariable(*dialog, updateKey, update);
    }
    // A second loop, so that the update has reached the matching dialogs before the first page
    // reloads its variables.
    for (TVELLDialog* dialog : SessionDialogs()) {
      RefreshSessionVariables(*dialog, key);
    }
  } else if (ratebase != nullptr) {
    // Without saving to the dictionary no other dialog is touched, and the virtual notification
    // takes the place of the refresh walk.
    UpdateRatebase(*ratebase, update);
    RatebaseVariablesUpdated();
  } else {
    Database->UpdateUserVariable(this, update);
    DatabaseVariableUpdated();
  }
}
