#!/usr/bin/env python3
"""Writes the text that copying every row of the case-listing sample puts on the clipboard, rebuilt from a
generated database's CSV copies with the standard library only.

    make_record_grid_copy.py DATABASE > tests/fixtures/record_grid/sample-copy.txt

DATABASE is a folder written by `make-database --out DATABASE --cases 300 --seed 1 --csv` (the test makes the same
database and the case-listing sample over it). The sample lists every case of both case files, sorted by patient and
record number, with the columns below. Its session variables carry no labels, so a column shows the stored code
whether it is displayed formatted or unformatted: the one text stands for both copies. The header line holds the
field names; cells are separated by a TAB and every line ends with CR LF.
"""

import csv
import glob
import os
import sys

COLUMNS = ["Patient ID", "Record Number", "Year of Diagnosis", "Age at Diagnosis", "Sex", "Race", "Primary Site",
           "Stage"]


def main():
    folder = sys.argv[1]
    cases = []
    for path in sorted(glob.glob(os.path.join(folder, "cases*.csv"))):
        with open(path, newline="") as data:
            cases.extend(csv.DictReader(data))
    cases.sort(key=lambda case: (int(case["Patient ID"]), int(case["Record Number"])))
    lines = ["\t".join(COLUMNS)]
    lines.extend("\t".join(str(int(case[column])) for column in COLUMNS) for case in cases)
    sys.stdout.buffer.write(("\r\n".join(lines) + "\r\n").encode("ascii"))


if __name__ == "__main__":
    main()
