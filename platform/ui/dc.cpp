#include "platform/ui/dc.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QPicture>
#include <QPolygon>
#include <QStyle>
#include <QStyleOptionSizeGrip>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

#include "library/core/qm_exception.h"
#include "platform/ui/qt/dc_impl.h"
#include "platform/ui/qt/gdi_qt.h"
#include "platform/ui/qt/paint_context.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/qt/window_bridge.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window.h"

namespace {

// The pixels of a line from one point up to, not including, the other, as the system's line drawing walks them.
std::vector<QPoint> LinePixels(QPoint from, QPoint to) {
  std::vector<QPoint> pixels;
  const int dx = std::abs(to.x() - from.x());
  const int dy = -std::abs(to.y() - from.y());
  const int sx = from.x() < to.x() ? 1 : -1;
  const int sy = from.y() < to.y() ? 1 : -1;
  int error = dx + dy;
  int x = from.x();
  int y = from.y();
  while (x != to.x() || y != to.y()) {
    pixels.emplace_back(x, y);
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
  return pixels;
}

QPainter::CompositionMode ModeOf(uint32_t rop) {
  switch (rop) {
    case SRCCOPY:
      return QPainter::CompositionMode_Source;
    case SRCAND:
      return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT:
      return QPainter::RasterOp_SourceOrDestination;
    default:
      QmException::ThrowFormatted("Raster operation 0x%08X is not supported.", "TDC", rop);
  }
}

QPainter::CompositionMode DrawingMode(int rop2) {
  switch (rop2) {
    case R2_XORPEN:
      return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN:
      return QPainter::RasterOp_NotSourceXorDestination;
    default:
      return QPainter::CompositionMode_SourceOver;
  }
}

// a * b / c rounded half away from zero, for coordinates.
int Scale(int a, int b, int c) {
  return static_cast<int>(std::clamp<long long>(std::llround(static_cast<double>(a) * b / c), INT32_MIN, INT32_MAX));
}

// Text measures in device pixels: a screen's exactly as the window system gives them, a scaled or printed font's
// from its outlines, rounded.
class TTextMeasurer {
 public:
  explicit TTextMeasurer(const TDC::Impl& impl)
      : exact_(!impl.Mapped() && !impl.Vector()), font_(impl.DeviceFont()), metrics_(font_), metricsF_(font_) {}

  const QFont& Font() const { return font_; }
  int Width(const QString& text) const {
    return exact_ ? metrics_.horizontalAdvance(text) : qRound(metricsF_.horizontalAdvance(text));
  }
  int Height() const { return exact_ ? metrics_.height() : qRound(metricsF_.height()); }
  double Ascent() const { return exact_ ? metrics_.ascent() : metricsF_.ascent(); }
  double Descent() const { return exact_ ? metrics_.descent() : metricsF_.descent(); }
  double Leading() const { return std::max(0.0, exact_ ? metrics_.leading() : metricsF_.leading()); }
  double AverageWidth() const { return exact_ ? metrics_.averageCharWidth() : metricsF_.averageCharWidth(); }
  double MaxWidth() const { return exact_ ? metrics_.maxWidth() : metricsF_.maxWidth(); }

 private:
  bool exact_;
  QFont font_;
  QFontMetrics metrics_;
  QFontMetricsF metricsF_;
};

void CheckExtent(const TSize& extent) {
  if (extent.cx == 0 || extent.cy == 0) {
    QmException::ThrowFormatted("The extent %d x %d has a zero side.", "TDC", extent.cx, extent.cy);
  }
}

}  // namespace

TDC::Impl::Impl(TKind k, QRect d)
    : kind(k), device(d), paper(d), dpiX(ScreenLogicalDpi(false)), dpiY(ScreenLogicalDpi(true)) {}

QPainter& TDC::Impl::Painter() {
  if (painter == nullptr) {
    QmException::Throw(kind == TKind::kMemory    ? "No bitmap is selected into the memory device context."
                       : kind == TKind::kPrinter ? "The printer's device context draws only on a page."
                                                 : "This device context measures only; it cannot draw.",
                       "TDC");
  }
  return *painter;
}

void TDC::Impl::ApplyClip() {
  if (painter == nullptr) {
    return;
  }
  if (kind == TKind::kPaint && !vector) {
    // A window paints only its update region, as the system clips it (a retained picture has no clip of its own).
    painter->setClipRegion(state.clip.has_value() ? *state.clip & update : update);
  } else if (state.clip.has_value()) {
    painter->setClipRegion(*state.clip);
  } else {
    painter->setClipping(false);
  }
}

void TDC::Impl::Begin(QPaintDevice* target) {
  painter = std::make_unique<QPainter>(target);
  painter->setRenderHint(QPainter::Antialiasing, false);
  ApplyClip();
}

void TDC::Impl::End() {
  if (painter != nullptr) {
    painter->end();
    painter.reset();
  }
}

QPoint TDC::Impl::ToDevice(TPoint point) const {
  if (!Mapped()) {
    return {point.x - state.windowOrg.x, point.y - state.windowOrg.y};
  }
  return {Scale(point.x - state.windowOrg.x, state.viewportExt.cx, state.windowExt.cx),
          Scale(point.y - state.windowOrg.y, state.viewportExt.cy, state.windowExt.cy)};
}

TPoint TDC::Impl::ToLogical(QPoint point) const {
  if (!Mapped()) {
    return {point.x() + state.windowOrg.x, point.y() + state.windowOrg.y};
  }
  return {Scale(point.x(), state.windowExt.cx, state.viewportExt.cx) + state.windowOrg.x,
          Scale(point.y(), state.windowExt.cy, state.viewportExt.cy) + state.windowOrg.y};
}

QRect TDC::Impl::ToDevice(const TRect& rect) const {
  const QPoint a = ToDevice(rect.TopLeft());
  const QPoint b = ToDevice(rect.BottomRight());
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QSize(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())));
}

