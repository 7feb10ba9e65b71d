/*
 * Gives printing and preview the same printer geometry while sending the drawing to different
 * targets. TPrintDC opens the device's document at the first page, and pages_ together with the
 * painter tells how far the job has come. TPrintPreviewDC records into a QPicture instead.
 */
#include "platform/ui/print_dc.h"

#include <QPicture>

#include "library/core/qm_exception.h"
#include "platform/ui/printer.h"
#include "platform/ui/qt/dc_impl.h"
#include "platform/ui/qt/gdi_qt.h"
#include "platform/ui/qt/print_device.h"

namespace {

std::unique_ptr<TDC::Impl> PrinterImpl(TPrintDevice& device) {
  auto impl = std::make_unique<TDC::Impl>(TDC::Impl::TKind::kPrinter, QRect(QPoint(0, 0), device.PageSize()));
  // Coordinates start at the printable area, so the sheet begins at negative ones: an origin of
  // (100, 150) puts its corner at (-100, -150).
  impl->paper = QRect(-device.PrintableOrigin(), device.PaperSize());
  impl->dpiX = device.Resolution();
  impl->dpiY = device.Resolution();
  return impl;
}

}  // namespace

TPrintDC::TPrintDC(TPrinter& printer) : TPrintDC(printer, PrinterImpl(printer.GetDevice())) {}

TPrintDC::TPrintDC(TPrinter& printer, std::unique_ptr<Impl> impl)
    : TDC(std::move(impl)), device_(printer.GetDevice()) {}

// A painter still present means the document was never completed, so it is discarded.
TPrintDC::~TPrintDC() {
  if (GetImpl().painter != nullptr) {
    AbortDoc();
  }
}

void TPrintDC::StartDoc(const std::string& docName, const std::string& output, int copies) {
  docName_ = docName;
  output_ = output;
  copies_ = copies;
  pages_ = 0;
}

bool TPrintDC::StartPage() {
  Impl& impl = GetImpl();
  if (pages_ == 0) {
    QPaintDevice* target = device_.BeginDocument(docName_, output_, copies_);
    if (target == nullptr) {
      return false;
    }
    impl.Begin(target);
    if (!impl.painter->isActive()) {
      // Without a painter, neither EndDoc nor the destructor treats this document as open.
      impl.painter.reset();
      device_.AbortDocument();
      return false;
    }
  } else if (impl.painter == nullptr || !device_.NewPage()) {
    return false;
  }
  // Pages do not inherit pens, clips or saved states from the one before.
  impl.state = TDCState();
  impl.saved.clear();
  impl.ApplyClip();
  ++pages_;
  return true;
}

// The device moves on at the next StartPage, or finishes in EndDoc.
void TPrintDC::EndPage() {}

bool TPrintDC::EndDoc() {
  if (pages_ == 0 || GetImpl().painter == nullptr) {
    return pages_ == 0;
  }
  GetImpl().End();
  return device_.EndDocument();
}

void TPrintDC::AbortDoc() {
  if (GetImpl().painter != nullptr) {
    GetImpl().End();
    device_.AbortDocument();
  }
  pages_ = 0;
}

struct TPrintPreviewDC::TPicture {
  QPicture page;
  QSize size;
};

TPrintPreviewDC::TPrintPreviewDC(TPrinter& printer)
    : TPrintDC(printer, PrinterImpl(printer.GetDevice())), picture_(std::make_unique<TPicture>()) {
  picture_->size = GetImpl().device.size();
}

TPrintPreviewDC::~TPrintPreviewDC() {
  // Painting must end here, because picture_ is destroyed before the base destructor runs.
  GetImpl().End();
}

// Hides TPrintDC::StartPage without overriding it, so call it on the preview type.
void TPrintPreviewDC::StartPage() {
  Impl& impl = GetImpl();
  impl.End();
  picture_->page = QPicture();
  impl.state = TDCState();
  impl.saved.clear();
  impl.Begin(&picture_->page);
}

void TPrintPreviewDC::EndPage() {
  GetImpl().End();
}

void TPrintPreviewDC::ReplayPage(TDC& dc, const TRect& rect) const {
  TGdiQt::DrawPicture(dc, picture_->page, picture_->size, ToQRect(rect));
}
