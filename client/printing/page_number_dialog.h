// TPageNumberDialog ("PageNumberBox", "Select A Page To View"): asks the print preview for the page to go to. OK
// takes a page from 1 to the largest allowed page; any other entry (0, a number above it, nothing) shows "Enter a
// page number between 1 and <largest>" and the dialog stays open.
#pragma once

#include "client/shell/small_edits.h"
#include "platform/ui/dialog.h"

class TPageNumberDialog : public TDialog {
 public:
  static constexpr int kPageNumberId = 3013;

  // pageNumber: on entry the largest allowed page, on OK the chosen page.
  TPageNumberDialog(TWindow* parent, int& pageNumber);

 protected:
  bool EvInitDialog(HWND focus) override;
  void CmOk() override;

 private:
  TNumberEdit edit_;
  int& pageNumber_;
  int largest_;
};
