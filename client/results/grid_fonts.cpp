/*
 * Builds the data and label fonts of a grid and measures text with them on a device context. Both
 * ways of making the fonts end in FromRecord, so the label font differs from the data font in
 * weight alone; the measure selects a font before each query and leaves it selected.
 */
#include "client/results/grid_fonts.h"

#include "client/results/matrix_grid_defaults.h"
#include "platform/ui/dc.h"

namespace {

constexpr int kPointsPerInch = 72;

}  // namespace

TGridFonts TGridFonts::FromDefaults() {
  const TMatrixGridDefaults& defaults = MatrixGridDefaults();
  LOGFONTA record;
  // A negative height asks for a character height without internal leading: 8 points at 96 pixels
  // per inch give -MulDiv(8, 96, 72) = -11.
  record.lfHeight = -MulDiv(defaults.pointSize, TScreenDC().GetDeviceCaps(LOGPIXELSY), kPointsPerInch);
  record.lfWeight = FW_NORMAL;
  record.lfCharSet = DEFAULT_CHARSET;
  record.lfOutPrecision = OUT_DEFAULT_PRECIS;
  record.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  record.lfQuality = DEFAULT_QUALITY;
  record.lfPitchAndFamily = defaults.pitchAndFamily;
  SetLogFontFace(record, defaults.faceName);
  return FromRecord(record);
}

TGridFonts TGridFonts::FromRecord(const LOGFONTA& record) {
  LOGFONTA bold = record;
  bold.lfWeight = FW_BOLD;
  return TGridFonts{TFont(record), TFont(bold)};
}

int TDcGridMeasure::TextHeight() const {
  dc_.SelectObject(fonts_.data);
  TEXTMETRIC metrics;
  dc_.GetTextMetrics(metrics);
  return metrics.tmHeight;
}

int TDcGridMeasure::AverageWidth(bool label) const {
  dc_.SelectObject(label ? fonts_.label : fonts_.data);
  TEXTMETRIC metrics;
  dc_.GetTextMetrics(metrics);
  return metrics.tmAveCharWidth;
}

int TDcGridMeasure::TextWidth(std::string_view text, bool label) const {
  dc_.SelectObject(label ? fonts_.label : fonts_.data);
  return dc_.GetTextExtent(text).cx;
}
