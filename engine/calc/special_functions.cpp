#include "engine/calc/special_functions.h"

#include <cmath>
#include <cstdlib>

#include "library/core/qm_exception.h"

namespace dcdf {

namespace {

constexpr const char* kClassName = "DistributionFunctions";

// Stirling-series coefficients of ln Gamma shared by gamln, algdiv and bcorr (TOMS 708).
constexpr double kC0 = .833333333333333e-01;
constexpr double kC1 = -.277777777760991e-02;
constexpr double kC2 = .793650666825390e-03;
constexpr double kC3 = -.595202931351870e-03;
constexpr double kC4 = .837308034031215e-03;
constexpr double kC5 = -.165322962780713e-02;

// Coefficients of erf1 and erfc1 (TOMS 708).
constexpr double kErfC = .564189583547756e0;
constexpr double kErfA[5] = {.771058495001320e-04, -.133733772997339e-02, .323076579225834e-01, .479137145607681e-01,
                             .128379167095513e+00};
constexpr double kErfB[3] = {.301048631703895e-02, .538971687740286e-01, .375795757275549e+00};
constexpr double kErfP[8] = {-1.36864857382717e-07, 5.64195517478974e-01, 7.21175825088309e+00, 4.31622272220567e+01,
                             1.52989285046940e+02,  3.39320816734344e+02, 4.51918953711873e+02, 3.00459261020162e+02};
constexpr double kErfQ[8] = {1.00000000000000e+00, 1.27827273196294e+01, 7.70001529352295e+01, 2.77585444743988e+02,
                             6.38980264465631e+02, 9.31354094850610e+02, 7.90950925327898e+02, 3.00459260956983e+02};
constexpr double kErfR[5] = {2.10144126479064e+00, 2.62370141675169e+01, 2.13688200555087e+01, 4.65807828718470e+00,
                             2.82094791773523e-01};
constexpr double kErfS[4] = {9.41537750555460e+01, 1.87114811799590e+02, 9.90191814623914e+01, 1.80124575948747e+01};

// Rational approximation of erf(x)/x for |x| <= 0.5, in t = x^2.
double ErfSmall(double x) {
  const double t = x * x;
  const double top = (((kErfA[0] * t + kErfA[1]) * t + kErfA[2]) * t + kErfA[3]) * t + kErfA[4] + 1.0;
  const double bot = ((kErfB[0] * t + kErfB[1]) * t + kErfB[2]) * t + 1.0;
  return top / bot;
}

// exp(x^2) erfc(x) for 0.5 < x <= 4.
double ErfcMiddle(double ax) {
  double top = kErfP[0];
  double bot = kErfQ[0];
  for (int i = 1; i < 8; ++i) {
    top = top * ax + kErfP[i];
    bot = bot * ax + kErfQ[i];
  }
  return top / bot;
}

// R(t) and S(t) of the asymptotic region, t = 1/x^2.
double ErfLargeR(double t) {
  return (((kErfR[0] * t + kErfR[1]) * t + kErfR[2]) * t + kErfR[3]) * t + kErfR[4];
}
double ErfLargeS(double t) {
  return (((kErfS[0] * t + kErfS[1]) * t + kErfS[2]) * t + kErfS[3]) * t + 1.0;
}

// The sums s3..s11 = (1 - x^n)/(1 - x) and the del-series of ln Gamma used by algdiv and bcorr.
double StirlingDifference(double x, double t) {
  const double x2 = x * x;
  const double s3 = 1.0 + (x + x2);
  const double s5 = 1.0 + (x + x2 * s3);
  const double s7 = 1.0 + (x + x2 * s5);
  const double s9 = 1.0 + (x + x2 * s7);
  const double s11 = 1.0 + (x + x2 * s9);
  return ((((kC5 * s11 * t + kC4 * s9) * t + kC3 * s7) * t + kC2 * s5) * t + kC1 * s3) * t + kC0;
}

}  // namespace

// IEEE integer machine constants (Fox, Hall and Schryer's PORT table, as used by TOMS 654 and 708).
int32_t ipmpar(int32_t i) try {
  static constexpr int32_t kTable[10] = {2, 31, 2147483647, 2, 24, -125, 128, 53, -1021, 1024};
  if (i < 1 || i > 10) {
    QmException::ThrowFormatted("machine constant %d does not exist", kClassName, static_cast<int>(i));
  }
  return kTable[i - 1];
}
QM_TRAIL("ipmpar()", kClassName)

// b^(1-m) (epsilon), b^(emin-1) (smallest normalized) and (1 - b^-m) b^emax (largest), from ipmpar.
double spmpar(int32_t i) {
  const double b = ipmpar(4);
  if (i <= 1) {
    return std::pow(b, 1 - ipmpar(8));
  }
  if (i == 2) {
    const double binv = 1.0 / b;
    return std::pow(b, ipmpar(9) + 2) * binv * binv * binv;
  }
  const int32_t m = ipmpar(8);
  const double bm1 = ipmpar(4) - 1;
  const double z = std::pow(b, m - 1);
  const double w = ((z - 1.0) * b + bm1) / (b * z);
  return w * std::pow(b, ipmpar(10) - 2) * b * b;
}

// 0.99999 m ln b with m the largest (l = 0) or smallest-but-one (l != 0) double exponent (TOMS 708).
double exparg(int32_t l) {
  const int32_t b = ipmpar(4);
  double lnb = 0.0;
  if (b == 2) {
    lnb = .69314718055995e0;
  } else if (b == 8) {
    lnb = 2.0794415416798e0;
  } else if (b == 16) {
    lnb = 2.7725887222398e0;
  } else {
    lnb = std::log(static_cast<double>(b));
  }
  const int32_t m = l == 0 ? ipmpar(10) : ipmpar(9) - 1;
  return 0.99999e0 * (m * lnb);
}

// DCDFLIB's small helpers: truncation toward zero, maximum, minimum, sign transfer and integer remainder.
double fifdint(double a) {
  return std::trunc(a);
}

// Truncation toward zero as an integer, for negative arguments as well; raises outside the 32-bit range.
int32_t fifidint(double a) try {
  const double t = std::trunc(a);
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) {
    QmException::ThrowFormatted("%g has no whole part within the integer range", kClassName, a);
  }
  return static_cast<int32_t>(t);
}
QM_TRAIL("fifidint()", kClassName)

