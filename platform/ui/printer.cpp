/*
 * Chooses the output device and drives a printout through a complete print job. The device comes
 * from the default print queue or PDF output, and GetDevice creates it on first use. Print settles
 * the page range and flags in the lasting print-dialog record, then calls the printout page by
 * page while a modeless box shows progress. Cancelling only sets a shared flag; the page loop
 * pumps messages so that the click arrives, and checks the flag before each page.
 */
#include "platform/ui/printer.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QStandardPaths>

#include <algorithm>

#include "library/core/qm_exception.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal_host.h"
#include "platform/ui/print_dc.h"
#include "platform/ui/printout.h"
#include "platform/ui/qt/print_device.h"
#include "platform/ui/qt/ui_runtime.h"

namespace {

// Shared by all printers and cleared when Print starts, so an abort requested earlier does not
// stop a new job.
bool userAbort = false;

const TDialogTemplate kPrinterAbortBox{"PrinterAbortBox",
                                       "Printing",
                                       {160, 62},
                                       kDialogFont,
                                       {{101, kStatic | kNoPrefix | kCenter, "", {6, 8, 148, 8}},
                                        {102, kStatic | kNoPrefix | kCenter, "", {6, 22, 148, 8}},
                                        {IDCANCEL, kDefPushButton, "Cancel", {55, 40, 50, 14}}}};

// The modeless box that shows the page being printed; its Cancel aborts the job.
class TPrinterAbortDlg : public TDialog {
 public:
  TPrinterAbortDlg(TWindow* parent, const std::string& title) : TDialog(parent, Registered()), title_(title) {}

  void ShowPage(int page) {
    SetDlgItemText(102, "Page " + std::to_string(page));
    // Lets the new text appear and a waiting click on Cancel be handled before the page is drawn.
    ui_runtime::PumpWaitingMessages();
  }

 protected:
  bool EvInitDialog(HWND focus) override {
    TDialog::EvInitDialog(focus);
    SetDlgItemText(101, title_);
    return true;
  }
  // The box stays open; the loops in Print see the flag and stop.
  void CmCancel() override { TPrinter::SetUserAbort(); }

 private:
  static std::string Registered() {
    static const bool registered = (RegisterDialogTemplate(kPrinterAbortBox), true);
    return registered ? kPrinterAbortBox.name : std::string();
  }

  std::string title_;
};

// The PDF file proposed for a printout: its title, in the folder of the file chosen last while that folder is
// there, else in the documents folder, or in the home folder while the user has no documents folder (a new account),
// so that the file proposed can be written.
std::string ProposedOutputFile(const std::string& title, const std::string& last) {
  std::string name = title.empty() ? std::string("Printout") : title;
  // Path separators and control characters become underscores, so "Q1/Q2" gives "Q1_Q2.pdf". The
  // unsigned cast keeps the bytes of non-ASCII characters, which may be negative as char, from
  // counting as control characters.
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c == '/' || c == '\\' || static_cast<unsigned char>(c) < ' '; },
      '_');
  const QDir lastFolder = QFileInfo(ui_runtime::ToQt(last)).absoluteDir();
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QDir folder = !last.empty() && lastFolder.exists()               ? lastFolder
                      : !documents.isEmpty() && QDir(documents).exists() ? QDir(documents)
                                                                         : QDir::home();
  return ui_runtime::FromQt(folder.filePath(ui_runtime::ToQt(name + ".pdf")));
}

}  // namespace

TPrinter::TPrinter() {
  const QPrinterInfo queue = QPrinterInfo::defaultPrinter();
  pdfOutput_ = queue.isNull();
  device_ = pdfOutput_ ? kPdfDevice : ui_runtime::FromQt(queue.printerName());
  driver_ = pdfOutput_ ? std::string() : ui_runtime::FromQt(queue.makeAndModel());
  pageSetup_.PrinterName = device_;
}

TPrinter::~TPrinter() = default;

bool TPrinter::Setup(TWindow* owner) {
  // The dialog edits a copy, so cancelling leaves the settings untouched.
  TPageSetupData data = pageSetup_;
  if (!GetModalHost().PageSetupDialog(owner, data)) {
    return false;
  }
  pageSetup_ = data;
  return true;
}

