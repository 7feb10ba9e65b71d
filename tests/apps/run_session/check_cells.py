#!/usr/bin/env python3
"""Checks the cells that run-session wrote for a sample session against the generator's CSV copies of the data.

    check_cells.py DATABASE SAMPLE CELLS [LABELS]

DATABASE is the sample database folder (its cases1.csv, cases2.csv, populations.csv and stdpop_2000.csv), SAMPLE
the sample's name (frequency, crude-rates, age-adjusted-trends, case-listing, survival-listing,
survival-relative, prevalence, survival-period, mpsir), CELLS the --cells output (page, row,
column, value or ".", flag word; tab-separated) and LABELS, for a matrix, the headings of every cell (page, row,
column, the row heading's texts and the column heading's texts each joined by "|", the column heading's flags).

The statistics are computed here from the records alone (standard library only): counts and populations must agree
exactly, rates (crude and age-adjusted, per 100,000) within 1e-12 relative, percents within 1e-12 relative; a case
listing must hold every case, in the order of patient ID and record number, each with the shading bit it got when the
records were written in file order (1 for the first patient, turning at each new one); the relative survival
sample's life tables (actuarial, Ederer II) and Z values computed from the survival reference script's cases, values
within 1e-12 relative, confidence limits and Z within 1e-9; the prevalence sample's counts (known alive, lost, dead,
populations) exactly, its estimated counts and age-adjusted percents within 1e-12 relative, the lost cases' survival
from the prevalence reference script's monthly Kaplan-Meier cohorts; the period sample's summary and period life
pages those of the period reference script, within 1e-12 relative; the MP-SIR sample's observed events exactly, its
person-years and expected events within 1e-12 relative (mpsir_cells.py). Exit status 0 when everything agrees, 1 with the
first differences otherwise.
"""

import csv
import math
import os
import sys
from collections import defaultdict
from statistics import NormalDist

YEAR_BASE = 1800
SCALE = 100000.0
RATE = 0x40
COUNT = 0x200
POPULATION = 0x400
PERCENT = 0x800
SEXES = {"Male": 1, "Female": 2}
RACES = {"White": 1, "Black": 2, "Other": 3}
# The 19 age groups of the 2000 US standard population.
AGE_GROUPS = [(0, 0), (1, 4)] + [(low, low + 4) for low in range(5, 85, 5)] + [(85, 110)]
LISTED = ["Patient ID", "Record Number", "Year of Diagnosis", "Age at Diagnosis", "Sex", "Race", "Primary Site",
          "Stage"]


def read_rows(path):
    with open(path, newline="") as handle:
        rows = csv.reader(handle)
        names = next(rows)
        return [dict(zip(names, map(int, row))) for row in rows]


def read_tsv(path):
    with open(path, newline="") as handle:
        return [line.rstrip("\n").split("\t") for line in handle if line.strip()]


class Checker:
    def __init__(self):
        self.failures = []
        self.checked = 0

    def expect(self, where, actual, expected, relative=0.0):
        self.checked += 1
        if actual is None or expected is None:
            agree = actual is expected
        elif relative == 0.0:
            agree = actual == expected
        else:
            agree = abs(actual - expected) <= relative * abs(expected)
        if not agree:
            self.failures.append("%s: %r, expected %r" % (where, actual, expected))


def value(text):
    return None if text == "." else float(text)


def matrix_cells(cells_path, labels_path):
    """Each cell with its row texts, column texts and column flags."""
    labels = {tuple(line[:3]): line[3:] for line in read_tsv(labels_path)}
    for page, row, column, number, flags in read_tsv(cells_path):
        row_texts, column_texts, column_flags = labels[(page, row, column)]
        yield (row_texts.split("|"), column_texts.split("|"), int(column_flags), value(number), int(flags))


def cases(folder):
    return read_rows(os.path.join(folder, "cases1.csv")) + read_rows(os.path.join(folder, "cases2.csv"))


def all_registry_populations(folder):
    return [row for row in read_rows(os.path.join(folder, "populations.csv")) if row["Geographic Level"] == 0]


