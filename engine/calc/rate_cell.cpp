#include "engine/calc/rate_cell.h"

#include <cstring>

#include "engine/matrix/vell_matrix2.h"

TRateCell TRateCell::Read(const VellMatrix2& page, int32_t row, int32_t col) {
  unsigned char bytes[VellMatrix2::kCellSize];
  page.GetElement(bytes, row, col, true);
  TRateCell cell;
  std::memcpy(&cell.value, bytes, sizeof cell.value);
  cell.flags = static_cast<uint16_t>(bytes[VellMatrix2::kFlagOffset] | (bytes[VellMatrix2::kFlagOffset + 1] << 8));
  return cell;
}

void TRateCell::Write(VellMatrix2& page, int32_t row, int32_t col) const {
  unsigned char bytes[VellMatrix2::kCellSize];
  Put(bytes);
  page.SetElement(bytes, row, col, true);
}

void TRateCell::Put(unsigned char* cell) const noexcept {
  std::memset(cell, 0, VellMatrix2::kCellSize);
  std::memcpy(cell, &value, sizeof value);
  cell[VellMatrix2::kFlagOffset] = static_cast<unsigned char>(flags & 0xFF);
  cell[VellMatrix2::kFlagOffset + 1] = static_cast<unsigned char>(flags >> 8);
}

void TRateCellFlags::SetCellFlags(TRateCell& cell, double count, double population,
                                  bool populationSetToCount) noexcept {
  if (QmIsMissingValue(cell.value)) {
    SetMissing(cell);
    return;
  }
  const bool fewCases = minCases_ > count && count != 0;
  const bool smallPopulation = population != -1 && population != 0 && population < minPopulation_;
  if (fewCases || smallPopulation) {
    cell.value = kMissingValue;
    cell.flags = kCellSuppressed;
    return;
  }
  cell.flags = populationSetToCount ? kCellPopulationSetToCount : 0;
  populationSetToCountShown_ = populationSetToCountShown_ || populationSetToCount;
}

void TRateCellFlags::SetMissing(TRateCell& cell) noexcept {
  cell.value = kMissingValue;
  cell.flags = kCellMissing;
  missingShown_ = true;
}