double fifdmax1(double a, double b) {
  return a >= b ? a : b;
}
double fifdmin1(double a, double b) {
  return a >= b ? b : a;
}
double fifdsign(double mag, double sign) {
  return sign < 0.0 ? -std::fabs(mag) : std::fabs(mag);
}

int32_t fifmod(int32_t a, int32_t b) try {
  if (b == 0) {
    QmException::Throw("remainder by zero", kClassName);
  }
  return a % b;
}
QM_TRAIL("fifmod()", kClassName)

// ln(1 + a): for |a| <= 0.375 as 2t P(t^2)/Q(t^2) with t = a/(a + 2), exact near a = 0 (TOMS 708).
double alnrel(double a) {
  static constexpr double p1 = -.129418923021993e+01, p2 = .405303492862024e+00, p3 = -.178874546012214e-01;
  static constexpr double q1 = -.162752256355323e+01, q2 = .747811014037616e+00, q3 = -.845104217945565e-01;
  if (std::fabs(a) > 0.375e0) {
    return std::log(1.0 + a);
  }
  const double t = a / (a + 2.0e0);
  const double t2 = t * t;
  const double w = (((p3 * t2 + p2) * t2 + p1) * t2 + 1.0e0) / (((q3 * t2 + q2) * t2 + q1) * t2 + 1.0e0);
  return 2.0e0 * t * w;
}

// exp(x) - 1: for |x| <= 0.15 a rational minimax form in x, else from exp(x) (TOMS 708).
double rexp(double x) {
  static constexpr double p1 = .914041914819518e-09, p2 = .238082361044469e-01;
  static constexpr double q1 = -.499999999085958e+00, q2 = .107141568980644e+00, q3 = -.119041179760821e-01,
                          q4 = .595130811860248e-03;
  if (std::fabs(x) <= 0.15e0) {
    return x * (((p2 * x + p1) * x + 1.0e0) / ((((q4 * x + q3) * x + q2) * x + q1) * x + 1.0e0));
  }
  const double w = std::exp(x);
  if (x > 0.0e0) {
    return w * (0.5e0 + (0.5e0 - 1.0e0 / w));
  }
  return (w - 0.5e0) - 0.5e0;
}

