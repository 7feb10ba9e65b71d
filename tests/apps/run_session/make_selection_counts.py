#!/usr/bin/env python3
"""Cohort selection counts of the MP-SIR calculation over the generator's CSV copies of the case files.

Usage: make_selection_counts.py DATABASE_FOLDER > tests/fixtures/sir/selection_counts.txt

For each index-tumour rule (session parameter 21) with the malignancies-only selection (parameter 22): the records
read, those left by the rule (selection count 1), after the malignancies-only selection (count 2) and at the end
(count 8), summed over both case files. Rules: 0 sequence number 0 or 1; 1 each person's first record; 2 the first
malignant primary flag; 3 malignant records, then each person's first of them; 4 each person's first record after
the malignancies-only selection. Persons are the runs of records with one patient ID.
"""
import csv
import sys


def first_per_person(rows):
    kept, last = [], None
    for row in rows:
        if row["Patient ID"] != last:
            kept.append(row)
        last = row["Patient ID"]
    return kept


def counts(rows, rule):
    malignant = lambda rs: [r for r in rs if r["Behavior"] == "3"]
    read = len(rows)
    if rule == 0:
        rows = [r for r in rows if r["Sequence Number"] in ("0", "1")]
    elif rule == 1:
        rows = first_per_person(rows)
    elif rule == 2:
        rows = [r for r in rows if r["First Malignant Primary"] == "1"]
    elif rule == 3:
        rows = first_per_person(malignant(rows))
    after_rule = len(rows)
    after_malignant = 0
    if rule != 1:
        rows = malignant(rows)
        after_malignant = len(rows)
    if rule == 4:
        rows = first_per_person(rows)
        after_rule = len(rows)
    return [read, after_rule, after_malignant, len(rows)]


def main():
    folder = sys.argv[1]
    files = []
    for name in ("cases1.csv", "cases2.csv"):
        with open(f"{folder}/{name}", newline="") as stream:
            files.append(list(csv.DictReader(stream)))
    print("# rule, records read, after the index-tumour rule, after malignancies only, at the end")
    for rule in range(5):
        total = [0, 0, 0, 0]
        for rows in files:
            total = [a + b for a, b in zip(total, counts(rows, rule))]
        print(rule, *total)


if __name__ == "__main__":
    main()
