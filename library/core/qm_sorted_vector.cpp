#include "library/core/qm_sorted_vector.h"

int QmCompareInt32(const void* first, const void* second) {
  int32_t a = 0;
  int32_t b = 0;
  std::memcpy(&a, first, sizeof a);
  std::memcpy(&b, second, sizeof b);
  return a < b ? -1 : (a > b ? 1 : 0);
}

int QmCompareCStringPtr(const void* first, const void* second) {
  const char* a = nullptr;
  const char* b = nullptr;
  std::memcpy(&a, first, sizeof a);
  std::memcpy(&b, second, sizeof b);
  const int order = std::strcmp(a, b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}
