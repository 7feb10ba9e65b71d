/*
 * Connects the windows' printing commands with the printouts that carry them out. Each Print
 * builds a printout on the stack from the window's caption, contents and margins and hands it to
 * PrintOrPreview, which prints it or shows it in a modal preview. Copying the session information
 * takes another path: the printout is laid out on a printer context and then writes its text.
 * InstallPrintouts registers the three objects, which hold no data of their own.
 */
#include "client/printing/installed_printouts.h"

#include <string>

#include "client/printing/obtbl_printout.h"
#include "client/printing/print_preview_win.h"
#include "client/printing/vell_printout.h"
#include "client/printing/zmx_printout.h"
#include "client/results/mdi_matrix.h"
#include "client/results/mdi_table.h"
#include "client/results/result_printing.h"
#include "client/results/table_printing.h"
#include "client/sessionui/common/session_printing.h"
#include "client/shell/qel_app.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/print_dc.h"
#include "platform/ui/printer.h"

namespace {

constexpr const char* kAppTitle = "Orbalux";

TQelApp& App() {
  return *GetQelApp();
}

// keepSelection: the preview shows the selection when the print-dialog data holds it.
void PrintOrPreview(TPrintout& printout, TWindow& dataWindow, const std::string& previewTitle, bool preview,
                    bool keepSelection = false) {
  TQelApp& app = App();
  TPrinter& printer = app.GetPrinter();
  if (!preview) {
    printer.Print(app.GetMainWindow(), printout, true);
    return;
  }
  // The setup belongs to the application's printer and outlasts this call, so a page range chosen
  // for an earlier job would otherwise carry over into the preview. The mask is chosen before it
  // is inverted: PD_PAGENUMS alone with keepSelection, both flags without it.
  printer.GetSetup().Flags &= ~(keepSelection ? PD_PAGENUMS : PD_PAGENUMS | PD_SELECTION);
  TPrintPreviewWin window(app.GetMainWindow(), printer, printout, dataWindow, previewTitle);
  window.Create();
  // The window refers to the caller's printout, and both are locals, so they must stay in scope
  // until the modal run returns.
  app.BeginModal(window);
}

// The session information as a window's printout lays it out on a device context of the printer, without printing
// a page.
void WriteLaidOutSessionInfo(TWindow& window, const TSession& session, const std::string& title, std::ostream& out) {
  TPrinter& printer = App().GetPrinter();
  const TRect& margins = printer.GetPageSetupData().Margins;
  TVellPrintout printout(printer, title, &window, kAppTitle, session, false, margins.left, margins.top, margins.right,
                         margins.bottom);
  TPrintDC dc(printer);
  // The layout depends on the device, so the context and its resolution are set before
  // BeginPrinting. The text is read after EndPrinting and has to outlast it.
  printout.SetPrintParams(&dc, {dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)});
  printout.BeginPrinting();
  printout.EndPrinting();
  printout.WriteSessionInfoText(out);
}

class TSessionPrintouts : public TSessionPrinting {
 public:
  void Print(const TSessionPrintRequest& request) override {
    const TRect& margins = request.margins;
    // The margins come from the request here, not from the printer's page setup as in the other
    // printouts.
    TVellPrintout printout(App().GetPrinter(), request.window->GetCaption(), request.window, kAppTitle,
                           *request.session, request.doNotAsk, margins.left, margins.top, margins.right,
                           margins.bottom);
    PrintOrPreview(printout, *request.window, request.title, request.preview);
  }
};

class TResultPrintouts : public TResultPrinting {
 public:
  void Print(TMDIMatrix& window, bool preview) override {
    TPrinter& printer = App().GetPrinter();
    const TRect& margins = printer.GetPageSetupData().Margins;
    TZmxPrintout printout(printer, window.GetCaption(), window.Grid(), kAppTitle, window.Session(), preview,
                          margins.left, margins.top, margins.right, margins.bottom);
    PrintOrPreview(printout, window.Grid(), window.GetCaption() + "  Print Preview", preview);
  }

  void WriteSessionInfo(TMDIMatrix& window, std::ostream& out) override {
    WriteLaidOutSessionInfo(window, window.Session(), window.GetCaption(), out);
  }
};

// A listing without a session prints without session-information pages.
class TTablePrintouts : public TTablePrinting {
 public:
  void Print(TMDITable& window, bool preview) override {
    TPrinter& printer = App().GetPrinter();
    const TRect& margins = printer.GetPageSetupData().Margins;
    // Takes the place of a missing session, since the printout's constructor wants a reference.
    // Declared before the printout, it also outlives it.
    const TSession none;
    TObtblPrintout printout(printer, window.GetCaption(), window.Grid(), kAppTitle,
                            window.Session() != nullptr ? *window.Session() : none, preview, margins.left, margins.top,
                            margins.right, margins.bottom);
    if (window.Session() == nullptr) {
      // Has to come before PrintOrPreview, which would otherwise lay out pages for the empty
      // session.
      printout.LeaveOutSessionPages();
    }
    PrintOrPreview(printout, window.Grid(), window.GetCaption() + "  Print Preview", preview, true);
  }

  void WriteSessionInfo(TMDITable& window, std::ostream& out) override {
    // Checked first because the call below dereferences the session.
    if (window.Session() == nullptr) {
      QmException::Throw("A listing without a session has no session information", "TTablePrintouts");
    }
    WriteLaidOutSessionInfo(window, *window.Session(), window.GetCaption(), out);
  }
};

}  // namespace

void InstallPrintouts() {
  // The setters take plain pointers, so the objects are static and last until the program ends; a
  // second call installs the same ones again.
  static TSessionPrintouts sessions;
  static TResultPrintouts results;
  static TTablePrintouts tables;
  SetSessionPrinting(&sessions);
  SetResultPrinting(&results);
  SetTablePrinting(&tables);
}
