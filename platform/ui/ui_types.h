// Small value types shared by the windowing layer: message parameters, window handles, points, sizes,
// rectangles and resource identifiers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "library/core/qm_ascii_case.h"

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using TResult = intptr_t;

// A window handle: an opaque number that names a created window. It is never dereferenced, so a handle kept by
// a worker thread stays safe to use after its window has gone (messages to it are then answered with 0).
struct THandle;
using HWND = THandle*;

constexpr uint16_t LOWORD(uintptr_t value) {
  return static_cast<uint16_t>(value & 0xFFFF);
}
constexpr uint16_t HIWORD(uintptr_t value) {
  return static_cast<uint16_t>((value >> 16) & 0xFFFF);
}
constexpr WPARAM MAKEWPARAM(uint16_t low, uint16_t high) {
  return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16);
}
constexpr LPARAM MAKELPARAM(uint16_t low, uint16_t high) {
  return static_cast<LPARAM>(static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16));
}
// The signed 16-bit halves of a point packed into an LPARAM (mouse and hit-test messages).
constexpr int GET_X_LPARAM(LPARAM value) {
  return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(value)));
}
constexpr int GET_Y_LPARAM(LPARAM value) {
  return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(value)));
}

// a * b / c rounded half away from zero, as the system's MulDiv: -1 when c is 0 or the result does not fit.
constexpr int MulDiv(int a, int b, int c) {
  if (c == 0) {
    return -1;
  }
  const int64_t product = static_cast<int64_t>(a) * b;
  const int64_t divisor = c < 0 ? -static_cast<int64_t>(c) : c;
  const int64_t dividend = c < 0 ? -product : product;
  const int64_t half = divisor / 2;
  const int64_t result = dividend >= 0 ? (dividend + half) / divisor : (dividend - half) / divisor;
  return result > INT32_MAX || result < -INT32_MAX ? -1 : static_cast<int>(result);
}

struct TPoint {
  int x = 0;
  int y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TSize {
  int cx = 0;
  int cy = 0;
  bool operator==(const TSize&) const = default;
};

// A rectangle whose right and bottom edges lie outside it: it holds the points left <= x < right, top <= y < bottom.
struct TRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  TPoint TopLeft() const { return {left, top}; }
  TPoint BottomRight() const { return {right, bottom}; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(const TPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  // Whether the two share a point.
  bool Touches(const TRect& other) const {
    return std::max(left, other.left) < std::min(right, other.right) &&
           std::max(top, other.top) < std::min(bottom, other.bottom);
  }
  TRect& Offset(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    return *this;
  }
  // Grows each side outwards by dx and dy (negative values shrink it).
  TRect& Inflate(int dx, int dy) {
    left -= dx;
    right += dx;
    top -= dy;
    bottom += dy;
    return *this;
  }
  bool operator==(const TRect&) const = default;
};

// A message as the message loop hands it to PreProcessMsg.
struct MSG {
  HWND hwnd = nullptr;
  uint32_t message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// The data a WM_COPYDATA message carries (lParam points to it).
struct COPYDATASTRUCT {
  uintptr_t dwData = 0;
  uint32_t cbData = 0;
  const void* lpData = nullptr;
};

struct TColor {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const TColor&) const = default;
};

// A resource is named by a number (menu 100, bitmap 1800) or by a text ("ThreadMenu", "SplashBitmap"). Names
// compare without regard to ASCII case, as resource names do.
class TResId {
 public:
  TResId(int id) : number_(id), isNumber_(true) {}  // NOLINT(google-explicit-constructor): ids convert freely.
  TResId(const char* name) : name_(name != nullptr ? name : "") {}  // NOLINT(google-explicit-constructor)
  TResId(std::string name) : name_(std::move(name)) {}              // NOLINT(google-explicit-constructor)

  bool IsNumber() const { return isNumber_; }
  int GetNumber() const { return number_; }
  const std::string& GetName() const { return name_; }
  // The number in decimal, or the name.
  std::string ToString() const { return isNumber_ ? std::to_string(number_) : name_; }
  bool operator==(const TResId& other) const {
    return isNumber_ == other.isNumber_ && (isNumber_ ? number_ == other.number_ : EqualsNoCase(name_, other.name_));
  }

 private:
  int number_ = 0;
  std::string name_;
  bool isNumber_ = false;
};
