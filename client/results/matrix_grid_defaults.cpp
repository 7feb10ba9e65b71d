/*
 * Keeps one process-wide record of display and print defaults in a function static and reads or
 * writes its fields; the setters change the stored value alone and notify nobody.
 */
#include "client/results/matrix_grid_defaults.h"

#include <cstring>

TMatrixGridDefaults& MatrixGridDefaults() {
  static TMatrixGridDefaults defaults;
  return defaults;
}

// Answers the live storage, so the text behind the pointer changes with the next
// MatrixSetDefaultFont.
const char* MatrixGetDefaultFont() {
  return MatrixGridDefaults().faceName;
}

void MatrixSetDefaultFont(const char* name) {
  char* faceName = MatrixGridDefaults().faceName;
  // strnlen stops after 31 characters, so a 40-character name is cut to 31 and the terminator
  // lands in the last of the 32 bytes; null takes length 0.
  const size_t length = name != nullptr ? strnlen(name, TMatrixGridDefaults::kFaceNameLength) : 0;
  std::memcpy(faceName, name != nullptr ? name : "", length);
  faceName[length] = '\0';
}

int16_t MatrixGetDefaultPointSize() {
  return MatrixGridDefaults().pointSize;
}

void MatrixSetDefaultPointSize(int16_t pointSize) {
  MatrixGridDefaults().pointSize = pointSize;
}

uint8_t MatrixGetDefaultFontFlags() {
  return MatrixGridDefaults().pitchAndFamily;
}

void MatrixSetDefaultFontFlags(uint8_t pitchAndFamily) {
  MatrixGridDefaults().pitchAndFamily = pitchAndFamily;
}

bool MatrixGetPrintGridlines() {
  return MatrixGridDefaults().printGridlines;
}

void MatrixSetPrintGridlines(bool print) {
  MatrixGridDefaults().printGridlines = print;
}

bool MatrixGetCenterPrintout() {
  return MatrixGridDefaults().centerPrintout;
}

void MatrixSetCenterPrintout(bool center) {
  MatrixGridDefaults().centerPrintout = center;
}

bool MatrixGetPrintGrayHeaders() {
  return MatrixGridDefaults().printGrayHeaders;
}

void MatrixSetPrintGrayHeaders(bool gray) {
  MatrixGridDefaults().printGrayHeaders = gray;
}
