#!/usr/bin/env python3
"""Cases and populations of a crude-rates session by sex and race under three of the database's standard selections.

Usage: make_rate_counts.py DATABASE_FOLDER > tests/fixtures/sessionui/rate_counts.txt

DATABASE_FOLDER is the sample database (its database.ini, cases1.csv, cases2.csv and populations.csv, the generator's
CSV copies of the data files). The standard selections of malignant behaviour, male or female sex and known age of
section "Database 1" (keys Behavar, SexSelectVar, AgeSelectVar, each "field~values" with values such as "1-2,5"; the
limited-use selection is left off, the populations lack its field) select the cases; those whose field
is a population variable (key PopVars, "~"-separated) also select the populations, which are the records of
geographic level 0 (all registries together). Each line: sex, race, cases, population.
"""
import configparser
import csv
import os
import sys
from collections import defaultdict

SELECTIONS = ("Behavar", "SexSelectVar", "AgeSelectVar")


def read_rows(path):
    with open(path, newline="") as handle:
        rows = csv.reader(handle)
        names = next(rows)
        return [dict(zip(names, map(int, row))) for row in rows]


def values(text):
    """The whole numbers of a list such as "1-2,5", as a test."""
    ranges = []
    for item in text.split(","):
        low, _, high = item.partition("-")
        ranges.append((int(low), int(high or low)))
    return lambda v: any(low <= v <= high for low, high in ranges)


def main():
    folder = sys.argv[1]
    ini = configparser.ConfigParser(interpolation=None, strict=False)
    ini.optionxform = str.lower
    ini.read(os.path.join(folder, "database.ini"))
    section = ini["Database 1"]
    population_fields = set(section["popvars"].split("~"))
    selections = []
    for key in SELECTIONS:
        field, _, listed = section[key.lower()].partition("~")
        selections.append((field, values(listed.split("~")[0])))
    cases = defaultdict(int)
    for name in ("cases1.csv", "cases2.csv"):
        for row in read_rows(os.path.join(folder, name)):
            if all(test(row[field]) for field, test in selections):
                cases[(row["Sex"], row["Race"])] += 1
    populations = defaultdict(int)
    for row in read_rows(os.path.join(folder, "populations.csv")):
        if row["Geographic Level"] != 0:
            continue
        if all(test(row[field]) for field, test in selections if field in population_fields):
            populations[(row["Sex"], row["Race"])] += row["Count"]
    print("# sex, race, cases, population (make_rate_counts.py on the sample database)")
    for key in sorted(set(cases) | set(populations)):
        print(key[0], key[1], cases[key], populations[key])


if __name__ == "__main__":
    main()