double TDC::Impl::ScaleX() const {
  return Mapped() ? std::abs(static_cast<double>(state.viewportExt.cx) / state.windowExt.cx) : 1.0;
}

double TDC::Impl::ScaleY() const {
  return Mapped() ? std::abs(static_cast<double>(state.viewportExt.cy) / state.windowExt.cy) : 1.0;
}

int TDC::Impl::LogicalWidth(double device) const {
  return static_cast<int>(std::lround(device / ScaleX()));
}

int TDC::Impl::LogicalHeight(double device) const {
  return static_cast<int>(std::lround(device / ScaleY()));
}

int TDC::Impl::PenWidth() const {
  const int width = state.pen.GetWidth();
  return width <= 0 ? 1 : std::max(1, static_cast<int>(std::lround(width * ScaleX())));
}

QFont TDC::Impl::DeviceFont() const {
  const QFont& base = TGdiQt::Font(state.font);
  if (!Mapped() && !Vector()) {
    return base;
  }
  QFont font(base);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(base.pixelSize() * ScaleY()))));
  if (Vector()) {
    font.setHintingPreference(QFont::PreferNoHinting);
  }
  return font;
}

void TDC::Impl::Pixels(const std::vector<QPoint>& pixels, TColor color) {
  QPainter& p = Painter();
  p.setPen(QPen(ToQColor(color), 1));
  p.drawPoints(pixels.data(), static_cast<int>(pixels.size()));
}

void TDC::Impl::Line(QPoint from, QPoint to) {
  const TPen& pen = state.pen;
  if (pen.GetStyle() == PS_NULL) {
    return;
  }
  const int width = PenWidth();
  if (width > 1 || Vector()) {
    QPainter& p = Painter();
    p.setPen(
        QPen(ToQColor(pen.GetColor()), width, pen.GetStyle() == PS_DOT ? Qt::DotLine : Qt::SolidLine, Qt::FlatCap));
    p.drawLine(from, to);
    return;
  }
  std::vector<QPoint> pixels = LinePixels(from, to);
  if (pen.GetStyle() == PS_DOT) {
    std::vector<QPoint> dots;
    for (size_t i = 0; i < pixels.size(); ++i) {
      if (i % 6 < 3) {
        dots.push_back(pixels[i]);
      }
    }
    pixels.swap(dots);
  }
  Pixels(pixels, pen.GetColor());
}

void TDC::Impl::Fill(const QRect& rect, TColor color) {
  if (rect.isValid()) {
    Painter().fillRect(rect, ToQColor(color));
  }
}

TRopScope::TRopScope(TDC::Impl& impl) : painter_(nullptr) {
  if (impl.state.rop2 != R2_COPYPEN) {
    painter_ = &impl.Painter();
    painter_->setCompositionMode(DrawingMode(impl.state.rop2));
  }
}

