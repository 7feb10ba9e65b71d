// The fonts of a matrix grid: the data font and the same font in bold for the labels, made from the grid display
// defaults or from a matrix's stored font record; and the grid's measure over a device context with them.
#pragma once

#include <string_view>

#include "client/results/matrix_grid_layout.h"
#include "platform/ui/font.h"

class TDC;

struct TGridFonts {
  // From the grid display defaults: the default face, pitch and family, and the default point size at the
  // screen's vertical logical pixels per inch.
  static TGridFonts FromDefaults();
  // From a record: the data font as it is, the label font with weight 700.
  static TGridFonts FromRecord(const LOGFONTA& record);

  TFont data;
  TFont label;
};

// Measures with fonts on dc (each query selects the font it needs).
class TDcGridMeasure : public TGridMeasure {
 public:
  TDcGridMeasure(TDC& dc, const TGridFonts& fonts) : dc_(dc), fonts_(fonts) {}

  int TextHeight() const override;
  int AverageWidth(bool label) const override;
  int TextWidth(std::string_view text, bool label) const override;

 private:
  TDC& dc_;
  const TGridFonts& fonts_;
};
