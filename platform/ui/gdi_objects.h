// Pens, brushes and regions for the device contexts (dc.h). Each is a small immutable value; copies are cheap.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/ui_types.h"

struct TGdiQt;

// Pen styles. A pen of width 1 is cosmetic: lines are one pixel wide whatever the width says.
constexpr int PS_SOLID = 0;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;

// Stock objects for TDC::SelectStockObject.
constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;

class TPen {
 public:
  explicit TPen(TColor color, int width = 1, int style = PS_SOLID) : color_(color), width_(width), style_(style) {}

  TColor GetColor() const { return color_; }
  int GetWidth() const { return width_; }
  int GetStyle() const { return style_; }

 private:
  TColor color_;
  int width_;
  int style_;
};

// A solid brush, or a hollow one that paints nothing. A system colour's brush is TBrush(GetSysColor(index)).
class TBrush {
 public:
  explicit TBrush(TColor color) : color_(color) {}
  static TBrush Hollow() { return TBrush(); }

  bool IsHollow() const { return hollow_; }
  TColor GetColor() const { return color_; }

 private:
  TBrush() : hollow_(true) {}

  TColor color_;
  bool hollow_ = false;
};

// Polygon fill modes.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

// A set of pixels. A rectangle region holds left..right-1 by top..bottom-1; a polygon region holds the pixels
// whose centres lie inside the polygon, its right and bottom edges excluded as for rectangles.
class TRegion {
 public:
  TRegion();
  explicit TRegion(const TRect& rect);
  TRegion(const std::vector<TPoint>& points, int fillMode = ALTERNATE);
  TRegion(const TRegion& other);
  TRegion& operator=(const TRegion& other);
  ~TRegion();

  bool IsEmpty() const;
  bool Contains(const TPoint& point) const;
  bool Touches(const TRect& rect) const;
  // The smallest rectangle holding the region; empty for an empty region.
  TRect GetRgnBox() const;
  TRegion& Offset(int dx, int dy);
  TRegion& operator|=(const TRegion& other);
  TRegion& operator&=(const TRegion& other);
  TRegion& operator-=(const TRegion& other);
  bool operator==(const TRegion& other) const;

 private:
  friend struct TGdiQt;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
