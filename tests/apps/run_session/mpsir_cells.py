"""The MP-SIR sample (mpsir.vm) recomputed from the generator's CSV copies of the case and population files.

Used by check_cells.py. The sample follows each person from the first primary (its index tumour; kept when not
reported by autopsy or death certificate alone and of known age) to the first later malignant primary (single
outcome: every primary site is a selected event, and the referent rates' selection of malignant behaviour makes the
events those of malignant behaviour), the last contact, or the cut-off at the end of December 2021. Dates fall on the
15th of their month; a birth date is imputed from the birth month and year and the age at diagnosis (the 15th of
the birth month, the mid-point of the two halves of the month around the diagnosis day when the birthday falls in the
diagnosis month, the middle of the year without a birth month, six months before the diagnosis month, age years
earlier, without a birth year). A person with a later record of unknown month, or one dated after the person's own
last contact (unless followed to the cut-off), is left out.

Person time is cut at the latency groups' month boundaries after diagnosis (0-5, 6-11, 12-59, 60-119, 120+ months),
at the birthdays of the attained-age groups (under 50, 50-59, ..., 80+) and of the referent rates' age bands (the 19
age groups of the 2000 US standard population; the environment may give other latency and age groups), and at 31
December (a piece of time takes the calendar year of its last day: attained years 1992-1999, 2000-2009, 2010+, and
the referent rates' single years, the last year 2021 standing for later years). Person-years are days / 365.2425;
the expected events of a piece are its person-years times the referent rate of the person's sex, the year and the
age band: the cases of all primary sites of that sex, year and age band that the referent rates' standard selections
keep (malignant behaviour, known age, male or female, in the limited-use database) over the population of all
registries (never the rates stored in the table). The observed event counts in the cell of its latency in months
from diagnosis, the age in whole months at the event and its calendar year. Every value also counts in the Total
group of each time variable.
"""

import os
from collections import defaultdict
from datetime import date, timedelta

YEAR_BASE = 1800
DAYS_PER_YEAR = 365.2425
CUTOFF = date(2021, 12, 31)
CUTOFF_YEAR, CUTOFF_MONTH = 2021 - YEAR_BASE, 12


def cut_groups(cuts, unit):
    """The groups, in months, of a list of cut points in units of that many months (the last group is open)."""
    lows = [0] + [cut * unit for cut in cuts]
    return [(low, high - 1) for low, high in zip(lows, lows[1:])] + [(lows[-1], 10 ** 6)]


def cut_labels(cuts, suffix):
    """The groups' labels as the session's time variables show them, Total last."""
    lows = [0] + cuts
    return (["%d-%d%s" % (low, high - 1, suffix) for low, high in zip(lows, lows[1:])] +
            ["%d+%s" % (lows[-1], suffix), "Total"])


# The groups of the table, in months, as the sample's session has them (the last group of each is open). The
# environment's MPSIR_LATENCY_CUTS (months) and MPSIR_AGE_CUTS (years) give a session's other cut points.
LATENCY_CUTS = [int(cut) for cut in os.environ.get("MPSIR_LATENCY_CUTS", "6,12,60,120").split(",")]
AGE_CUTS = [int(cut) for cut in os.environ.get("MPSIR_AGE_CUTS", "50,60,70,80").split(",")]
LATENCY = cut_groups(LATENCY_CUTS, 1)
AGES = cut_groups(AGE_CUTS, 12)
YEARS = [(0, 2399), (2400, 2519), (2520, 10 ** 6)]
# The referent rates' age bands (years) and years.
RATE_AGES = [(0, 0), (1, 4)] + [(low, low + 4) for low in range(5, 85, 5)] + [(85, 110)]
# The environment's MPSIR_LAST_RATE_YEAR tells the script a table that ends earlier: its last year then stands for
# every later year.
FIRST_RATE_YEAR, LAST_RATE_YEAR = 1992, int(os.environ.get("MPSIR_LAST_RATE_YEAR", "2021"))
SEXES = {"Male": 1, "Female": 2}


def read_rows(path):
    import csv
    with open(path, newline="") as handle:
        rows = csv.reader(handle)
        names = next(rows)
        return [dict(zip(names, map(int, row))) for row in rows]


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


