// The printer's device contexts. Both report the printer's capabilities (HORZRES and VERTRES the printable area in
// device pixels, PHYSICALWIDTH, PHYSICALHEIGHT, PHYSICALOFFSETX and PHYSICALOFFSETY the sheet and where the printable
// area lies on it, LOGPIXELSX and LOGPIXELSY the dots per inch), measure text as the printer does, draw vectors, and
// take only the R2_COPYPEN drawing mode.
//
// TPrintDC prints on the printer's device (the print queue, else PDF output): StartDoc, then StartPage and EndPage
// round each page's drawing, then EndDoc (or AbortDoc). Without StartDoc it measures only, as the layout of a
// printout needs.
//
// TPrintPreviewDC draws a page into a picture of the printer's page (between StartPage and EndPage), which
// ReplayPage then draws scaled on another device context.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/dc.h"

class TPrinter;
class TPrintDevice;

class TPrintDC : public TDC {
 public:
  explicit TPrintDC(TPrinter& printer);
  ~TPrintDC() override;

  // Starts a document; output names the PDF file of PDF output, copies are the device's to make (TPrinter::Print
  // repeats the pages where the device does not). Nothing reaches the device before the first page.
  void StartDoc(const std::string& docName, const std::string& output, int copies = 1);
  // False when the device could not start the page (the output could not be written).
  bool StartPage();
  void EndPage();
  // Completes the document; false when its output failed, and then nothing of it is left. A document without a
  // page leaves nothing.
  bool EndDoc();
  // Nothing of the document is left.
  void AbortDoc();
  int GetPagesPrinted() const { return pages_; }

 protected:
  TPrintDC(TPrinter& printer, std::unique_ptr<Impl> impl);

 private:
  TPrintDevice& device_;
  std::string docName_;
  std::string output_;
  int copies_ = 1;
  int pages_ = 0;
};

class TPrintPreviewDC : public TPrintDC {
 public:
  explicit TPrintPreviewDC(TPrinter& printer);
  ~TPrintPreviewDC() override;

  // A fresh picture of the page is drawn from here to EndPage.
  void StartPage();
  void EndPage();
  // Draws the last page's picture scaled to rect of dc.
  void ReplayPage(TDC& dc, const TRect& rect) const;

 private:
  struct TPicture;
  std::unique_ptr<TPicture> picture_;
};
