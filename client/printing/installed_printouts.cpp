#include "client/printing/installed_printouts.h"

#include <string>

#include "client/printing/print_preview_win.h"
#include "client/printing/vell_printout.h"
#include "client/printing/zmx_printout.h"
#include "client/results/mdi_matrix.h"
#include "client/results/result_printing.h"
#include "client/sessionui/session_printing.h"
#include "client/shell/qel_app.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/print_dc.h"
#include "platform/ui/printer.h"

namespace {

constexpr const char* kAppTitle = "Orbalux";

TQelApp& App() {
  return *GetQelApp();
}

void PrintOrPreview(TPrintout& printout, TWindow& dataWindow, const std::string& previewTitle, bool preview) {
  TQelApp& app = App();
  TPrinter& printer = app.GetPrinter();
  if (!preview) {
    printer.Print(app.GetMainWindow(), printout, true);
    return;
  }
  printer.GetSetup().Flags &= ~(PD_PAGENUMS | PD_SELECTION);
  TPrintPreviewWin window(app.GetMainWindow(), printer, printout, dataWindow, previewTitle);
  window.Create();
  app.BeginModal(window);
}

class TSessionPrintouts : public TSessionPrinting {
 public:
  void Print(const TSessionPrintRequest& request) override {
    const TRect& margins = request.margins;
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

  // The printout is laid out on a device context of the printer without printing a page.
  void WriteSessionInfo(TMDIMatrix& window, std::ostream& out) override {
    TPrinter& printer = App().GetPrinter();
    const TRect& margins = printer.GetPageSetupData().Margins;
    TVellPrintout printout(printer, window.GetCaption(), &window, kAppTitle, window.Session(), false, margins.left,
                           margins.top, margins.right, margins.bottom);
    TPrintDC dc(printer);
    printout.SetPrintParams(&dc, {dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)});
    printout.BeginPrinting();
    printout.EndPrinting();
    printout.WriteSessionInfoText(out);
  }
};

}  // namespace

void InstallPrintouts() {
  static TSessionPrintouts sessions;
  static TResultPrintouts results;
  SetSessionPrinting(&sessions);
  SetResultPrinting(&results);
}
