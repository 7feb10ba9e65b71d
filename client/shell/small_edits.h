// Two edit controls of the session pages and small dialogs: TNoEscapeEdit keeps the Escape key from the edit (it
// neither types nor reaches the dialog, which would close), TNumberEdit takes only the digits 0 to 9 and Backspace
// as typed characters. Both stand for an edit of the parent dialog's template.
#pragma once

#include "platform/ui/edit.h"

class TNoEscapeEdit : public TEdit {
 public:
  using TEdit::TEdit;

 protected:
  void EvKeyDown(uint32_t key, uint32_t repeatCount, uint32_t flags) override;
  void EvChar(uint32_t key, uint32_t repeatCount, uint32_t flags) override;
};

class TNumberEdit : public TEdit {
 public:
  using TEdit::TEdit;

 protected:
  void EvChar(uint32_t key, uint32_t repeatCount, uint32_t flags) override;
};
