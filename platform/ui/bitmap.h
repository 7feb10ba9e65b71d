// Bitmaps and cel arrays. A TBitmap is a picture of opaque pixels: a blank one to draw into (select it into a
// TMemoryDC), one of the program's images (resources/images, by resource id), or one of the system's scroll-arrow
// pictures. A TCelArray cuts a bitmap into equal cells side by side, optionally with a colour that counts as
// transparent where a cell is drawn (TTreeWindow's images).
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/ui_types.h"

struct TGdiQt;
class TDC;

// The system's scroll-arrow pictures, SM_CXHSCROLL by SM_CYHSCROLL: active and inactive (greyed) forms.
constexpr int OBM_LFARROWI = 32734;
constexpr int OBM_RGARROWI = 32735;
constexpr int OBM_LFARROW = 32750;
constexpr int OBM_RGARROW = 32751;

// Raster operations of BitBlt.
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t SRCPAINT = 0x00EE0086;  // source OR destination
constexpr uint32_t SRCAND = 0x008800C6;    // source AND destination

class TBitmap {
 public:
  // A black bitmap of that size (at least 1 x 1).
  TBitmap(int width, int height);
  // One of the program's images; raises QmException when there is none of that id. Transparent pixels become
  // white.
  explicit TBitmap(const TResId& resource);
  // OBM_LFARROW, OBM_RGARROW and their inactive forms; raises QmException for another id.
  static TBitmap FromSystem(int id);
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);
  ~TBitmap();

  int Width() const;
  int Height() const;
  TSize Size() const { return {Width(), Height()}; }
  TColor GetPixel(int x, int y) const;

 private:
  friend struct TGdiQt;
  struct Impl;
  TBitmap();
  std::shared_ptr<Impl> impl_;  // shared with a memory device context it is selected into, not between bitmaps
};

class TCelArray {
 public:
  // numCels cells across the bitmap, each bitmap width / numCels wide; or, with numCels 0, cells of celSize.cx
  // across. Cells are as high as the bitmap unless celSize.cy says otherwise. Raises QmException when no cell fits.
  TCelArray(const TBitmap& bitmap, int numCels, TSize celSize = {}, std::optional<TColor> transparent = {});

  int NumCels() const { return numCels_; }
  TSize CelSize() const { return celSize_; }
  // The cell's place in the bitmap.
  TRect CelRect(int index) const;
  const TBitmap& GetBitmap() const { return bitmap_; }
  const std::optional<TColor>& GetTransparentColor() const { return transparent_; }
  // Copies the cell to (x, y) of dc with the raster operation (SRCCOPY, SRCAND or SRCPAINT).
  void BitBlt(int index, TDC& dc, int x, int y, uint32_t rop = SRCCOPY) const;

 private:
  TBitmap bitmap_;
  int numCels_;
  TSize celSize_;
  std::optional<TColor> transparent_;
};
