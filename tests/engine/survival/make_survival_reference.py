#!/usr/bin/env python3
"""Writes survival_reference.txt: the survival record pass of a few sessions, recomputed from a generated
database's CSV copies with the standard library only.

    make_survival_reference.py DATABASE > survival_reference.txt
    make_survival_reference.py --cases DATABASE > cases.tsv    (the cases of make_life_table_reference.R)

DATABASE is a folder written by `make-database --out DATABASE --cases 3000 --seed 34 --csv` (the test makes the same
database). The rules are the survival calculation's own, written again from their description: the case selection
(user statement, standard selections, expected-rate exclusions, known vital status) with the count left after every
line; the outcome from the vital status and the cause of death; dates checked, unknown months completed, censoring at
the study cut-off; survival time, stop interval, lost to follow-up or withdrawn; the internal exclusions; each case's
expected survival (annual rates, or products of monthly twelfth roots) and its Ederer II or Hakulinen sums; the
foundation rows of each cohort (a case counted once per group combination it falls in).

Output lines (tab-separated):
  session NAME key=value ...          the settings the test builds the session from, one per column
  total NAME N                        cases read
  line NAME INDEX COUNT               the count of each statement line, in report order
  nocell NAME N                       cases that fell in no cohort
  row NAME BLOCK ROW n d do l w e0 ... e9
  maxfollowup NAME COHORT N           Hakulinen sessions
  spint NAME K ENTRY VALUE            non-zero cumulative expected sums of the special intervals
  listing NAME patient record outcome age stop cumulative final   one per listed case (a listing session)
Doubles are written with repr (17 significant digits).
"""

import configparser
import csv
import math
import os
import sys

YEAR_BASE = 1800
BEGIN_BY_END = [0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6]
END_BY_BEGIN = [0, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12]

# The sessions: statistic, intervals x months, heterogeneity (39), standard selections (21, 16), special intervals,
# the user's statement (field, values), the lost-to-follow-up date, the cause-of-death options (41, 42, 60), the row
# variable (Sex, or the merged age groups that overlap; Stage/Sex: stages 1 to 3 by sex; Stages/Sex: every stage of
# the database by sex, the sample's) and the case listing (44). The study cut-off is the database's.
SESSIONS = [
    dict(name="observed-annual", statistic=6, intervals=20, months=12, heterogeneity=0, std=0x18, general=0x400,
         special="1-5,3-5", user="Year of Diagnosis~195-215", lost="2020/12", p41=0, p42=0, p60=0, rows="Sex",
         listing=0),
    dict(name="relative-annual", statistic=5, intervals=10, months=12, heterogeneity=0, std=0xC8, general=0,
         special="1-5,3-5", user="", lost="2021/12", p41=0, p42=0, p60=0, rows="Sex", listing=0),
    dict(name="relative-monthly", statistic=5, intervals=20, months=6, heterogeneity=0, std=0xC0, general=0x40,
         special="1-4,3-6", user="", lost="2020/6", p41=0, p42=0, p60=0, rows="Sex", listing=0),
    dict(name="relative-one-month", statistic=5, intervals=60, months=1, heterogeneity=0, std=0xC0, general=0,
         special="1-12,13-24", user="", lost="2020/6", p41=0, p42=0, p60=0, rows="Sex", listing=0),
    dict(name="relative-hakulinen", statistic=5, intervals=10, months=12, heterogeneity=1, std=0xC0, general=0,
         special="1-3,2-4", user="", lost="2021/12", p41=0, p42=0, p60=0, rows="Sex", listing=0),
    dict(name="relative-hakulinen-quarterly", statistic=5, intervals=16, months=3, heterogeneity=2, std=0xC0,
         general=0, special="2-5", user="", lost="2021/12", p41=0, p42=0, p60=0, rows="Sex", listing=0),
    dict(name="cause-specific", statistic=9, intervals=10, months=12, heterogeneity=0, std=0x08, general=0,
         special="1-5", user="", lost="2020/12", p41=1, p42=0, p60=0, rows="Sex", listing=0),
    dict(name="cause-specific-other", statistic=9, intervals=8, months=12, heterogeneity=0, std=0, general=0,
         special="", user="", lost="2020/12", p41=0, p42=0, p60=1, rows="Sex", listing=0),
    dict(name="observed-merged", statistic=6, intervals=5, months=12, heterogeneity=0, std=0, general=0,
         special="2-3", user="", lost="2021/12", p41=0, p42=1, p60=0, rows="Age Groups", listing=0),
    dict(name="relative-listing", statistic=5, intervals=10, months=12, heterogeneity=0, std=0xC0, general=0,
         special="", user="", lost="2021/12", p41=0, p42=0, p60=0, rows="Sex", listing=1),
    # Relative survival without special intervals, whose Ederer II sums the calculation may take by start.
    dict(name="relative-annual-plain", statistic=5, intervals=10, months=12, heterogeneity=0, std=0xC8, general=0,
         special="", user="", lost="2021/12", p41=0, p42=0, p60=0, rows="Sex", listing=0),
    dict(name="relative-one-month-plain", statistic=5, intervals=60, months=1, heterogeneity=0, std=0xC0, general=0,
         special="", user="", lost="2020/6", p41=0, p42=0, p60=0, rows="Sex", listing=0),
]
# The cohorts of a period analysis (rows "Sex/Year"): by sex, then by year of diagnosis from the newest (a year
# code) back over PERIOD_YEARS years.
PERIOD_NEWEST = 220
PERIOD_YEARS = 5
# The stages of the database, in their format's order.
STAGES = [0, 1, 2, 3, 9]
# The merged row variable: overlapping groups of the age at diagnosis.
AGE_GROUPS = [(0, 110), (65, 110)]