def selected(case):
    """Whether a case passes the rate dialog's standard selections: malignant behaviour, known age, male or female,
    in the limited-use database."""
    return (case["Behavior"] == 3 and case["Age at Diagnosis"] <= 110 and case["Sex"] in SEXES.values()
            and case["Limited-Use Case"] == 1)


def year_range(text):
    """The calendar years of a year row: a single year ("1992", "1992 Rate") or a grouping ("1992-1996")."""
    first, _, last = text.split(" ")[0].partition("-")
    return int(first), int(last or first)


def check_frequency(folder, cells, check):
    # Every case, by year (each year, then the year groupings) and sex, with row percents.
    counts = defaultdict(int)
    for case in cases(folder):
        counts[(case["Year of Diagnosis"] + YEAR_BASE, case["Sex"])] += 1
    for rows, columns, column_flags, number, _ in cells:
        if not rows[-1][:4].isdigit() or columns[0] not in SEXES:
            continue
        first, last = year_range(rows[-1])
        sex = SEXES[columns[0]]
        count = sum(counts[(year, sex)] for year in range(first, last + 1))
        total = sum(counts[(year, other)] for year in range(first, last + 1) for other in SEXES.values())
        if column_flags & COUNT:
            check.expect("count %s %d" % (rows[-1], sex), number, float(count))
        elif column_flags & PERCENT:
            check.expect("row percent %s %d" % (rows[-1], sex), number, 100.0 * count / total, 1e-12)


def check_crude_rates(folder, cells, check):
    counts = defaultdict(int)
    for case in cases(folder):
        if selected(case):
            counts[(case["Sex"], case["Race"])] += 1
    populations = defaultdict(int)
    for row in all_registry_populations(folder):
        populations[(row["Sex"], row["Race"])] += row["Count"]
    for rows, _, column_flags, number, _ in cells:
        if len(rows) < 2 or rows[0] not in SEXES or rows[1] not in RACES:
            continue
        key = (SEXES[rows[0]], RACES[rows[1]])
        if column_flags & COUNT:
            check.expect("count %s" % (key,), number, float(counts[key]))
        elif column_flags & POPULATION:
            check.expect("population %s" % (key,), number, float(populations[key]))
        elif column_flags & RATE:
            check.expect("rate %s" % (key,), number, SCALE * counts[key] / populations[key], 1e-12)


def age_group(age):
    for index, (low, high) in enumerate(AGE_GROUPS):
        if low <= age <= high:
            return index
    return None


def check_age_adjusted(folder, cells, check):
    # The rates of the years (rows "1992 Rate" and on; the trend rows are not checked).
    counts = defaultdict(int)
    for case in cases(folder):
        if selected(case):
            counts[(case["Year of Diagnosis"] + YEAR_BASE, case["Sex"], age_group(case["Age at Diagnosis"]))] += 1
    populations = defaultdict(int)
    for row in all_registry_populations(folder):
        populations[(row["Year of Diagnosis"] + YEAR_BASE, row["Sex"], age_group(row["Age at Diagnosis"]))] += \
            row["Count"]
    standard = [0] * len(AGE_GROUPS)
    for row in read_rows(os.path.join(folder, "stdpop_2000.csv")):
        if row["Year"] == 2000:
            standard[age_group(row["Age at Diagnosis"])] += row["Count"]
    weights = [count / sum(standard) for count in standard]
    for rows, columns, column_flags, number, _ in cells:
        if not rows[-1].endswith(" Rate") or columns[0] not in SEXES:
            continue
        year, sex = year_range(rows[-1])[0], SEXES[columns[0]]
        groups = range(len(AGE_GROUPS))
        key = (year, sex)
        if column_flags & COUNT:
            check.expect("count %s" % (key,), number, float(sum(counts[(year, sex, g)] for g in groups)))
        elif column_flags & POPULATION:
            check.expect("population %s" % (key,), number, float(sum(populations[(year, sex, g)] for g in groups)))
        elif column_flags & RATE:
            rate = SCALE * sum(weights[g] * counts[(year, sex, g)] / populations[(year, sex, g)] for g in groups)
            check.expect("age-adjusted rate %s" % (key,), number, rate, 1e-12)


