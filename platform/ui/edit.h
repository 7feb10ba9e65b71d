// TEdit: a single-line or multi-line edit; its text is a static's (SetText, GetText). A multi-line edit's text has
// its lines ended by CR LF both ways, and its selection positions count the CR LF pairs, as the system's edits
// do. Every change of the text, the program's own included, sends EN_CHANGE.
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/picture_validator.h"
#include "platform/ui/static_control.h"

class TEdit : public TStatic {
 public:
  using TStatic::TStatic;

  // At most limit characters may be typed; 0 lifts the limit. A longer text already there is cut. Asked for before
  // the edit has its window, the limit holds from the window's set-up on.
  void LimitText(int limit);
  void SetReadOnly(bool readOnly);
  bool IsReadOnly() const;
  // Shows each character as ch; 0 shows the text itself.
  void SetPasswordChar(char ch);
  // Selects from start up to end; an end of -1 selects to the end of the text.
  void SetSelection(int start, int end);
  void GetSelection(int& start, int& end) const;

  // A single-line edit checks what the user types with validator (picture_validator.h); null removes it. The
  // program's own SetText is not checked.
  void SetValidator(std::unique_ptr<TValidator> validator);
  const TValidator* GetValidator() const { return validator_.get(); }
  // Whether the text is valid for the validator (true without one).
  bool IsValid() const;

 protected:
  void SetupWindow() override;

 private:
  void InstallValidator();
  void ApplyLimit();

  std::shared_ptr<const TValidator> validator_;
  std::optional<int> limit_;
};
