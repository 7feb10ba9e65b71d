// What every record-file grid of the process shares: the defaults of copying, printing and new fonts, and the two
// brushes of its painting, made once for the process.
#pragma once

#include <cstdint>
#include <string>

class TBrush;

// The character between cells in copied text.
extern char TableCopySeparator;
// Grid lines and cell frames when printing.
extern bool TablePrintGridlines;
// Printed sections centred horizontally.
extern bool TableCenterPrintout;
// Printed header cells filled with the button-face colour.
extern bool TablePrintGrayHeaders;
// The printed row-number column; every row-number toggle of a grid sets it.
extern bool TableShowRowNumbers;
// New grid fonts.
extern int16_t TableDefaultPointSize;
extern uint8_t TableDefaultPitchAndFamily;
extern std::string TableDefaultFontName;

// The shell's preferences: face name and point size only when both are given (a name and a size not 0), and the
// gray printed headers.
void SetRecordGridDefaults(const std::string& fontName, int32_t pointSize, bool printGrayHeaders);

// RGB(191, 255, 191), for the rows of a person shaded.
const TBrush& RecordGridShadingBrush();
// The system's button-face colour, for printed header cells.
const TBrush& RecordGridHeaderBrush();