namespace {

// 2t (1/(1 - r) - r w) + c with r = u/(u + 2), t = r^2: the shared rational core of rlog and rlog1 (TOMS 708).
double RlogCore(double u, double c) {
  static constexpr double p0 = .333333333333333e+00, p1 = -.224696413112536e+00, p2 = .620886815375787e-02;
  static constexpr double q1 = -.127408923933623e+01, q2 = .354508718369557e+00;
  const double r = u / (u + 2.0e0);
  const double t = r * r;
  const double w = ((p2 * t + p1) * t + p0) / ((q2 * t + q1) * t + 1.0e0);
  return 2.0e0 * t * (1.0e0 / (1.0e0 - r) - r * w) + c;
}

constexpr double kRlogA = .566749439387324e-01;
constexpr double kRlogB = .456512608815524e-01;

}  // namespace

// x - 1 - ln x, accurate near x = 1 by shifting to u about 0.7, 1 or 4/3 (TOMS 708).
double rlog(double x) {
  if (x < 0.61e0 || x > 1.57e0) {
    return (x - 0.5e0 - 0.5e0) - std::log(x);
  }
  if (x < 0.82e0) {
    const double u = (x - 0.7e0) / 0.7e0;
    return RlogCore(u, kRlogA - u * 0.3e0);
  }
  if (x > 1.18e0) {
    const double u = 0.75e0 * x - 1.e0;
    return RlogCore(u, kRlogB + u / 3.0e0);
  }
  return RlogCore(x - 0.5e0 - 0.5e0, 0.0);
}

// x - ln(1 + x), accurate near x = 0 (TOMS 708).
double rlog1(double x) {
  if (x < -0.39e0 || x > 0.57e0) {
    const double w = x + 0.5e0 + 0.5e0;
    return x - std::log(w);
  }
  if (x < -0.18e0) {
    const double h = (x + 0.3e0) / 0.7e0;
    return RlogCore(h, kRlogA - h * 0.3e0);
  }
  if (x > 0.18e0) {
    const double h = 0.75e0 * x - 0.25e0;
    return RlogCore(h, kRlogB + h / 3.0e0);
  }
  return RlogCore(x, 0.0);
}

// exp(mu + x), summing first only when that cannot overflow or underflow (TOMS 708).
double esum(int32_t mu, double x) {
  if (x > 0.0e0) {
    if (mu <= 0 && mu + x >= 0.0e0) {
      return std::exp(mu + x);
    }
  } else if (mu >= 0 && mu + x <= 0.0e0) {
    return std::exp(mu + x);
  }
  return std::exp(static_cast<double>(mu)) * std::exp(x);
}

// Error function: rational forms on |x| <= 0.5, 0.5 < |x| <= 4 and 4 < |x| < 5.8; +-1 beyond (TOMS 708).
double erf1(double x) {
  const double ax = std::fabs(x);
  if (ax <= 0.5e0) {
    return x * ErfSmall(x);
  }
  double value = 0.0;
  if (ax <= 4.0e0) {
    value = 0.5e0 + (0.5e0 - std::exp(-(x * x)) * ErfcMiddle(ax));
  } else if (ax < 5.8e0) {
    const double x2 = x * x;
    const double t = 1.0e0 / x2;
    const double asymptotic = (kErfC - ErfLargeR(t) / (x2 * ErfLargeS(t))) / ax;
    value = 0.5e0 + (0.5e0 - std::exp(-x2) * asymptotic);
  } else {
    value = 1.0;
  }
  return x < 0.0e0 ? -value : value;
}

// Complementary error function erfc(x) (ind = 0) or the scaled exp(x^2) erfc(x) (ind != 0), same regions (TOMS 708).
double erfc1(int32_t ind, double x) {
  const double ax = std::fabs(x);
  if (ax <= 0.5e0) {
    const double value = 0.5e0 + (0.5e0 - x * ErfSmall(x));
    return ind == 0 ? value : value * std::exp(x * x);
  }
  double value = 0.0;
  if (ax <= 4.0e0) {
    value = ErfcMiddle(ax);
  } else {
    if (x <= -5.6e0) {
      return ind == 0 ? 2.0e0 : 2.0e0 * std::exp(x * x);
    }
    if (ind == 0 && (x > 100.0e0 || x * x > -exparg(1))) {
      return 0.0e0;
    }
    const double t = (1.0e0 / x) * (1.0e0 / x);
    value = (kErfC - t * ErfLargeR(t) / ErfLargeS(t)) / ax;
  }
  if (ind != 0) {
    return x < 0.0e0 ? 2.0e0 * std::exp(x * x) - value : value;
  }
  value *= std::exp(-(x * x));
  return x < 0.0e0 ? 2.0e0 - value : value;
}