def check_case_listing(folder, cells_path, check):
    # The shading bit turns at each new person (the first gets 1) while the records are written in file order (the
    # first case file, then the second); the sort by patient and record number carries the bits along unchanged.
    in_file_order = cases(folder)
    shaded, previous = False, None
    for case in in_file_order:
        if case["Patient ID"] != previous:
            shaded = not shaded
            previous = case["Patient ID"]
        case["shaded"] = int(shaded)
    listed = sorted(in_file_order, key=lambda case: (case["Patient ID"], case["Record Number"]))
    records = defaultdict(dict)
    shading = {}
    for _, row, column, number, flags in read_tsv(cells_path):
        records[int(row)][int(column)] = value(number)
        shading[int(row)] = int(flags)
    check.expect("records", len(records), len(listed))
    for row, case in enumerate(listed):
        for column, name in enumerate(LISTED):
            check.expect("record %d %s" % (row, name), records.get(row, {}).get(column), float(case[name]))
        check.expect("shading of record %d" % row, shading.get(row), case["shaded"])


# The survival listing sample: relative survival, 10 annual intervals to the cut-off (also the lost-to-follow-up
# date), cases outside the expected-rate table excluded, rows by sex; its listed variables in order.
SURVIVAL_LISTING = dict(name="survival-listing", statistic=5, intervals=10, months=12, heterogeneity=0, std=0x160,
                        general=0, special="", user="", lost="2021/12", p41=0, p42=0, p60=0, rows="Sex", listing=1)
SURVIVAL_LISTED = ["Sex", "Age at Diagnosis", "Race", "Vital Status", "Month of Diagnosis", "Year of Diagnosis",
                   "Month of Last Contact", "Year of Last Contact"]


def check_survival_listing(folder, cells_path, check):
    # The records are recomputed by the survival reference script's rules (tests/engine/survival); the table holds
    # the expected survival with four decimals. Records of one sex may come in any order: both sides are sorted.
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "engine", "survival"))
    import make_survival_reference as reference
    listing = reference.run(reference.Database(folder), SURVIVAL_LISTING, None)
    expected = sorted(tuple(float(case[name]) for name in SURVIVAL_LISTED) + (float(code), float(age), float(stop),
                                                                              cumulative, final)
                      for case, code, age, stop, cumulative, final in listing)
    records = defaultdict(dict)
    for _, row, column, number, _ in read_tsv(cells_path):
        records[int(row)][int(column)] = value(number)
    actual = sorted(tuple(records[row].get(column) for column in range(13)) for row in records)
    check.expect("records", len(actual), len(expected))
    sexes = [records[row][0] for row in sorted(records)]
    check.expect("rows sorted by sex", sexes == sorted(sexes), True)
    for index, (got, wanted) in enumerate(zip(actual, expected)):
        for column in range(11):
            check.expect("record %d column %d" % (index, column), got[column], wanted[column])
        for column in (11, 12):
            check.expect("record %d column %d" % (index, column), got[column], wanted[column], 0.0000501 / wanted[column]
                         if wanted[column] else 0.0)


# The relative survival sample: statistic 5 (Ederer II, actuarial) by stage (every stage of the database) and sex,
# 10 annual intervals to the cut-off (also the lost-to-follow-up date), cases outside the expected-rate table
# excluded, the special interval 1-5 and the Z test at interval 5 between the sexes of each stage.
SURVIVAL_RELATIVE = dict(name="survival-relative", statistic=5, intervals=10, months=12, heterogeneity=0, std=0x160,
                         general=0, special="1-5", user="", lost="2021/12", p41=0, p42=0, p60=0, rows="Stages/Sex",
                         listing=0)


def loglog_limits(p, se, z, strict):
    """The log(-log) confidence limits of p, or None when they cannot be formed."""
    if p <= 0 or p == 1 or (strict and p >= 1):
        return None
    t = abs(se / (p * math.log(p)))
    return p ** math.exp(z * t), p ** math.exp(-z * t)


