// Device contexts: drawing and measuring with the system's rules, in pixels, x to the right and y downwards.
//
// - TPaintDC draws on a window while it paints (in EvPaint or Paint); the window's update region clips it.
// - TMemoryDC draws on the TBitmap selected into it; it is also the source of BitBlt.
// - TClientDC draws on the picture a window keeps of its client area (TWindow::RetainImage), which the window shows
//   at once; for other windows, like TScreenDC, it measures text only and drawing on it raises QmException.
// - TPrintDC and TPrintPreviewDC (print_dc.h) draw on a printer's pages and on a preview's picture of one.
//
// The rules kept from the system: LineTo draws up to its end point but not the end point itself; FillRect fills
// left..right-1 by top..bottom-1; Rectangle's outline is drawn on the rectangle's inside edge with the selected
// pen and its inside filled with the selected brush; a polygon is filled with the alternate rule; the clip region
// changes by ExcludeClipRect, IntersectClipRect and SelectClipRgn and is kept with the other state by SaveDC and
// RestoreDC. A new device context has a black one-pixel pen, a white brush, the stock ANSI_VAR_FONT, black text on
// an opaque white background, no clip region, the copy drawing mode and the MM_TEXT mapping.
//
// Mapping: every coordinate given is logical and becomes device = logical - window origin in MM_TEXT, and
// (logical - window origin) x viewport extent / window extent, rounded, in MM_ANISOTROPIC; pen widths and font
// heights scale alike, and text is laid out and measured at its device size, the measures converted back. Clip
// rectangles are logical, clip regions device units, as the system has them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/bitmap.h"
#include "platform/ui/font.h"
#include "platform/ui/gdi_objects.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/ui_types.h"

struct TGdiQt;
class TWindow;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// GetDeviceCaps indexes.
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;

// Drawing modes (SetROP2) of pens and of the brush inside rectangles and polygons: the pen's colour, the pen's
// colour exclusive-or the screen, and the inverse of that. Printers draw with R2_COPYPEN only.
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_COPYPEN = 13;

// Mapping modes.
constexpr int MM_TEXT = 1;
constexpr int MM_ANISOTROPIC = 8;

// DrawFrameControl: the size grip of a resizable window.
constexpr uint32_t DFC_SCROLL = 3;
constexpr uint32_t DFCS_SCROLLSIZEGRIP = 0x0008;

class TDC {
 public:
  virtual ~TDC();
  TDC(const TDC&) = delete;
  TDC& operator=(const TDC&) = delete;

  // The state (objects, colours, modes, position and clip region) is pushed; answers its level, from 1.
  int SaveDC();
  // A negative level counts back from the last saved state (-1 the last); a positive one names a level. The states
  // saved after it are dropped. False when there is no such level.
  bool RestoreDC(int level = -1);

  void SelectObject(const TPen& pen);
  void SelectObject(const TBrush& brush);
  void SelectObject(const TFont& font);
  // WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN, NULL_PEN or ANSI_VAR_FONT; raises QmException for
  // another id.
  void SelectStockObject(int id);
  // Back to the objects the device context started with.
  void RestorePen();
  void RestoreBrush();
  void RestoreFont();
  void RestoreObjects();

  TColor SetTextColor(TColor color);
  TColor GetTextColor() const;
  TColor SetBkColor(TColor color);
  TColor GetBkColor() const;
  // TRANSPARENT or OPAQUE: whether text cells are first filled with the background colour.
  int SetBkMode(int mode);
  // R2_COPYPEN, R2_XORPEN or R2_NOTXORPEN; answers the previous mode. Raises QmException for another mode, and
  // for any but R2_COPYPEN on a printer.
  int SetROP2(int mode);

  // MM_TEXT or MM_ANISOTROPIC (raises QmException for another); answers the previous mode. The extents apply only
  // in MM_ANISOTROPIC, the window origin in both; an extent with a zero side raises QmException.
  int SetMapMode(int mode);
  TSize SetWindowExt(const TSize& extent);
  TSize SetViewportExt(const TSize& extent);
  TPoint SetWindowOrg(const TPoint& origin);
  TPoint GetWindowOrg() const;
  // Logical to device coordinates and back, rounded as the system rounds.
  void LPtoDP(TPoint* points, int count = 1) const;
  void DPtoLP(TPoint* points, int count = 1) const;
  void LPtoDP(TRect& rect) const;
  void DPtoLP(TRect& rect) const;

