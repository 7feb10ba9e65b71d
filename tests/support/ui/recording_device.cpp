/*
 * Records painter calls instead of drawing them. A QPainter on the target gets its metrics from
 * TTarget and sends its output to TEngine, which maps it to device pixels and appends it to the
 * current page; both work on the owning device's fields, so neither may outlive it. BeginDocument
 * and NewPage add the pages. TRecordingPrinter registers such a device for its lifetime, while
 * RecordPaint makes a temporary one the size of a window's client area.
 */
#include "tests/support/ui/recording_device.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTextItem>

#include "platform/ui/dc.h"
#include "platform/ui/qt/gdi_qt.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/window.h"

namespace ui_test {

namespace {

TColor ColorOf(const QColor& color) {
  return FromQColor(color);
}

}  // namespace

class TRecordingDevice::TEngine : public QPaintEngine {
 public:
  explicit TEngine(TRecordingDevice& device) : QPaintEngine(QPaintEngine::AllFeatures), device_(device) {}

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }

  // Qt reports only the parts that changed, so the others keep their values from earlier calls.
  void updateState(const QPaintEngineState& state) override {
    if ((state.state() & DirtyPen) != 0) {
      pen_ = state.pen();
    }
    if ((state.state() & DirtyBrush) != 0) {
      brush_ = state.brush();
    }
    if ((state.state() & DirtyTransform) != 0) {
      transform_ = state.transform();
    }
  }

  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    const QPointF at = transform_.map(p);
    const QFont font = item.font();
    // QFont gives a pixel size of -1 when the font was set in points; the point size is then
    // recorded.
    const double pixelSize = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    // The point goes through the whole transformation, advance and size through the scale factors
    // alone: at scale 2 a 12-pixel font is recorded as 24.
    device_.CurrentPage().texts.push_back({ui_runtime::FromQt(item.text()), at.x(), at.y(),
                                           item.width() * transform_.m11(), ui_runtime::FromQt(font.family()),
                                           pixelSize * transform_.m22(), font.weight(), ColorOf(pen_.color())});
  }

  void drawLines(const QLineF* lines, int count) override {
    for (int i = 0; i < count; ++i) {
      const QLineF line = transform_.map(lines[i]);
      device_.CurrentPage().lines.push_back(
          {line.x1(), line.y1(), line.x2(), line.y2(), ColorOf(pen_.color()), pen_.widthF() * transform_.m11()});
    }
  }
  // Integer lines go through the floating-point overload one at a time, so both are mapped and
  // recorded alike.
  void drawLines(const QLine* lines, int count) override {
    for (int i = 0; i < count; ++i) {
      const QLineF line(lines[i]);
      drawLines(&line, 1);
    }
  }

  void drawRects(const QRectF* rects, int count) override {
    for (int i = 0; i < count; ++i) {
      const QRectF rect = transform_.mapRect(rects[i]);
      device_.CurrentPage().rects.push_back(
          {rect.left(), rect.top(), rect.right(), rect.bottom(), ColorOf(brush_.color())});
    }
  }
  void drawRects(const QRect* rects, int count) override {
    for (int i = 0; i < count; ++i) {
      const QRectF rect(rects[i]);
      drawRects(&rect, 1);
    }
  }

  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  // Paths (the strokes a scaled replay draws) are not recorded.
  void drawPath(const QPainterPath&) override {}
  void drawPoints(const QPointF*, int) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}

 private:
  TRecordingDevice& device_;
  QPen pen_;
  QBrush brush_;
  QTransform transform_;
};

class TRecordingDevice::TTarget : public QPaintDevice {
 public:
  explicit TTarget(TRecordingDevice& device) : device_(device) {}
  QPaintEngine* paintEngine() const override { return device_.engine_.get(); }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    const QSize size = device_.PageSize();
    switch (metric) {
      case PdmWidth:
        return size.width();
      case PdmHeight:
        return size.height();
      case PdmWidthMM:
        // Inches times 25.4 in whole numbers: 6600 pixels at 600 dpi are 6600 * 254 / 6000 = 279
        // mm, the fraction dropped.
        return size.width() * 254 / (10 * device_.dpi_);
      case PdmHeightMM:
        return size.height() * 254 / (10 * device_.dpi_);
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return device_.dpi_;
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return 1 << 24;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return 0;
    }
  }

 private:
  TRecordingDevice& device_;
};

const TRecordedText* TRecordedPage::FindText(const std::string& text) const {
  for (const TRecordedText& run : texts) {
    if (run.text == text) {
      return &run;
    }
  }
  return nullptr;
}

// At 600 dpi this gives 6600 x 5100; multiplying before halving keeps the half inch.
TRecordingDevice::TRecordingDevice(int dpi) : TRecordingDevice(dpi, dpi * 11, dpi * 17 / 2) {}

TRecordingDevice::TRecordingDevice(int dpi, int width, int height)
    : dpi_(dpi),
      width_(width),
      height_(height),
      engine_(std::make_unique<TEngine>(*this)),
      target_(std::make_unique<TTarget>(*this)) {}

TRecordingDevice::~TRecordingDevice() = default;

// The edge is taken off both sides: 6600 pixels with an edge of 150 leave 6300.
QSize TRecordingDevice::PageSize() const {
  return {width_ - 2 * edge_, height_ - 2 * edge_};
}

void TRecordingDevice::SetLandscape(bool landscape) {
  if (landscape != (width_ > height_)) {
    std::swap(width_, height_);
  }
}

// Pages of earlier documents stay, so Pages() runs on across documents until an abort or Clear.
// The output name is ignored.
QPaintDevice* TRecordingDevice::BeginDocument(const std::string& title, const std::string&, int copies) {
  title_ = title;
  copies_ = copies;
  ++documents_;
  aborted_ = false;
  pages_.emplace_back();
  return target_.get();
}

bool TRecordingDevice::NewPage() {
  pages_.emplace_back();
  return true;
}

void TRecordingDevice::AbortDocument() {
  aborted_ = true;
  pages_.clear();
}

// Opens a page when there is none, so drawing outside a document is recorded too. The reference
// holds only until another page is added.
TRecordedPage& TRecordingDevice::CurrentPage() {
  if (pages_.empty()) {
    pages_.emplace_back();
  }
  return pages_.back();
}

void TRecordingDevice::Clear() {
  pages_.assign(1, TRecordedPage());
}

QPaintDevice& TRecordingDevice::Target() {
  return *target_;
}

TRecordingPrinter::TRecordingPrinter(int dpi) : TRecordingDevice(dpi) {
  InstallPrintDevice(this);
}

// Runs before the base destructor, so the device is deregistered while it is still whole.
TRecordingPrinter::~TRecordingPrinter() {
  InstallPrintDevice(nullptr);
}

TRecordedPage RecordPaint(TWindow& window) {
  TRect client = window.GetClientRect();
  TRecordingDevice device(ScreenLogicalDpi(false), client.Width(), client.Height());
  device.Clear();
  {
    // The block ends the DC before the page is read and before the device under it is destroyed.
    std::unique_ptr<TDC> dc = TGdiQt::DeviceDC(device.Target(), device.PageSize(), device.Resolution(), false);
    window.Paint(*dc, false, client);
  }
  return device.Pages().front();
}

}  // namespace ui_test
