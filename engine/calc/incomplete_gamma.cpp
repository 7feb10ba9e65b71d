#include "engine/calc/incomplete_gamma.h"

#include <cmath>

#include "engine/calc/special_functions.h"

namespace dcdf {

namespace {

constexpr double kRt2pin = .398942280401433e0;  // 1/sqrt(2 pi)
constexpr double kRtpi = 1.77245385090552e0;    // sqrt(pi)

struct Ratios {
  double p;
  double q;
};

Ratios FromP(double p) {
  return {p, 0.5e0 + (0.5e0 - p)};
}
Ratios FromQ(double q) {
  return {0.5e0 + (0.5e0 - q), q};
}

// a = 1/2: P = erf(sqrt x), Q = erfc(sqrt x), each computed directly on its own side of x = 1/4.
Ratios HalfShape(double x) {
  if (x < 0.25e0) {
    return FromP(erf1(std::sqrt(x)));
  }
  return FromQ(erfc1(0, std::sqrt(x)));
}

// a < 1, x < 1.1: the Taylor series of P(a, x)/x^a, summed to tol, with Q from 1/Gamma(a + 1) - 1 = gam1(a) and
// exp(z) - 1 = rexp(z), z = a ln x, where P is close to 1 (TOMS 654).
Ratios SmallShapeSeries(double a, double x, double tol) {
  double an = 3.0e0;
  double c = x;
  double sum = x / (a + 3.0e0);
  double t = 0.0;
  do {
    an += 1.0e0;
    c = -(c * (x / an));
    t = c / (a + an);
    sum += t;
  } while (std::fabs(t) > tol);
  const double j = a * x * ((sum / 6.0e0 - 0.5e0 / (a + 2.0e0)) * x + 1.0e0 / (a + 1.0e0));
  const double z = a * std::log(x);
  const double h = gam1(a);
  const double g = 1.0e0 + h;
  const bool qDirect = x < 0.25e0 ? z > -.13394e0 : a < x / 2.59e0;
  if (!qDirect) {
    const double w = std::exp(z);
    return FromP(w * g * (0.5e0 + (0.5e0 - j)));
  }
  const double l = rexp(z);
  const double w = 0.5e0 + (0.5e0 + l);
  const double q = (w * j - l) * g - h;
  if (q < 0.0e0) {
    return {1.0e0, 0.0e0};
  }
  return FromQ(q);
}

// Q(a, x) = r times Legendre's continued fraction, evaluated by its even and odd convergents until two successive
// ones agree to tol (TOMS 654).
Ratios ContinuedFraction(double a, double x, double r, double tol) {
  double a2nm1 = 1.0e0;
  double a2n = 1.0e0;
  double b2nm1 = x;
  double b2n = x + (1.0e0 - a);
  double c = 1.0e0;
  double am0 = 0.0;
  double an0 = 0.0;
  do {
    a2nm1 = x * a2n + c * a2nm1;
    b2nm1 = x * b2n + c * b2nm1;
    am0 = a2nm1 / b2nm1;
    c += 1.0e0;
    const double cma = c - a;
    a2n = a2nm1 + cma * a2n;
    b2n = b2nm1 + cma * b2n;
    an0 = a2n / b2n;
  } while (std::fabs(an0 - am0) >= tol * an0);
  return FromQ(r * an0);
}

// The terms t_n of a series are kept while they are large and added from the smallest up, after the tail.
constexpr int kStoredTerms = 20;

// P(a, x) = r/a (1 + sum x^n / ((a + 1)...(a + n))) for x <= max(a, ln 10) (TOMS 654).
Ratios TaylorSeries(double a, double x, double r, double acc) {
  double wk[kStoredTerms];
  double apn = a + 1.0e0;
  double t = x / apn;
  wk[0] = t;
  int n = 2;
  for (; n <= kStoredTerms; ++n) {
    apn += 1.0e0;
    t = x / apn * t;
    if (t <= 1.e-3) {
      break;
    }
    wk[n - 1] = t;
  }
  if (n > kStoredTerms) {
    n = kStoredTerms;
  }
  double sum = t;
  const double tol = 0.5e0 * acc;
  do {
    apn += 1.0e0;
    t = x / apn * t;
    sum += t;
  } while (t > tol);
  for (int m = n - 1; m >= 1; --m) {
    sum += wk[m - 1];
  }
  return FromP(r / a * (1.0e0 + sum));
}

// Q(a, x) = r/x (1 + sum (a - 1)...(a - n)/x^n), the asymptotic expansion for large x (TOMS 654).
Ratios AsymptoticExpansion(double a, double x, double r, double acc) {
  double wk[kStoredTerms];
  double amn = a - 1.0e0;
  double t = amn / x;
  wk[0] = t;
  int n = 2;
  for (; n <= kStoredTerms; ++n) {
    amn -= 1.0e0;
    t = amn / x * t;
    if (std::fabs(t) <= 1.e-3) {
      break;
    }
    wk[n - 1] = t;
  }
  if (n > kStoredTerms) {
    n = kStoredTerms;
  }
  double sum = t;
  while (std::fabs(t) > acc) {
    amn -= 1.0e0;
    t = amn / x * t;
    sum += t;
  }
  for (int m = n - 1; m >= 1; --m) {
    sum += wk[m - 1];
  }
  return FromQ(r / x * (1.0e0 + sum));
}

// Q(a, x) for a whole or half-integer a as a finite sum: exp(-x) sum x^n/n!, or erfc(sqrt x) plus
// exp(-x)/sqrt(pi x) sum x^n / ((1/2)(3/2)...(n - 1/2)) (TOMS 654).
Ratios FiniteSum(double a, double x, int32_t i) {
  double sum = 0.0;
  double t = 0.0;
  double c = 0.0;
  int32_t n = 0;
  if (a == static_cast<double>(i)) {
    sum = std::exp(-x);
    t = sum;
    n = 1;
    c = 0.0e0;
  } else {
    const double rtx = std::sqrt(x);
    sum = erfc1(0, rtx);
    t = std::exp(-x) / (kRtpi * rtx);
    n = 0;
    c = -0.5e0;
  }
  while (n != i) {
    n += 1;
    c += 1.0e0;
    t = x * t / c;
    sum += t;
  }
  return FromQ(sum);
}

constexpr double kD0[13] = {.833333333333333e-01,  -.148148148148148e-01, .115740740740741e-02,  .352733686067019e-03,
                            -.178755144032922e-03, .391926317852244e-04,  -.218544851067999e-05, -.185406221071516e-05,
                            .829671134095309e-06,  -.176659527368261e-06, .670785354340150e-08,  .102618097842403e-07,
                            -.438203601845335e-08};
constexpr double kD1[12] = {-.347222222222222e-02, .264550264550265e-02,  -.990226337448560e-03, .205761316872428e-03,
                            -.401877572016461e-06, -.180985503344900e-04, .764916091608111e-05,  -.161209008945634e-05,
                            .464712780280743e-08,  .137863344691572e-06,  -.575254560351770e-07, .119516285997781e-07};
constexpr double kD2[10] = {-.268132716049383e-02, .771604938271605e-03,  .200938786008230e-05, -.107366532263652e-03,
                            .529234488291201e-04,  -.127606351886187e-04, .342357873409614e-07, .137219573090629e-05,
                            -.629899213838006e-06, .142806142060642e-06};
constexpr double kD3[8] = {.229472093621399e-03,  -.469189494395256e-03, .267720632062839e-03,  -.756180167188398e-04,
                           -.239650511386730e-06, .110826541153473e-04,  -.567495282699160e-05, .142309007324359e-05};
constexpr double kD4[6] = {.784039221720067e-03, -.299072480303190e-03, -.146384525788434e-05,
                           .664149821546512e-04, -.396836504717943e-04, .113757269706784e-04};
constexpr double kD5[4] = {-.697281375836586e-04, .277275324495939e-03, -.199325705161888e-03, .679778047793721e-04};
constexpr double kD6[2] = {-.592166437353694e-03, .270878209671804e-03};
constexpr double kD10 = -.185185185185185e-02;
constexpr double kD20 = .413359788359788e-02;
constexpr double kD30 = .649434156378601e-03;
constexpr double kD40 = -.861888290916712e-03;
constexpr double kD50 = -.336798553366358e-03;
constexpr double kD60 = .531307936463992e-03;
constexpr double kD70 = .344367606892378e-03;
constexpr double kThird = .333333333333333e0;

// c_k(z) = sum_j d_k[j] z^(j+1) + d_k0: the first `terms` coefficients of one row of Temme's table, by Horner's rule.
double TemmeRow(const double* d, int terms, double z, double constant) {
  double value = d[terms - 1];
  for (int j = terms - 2; j >= 0; --j) {
    value = value * z + d[j];
  }
  return value * z + constant;
}

// The polynomial t(u, z) of Temme's uniform asymptotic expansion, u = 1/a: full length for the general form,
// shortened rows for small |s| (or any |s| in the lower accuracy modes) (TOMS 654).
double TemmeSeries(int32_t iop, bool shortRows, double u, double z) {
  if (iop == 1) {
    const int len[7] = {shortRows ? 7 : 13, shortRows ? 6 : 12, shortRows ? 5 : 10, shortRows ? 4 : 8,
                        shortRows ? 2 : 6,  shortRows ? 2 : 4,  shortRows ? 1 : 2};
    const double c0 = TemmeRow(kD0, len[0], z, -kThird);
    const double c1 = TemmeRow(kD1, len[1], z, kD10);
    const double c2 = TemmeRow(kD2, len[2], z, kD20);
    const double c3 = TemmeRow(kD3, len[3], z, kD30);
    const double c4 = TemmeRow(kD4, len[4], z, kD40);
    const double c5 = TemmeRow(kD5, len[5], z, kD50);
    const double c6 = TemmeRow(kD6, len[6], z, kD60);
    return ((((((kD70 * u + c6) * u + c5) * u + c4) * u + c3) * u + c2) * u + c1) * u + c0;
  }
  if (iop == 2) {
    if (shortRows) {
      const double c0 = TemmeRow(kD0, 2, z, -kThird);
      const double c1 = TemmeRow(kD1, 1, z, kD10);
      return (kD20 * u + c1) * u + c0;
    }
    const double c0 = TemmeRow(kD0, 6, z, -kThird);
    const double c1 = TemmeRow(kD1, 4, z, kD10);
    const double c2 = TemmeRow(kD2, 1, z, kD20);
    return (c2 * u + c1) * u + c0;
  }
  return shortRows ? TemmeRow(kD0, 1, z, -kThird) : TemmeRow(kD0, 3, z, -kThird);
}

}  // namespace

// P(a, x) and Q(a, x) after DiDonato and Morris (TOMS 654). Regions: a < 1 (erf for a = 1/2, a Taylor series for
// x < 1.1, else Legendre's continued fraction); a >= big: Temme's uniform asymptotic expansion for |1 - x/a| <= 0.4;
// otherwise r = exp(-x) x^a / Gamma(a) times a Taylor series (x <= max(a, ln 10)), the continued fraction (x < x0)
// or the asymptotic expansion in 1/x; finite sums for whole and half-integer a with a <= x < x0.
void gratio(double a, double x, double& ans, double& qans, int32_t ind) {
  static constexpr double alog10 = 2.30258509299405e0;
  static constexpr double acc0[3] = {5.e-15, 5.e-7, 5.e-4};
  static constexpr double big[3] = {20.0e0, 14.0e0, 10.0e0};
  static constexpr double e00[3] = {.25e-3, .25e-1, .14e0};
  static constexpr double x00[3] = {31.0e0, 17.0e0, 9.7e0};
  const double e = spmpar(1);
  if (!(a >= 0.0e0 && x >= 0.0e0) || (a == 0.0e0 && x == 0.0e0)) {
    ans = 2.0e0;
    return;
  }
  Ratios result{0.0, 0.0};
  const auto limits = [&]() { return x <= a ? Ratios{0.0e0, 1.0e0} : Ratios{1.0e0, 0.0e0}; };
  if (a * x == 0.0e0) {
    result = limits();
  } else {
    const int32_t iop = ind == 0 ? 1 : (ind == 1 ? 2 : 3);
    const double acc = fifdmax1(acc0[iop - 1], e);
    const double e0 = e00[iop - 1];
    const double x0 = x00[iop - 1];
    bool error = false;
    double r = 0.0;
    bool haveR = false;
    if (a < 1.0e0) {
      if (a == 0.5e0) {
        result = HalfShape(x);
      } else if (x < 1.1e0) {
        result = SmallShapeSeries(a, x, 3.0e0 * acc / (a + 1.0e0));
      } else {
        const double u = a * std::exp(a * std::log(x) - x);
        if (u == 0.0e0) {
          result = {1.0e0, 0.0e0};
        } else {
          result = ContinuedFraction(a, x, u * (1.0e0 + gam1(a)), fifdmax1(5.0e0 * e, acc));
        }
      }
    } else if (a >= big[iop - 1]) {
      const double l = x / a;
      if (l == 0.0e0) {
        result = {0.0e0, 1.0e0};
      } else {
        const double s = 0.5e0 + (0.5e0 - l);
        double z = rlog(l);
        if (z >= 700.0e0 / a) {
          if (std::fabs(s) <= 2.0e0 * e) {
            error = true;
          } else {
            result = limits();
          }
        } else {
          const double y = a * z;
          const double rta = std::sqrt(a);
          if (std::fabs(s) <= e0 / rta || std::fabs(s) <= 0.4e0) {
            // Temme's expansion; c = exp(-y) and w = erfc(sqrt y)/2, or their small-s forms.
            const bool smallS = std::fabs(s) <= e0 / rta;
            double c = 0.0;
            double w = 0.0;
            if (smallS) {
              error = a * e * e > 3.28e-3;
              c = 0.5e0 + (0.5e0 - y);
              w = (0.5e0 - std::sqrt(y) * (0.5e0 + (0.5e0 - y / 3.0e0)) / kRtpi) / c;
            } else {
              error = std::fabs(s) <= 2.0e0 * e && a * e * e > 3.28e-3;
              c = std::exp(-y);
              w = 0.5e0 * erfc1(1, std::sqrt(y));
            }
            if (!error) {
              const double u = 1.0e0 / a;
              z = std::sqrt(z + z);
              if (l < 1.0e0) {
                z = -z;
              }
              const bool shortRows = smallS || (iop == 1 && std::fabs(s) <= 1.e-3);
              const double t = TemmeSeries(iop, shortRows, u, z);
              result = l < 1.0e0 ? FromP(c * (w - kRt2pin * t / rta)) : FromQ(c * (w + kRt2pin * t / rta));
            }
          } else {
            const double t = (1.0e0 / a) * (1.0e0 / a);
            const double t1 = (((0.75e0 * t - 1.0e0) * t + 3.5e0) * t - 105.0e0) / (a * 1260.0e0) - y;
            r = kRt2pin * rta * std::exp(t1);
            haveR = true;
          }
        }
      }
    } else {
      bool finiteSum = false;
      if (a <= x && x < x0) {
        const double twoa = a + a;
        const int32_t m = fifidint(twoa);
        if (twoa == static_cast<double>(m)) {
          result = FiniteSum(a, x, m / 2);
          finiteSum = true;
        }
      }
      if (!finiteSum) {
        r = std::exp(a * std::log(x) - x) / Xgamm(a);
        haveR = true;
      }
    }
    if (error) {
      ans = 2.0e0;
      return;
    }
    if (haveR) {
      if (r == 0.0e0) {
        result = limits();
      } else if (x <= fifdmax1(a, alog10)) {
        result = TaylorSeries(a, x, r, acc);
      } else if (x < x0) {
        result = ContinuedFraction(a, x, r, fifdmax1(5.0e0 * e, acc));
      } else {
        result = AsymptoticExpansion(a, x, r, acc);
      }
    }
  }
  ans = result.p;
  qans = result.q;
}

// The same ratios for a <= 1 with r supplied by the caller (the incomplete beta expansion bgrat): erf for a = 1/2,
// the Taylor series to 0.1 eps/(a + 1) for x < 1.1, else the continued fraction to eps (TOMS 708).
void grat1(double a, double x, double r, double& p, double& q, double eps) {
  Ratios result{0.0, 0.0};
  if (a * x == 0.0e0) {
    result = x <= a ? Ratios{0.0e0, 1.0e0} : Ratios{1.0e0, 0.0e0};
  } else if (a == 0.5e0) {
    result = HalfShape(x);
  } else if (x < 1.1e0) {
    result = SmallShapeSeries(a, x, 0.1e0 * eps / (a + 1.0e0));
  } else {
    result = ContinuedFraction(a, x, r, eps);
  }
  p = result.p;
  q = result.q;
}

}  // namespace dcdf