  void MoveTo(int x, int y);
  void MoveTo(const TPoint& point) { MoveTo(point.x, point.y); }
  // A line with the selected pen from the current position up to (x, y), which is not drawn and becomes the
  // current position.
  void LineTo(int x, int y);
  void LineTo(const TPoint& point) { LineTo(point.x, point.y); }
  TPoint GetCurrentPosition() const;
  void Rectangle(const TRect& rect);
  void Rectangle(int left, int top, int right, int bottom) { Rectangle(TRect{left, top, right, bottom}); }
  void FillRect(const TRect& rect, const TBrush& brush);
  // A one-pixel border on the rectangle's inside edge in the brush's colour.
  void FrameRect(const TRect& rect, const TBrush& brush);
  // Outlined with the pen and filled with the brush.
  void Polygon(const std::vector<TPoint>& points);
  void FillRgn(const TRegion& region, const TBrush& brush);
  // The dotted focus rectangle, drawn by inverting pixels, so that drawing it twice removes it.
  void DrawFocusRect(const TRect& rect);
  // Every pixel of the rectangle inverted (screens only; a printer raises QmException).
  void InvertRect(const TRect& rect);
  // DFC_SCROLL with DFCS_SCROLLSIZEGRIP: the size grip filling rect.
  void DrawFrameControl(const TRect& rect, uint32_t type, uint32_t state);
  // Copies width x height pixels from (srcX, srcY) of source, a TMemoryDC with a bitmap, to (x, y) with SRCCOPY,
  // SRCAND or SRCPAINT. Raises QmException for another operation or a source without a bitmap.
  void BitBlt(int x, int y, int width, int height, const TDC& source, int srcX, int srcY, uint32_t rop = SRCCOPY);
  // The colour of a pixel of a memory device context's bitmap; raises QmException on other device contexts.
  TColor GetPixel(int x, int y) const;

  // The clip region shrinks by the rectangle (starting from the whole device when there is none).
  void ExcludeClipRect(const TRect& rect);
  void IntersectClipRect(const TRect& rect);
  // A copy of region becomes the clip region; null removes it.
  void SelectClipRgn(const TRegion* region);
  // The bounds of what may be drawn.
  TRect GetClipBox() const;

  // Text with its top left at (x, y).
  void TextOut(int x, int y, std::string_view text);
  // Draws text in rect with DT_ format flags (text_layout.h); answers the height of the text. With DT_CALCRECT
  // nothing is drawn and rect's right and bottom become those of the text (a single empty line is one line high).
  int DrawText(const std::string& text, TRect& rect, uint32_t format);
  bool GetTextMetrics(TEXTMETRIC& metrics) const;
  // The width of the text as it is (no prefix processing) and the height of a line.
  TSize GetTextExtent(std::string_view text) const;

  // LOGPIXELSX, LOGPIXELSY (the device's dots per inch: the screen's logical ones for windows and bitmaps),
  // HORZRES, VERTRES (the device's pixels: a printer's printable area), PHYSICALWIDTH, PHYSICALHEIGHT (a printer's
  // whole sheet; for other devices their pixels) and PHYSICALOFFSETX, PHYSICALOFFSETY (where a printer's printable
  // area begins on the sheet; 0 for other devices).
  int GetDeviceCaps(int index) const;

  struct Impl;

 protected:
  explicit TDC(std::unique_ptr<Impl> impl);
  Impl& GetImpl() const { return *impl_; }

 private:
  friend struct TGdiQt;
  std::unique_ptr<Impl> impl_;
};

// Draws on window while it paints; raises QmException at any other time.
class TPaintDC : public TDC {
 public:
  explicit TPaintDC(TWindow& window);

  // Whether the window's background was asked to be erased for this paint (Invalidate with erase, or the
  // system's own repaint); the background has been painted either way.
  bool EraseFlag() const { return erase_; }
  // The bounds of the update region.
  const TRect& PaintRect() const { return paintRect_; }

 private:
  bool erase_ = false;
  TRect paintRect_;
};

class TMemoryDC : public TDC {
 public:
  // compatible: ignored; every memory device context draws in the screen's pixel format.
  TMemoryDC();
  explicit TMemoryDC(const TDC& compatible);
  explicit TMemoryDC(TBitmap& bitmap);
  ~TMemoryDC() override;

  // Drawing goes to bitmap (its picture stays with the device context until another is selected, even when the
  // bitmap object goes first).
  void SelectObject(TBitmap& bitmap);
  using TDC::SelectObject;
  // No bitmap selected.
  void RestoreBitmap();
};

class TScreenDC : public TDC {
 public:
  TScreenDC();
};

// Draws on the picture a retaining window keeps of its client area, which the window shows when the device context
// ends; for another window it measures only (the font to measure with must be selected, as on every new device
// context).
class TClientDC : public TDC {
 public:
  explicit TClientDC(TWindow& window);
  ~TClientDC() override;

 private:
  TWindow& window_;
};