def months_of_age(birth, d):
    months = (d.year * 12 + d.month) - (birth.year * 12 + birth.month)
    if birth.day > d.day and months > 0:
        months -= 1
    return months


def days_in_month(year, month):
    return (date(year + (month == 12), month % 12 + 1, 1) - timedelta(days=1)).day


def mid_point(first, second):
    return date.fromordinal(first.toordinal() + (second.toordinal() - first.toordinal()) // 2)


def birth_date(case):
    """The imputed birth date, or None when it cannot be derived."""
    age, month, year = case["Age at Diagnosis"], case["Month of Diagnosis"], case["Year of Diagnosis"]
    birth_month, birth_year = case["Month of Birth"], case["Year of Birth"]
    if birth_year > 252:
        if age == 253:
            return None
        birth_year, birth_month = (year - age, month - 6) if month > 6 else (year - age - 1, month + 6)
        return date(birth_year + YEAR_BASE, birth_month, 15)
    y = birth_year + YEAR_BASE
    if not 1 <= birth_month <= 12:
        if age == 253:
            if birth_year == year:
                return mid_point(date(y, 1, 1), date(y, month, 15))
            return mid_point(date(y, 1, 1), date(y, 12, 31))
        if age == year - birth_year:
            return mid_point(date(y, 1, 1), date(y, month, 15))
        if age == year - birth_year - 1:
            return mid_point(date(y, month, 15), date(y, 12, 31))
        return mid_point(date(y, 1, 1), date(y, 12, 31))
    last = days_in_month(y, birth_month)
    if age == year - birth_year:
        return mid_point(date(y, birth_month, 1), date(y, birth_month, 15)) if birth_month == month else \
            date(y, birth_month, 15)
    if age == year - birth_year - 1:
        return mid_point(date(y, birth_month, 15), date(y, birth_month, last)) if birth_month == month else \
            date(y, birth_month, 15)
    return mid_point(date(y, birth_month, 1), date(y, birth_month, last))


def valid_month(month):
    return 1 <= month <= 12


def valid_year(year):
    return 1 <= year <= 250


def follow(person):
    """The person's follow-up: (birth, start, exit, sex, events) with each event (date, latency, age, year) in
    months, or None when the person is left out."""
    index = person[0]
    if index["Reporting Source"] not in range(1, 6) or not 0 <= index["Age at Diagnosis"] <= 110:
        return None
    month, year = index["Month of Diagnosis"], index["Year of Diagnosis"]
    end_month, end_year = index["Month of Last Contact"], index["Year of Last Contact"]
    if not valid_month(month) or not valid_year(year):
        return None
    if not (valid_month(end_month) and valid_year(end_year) and (end_year, end_month) >= (year, month)):
        return None
    begin = date(year + YEAR_BASE, month, 15)
    cut = (end_year, end_month) > (CUTOFF_YEAR, CUTOFF_MONTH)
    if cut:
        end_year, end_month = CUTOFF_YEAR, CUTOFF_MONTH
    exit_ = date(end_year + YEAR_BASE, end_month, 15)
    censored = cut or index["Year of Last Contact"] > CUTOFF_YEAR
    if censored:
        exit_ = CUTOFF
    birth = birth_date(index)
    if birth is None or birth > begin:
        return None
    start = begin
    if start > CUTOFF or start > exit_:
        return None
    events = []
    for record in person[1:]:
        event_month, event_year = record["Month of Diagnosis"], record["Year of Diagnosis"]
        if not valid_month(event_month) or not valid_year(event_year):
            return None
        if not censored and (event_year, event_month) > (end_year, end_month):
            return None
        event = date(event_year + YEAR_BASE, event_month, 15)
        if event < begin:
            return None
        # Events are the primaries the referent rates count: the rate session selects malignant behaviour.
        if record["Behavior"] != 3 or event > exit_:
            continue
        latency = (event_year * 12 + event_month) - (year * 12 + month)
        events.append((event, latency, months_of_age(birth, date(event.year, event.month, 15)), event_year * 12))
        exit_ = event
        break
    return birth, start, exit_, index["Sex"], events


def group(groups, value):
    return next(i for i, (low, high) in enumerate(groups) if low <= value <= high)


def referent_rates(folder):
    """Cases over population by (sex, year, age band), all primary sites together, the referent rates' standard
    selections applied to the cases."""
    counts = defaultdict(int)
    for name in ("cases1.csv", "cases2.csv"):
        for case in read_rows(os.path.join(folder, name)):
            age = case["Age at Diagnosis"]
            kept = case["Behavior"] == 3 and case["Sex"] in (1, 2) and case["Limited-Use Case"] == 1
            if kept and age <= 110 and FIRST_RATE_YEAR <= case["Year of Diagnosis"] + YEAR_BASE <= LAST_RATE_YEAR:
                counts[(case["Sex"], case["Year of Diagnosis"] + YEAR_BASE, group(RATE_AGES, age))] += 1
    populations = defaultdict(int)
    for row in read_rows(os.path.join(folder, "populations.csv")):
        if row["Geographic Level"] == 0:
            key = (row["Sex"], row["Year of Diagnosis"] + YEAR_BASE, group(RATE_AGES, row["Age at Diagnosis"]))
            populations[key] += row["Count"]
    return {key: counts[key] / population for key, population in populations.items() if population > 0}


def cells_of(sex, latency, age, year):
    """The cells (sex, year group, age group, latency group) of one set of values, Total groups included."""
    for y in (group(YEARS, year), len(YEARS)):
        for a in (group(AGES, age), len(AGES)):
            for l in (group(LATENCY, latency), len(LATENCY)):
                yield sex, y, a, l


def expected_cells(folder):
    """Observed events, person-years and expected events per cell."""
    rates = referent_rates(folder)
    observed = defaultdict(int)
    years = defaultdict(float)
    expected = defaultdict(float)
    for name in ("cases1.csv", "cases2.csv"):
        rows = read_rows(os.path.join(folder, name))
        people = []
        for row in rows:
            if people and people[-1][0]["Patient ID"] == row["Patient ID"]:
                people[-1].append(row)
            else:
                people.append([row])
        for person in people:
            followed = follow(person)
            if followed is None:
                continue
            birth, start, exit_, sex, events = followed
            exposure = start
            for _, latency, age, year in events:
                for cell in cells_of(sex, latency, age, year):
                    observed[cell] += 1
            if exit_ <= start:
                continue
            cuts = set()
            for low, high in LATENCY[:-1]:
                cuts.add(add_months(exposure, high + 1))
            for low, high in AGES[:-1]:
                cuts.add(add_years(birth, high // 12 + 1))
            for low, high in RATE_AGES[:-1]:
                cuts.add(add_years(birth, high + 1))
            for y in range(start.year, exit_.year + 1):
                cuts.add(date(y, 12, 31))
            points = [start] + sorted(c for c in cuts if start < c < exit_) + [exit_]
            for s, e in zip(points, points[1:]):
                # Completed months since exposure: the exposure falls on the 15th and s never before it.
                latency = months_of_age(exposure, s)
                age = completed_age(birth, s)
                person_years = (e - s).days / DAYS_PER_YEAR
                rate_year = min(max(e.year, FIRST_RATE_YEAR), LAST_RATE_YEAR)
                rate = rates.get((sex, rate_year, group(RATE_AGES, min(age, 110))), 0.0)
                for cell in cells_of(sex, latency, age * 12, (e.year - YEAR_BASE) * 12):
                    years[cell] += person_years
                    expected[cell] += person_years * rate
    return observed, years, expected


def check_mpsir(folder, cells, check):
    """cells: (page, row texts, column texts, value) of every cell; pages run sex, then attained year."""
    observed, years, expected = expected_cells(folder)
    statistics = {"Observed": (observed, 0.0), "Person Years~at Risk": (years, 1e-12), "Expected": (expected, 1e-12)}
    for page, rows, columns, number in cells:
        if columns[-1] not in statistics:
            continue
        sex = 1 + page // (len(YEARS) + 1)
        key = (sex, page % (len(YEARS) + 1), AGE_LABELS.index(rows[0]), LATENCY_LABELS.index(columns[0]))
        values, relative = statistics[columns[-1]]
        check.expect("%s %s" % (columns[-1], key), number, float(values[key]), relative)


AGE_LABELS = cut_labels(AGE_CUTS, "")
LATENCY_LABELS = cut_labels(LATENCY_CUTS, " months")
