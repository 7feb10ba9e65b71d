// Small math helpers that the calculations share: a square root that never fails, the number of flag characters of a
// result cell, and checked forms of log, exp, pow and sqrt that answer a math error with a fixed value, so that no
// error of the math library stops a calculation or reaches the user.
#pragma once

#include <cstdint>

// The square root of x when x > 0; 0 for zero, negative and not-a-number arguments. Standard errors of 0 rely on it.
double SafeSqrt(double x) noexcept;

// The number of set bits among the 16 bits of a cell flag word (0 to 16): every flag bit shows as one character.
uint16_t CountFlagBits(uint16_t flags) noexcept;

// The checked functions give the library function's value, except where it reports a math error:
//   domain error (log or sqrt of a negative number, pow of a negative base to a fractional power)   0
//   singularity (log of 0, pow of 0 to a negative power)                                             0
//   overflow (a finite argument whose result is too large for a double)   1.7976931348623157e308, the largest double
//   underflow (a result too small for a normal double, 0 included)       2.2250738585072014e-308, the smallest normal
// A not-a-number argument gives not-a-number; an infinite argument gives the exact limit (exp(-inf) = 0).
double CheckedLog(double x) noexcept;
double CheckedExp(double x) noexcept;
double CheckedPow(double x, double y) noexcept;
double CheckedSqrt(double x) noexcept;
