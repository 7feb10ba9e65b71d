// The layout distances that the session windows, pages and resizable dialogs share, and the screen scale by which
// they and the windows' own pixel sizes are multiplied (every product truncated toward zero).
#pragma once

#include <cstdint>

#include "platform/ui/ui_types.h"

class TControl;

struct TLayoutMetrics {
  int32_t margin = 12;
  int32_t gap = 7;
  int32_t smallGap = 5;
  int32_t buttonHeight = 23;
  int32_t buttonWidth = 75;
  // The session window's minimum tracking size.
  int16_t minTrackHeight = 450;
  int16_t minTrackWidth = 650;
};

// The larger of the dialog base width / 8 and the base height / 16, at least 1.
double ComputeScreenScale(const TSize& dialogBaseUnits);
// The unscaled distances multiplied by scale.
TLayoutMetrics ScaledLayoutMetrics(double scale);

// The program's values: unscaled, scale 1, until ApplyScreenScale.
extern TLayoutMetrics LayoutMetrics;
extern double ScreenScale;
// The pixels multiplied by the program's screen scale, truncated toward zero.
int ScaledPixels(int pixels);
// A control's width in a layout: the layout's measure in pixels, or what the control's text needs in its font
// (TControl::GetIdealSize) where that is more. The layouts' measures were made for a narrower dialog font.
double WideEnough(const TControl& control, double measure);
// Scales the program's values from the dialog base units; only the first call of the process does anything.
void ApplyScreenScale(const TSize& dialogBaseUnits);