// 1/Gamma(a + 1) - 1 for -0.5 <= a <= 1.5, by rational minimax forms in t = a or a - 1 (TOMS 708).
double gam1(double a) {
  static constexpr double s1 = .273076135303957e+00, s2 = .559398236957378e-01;
  static constexpr double p[7] = {.577215664901533e+00, -.409078193005776e+00, -.230975380857675e+00,
                                  .597275330452234e-01, .766968181649490e-02,  -.514889771323592e-02,
                                  .589597428611429e-03};
  static constexpr double q[5] = {.100000000000000e+01, .427569613095214e+00, .158451672430138e+00,
                                  .261132021441447e-01, .423244297896961e-02};
  static constexpr double r[9] = {-.422784335098468e+00, -.771330383816272e+00, -.244757765222226e+00,
                                  .118378989872749e+00,  .930357293360349e-03,  -.118290993445146e-01,
                                  .223047661158249e-02,  .266505979058923e-03,  -.132674909766242e-03};
  const double d = a - 0.5e0;
  const double t = d > 0.0e0 ? d - 0.5e0 : a;
  if (t == 0.0e0) {
    return 0.0e0;
  }
  if (t > 0.0e0) {
    const double top = (((((p[6] * t + p[5]) * t + p[4]) * t + p[3]) * t + p[2]) * t + p[1]) * t + p[0];
    const double bot = (((q[4] * t + q[3]) * t + q[2]) * t + q[1]) * t + 1.0e0;
    const double w = top / bot;
    return d > 0.0e0 ? t / a * (w - 0.5e0 - 0.5e0) : a * w;
  }
  const double top =
      (((((((r[8] * t + r[7]) * t + r[6]) * t + r[5]) * t + r[4]) * t + r[3]) * t + r[2]) * t + r[1]) * t + r[0];
  const double bot = (s2 * t + s1) * t + 1.0e0;
  const double w = top / bot;
  return d > 0.0e0 ? t * w / a : a * (w + 0.5e0 + 0.5e0);
}

// ln Gamma(1 + a) for -0.2 <= a <= 1.25: -a P(a)/Q(a) below 0.6, else x R(x)/S(x) with x = a - 1 (TOMS 708).
double gamln1(double a) {
  static constexpr double p0 = .577215664901533e+00, p1 = .844203922187225e+00, p2 = -.168860593646662e+00,
                          p3 = -.780427615533591e+00, p4 = -.402055799310489e+00, p5 = -.673562214325671e-01,
                          p6 = -.271935708322958e-02;
  static constexpr double q1 = .288743195473681e+01, q2 = .312755088914843e+01, q3 = .156875193295039e+01,
                          q4 = .361951990101499e+00, q5 = .325038868253937e-01, q6 = .667465618796164e-03;
  static constexpr double r0 = .422784335098467e+00, r1 = .848044614534529e+00, r2 = .565221050691933e+00,
                          r3 = .156513060486551e+00, r4 = .170502484022650e-01, r5 = .497958207639485e-03;
  static constexpr double s1 = .124313399877507e+01, s2 = .548042109832463e+00, s3 = .101552187439830e+00,
                          s4 = .713309612391000e-02, s5 = .116165475989616e-03;
  if (a < 0.6e0) {
    const double w = ((((((p6 * a + p5) * a + p4) * a + p3) * a + p2) * a + p1) * a + p0) /
                     ((((((q6 * a + q5) * a + q4) * a + q3) * a + q2) * a + q1) * a + 1.0e0);
    return -(a * w);
  }
  const double x = a - 0.5e0 - 0.5e0;
  const double w = (((((r5 * x + r4) * x + r3) * x + r2) * x + r1) * x + r0) /
                   (((((s5 * x + s4) * x + s3) * x + s2) * x + s1) * x + 1.0e0);
  return x * w;
}

