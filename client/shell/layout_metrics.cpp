/*
 * Holds the process-wide layout distances and their scale. ApplyScreenScale sets both once from
 * the dialog font's base units; layouts read before that get unscaled values.
 */
#include "client/shell/layout_metrics.h"

#include <algorithm>

#include "platform/ui/control.h"

TLayoutMetrics LayoutMetrics;
double ScreenScale = 1.0;

namespace {

int32_t Scale(int32_t value, double scale) {
  // The cast drops the fraction: a button height of 23 at scale 1.25 is 28.75 and becomes 28.
  return static_cast<int32_t>(value * scale);
}

}  // namespace

double ComputeScreenScale(const TSize& dialogBaseUnits) {
  // Base units of 10 by 20 give 1.25; units of 6 by 13 stay at 1.
  return std::max({dialogBaseUnits.cx / 8.0, dialogBaseUnits.cy / 16.0, 1.0});
}

TLayoutMetrics ScaledLayoutMetrics(double scale) {
  // Starts from the struct's defaults, not from LayoutMetrics, so scaling never compounds.
  const TLayoutMetrics base;
  TLayoutMetrics scaled;
  scaled.margin = Scale(base.margin, scale);
  scaled.gap = Scale(base.gap, scale);
  scaled.smallGap = Scale(base.smallGap, scale);
  scaled.buttonHeight = Scale(base.buttonHeight, scale);
  scaled.buttonWidth = Scale(base.buttonWidth, scale);
  scaled.minTrackHeight = static_cast<int16_t>(Scale(base.minTrackHeight, scale));
  scaled.minTrackWidth = static_cast<int16_t>(Scale(base.minTrackWidth, scale));
  return scaled;
}

int ScaledPixels(int pixels) {
  return Scale(pixels, ScreenScale);
}

double WideEnough(const TControl& control, double measure) {
  return std::max(measure, static_cast<double>(control.GetIdealSize().cx));
}

void ApplyScreenScale(const TSize& dialogBaseUnits) {
  static bool applied = false;
  if (applied) {
    return;
  }
  applied = true;
  ScreenScale = ComputeScreenScale(dialogBaseUnits);
  LayoutMetrics = ScaledLayoutMetrics(ScreenScale);
}
