// The record grids' shared defaults kept by a test that starts the program (whose start sets them from the
// preferences) or toggles them, and given back when the test ends, so that later tests of the process see them as
// the program ships them.
#pragma once

#include <cstdint>
#include <string>

#include "client/results/record_grid_defaults.h"

namespace grid_test {

class TRecordGridDefaultsKept {
 public:
  TRecordGridDefaultsKept() = default;
  ~TRecordGridDefaultsKept() {
    TableCopySeparator = copySeparator_;
    TablePrintGridlines = printGridlines_;
    TableCenterPrintout = centerPrintout_;
    TablePrintGrayHeaders = printGrayHeaders_;
    TableShowRowNumbers = showRowNumbers_;
    TableDefaultPointSize = pointSize_;
    TableDefaultPitchAndFamily = pitchAndFamily_;
    TableDefaultFontName = fontName_;
  }
  TRecordGridDefaultsKept(const TRecordGridDefaultsKept&) = delete;
  TRecordGridDefaultsKept& operator=(const TRecordGridDefaultsKept&) = delete;

 private:
  char copySeparator_ = TableCopySeparator;
  bool printGridlines_ = TablePrintGridlines;
  bool centerPrintout_ = TableCenterPrintout;
  bool printGrayHeaders_ = TablePrintGrayHeaders;
  bool showRowNumbers_ = TableShowRowNumbers;
  int16_t pointSize_ = TableDefaultPointSize;
  uint8_t pitchAndFamily_ = TableDefaultPitchAndFamily;
  std::string fontName_ = TableDefaultFontName;
};

}  // namespace grid_test