// ln Gamma(a), a > 0: gamln1 after reduction for a < 10, Stirling's series with 6 terms beyond (TOMS 708).
double gamln(double a) {
  static constexpr double d = .418938533204673e0;
  if (a <= 0.8e0) {
    return gamln1(a) - std::log(a);
  }
  if (a <= 2.25e0) {
    return gamln1(a - 0.5e0 - 0.5e0);
  }
  if (a < 10.0e0) {
    const int32_t n = static_cast<int32_t>(a - 1.25e0);
    double t = a;
    double w = 1.0e0;
    for (int32_t i = 1; i <= n; ++i) {
      t -= 1.0e0;
      w = t * w;
    }
    return gamln1(t - 1.0e0) + std::log(w);
  }
  const double t = (1.0e0 / a) * (1.0e0 / a);
  const double w = (((((kC5 * t + kC4) * t + kC3) * t + kC2) * t + kC1) * t + kC0) / a;
  return d + w + (a - 0.5e0) * (std::log(a) - 1.0e0);
}

// Gamma(a): for |a| < 15 reduced to Gamma(1 + x), 0 <= x < 1, by the recurrence and a rational form; beyond, Stirling's
// series with the reflection formula for a < 0. 0 at a pole or when the value overflows (TOMS 708).
double Xgamm(double a) {
  static constexpr double d = .41893853320467274178e0;
  static constexpr double pi = 3.1415926535898e0;
  static constexpr double r1 = .820756370353826e-03, r2 = -.595156336428591e-03, r3 = .793650663183693e-03,
                          r4 = -.277777777770481e-02, r5 = .833333333333333e-01;
  static constexpr double p[7] = {.539637273585445e-03,
                                  .261939260042690e-02,
                                  .204493667594920e-01,
                                  .730981088720487e-01,
                                  .279648642639792e+00,
                                  .553413866010467e+00,
                                  1.0e0};
  static constexpr double q[7] = {-.832979206704073e-03,
                                  .470059485860584e-02,
                                  .225211131035340e-01,
                                  -.170458969313360e+00,
                                  -.567902761974940e-01,
                                  .113062953091122e+01,
                                  1.0e0};
  double x = a;
  if (std::fabs(a) < 15.0e0) {
    double t = 1.0e0;
    int32_t m = fifidint(a) - 1;
    if (m >= 0) {
      for (int32_t j = 1; j <= m; ++j) {
        x -= 1.0e0;
        t = x * t;
      }
      x -= 1.0e0;
    } else {
      t = a;
      if (a <= 0.0e0) {
        m = -m - 1;
        for (int32_t j = 1; j <= m; ++j) {
          x += 1.0e0;
          t = x * t;
        }
        x += 0.5e0 + 0.5e0;
        t = x * t;
        if (t == 0.0e0) {
          return 0.0e0;
        }
      }
      if (std::fabs(t) < 1.e-30) {
        return std::fabs(t) * spmpar(3) <= 1.0001e0 ? 0.0e0 : 1.0e0 / t;
      }
    }
    double top = p[0];
    double bot = q[0];
    for (int i = 1; i < 7; ++i) {
      top = p[i] + x * top;
      bot = q[i] + x * bot;
    }
    const double gamma = top / bot;
    return a < 1.0e0 ? gamma / t : gamma * t;
  }
  if (std::fabs(a) >= 1.e3) {
    return 0.0e0;
  }
  double s = 0.0;
  if (a <= 0.0e0) {
    x = -a;
    const int32_t n = static_cast<int32_t>(x);
    double t = x - n;
    if (t > 0.9e0) {
      t = 1.0e0 - t;
    }
    s = std::sin(pi * t) / pi;
    if (fifmod(n, 2) == 0) {
      s = -s;
    }
    if (s == 0.0e0) {
      return 0.0e0;
    }
  }
  const double t = 1.0e0 / (x * x);
  const double g = ((((r1 * t + r2) * t + r3) * t + r4) * t + r5) / x;
  const double w = d + g + (x - 0.5e0) * (std::log(x) - 1.0e0);
  if (w > 0.99999e0 * exparg(0)) {
    return 0.0e0;
  }
  const double gamma = std::exp(w);
  return a < 0.0e0 ? 1.0e0 / (gamma * s) / x : gamma;
}

