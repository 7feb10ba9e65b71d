#include "engine/subset/grouping.h"

#include <cstdio>

char* THighLow::GetText(char* buffer, int32_t width) const {
  buffer[0] = '\0';
  if (!IsValid()) {
    return buffer;
  }
  // Each number has at most 5 digits, or width when wider: the caller's buffer holds both and the "-".
  const size_t room = 2 * static_cast<size_t>(width > 5 ? width : 5) + 2;
  if (GetLow() == high_) {
    std::snprintf(buffer, room, "%0*d", width, int{high_});
  } else {
    std::snprintf(buffer, room, "%0*d-%0*d", width, int{low_}, width, int{high_});
  }
  return buffer;
}

THighLow TGrouping::GetRange(int32_t index) const {
  if (index < 0 || index >= GetNumRanges()) {
    return THighLow();
  }
  return ranges_[static_cast<size_t>(index)];
}

bool TGrouping::IsDefined() const noexcept {
  if (!name_.IsEmpty()) {
    return true;
  }
  return !ranges_.empty() && ranges_.front().IsValid();
}
