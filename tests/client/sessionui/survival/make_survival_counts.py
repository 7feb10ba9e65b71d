#!/usr/bin/env python3
"""The cases at the start of the first interval of each cohort of an observed-survival session made in the survival
dialog over the sample database (tests/client/sessionui/survival/survival_engine_test.cpp).

Usage: make_survival_counts.py DATABASE_FOLDER > tests/fixtures/sessionui/survival_counts.txt

DATABASE_FOLDER is the sample database (its database.ini, cases1.csv, cases2.csv and expected_rates.csv). The
session is the relative survival sample turned into observed survival in the dialog: 10 annual intervals to December
2021, rows by stage (1 to 3) and sex, the expected-rate exclusions switched off and the standard selections of
malignant behaviour, death-certificate or autopsy-only reports, second and later primaries and male or female sex
switched on. The cases are selected and followed by the survival reference script's rules
(tests/engine/survival/make_survival_reference.py), which read the statements of "Database 1" in database.ini. Each
line: the cohort (stage-major, then sex), cases.
"""
import os
import sys
from collections import Counter

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "engine", "survival"))
import make_survival_reference as reference  # noqa: E402

SESSION = dict(name="dialog-observed", statistic=6, intervals=10, months=12, heterogeneity=0, std=0x04 | 0x08 | 0x10,
               general=0x400, special="1-5", user="", lost="2021/12", p41=0, p42=0, p60=0, rows="Stage/Sex",
               listing=0)


def main():
    cohorts = Counter()
    reference.run(reference.Database(sys.argv[1]), SESSION, None,
                  lambda cell, stop, code, complete, rates: cohorts.update([cell]))
    print("# cohort, cases at the start of interval 1 (make_survival_counts.py on the sample database)")
    for cohort in sorted(cohorts):
        print(cohort, cohorts[cohort])


if __name__ == "__main__":
    main()