// ln Gamma(a + b) for 1 <= a, b <= 2, through gamln1 with x = a + b - 2 (TOMS 708).
double gsumln(double a, double b) {
  const double x = a + b - 2.e0;
  if (x <= 0.25e0) {
    return gamln1(1.0e0 + x);
  }
  if (x <= 1.25e0) {
    return gamln1(x) + alnrel(x);
  }
  return gamln1(x - 1.0e0) + std::log(x * (1.0e0 + x));
}

// ln(Gamma(b)/Gamma(a + b)) for b >= 8: the Stirling-series difference del(b) - del(a + b) plus the exact
// terms -(a + b - 0.5) ln(1 + a/b) - a (ln b - 1), the larger subtracted last (TOMS 708).
double algdiv(double a, double b) {
  double c = 0.0;
  double x = 0.0;
  double d = 0.0;
  if (a > b) {
    const double h = b / a;
    c = 1.0e0 / (1.0e0 + h);
    x = h / (1.0e0 + h);
    d = a + (b - 0.5e0);
  } else {
    const double h = a / b;
    c = h / (1.0e0 + h);
    x = 1.0e0 / (1.0e0 + h);
    d = b + (a - 0.5e0);
  }
  const double t = (1.0e0 / b) * (1.0e0 / b);
  const double w = StirlingDifference(x, t) * (c / b);
  const double u = d * alnrel(a / b);
  const double v = a * (std::log(b) - 1.0e0);
  return u > v ? (w - v) - u : (w - u) - v;
}

// del(a0) + del(b0) - del(a0 + b0) for a0, b0 >= 8, where ln Gamma(a) = (a - 0.5) ln a - a + 0.5 ln(2 pi) + del(a)
// (TOMS 708).
double bcorr(double a0, double b0) {
  const double a = fifdmin1(a0, b0);
  const double b = fifdmax1(a0, b0);
  const double h = a / b;
  const double c = h / (1.0e0 + h);
  const double x = 1.0e0 / (1.0e0 + h);
  double t = (1.0e0 / b) * (1.0e0 / b);
  const double w = StirlingDifference(x, t) * (c / b);
  t = (1.0e0 / a) * (1.0e0 / a);
  return (((((kC5 * t + kC4) * t + kC3) * t + kC2) * t + kC1) * t + kC0) / a + w;
}

// ln B(a0, b0) by regions of a = min and b = max: bcorr for a >= 8, algdiv for b >= 8, and for smaller arguments
// the recurrences that move a and b into [1, 2] where gsumln applies (TOMS 708).
double betaln(double a0, double b0) {
  static constexpr double e = .918938533204673e0;
  double a = fifdmin1(a0, b0);
  double b = fifdmax1(a0, b0);
  if (a >= 8.0e0) {
    const double w = bcorr(a, b);
    const double h = a / b;
    const double c = h / (1.0e0 + h);
    const double u = -((a - 0.5e0) * std::log(c));
    const double v = b * alnrel(h);
    return u > v ? (((-(0.5e0 * std::log(b)) + e) + w) - v) - u : (((-(0.5e0 * std::log(b)) + e) + w) - u) - v;
  }
  if (a < 1.0e0) {
    return b >= 8.0e0 ? gamln(a) + algdiv(a, b) : gamln(a) + (gamln(b) - gamln(a + b));
  }
  double w = 0.0e0;
  if (a <= 2.0e0) {
    if (b <= 2.0e0) {
      return gamln(a) + gamln(b) - gsumln(a, b);
    }
    if (b >= 8.0e0) {
      return gamln(a) + algdiv(a, b);
    }
  } else {
    // 2 < a < 8: a is reduced by whole steps to a' in [1, 2).
    const int32_t n = static_cast<int32_t>(a - 1.0e0);
    if (b > 1000.0e0) {
      w = 1.0e0;
      for (int32_t i = 1; i <= n; ++i) {
        a -= 1.0e0;
        w *= a / (1.0e0 + a / b);
      }
      return (std::log(w) - n * std::log(b)) + (gamln(a) + algdiv(a, b));
    }
    w = 1.0e0;
    for (int32_t i = 1; i <= n; ++i) {
      a -= 1.0e0;
      const double h = a / b;
      w *= h / (1.0e0 + h);
    }
    w = std::log(w);
    if (b >= 8.0e0) {
      return w + gamln(a) + algdiv(a, b);
    }
  }
  // b < 8: b is reduced by whole steps to b' in [1, 2).
  const int32_t n = static_cast<int32_t>(b - 1.0e0);
  double z = 1.0e0;
  for (int32_t i = 1; i <= n; ++i) {
    b -= 1.0e0;
    z *= b / (a + b);
  }
  return w + std::log(z) + (gamln(a) + (gamln(b) - gsumln(a, b)));
}