def life_table(cases, intervals):
    """The actuarial life table of one cohort's cases (stop interval, outcome, expected survival per interval), with
    Ederer II expected survival: per interval (N, d, l, w, n, p, P, g, G, e, E)."""
    table = []
    alive, cumulative, greenwood = len(cases), 1.0, 0.0
    for k in range(1, intervals + 1):
        d = sum(1 for stop, code, _ in cases if stop == k and code == 1)
        lost = sum(1 for stop, code, _ in cases if stop == k and code == 3)
        withdrawn = sum(1 for stop, code, _ in cases if stop == k and code == 4)
        n = alive - (lost + withdrawn) / 2.0
        p = 1.0 if n == 0 else 1 - d / n
        cumulative *= p
        g = 0.0 if (n - d) * n == 0 else d / ((n - d) * n)
        greenwood += g
        at_risk = [rates[k - 1] for stop, _, rates in cases if stop >= k]
        e = sum(at_risk) / len(at_risk)
        expected_cum = sum(math.prod(rates[:k]) for _, _, rates in cases) / len(cases)
        table.append((alive, d, lost, withdrawn, n, p, cumulative, g, greenwood, e, expected_cum))
        alive -= d + lost + withdrawn
    return table


def z_value(one, two, interval):
    """The Z statistic of two cohorts' tables over intervals 1 to interval: per interval the common relative ratio
    that maximises the binomial likelihood (its score's root by bisection), then the weighted sum of expected minus
    observed deaths of the second over its variance."""
    u = v = 0.0
    for k in range(interval):
        n1, d1, q1 = one[k][4], one[k][1], one[k][9]
        n2, d2, q2 = two[k][4], two[k][1], two[k][9]

        def score(r):
            return -d1 * q1 / (1 - r * q1) + (n1 - d1) / r - d2 * q2 / (1 - r * q2) + (n2 - d2) / r

        low, high = 1e-9, (1 - 1e-12) / max(q1, q2)
        for _ in range(200):
            middle = (low + high) / 2
            low, high = (middle, high) if score(middle) > 0 else (low, middle)
        r = min((low + high) / 2, 1.0)
        u += (1 - r) / (1 - r * q2) * ((1 - r * q2) * n2 - d2)
        v += n1 * n2 * q1 * q2 * r * (1 - r) ** 2 / (n1 * q1 * (1 - r * q2) + n2 * q2 * (1 - r * q1))
    return u / math.sqrt(abs(v))


def check_survival_relative(folder, cells_path, check):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "engine", "survival"))
    import make_survival_reference as reference
    cohorts = defaultdict(list)
    reference.run(reference.Database(folder), SURVIVAL_RELATIVE, None,
                  lambda cell, stop, code, complete, rates: cohorts[cell].append((stop, code, rates)))
    z = NormalDist().inv_cdf(0.975)
    # Life pages by stage (every stage of the database) and sex, then the Z test pages of the stages.
    pages = 2 * len(reference.STAGES)
    tables = {cell: life_table(cohorts[cell], 10) for cell in range(pages)}
    cells = {(int(page), int(row), int(column)): value(number)
             for page, row, column, number, _ in read_tsv(cells_path)}
    for cell, table in tables.items():
        for k, (alive, d, lost, withdrawn, n, p, cumulative, g, greenwood, e, expected) in enumerate(table):
            where = "page %d interval %d" % (cell, k + 1)
            relative = cumulative / expected
            se_relative = math.sqrt(greenwood) * relative
            expected_cells = {0: alive, 1: d, 2: lost, 3: withdrawn, 4: n, 5: p, 6: cumulative, 7: e, 8: expected,
                              9: p / e, 10: relative, 11: math.sqrt(g) * p, 12: math.sqrt(greenwood) * cumulative,
                              17: math.sqrt(g) * p / e, 18: se_relative}
            for column, wanted in expected_cells.items():
                check.expect("%s column %d" % (where, column), cells.get((cell, k, column)), float(wanted), 1e-12)
            limits = loglog_limits(relative, se_relative, z, True)
            for column, wanted in zip((21, 22), limits or (None, None)):
                check.expect("%s column %d" % (where, column), cells.get((cell, k, column)), wanted, 1e-9)
        # The special interval 1-5: from diagnosis to the end of interval 5 (Ederer I expected survival).
        observed = math.prod(row[5] for row in table[:5])
        greenwood = sum(row[7] for row in table[:5])
        expected = sum(math.prod(rates[:5]) for _, _, rates in cohorts[cell]) / len(cohorts[cell])
        special = {0: len(cohorts[cell]), 6: observed, 8: expected, 10: observed / expected,
                   12: math.sqrt(greenwood) * observed, 18: math.sqrt(greenwood) * observed / expected}
        for column, wanted in special.items():
            check.expect("page %d special column %d" % (cell, column), cells.get((cell, 11, column)), float(wanted),
                         1e-12)
    for stage in range(len(reference.STAGES)):
        check.expect("Z page %d" % stage, cells.get((pages + stage, 0, 1)),
                     z_value(tables[2 * stage], tables[2 * stage + 1], 5), 1e-9)


