#!/usr/bin/env python3
"""Cases and populations by sex and three age groups, counted from the generator's CSV copies of the data files.

Usage: make_age_group_counts.py DATABASE_FOLDER > tests/fixtures/dictionary/age_group_counts.txt

The age groups are those of the variable the editor's end-to-end test makes: Under 15 (ages 0-14), 15-49 and 50+
(50-110); cases of unknown age (253) fall in none. Cases come from cases1.csv and cases2.csv, those that the
crude-rate sample's standard selections keep (malignant behaviour, known age, male or female, in the limited-use
database); populations from the rows of populations.csv whose Geographic Level is 0 (all registries). Writes one line per sex (1 male, 2 female)
and group, in that order: sex, group number (0 to 2), cases, population.
"""
import csv
import sys

GROUPS = [(0, 14), (15, 49), (50, 110)]


def selected(row):
    """Whether the crude-rate sample's standard selections keep the case."""
    return (int(row["Behavior"]) == 3 and int(row["Age at Diagnosis"]) <= 110 and int(row["Sex"]) in (1, 2)
            and int(row["Limited-Use Case"]) == 1)


def group_of(age):
    for index, (low, high) in enumerate(GROUPS):
        if low <= age <= high:
            return index
    return None


def main():
    folder = sys.argv[1]
    cases = {}
    populations = {}
    for name in ("cases1.csv", "cases2.csv"):
        with open(f"{folder}/{name}", newline="") as stream:
            for row in csv.DictReader(stream):
                group = group_of(int(row["Age at Diagnosis"]))
                if group is not None and selected(row):
                    key = (int(row["Sex"]), group)
                    cases[key] = cases.get(key, 0) + 1
    with open(f"{folder}/populations.csv", newline="") as stream:
        for row in csv.DictReader(stream):
            group = group_of(int(row["Age at Diagnosis"]))
            if int(row["Geographic Level"]) == 0 and group is not None:
                key = (int(row["Sex"]), group)
                populations[key] = populations.get(key, 0) + int(row["Count"])
    print("# sex, age group (Under 15, 15-49, 50+), cases, population")
    for sex in (1, 2):
        for group in range(len(GROUPS)):
            print(sex, group, cases.get((sex, group), 0), populations.get((sex, group), 0))


if __name__ == "__main__":
    main()
