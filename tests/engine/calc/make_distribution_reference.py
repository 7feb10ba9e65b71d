#!/usr/bin/python3
"""Writes distribution_reference.csv, the independent reference values of the six distribution entry functions.

Run with Debian's python3-scipy and python3-mpmath installed:
    /usr/bin/python3 tests/engine/calc/make_distribution_reference.py > tests/engine/calc/distribution_reference.csv

Each value comes from scipy.special (chdtri, fdtri, fdtr, stdtrit, stdtr, ndtri and gammaincinv), called with the
tail probability that the entry function itself matches (the smaller of p and 1 - p, formed in double precision as
the entry function forms it), so that no digits are lost to 1 - p. Every scipy value is then checked with mpmath at
50 digits: a tail probability must agree to 1e-12 relative, and the true quantile must lie within 1e-10 relative of
scipy's. Where scipy misses (its F distribution with one of the degrees of freedom large and the other small, and
its t quantile, itself a root search to a relative 1e-8), the row holds the mpmath value and its source column says
"mpmath". A quantile whose true value lies beyond 1e100, the end of the search interval of the
entry functions, is "missing" (they return -1e30 there).

Columns: entry, a, b, c (the arguments in order, unused ones 0), expected, source.
"""

import math
import sys

import mpmath as mp
from scipy import special

mp.mp.dps = 50

SEARCH_END = 1e100  # the quantile searches cover [0, 1e100] (t: [-1e100, 1e100])
TINY = 1e-60  # below this only the absolute tolerance of the search (1e-50) matters

CHI_DF = [0.01, 0.05, 0.1, 0.3, 0.5, 1, 1.5, 2, 2.5, 3, 4.7, 7, 10, 19.3, 30, 50, 100, 250.5, 1000, 1e4, 1e5]
CHI_P = [1e-10, 1e-6, 0.001, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 0.75, 0.9, 0.95, 0.975, 0.99, 0.999, 1 - 1e-6]
T_DF = CHI_DF
T_ALPHA = [1e-10, 1e-6, 0.001, 0.01, 0.05, 0.1, 0.2, 0.5, 0.8, 0.95, 0.999]
T_T = [-50, -5, -2, -1, -0.3, 0, 0.3, 1, 1.96, 3, 10, 100, 1e4]
F_DF = [0.01, 0.1, 0.5, 1, 2, 3.5, 12, 100, 1000, 1e5]
F_P = [1e-6, 0.001, 0.025, 0.05, 0.5, 0.95, 0.975, 0.999]
F_F = [0, 0.01, 0.1, 0.5, 1, 2, 3.5, 10, 100, 1e4]
NORMAL_LEVEL = [-0.99, -0.5, 0, 0.01, 0.1, 0.5, 0.68, 0.8, 0.9, 0.95, 0.975, 0.99, 0.999, 0.999999, 1 - 1e-12]


def beta_fraction(a, b, x):
    """The continued fraction of I_x(a, b) by the modified Lentz method (converges fast for x below the mean)."""
    tiny = mp.mpf(10) ** -300
    eps = mp.mpf(10) ** -45
    c = mp.mpf(1)
    d = 1 - (a + b) * x / (a + 1)
    d = 1 / (d if abs(d) > tiny else tiny)
    h = d
    m = 0
    while True:
        m += 1
        for numerator in (m * (b - m) * x / ((a - 1 + 2 * m) * (a + 2 * m)),
                          -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 1 + 2 * m))):
            d = 1 + numerator * d
            d = 1 / (d if abs(d) > tiny else tiny)
            c = 1 + numerator / c
            c = c if abs(c) > tiny else tiny
            step = c * d
            h *= step
        if abs(step - 1) < eps:
            return h


def incomplete_beta(a, b, x, y):
    """I_x(a, b) with y = 1 - x given separately (so that neither loses digits): x^a y^b / (a B(a, b)) times the
    continued fraction, on the side of the mean where it converges."""
    a, b, x, y = mp.mpf(a), mp.mpf(b), mp.mpf(x), mp.mpf(y)
    if x <= 0:
        return mp.mpf(0)
    if y <= 0:
        return mp.mpf(1)
    if x > (a + 1) / (a + b + 2):
        return 1 - incomplete_beta(b, a, y, x)
    log_factor = a * mp.log(x) + b * mp.log(y) - mp.log(a) - (mp.loggamma(a) + mp.loggamma(b) - mp.loggamma(a + b))
    return mp.exp(log_factor) * beta_fraction(a, b, x)


def chi_lower(df):
    return lambda x: mp.gammainc(mp.mpf(df) / 2, 0, mp.mpf(x) / 2, regularized=True)


def chi_upper(df):
    return lambda x: mp.gammainc(mp.mpf(df) / 2, mp.mpf(x) / 2, mp.inf, regularized=True)


def f_lower(dfn, dfd):
    def lower(f):
        f = mp.mpf(f)
        return incomplete_beta(mp.mpf(dfn) / 2, mp.mpf(dfd) / 2, dfn * f / (dfn * f + dfd), dfd / (dfn * f + dfd))
    return lower


def f_upper(dfn, dfd):
    def upper(f):
        f = mp.mpf(f)
        return incomplete_beta(mp.mpf(dfd) / 2, mp.mpf(dfn) / 2, dfd / (dfd + dfn * f), dfn * f / (dfd + dfn * f))
    return upper


