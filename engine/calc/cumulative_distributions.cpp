#include "engine/calc/cumulative_distributions.h"

#include <cmath>
#include <utility>

#include "engine/calc/incomplete_beta.h"
#include "engine/calc/incomplete_gamma.h"
#include "engine/calc/special_functions.h"

namespace dcdf {

// Chi-square with df degrees of freedom: P(df/2, x/2), the incomplete gamma ratio.
void cumchi(double x, double df, double& cum, double& ccum) {
  cumgam(0.5e0 * x, 0.5e0 * df, cum, ccum);
}

// Gamma with shape a and unit scale: P(a, x) and Q(a, x) from gratio at full accuracy. When gratio reports its
// error value 2, both outputs carry it, so that a caller matching either tail can see the failure.
void cumgam(double x, double a, double& cum, double& ccum) {
  if (!(x > 0.0e0)) {
    cum = 0.0e0;
    ccum = 1.0e0;
    return;
  }
  double p = 0.0;
  double q = 0.0;
  gratio(a, x, p, q, 0);
  cum = p;
  ccum = p > 1.5e0 ? p : q;
}

// Beta(a, b): the incomplete beta ratio I_x(a, b) and its complement; bratio's error code is not needed because
// the callers' own checks keep the arguments valid.
void cumbet(double x, double y, double a, double b, double& cum, double& ccum) {
  if (x <= 0.0e0) {
    cum = 0.0e0;
    ccum = 1.0e0;
    return;
  }
  if (y <= 0.0e0) {
    cum = 1.0e0;
    ccum = 0.0e0;
    return;
  }
  int32_t ierr = 0;
  bratio(a, b, x, y, cum, ccum, ierr);
}

// F(dfn, dfd): P(F > f) = I_xx(dfd/2, dfn/2) with xx = dfd/(dfd + dfn f); the smaller of xx and yy = 1 - xx is
// computed directly so that neither loses digits.
void cumf(double f, double dfn, double dfd, double& cum, double& ccum) {
  if (f <= 0.0e0) {
    cum = 0.0e0;
    ccum = 1.0e0;
    return;
  }
  const double prod = dfn * f;
  const double dsum = dfd + prod;
  double xx = dfd / dsum;
  double yy = 0.0;
  if (xx > 0.5e0) {
    yy = prod / dsum;
    xx = 1.0e0 - yy;
  } else {
    yy = 1.0e0 - xx;
  }
  int32_t ierr = 0;
  bratio(dfd * 0.5e0, dfn * 0.5e0, xx, yy, ccum, cum, ierr);
}

// Student t with df degrees of freedom: P(|T| > |t|) = I_xx(df/2, 1/2) with xx = df/(df + t^2), halved for one tail.
void cumt(double t, double df, double& cum, double& ccum) {
  const double tt = t * t;
  const double dfptt = df + tt;
  const double xx = df / dfptt;
  const double yy = tt / dfptt;
  double a = 0.0;
  double oma = 0.0;
  cumbet(xx, yy, 0.5e0 * df, 0.5e0, a, oma);
  if (t <= 0.0e0) {
    cum = 0.5e0 * a;
    ccum = oma + cum;
  } else {
    ccum = 0.5e0 * a;
    cum = oma + ccum;
  }
}

// Standard normal, Cody's ANORM (ACM TOMS Algorithm 715): rational approximations on |x| <= 0.66291,
// 0.66291 < |x| <= sqrt(32) and beyond; exp(-x^2/2) is split as exp(-xsq^2/2) exp(-del/2) with xsq = trunc(1.6 |x|)/1.6
// and del = (x - xsq)(x + xsq). Values below the smallest normalized double become 0.
void cumnor(double arg, double& result, double& ccum) {
  static constexpr double a[5] = {2.2352520354606839287e00, 1.6102823106855587881e02, 1.0676894854603709582e03,
                                  1.8154981253343561249e04, 6.5682337918207449113e-2};
  static constexpr double b[4] = {4.7202581904688241870e01, 9.7609855173777669322e02, 1.0260932208618978205e04,
                                  4.5507789335026729956e04};
  static constexpr double c[9] = {3.9894151208813466764e-1, 8.8831497943883759412e00, 9.3506656132177855979e01,
                                  5.9727027639480026226e02, 2.4945375852903726711e03, 6.8481904505362823326e03,
                                  1.1602651437647350124e04, 9.8427148383839780218e03, 1.0765576773720192317e-8};
  static constexpr double d[8] = {2.2266688044328115691e01, 2.3538790178262499861e02, 1.5193775994075548050e03,
                                  6.4855582982667607550e03, 1.8615571640885098091e04, 3.4900952721145977266e04,
                                  3.8912003286093271411e04, 1.9685429676859990727e04};
  static constexpr double p[6] = {2.1589853405795699e-1,   1.274011611602473639e-1, 2.2235277870649807e-2,
                                  1.421619193227893466e-3, 2.9112874951168792e-5,   2.307344176494017303e-2};
  static constexpr double q[5] = {1.28426009614491121e00, 4.68238212480865118e-1, 6.59881378689285515e-2,
                                  3.78239633202758244e-3, 7.29751555083966205e-5};
  static constexpr double sixten = 1.60e0;
  static constexpr double sqrpi = 3.9894228040143267794e-1;
  static constexpr double thrsh = 0.66291e0;
  static constexpr double root32 = 5.656854248e0;
  const double eps = spmpar(1) * 0.5e0;
  const double min = spmpar(2);
  const double x = arg;
  const double y = std::fabs(x);
  if (y <= thrsh) {
    const double xsq = y > eps ? x * x : 0.0e0;
    double xnum = a[4] * xsq;
    double xden = xsq;
    for (int i = 0; i < 3; ++i) {
      xnum = (xnum + a[i]) * xsq;
      xden = (xden + b[i]) * xsq;
    }
    const double temp = x * (xnum + a[3]) / (xden + b[3]);
    result = 0.5e0 + temp;
    ccum = 0.5e0 - temp;
  } else if (y <= root32) {
    double xnum = c[8] * y;
    double xden = y;
    for (int i = 0; i < 7; ++i) {
      xnum = (xnum + c[i]) * y;
      xden = (xden + d[i]) * y;
    }
    result = (xnum + c[7]) / (xden + d[7]);
    const double xsq = fifdint(y * sixten) / sixten;
    const double del = (y - xsq) * (y + xsq);
    result = std::exp(-(xsq * xsq * 0.5e0)) * std::exp(-(del * 0.5e0)) * result;
    ccum = 1.0e0 - result;
    if (x > 0.0e0) {
      std::swap(result, ccum);
    }
  } else {
    const double xsq0 = 1.0e0 / (x * x);
    double xnum = p[5] * xsq0;
    double xden = xsq0;
    for (int i = 0; i < 4; ++i) {
      xnum = (xnum + p[i]) * xsq0;
      xden = (xden + q[i]) * xsq0;
    }
    result = xsq0 * (xnum + p[4]) / (xden + q[4]);
    result = (sqrpi - result) / y;
    const double xsq = fifdint(x * sixten) / sixten;
    const double del = (x - xsq) * (x + xsq);
    result = std::exp(-(xsq * xsq * 0.5e0)) * std::exp(-(del * 0.5e0)) * result;
    ccum = 1.0e0 - result;
    if (x > 0.0e0) {
      std::swap(result, ccum);
    }
  }
  if (result < min) {
    result = 0.0e0;
  }
  if (ccum < min) {
    ccum = 0.0e0;
  }
}

// Standard normal quantile: Newton's method on cumnor from stvaln's start, at most 100 steps, until the relative
// step is below 1e-13; the start value itself when it does not converge. Works on the smaller tail.
double dinvnr(double p, double q) {
  static constexpr int maxit = 100;
  static constexpr double eps = 1.0e-13;
  static constexpr double r2pi = 0.3989422804014326e0;
  static constexpr double nhalf = -0.5e0;
  const bool qporq = p <= q;
  const double pp = qporq ? p : q;
  const double strtx = stvaln(pp);
  double xcur = strtx;
  for (int i = 1; i <= maxit; ++i) {
    double cum = 0.0;
    double ccum = 0.0;
    cumnor(xcur, cum, ccum);
    const double dx = (cum - pp) / (r2pi * std::exp(nhalf * xcur * xcur));
    xcur -= dx;
    if (std::fabs(dx / xcur) < eps) {
      return qporq ? xcur : -xcur;
    }
  }
  return qporq ? strtx : -strtx;
}

// Normal quantile start value: y + N(y)/D(y), y = sqrt(-2 ln p), after Odeh and Evans (Applied Statistics AS 70,
// 1974), as given by Kennedy and Gentle.
double stvaln(double p) {
  static constexpr double xden[5] = {0.993484626060e-1, 0.588581570495e0, 0.531103462366e0, 0.103537752850e0,
                                     0.38560700634e-2};
  static constexpr double xnum[5] = {-0.322232431088e0, -1.000000000000e0, -0.342242088547e0, -0.204231210245e-1,
                                     -0.453642210148e-4};
  double sign = 0.0;
  double z = 0.0;
  if (p <= 0.5e0) {
    sign = -1.0e0;
    z = p;
  } else {
    sign = 1.0e0;
    z = 1.0e0 - p;
  }
  const double y = std::sqrt(-(2.0e0 * std::log(z)));
  return sign * (y + devlpl(xnum, 5, y) / devlpl(xden, 5, y));
}

// Start value of the t quantile: the Cornish-Fisher expansion x + sum_i x P_i(x^2)/(df^i denom_i) about the normal
// quantile x (Abramowitz and Stegun 26.7.5).
double dt1(double p, double q, double df) {
  static constexpr double coef[4][5] = {{1.0e0, 1.0e0, 0.0e0, 0.0e0, 0.0e0},
                                        {3.0e0, 16.0e0, 5.0e0, 0.0e0, 0.0e0},
                                        {-15.0e0, 17.0e0, 19.0e0, 3.0e0, 0.0e0},
                                        {-945.0e0, -1920.0e0, 1482.0e0, 776.0e0, 79.0e0}};
  static constexpr double denom[4] = {4.0e0, 96.0e0, 384.0e0, 92160.0e0};
  static constexpr int32_t ideg[4] = {2, 3, 4, 5};
  const double x = std::fabs(dinvnr(p, q));
  const double xx = x * x;
  double sum = x;
  double denpow = 1.0e0;
  for (int i = 0; i < 4; ++i) {
    const double term = devlpl(coef[i], ideg[i], xx) * x;
    denpow *= df;
    sum += term / (denpow * denom[i]);
  }
  return p >= 0.5e0 ? sum : -sum;
}

// Horner's rule from a[n-1] down to a[0].
double devlpl(const double a[], int32_t n, double x) {
  double term = a[n - 1];
  for (int32_t i = n - 2; i >= 0; --i) {
    term = a[i] + term * x;
  }
  return term;
}

}  // namespace dcdf
