// What a printer's device context prints on: the print queue, PDF output, or a device a test installs in their
// place (a recording one). A device knows its resolution and page size and makes documents of pages.
#pragma once

#include <QPoint>
#include <QSize>

#include <memory>
#include <string>

class QPaintDevice;

class TPrintDevice {
 public:
  virtual ~TPrintDevice() = default;

  // Dots per inch, the same both ways.
  virtual int Resolution() const = 0;
  // The printable area of the sheet, in device pixels; its top left corner is the origin of what is drawn.
  virtual QSize PageSize() const = 0;
  // The whole sheet, and where the printable area lies on it, in device pixels. By default all of it is printable.
  virtual QSize PaperSize() const { return PageSize(); }
  virtual QPoint PrintableOrigin() const { return {0, 0}; }
  virtual void SetLandscape(bool landscape) = 0;
  // Starts a document of its first page: what to paint on, or null when it cannot start. output names the PDF file
  // of PDF output; copies are the device's to make when PrintsCopies.
  virtual QPaintDevice* BeginDocument(const std::string& title, const std::string& output, int copies) = 0;
  virtual bool PrintsCopies() const = 0;
  // Ends the page and starts the next, while the document's painter is active.
  virtual bool NewPage() = 0;
  // After the document's painter ended: false when the output could not be completed (nothing is left then).
  virtual bool EndDocument() = 0;
  // After the document's painter ended: nothing of the document is kept.
  virtual void AbortDocument() = 0;
};

// PDF output (600 dots per inch, Letter, printable inside a quarter inch of every edge as a desk printer's sheet is,
// written to a sibling temporary file and renamed over the named one when it is complete), or the print queue of
// that name (printable where the queue's printer prints).
std::unique_ptr<TPrintDevice> MakePdfDevice();
std::unique_ptr<TPrintDevice> MakeQueueDevice(const std::string& queue);

// A device every printer uses instead of its own while it is installed (null: their own); for tests.
void InstallPrintDevice(TPrintDevice* device);
TPrintDevice* InstalledPrintDevice();
