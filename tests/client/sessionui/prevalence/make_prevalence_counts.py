#!/usr/bin/env python3
"""The prevalent counts of the counts-only prevalence session made from File New in the prevalence dialog over the
sample database (tests/client/sessionui/prevalence/prev_engine_test.cpp).

Usage: make_prevalence_counts.py DATABASE_FOLDER > tests/fixtures/sessionui/prevalence_counts.txt

DATABASE_FOLDER is the sample database (its cases1.csv and cases2.csv). The session is a new one's: first malignant
primaries with the five standard selections of a new session (malignant behaviour, no death-certificate or
autopsy-only report, known age, male or female, limited-use cases), prevalence at January 1, 2021 over 10 years,
rows by sex, survival cohorts by year of diagnosis (Observed method), displayed by the discrete periods of 0 to 2,
2 to 5 and 5 to 10 years before the prevalence date besides the whole duration. The cases are counted by the
prevalence reference script's rules (tests/engine/prevalence/make_prevalence_reference.py): known alive, lost and dead
at the prevalence date, and the lost cases' summed probability of being alive from their cohort's monthly
Kaplan-Meier survival. A case's time before the prevalence date is the months from its diagnosis month to the
prevalence month. Each line: sex, the period's first and last month, alive, lost, dead, summed survival (repr).
"""
import csv
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "engine", "prevalence"))
import make_prevalence_reference as reference  # noqa: E402

# The months of each period: the whole duration, then the discrete periods of cut points 2 and 5 years.
PERIODS = [(0, 121), (1, 24), (25, 60), (61, 121)]


def selected(case):
    """The first malignant primaries in the duration window that pass a new session's standard selections."""
    return (reference.in_window(case) and case["First Malignant Primary"] == 1 and case["Behavior"] == 3
            and 1 <= case["Reporting Source"] <= 5 and 0 <= case["Age at Diagnosis"] <= 110
            and case["Sex"] in (1, 2) and case["Limited-Use Case"] == 1)


def main():
    cases = []
    for name in ("cases1.csv", "cases2.csv"):
        with open(os.path.join(sys.argv[1], name), newline="") as handle:
            rows = csv.reader(handle)
            names = next(rows)
            cases += [case for case in (dict(zip(names, map(int, row))) for row in rows) if selected(case)]
    prevalence = 12 * reference.PREV_YEAR + reference.PREV_MONTH
    tables = reference.life_tables(cases, prevalence)
    tallies = {(sex, period): [0, 0, 0, 0.0] for sex in (1, 2) for period in PERIODS}
    for case in cases:
        d, l, ly, lm = reference.months_of(case)
        before = prevalence - d
        for first, last in PERIODS:
            if not first <= before <= last:
                continue
            tally = tallies[(case["Sex"], (first, last))]
            if ly > reference.PREV_YEAR or (ly == reference.PREV_YEAR and lm >= reference.PREV_MONTH):
                tally[0] += 1
            elif case["Vital Status"] == reference.ALIVE:
                tally[1] += 1
                survival = 1.0
                for i in range(l - d, prevalence - d):
                    survival *= tables[reference.cohort_of(case)][i][3]
                tally[3] += survival
            else:
                tally[2] += 1
    print("# sex, first month, last month, alive, lost, dead, lost survival (make_prevalence_counts.py on the "
          "sample database)")
    for (sex, (first, last)), (alive, lost, dead, survival) in tallies.items():
        print(f"{sex}\t{first}\t{last}\t{alive}\t{lost}\t{dead}\t{survival!r}")


if __name__ == "__main__":
    main()