def values_of(text):
    """The values of a value text of single values and ranges."""
    accepted = []
    for item in text.split(","):
        low, _, high = item.partition("-")
        accepted.append((int(low), int(high or low)))
    return accepted


def matches(value, accepted):
    return any(low <= value <= high for low, high in accepted)


def statement(text):
    """A "field~values" statement as the field and its accepted values."""
    field, values = text.split("~")[:2]
    return field, values_of(values)


class Database:
    def __init__(self, folder):
        ini = configparser.ConfigParser(interpolation=None, strict=False)
        ini.optionxform = str.lower
        ini.read(os.path.join(folder, "database.ini"))
        self.keys = ini["Database 1"]
        self.rate_table = ini["ExpectedRateTable 1"]
        self.files = []
        for name in ("cases1.csv", "cases2.csv"):
            with open(os.path.join(folder, name), newline="") as handle:
                rows = csv.reader(handle)
                names = next(rows)
                self.files.append([dict(zip(names, map(int, row))) for row in rows])
        self.rates = {}
        with open(os.path.join(folder, "expected_rates.csv"), newline="") as handle:
            rows = csv.reader(handle)
            next(rows)
            for year, age, sex, race, rate in rows:
                self.rates[(int(year), int(age), int(sex), int(race))] = int(rate) * 0.000001
        self.years = sorted({key[0] for key in self.rates})
        self.max_age = max(key[1] for key in self.rates)

    def year_group(self, code):
        """The listed year nearest the code (halfway: the earlier)."""
        for j, year in enumerate(self.years):
            last = j + 1 == len(self.years)
            if last or code <= year + (self.years[j + 1] - year) // 2:
                return year
        return self.years[-1]

    def rate(self, year, age, sex, race, monthly):
        value = self.rates[(self.year_group(min(year, 255)), age, sex, race)]
        return value ** (1.0 / 12.0) if monthly and value != 0 else value


