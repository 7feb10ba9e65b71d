#!/usr/bin/env python3
"""Writes prevalence_reference.txt: the two record passes of limited-duration prevalence sessions, recomputed from a
generated database's CSV copies with the standard library only.

    make_prevalence_reference.py DATABASE > prevalence_reference.txt
    make_prevalence_reference.py DATABASE --km-cases > cases.tsv

The second form writes, for the first-malignant session's survival cohorts, one line per case (year code, the month
of follow-up m from 0 in which the case died or was last seen, 1 died / 0 censored; a case followed past the last
month is censored at it), which make_prevalence_km_reference.R gives to R's survfit.

DATABASE is a folder written by `make-database --out DATABASE --cases 3000 --seed 34 --csv` (the test makes the same
database). The rules are the prevalence calculation's own, written again from their description: the cases
diagnosed in the duration window before the prevalence date (and the first-malignant selection, or every tumour
with a person counted once per cohort and cell); dates as month counts (12 x year since 1800 + month, month 13
included), an unknown last contact or one before diagnosis taken as the diagnosis month; the monthly Kaplan-Meier
life table of each survival cohort with its averaged empty months; each case known alive, lost or dead at the
prevalence date, and each lost case's probability of being alive, the product of its cohort's monthly survival from
the month of last contact to the month before the prevalence date (the Observed method), or the product over the same months of the case's own monthly expected
survival (expected_rates.csv: the annual survival by year, age, sex and race in millionths, to the power 1/12, the
year and age advancing with the month from diagnosis, capped at the table's last year and age) times the cohort's
monthly relative survival, the cohort's survival over its mean expected survival among the cases followed into the
start year of the case's last contact (a factor outside [0, 1] taken as 1: the Profile method, whose session has
the database's additional survival selection: the cohorts leave out the cases of unknown age and average every empty
month); the populations of
the prevalence year by sex, at the geographic level of the whole population (level 0: each person counted once, not
again in the registry and county records).

Sessions: prevalence January 2021, duration 10 years (120 monthly intervals), rows by sex (1, 2), survival cohorts by
year of diagnosis (one cohort per year code 211 to 220).

Output lines (tab-separated):
  session NAME multiple=N profile=M  parameter 20 of the session, the Profile method (1) or Observed (0)
  cell NAME SEX alive lost dead lostsurvival
  population NAME SEX count
  years FIRST SECOND SEX count       the populations of two years summed (a prevalence month whose populations are
                                     the average of two years)
  cohort NAME YEARCODE MONTH atrisk withdrawn died survival
Doubles are written with repr (17 significant digits).
"""

import csv
import os
import sys

PREV_YEAR, PREV_MONTH, DURATION = 2021 - 1800, 1, 10
INTERVALS = 12 * DURATION
ALIVE = 1
COHORT_YEARS = list(range(PREV_YEAR - DURATION, PREV_YEAR))
SESSIONS = [("observed-first-malignant", 0, False), ("observed-all-tumours", 1, False),
            ("profile-first-malignant", 0, True)]
MISSING = -1e30
UNKNOWN_AGE = 253


def reduced(year):
    return year - 1800 if year > 1800 else year


def in_window(case):
    year, month = case["Year of Diagnosis"], case["Month of Diagnosis"]
    first = PREV_YEAR - DURATION
    before = year < PREV_YEAR or (year == PREV_YEAR and month < PREV_MONTH)
    after = year > first or (year == first and month >= PREV_MONTH)
    return before and after


def months_of(case):
    """Diagnosis and last-contact month counts, and the last-contact year and month the status is read from."""
    dy, dm = reduced(case["Year of Diagnosis"]), case["Month of Diagnosis"]
    ly, lm = reduced(case["Year of Last Contact"]), case["Month of Last Contact"]
    d, l = 12 * dy + dm, 12 * ly + lm
    if ly > 250 or l < d:
        ly, lm, l = dy, dm, d
    return d, l, ly, lm


def cohort_of(case):
    year = case["Year of Diagnosis"]
    return COHORT_YEARS.index(year) if year in COHORT_YEARS else -1


