/*
 * Turns a session dialog's variable definition into an editing request, runs the dialog that fits
 * it and, on OK, converts the request back into the definition. With another result the caller's
 * definition is not assigned. The dictionary dialog takes no such request and only reports whether
 * something changed.
 */
#include "client/dictionary/variable_editors.h"

#include "client/dictionary/check_event_dialog.h"
#include "client/dictionary/dictionary_dialog.h"
#include "client/dictionary/edit_variable_dialog.h"
#include "client/dictionary/merge_dialog.h"
#include "client/sessionui/common/vell_dialog.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/subset/dict_update.h"
#include "platform/ui/win_values.h"

bool TVariableEditors::ShowDictionary(TVELLDialog& owner, const TFieldSelection* variable) {
  // The result of Execute is ignored: changes count however the dialog was closed.
  TDictionaryDialog dialog(owner, variable);
  dialog.Execute();
  return dialog.GetChanged();
}

int TVariableEditors::EditVariable(TVELLDialog& owner, UserVarStruct& update, int32_t editorKind, bool ratebase) {
  QmFormat format = update.format;
  QmFormat baseFormat = update.mergedFormat;
  DictUpdateStruct request(format, baseFormat);
  request.Action = static_cast<uint32_t>(update.action);
  request.Name = update.name;
  request.BaseName = update.baseName;
  request.Description = update.description;
  request.Category = ratebase ? update.eventText : update.categoryName;
  // A cause-of-death definition is a merged variable of the survival category.
  const bool causeOfDeath = editorKind == kCauseOfDeathEditor && !ratebase;
  // With ratebase set, kCauseOfDeathEditor counts as grouped and opens the plain variable editor;
  // only kMergedEditor stays merged there and opens the event dialog.
  const bool merged = editorKind == kMergedEditor || causeOfDeath;
  request.Kind = merged ? DictUpdateStruct::kMerged : DictUpdateStruct::kGrouped;
  request.CategoryCode = ratebase ? kSirCategory : causeOfDeath ? kSurvivalCategory : kUserDefinedCategory;
  request.AddOther = update.addOther ? 1 : 0;
  request.SaveToDictionary = update.saveToFile ? 1 : 0;
  int result = IDCANCEL;
  if (merged && !ratebase) {
    result = TMergeDialog(&owner, owner, request).Execute();
  } else if (editorKind == kMergedEditor) {
    result = TCheckEventDialog(&owner, owner, request).Execute();
  } else {
    result = TEditVariableDialog(&owner, owner, request).Execute();
  }
  if (result == IDOK) {
    // ToUserVarStruct replaces the whole definition, so what must survive the assignment is saved
    // first and put back after it.
    QmField* field = update.field;
    QmFormat statements = update.mergedFormat;
    update = ToUserVarStruct(request);
    update.field = field;
    if (ratebase) {
      // An event variable keeps the rate base's statements.
      update.mergedFormat = statements;
    }
  }
  return result;
}

void InstallVariableEditors() {
  // Static, so that the address handed over stays valid after the return.
  static TVariableEditors editors;
  SetDictionaryEditors(&editors);
}
