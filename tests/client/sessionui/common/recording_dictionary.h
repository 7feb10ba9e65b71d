// A dictionary stand-in for the session dialogs' tests: installed while it lives, it notes the variable each opening
// of the dictionary was positioned on ("" for none) and opens nothing.
#pragma once

#include <string>
#include <vector>

#include "client/sessionui/common/dictionary_editors.h"
#include "client/shell/field_trees.h"

namespace session_test {

class TRecordingDictionary : public TDictionaryEditors {
 public:
  TRecordingDictionary() : previous_(GetDictionaryEditors()) { SetDictionaryEditors(this); }
  ~TRecordingDictionary() override { SetDictionaryEditors(&previous_); }
  TRecordingDictionary(const TRecordingDictionary&) = delete;
  TRecordingDictionary& operator=(const TRecordingDictionary&) = delete;
  bool ShowDictionary(TVELLDialog&, const TFieldSelection* variable) override {
    opened.push_back(variable != nullptr ? variable->name : "");
    return false;
  }
  std::vector<std::string> opened;

 private:
  TDictionaryEditors& previous_;
};

}  // namespace session_test
