// The printing commands of a case-listing window: Print, Print Preview and Copy Session Information, through the
// installed table printing.
#include <sstream>

#include "client/results/mdi_table.h"
#include "client/results/table_printing.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/qel_app.h"
#include "client/shell/variable_definitions_check.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/cursor.h"
#include "platform/ui/print_dialog.h"
#include "platform/ui/printer.h"
#include "platform/ui/win_values.h"

namespace {

constexpr const char* kClass = "TMDITable";

}  // namespace

// The preference is set back to the value read before the printout, after a preview as after a print.
void TMDITable::RunPrintout(bool preview) {
  if (ReportFileChanged("Print")) {
    return;
  }
  try {
    bool include = true;
    if (session_ != nullptr && !BuildVariableDefinitions(this, *session_, include)) {
      return;
    }
    TQelApp& app = *GetQelApp();
    if (preview) {
      uint32_t& flags = app.GetPrinter().GetSetup().Flags;
      flags &= ~PD_PAGENUMS;
      if (Grid().HasSelectedRows()) {
        const int answer = MessageBox("Preview selected rows only?", "Orbalux", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) {
          return;
        }
        flags = answer == IDYES ? flags | PD_SELECTION : flags & ~PD_SELECTION;
      } else {
        flags &= ~PD_SELECTION;
      }
    }
    const TUserDefinitionsLeftOut definitions(include);
    if (preview) {
      Grid().SaveColumnSelection(false);
    }
    {
      const TPrintingFlag printing(app);
      GetTablePrinting().Print(*this, preview);
    }
    if (preview) {
      Grid().SaveColumnSelection(true);
    }
  } catch (QmException& exception) {
    exception.AddCallpath(preview ? "CmPrintPreview()" : "CmPrint()", kClass);
    ShowExceptionDialog(this, exception);
  }
  Grid().Invalidate(true);
  Grid().SetFocus();
}

void TMDITable::CmPrint() {
  RunPrintout(false);
}

void TMDITable::CmPrintPreview() {
  RunPrintout(true);
}

// The text goes to the clipboard at once: no file stands between the printout and the clipboard.
void TMDITable::CmCopySessionInformation() {
  {
    TWaitCursor wait;
    TQelApp* app = GetQelApp();
    if (app == nullptr || app->GetPrinter().GetError() != 0) {
      MessageBox(
          "When copying session information to the clipboard, line breaks are based on printer settings.  You can "
          "not copy without a defined printer.",
          "Copy Session Information", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    try {
      std::ostringstream text;
      GetTablePrinting().WriteSessionInfo(*this, text);
      TClipboard::SetText(text.str());
    } catch (QmException& exception) {
      exception.AddCallpath("CmCopySessionInformation()", kClass);
      ShowExceptionDialog(this, exception);
    }
  }
  ReportFileChanged("Proceed");
}
