#!/usr/bin/env python3
"""Reference cut points and person-years of MP-SIR follow-up, computed from calendar dates alone.

Usage: make_person_time.py > tests/fixtures/sir/person_time.txt

Each person's follow-up runs from the start date (moved to exposure + latency exclusion months when earlier) to the
exit date. It is cut at every date where a group changes: exposure + (high + 1) months for each latency group,
31 December of each attained-year group's last year, the birthday of each attained-age group's high + 1. A segment
(s, e] takes its latency and attained age as of s and its calendar year as of e; 365.2425 days a year. When the
exit date is itself such a cut, one more zero-length segment at the exit carries the groups that begin there; its
attained age is the age in whole years at the exit x 12, a month value inside the group that begins there.

Output: "P exposure start exit birth latency" (dates YYYYMMDD, start before the latency move), then per segment
"S start-day end-day latency-value age-value year-value person-years", then "T total-person-years", day numbers
counting 1 January of year 1 as 1 (date.toordinal()).
"""
import random
from datetime import date, timedelta

LATENCY = [(0, 11), (12, 59), (60, 119), (120, 1199)]
AGES = [(lo, lo + 4) for lo in range(0, 95, 5)]  # 0-4 ... 90-94
YEARS = [(y, y) for y in range(1950, 2031)]
DAYS_PER_YEAR = 365.2425


def add_months(d, months):
    m = d.year * 12 + d.month - 1 + months
    year, month = divmod(m, 12)
    month += 1
    last = (date(year + (month == 12), month % 12 + 1, 1) - timedelta(days=1)).day
    return date(year, month, min(d.day, last))


def add_years(d, years):
    try:
        return d.replace(year=d.year + years)
    except ValueError:  # 29 February: the birthday of a common year is 1 March
        return date(d.year + years, 3, 1)


def completed_age(birth, d):
    age = d.year - birth.year
    if add_years(birth, age) > d:
        age -= 1
    return age


def values(exposure, birth, s, e):
    lat = next(lo for lo, hi in LATENCY if add_months(exposure, lo) <= s < add_months(exposure, hi + 1))
    age = completed_age(birth, s)
    age_high = next(hi for lo, hi in AGES if lo <= age <= hi)
    year = next(hi for lo, hi in YEARS if lo <= e.year <= hi)
    return lat, age_high * 12, (year - 1800) * 12


def person(exposure, start, exit_, birth, latency):
    out = ["P %s %s %s %s %d" % (exposure.strftime("%Y%m%d"), start.strftime("%Y%m%d"), exit_.strftime("%Y%m%d"),
                                  birth.strftime("%Y%m%d"), latency)]
    start = max(start, add_months(exposure, latency))
    lat_cuts = {add_months(exposure, hi + 1) for lo, hi in LATENCY}
    year_cuts = {date(hi, 12, 31) for lo, hi in YEARS}
    age_cuts = {add_years(birth, hi + 1) for lo, hi in AGES}
    cuts = sorted(c for c in lat_cuts | year_cuts | age_cuts if start < c < exit_)
    points = [start] + cuts + [exit_]
    total = 0.0
    last = None
    for s, e in zip(points, points[1:]):
        py = (e - s).days / DAYS_PER_YEAR
        total += py
        last = values(exposure, birth, s, e)
        out.append("S %d %d %d %d %d %r" % (s.toordinal(), e.toordinal(), *last, py))
    if exit_ in lat_cuts | year_cuts | age_cuts:
        after = list(last)
        if exit_ in lat_cuts:
            after[0] = values(exposure, birth, exit_, exit_)[0]
        if exit_ in age_cuts:
            after[1] = completed_age(birth, exit_) * 12
        if exit_ in year_cuts:
            after[2] = values(exposure, birth, exit_, exit_ + timedelta(days=1))[2]
        out.append("S %d %d %d %d %d 0.0" % (exit_.toordinal(), exit_.toordinal(), *after))
    out.append("T %r" % ((exit_ - start).days / DAYS_PER_YEAR))
    assert abs(total - (exit_ - start).days / DAYS_PER_YEAR) < 1e-9
    return out


def main():
    rng = random.Random(40)
    lines = []
    # Fixed persons: an exit on exposure + 60 months, on 31 December, on a birthday; a birth on 29 February.
    lines += person(date(1990, 3, 15), date(1990, 3, 15), date(1995, 3, 15), date(1940, 6, 10), 0)
    lines += person(date(1990, 3, 15), date(1991, 1, 1), date(1999, 12, 31), date(1936, 2, 29), 12)
    lines += person(date(1985, 7, 15), date(1985, 7, 15), date(2004, 2, 29), date(1944, 2, 29), 60)
    lines += person(date(1980, 1, 15), date(1983, 1, 1), date(2000, 5, 15), date(1930, 5, 15), 0)
    for _ in range(40):
        birth = date(rng.randint(1905, 1975), rng.randint(1, 12), rng.randint(1, 28))
        exposure = date(max(birth.year + 20, 1955) + rng.randint(0, 20), rng.randint(1, 12), 15)
        start = exposure if rng.random() < 0.6 else date(exposure.year + rng.randint(0, 6), rng.randint(1, 12), 1)
        exit_ = date(min(exposure.year + rng.randint(0, 30), birth.year + 94, 2030), rng.randint(1, 12), 15)
        latency = rng.choice([0, 0, 12, 60])
        if exit_ <= max(start, add_months(exposure, latency)):
            continue
        lines += person(exposure, start, exit_, birth, latency)
    print("\n".join(lines))


main()
