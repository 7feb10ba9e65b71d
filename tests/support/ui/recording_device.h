// TRecordingDevice: a paint device that keeps, page by page, what is drawn on it: text runs (text, baseline point
// and advance in device units, font, colour), lines and rectangles, with the painter's transformation applied. It
// stands in for the printer while a TRecordingPrinter lives (600 dpi, Letter landscape unless told), and records a
// window's Paint through RecordPaint.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/qt/print_device.h"
#include "platform/ui/ui_types.h"

class TWindow;

namespace ui_test {

struct TRecordedText {
  std::string text;
  double x = 0;  // the start of the baseline
  double y = 0;
  double advance = 0;
  std::string face;
  double pixelSize = 0;
  int weight = 0;
  TColor color;
};

struct TRecordedLine {
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
  TColor color;
  double width = 0;
};

struct TRecordedRect {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  TColor fill;
};

struct TRecordedPage {
  std::vector<TRecordedText> texts;
  std::vector<TRecordedLine> lines;
  std::vector<TRecordedRect> rects;
  // The first text run with exactly this text; null when none.
  const TRecordedText* FindText(const std::string& text) const;
};

class TRecordingDevice : public TPrintDevice {
 public:
  // Letter landscape (11 x 8.5 inches) at dpi.
  explicit TRecordingDevice(int dpi = 600);
  TRecordingDevice(int dpi, int width, int height);
  ~TRecordingDevice() override;

  const std::vector<TRecordedPage>& Pages() const { return pages_; }
  const std::string& Title() const { return title_; }
  int Copies() const { return copies_; }
  int Documents() const { return documents_; }
  bool Aborted() const { return aborted_; }

  // The sheet's edge this many device pixels deep is not printed (0 at first: all of the sheet is printable), as
  // on PDF output, whose edge is a quarter inch.
  void SetUnprintableEdge(int pixels) { edge_ = pixels; }

  int Resolution() const override { return dpi_; }
  QSize PageSize() const override;
  QSize PaperSize() const override { return {width_, height_}; }
  QPoint PrintableOrigin() const override { return {edge_, edge_}; }
  void SetLandscape(bool landscape) override;
  QPaintDevice* BeginDocument(const std::string& title, const std::string& output, int copies) override;
  bool PrintsCopies() const override { return true; }
  bool NewPage() override;
  bool EndDocument() override { return true; }
  void AbortDocument() override;

  // The page being drawn, for the device's paint engine.
  TRecordedPage& CurrentPage();
  // Starts a fresh recording of one page.
  void Clear();
  QPaintDevice& Target();

 private:
  class TEngine;
  class TTarget;

  int dpi_;
  int width_;
  int height_;
  int edge_ = 0;
  std::unique_ptr<TEngine> engine_;
  std::unique_ptr<TTarget> target_;
  std::vector<TRecordedPage> pages_;
  std::string title_;
  int copies_ = 0;
  int documents_ = 0;
  bool aborted_ = false;
};

// The recording device is every printer's device while it lives.
class TRecordingPrinter : public TRecordingDevice {
 public:
  explicit TRecordingPrinter(int dpi = 600);
  ~TRecordingPrinter() override;
};

// What the window's Paint draws for its whole client area, at the screen's resolution.
TRecordedPage RecordPaint(TWindow& window);

}  // namespace ui_test