def selection_lines(db, s):
    """The statement lines of types 1 to 3 as (field, accepted) and the number of internal exclusion lines."""
    lines = []
    if s["user"]:
        lines.append(statement(s["user"]))
    std, general = s["std"], s["general"]
    if std & 0x08:
        field, _ = statement(db.keys["Seqnumvar"])
        lines.append((field, values_of(db.keys["Seqnumvar"].split("~")[1])))
    elif std & 0x200:
        field, _ = statement(db.keys["Seqnumvar"])
        lines.append((field, values_of(db.keys["Seqnumvar"].split("~")[2])))
    for bit, key, word in ((0x10, "RptSrcvar", std), (0x01, "MicroConfvar", std), (0x02, "ActFollowvar", std),
                           (0x04, "Behavar", std), (0x400, "SexSelectVar", general), (0x40, "AgeSelectVar", general),
                           (0x800, "PublicSelectVar", general)):
        if word & bit:
            lines.append(statement(db.keys[key]))
    if std & 0x40:
        lines.append(statement(db.rate_table["AgeVar"]))
    if std & 0xA0:
        lines.append(statement(db.rate_table["Sexvar"]))
        lines.append(statement(db.rate_table["Racevar"]))
    if std & 0x100:
        lines.append((db.keys["IndivAgeCalcYearvar"], [(1, 250)]))
        lines.append((db.keys["IndivAgeCalcMonthvar"], [(1, 12)]))
    return lines


