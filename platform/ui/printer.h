// TPrinter: the application's printer settings. It is the system's default print queue, or, on a machine without
// one, PDF output (600 dots per inch, Letter, the whole sheet printable), so that there is always a printer and it
// reports no error. The page set-up keeps margins in thousandths of an inch and the paper orientation; Setup runs
// the page set-up dialog through the modal host. The print-dialog record (GetSetup) lasts from one print to the
// next; for PDF output it names the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/print_dialog.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/win_values.h"

class TPrintDevice;
class TPrintout;
class TWindow;

// The device name of PDF output.
inline constexpr const char* kPdfDevice = "PDF";

struct TPageSetupData {
  uint32_t Flags = PSD_INTHOUSANDTHSOFINCHES;
  TRect Margins;  // left, top, right and bottom margin, 1/1000 inch
  int Orientation = DMORIENT_PORTRAIT;
  std::string PrinterName;
};

class TPrinter {
 public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // 0 when the printer can be used; otherwise a PDERR_ code.
  int GetError() const { return error_; }
  // Marks the printer unusable with a PDERR_ code (0: usable again), as a print queue that went away leaves it.
  void SetError(int error) { error_ = error; }
  bool IsPdfOutput() const { return pdfOutput_; }
  // The print queue's name, or kPdfDevice.
  const std::string& GetDeviceName() const { return device_; }
  const std::string& GetDriverName() const { return driver_; }
  const std::string& GetOutputName() const { return output_; }

  TPageSetupData& GetPageSetupData() { return pageSetup_; }
  const TPageSetupData& GetPageSetupData() const { return pageSetup_; }

  // The page set-up dialog, owned by owner; true and the new settings kept when the user confirmed.
  bool Setup(TWindow* owner);

  TPrintDialog::TData& GetSetup() { return setup_; }

  // Prints the printout: SetPrintParams with a device context of the printer and GetDialogInfo; the print dialog
  // owned by parent when prompt is set; BeginPrinting; then (for each copy the device does not make itself)
  // BeginDocument and, from the first to the last page the record chooses (the selection, the page range, or the
  // minimum to the maximum page), HasPage and PrintPage while HasPage agrees; EndDocument; EndPrinting. A modeless
  // "Printing" box shows the page being printed; its Cancel, or SetUserAbort, stops the job between pages and
  // nothing of it is left. Answers whether a document was printed; raises QmException when the output could not be
  // written (nothing of it is left then). Printing to PDF, the dialog proposes a file named after the printout's
  // title, in the folder of the file chosen last; without the dialog the file chosen last is written (the title's
  // file when none was).
  bool Print(TWindow* parent, TPrintout& printout, bool prompt);
  // Aborts every print job under way: it prints no further page and leaves nothing.
  static void SetUserAbort();

  // The device the printer prints on (a device installed for tests, else its own), in the page set-up's
  // orientation.
  TPrintDevice& GetDevice();

 private:
  int error_ = 0;
  bool pdfOutput_ = false;
  std::string device_;
  std::string driver_;
  std::string output_;
  TPageSetupData pageSetup_;
  TPrintDialog::TData setup_;
  std::unique_ptr<TPrintDevice> printDevice_;
};