def life_tables(cases, prevalence, survival_selection=False):
    cells = [[[0, 0, 0, 0.0] for _ in range(INTERVALS)] for _ in COHORT_YEARS]
    max_months = [0] * len(COHORT_YEARS)
    for case in cases:
        k = cohort_of(case)
        d, l, _, _ = months_of(case)
        cells[k][0][0] += 1
        withdrawn = l > prevalence or case["Vital Status"] == ALIVE
        m = min(l, prevalence) - d
        if m < INTERVALS:
            cells[k][m][1 if withdrawn else 2] += 1
        max_months[k] = max(max_months[k], prevalence - d)
    for k, table in enumerate(cells):
        averaging, average = False, None
        for s, cell in enumerate(table):
            if s > 0:
                before = table[s - 1]
                cell[0] = -1 if before[0] < 0 else before[0] - before[1] - before[2]
            if cell[0] > 0:
                cell[3] = (cell[0] - cell[2]) / cell[0]
            elif s == 0:
                cell[3] = 1.0
            elif (INTERVALS if survival_selection else max_months[k]) < s:
                cell[0] = -1
            else:
                averaging = averaging or table[s - 1][1] > 0 or survival_selection
                if averaging:
                    if average is None:
                        t = min(s, 12)
                        average = sum(table[j][3] for j in range(s - t, s)) / t
                    cell[3] = average
    return cells


def read_rates(folder):
    """Monthly expected survival by (year code, age, sex, race)."""
    rates = {}
    with open(os.path.join(folder, "expected_rates.csv"), newline="") as handle:
        for row in csv.DictReader(handle):
            key = (int(row["Expected Rate Year"]), int(row["Age at Diagnosis"]), int(row["Sex"]), int(row["Race"]))
            value = int(row["Expected Survival"]) * 1e-6
            rates[key] = value ** (1.0 / 12.0) if value != 0 else value
    keys = list(rates)
    rates["bounds"] = (min(key[0] for key in keys), max(key[0] for key in keys), max(key[1] for key in keys))
    return rates


