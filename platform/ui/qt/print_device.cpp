#include "platform/ui/qt/print_device.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "platform/ui/qt/ui_runtime.h"

namespace {

constexpr int kPdfResolution = 600;
// The edge of the sheet a desk printer leaves unprinted; PDF output keeps it too, so that what is drawn at the
// printable area's corner (a printout's header) does not touch the paper's edge.
constexpr double kPdfUnprintableInches = 0.25;

class TQPrinterDevice : public TPrintDevice {
 public:
  explicit TQPrinterDevice(const std::string* queue) : printer_(QPrinter::HighResolution), pdf_(queue == nullptr) {
    printer_.setFullPage(false);
    if (pdf_) {
      printer_.setOutputFormat(QPrinter::PdfFormat);
      printer_.setResolution(kPdfResolution);
      printer_.setPageSize(QPageSize(QPageSize::Letter));
      const double edge = kPdfUnprintableInches;
      printer_.setPageMargins(QMarginsF(edge, edge, edge, edge), QPageLayout::Inch);
    } else {
      printer_.setPrinterName(ui_runtime::ToQt(*queue));
      printer_.setPageMargins(printer_.pageLayout().minimumMargins(), printer_.pageLayout().units());
    }
  }

  int Resolution() const override { return printer_.resolution(); }
  QSize PageSize() const override { return printer_.pageLayout().paintRectPixels(printer_.resolution()).size(); }
  QSize PaperSize() const override { return printer_.pageLayout().fullRectPixels(printer_.resolution()).size(); }
  QPoint PrintableOrigin() const override {
    return printer_.pageLayout().paintRectPixels(printer_.resolution()).topLeft();
  }
  void SetLandscape(bool landscape) override {
    printer_.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  }

  QPaintDevice* BeginDocument(const std::string& title, const std::string& output, int copies) override {
    printer_.setDocName(ui_runtime::ToQt(title));
    if (!pdf_) {
      printer_.setCopyCount(copies);
      return &printer_;
    }
    if (output.empty()) {
      return nullptr;
    }
    std::string temporary = output + ".XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
      return nullptr;
    }
    close(descriptor);
    target_ = output;
    temporary_ = temporary;
    printer_.setOutputFileName(ui_runtime::ToQt(temporary_));
    return &printer_;
  }

  bool PrintsCopies() const override { return !pdf_ && printer_.supportsMultipleCopies(); }
  bool NewPage() override { return printer_.newPage(); }

  bool EndDocument() override {
    if (!pdf_) {
      return printer_.printerState() != QPrinter::Error;
    }
    const bool written =
        printer_.printerState() != QPrinter::Error && std::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!written) {
      std::remove(temporary_.c_str());
    }
    temporary_.clear();
    return written;
  }

  void AbortDocument() override {
    if (!pdf_) {
      printer_.abort();
    } else if (!temporary_.empty()) {
      std::remove(temporary_.c_str());
      temporary_.clear();
    }
  }

 private:
  QPrinter printer_;
  bool pdf_;
  std::string target_;
  std::string temporary_;
};

TPrintDevice*& Installed() {
  static TPrintDevice* device = nullptr;
  return device;
}

}  // namespace

std::unique_ptr<TPrintDevice> MakePdfDevice() {
  return std::make_unique<TQPrinterDevice>(nullptr);
}

std::unique_ptr<TPrintDevice> MakeQueueDevice(const std::string& queue) {
  return std::make_unique<TQPrinterDevice>(&queue);
}

void InstallPrintDevice(TPrintDevice* device) {
  Installed() = device;
}

TPrintDevice* InstalledPrintDevice() {
  return Installed();
}
