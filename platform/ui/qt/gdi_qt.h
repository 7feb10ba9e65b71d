// The Qt objects behind the drawing layer's pens, brushes, fonts, regions, bitmaps and device contexts, for the
// layer's own sources.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QRegion>

#include <memory>

#include "platform/ui/bitmap.h"
#include "platform/ui/dc.h"
#include "platform/ui/font.h"
#include "platform/ui/gdi_objects.h"

class QPainter;

struct TGdiQt {
  static const QFont& Font(const TFont& font);
  static const QRegion& Region(const TRegion& region);
  static TRegion MakeRegion(const QRegion& region);
  static const QImage& Image(const TBitmap& bitmap);
  static QImage& Image(TBitmap& bitmap);
  // The bitmap's picture, kept alive while the holder has it even when the bitmap object goes.
  static std::shared_ptr<QImage> SharedImage(TBitmap& bitmap);
  static TBitmap MakeBitmap(const QImage& image);
  // Draws the source part of image at (x, y) of dc with SRCCOPY, SRCAND or SRCPAINT.
  static void Blit(TDC& dc, int x, int y, const QImage& image, const QRect& source, uint32_t rop);
};

// The screen's logical dots per inch across or down; 96 without a screen.
int ScreenLogicalDpi(bool vertical);

inline QColor ToQColor(TColor color) {
  return QColor(color.red, color.green, color.blue);
}
inline TColor FromQColor(const QColor& color) {
  return {static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()), static_cast<uint8_t>(color.blue())};
}
// The pixels left..right-1 by top..bottom-1.
inline QRect ToQRect(const TRect& rect) {
  return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}
inline TRect FromQRect(const QRect& rect) {
  return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}