TRopScope::~TRopScope() {
  if (painter_ != nullptr) {
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
}

TDC::TDC(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TDC::~TDC() = default;

int TDC::SaveDC() {
  impl_->saved.push_back(impl_->state);
  return static_cast<int>(impl_->saved.size());
}

bool TDC::RestoreDC(int level) {
  const int count = static_cast<int>(impl_->saved.size());
  const int index = level < 0 ? count + level : level - 1;
  if (level == 0 || index < 0 || index >= count) {
    return false;
  }
  impl_->state = impl_->saved[static_cast<size_t>(index)];
  impl_->saved.resize(static_cast<size_t>(index));
  impl_->ApplyClip();
  return true;
}

void TDC::SelectObject(const TPen& pen) {
  impl_->state.pen = pen;
}

void TDC::SelectObject(const TBrush& brush) {
  impl_->state.brush = brush;
}

void TDC::SelectObject(const TFont& font) {
  impl_->state.font = font;
}

void TDC::SelectStockObject(int id) {
  switch (id) {
    case WHITE_BRUSH:
      SelectObject(TBrush(TColor{255, 255, 255}));
      break;
    case BLACK_BRUSH:
      SelectObject(TBrush(TColor{0, 0, 0}));
      break;
    case NULL_BRUSH:
      SelectObject(TBrush::Hollow());
      break;
    case WHITE_PEN:
      SelectObject(TPen(TColor{255, 255, 255}));
      break;
    case BLACK_PEN:
      SelectObject(TPen(TColor{0, 0, 0}));
      break;
    case NULL_PEN:
      SelectObject(TPen(TColor{0, 0, 0}, 1, PS_NULL));
      break;
    case ANSI_VAR_FONT:
      SelectObject(TFont::Stock(ANSI_VAR_FONT));
      break;
    default:
      QmException::ThrowFormatted("There is no stock object %d.", "TDC", id);
  }
}

void TDC::RestorePen() {
  impl_->state.pen = TDCState().pen;
}

void TDC::RestoreBrush() {
  impl_->state.brush = TDCState().brush;
}

void TDC::RestoreFont() {
  impl_->state.font = TDCState().font;
}

void TDC::RestoreObjects() {
  RestorePen();
  RestoreBrush();
  RestoreFont();
}

TColor TDC::SetTextColor(TColor color) {
  return std::exchange(impl_->state.text, color);
}

TColor TDC::GetTextColor() const {
  return impl_->state.text;
}

TColor TDC::SetBkColor(TColor color) {
  return std::exchange(impl_->state.background, color);
}

TColor TDC::GetBkColor() const {
  return impl_->state.background;
}

int TDC::SetBkMode(int mode) {
  return std::exchange(impl_->state.bkMode, mode == TRANSPARENT ? TRANSPARENT : OPAQUE);
}

int TDC::SetROP2(int mode) {
  if (mode != R2_COPYPEN && mode != R2_XORPEN && mode != R2_NOTXORPEN) {
    QmException::ThrowFormatted("Drawing mode %d is not supported.", "TDC", mode);
  }
  if (mode != R2_COPYPEN && impl_->Printer()) {
    QmException::ThrowFormatted("A printer cannot draw in mode %d.", "TDC", mode);
  }
  return std::exchange(impl_->state.rop2, mode);
}

int TDC::SetMapMode(int mode) {
  if (mode != MM_TEXT && mode != MM_ANISOTROPIC) {
    QmException::ThrowFormatted("Mapping mode %d is not supported.", "TDC", mode);
  }
  return std::exchange(impl_->state.mapMode, mode);
}

TSize TDC::SetWindowExt(const TSize& extent) {
  CheckExtent(extent);
  return std::exchange(impl_->state.windowExt, extent);
}

TSize TDC::SetViewportExt(const TSize& extent) {
  CheckExtent(extent);
  return std::exchange(impl_->state.viewportExt, extent);
}

TPoint TDC::SetWindowOrg(const TPoint& origin) {
  return std::exchange(impl_->state.windowOrg, origin);
}

TPoint TDC::GetWindowOrg() const {
  return impl_->state.windowOrg;
}

void TDC::LPtoDP(TPoint* points, int count) const {
  for (int i = 0; i < count; ++i) {
    const QPoint device = impl_->ToDevice(points[i]);
    points[i] = {device.x(), device.y()};
  }
}

void TDC::DPtoLP(TPoint* points, int count) const {
  for (int i = 0; i < count; ++i) {
    points[i] = impl_->ToLogical(QPoint(points[i].x, points[i].y));
  }
}

void TDC::LPtoDP(TRect& rect) const {
  TPoint corners[2] = {rect.TopLeft(), rect.BottomRight()};
  LPtoDP(corners, 2);
  rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

void TDC::DPtoLP(TRect& rect) const {
  TPoint corners[2] = {rect.TopLeft(), rect.BottomRight()};
  DPtoLP(corners, 2);
  rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

void TDC::MoveTo(int x, int y) {
  impl_->state.position = {x, y};
}

void TDC::LineTo(int x, int y) {
  const TRopScope rop(*impl_);
  impl_->Line(impl_->ToDevice(impl_->state.position), impl_->ToDevice(TPoint{x, y}));
  impl_->state.position = {x, y};
}

TPoint TDC::GetCurrentPosition() const {
  return impl_->state.position;
}

void TDC::Rectangle(const TRect& logical) {
  const QRect rect = impl_->ToDevice(logical);
  const bool outlined = impl_->state.pen.GetStyle() != PS_NULL;
  const int width = outlined ? impl_->PenWidth() : 0;
  const TRopScope rop(*impl_);
  if (!impl_->state.brush.IsHollow()) {
    const QRect inside = outlined ? rect.adjusted(width, width, -width, -width)
                                  : QRect(rect.left(), rect.top(), rect.width() - 1, rect.height() - 1);
    impl_->Fill(inside, impl_->state.brush.GetColor());
  }
  if (outlined && rect.width() > 0 && rect.height() > 0) {
    const TColor color = impl_->state.pen.GetColor();
    const int across = std::min(width, rect.height());
    const int down = std::min(width, rect.width());
    impl_->Fill(QRect(rect.left(), rect.top(), rect.width(), across), color);
    impl_->Fill(QRect(rect.left(), rect.top() + rect.height() - across, rect.width(), across), color);
    impl_->Fill(QRect(rect.left(), rect.top() + across, down, rect.height() - 2 * across), color);
    impl_->Fill(QRect(rect.left() + rect.width() - down, rect.top() + across, down, rect.height() - 2 * across), color);
  }
}

void TDC::FillRect(const TRect& rect, const TBrush& brush) {
  if (!brush.IsHollow()) {
    impl_->Fill(impl_->ToDevice(rect), brush.GetColor());
  }
}

void TDC::FrameRect(const TRect& logical, const TBrush& brush) {
  const QRect rect = impl_->ToDevice(logical);
  if (brush.IsHollow() || rect.isEmpty()) {
    return;
  }
  const TColor color = brush.GetColor();
  impl_->Fill(QRect(rect.left(), rect.top(), rect.width(), 1), color);
  impl_->Fill(QRect(rect.left(), rect.bottom(), rect.width(), 1), color);
  impl_->Fill(QRect(rect.left(), rect.top(), 1, rect.height()), color);
  impl_->Fill(QRect(rect.right(), rect.top(), 1, rect.height()), color);
}

void TDC::Polygon(const std::vector<TPoint>& points) {
  if (points.size() < 2) {
    return;
  }
  std::vector<TPoint> device;
  for (const TPoint& point : points) {
    const QPoint d = impl_->ToDevice(point);
    device.push_back({d.x(), d.y()});
  }
  const TRopScope rop(*impl_);
  if (!impl_->state.brush.IsHollow()) {
    const TRegion inside(device);
    for (const QRect& rect : TGdiQt::Region(inside)) {
      impl_->Fill(rect, impl_->state.brush.GetColor());
    }
  }
  for (size_t i = 0; i < device.size(); ++i) {
    const TPoint& from = device[i];
    const TPoint& to = device[(i + 1) % device.size()];
    impl_->Line(QPoint(from.x, from.y), QPoint(to.x, to.y));
  }
}

void TDC::FillRgn(const TRegion& region, const TBrush& brush) {
  if (brush.IsHollow()) {
    return;
  }
  for (const QRect& rect : TGdiQt::Region(region)) {
    impl_->Fill(impl_->ToDevice(FromQRect(rect)), brush.GetColor());
  }
}

void TDC::DrawFocusRect(const TRect& logical) {
  const QRect rect = impl_->ToDevice(logical);
  if (rect.isEmpty()) {
    return;
  }
  std::vector<QPoint> dots;
  auto add = [&](int x, int y) {
    if ((x + y) % 2 == 0) {
      dots.emplace_back(x, y);
    }
  };
  const int right = rect.left() + rect.width();
  const int bottom = rect.top() + rect.height();
  for (int x = rect.left(); x < right; ++x) {
    add(x, rect.top());
    if (rect.height() > 1) {
      add(x, bottom - 1);
    }
  }
  for (int y = rect.top() + 1; y < bottom - 1; ++y) {
    add(rect.left(), y);
    if (rect.width() > 1) {
      add(right - 1, y);
    }
  }
  QPainter& p = impl_->Painter();
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  impl_->Pixels(dots, TColor{255, 255, 255});
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TDC::InvertRect(const TRect& logical) {
  if (impl_->Printer()) {
    QmException::Throw("A printer cannot invert what it has drawn.", "TDC");
  }
  const QRect rect = impl_->ToDevice(logical);
  if (rect.isEmpty()) {
    return;
  }
  QPainter& p = impl_->Painter();
  p.setCompositionMode(QPainter::RasterOp_NotDestination);
  p.fillRect(rect, Qt::black);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TDC::DrawFrameControl(const TRect& rect, uint32_t type, uint32_t state) {
  if (type != DFC_SCROLL || (state & DFCS_SCROLLSIZEGRIP) == 0) {
    QmException::ThrowFormatted("Frame control %u with state 0x%X is not supported.", "TDC", type, state);
  }
  const QRect device = impl_->ToDevice(rect);
  impl_->Fill(device, GetSysColor(COLOR_BTNFACE));
  QStyleOptionSizeGrip option;
  option.rect = device;
  option.corner = Qt::BottomRightCorner;
  option.palette = QApplication::palette();
  option.state = QStyle::State_Enabled;
  QApplication::style()->drawControl(QStyle::CE_SizeGrip, &option, &impl_->Painter());
}

void TDC::BitBlt(int x, int y, int width, int height, const TDC& source, int srcX, int srcY, uint32_t rop) {
  if (source.impl_->bitmap == nullptr) {
    QmException::Throw("The source of BitBlt must be a memory device context with a bitmap.", "TDC");
  }
  TGdiQt::Blit(*this, x, y, *source.impl_->bitmap, QRect(srcX, srcY, width, height), rop);
}

void TGdiQt::Blit(TDC& dc, int x, int y, const QImage& image, const QRect& source, uint32_t rop) {
  const QPainter::CompositionMode mode = ModeOf(rop);
  const QImage part = image.copy(source);  // the source may be the destination itself
  const QRect target = dc.impl_->ToDevice(TRect{x, y, x + source.width(), y + source.height()});
  QPainter& p = dc.impl_->Painter();
  p.setCompositionMode(mode);
  p.drawImage(target, part);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TGdiQt::DrawPicture(TDC& dc, const QPicture& picture, const QSize& pageSize, const QRect& target) {
  if (pageSize.isEmpty() || target.isEmpty()) {
    return;
  }
  QPainter& p = dc.impl_->Painter();
  p.save();
  p.translate(target.topLeft());
  p.scale(static_cast<double>(target.width()) / pageSize.width(),
          static_cast<double>(target.height()) / pageSize.height());
  p.drawPicture(0, 0, picture);
  p.restore();
}

namespace {

// A device context on a paint device of the layer's own making.
class TDeviceDC : public TDC {
 public:
  explicit TDeviceDC(std::unique_ptr<Impl> impl) : TDC(std::move(impl)) {}
};

}  // namespace

std::unique_ptr<TDC> TGdiQt::DeviceDC(QPaintDevice& device, const QSize& size, int dpi, bool printer) {
  auto impl = std::make_unique<TDC::Impl>(printer ? TDC::Impl::TKind::kPrinter : TDC::Impl::TKind::kPaint,
                                          QRect(QPoint(0, 0), size));
  impl->vector = true;
  impl->dpiX = dpi;
  impl->dpiY = dpi;
  impl->update = QRegion(impl->device);
  impl->Begin(&device);
  return std::make_unique<TDeviceDC>(std::move(impl));
}

TColor TDC::GetPixel(int x, int y) const {
  if (impl_->bitmap == nullptr) {
    QmException::Throw("Only a memory device context with a bitmap can be read.", "TDC");
  }
  if (!impl_->bitmap->rect().contains(x, y)) {
    QmException::ThrowFormatted("The point (%d, %d) lies outside the bitmap.", "TDC", x, y);
  }
  return FromQColor(QColor(impl_->bitmap->pixel(x, y)));
}

void TDC::ExcludeClipRect(const TRect& rect) {
  impl_->state.clip = impl_->ClipBase() - QRegion(impl_->ToDevice(rect));
  impl_->ApplyClip();
}

void TDC::IntersectClipRect(const TRect& rect) {
  impl_->state.clip = impl_->ClipBase() & QRegion(impl_->ToDevice(rect));
  impl_->ApplyClip();
}

void TDC::SelectClipRgn(const TRegion* region) {
  impl_->state.clip = region != nullptr ? std::optional<QRegion>(TGdiQt::Region(*region)) : std::nullopt;
  impl_->ApplyClip();
}

TRect TDC::GetClipBox() const {
  QRegion region = impl_->ClipBase() & QRegion(impl_->device);
  if (impl_->kind == Impl::TKind::kPaint) {
    region &= impl_->update;
  }
  if (region.isEmpty()) {
    return {};
  }
  TRect box = FromQRect(region.boundingRect());
  DPtoLP(box);
  return box;
}

void TDC::TextOut(int x, int y, std::string_view text) {
  const QString qtext = ui_runtime::ToQt(std::string(text));
  const TTextMeasurer measure(*impl_);
  const QPoint origin = impl_->ToDevice(TPoint{x, y});
  if (impl_->state.bkMode == OPAQUE) {
    impl_->Fill(QRect(origin.x(), origin.y(), measure.Width(qtext), measure.Height()), impl_->state.background);
  }
  QPainter& p = impl_->Painter();
  p.setFont(measure.Font());
  p.setPen(ToQColor(impl_->state.text));
  p.drawText(QPointF(origin.x(), origin.y() + measure.Ascent()), qtext);
}

int TDC::DrawText(const std::string& text, TRect& rect, uint32_t format) {
  const TTextMeasurer measurer(*impl_);
  TTextMeasure measure{[&measurer](std::string_view s) { return measurer.Width(ui_runtime::ToQt(std::string(s))); },
                       measurer.Height(), static_cast<int>(std::lround(measurer.AverageWidth()))};
  const QRect area = impl_->ToDevice(rect);
  const TTextLayout layout = LayOutText(text, FromQRect(area), format, measure);
  const int height = impl_->LogicalHeight(layout.height);
  if ((format & DT_CALCRECT) != 0) {
    rect.right = rect.left + impl_->LogicalWidth(layout.width);
    rect.bottom = rect.top + height;
    return height;
  }
  QPainter& p = impl_->Painter();
  p.save();
  if ((format & DT_NOCLIP) == 0) {
    p.setClipRect(area, p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  }
  p.setFont(measurer.Font());
  for (const TTextLine& line : layout.lines) {
    if (impl_->state.bkMode == OPAQUE) {
      impl_->Fill(QRect(line.origin.x, line.origin.y, line.width, measurer.Height()), impl_->state.background);
    }
    p.setPen(ToQColor(impl_->state.text));
    for (const TTextRun& run : line.runs) {
      const int x = line.origin.x + run.x;
      p.drawText(QPointF(x, line.origin.y + measurer.Ascent()), ui_runtime::ToQt(run.text));
      for (size_t offset : run.underline) {
        size_t end = offset + 1;
        while (end < run.text.size() && (static_cast<unsigned char>(run.text[end]) & 0xC0) == 0x80) {
          ++end;
        }
        const int from = x + measure.width(std::string_view(run.text).substr(0, offset));
        const int to = x + measure.width(std::string_view(run.text).substr(0, end));
        p.fillRect(QRect(from, line.origin.y + static_cast<int>(measurer.Ascent()) + 1, to - from, 1),
                   ToQColor(impl_->state.text));
      }
    }
  }
  p.restore();
  return height;
}

bool TDC::GetTextMetrics(TEXTMETRIC& metrics) const {
  const TTextMeasurer m(*impl_);
  metrics.tmHeight = impl_->LogicalHeight(m.Height());
  metrics.tmAscent = impl_->LogicalHeight(m.Ascent());
  metrics.tmDescent = impl_->LogicalHeight(m.Descent());
  metrics.tmExternalLeading = impl_->LogicalHeight(m.Leading());
  metrics.tmAveCharWidth = impl_->LogicalWidth(m.AverageWidth());
  metrics.tmMaxCharWidth = impl_->LogicalWidth(m.MaxWidth());
  metrics.tmWeight = impl_->state.font.GetObject().lfWeight == 0 ? FW_NORMAL : impl_->state.font.GetObject().lfWeight;
  return true;
}

TSize TDC::GetTextExtent(std::string_view text) const {
  const TTextMeasurer m(*impl_);
  return {impl_->LogicalWidth(m.Width(ui_runtime::ToQt(std::string(text)))), impl_->LogicalHeight(m.Height())};
}

int TDC::GetDeviceCaps(int index) const {
  switch (index) {
    case LOGPIXELSX:
      return impl_->dpiX;
    case LOGPIXELSY:
      return impl_->dpiY;
    case HORZRES:
      return impl_->device.width();
    case VERTRES:
      return impl_->device.height();
    case PHYSICALWIDTH:
      return (impl_->Printer() ? impl_->paper : impl_->device).width();
    case PHYSICALHEIGHT:
      return (impl_->Printer() ? impl_->paper : impl_->device).height();
    case PHYSICALOFFSETX:
      return impl_->Printer() ? -impl_->paper.left() : 0;
    case PHYSICALOFFSETY:
      return impl_->Printer() ? -impl_->paper.top() : 0;
    default:
      QmException::ThrowFormatted("Device capability %d is not supported.", "TDC", index);
  }
}

TPaintDC::TPaintDC(TWindow& window) : TDC(std::make_unique<Impl>(Impl::TKind::kPaint)) {
  QWidget* widget = window.GetWidget();
  const TPaintContext* paint = widget != nullptr ? FindPaint(widget) : nullptr;
  if (paint == nullptr) {
    QmException::Throw("A paint device context exists only while its window paints.", "TPaintDC");
  }
  GetImpl().device = ToQRect(window.GetClientRect());
  GetImpl().update = paint->region;
  GetImpl().Begin(paint->target);
  erase_ = paint->erase;
  paintRect_ = FromQRect(paint->region.boundingRect());
}

TMemoryDC::TMemoryDC() : TDC(std::make_unique<Impl>(Impl::TKind::kMemory, QRect(0, 0, 1, 1))) {}

TMemoryDC::TMemoryDC(const TDC&) : TMemoryDC() {}

TMemoryDC::TMemoryDC(TBitmap& bitmap) : TMemoryDC() {
  SelectObject(bitmap);
}

TMemoryDC::~TMemoryDC() {
  RestoreBitmap();
}

void TMemoryDC::SelectObject(TBitmap& bitmap) {
  RestoreBitmap();
  Impl& impl = GetImpl();
  impl.bitmap = TGdiQt::SharedImage(bitmap);
  impl.device = QRect(0, 0, bitmap.Width(), bitmap.Height());
  impl.Begin(impl.bitmap.get());
}

void TMemoryDC::RestoreBitmap() {
  Impl& impl = GetImpl();
  impl.painter.reset();
  impl.bitmap = nullptr;
  impl.device = QRect(0, 0, 1, 1);
}

TScreenDC::TScreenDC()
    : TDC(std::make_unique<Impl>(Impl::TKind::kMeasure,
                                 QRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)))) {}

TClientDC::TClientDC(TWindow& window)
    : TDC(std::make_unique<Impl>(Impl::TKind::kMeasure, ToQRect(window.GetClientRect()))), window_(window) {
  TWindowBridge* bridge = TWindowBridge::Of(window);
  if (QImage* image = bridge != nullptr ? bridge->RetainedImage() : nullptr) {
    GetImpl().kind = Impl::TKind::kClient;
    GetImpl().Begin(image);
  }
}

TClientDC::~TClientDC() {
  if (GetImpl().kind == Impl::TKind::kClient) {
    GetImpl().End();
    if (TWindowBridge* bridge = TWindowBridge::Of(window_)) {
      bridge->ShowRetained();
    }
  }
}
