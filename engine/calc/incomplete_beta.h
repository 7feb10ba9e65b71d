// The incomplete beta ratio I_x(a, b) after DiDonato and Morris, ACM TOMS Algorithm 708, in the double-precision
// form of DCDFLIB. Callers hold the distribution lock.
#pragma once

#include <cstdint>

namespace dcdf {

// w = I_x(a, b) and w1 = 1 - I_x(a, b) for a, b >= 0, with y = 1 - x passed separately so that the smaller of the
// two is exact. ierr: 0 no error; 1 a or b < 0; 2 a = b = 0; 3 x outside [0, 1]; 4 y outside [0, 1];
// 5 x + y != 1; 6 x = a = 0; 7 y = b = 0. On an error w and w1 are 0.
void bratio(double a, double b, double x, double y, double& w, double& w1, int32_t& ierr);

}  // namespace dcdf
