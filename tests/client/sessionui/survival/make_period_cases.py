#!/usr/bin/env python3
"""The cases that the diagnosis-year selection of a period survival session made in the survival dialog over the
sample database takes (tests/client/sessionui/survival/survival_period_engine_test.cpp).

Usage: make_period_cases.py DATABASE_FOLDER > tests/fixtures/sessionui/period_cases.txt

DATABASE_FOLDER is the sample database (its cases1.csv and cases2.csv). For the estimate year 2020 over 5 maximum
years, with 1 and with 3 years per cohort, the contributing life pages are the 5 years 2016 to 2020 and each page's
cohort reaches K = years per cohort - 1 years further back, so the selection takes the years of diagnosis 2016 - K to
2020 (codes: the year less 1800). Each line: years per cohort, the case file's number, the year code, the cases of
that file diagnosed in that year.
"""
import csv
import os
import sys
from collections import Counter

ESTIMATE_YEAR = 2020
MAXIMUM_YEARS = 5
YEAR_BASE = 1800


def main():
    folder = sys.argv[1]
    years = {}
    for number in (1, 2):
        with open(os.path.join(folder, "cases%d.csv" % number), newline="") as data:
            years[number] = Counter(int(row["Year of Diagnosis"]) for row in csv.DictReader(data))
    print("# years per cohort, case file, year code, cases (make_period_cases.py on the sample database)")
    for per_cohort in (1, 3):
        low = ESTIMATE_YEAR - MAXIMUM_YEARS + 1 - (per_cohort - 1) - YEAR_BASE
        for number in (1, 2):
            for code in range(low, ESTIMATE_YEAR - YEAR_BASE + 1):
                print(per_cohort, number, code, years[number][code])


if __name__ == "__main__":
    main()
