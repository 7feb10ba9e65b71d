#!/usr/bin/env python3
"""Cases and populations by sex and the groupings of a merged variable, counted from the generator's CSV copies.

Usage: make_merged_counts.py DATABASE_FOLDER > tests/fixtures/dictionary/merged_counts.txt

The merged variable is the one the merged editor's end-to-end test makes: White Males (sex 1 and race 1), Black
Females (sex 2 and race 2), and Other for every other record. Cases come from cases1.csv and cases2.csv, those
that the crude-rate sample's standard selections keep (malignant behaviour, known age, male or female, in the
limited-use database); populations from the rows of populations.csv whose Geographic Level is 0 (all registries). Writes one line per sex
(1 male, 2 female) and grouping, in that order: sex, grouping number (0 to 2), cases, population.
"""
import csv
import sys


def grouping_of(sex, race):
    if sex == 1 and race == 1:
        return 0
    if sex == 2 and race == 2:
        return 1
    return 2


def selected(row):
    """Whether the crude-rate sample's standard selections keep the case."""
    return (int(row["Behavior"]) == 3 and int(row["Age at Diagnosis"]) <= 110 and int(row["Sex"]) in (1, 2)
            and int(row["Limited-Use Case"]) == 1)


def main():
    folder = sys.argv[1]
    cases = {}
    populations = {}
    for name in ("cases1.csv", "cases2.csv"):
        with open(f"{folder}/{name}", newline="") as stream:
            for row in csv.DictReader(stream):
                if not selected(row):
                    continue
                sex = int(row["Sex"])
                key = (sex, grouping_of(sex, int(row["Race"])))
                cases[key] = cases.get(key, 0) + 1
    with open(f"{folder}/populations.csv", newline="") as stream:
        for row in csv.DictReader(stream):
            if int(row["Geographic Level"]) == 0:
                sex = int(row["Sex"])
                key = (sex, grouping_of(sex, int(row["Race"])))
                populations[key] = populations.get(key, 0) + int(row["Count"])
    print("# sex, grouping (White Males, Black Females, Other), cases, population")
    for sex in (1, 2):
        for grouping in range(3):
            print(sex, grouping, cases.get((sex, grouping), 0), populations.get((sex, grouping), 0))


if __name__ == "__main__":
    main()
