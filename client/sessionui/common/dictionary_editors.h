// TDictionaryEditors: the dictionary and the variable editors that a session dialog opens. The default runs each by
// its dialog template, and counts OK in the dictionary as "variables changed"; the dictionary layer installs the
// real editors (client/dictionary/variable_editors.h).
#pragma once

#include <cstdint>

class TVELLDialog;
struct TFieldSelection;
struct UserVarStruct;

class TDictionaryEditors {
 public:
  // Editor kinds of a variable update.
  static constexpr int32_t kGroupEditor = 1;
  static constexpr int32_t kMergedEditor = 2;
  // A survival cause-of-death definition (a merged variable of one grouping).
  static constexpr int32_t kCauseOfDeathEditor = 3;

  virtual ~TDictionaryEditors() = default;
  // The dictionary of the dialog's database ("DictionaryMainBox"), positioned on the variable when one is given;
  // true when it changed variables.
  virtual bool ShowDictionary(TVELLDialog& owner, const TFieldSelection* variable);
  // The editor of the update: on the rate base with kMergedEditor "DictEventVarBox", on the database with it
  // "MergeVariableBox", kGroupEditor "DictionaryModifyBox", kCauseOfDeathEditor "MergeVariableBox". The dialog's
  // result; IDCANCEL changes nothing.
  virtual int EditVariable(TVELLDialog& owner, UserVarStruct& update, int32_t editorKind, bool ratebase);
};

// The installed editors; installing null brings the default back.
TDictionaryEditors& GetDictionaryEditors();
void SetDictionaryEditors(TDictionaryEditors* editors);
