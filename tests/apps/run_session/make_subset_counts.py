#!/usr/bin/env python3
"""Records that selection statements select in the generator's CSV copies of the case files.

Usage: make_subset_counts.py DATABASE_FOLDER > tests/fixtures/subsets/subset_counts.txt

Each statement is written out here by hand as a test of the CSV rows (not read by any parser of the program). For each
one the line gives the records of both case files it selects, then those of them whose First Malignant Primary flag is
1 (what an MP-SIR cohort keeps under the first-malignant index-tumour rule), then the statement, its lines joined by
"~".
"""
import csv
import sys


def number(row, field):
    return int(row[field])


STATEMENTS = [
    ("{main.Sex}=2", lambda r: number(r, "Sex") == 2),
    ("{main.Sex}=2~And {main.Year of Diagnosis}=210-215",
     lambda r: number(r, "Sex") == 2 and 210 <= number(r, "Year of Diagnosis") <= 215),
    ("{main.Race}=2,3~Or NOT {main.Stage}=9", lambda r: number(r, "Race") in (2, 3) or number(r, "Stage") != 9),
    ("({main.Age at Diagnosis}<50~Or {main.Age at Diagnosis}>=80)~And NOT {main.Primary Site}=5",
     lambda r: (number(r, "Age at Diagnosis") < 50 or number(r, "Age at Diagnosis") >= 80)
     and number(r, "Primary Site") != 5),
    ("{main.Sex}=9", lambda r: number(r, "Sex") == 9),
]


def main():
    rows = []
    for name in ("cases1.csv", "cases2.csv"):
        with open(f"{sys.argv[1]}/{name}", newline="") as stream:
            rows.extend(csv.DictReader(stream))
    print("# records selected, of them with First Malignant Primary 1, the statement (lines joined by ~)")
    for text, selects in STATEMENTS:
        chosen = [r for r in rows if selects(r)]
        first = [r for r in chosen if r["First Malignant Primary"] == "1"]
        print(len(chosen), len(first), text)


if __name__ == "__main__":
    main()