def prevalence_age(case, prev_year, prev_month):
    """The age at the prevalence date: from the birth date, or from the age at diagnosis when the birth date comes
    after diagnosis or the two disagree by more than a year."""
    by = case["Year of Birth"] - YEAR_BASE if case["Year of Birth"] > YEAR_BASE else case["Year of Birth"]
    dy = case["Year of Diagnosis"] - YEAR_BASE if case["Year of Diagnosis"] > YEAR_BASE else case["Year of Diagnosis"]
    bm = case["Month of Birth"]
    if not 1 <= bm <= 12:
        bm = (case["Month of Diagnosis"] + 1) // 2 if dy == by else 6
    prevalence, birth = 12 * prev_year + prev_month, 12 * by + bm
    from_birth = int((prevalence - birth - 1) / 12)
    from_diagnosis = max(0, prev_year - dy + case["Age at Diagnosis"] - (1 if prev_month == 1 else 0))
    if birth > 12 * dy + case["Month of Diagnosis"] or abs(from_birth - from_diagnosis) > 1:
        return from_diagnosis
    return from_birth


def check_prevalence(folder, cells, check):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "engine", "prevalence"))
    import make_prevalence_reference as reference
    prev_year, prev_month = reference.PREV_YEAR, reference.PREV_MONTH
    prevalence = 12 * prev_year + prev_month
    # First malignant primaries of known age, death certificates and autopsies excluded, in the duration window.
    selected = [case for case in cases(folder)
                if reference.in_window(case) and case["First Malignant Primary"] == 1
                and 1 <= case["Reporting Source"] <= 5 and 0 <= case["Age at Diagnosis"] <= 110]
    tables = reference.life_tables(selected, prevalence)
    tallies = defaultdict(lambda: [0, 0, 0, 0.0])
    for case in selected:
        d, l, ly, lm = reference.months_of(case)
        group = age_group(min(prevalence_age(case, prev_year, prev_month), 85))
        tally = tallies[(case["Sex"], group)]
        if ly > prev_year or (ly == prev_year and lm >= prev_month):
            tally[0] += 1
        elif case["Vital Status"] == reference.ALIVE:
            tally[1] += 1
            table = tables[reference.cohort_of(case)]
            tally[3] += math.prod(table[i][3] for i in range(l - d, prevalence - d))
        else:
            tally[2] += 1
    populations = defaultdict(int)
    for row in all_registry_populations(folder):
        if row["Year of Diagnosis"] == prev_year:
            populations[(row["Sex"], age_group(row["Age at Diagnosis"]))] += row["Count"]
    standard = [0] * len(AGE_GROUPS)
    for row in read_rows(os.path.join(folder, "stdpop_2000.csv")):
        if row["Year"] == 2000:
            standard[age_group(row["Age at Diagnosis"])] += row["Count"]
    groups = range(len(AGE_GROUPS))
    for rows, columns, _, number, _ in cells:
        if rows[0] not in SEXES:
            continue
        sex = SEXES[rows[0]]
        statistic = columns[-1]
        sums = [sum(tallies[(sex, g)][i] for g in groups) for i in range(4)]
        where = "%s %s" % (rows[0], statistic.replace("~", " "))
        if statistic == "Estimated~Prevalence~Percent":
            percent = 100 * sum((tallies[(sex, g)][0] + tallies[(sex, g)][3]) * standard[g] / sum(standard) /
                                populations[(sex, g)] for g in groups)
            check.expect(where, number, percent, 1e-12)
        elif statistic == "Estimated~Prevalence~Count":
            check.expect(where, number, sums[0] + sums[3], 1e-12)
        elif statistic == "Population~at Prevalence~Date":
            check.expect(where, number, float(sum(populations[(sex, g)] for g in groups)))
        elif statistic in ("Known~Alive", "Lost", "Dead Prior~to Prevalence~Date", "Lost~Estimated~Alive"):
            index = {"Known~Alive": 0, "Lost": 1, "Dead Prior~to Prevalence~Date": 2,
                     "Lost~Estimated~Alive": 3}[statistic]
            check.expect(where, number, float(sums[index]), 1e-12 if index == 3 else 0.0)


