#!/usr/bin/env python3
"""Writes period_reference.txt: period life tables (relative survival, Ederer II, actuarial) by sex for the estimate
year 2020 over 5 years of monthly follow-up, recomputed from a generated database's CSV copies with the standard
library only.

    make_period_reference.py DATABASE > period_reference.txt

DATABASE is a folder written by `make-database --out DATABASE --cases 3000 --seed 34 --csv` (the test makes the same
database). The cases and their expected survival come from the record pass of make_survival_reference.py (one cohort
per sex and year of diagnosis 2016 to 2020, 60 monthly intervals); each cohort's life table is built here from its
cases, and the period table takes follow-up year k (months 12(k-1)+1 to 12k) from the cohort diagnosed k - 1 years
before 2020:
  N, d, l, w      the counts of that cohort in the month
  n               N - (l + w)/2
  p, P            1 - d/n, the product over the months
  e               the mean expected survival of the month over the cohort's cases at risk
  E               the product over the months of the cohort's cumulative expected survival (the mean over all its
                  cases) at the end of the month divided by that at its start (1 for the first month)
  r, R            p/e, P/E
  SE P, SE R      Greenwood: sqrt(sum d/((n - d) n)) times P or R
  Fc, Fo          the cumulative crude probabilities of death from the cancer and from other causes after Cronin
                  and Feuer (2000) with expected survival held fixed: with the month's expected survival e' = E/E of
                  the month before, Fc = sum of P(before) (1 - (1 - e')/2) (1 - p/e'), Fo = 1 - P - Fc, Fc never
                  decreasing (an earlier larger value is kept)
The table ends after the first month of a year whose cohort has no case left at its start.

The same period tables of statistic 10 (deaths of the cancer and of other causes from the recorded cause of death)
give the life-table cumulative incidence of each cause, Fc = sum of P(before) x deaths of the cause / n, and Fo
likewise.

The special intervals RANGES (years low-high, months 12 low - 11 to 12 high) of the same period tables:
  v, SE v         the product of p over the range's months, Greenwood over the same months
  E               the product over the range's months of each month's expected survival, taken from the cohort
                  that supplies the month: with T(j) the sum, over that cohort's cases alive at the start of the
                  range, of their expected survival from the range's start to the end of month j, T(low)/n at the
                  range's first month and T(j)/T(j - 1) after it (Ederer I within each contributing cohort)
  R, SE R         v/E, its Greenwood SE
  Fc, Fo          the crude probabilities as above over the range's months, conditional on being alive at its start
and for statistic 10 the cumulative incidence of each cause over the range, conditional on its start.

Output lines (tab-separated, doubles with repr): month SEX MONTH N d l w n p P e E r R seP seR Fc Fo, then
cod SEX MONTH N dc do l w n p P Fc Fo, then special SEX K v seV E R seR Fc Fo and codspecial SEX K v Fc Fo.
"""

import math
import sys

import make_survival_reference as survival

RANGES = ((1, 5), (2, 3), (5, 5))

COD_SESSION = dict(name="period-cause-of-death", statistic=10, intervals=60, months=1, heterogeneity=0, std=0xC0,
                   general=0, special="", user="Year of Diagnosis~216-220", lost="2021/12", p41=0, p42=0, p60=0,
                   rows="Sex/Year", listing=0)
SESSION = dict(name="period-relative", statistic=5, intervals=60, months=1, heterogeneity=0, std=0xC0, general=0,
               special="", user="Year of Diagnosis~216-220", lost="2021/12", p41=0, p42=0, p60=0, rows="Sex/Year",
               listing=0)


def cohort_table(cases):
    """Per month (0-based) of one cohort: N, d, l, w, the sum of expected survival over the cases at risk, and the
    sum of cumulative expected survival over all cases."""
    months = SESSION["intervals"]
    table = []
    alive = len(cases)
    for k in range(months):
        counts = [0, 0, 0, 0, 0]
        at_risk_expected = 0.0
        all_expected = 0.0
        for stop, code, expected in cases:
            cumulative = math.prod(expected[:k + 1])
            all_expected += cumulative
            if stop >= k + 1 and expected:
                at_risk_expected += expected[k]
            if stop == k + 1 and 1 <= code <= 4:
                counts[code] += 1
        died, lost, withdrawn = counts[1] + counts[2], counts[3], counts[4]
        table.append((alive, died, lost, withdrawn, at_risk_expected, all_expected, counts[1], counts[2]))
        alive -= died + lost + withdrawn
    return table


