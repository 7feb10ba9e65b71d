#include "platform/ui/dc.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QStyle>
#include <QStyleOptionSizeGrip>
#include <QWidget>

#include <cstdlib>
#include <optional>
#include <utility>

#include "library/core/qm_exception.h"
#include "platform/ui/qt/gdi_qt.h"
#include "platform/ui/qt/paint_context.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window.h"

namespace {

struct TState {
  TPen pen{TColor{0, 0, 0}};
  TBrush brush{TColor{255, 255, 255}};
  TFont font{TFont::Stock(ANSI_VAR_FONT)};
  TColor text{0, 0, 0};
  TColor background{255, 255, 255};
  int bkMode = OPAQUE;
  std::optional<QRegion> clip;
  TPoint position;
};

// The pixels of a line from one point up to, not including, the other, as the system's line drawing walks them.
std::vector<QPoint> LinePixels(TPoint from, TPoint to) {
  std::vector<QPoint> pixels;
  const int dx = std::abs(to.x - from.x);
  const int dy = -std::abs(to.y - from.y);
  const int sx = from.x < to.x ? 1 : -1;
  const int sy = from.y < to.y ? 1 : -1;
  int error = dx + dy;
  int x = from.x;
  int y = from.y;
  while (x != to.x || y != to.y) {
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

}  // namespace

struct TDC::Impl {
  enum class TKind { kPaint, kMemory, kMeasure };

  TKind kind;
  QRect device;
  std::unique_ptr<QPainter> painter;
  std::shared_ptr<QImage> bitmap;  // the picture of a memory device context's selected bitmap
  QRegion update;             // a paint device context's update region
  TState state;
  std::vector<TState> saved;

  explicit Impl(TKind k, QRect d = {}) : kind(k), device(d) {}

  QPainter& Painter() {
    if (painter == nullptr) {
      QmException::Throw(kind == TKind::kMemory ? "No bitmap is selected into the memory device context."
                                                : "This device context measures only; it cannot draw.",
                         "TDC");
    }
    return *painter;
  }

  // The painter's clip follows the state's.
  void ApplyClip() {
    if (painter == nullptr) {
      return;
    }
    if (state.clip.has_value()) {
      painter->setClipRegion(*state.clip);
    } else {
      painter->setClipping(false);
    }
  }

  QRegion ClipBase() const { return state.clip.has_value() ? *state.clip : QRegion(device); }

  void Begin(QPaintDevice* target) {
    painter = std::make_unique<QPainter>(target);
    painter->setRenderHint(QPainter::Antialiasing, false);
    ApplyClip();
  }

  void Pixels(const std::vector<QPoint>& pixels, TColor color) {
    QPainter& p = Painter();
    p.setPen(QPen(ToQColor(color), 1));
    p.drawPoints(pixels.data(), static_cast<int>(pixels.size()));
  }

  // The selected pen's pixels of a line up to, not including, its end point.
  void Line(TPoint from, TPoint to) {
    const TPen& pen = state.pen;
    if (pen.GetStyle() == PS_NULL) {
      return;
    }
    if (pen.GetWidth() > 1) {
      QPainter& p = Painter();
      p.setPen(QPen(ToQColor(pen.GetColor()), pen.GetWidth(), Qt::SolidLine, Qt::FlatCap));
      p.drawLine(from.x, from.y, to.x, to.y);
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

  void Fill(const QRect& rect, TColor color) {
    if (rect.isValid()) {
      Painter().fillRect(rect, ToQColor(color));
    }
  }

  QFontMetrics Metrics() const { return QFontMetrics(TGdiQt::Font(state.font)); }
};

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
  impl_->state.pen = TState().pen;
}

void TDC::RestoreBrush() {
  impl_->state.brush = TState().brush;
}

void TDC::RestoreFont() {
  impl_->state.font = TState().font;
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

int TDC::GetBkMode() const {
  return impl_->state.bkMode;
}

void TDC::MoveTo(int x, int y) {
  impl_->state.position = {x, y};
}

void TDC::LineTo(int x, int y) {
  impl_->Line(impl_->state.position, {x, y});
  impl_->state.position = {x, y};
}

TPoint TDC::GetCurrentPosition() const {
  return impl_->state.position;
}

void TDC::Rectangle(const TRect& rect) {
  const bool outlined = impl_->state.pen.GetStyle() != PS_NULL;
  if (!impl_->state.brush.IsHollow()) {
    const QRect inside = outlined ? QRect(rect.left + 1, rect.top + 1, rect.Width() - 2, rect.Height() - 2)
                                  : QRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1);
    impl_->Fill(inside, impl_->state.brush.GetColor());
  }
  if (outlined && rect.Width() > 0 && rect.Height() > 0) {
    const TColor color = impl_->state.pen.GetColor();
    for (int i = 0; i < std::max(1, impl_->state.pen.GetWidth()); ++i) {
      const QRect edge(rect.left + i, rect.top + i, rect.Width() - 2 * i, rect.Height() - 2 * i);
      if (edge.width() <= 0 || edge.height() <= 0) {
        break;
      }
      impl_->Fill(QRect(edge.left(), edge.top(), edge.width(), 1), color);
      impl_->Fill(QRect(edge.left(), edge.bottom(), edge.width(), 1), color);
      impl_->Fill(QRect(edge.left(), edge.top(), 1, edge.height()), color);
      impl_->Fill(QRect(edge.right(), edge.top(), 1, edge.height()), color);
    }
  }
}

void TDC::FillRect(const TRect& rect, const TBrush& brush) {
  if (!brush.IsHollow()) {
    impl_->Fill(ToQRect(rect), brush.GetColor());
  }
}

void TDC::FrameRect(const TRect& rect, const TBrush& brush) {
  if (brush.IsHollow() || rect.IsEmpty()) {
    return;
  }
  const TColor color = brush.GetColor();
  impl_->Fill(QRect(rect.left, rect.top, rect.Width(), 1), color);
  impl_->Fill(QRect(rect.left, rect.bottom - 1, rect.Width(), 1), color);
  impl_->Fill(QRect(rect.left, rect.top, 1, rect.Height()), color);
  impl_->Fill(QRect(rect.right - 1, rect.top, 1, rect.Height()), color);
}

void TDC::Polygon(const std::vector<TPoint>& points) {
  if (points.size() < 2) {
    return;
  }
  FillRgn(TRegion(points), impl_->state.brush);
  for (size_t i = 0; i < points.size(); ++i) {
    impl_->Line(points[i], points[(i + 1) % points.size()]);
  }
}

void TDC::FillRgn(const TRegion& region, const TBrush& brush) {
  if (brush.IsHollow()) {
    return;
  }
  for (const QRect& rect : TGdiQt::Region(region)) {
    impl_->Fill(rect, brush.GetColor());
  }
}

void TDC::DrawFocusRect(const TRect& rect) {
  if (rect.IsEmpty()) {
    return;
  }
  std::vector<QPoint> dots;
  auto add = [&](int x, int y) {
    if ((x + y) % 2 == 0) {
      dots.emplace_back(x, y);
    }
  };
  for (int x = rect.left; x < rect.right; ++x) {
    add(x, rect.top);
    if (rect.Height() > 1) {
      add(x, rect.bottom - 1);
    }
  }
  for (int y = rect.top + 1; y < rect.bottom - 1; ++y) {
    add(rect.left, y);
    if (rect.Width() > 1) {
      add(rect.right - 1, y);
    }
  }
  QPainter& p = impl_->Painter();
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  impl_->Pixels(dots, TColor{255, 255, 255});
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TDC::DrawFrameControl(const TRect& rect, uint32_t type, uint32_t state) {
  if (type != DFC_SCROLL || (state & DFCS_SCROLLSIZEGRIP) == 0) {
    QmException::ThrowFormatted("Frame control %u with state 0x%X is not supported.", "TDC", type, state);
  }
  impl_->Fill(ToQRect(rect), GetSysColor(COLOR_BTNFACE));
  QStyleOptionSizeGrip option;
  option.rect = ToQRect(rect);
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
  QPainter& p = dc.impl_->Painter();
  p.setCompositionMode(mode);
  p.drawImage(x, y, part);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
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
  impl_->state.clip = impl_->ClipBase() - QRegion(ToQRect(rect));
  impl_->ApplyClip();
}

void TDC::IntersectClipRect(const TRect& rect) {
  impl_->state.clip = impl_->ClipBase() & QRegion(ToQRect(rect));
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
  return region.isEmpty() ? TRect{} : FromQRect(region.boundingRect());
}

void TDC::TextOut(int x, int y, std::string_view text) {
  const QString qtext = ui_runtime::ToQt(std::string(text));
  const QFontMetrics metrics = impl_->Metrics();
  if (impl_->state.bkMode == OPAQUE) {
    impl_->Fill(QRect(x, y, metrics.horizontalAdvance(qtext), metrics.height()), impl_->state.background);
  }
  QPainter& p = impl_->Painter();
  p.setFont(TGdiQt::Font(impl_->state.font));
  p.setPen(ToQColor(impl_->state.text));
  p.drawText(x, y + metrics.ascent(), qtext);
}

int TDC::DrawText(const std::string& text, TRect& rect, uint32_t format) {
  const QFontMetrics metrics = impl_->Metrics();
  TTextMeasure measure{[&metrics](std::string_view s) {
                         return metrics.horizontalAdvance(ui_runtime::ToQt(std::string(s)));
                       },
                       metrics.height(), metrics.averageCharWidth()};
  const TTextLayout layout = LayOutText(text, rect, format, measure);
  if ((format & DT_CALCRECT) != 0) {
    rect.right = rect.left + layout.width;
    rect.bottom = rect.top + layout.height;
    return layout.height;
  }
  QPainter& p = impl_->Painter();
  p.save();
  if ((format & DT_NOCLIP) == 0) {
    p.setClipRect(ToQRect(rect), p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  }
  p.setFont(TGdiQt::Font(impl_->state.font));
  for (const TTextLine& line : layout.lines) {
    if (impl_->state.bkMode == OPAQUE) {
      impl_->Fill(QRect(line.origin.x, line.origin.y, line.width, metrics.height()), impl_->state.background);
    }
    p.setPen(ToQColor(impl_->state.text));
    for (const TTextRun& run : line.runs) {
      const int x = line.origin.x + run.x;
      p.drawText(x, line.origin.y + metrics.ascent(), ui_runtime::ToQt(run.text));
      for (size_t offset : run.underline) {
        size_t end = offset + 1;
        while (end < run.text.size() && (static_cast<unsigned char>(run.text[end]) & 0xC0) == 0x80) {
          ++end;
        }
        const int from = x + measure.width(std::string_view(run.text).substr(0, offset));
        const int to = x + measure.width(std::string_view(run.text).substr(0, end));
        p.fillRect(QRect(from, line.origin.y + metrics.ascent() + 1, to - from, 1), ToQColor(impl_->state.text));
      }
    }
  }
  p.restore();
  return layout.height;
}

bool TDC::GetTextMetrics(TEXTMETRIC& metrics) const {
  const QFontMetrics m = impl_->Metrics();
  metrics.tmHeight = m.height();
  metrics.tmAscent = m.ascent();
  metrics.tmDescent = m.descent();
  metrics.tmExternalLeading = std::max(0, m.leading());
  metrics.tmAveCharWidth = m.averageCharWidth();
  metrics.tmMaxCharWidth = m.maxWidth();
  metrics.tmWeight = impl_->state.font.GetObject().lfWeight == 0 ? FW_NORMAL : impl_->state.font.GetObject().lfWeight;
  return true;
}

TSize TDC::GetTextExtent(std::string_view text) const {
  const QFontMetrics metrics = impl_->Metrics();
  return {metrics.horizontalAdvance(ui_runtime::ToQt(std::string(text))), metrics.height()};
}

int TDC::GetDeviceCaps(int index) const {
  switch (index) {
    case LOGPIXELSX:
      return ScreenLogicalDpi(false);
    case LOGPIXELSY:
      return ScreenLogicalDpi(true);
    case HORZRES:
      return impl_->device.width();
    case VERTRES:
      return impl_->device.height();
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
  GetImpl().device = widget->rect();
  GetImpl().update = paint->region;
  GetImpl().Begin(widget);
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
    : TDC(std::make_unique<Impl>(Impl::TKind::kMeasure, ToQRect(window.GetClientRect()))) {}
