// What a device context holds: its kind, the device it draws on and the painter doing it, its state (objects,
// colours, modes, mapping, clip region, position) and the states SaveDC pushed, with the conversions between
// logical and device coordinates. For the layer's own sources (dc.cpp and the printer's device contexts).
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegion>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/dc.h"

struct TDCState {
  TPen pen{TColor{0, 0, 0}};
  TBrush brush{TColor{255, 255, 255}};
  TFont font{TFont::Stock(ANSI_VAR_FONT)};
  TColor text{0, 0, 0};
  TColor background{255, 255, 255};
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  std::optional<QRegion> clip;  // device coordinates
  TPoint position;              // logical coordinates
  int mapMode = MM_TEXT;
  TPoint windowOrg;
  TSize windowExt{1, 1};
  TSize viewportExt{1, 1};
};

struct TDC::Impl {
  // kPaint: a window while it paints; kMemory: a bitmap; kMeasure: nothing to draw on; kClient: a window's
  // retained picture; kPrinter: a printer's page or a preview's picture of one, drawn as vectors.
  enum class TKind { kPaint, kMemory, kMeasure, kClient, kPrinter };

  TKind kind;
  // Lines and text go to the device as vectors (printers, and devices that record what is drawn).
  bool vector = false;
  QRect device;
  // A printer's whole sheet in device coordinates (the printable area's corner is at 0, 0).
  QRect paper;
  int dpiX;
  int dpiY;
  std::unique_ptr<QPainter> painter;
  std::shared_ptr<QImage> bitmap;  // the picture of a memory device context's selected bitmap
  QRegion update;                  // a paint device context's update region
  TDCState state;
  std::vector<TDCState> saved;

  explicit Impl(TKind k, QRect d = {});

  bool Printer() const { return kind == TKind::kPrinter; }
  bool Vector() const { return vector || Printer(); }
  bool Mapped() const { return state.mapMode == MM_ANISOTROPIC; }

  QPainter& Painter();
  // The painter's clip follows the state's.
  void ApplyClip();
  QRegion ClipBase() const { return state.clip.has_value() ? *state.clip : QRegion(device); }
  void Begin(QPaintDevice* target);
  // Ends the painter (its device may then be handed on); drawing raises until the next Begin.
  void End();

  // Logical to device and back.
  QPoint ToDevice(TPoint point) const;
  TPoint ToLogical(QPoint point) const;
  // The device pixels left..right-1 by top..bottom-1 of a logical rectangle.
  QRect ToDevice(const TRect& rect) const;
  double ScaleX() const;
  double ScaleY() const;
  // A device length as a logical one, rounded.
  int LogicalWidth(double device) const;
  int LogicalHeight(double device) const;
  // The selected pen's width in device pixels (0 and 1 are one pixel when nothing is scaled).
  int PenWidth() const;

  // The selected font at its device size (unhinted on printers, so that text measures alike on every device).
  QFont DeviceFont() const;

  // Drawing in device coordinates, with the selected pen and drawing mode.
  void Pixels(const std::vector<QPoint>& pixels, TColor color);
  void Line(QPoint from, QPoint to);
  void Fill(const QRect& rect, TColor color);
};

// While it lives the painter draws in the state's drawing mode (pens and the brush inside shapes).
class TRopScope {
 public:
  explicit TRopScope(TDC::Impl& impl);
  ~TRopScope();
  TRopScope(const TRopScope&) = delete;
  TRopScope& operator=(const TRopScope&) = delete;

 private:
  QPainter* painter_;
};
