/*
 * Gives session dialog pages their way to the dialog, its session and its database, and keeps
 * track of edits. The look-ups start from the owning dialog, cast to the session dialog's class,
 * so on another kind of dialog they yield null. Window set-up loads the page from the session
 * first and passes on a pending database change afterwards. While loading, a flag keeps text that
 * the page writes into its own edits from counting as the user's change.
 */
#include "client/sessionui/common/vell_page.h"

#include "client/sessionui/common/flag_scope.h"
#include "client/sessionui/common/page_access.h"
#include "client/sessionui/common/statistic_page.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/shell/url_static.h"
#include "engine/catalog/ob_database.h"
#include "engine/prerun/standard_selections.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "library/files/qm_field.h"
#include "platform/ui/list_box.h"

TVELLPage::TVELLPage(const std::string& templateName) : TPropertyPageImp(templateName) {}

const TResponseTable& TVELLPage::Table() {
  // Chained to the base page's table and built once, on the first call.
  static const TResponseTableFor<TVELLPage> table(
      TPropertyPageImp::Table(), {Command(IDOK, &TVELLPage::CmIgnore), Command(IDCANCEL, &TVELLPage::CmIgnore)});
  return table;
}

TVELLDialog* TVELLPage::GetSessionDialog() const {
  return dynamic_cast<TVELLDialog*>(Dialog);
}

TSession* TVELLPage::GetSession() const {
  TVELLDialog* dialog = GetSessionDialog();
  return dialog != nullptr ? &dialog->Session : nullptr;
}

TObDatabase* TVELLPage::GetDatabase() const {
  TVELLDialog* dialog = GetSessionDialog();
  return dialog != nullptr ? dialog->Database.get() : nullptr;
}

TStatisticPage* TVELLPage::GetStatisticPage() const {
  return SiblingPageAs<TStatisticPage>(*this, 1);
}

bool TVELLPage::IsSurvivalCaseListing() const {
  const TVELLDialog* dialog = GetSessionDialog();
  return dialog != nullptr && dialog->IsSurvivalCaseListing();
}

QmIniSection* TVELLPage::GetDatabaseSection() const {
  TObDatabase* database = GetDatabase();
  return database != nullptr ? &database->GetSection() : nullptr;
}

// The flag covers only changes that arrive through EnTextChanged; a direct SetModified during the
// load still marks the page and the session.
bool TVELLPage::LoadPage() {
  const TFlagScope loading(loading_);
  return LoadFromSession();
}

void TVELLPage::EnTextChanged() {
  if (!loading_) {
    SetModified();
  }
}

void TVELLPage::SetModified() {
  changed_ = true;
  if (TSession* session = GetSession()) {
    session->SetParameter(session_parameters::kModified, 1.0);
  }
}

// The leading :: picks the free function; the bare name would find this one-argument member
// instead. Both the database and the session must exist, as both are dereferenced.
bool TVELLPage::DatabaseHasVariable(int32_t kind) const {
  return ::DatabaseHasVariable(*GetDatabase(), *GetSession(), kind);
}

const char* TVELLPage::GetOriginalFieldName(const char* name, QmString& buffer) const {
  return GetDatabase()->GetOriginalFieldName(name, &buffer, true);
}

bool TVELLPage::IsAgeVariable(const char* name, const char* fieldName) const {
  return GetDatabase()->IsAgeVar(name, fieldName);
}

bool TVELLPage::IsPopulationVariable(const char* name, const char* fieldName) const {
  return GetDatabase()->IsPopVar(name, fieldName);
}

void TVELLPage::SetPrimaryDataTypeFromText(const char* text) {
  GetSession()->SetPrimaryDataType(PrimaryDataTypeCode(text, true));
}

void TVELLPage::UpdateSessionFiles(int32_t fileType) {
  GetDatabase()->SetDataFiles(*GetSession(), fileType);
}

bool TVELLPage::EvInitDialog(HWND focus) {
  TPropertyPageImp::EvInitDialog(focus);
  // Cleared before the load and not after it, so a change flag raised while loading survives.
  ClearModified();
  TVELLDialog* dialog = GetSessionDialog();
  // A page that cannot load closes the dialog's parent window and returns before DatabaseChanged,
  // which would otherwise run on a page without its data.
  if (!LoadPage()) {
    if (dialog != nullptr && dialog->GetParent() != nullptr) {
      dialog->GetParent()->CloseWindow(0);
    }
    return true;
  }
  if (dialog != nullptr && dialog->DatabaseChangePending) {
    DatabaseChanged();
    // The pending mark stays up for the other pages and is dropped by the one with the highest
    // index: with five pages, the page of index 4.
    if (Index == dialog->GetPageCount() - 1) {
      dialog->DatabaseChangePending = false;
    }
  }
  return true;
}

bool TVELLPage::GetListVariable(TListBox& list, TFieldSelection& selection) {
  // Category -1 is set first, so an early miss at any step below leaves the selection marked as
  // unfound. The name is filled in only when the field is found.
  selection.category = -1;
  const std::vector<int> selected = list.GetSelIndexes();
  TObDatabase* database = GetDatabase();
  if (selected.size() == 1 && database != nullptr) {
    const std::string name = list.GetString(selected.front()).substr(0, 59);
    if (QmField* field = database->GetFieldByName(name.c_str(), false, false)) {
      selection.category = field->GetCategory();
      selection.name = field->GetName().GetCString();
    }
  }
  return selection.category >= 0;
}

bool TVELLPage::GetSelectedVariable(TFieldSelection& selection) {
  selection = TFieldSelection{};
  return false;
}

void TVELLPage::EvCtlColor(int controlId, uint32_t controlType, TCtlColor& color) {
  // A control without a child object fails the cast and gets the base class's colours.
  if (controlType == CTLCOLOR_STATIC && dynamic_cast<TURLStatic*>(ChildWithId(controlId)) != nullptr) {
    ColorLinkLabel(color);
  } else {
    TPropertyPageImp::EvCtlColor(controlId, controlType, color);
  }
}
