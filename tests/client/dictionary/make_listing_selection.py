#!/usr/bin/env python3
"""The cases a case listing selects by labels, counted from the generator's CSV copies of the case files.

Usage: make_listing_selection.py DATABASE_FOLDER > tests/fixtures/dictionary/listing_selection.txt

The selection (the one the statement editor test builds): primary site Stomach or Pancreas, race Black, and stage
not Unknown/unstaged. The labels are looked up in the database's format dictionary (registry.fmt: a section
"[Format=NAME]" per variable, a line "VALUE=LABEL" per code, VALUE a code or a range a-b) and the codes they stand for
are matched against the CSV columns of the same names. Writes the number of cases, then each case's patient ID and
record number in file order (cases1.csv, then cases2.csv).
"""
import csv
import sys

SELECTION = [
    # (variable, labels, negated)
    ("Primary Site", ["Stomach", "Pancreas"], False),
    ("Race", ["Black"], False),
    ("Stage", ["Unknown/unstaged"], True),
]


def read_formats(path):
    formats, current = {}, None
    with open(path, encoding="latin-1") as stream:
        for line in stream:
            line = line.rstrip("\r\n")
            if line.startswith("[") and line.endswith("]"):
                name = line[1:-1]
                current = formats.setdefault(name[len("Format="):], []) if name.startswith("Format=") else None
            elif current is not None and "=" in line:
                value, label = line.split("=", 1)
                current.append((value, label))
    return formats


def codes(lines, labels):
    chosen = set()
    for label in labels:
        values = [value for value, text in lines if text == label]
        if len(values) != 1:
            sys.exit(f"label {label!r} is not found once")
        low, _, high = values[0].partition("-")
        chosen.update(range(int(low), int(high or low) + 1))
    return chosen


def main():
    folder = sys.argv[1]
    formats = read_formats(f"{folder}/registry.fmt")
    tests = [(variable, codes(formats[variable], labels), negated) for variable, labels, negated in SELECTION]
    selected = []
    for name in ("cases1.csv", "cases2.csv"):
        with open(f"{folder}/{name}", newline="") as stream:
            for row in csv.DictReader(stream):
                if all((int(row[variable]) in chosen) != negated for variable, chosen, negated in tests):
                    selected.append((row["Patient ID"], row["Record Number"]))
    print("# cases selected by the listing test's statement, then each case's patient ID and record number")
    print(len(selected))
    for patient, record in selected:
        print(patient, record)


if __name__ == "__main__":
    main()
