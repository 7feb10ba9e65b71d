/*
 * Gives session dialogs one access point for the dictionary and variable editors, with
 * template-only dialogs as the fallback for when nothing is installed.
 */
#include "client/sessionui/common/dictionary_editors.h"

#include "client/sessionui/common/vell_dialog.h"
#include "platform/ui/dialog.h"

namespace {

TDictionaryEditors* installed = nullptr;

}  // namespace

// The selection is not used here, so this default opens the dictionary unpositioned.
bool TDictionaryEditors::ShowDictionary(TVELLDialog& owner, const TFieldSelection* /*variable*/) {
  return TDialog(&owner, "DictionaryMainBox").Execute() == IDOK;
}

int TDictionaryEditors::EditVariable(TVELLDialog& owner, UserVarStruct& /*update*/, int32_t editorKind, bool ratebase) {
  const char* name = "DictionaryModifyBox";
  if (editorKind == kMergedEditor) {
    name = ratebase ? "DictEventVarBox" : "MergeVariableBox";
  } else if (editorKind == kCauseOfDeathEditor) {
    name = "MergeVariableBox";
  }
  return TDialog(&owner, name).Execute();
}

TDictionaryEditors& GetDictionaryEditors() {
  static TDictionaryEditors standard;
  return installed != nullptr ? *installed : standard;
}

void SetDictionaryEditors(TDictionaryEditors* editors) {
  // Just the pointer is kept, so the object must outlive its installation.
  installed = editors;
}
