// What the opened database and the variable checks show, in the program's windows: message boxes, the warning box
// (TWarningRepeatDlg) and the rejected-variable dialog (TRejectedVarDialog). The MDI client installs it at start-up
// (SetDatabaseUI).
#pragma once

#include "engine/catalog/database_services.h"

class TShellDatabaseUI : public TDatabaseUI {
 public:
  int32_t ShowMessageBox(TWindow* parent, const char* text, const char* caption, TBoxButtons buttons,
                         TBoxIcon icon) override;
  // setting 1 shows the do-not-show-again check box, flag Cancel; the box's own result is answered (nothing is
  // stored: the caller decides).
  int32_t ShowWarningRepeat(TWindow* parent, const char* caption, const char* text, const char* helpText,
                            int32_t setting, bool flag) override;
  // firstFlag: Yes and No replace OK; secondFlag: Cancel is offered.
  int32_t ShowRejectedVariables(TWindow* parent, TVarCounter& counter, const char* caption, bool firstFlag,
                                bool secondFlag) override;
};
