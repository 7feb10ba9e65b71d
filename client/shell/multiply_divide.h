// a * b / c with the product in 64 bits and the quotient truncated toward zero: the scaling of printout
// coordinates between device resolutions. c must not be 0.
#pragma once

#include <cstdint>

constexpr int MultiplyDivide(int a, int b, int c) {
  return static_cast<int>(static_cast<uint32_t>(static_cast<int64_t>(a) * b / c));
}
