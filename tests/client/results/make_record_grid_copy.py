#!/usr/bin/env python3
"""Writes the text that copying every row of the case-listing sample puts on the clipboard, rebuilt from a
generated database's CSV copies and its format dictionary with the standard library only.

    make_record_grid_copy.py DATABASE > tests/fixtures/record_grid/sample-copy.txt
    make_record_grid_copy.py --codes DATABASE > tests/fixtures/record_grid/sample-copy-codes.txt

DATABASE is a folder written by `make-database --out DATABASE --cases 300 --seed 1 --csv` (the test makes the same
database and the case-listing sample over it). The sample lists every case of both case files, sorted by patient and
record number, with the columns below. Its variables carry the database's groupings, as the case-listing dialog
stores them: displayed formatted, a column shows the label of the first line of the field's format in registry.fmt
whose value is the stored code alone (a line of a range or a list of values labels no single code, nor does a first
line labelled "* ", which names the field's range); a code without such a line, and every code displayed
unformatted (--codes), is shown as it is stored. The header line holds the field names; cells are separated
by a TAB and every line ends with CR LF.
"""

import csv
import glob
import os
import sys

COLUMNS = ["Patient ID", "Record Number", "Year of Diagnosis", "Age at Diagnosis", "Sex", "Race", "Primary Site",
           "Stage"]


def formats(path):
    """The lines (value text, label) of each [Format=NAME] section of a format dictionary."""
    result = {}
    lines = None
    with open(path, encoding="latin-1") as dictionary:
        for line in dictionary:
            line = line.rstrip("\r\n")
            if line.startswith("["):
                name = line[1:-1]
                lines = result.setdefault(name[len("Format="):], []) if name.startswith("Format=") else None
            elif lines is not None and "=" in line:
                lines.append(tuple(line.split("=", 1)))
    return result


def shown(lines, code):
    for index, (value, label) in enumerate(lines):
        if index == 0 and label.startswith("* "):
            continue
        if "-" not in value and "," not in value and int(value) == code:
            return label
    return str(code)


def main(arguments):
    codes = arguments[0] == "--codes"
    folder = arguments[-1]
    labels = formats(os.path.join(folder, "registry.fmt"))
    cases = []
    for path in sorted(glob.glob(os.path.join(folder, "cases*.csv"))):
        with open(path, newline="") as data:
            cases.extend(csv.DictReader(data))
    cases.sort(key=lambda case: (int(case["Patient ID"]), int(case["Record Number"])))
    lines = ["\t".join(COLUMNS)]
    for case in cases:
        values = [int(case[column]) for column in COLUMNS]
        lines.append("\t".join(str(value) if codes else shown(labels[column], value)
                               for column, value in zip(COLUMNS, values)))
    sys.stdout.buffer.write(("\r\n".join(lines) + "\r\n").encode("latin-1"))


if __name__ == "__main__":
    main(sys.argv[1:])
