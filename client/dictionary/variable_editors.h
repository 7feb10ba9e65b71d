// The variable editors a session dialog opens for its user-defined variables: for the referent-rate base's event
// variables the MP-SIR event-variable dialog (over a merged base) or the variable editor (over a grouped one), and
// for the database's variables the variable editor (grouped) or the merged-variable editor (merged). Each works on an
// editing request made from the session dialog's definition and gives the definition back on OK.
#pragma once

#include "client/sessionui/common/dictionary_editors.h"

class TVariableEditors : public TDictionaryEditors {
 public:
  // The dictionary dialog; true when it changed a definition or the categories.
  bool ShowDictionary(TVELLDialog& owner, const TFieldSelection* variable) override;
  int EditVariable(TVELLDialog& owner, UserVarStruct& update, int32_t editorKind, bool ratebase) override;
};

// Makes these the session dialogs' editors for the life of the program.
void InstallVariableEditors();
