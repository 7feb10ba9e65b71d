// "Edit Description" ("DescriptionBox"): edits the free-text description of a variable for the variable editors.
// The description is kept on one line: OK turns every line break typed into one blank.
#pragma once

#include <string>

#include "library/core/qm_string.h"
#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"
#include "platform/ui/win_values.h"

class TDescriptionDialog : public TDialog {
 public:
  static constexpr int kTextId = 101;
  static constexpr int kHelpId = IDHELP;
  // The description's limit, the terminating zero counted.
  static constexpr int kTextLimit = 512;

  // merged chooses the help page of the merged-variable editor.
  TDescriptionDialog(TWindow* parent, const QmString& description, bool merged,
                     const std::string& templateName = "DescriptionBox");

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

  // The description given, or the one typed after OK.
  const QmString& GetDescription() const noexcept { return description_; }

 protected:
  bool EvInitDialog(HWND focus) override;
  void CmOk() override;

 private:
  void CmHelp();

  TEdit text_;
  QmString description_;
  bool merged_;
};