def t_upper(df):
    """P(T > t) for t >= 0."""
    def upper(t):
        t = mp.mpf(t)
        return incomplete_beta(mp.mpf(df) / 2, mp.mpf(1) / 2, df / (df + t * t), t * t / (df + t * t)) / 2
    return upper


def t_upper_any(df, t):
    value = t_upper(df)(abs(t))
    return value if t >= 0 else 1 - value


def beyond(tail, increasing, target, x):
    """True when the root of tail(.) = target lies above x, for a tail that increases or decreases in x."""
    value = tail(x)
    return value < target if increasing else value > target


def solve(tail, increasing, target, guess):
    """The root of tail(x) = target for x > 0, by bisection on ln x from a bracket grown about guess."""
    if not (guess > 0 and math.isfinite(guess)):
        guess = 1.0
    lo, hi = mp.mpf(guess), mp.mpf(guess)
    while beyond(tail, increasing, target, hi):
        hi *= 10
    while not beyond(tail, increasing, target, lo):
        lo /= 10
    for _ in range(400):
        mid = mp.sqrt(lo * hi)
        if beyond(tail, increasing, target, mid):
            lo = mid
        else:
            hi = mid
        if hi / lo - 1 < mp.mpf(10) ** -16:
            break
    return float(mp.sqrt(lo * hi))


def checked_quantile(scipy_value, tail, increasing, target):
    """(expected, source) for a positive quantile: scipy's value when mpmath confirms it, else mpmath's own."""
    target = mp.mpf(target)
    if beyond(tail, increasing, target, SEARCH_END):
        return "missing", "mpmath" if math.isfinite(scipy_value) and scipy_value < SEARCH_END else "scipy"
    if not beyond(tail, increasing, target, TINY):
        if math.isfinite(scipy_value) and 0 <= scipy_value <= TINY:
            return scipy_value, "scipy"
        return solve(tail, increasing, target, TINY), "mpmath"
    if math.isfinite(scipy_value) and scipy_value > TINY:
        below = beyond(tail, increasing, target, scipy_value * (1 - 1e-10))
        above = beyond(tail, increasing, target, scipy_value * (1 + 1e-10))
        if below and not above:
            return scipy_value, "scipy"
    return solve(tail, increasing, target, scipy_value), "mpmath"


def checked_tail(scipy_value, exact):
    exact = float(exact)
    if exact == 0.0 and scipy_value == 0.0:
        return scipy_value, "scipy"
    if exact != 0.0 and abs(scipy_value - exact) <= 1e-12 * abs(exact):
        return scipy_value, "scipy"
    return exact, "mpmath"


def rows():
    for df in CHI_DF:
        for p in CHI_P:
            lower, upper = p, 1.0 - p
            if lower <= upper:
                value = 2.0 * special.gammaincinv(df / 2.0, lower)
                yield ("InverseChiSquare", p, df, 0), checked_quantile(value, chi_lower(df), True, lower)
            else:
                value = special.chdtri(df, upper)
                yield ("InverseChiSquare", p, df, 0), checked_quantile(value, chi_upper(df), False, upper)
    for dfn in F_DF:
        for dfd in F_DF:
            for p in F_P:
                lower, upper = 1.0 - p, p
                if lower <= upper:
                    value = special.fdtri(dfn, dfd, lower)
                    expected = checked_quantile(value, f_lower(dfn, dfd), True, lower)
                else:
                    reciprocal = special.fdtri(dfd, dfn, upper)
                    value = math.inf if reciprocal < 1e-300 else 1.0 / reciprocal
                    expected = checked_quantile(value, f_upper(dfn, dfd), False, upper)
                yield ("InverseFUpperTail", p, dfn, dfd), expected
            for f in F_F:
                exact = f_lower(dfn, dfd)(f) if f > 0 else 0
                yield ("CumulativeF", f, dfn, dfd), checked_tail(special.fdtr(dfn, dfd, f), exact)
    for df in T_DF:
        for alpha in T_ALPHA:
            upper = alpha / 2.0
            value = -special.stdtrit(df, upper)
            yield ("InverseTTwoSided", alpha, df, 0), checked_quantile(value, t_upper(df), False, upper)
        for t in T_T:
            yield ("UpperTailT", t, df, 0), checked_tail(special.stdtr(df, -t), t_upper_any(df, t))
    for level in NORMAL_LEVEL:
        p = 1.0 - (1.0 - level) * 0.5
        q = 1.0 - p
        value = special.ndtri(p) if p <= q else -special.ndtri(q)
        exact = mp.sqrt(2) * mp.erfinv(2 * mp.mpf(p) - 1) if p <= q else -mp.sqrt(2) * mp.erfinv(2 * mp.mpf(q) - 1)
        if abs(value - float(exact)) <= 1e-14 * max(1.0, abs(value)):
            yield ("InverseNormalTwoSided", level, 0, 0), (value, "scipy")
        else:
            yield ("InverseNormalTwoSided", level, 0, 0), (float(exact), "mpmath")


def main():
    out = sys.stdout
    out.write("# Reference values of the distribution entry functions; made by make_distribution_reference.py\n")
    out.write("entry,a,b,c,expected,source\n")
    for (entry, a, b, c), (expected, source) in rows():
        text = expected if isinstance(expected, str) else repr(float(expected))
        out.write(f"{entry},{float(a)!r},{float(b)!r},{float(c)!r},{text},{source}\n")


if __name__ == "__main__":
    main()