def monthly_rate(rates, case, i):
    """The case's expected survival in month i after diagnosis."""
    first_year, last_year, top_age = rates["bounds"]
    age = min(case["Age at Diagnosis"] * 12 + i, 12 * top_age) // 12
    month = min(case["Year of Diagnosis"] * 12 + case["Month of Diagnosis"] - 1 + i, 3060)
    year = min(max(min(month // 12, 255), first_year), last_year)
    return rates[(year, age, case["Sex"], case["Race"])]


def expected_tables(cases, cells, prevalence, rates):
    """Per cohort and start year y, the cohort's interval expected survival of month 12y + j among the cases followed
    into year y: summed cumulative expected survival over the cases, its mean over those at risk at 12y, and the
    ratio of consecutive means."""
    sums = [[[0.0] * (INTERVALS - 12 * y) for y in range(DURATION)] for _ in COHORT_YEARS]
    for case in cases:
        k = cohort_of(case)
        d, l, _, _ = months_of(case)
        last_year = min(DURATION - 1, (min(l, prevalence) - d) // 12)
        work = [1.0] * DURATION
        for i in range(INTERVALS):
            r = monthly_rate(rates, case, i)
            for y in range(0, last_year + 1):
                if 12 * y > i:
                    break
                work[y] *= r
                sums[k][y][i - 12 * y] += work[y]
    tables = [[[MISSING] * (INTERVALS - 12 * y) for y in range(DURATION)] for _ in COHORT_YEARS]
    for k in range(len(COHORT_YEARS)):
        at_start = cells[k][0][0]
        before = [0.0] * DURATION
        for s in range(INTERVALS):
            for y in range(DURATION):
                if 12 * y > s:
                    break
                followed = cells[k][12 * y][0]
                if at_start < 1 or followed < 1:
                    continue
                mean = sums[k][y][s - 12 * y] / followed
                tables[k][y][s - 12 * y] = mean if s == 12 * y else (mean / before[y] if before[y] > 0 else 0.0)
                before[y] = mean
    return tables


def profile_factor(survival, expected, rate):
    if expected == 0:
        return 1.0
    factor = survival / expected * rate
    return factor if 0.0 <= factor <= 1.0 else 1.0


def run(files, populations, rates, name, multiple, profile, out):
    prevalence = 12 * PREV_YEAR + PREV_MONTH
    all_tumours = multiple == 1
    selected = []
    for cases in files:
        chosen = [case for case in cases if in_window(case) and (all_tumours or case["First Malignant Primary"] == 1)]
        selected.append(chosen)

    def counted(cases, key):
        """The cases a person counts with: every case, or with every tumour the first of a person per key."""
        previous, seen = None, set()
        for case in cases:
            if all_tumours:
                if case["Patient ID"] != previous:
                    seen = set()
                previous = case["Patient ID"]
                if key(case) in seen:
                    continue
                seen.add(key(case))
            yield case

    # With expected rates the database adds a survival selection: the cases of unknown age (code 253) leave the
    # survival cohorts (not the prevalence counts), and every empty month of a cohort takes the averaged survival.
    survival_cases = [case for cases in selected
                      for case in counted([c for c in cases if cohort_of(c) >= 0 and
                                           not (profile and c["Age at Diagnosis"] == UNKNOWN_AGE)], cohort_of)]
    cells = life_tables(survival_cases, prevalence, profile)
    expected = expected_tables(survival_cases, cells, prevalence, rates) if profile else None
    totals = {sex: [0, 0, 0, 0.0] for sex in (1, 2)}
    for cases in selected:
        for case in counted([c for c in cases if c["Sex"] in totals], lambda c: c["Sex"]):
            d, l, ly, lm = months_of(case)
            cell = totals[case["Sex"]]
            if ly > PREV_YEAR or (ly == PREV_YEAR and lm >= PREV_MONTH):
                cell[0] += 1
            elif case["Vital Status"] == ALIVE:
                cell[1] += 1
                survival = 1.0
                k = cohort_of(case)
                table = cells[k]
                start = (l - d) // 12
                for i in range(l - d, prevalence - d):
                    if profile:
                        survival *= profile_factor(table[i][3], expected[k][start][i - 12 * start],
                                                   monthly_rate(rates, case, i))
                    else:
                        survival *= table[i][3]
                cell[3] += survival
            else:
                cell[2] += 1
    out.write(f"session\t{name}\tmultiple={multiple}\tprofile={1 if profile else 0}\n")
    for sex, (alive, lost, dead, survival) in totals.items():
        out.write(f"cell\t{name}\t{sex}\t{alive}\t{lost}\t{dead}\t{survival!r}\n")
    for sex in (1, 2):
        count = sum(row["Count"] for row in populations
                    if row["Year of Diagnosis"] == PREV_YEAR and row["Geographic Level"] == 0 and row["Sex"] == sex)
        out.write(f"population\t{name}\t{sex}\t{count}\n")
    for k, table in enumerate(cells):
        for s, (at_risk, withdrawn, died, survival) in enumerate(table):
            out.write(f"cohort\t{name}\t{COHORT_YEARS[k]}\t{s}\t{at_risk}\t{withdrawn}\t{died}\t{survival!r}\n")


def km_cases(files, out):
    """The first-malignant survival cases as survfit reads them."""
    prevalence = 12 * PREV_YEAR + PREV_MONTH
    out.write("cohort\tmonth\tdied\n")
    for cases in files:
        for case in cases:
            if not in_window(case) or case["First Malignant Primary"] != 1 or cohort_of(case) < 0:
                continue
            d, l, _, _ = months_of(case)
            died = l <= prevalence and case["Vital Status"] != ALIVE
            m = min(l, prevalence) - d
            if m >= INTERVALS:
                m, died = INTERVALS, False
            out.write(f"{case['Year of Diagnosis']}\t{m}\t{1 if died else 0}\n")


def main():
    folder = sys.argv[1]
    files = []
    for name in ("cases1.csv", "cases2.csv"):
        with open(os.path.join(folder, name), newline="") as handle:
            rows = csv.reader(handle)
            names = next(rows)
            files.append([dict(zip(names, map(int, row))) for row in rows])
    with open(os.path.join(folder, "populations.csv"), newline="") as handle:
        populations = [{key: int(value) for key, value in row.items()} for row in csv.DictReader(handle)]
    if sys.argv[2:] == ["--km-cases"]:
        km_cases(files, sys.stdout)
        return
    rates = read_rates(folder)
    for name, multiple, profile in SESSIONS:
        run(files, populations, rates, name, multiple, profile, sys.stdout)
    for first in (2019 - 1800, 2020 - 1800):
        for sex in (1, 2):
            count = sum(row["Count"] for row in populations if row["Year of Diagnosis"] in (first, first + 1)
                        and row["Geographic Level"] == 0 and row["Sex"] == sex)
            sys.stdout.write(f"years\t{first}\t{first + 1}\t{sex}\t{count}\n")


if __name__ == "__main__":
    main()
