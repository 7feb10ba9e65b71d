#!/usr/bin/env python3
"""The records of a case listing sorted by patient and record number under three of the database's standard selections.

Usage: make_listing_records.py DATABASE_FOLDER > tests/fixtures/sessionui/listing_records.txt

DATABASE_FOLDER is the sample database (its database.ini, cases1.csv and cases2.csv, the generator's CSV copies of
the case files). The standard selections of malignant behaviour, male or female sex and known age of section
"Database 1" select the cases, as in make_rate_counts.py. First the number of records listed, then a line for each of
the first 200 in the listing's order: its columns sex, race and the year of diagnosis as the database codes it (the
year less 1800), then its sort keys patient ID and record number, which the listing shows after the columns.
"""
import sys

from make_frequency_counts import selected_cases


def main():
    records = selected_cases(sys.argv[1])
    records.sort(key=lambda row: (row["Patient ID"], row["Record Number"]))
    print("# sex, race, year code, patient ID, record number (make_listing_records.py on the sample database)")
    print(len(records))
    for row in records[:200]:
        print(row["Sex"], row["Race"], row["Year of Diagnosis"], row["Patient ID"], row["Record Number"])


if __name__ == "__main__":
    main()