def period_tables(folder, ranges=(), session=SESSION):
    """Per sex (0 male, 1 female): the sizes of the contributing cohorts (most recent first), the period table's
    months, each [N, d, l, w, n, p, P, e, E, r, R, seP, seR, Fc, Fo], and the special rows of the ranges (years).
    session: SESSION, or one that differs from it only in its selections."""
    db = survival.Database(folder)
    cases = {}

    def on_case(cell, stop, code, complete, expected):
        cases.setdefault(cell, []).append((stop, code, expected))

    survival.run(db, session, None, on_case)
    years = survival.PERIOD_YEARS
    result = []
    for sex in range(2):
        tables = [cohort_table(cases.get(sex * years + y, [])) for y in range(years)]
        sizes = [len(cases.get(sex * years + y, [])) for y in range(years)]
        months = []
        P = 1.0
        E = 1.0
        G = 0.0
        cause = 0.0
        kept = 0.0
        for month in range(12 * years):
            year = month // 12
            table, size = tables[year], sizes[year]
            N, d, l, w, at_risk, everybody, _, _ = table[month]
            if N == 0:
                break
            n = N - (l + w) * 0.5
            p = 1 - d / n
            survived = P
            P *= p
            G += d / ((n - d) * n) if (n - d) * n != 0 else 0.0
            e = at_risk / N
            before = 1.0 if month == 0 else table[month - 1][5] / size
            previous_E = E
            E = E * (everybody / size) / before if month > 0 else everybody / size
            month_expected = E / previous_E if month > 0 else E
            cause += survived * (1 - (1 - month_expected) / 2) * (1 - p / month_expected)
            kept = max(kept, cause)
            months.append([N, d, l, w, n, p, P, e, E, p / e, P / E, math.sqrt(G) * P, math.sqrt(G) * P / E, kept,
                           1 - P - kept])
        special = [range_row(months, cases, sex, low, high) for low, high in ranges]
        result.append((sizes, months, special))
    return result


def range_row(months, cases, sex, low_year, high_year):
    """The special row of years low_year to high_year of a period table: [v, seV, E, R, seR, Fc, Fo]."""
    low, high = 12 * low_year - 11, 12 * high_year
    years = survival.PERIOD_YEARS
    v = 1.0
    G = 0.0
    E = 1.0
    cause = 0.0
    kept = 0.0
    for j in range(low, high + 1):
        N, d, l, w, n, p = months[j - 1][:6]
        entering = [expected for stop, _, expected in cases.get(sex * years + (j - 1) // 12, []) if stop >= low]
        T = sum(math.prod(expected[low - 1:j]) for expected in entering)
        before = sum(math.prod(expected[low - 1:j - 1]) for expected in entering)
        factor = T / len(entering) if j == low else T / before
        survived = v
        v *= p
        G += d / ((n - d) * n) if (n - d) * n != 0 else 0.0
        E *= factor
        cause += survived * (1 - (1 - factor) / 2) * (1 - p / factor)
        kept = max(kept, cause)
    return [v, math.sqrt(G) * v, E, v / E, math.sqrt(G) * v / E, kept, 1 - v - kept]


def cause_of_death_tables(folder):
    """Statistic 10: per sex the period table's months, each [N, dc, do, l, w, n, p, P, Fc, Fo] with the life-table
    cumulative incidence of each cause, F = sum of P(before) x deaths of the cause / n."""
    db = survival.Database(folder)
    cases = {}

    def on_case(cell, stop, code, complete, expected):
        cases.setdefault(cell, []).append((stop, code, expected))

    survival.run(db, COD_SESSION, None, on_case)
    years = survival.PERIOD_YEARS
    result = []
    for sex in range(2):
        tables = [cohort_table(cases.get(sex * years + y, [])) for y in range(years)]
        months = []
        P = 1.0
        cause = 0.0
        other = 0.0
        for month in range(12 * years):
            N, d, l, w, _, _, dc, do = tables[month // 12][month]
            if N == 0:
                break
            n = N - (l + w) * 0.5
            cause += P * dc / n
            other += P * do / n
            P *= 1 - d / n
            months.append([N, dc, do, l, w, n, 1 - d / n, P, cause, other])
        special = []
        for low_year, high_year in RANGES:
            v, cause, other = 1.0, 0.0, 0.0
            for N, dc, do, l, w, n, p, _, _, _ in months[12 * low_year - 12:12 * high_year]:
                cause += v * dc / n
                other += v * do / n
                v *= p
            special.append([v, cause, other])
        result.append((months, special))
    return result


def main(arguments):
    def write(kind, sex, index, values):
        sys.stdout.write(f"{kind}\t{sex}\t{index}\t" + "\t".join(repr(float(v)) for v in values) + "\n")

    relative = period_tables(arguments[0], RANGES)
    causes = cause_of_death_tables(arguments[0])
    for sex, (_, months, _) in enumerate(relative):
        for month, values in enumerate(months):
            write("month", sex, month, values)
    for sex, (months, _) in enumerate(causes):
        for month, values in enumerate(months):
            write("cod", sex, month, values)
    for sex, (_, _, special) in enumerate(relative):
        for k, values in enumerate(special, 1):
            write("special", sex, k, values)
    for sex, (_, special) in enumerate(causes):
        for k, values in enumerate(special, 1):
            write("codspecial", sex, k, values)


if __name__ == "__main__":
    main(sys.argv[1:])