def check_survival_period(folder, cells_path, check):
    # Statistic 7 by sex, period analysis for 2020 over 5 years: the period tables of the period reference script
    # (tests/engine/survival) under the sample's standard selections, its summary table at 1, 3 and 5 years on page
    # 0, the period life pages on pages 1 and 2.
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "engine", "survival"))
    import make_period_reference as reference
    cells = {(int(page), int(row), int(column)): value(number)
             for page, row, column, number, _ in read_tsv(cells_path)}
    session = dict(reference.SESSION, std=SURVIVAL_RELATIVE["std"])
    for sex, (sizes, months, _) in enumerate(reference.period_tables(folder, (), session)):
        for year_index, years in enumerate((1, 3, 5)):
            row = sex * 3 + year_index
            N, d, l, w, n, p, P, e, E, r, R, seP, seR, Fc, Fo = months[12 * years - 1]
            wanted = {0: min(sizes[:years]), 1: max(sizes[:years]), 2: P, 3: E, 4: R, 5: Fc, 6: Fo}
            for column, expected in wanted.items():
                check.expect("summary row %d column %d" % (row, column), cells.get((0, row, column)),
                             float(expected), 1e-12)
        for month, values in enumerate(months):
            for column, expected in zip((0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 18, 26, 29), values):
                check.expect("period page %d month %d column %d" % (1 + sex, month, column),
                             cells.get((1 + sex, month, column)), float(expected), 1e-12)


def check_mpsir(folder, cells_path, labels_path, check):
    # Observed and expected events and person-years per cell, recomputed by mpsir_cells.py.
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import mpsir_cells
    labels = {tuple(line[:3]): line[3:] for line in read_tsv(labels_path)}
    cells = []
    for page, row, column, number, _ in read_tsv(cells_path):
        row_texts, column_texts, _ = labels[(page, row, column)]
        cells.append((int(page), row_texts.split("|"), column_texts.split("|"), value(number)))
    mpsir_cells.check_mpsir(folder, cells, check)


def main(arguments):
    if len(arguments) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    folder, sample, cells_path = arguments[:3]
    check = Checker()
    if sample == "case-listing":
        check_case_listing(folder, cells_path, check)
    elif sample == "survival-listing":
        check_survival_listing(folder, cells_path, check)
    elif sample == "survival-relative":
        check_survival_relative(folder, cells_path, check)
    elif sample == "survival-period":
        check_survival_period(folder, cells_path, check)
    elif sample == "mpsir":
        check_mpsir(folder, cells_path, arguments[3], check)
    else:
        routines = {"frequency": check_frequency, "crude-rates": check_crude_rates,
                    "age-adjusted-trends": check_age_adjusted, "prevalence": check_prevalence}
        routines[sample](folder, list(matrix_cells(cells_path, arguments[3])), check)
    if check.checked == 0:
        check.failures.append("no cell was checked")
    for failure in check.failures[:20]:
        print(failure)
    print("%s: %d values checked, %d differ" % (sample, check.checked, len(check.failures)))
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
