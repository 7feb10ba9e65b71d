/*
 * Holds the process-wide settings for copying, printing and new fonts, which keep their initial
 * values until SetRecordGridDefaults replaces some of them, and hands out two shared brushes.
 */
#include "client/results/record_grid_defaults.h"

#include "platform/ui/gdi_objects.h"
#include "platform/ui/system_metrics.h"

char TableCopySeparator = '\t';
bool TablePrintGridlines = true;
bool TableCenterPrintout = true;
bool TablePrintGrayHeaders = true;
bool TableShowRowNumbers = true;
int16_t TableDefaultPointSize = 9;
uint8_t TableDefaultPitchAndFamily = 0;
std::string TableDefaultFontName = "Arial";

void SetRecordGridDefaults(const std::string& fontName, int32_t pointSize, bool printGrayHeaders) {
  if (!fontName.empty() && pointSize != 0) {
    TableDefaultFontName = fontName;
    TableDefaultPointSize = static_cast<int16_t>(pointSize);
  }
  TablePrintGrayHeaders = printGrayHeaders;
}

const TBrush& RecordGridShadingBrush() {
  static const TBrush brush(TColor{191, 255, 191});
  return brush;
}

const TBrush& RecordGridHeaderBrush() {
  // The static is built on the first call, so a system colour changed after that is not picked up.
  static const TBrush brush(GetSysColor(COLOR_BTNFACE));
  return brush;
}
