// The grid display defaults that every matrix grid and printout of the process shares: the font a new grid starts
// with and the printing switches. The shell sets them from the preferences; the grid and the printouts read the
// storage directly, other modules through the accessor pairs.
#pragma once

#include <cstdint>

struct TMatrixGridDefaults {
  // The longest face name kept.
  static constexpr int kFaceNameLength = 31;

  char faceName[kFaceNameLength + 1] = "Arial";
  int16_t pointSize = 8;
  uint8_t pitchAndFamily = 0;
  bool printGridlines = true;
  bool centerPrintout = true;
  bool printGrayHeaders = true;
};

// The process's defaults. GUI thread only.
TMatrixGridDefaults& MatrixGridDefaults();

const char* MatrixGetDefaultFont();
// Keeps at most the first 31 characters of name (null: the empty name).
void MatrixSetDefaultFont(const char* name);
int16_t MatrixGetDefaultPointSize();
void MatrixSetDefaultPointSize(int16_t pointSize);
uint8_t MatrixGetDefaultFontFlags();
void MatrixSetDefaultFontFlags(uint8_t pitchAndFamily);
bool MatrixGetPrintGridlines();
void MatrixSetPrintGridlines(bool print);
bool MatrixGetCenterPrintout();
void MatrixSetCenterPrintout(bool center);
bool MatrixGetPrintGrayHeaders();
void MatrixSetPrintGrayHeaders(bool gray);
