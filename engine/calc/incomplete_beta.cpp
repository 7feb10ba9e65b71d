#include "engine/calc/incomplete_beta.h"

#include <cmath>

#include "engine/calc/incomplete_gamma.h"
#include "engine/calc/special_functions.h"

namespace dcdf {

namespace {

constexpr double kRt2pin = .398942280401433e0;  // 1/sqrt(2 pi)

// 1/Gamma(a + b) (a + b) / ... : the factor (1 + gam1(a + b - 1))/(a + b) or 1 + gam1(a + b) that turns
// Gamma(1 + a + b) into the reciprocal needed by bpser and brcmp1 for a + b on either side of 1.
double ReciprocalGammaOfSum(double apb) {
  if (apb > 1.0e0) {
    const double u = apb - 1.e0;
    return (1.0e0 + gam1(u)) / apb;
  }
  return 1.0e0 + gam1(apb);
}

// exp(mu) x^a y^b / B(a, b). For min(a, b) >= 8 in the form with lambda = (a + b) y - b, rlog1 and bcorr, which
// keeps the exponent exact near the mode; otherwise from z = a ln x + b ln y (ln(1 - .) through alnrel when x or y
// is small), with ln B from betaln for min >= 1 or the gam1/gamln1/algdiv reductions for min < 1 (TOMS 708).
double brcmp1(int32_t mu, double a, double b, double x, double y) {
  if (x == 0.0e0 || y == 0.0e0) {
    return 0.0e0;
  }
  const double a0 = fifdmin1(a, b);
  if (a0 >= 8.0e0) {
    double h = 0.0;
    double x0 = 0.0;
    double y0 = 0.0;
    double lambda = 0.0;
    if (a > b) {
      h = b / a;
      x0 = 1.0e0 / (1.0e0 + h);
      y0 = h / (1.0e0 + h);
      lambda = (a + b) * y - b;
    } else {
      h = a / b;
      x0 = h / (1.0e0 + h);
      y0 = 1.0e0 / (1.0e0 + h);
      lambda = a - (a + b) * x;
    }
    double e = -(lambda / a);
    const double u = std::fabs(e) > 0.6e0 ? e - std::log(x / x0) : rlog1(e);
    e = lambda / b;
    const double v = std::fabs(e) > 0.6e0 ? e - std::log(y / y0) : rlog1(e);
    const double z = esum(mu, -(a * u + b * v));
    return kRt2pin * std::sqrt(b * x0) * z * std::exp(-bcorr(a, b));
  }
  double lnx = 0.0;
  double lny = 0.0;
  if (x <= 0.375e0) {
    lnx = std::log(x);
    lny = alnrel(-x);
  } else if (y > 0.375e0) {
    lnx = std::log(x);
    lny = std::log(y);
  } else {
    lnx = alnrel(-y);
    lny = std::log(y);
  }
  double z = a * lnx + b * lny;
  if (a0 >= 1.0e0) {
    z -= betaln(a, b);
    return esum(mu, z);
  }
  double b0 = fifdmax1(a, b);
  if (b0 >= 8.0e0) {
    const double u = gamln1(a0) + algdiv(a0, b0);
    return a0 * esum(mu, z - u);
  }
  if (b0 <= 1.0e0) {
    const double value = esum(mu, z);
    if (value == 0.0e0) {
      return value;
    }
    const double c = (1.0e0 + gam1(a)) * (1.0e0 + gam1(b)) / ReciprocalGammaOfSum(a + b);
    return value * (a0 * c) / (1.0e0 + a0 / b0);
  }
  // 1 < b0 < 8: b0 is reduced by whole steps.
  double u = gamln1(a0);
  const int32_t n = static_cast<int32_t>(b0 - 1.0e0);
  if (n >= 1) {
    double c = 1.0e0;
    for (int32_t i = 1; i <= n; ++i) {
      b0 -= 1.0e0;
      c *= b0 / (a0 + b0);
    }
    u = std::log(c) + u;
  }
  z -= u;
  b0 -= 1.0e0;
  return a0 * esum(mu, z) * (1.0e0 + gam1(b0)) / ReciprocalGammaOfSum(a0 + b0);
}

// x^a y^b / B(a, b) (TOMS 708).
double brcomp(double a, double b, double x, double y) {
  return brcmp1(0, a, b, x, y);
}

// I_x(a, b) by the power series x^a/(a B(a, b)) (1 + a sum c_n/(a + n)), c_n = c_(n-1) (1 - b/n) x, for b <= 1 or
// b x <= 0.7; the leading factor by regions of min(a, b) and max(a, b) (TOMS 708).
double bpser(double a, double b, double x, double eps) {
  if (x == 0.0e0) {
    return 0.0e0;
  }
  double value = 0.0;
  const double a0 = fifdmin1(a, b);
  if (a0 >= 1.0e0) {
    const double z = a * std::log(x) - betaln(a, b);
    value = std::exp(z) / a;
  } else {
    double b0 = fifdmax1(a, b);
    if (b0 >= 8.0e0) {
      const double u = gamln1(a0) + algdiv(a0, b0);
      const double z = a * std::log(x) - u;
      value = a0 / a * std::exp(z);
    } else if (b0 <= 1.0e0) {
      value = std::pow(x, a);
      if (value == 0.0e0) {
        return value;
      }
      const double c = (1.0e0 + gam1(a)) * (1.0e0 + gam1(b)) / ReciprocalGammaOfSum(a + b);
      value *= c * (b / (a + b));
    } else {
      double u = gamln1(a0);
      const int32_t m = static_cast<int32_t>(b0 - 1.0e0);
      if (m >= 1) {
        double c = 1.0e0;
        for (int32_t i = 1; i <= m; ++i) {
          b0 -= 1.0e0;
          c *= b0 / (a0 + b0);
        }
        u = std::log(c) + u;
      }
      const double z = a * std::log(x) - u;
      b0 -= 1.0e0;
      value = std::exp(z) * (a0 / a) * (1.0e0 + gam1(b0)) / ReciprocalGammaOfSum(a0 + b0);
    }
  }
  if (value == 0.0e0 || a <= 0.1e0 * eps) {
    return value;
  }
  double sum = 0.0e0;
  double n = 0.0e0;
  double c = 1.0e0;
  const double tol = eps / a;
  double w = 0.0;
  do {
    n += 1.0e0;
    c *= (0.5e0 + (0.5e0 - b / n)) * x;
    w = c / (a + n);
    sum += w;
  } while (std::fabs(w) > tol);
  return value * (1.0e0 + a * sum);
}

// I_x(a, b) - I_x(a + n, b) = x^a y^b / (a B(a, b)) sum_{i<n} d_i, d_i = d_(i-1) (a + b + i - 1)/(a + i) x, scaled
// by exp(-mu) with mu = 708 when the factor could overflow; the terms up to the largest are all added, the rest
// until they fall below eps times the sum (TOMS 708).
double bup(double a, double b, double x, double y, int32_t n, double eps) {
  const double apb = a + b;
  const double ap1 = a + 1.0e0;
  int32_t mu = 0;
  double d = 1.0e0;
  if (n != 1 && a >= 1.0e0 && apb >= 1.1e0 * ap1) {
    mu = fifidint(std::fabs(exparg(1)));
    const int32_t k = fifidint(exparg(0));
    if (k < mu) {
      mu = k;
    }
    d = std::exp(-static_cast<double>(mu));
  }
  double value = brcmp1(mu, a, b, x, y) / a;
  if (n == 1 || value == 0.0e0) {
    return value;
  }
  const int32_t nm1 = n - 1;
  double w = d;
  int32_t k = 0;
  if (b > 1.0e0) {
    if (y <= 1.e-4) {
      k = nm1;
    } else {
      const double r = (b - 1.0e0) * x / y - a;
      if (r >= 1.0e0) {
        k = r < static_cast<double>(nm1) ? static_cast<int32_t>(r) : nm1;
      }
    }
  }
  for (int32_t i = 1; i <= k; ++i) {
    const double l = i - 1;
    d = (apb + l) / (ap1 + l) * x * d;
    w += d;
  }
  for (int32_t i = k + 1; i <= nm1; ++i) {
    const double l = i - 1;
    d = (apb + l) / (ap1 + l) * x * d;
    w += d;
    if (d <= eps * w) {
      break;
    }
  }
  return value * w;
}

// I_x(a, b) for a, b > 1 as brcomp(a, b, x, y) times a continued fraction in lambda = (a + b) y - b, its
// convergents rescaled every step, until two successive values agree to eps (TOMS 708).
double bfrac(double a, double b, double x, double y, double lambda, double eps) {
  const double factor = brcomp(a, b, x, y);
  if (factor == 0.0e0) {
    return factor;
  }
  const double c = 1.0e0 + lambda;
  const double c0 = b / a;
  const double c1 = 1.0e0 + 1.0e0 / a;
  const double yp1 = y + 1.0e0;
  double n = 0.0e0;
  double p = 1.0e0;
  double s = a + 1.0e0;
  double an = 0.0e0;
  double bn = 1.0e0;
  double anp1 = 1.0e0;
  double bnp1 = c / c1;
  double r = c1 / c;
  while (true) {
    n += 1.0e0;
    double t = n / a;
    const double w = n * (b - n) * x;
    double e = a / s;
    const double alpha = p * (p + c0) * e * e * (w * x);
    e = (1.0e0 + t) / (c1 + t + t);
    const double beta = n + w / s + e * (c + n * yp1);
    p = 1.0e0 + t;
    s += 2.0e0;
    t = alpha * an + beta * anp1;
    an = anp1;
    anp1 = t;
    t = alpha * bn + beta * bnp1;
    bn = bnp1;
    bnp1 = t;
    const double r0 = r;
    r = anp1 / bnp1;
    if (!(std::fabs(r - r0) > eps * r)) {
      break;
    }
    an /= bnp1;
    bn /= bnp1;
    anp1 = r;
    bnp1 = 1.0e0;
  }
  return factor * r;
}

// Adds I_x(a, b) to w for a >= 15, b <= 1: the asymptotic expansion in the incomplete gamma ratios
// Q(b + 2n, z), z = -(a + (b - 1)/2) ln x, with the leading ratio from grat1; ierr 1 when it cannot be formed
// (TOMS 708).
void bgrat(double a, double b, double x, double y, double& w, double eps, int32_t& ierr) {
  constexpr int kTerms = 30;
  double c[kTerms];
  double d[kTerms];
  const double bm1 = b - 0.5e0 - 0.5e0;
  const double nu = a + 0.5e0 * bm1;
  const double lnx = y > 0.375e0 ? std::log(x) : alnrel(-y);
  const double z = -(nu * lnx);
  ierr = 1;
  if (b * z == 0.0e0) {
    return;
  }
  // r = exp(-z) z^b / Gamma(b), formed as a product so that it neither overflows nor underflows early.
  double r = b * (1.0e0 + gam1(b)) * std::exp(b * std::log(z));
  r *= std::exp(a * lnx) * std::exp(0.5e0 * bm1 * lnx);
  double u = algdiv(b, a) + b * std::log(nu);
  u = r * std::exp(-u);
  if (u == 0.0e0) {
    return;
  }
  double p = 0.0;
  double q = 0.0;
  grat1(b, z, r, p, q, eps);
  const double v = 0.25e0 * (1.0e0 / nu) * (1.0e0 / nu);
  const double t2 = 0.25e0 * lnx * lnx;
  const double l = w / u;
  double j = q / r;
  double sum = j;
  double t = 1.0e0;
  double cn = 1.0e0;
  double n2 = 0.0e0;
  for (int n = 1; n <= kTerms; ++n) {
    const double bp2n = b + n2;
    j = (bp2n * (bp2n + 1.0e0) * j + (z + bp2n + 1.0e0) * t) * v;
    n2 += 2.0e0;
    t *= t2;
    cn /= n2 * (n2 + 1.0e0);
    const int nm1 = n - 1;
    c[nm1] = cn;
    double s = 0.0e0;
    if (n != 1) {
      double coef = b - n;
      for (int i = 1; i <= nm1; ++i) {
        s += coef * c[i - 1] * d[nm1 - i];
        coef += b;
      }
    }
    d[nm1] = bm1 * cn + s / n;
    const double dj = d[nm1] * j;
    sum += dj;
    if (sum <= 0.0e0) {
      return;
    }
    if (std::fabs(dj) <= eps * (sum + l)) {
      break;
    }
  }
  ierr = 0;
  w += u * sum;
}

// I_x(a, b) for a, b >= 15 and lambda = (a + b) y - b >= 0 small against min(a, b): the asymptotic expansion of
// Temme in the scaled complementary error function, at most 20 terms taken in pairs (TOMS 708).
double basym(double a, double b, double lambda, double eps) {
  constexpr int kNum = 20;
  static constexpr double e0 = 1.12837916709551e0;  // 2/sqrt(pi)
  static constexpr double e1 = .353553390593274e0;  // 2^(-3/2)
  double a0[kNum + 1];
  double b0[kNum + 1];
  double c[kNum + 1];
  double d[kNum + 1];
  double h = 0.0;
  double r0 = 0.0;
  double r1 = 0.0;
  double w0 = 0.0;
  if (a < b) {
    h = a / b;
    r0 = 1.0e0 / (1.0e0 + h);
    r1 = (b - a) / b;
    w0 = 1.0e0 / std::sqrt(a * (1.0e0 + h));
  } else {
    h = b / a;
    r0 = 1.0e0 / (1.0e0 + h);
    r1 = (b - a) / a;
    w0 = 1.0e0 / std::sqrt(b * (1.0e0 + h));
  }
  const double f = a * rlog1(-(lambda / a)) + b * rlog1(lambda / b);
  const double t = std::exp(-f);
  if (t == 0.0e0) {
    return 0.0e0;
  }
  const double z0 = std::sqrt(f);
  const double z = 0.5e0 * (z0 / e1);
  const double z2 = f + f;
  a0[0] = 2.0e0 / 3.0e0 * r1;
  c[0] = -(0.5e0 * a0[0]);
  d[0] = -c[0];
  double j0 = 0.5e0 / e0 * erfc1(1, z0);
  double j1 = e1;
  double sum = j0 + d[0] * w0 * j1;
  double s = 1.0e0;
  const double h2 = h * h;
  double hn = 1.0e0;
  double w = w0;
  double znm1 = z;
  double zn = z2;
  for (int n = 2; n <= kNum; n += 2) {
    hn = h2 * hn;
    a0[n - 1] = 2.0e0 * r0 * (1.0e0 + h * hn) / (n + 2.0e0);
    const int np1 = n + 1;
    s += hn;
    a0[np1 - 1] = 2.0e0 * r1 * s / (n + 3.0e0);
    for (int i = n; i <= np1; ++i) {
      const double r = -(0.5e0 * (i + 1.0e0));
      b0[0] = r * a0[0];
      for (int m = 2; m <= i; ++m) {
        double bsum = 0.0e0;
        for (int jj = 1; jj <= m - 1; ++jj) {
          const int mmj = m - jj;
          bsum += (jj * r - mmj) * a0[jj - 1] * b0[mmj - 1];
        }
        b0[m - 1] = r * a0[m - 1] + bsum / m;
      }
      c[i - 1] = b0[i - 1] / (i + 1.0e0);
      double dsum = 0.0e0;
      for (int jj = 1; jj <= i - 1; ++jj) {
        dsum += d[i - jj - 1] * c[jj - 1];
      }
      d[i - 1] = -(dsum + c[i - 1]);
    }
    j0 = e1 * znm1 + (n - 1.0e0) * j0;
    j1 = e1 * zn + n * j1;
    znm1 = z2 * znm1;
    zn = z2 * zn;
    w = w0 * w;
    const double t0 = d[n - 1] * w * j0;
    w = w0 * w;
    const double t1 = d[np1 - 1] * w * j1;
    sum += t0 + t1;
    if (std::fabs(t0) + std::fabs(t1) <= eps * sum) {
      break;
    }
  }
  const double u = std::exp(-bcorr(a, b));
  return e0 * t * u * sum;
}

// I_(1-x)(b, a) for a <= min(eps, eps b), b x <= 1, x <= 0.5: -a (c + sum), c = ln(b x) + Euler's gamma + x - b x
// (or with psi(b) for small b eps), by a series in x (TOMS 708).
double apser(double a, double b, double x, double eps) {
  static constexpr double g = .577215664901533e0;
  const double bx = b * x;
  double t = x - bx;
  const double c = b * eps <= 2.e-2 ? std::log(x) + psi(b) + g + t : std::log(bx) + g + t;
  const double tol = 5.0e0 * eps * std::fabs(c);
  double j = 1.0e0;
  double s = 0.0e0;
  double aj = 0.0;
  do {
    j += 1.0e0;
    t *= (x - bx / j);
    aj = t / j;
    s += aj;
  } while (std::fabs(aj) > tol);
  return -(a * (c + s));
}

// I_x(a, b) for b < min(eps, eps a), x <= 0.5: x^a (b/a) (1 + a sum x^n/(a + n)), using 1/B(a, b) ~ b (TOMS 708).
double fpser(double a, double b, double x, double eps) {
  double value = 1.0e0;
  if (a > 1.e-3 * eps) {
    const double t = a * std::log(x);
    if (t < exparg(1)) {
      return 0.0e0;
    }
    value = std::exp(t);
  }
  value = b / a * value;
  const double tol = eps / a;
  double an = a + 1.0e0;
  double t = x;
  double s = t / an;
  double c = 0.0;
  do {
    an += 1.0e0;
    t = x * t;
    c = t / an;
    s += c;
  } while (std::fabs(c) > tol);
  return value * (1.0e0 + a * s);
}

}  // namespace

// I_x(a, b) and its complement after DiDonato and Morris (TOMS 708): the arguments are swapped, when that gives the
// faster expansion, to (b, a, y, x) and the complement computed; then one of bpser, bup, bfrac, bgrat, basym,
// apser or fpser is chosen by a, b and x, and the other value is 1 minus it.
void bratio(double a, double b, double x, double y, double& w, double& w1, int32_t& ierr) {
  double eps = spmpar(1);
  w = 0.0e0;
  w1 = 0.0e0;
  if (!(a >= 0.0e0 && b >= 0.0e0)) {
    ierr = 1;
    return;
  }
  if (a == 0.0e0 && b == 0.0e0) {
    ierr = 2;
    return;
  }
  if (!(x >= 0.0e0 && x <= 1.0e0)) {
    ierr = 3;
    return;
  }
  if (!(y >= 0.0e0 && y <= 1.0e0)) {
    ierr = 4;
    return;
  }
  if (std::fabs(x + y - 0.5e0 - 0.5e0) > 3.0e0 * eps) {
    ierr = 5;
    return;
  }
  ierr = 0;
  if (x == 0.0e0) {
    if (a == 0.0e0) {
      ierr = 6;
      return;
    }
    w1 = 1.0e0;
    return;
  }
  if (y == 0.0e0) {
    if (b == 0.0e0) {
      ierr = 7;
      return;
    }
    w = 1.0e0;
    return;
  }
  if (a == 0.0e0) {
    w = 1.0e0;
    return;
  }
  if (b == 0.0e0) {
    w1 = 1.0e0;
    return;
  }
  eps = fifdmax1(eps, 1.e-15);
  if (fifdmax1(a, b) < 1.e-3 * eps) {
    w = b / (a + b);
    w1 = a / (a + b);
    return;
  }

  bool swapped = false;
  double a0 = a;
  double b0 = b;
  double x0 = x;
  double y0 = y;
  const auto swap = [&]() {
    swapped = true;
    a0 = b;
    b0 = a;
    x0 = y;
    y0 = x;
  };
  // Exactly one of w (I_x0(a0, b0)) and w1 (its complement) is computed; the other follows at the end.
  bool haveW = true;
  double value = 0.0;
  int32_t ierr1 = 0;
  const auto bupAndBgrat = [&](int32_t n) {
    value = bup(b0, a0, y0, x0, n, eps);
    b0 += n;
    bgrat(b0, a0, y0, x0, value, 15.0e0 * eps, ierr1);
    haveW = false;
  };

  if (fifdmin1(a0, b0) <= 1.0e0) {
    if (x > 0.5e0) {
      swap();
    }
    if (b0 < fifdmin1(eps, eps * a0)) {
      value = fpser(a0, b0, x0, eps);
    } else if (a0 < fifdmin1(eps, eps * b0) && b0 * x0 <= 1.0e0) {
      value = apser(a0, b0, x0, eps);
      haveW = false;
    } else if (fifdmax1(a0, b0) <= 1.0e0) {
      if (a0 >= fifdmin1(0.2e0, b0) || std::pow(x0, a0) <= 0.9e0) {
        value = bpser(a0, b0, x0, eps);
      } else if (x0 >= 0.3e0) {
        value = bpser(b0, a0, y0, eps);
        haveW = false;
      } else {
        bupAndBgrat(20);
      }
    } else if (b0 <= 1.0e0) {
      value = bpser(a0, b0, x0, eps);
    } else if (x0 >= 0.3e0) {
      value = bpser(b0, a0, y0, eps);
      haveW = false;
    } else if (x0 < 0.1e0 && std::pow(x0 * b0, a0) <= 0.7e0) {
      value = bpser(a0, b0, x0, eps);
    } else if (b0 > 15.0e0) {
      value = 0.0e0;
      bgrat(b0, a0, y0, x0, value, 15.0e0 * eps, ierr1);
      haveW = false;
    } else {
      bupAndBgrat(20);
    }
  } else {
    double lambda = a > b ? (a + b) * y - b : a - (a + b) * x;
    if (lambda < 0.0e0) {
      swap();
      lambda = std::fabs(lambda);
    }
    if (b0 < 40.0e0 && b0 * x0 <= 0.7e0) {
      value = bpser(a0, b0, x0, eps);
    } else if (b0 < 40.0e0) {
      int32_t n = static_cast<int32_t>(b0);
      b0 -= n;
      if (b0 == 0.0e0) {
        n -= 1;
        b0 = 1.0e0;
      }
      value = bup(b0, a0, y0, x0, n, eps);
      if (x0 <= 0.7e0) {
        value += bpser(a0, b0, x0, eps);
      } else {
        if (a0 <= 15.0e0) {
          value += bup(a0, b0, x0, y0, 20, eps);
          a0 += 20.0e0;
        }
        bgrat(a0, b0, x0, y0, value, 15.0e0 * eps, ierr1);
      }
    } else {
      const double smaller = fifdmin1(a0, b0);
      if (smaller > 100.0e0 && lambda <= 0.03e0 * smaller) {
        value = basym(a0, b0, lambda, 100.0e0 * eps);
      } else {
        value = bfrac(a0, b0, x0, y0, lambda, 15.0e0 * eps);
      }
    }
  }
  if (haveW) {
    w = value;
    w1 = 0.5e0 + (0.5e0 - value);
  } else {
    w1 = value;
    w = 0.5e0 + (0.5e0 - value);
  }
  if (swapped) {
    const double t = w;
    w = w1;
    w1 = t;
  }
}

}  // namespace dcdf