def run(db, s, out, on_case=None):
    """Writes the session's reference lines to out; a listing session's records (case, outcome, adjusted age, stop
    interval, cumulative and final expected survival) are also returned. on_case, when given, receives each case
    that reaches a cohort: its cohort, stop interval, outcome, whole intervals of potential follow-up and, for
    relative survival, its expected survival over every interval."""
    name = s["name"]
    statistic, intervals, months, mode = s["statistic"], s["intervals"], s["months"], s["heterogeneity"]
    hakulinen = mode in (1, 2)
    expected = statistic in (5, 7)
    special = [tuple(map(int, item.split("-"))) if "-" in item else (int(item), int(item))
               for item in s["special"].split(",")] if s["special"] else []
    expanded = sum(high - low + 1 for low, high in special) if hakulinen else len(special)
    starts = []
    for low, high in special:
        starts.append(1 + sum(h - l + 1 for l, h in special[:len(starts)]))
    rows_per_block = intervals + expanded + 1
    cohorts = {"Stage/Sex": 6, "Stages/Sex": 2 * len(STAGES), "Sex/Year": 2 * PERIOD_YEARS}.get(s["rows"], 2)
    matrix = [[[0] * 5 + [0.0] * 10 for _ in range(rows_per_block)] for _ in range(cohorts)]
    cum_expected = [[0.0] * (rows_per_block * cohorts) for _ in special]
    max_follow = [0] * (cohorts + 1)
    lost_year, lost_month = (int(part) for part in s["lost"].split("/"))
    lost_year -= YEAR_BASE
    lines = selection_lines(db, s)
    exclusions = 4 + (1 if statistic == 9 else 0)
    counts = [0] * (len(lines) + exclusions)
    total = 0
    nocell = 0
    listing = []
    monthly = months != 12
    cutoff_month, cutoff_year = int(db.keys["StudyCutMonth"]), int(db.keys["StudyCutYear"]) - YEAR_BASE
    for cases in db.files:
        selected = list(cases)
        total += len(selected)
        for i, (field, accepted) in enumerate(lines):
            if i > 0 and not selected:
                break
            selected = [case for case in selected if matches(case[field], accepted)]
            counts[i] += len(selected)
        if selected:
            before = len(selected)
            selected = [case for case in selected if case["Vital Status"] in (1, 2)]
            counts[len(lines)] += before - len(selected)
        for case in selected:
            dead = case["Vital Status"] == 2
            unknown_cause = case["Cause of Death"] == 9
            if statistic in (9, 10):
                cause = case["Cause of Death"] == 1
                if s["p41"] or s["p42"]:
                    death, other_prefix = cause, False
                elif s["p60"]:
                    death, other_prefix = cause, unknown_cause
                else:
                    death, other_prefix = cause or unknown_cause, False
                dead_other = other_prefix or (dead and not death)
                if (s["p41"] or s["p42"]) and unknown_cause and s["p42"]:
                    code = 0
                elif dead_other:
                    code = 2
                else:
                    code = 1 if death else 0
            else:
                code = 1 if dead else 0
            bm, by = case["Month of Diagnosis"], case["Year of Diagnosis"]
            em, ey = case["Month of Last Contact"], case["Year of Last Contact"]
            valid = all(1 <= m <= 13 for m in (bm, em)) and all(1 <= y <= 250 for y in (by, ey))
            unknown = bm == 13 or em == 13
            ordered = by <= ey if unknown else (by < ey or (by == ey and bm <= em))
            if not valid or not ordered:
                counts[len(lines) + 1] += 1
                continue
            begin_completed = bm == 13
            if begin_completed:
                bm = BEGIN_BY_END[em] if by == ey and em <= 12 else 6

            def complete_end(em):
                if em != 13:
                    return em
                return 7 if ey > by else (6 if begin_completed else END_BY_BEGIN[bm])

            censored = ey > cutoff_year
            if ey == cutoff_year:
                em = complete_end(em)
                censored = em > cutoff_month
            elif ey < cutoff_year:
                em = complete_end(em)
            if censored:
                code, em, ey = 0, cutoff_month, cutoff_year
            time = (ey * 12 + em) - (by * 12 + bm)
            years, rest = int(time / 12), int(math.fmod(time, 12))
            if statistic in (9, 10) and (s["p41"] or s["p42"]) and unknown_cause and not censored and s["p41"]:
                counts[len(lines) + 2] += 1
                continue
            if code == 0 and years == 0 and rest == 0:
                counts[len(lines) + 3] += 1
                continue
            if statistic == 9 and code == 2 and years == 0 and rest == 0:
                counts[len(lines) + 4] += 1
                continue
            if years < 0 or rest < 0:
                counts[len(lines) + 1] += 1
                continue
            stop = years + 1 if months == 12 else (years * 12 + rest) // months + 1
            truncated = stop > intervals
            stop = min(stop, intervals)
            if statistic == 9 and code == 2:
                code = 0
            if code == 0 and not truncated:
                code = 4 if censored or ey > lost_year or (ey == lost_year and em > lost_month) else 3
            elif truncated and code in (1, 2):
                code = 0
            age = case["Age at Diagnosis"]
            sex, race = case["Sex"], case["Race"]
            potential = cutoff_year * 12 + cutoff_month - (by * 12 + bm)
            complete = potential // 12 if months == 12 else int(potential / months)
            # The work rows of the case.
            work = [[0] * 5 + [0.0] * 10 for _ in range(rows_per_block)]
            spint_case = [[0.0] * rows_per_block for _ in special]
            if not hakulinen:
                for i in range(len(special)):
                    work[intervals + 1 + i][6] = 1.0
            work[1][0] = 1

            def rates():
                """The expected survival of interval after interval."""
                if months == 12:
                    a, y = age, by
                    while True:
                        yield db.rate(y, min(a, db.max_age), sex, race, monthly)
                        a, y = a + 1, y + 1
                else:
                    a, c = age * 12, by * 12 + bm - 1
                    while True:
                        m = 1.0
                        for _ in range(months):
                            m *= db.rate(min(c, 3060) // 12, min(a, db.max_age * 12) // 12, sex, race, monthly)
                            a, c = a + 1, c + 1
                        yield m

            if expected and not hakulinen:
                cumulative = 1.0
                source = rates()
                for k in range(1, intervals + 1):
                    m = next(source)
                    cumulative *= m
                    if k <= stop:
                        work[k][5] += m
                    work[k][6] += cumulative
                    for i, (low, high) in enumerate(special):
                        if low > stop:
                            continue
                        work[intervals + 1 + i][6] *= m
                        if low <= k <= high:
                            spint_case[i][k] = m
            elif expected:
                case_cum = [1.0] * len(special)
                h = 1.0
                source = rates()
                k = 1
                while k <= complete + 1 and k <= intervals:
                    m = next(source)
                    root = math.sqrt(m) if m > 0 else 0.0
                    whole = k <= complete
                    followed = k <= stop
                    row = work[k]
                    if whole:
                        row[6] += h * (1 - m)
                        if followed:
                            row[10] += 1 - m
                    else:
                        row[8] += h * root
                        row[5] += h * (1 - root)
                        if followed:
                            row[12] += root
                            row[9] += 1 - root
                    for i, (low, high) in enumerate(special):
                        if not low <= k <= high:
                            continue
                        v = case_cum[i]
                        expanded_row = work[intervals + starts[i] + k - low]
                        expanded_row[7] += v
                        if whole:
                            expanded_row[6] += (1 - m) * v
                        else:
                            expanded_row[8] += root * v
                            expanded_row[5] += (1 - root) * v
                        case_cum[i] *= m
                    row[7] += h
                    if followed:
                        row[11] = 1.0
                    h *= m
                    k += 1
            for i, (low, high) in enumerate(special):
                if low > stop:
                    continue
                if hakulinen:
                    work[intervals + starts[i]][0] = 1
                else:
                    work[intervals + 1 + i][0] = 1
                    if expected:
                        work[intervals + 1 + i][5] += work[intervals + 1 + i][6]
            if 1 <= code <= 4:
                work[stop][code] = 1
            if s["listing"]:
                cumulative, final = (work[stop][6], work[stop][5]) if expected else (None, None)
                listing.append((case, code, age, stop, cumulative, final))
                continue
            if s["rows"] == "Sex":
                cells = [sex - 1] if sex in (1, 2) else []
            elif s["rows"] == "Sex/Year":
                year = PERIOD_NEWEST - by
                cells = [(sex - 1) * PERIOD_YEARS + year] if sex in (1, 2) and 0 <= year < PERIOD_YEARS else []
            elif s["rows"] == "Stage/Sex":
                stage = case["Stage"]
                cells = [(stage - 1) * 2 + sex - 1] if stage in (1, 2, 3) and sex in (1, 2) else []
            elif s["rows"] == "Stages/Sex":
                stage = case["Stage"]
                cells = [STAGES.index(stage) * 2 + sex - 1] if stage in STAGES and sex in (1, 2) else []
            else:
                cells = [g for g, (low, high) in enumerate(AGE_GROUPS) if low <= age <= high]
            if not cells:
                nocell += 1
                continue
            if on_case is not None:
                source = rates()
                expected_survival = [next(source) for _ in range(intervals)] if expected else []
                for cell in cells:
                    on_case(cell, stop, code, complete, expected_survival)
            for cell in cells:
                block = matrix[cell]
                block[1][0] += 1
                for c in range(1, 5):
                    block[stop][c] += work[stop][c]
                if hakulinen:
                    max_follow[cell] = max(max_follow[cell], complete)
                if expected:
                    last = min(complete + 1, intervals) if hakulinen else intervals
                    for r in range(1, last + 1):
                        for e in range(8 if hakulinen else 2):
                            block[r][5 + e] += work[r][5 + e]
                for i, (low, high) in enumerate(special):
                    if hakulinen:
                        first = intervals + starts[i]
                        if work[first][0] == 0:
                            continue
                        for r in range(first, first + high - low + 1):
                            block[r][0] += work[r][0]
                            for e in range(4):
                                block[r][5 + e] += work[r][5 + e]
                        continue
                    r = intervals + 1 + i
                    if work[r][0] == 0:
                        continue
                    block[r][0] += work[r][0]
                    block[r][5] += work[r][5]
                    block[r][6] += work[r][6]
                    g = 1.0
                    for j in range(low, high + 1):
                        g *= spint_case[i][j]
                        cum_expected[i][cell * rows_per_block + j] += g
    if out is None:
        return listing
    settings = "\t".join(f"{key}={value}" for key, value in s.items() if key != "name")
    out.write(f"session\t{name}\t{settings}\n")
    out.write(f"total\t{name}\t{total}\n")
    for i, count in enumerate(counts):
        out.write(f"line\t{name}\t{i}\t{count}\n")
    if s["listing"]:
        for case, *record in listing:
            fields = [case["Patient ID"], case["Record Number"]] + record
            out.write("listing\t" + name + "\t" + "\t".join(repr(v) if isinstance(v, float) else str(v)
                                                             for v in fields) + "\n")
        return listing
    out.write(f"nocell\t{name}\t{nocell}\n")
    for b, block in enumerate(matrix):
        for r, row in enumerate(block):
            out.write(f"row\t{name}\t{b}\t{r}\t" + "\t".join(str(v) for v in row[:5]) + "\t" +
                      "\t".join(repr(float(v)) for v in row[5:]) + "\n")
    if hakulinen:
        for c in range(cohorts):
            out.write(f"maxfollowup\t{name}\t{c}\t{max_follow[c]}\n")
    for i, values in enumerate(cum_expected):
        for entry, value in enumerate(values):
            if value != 0.0:
                out.write(f"spint\t{name}\t{i + 1}\t{entry}\t{value!r}\n")


# The life-table sessions of make_life_table_reference.R, with their method (Kaplan-Meier or actuarial) and Z-test
# interval; the same record pass gives their cases.
LIFE_TABLE_SESSIONS = [
    dict(name="km-observed", statistic=6, intervals=36, months=1, heterogeneity=0, std=0, general=0,
         special="1-5,3-5", user="", lost="2020/12", p41=0, p42=0, p60=0, rows="Sex", listing=0, km=1, z=0),
    dict(name="actuarial-observed", statistic=6, intervals=10, months=12, heterogeneity=0, std=0, general=0,
         special="1-5,3-5", user="", lost="2020/12", p41=0, p42=0, p60=0, rows="Sex", listing=0, km=0, z=0),
    dict(name="km-cause-specific", statistic=9, intervals=36, months=1, heterogeneity=0, std=0, general=0,
         special="1-5", user="", lost="2020/12", p41=1, p42=0, p60=0, rows="Sex", listing=0, km=1, z=0),
    dict(name="relative-ederer", statistic=5, intervals=10, months=12, heterogeneity=0, std=0xC0, general=0,
         special="1-5,3-5", user="", lost="2020/12", p41=0, p42=0, p60=0, rows="Sex", listing=0, km=0, z=5),
    dict(name="relative-km-monthly", statistic=5, intervals=30, months=1, heterogeneity=0, std=0xC0, general=0,
         special="1-4,3-6", user="", lost="2021/12", p41=0, p42=0, p60=0, rows="Sex", listing=0, km=1, z=4),
    dict(name="relative-hakulinen-exact", statistic=5, intervals=10, months=12, heterogeneity=1, std=0xC0,
         general=0, special="1-3,2-4", user="", lost="2020/12", p41=0, p42=0, p60=0, rows="Sex", listing=0, km=0,
         z=3),
    dict(name="relative-hakulinen-simplified", statistic=5, intervals=16, months=3, heterogeneity=2, std=0xC0,
         general=0, special="2-5", user="", lost="2021/12", p41=0, p42=0, p60=0, rows="Sex", listing=0, km=0, z=0),
    dict(name="observed-hakulinen", statistic=6, intervals=10, months=12, heterogeneity=1, std=0, general=0,
         special="1-3,2-4", user="", lost="2020/12", p41=0, p42=0, p60=0, rows="Sex", listing=0, km=0, z=0),
]


def write_cases(db, out):
    """The cases of the life-table sessions, one line each: session, cohort, stop interval, outcome, whole
    intervals of potential follow-up, expected survival of each interval (comma-separated, "-" when not relative)."""
    for s in LIFE_TABLE_SESSIONS:
        settings = "\t".join(f"{key}={value}" for key, value in s.items() if key != "name")
        out.write(f"session\t{s['name']}\t{settings}\n")

        def on_case(cell, stop, code, complete, expected):
            rates = ",".join(repr(m) for m in expected) if expected else "-"
            out.write(f"case\t{s['name']}\t{cell}\t{stop}\t{code}\t{complete}\t{rates}\n")

        run(db, s, None, on_case)


def main(arguments):
    if arguments[0] == "--cases":
        write_cases(Database(arguments[1]), sys.stdout)
        return
    db = Database(arguments[0])
    for s in SESSIONS:
        run(db, s, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1:])