TPrintDevice& TPrinter::GetDevice() {
  // An installed device takes precedence on every call and is not stored, so the printer's own
  // device returns once it is removed.
  TPrintDevice* device = InstalledPrintDevice();
  if (device == nullptr) {
    if (printDevice_ == nullptr) {
      printDevice_ = pdfOutput_ ? MakePdfDevice() : MakeQueueDevice(device_);
    }
    device = printDevice_.get();
  }
  // Set on each call, so an orientation changed in Setup applies from the next call on.
  device->SetLandscape(pageSetup_.Orientation == DMORIENT_LANDSCAPE);
  return *device;
}

void TPrinter::SetUserAbort() {
  userAbort = true;
}

bool TPrinter::Print(TWindow* parent, TPrintout& printout, bool prompt) {
  userAbort = false;
  TPrintDevice& device = GetDevice();
  TPrintDC dc(*this);
  printout.SetPrintParams(&dc, {dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)});
  int selFromPage = 0;
  int selToPage = 0;
  printout.GetDialogInfo(setup_.MinPage, setup_.MaxPage, selFromPage, selToPage);
  // Flags survive from the last print, so a choice this printout cannot offer is cleared. With no
  // selection, PD_SELECTION (0x1) becomes PD_NOSELECTION (0x4). The next line treats page ranges
  // the same way.
  setup_.Flags = selFromPage != 0 ? setup_.Flags & ~PD_NOSELECTION : (setup_.Flags & ~PD_SELECTION) | PD_NOSELECTION;
  setup_.Flags = setup_.MinPage != 0 ? setup_.Flags & ~PD_NOPAGENUMS : (setup_.Flags & ~PD_PAGENUMS) | PD_NOPAGENUMS;
  // The print dialog proposes a file named after what prints; without the dialog the file named last is written.
  if (pdfOutput_ && (prompt || setup_.OutputFile.empty())) {
    setup_.OutputFile = ProposedOutputFile(printout.GetTitle(), setup_.OutputFile);
  }
  if (prompt && TPrintDialog(parent, setup_).Execute() != IDOK) {
    // BeginPrinting has not run yet, so no EndPrinting is due.
    return false;
  }
  printout.BeginPrinting();
  bool printed = false;
  // An abort during the dialog or BeginPrinting skips the job, but EndPrinting still runs.
  if (!userAbort) {
    // The record is read after BeginPrinting, which may have set the page count.
    const bool selection = (setup_.Flags & PD_SELECTION) != 0;
    const bool range = (setup_.Flags & PD_PAGENUMS) != 0;
    const int fromPage = selection ? selFromPage : (range ? setup_.FromPage : setup_.MinPage);
    const int toPage = selection ? selToPage : (range ? setup_.ToPage : setup_.MaxPage);
    const int copies = std::max(1, setup_.Copies);
    // For three copies, a device that repeats pages itself gets one pass; otherwise the whole
    // range runs three times, giving 1, 2, 1, 2, 1, 2 for two pages.
    const int passes = device.PrintsCopies() ? 1 : copies;
    dc.StartDoc(printout.GetTitle(), setup_.OutputFile, copies);
    try {
      TPrinterAbortDlg box(parent, printout.GetTitle());
      box.Create();
      for (int pass = 0; pass < passes && !userAbort; ++pass) {
        printout.BeginDocument(fromPage, toPage, pfBoth);
        // HasPage can end the run before toPage, for a printout that learns its length only while
        // printing.
        for (int page = fromPage; page <= toPage && !userAbort && printout.HasPage(page); ++page) {
          box.ShowPage(page);
          if (!dc.StartPage()) {
            // Thrown inside the try block, so the handler below discards the document and calls
            // EndPrinting.
            QmException::ThrowFormatted("The printout could not be written to \"%s\".", "TPrinter",
                                        setup_.OutputFile.c_str());
          }
          TRect rect{0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)};
          printout.PrintPage(page, rect, pfBoth);
          dc.EndPage();
          ui_runtime::PumpWaitingMessages();
        }
        // Also runs after an abort, pairing with BeginDocument; an exception skips it.
        printout.EndDocument();
      }
    } catch (...) {
      dc.AbortDoc();
      printout.EndPrinting();
      throw;
    }
    if (userAbort) {
      dc.AbortDoc();
    } else {
      // False when no page was started, for instance because HasPage refused the first one.
      printed = dc.GetPagesPrinted() > 0;
      if (!dc.EndDoc()) {
        // This failure lies outside the try block, so EndPrinting has to be called here before
        // throwing.
        printout.EndPrinting();
        QmException::ThrowFormatted("The printout could not be written to \"%s\".", "TPrinter",
                                    setup_.OutputFile.c_str());
      }
    }
  }
  printout.EndPrinting();
  return printed;
}
