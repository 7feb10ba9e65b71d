#!/usr/bin/env python3
"""Case counts of a frequency session by year of diagnosis and sex under three of the database's standard selections.

Usage: make_frequency_counts.py DATABASE_FOLDER > tests/fixtures/sessionui/frequency_counts.txt

DATABASE_FOLDER is the sample database (its database.ini, cases1.csv and cases2.csv, the generator's CSV copies of
the case files). The standard selections of malignant behaviour, male or female sex and known age of section
"Database 1" select the cases, as in make_rate_counts.py. Each line: the year of diagnosis as the database codes it
(the year less 1800), sex, cases.
"""
import configparser
import os
import sys
from collections import defaultdict

from make_rate_counts import SELECTIONS, read_rows, values


def selected_cases(folder):
    """The case records, in file order, that the three standard selections of "Database 1" select."""
    ini = configparser.ConfigParser(interpolation=None, strict=False)
    ini.optionxform = str.lower
    ini.read(os.path.join(folder, "database.ini"))
    section = ini["Database 1"]
    selections = []
    for key in SELECTIONS:
        field, _, listed = section[key.lower()].partition("~")
        selections.append((field, values(listed.split("~")[0])))
    return [row for name in ("cases1.csv", "cases2.csv") for row in read_rows(os.path.join(folder, name))
            if all(test(row[field]) for field, test in selections)]


def main():
    cases = defaultdict(int)
    for row in selected_cases(sys.argv[1]):
        cases[(row["Year of Diagnosis"], row["Sex"])] += 1
    print("# year code, sex, cases (make_frequency_counts.py on the sample database)")
    for (year, sex), count in sorted(cases.items()):
        print(year, sex, count)


if __name__ == "__main__":
    main()