// Digamma: the reflection psi(1 - x) - pi cot(pi x) below 0.5, a rational form about the positive zero
// x0 = 1.46163... up to 3, and the asymptotic series in 1/x^2 beyond (Cody, Strecok and Thacher; TOMS 708).
double psi(double x) {
  static constexpr double dx0 = 1.461632144968362341262659542325721325e0;
  static constexpr double piov4 = .785398163397448e0;
  static constexpr double p1[7] = {.895385022981970e-02, .477762828042627e+01, .142441585084029e+03,
                                   .118645200713425e+04, .363351846806499e+04, .413810161269013e+04,
                                   .130560269827897e+04};
  static constexpr double p2[4] = {-.212940445131011e+01, -.701677227766759e+01, -.448616543918019e+01,
                                   -.648157123766197e+00};
  static constexpr double q1[6] = {.448452573429826e+02, .520752771467162e+03, .221000799247830e+04,
                                   .364127349079381e+04, .190831076596300e+04, .691091682714533e-05};
  static constexpr double q2[4] = {.322703493791143e+02, .892920700481861e+02, .546117738103215e+02,
                                   .777788548522962e+01};
  static constexpr double xsmall = 1.e-9;
  const double xmax1 = fifdmin1(static_cast<double>(ipmpar(3)), 1.0e0 / spmpar(1));
  double aug = 0.0e0;
  if (x < 0.5e0) {
    if (std::fabs(x) <= xsmall) {
      if (x == 0.0e0) {
        return 0.0e0;
      }
      aug = -(1.0e0 / x);
    } else {
      // Reduction of -x modulo 1 to an angle z in [0, pi/4] with the cotangent or tangent chosen by the octant.
      double w = -x;
      double sgn = piov4;
      if (w <= 0.0e0) {
        w = -w;
        sgn = -sgn;
      }
      if (w >= xmax1) {
        return 0.0e0;
      }
      int32_t nq = fifidint(w);
      w -= static_cast<double>(nq);
      nq = fifidint(w * 4.0e0);
      w = 4.0e0 * (w - static_cast<double>(nq) * .25e0);
      int32_t n = nq / 2;
      if (n + n != nq) {
        w = 1.0e0 - w;
      }
      const double z = piov4 * w;
      int32_t m = n / 2;
      if (m + m != n) {
        sgn = -sgn;
      }
      n = (nq + 1) / 2;
      m = n / 2;
      m += m;
      if (m == n) {
        if (z == 0.0e0) {
          return 0.0e0;
        }
        aug = sgn * (std::cos(z) / std::sin(z) * 4.0e0);
      } else {
        aug = sgn * (std::sin(z) / std::cos(z) * 4.0e0);
      }
    }
    x = 1.0e0 - x;
  }
  if (x <= 3.0e0) {
    double den = x;
    double upper = p1[0] * x;
    for (int i = 1; i <= 5; ++i) {
      den = (den + q1[i - 1]) * x;
      upper = (upper + p1[i]) * x;
    }
    den = (upper + p1[6]) / (den + q1[5]);
    return den * (x - dx0) + aug;
  }
  if (x < xmax1) {
    const double w = 1.0e0 / (x * x);
    double den = w;
    double upper = p2[0] * w;
    for (int i = 1; i <= 3; ++i) {
      den = (den + q2[i - 1]) * w;
      upper = (upper + p2[i]) * w;
    }
    aug = upper / (den + q2[3]) - 0.5e0 / x + aug;
  }
  return aug + std::log(x);
}

}  // namespace dcdf
