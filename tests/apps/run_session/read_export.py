#!/usr/bin/env python3
"""Reads an export of run-session back as R, SAS or a spreadsheet would, and checks it against the result.

    read_export.py DICTIONARY DATA CELLS SHOWN [RECORDS]

DICTIONARY is the export's dictionary and DATA its data file (expanded first when the dictionary says it is gzipped).
CELLS is run-session's --cells output of the same result (page, row, column, value with 17 digits or ".", flag word;
tab-separated). SHOWN tells what the result window shows, one tab-separated line each:
    matrix        the matrix's flag word
    levels        the row-level names, the column-level names and the page-level names, each joined by "|"
    page          page number, the page's name texts as text=index joined by "|", the page's flag word
    cell          page, row, column, row hidden (0/1), column hidden (0/1), column type code, the cell's text as the
                  window shows it, the row heading's and the column heading's texts as text=index joined by "|"
    listing       the listed fields' names, joined by "|"
    labelled      for each listed field, 1 when the window shows its values by their labels (so that a text of
                  digits need not be the stored code), else 0, joined by "|"
    field         record (from 0), listed field (from 0), the field's text as the window shows it (for the
                  first records; every record is counted)

The data file is parsed with Python's csv module in the dialect the dictionary's [Export Options] describe (the
delimiter, double quotes, a doubled quote inside a quoted field) and its line ends must all be those the dictionary
names. Expected records are built here from SHOWN and CELLS alone: one per visible row and column group (columns
sharing their column-variable texts form a group; a last column level named "Statistic" is not a column variable),
or with "Column Variables as Stats" one per visible row with every visible column. Level fields must be the heading
indexes (numeric) with the dictionary's [Format=...] label equal to the heading's text, or the heading texts;
cell fields must round the CELLS value to the decimals the window shows, carry the footnote symbols of the flag word
exactly where the column has a type code and flags are included, and be the missing character where the window
shows nothing. Header names must be the dictionary's variable names.

RECORDS, when given, receives the records as parsed, one line each with the fields joined by the unit separator
(0x1f), for read_export.R to compare with R's reading.

A survival result's records (the dictionary's session type "Survival") are checked page by page in page order: each
opens with its page kind's code (numeric) or type text, the first page of a kind is preceded by a header (when names
are included) that names the fields of the kind's variables section; a life or period life page has a record per
row with cases (first cell not 0) with the page's name texts, the interval and every visible column; a summary page
a record per visible row and column group (the column headings' innermost level starting again at 0) with the page's
name texts after the first, the row's texts, the column's texts but the statistic and the group's visible columns;
a Z-test page a record per visible cell with the page's name texts after the first and the row's and column's
first texts.

A prevalence export (the dictionary's session type "Limited-Duration Prevalence") has records of three page kinds,
told by the page's flag word (0x40 prevalence, 0x100 survival summary, else detailed survival), each starting with
the page type (0, 1, 2 or "Prevalence Page", "Summary Survival Page", "Detailed Survival Page") and named in a
dictionary section of its own; with names, each kind's header record comes just before its first page. Prevalence
pages give one record per row, hidden or not, and column group (the page, row and column levels the section lists,
the group's visible cells); the summary page one per row (the cohort levels, the visible cells); a detailed page one
per row whose first cell is not -1 (the cohort levels from the page name after its first text, the row number from 1,
the visible cells).

An MP-SIR export (session type "MP-SIR") has records of its observed/expected (0x40) or frequency pages (0x80),
each starting with the page type (0, 1 or "MPSir OE Page", "MPSir Frequency Page"); with names, page 0's header
record comes first; one record per row, hidden or not, and column group: the page's, the row's (none for the single
row of a table without row variables) and the column's texts, named in the order of the kind's section, then the
group's visible cells.

Exit status 0 when everything agrees, 1 with the first differences otherwise.
"""

import configparser
import csv
import gzip
import io
import sys

SYMBOLS = "~*#!^+@&"
DELIMITERS = {"tab": "\t", "space": " ", "comma": ",", "semi-colon": ";"}


def read_tsv(path):
    with open(path, newline="", encoding="latin-1") as handle:
        return [line.rstrip("\n").split("\t") for line in handle if line.rstrip("\n")]


def strings(text):
    """Heading texts "text=index|..." as (text, index) pairs."""
    if text == "":
        return []
    pairs = []
    for part in text.split("|"):
        label, _, index = part.rpartition("=")
        pairs.append((label, int(index)))
    return pairs


def symbols(flags):
    return "".join(SYMBOLS[bit] for bit in range(8) if flags & (0x40 << bit))


def unquoted(value):
    return value[1:-1] if len(value) >= 2 and value[0] == '"' and value[-1] == '"' else value


def decimals(text):
    return len(text) - text.index(".") - 1 if "." in text else 0


def number_part(text):
    """The number in a cell's text: the characters from the first digit, sign or point to the last digit."""
    first = next((i for i, c in enumerate(text) if c.isdigit() or c in "-."), None)
    last = max((i for i, c in enumerate(text) if c.isdigit()), default=None)
    if first is None or last is None:
        return None
    return text[first:last + 1]


class Checker:
    def __init__(self):
        self.failures = []
        self.checked = 0

    def expect(self, where, actual, expected):
        self.checked += 1
        if actual != expected and len(self.failures) < 20:
            self.failures.append(f"{where}: {actual!r} instead of {expected!r}")

    def fail(self, where, what):
        if len(self.failures) < 20:
            self.failures.append(f"{where}: {what}")


class Export:
    def __init__(self, dictionary_path, data_path):
        self.dictionary = configparser.ConfigParser(interpolation=None, strict=False)
        self.dictionary.optionxform = str
        with open(dictionary_path, encoding="latin-1", newline="") as handle:
            text = handle.read()
        self.crlf_dictionary = "\r\n" in text and "\n" not in text.replace("\r\n", "")
        self.dictionary.read_string(text)
        options = self.dictionary["Export Options"]
        self.gzipped = options.get("GZipped") == "true"
        self.format = options.get("Variable format")
        self.unix = options.get("File format") == "UNIX"
        self.delimiter = DELIMITERS[options.get("Field delimiter", "tab")]
        self.missing = "." if options.get("Missing character") == "period" else " "
        self.quotes = options.get("Fields with delimiter in quotes") == "true"
        self.remove_separators = options.get("Remove thousands separators") == "true"
        self.flags_included = options.get("Flags included") == "true"
        self.names = options.get("Variable names included") == "true"
        self.column_vars = options.get("Column Variables as Stats") == "true"
        with open(data_path, "rb") as handle:
            raw = handle.read()
        self.compressed = raw[:2] == b"\x1f\x8b"
        if self.gzipped:
            raw = gzip.decompress(raw)
        self.text = raw.decode("latin-1")
        self.records = list(csv.reader(io.StringIO(self.text, newline=""), delimiter=self.delimiter, quotechar='"',
                                       doublequote=True, quoting=csv.QUOTE_MINIMAL, strict=True))
        variables = self.dictionary["Variables"] if self.dictionary.has_section("Variables") else {}
        self.variable_names = []
        for n in range(1, len(variables) + 1):
            if f"Var{n}Name" not in variables:
                break
            self.variable_names.append(unquoted(variables[f"Var{n}Name"]))

    def format_label(self, name, code):
        section = f"Format={name}"
        if not self.dictionary.has_section(section):
            return None
        return unquoted(self.dictionary[section].get(str(code), ""))


def check_line_ends(export, checker):
    text = export.text
    lines = text.split("\n")
    checker.expect("data file ends with its line end", text.endswith("\n"), True)
    if export.unix:
        checker.expect("UNIX line ends have no carriage return", "\r" in text, False)
    else:
        checker.expect("every line ends in CR LF", all(line.endswith("\r") for line in lines[:-1]), True)
    checker.expect("the dictionary's lines end in CR LF", export.crlf_dictionary, True)
    checker.expect("compressed exactly when the dictionary says so", export.compressed, export.gzipped)


def level_field(export, checker, where, field, text, index, name, named):
    if export.format == "numeric":
        checker.expect(where, field, str(index))
        label = export.format_label(name, index)
        if label is not None and not named:
            checker.expect(where + " label", label.lstrip(), text.lstrip())
    elif not named:
        checker.expect(where, field, text.lstrip().replace("~", " "))


def cell_field(export, checker, where, field, shown, value, flags, typed):
    expected_symbols = symbols(flags) if export.flags_included and typed else ""
    checker.expect(where + " symbols", field.endswith(expected_symbols), True)
    body = field[:len(field) - len(expected_symbols)] if expected_symbols else field
    if shown == "":
        checker.expect(where, field, expected_symbols if expected_symbols else export.missing)
        return
    if export.flags_included and not export.remove_separators:
        checker.expect(where, body, shown)
    if export.remove_separators:
        checker.expect(where + " has no separators", "," in body, False)
    number = number_part(body)
    if number is None or value is None:
        checker.fail(where, f"{body!r} is no number or the cell is missing")
        return
    places = decimals(number)
    checker.expect(where + " decimals", places, decimals(number_part(shown)))
    actual = float(number.replace(",", ""))
    tolerance = 0.5 * 10 ** -places * (1 + 1e-9) + 1e-12 * abs(value)
    checker.expect(where + f" rounds {value!r}", abs(actual - value) <= tolerance, True)


def read_matrix_shown(shown):
    matrix_flags = 0
    levels = ([], [], [])
    pages = {}
    page_flags = {}
    grid = {}
    for line in shown:
        if line[0] == "matrix":
            matrix_flags = int(line[1])
        elif line[0] == "levels":
            levels = tuple(part.split("|") if part else [] for part in line[1:4])
        elif line[0] == "page":
            pages[int(line[1])] = strings(line[2] if len(line) > 2 else "")
            page_flags[int(line[1])] = int(line[3]) if len(line) > 3 else 0
        elif line[0] == "cell":
            p, r, c = int(line[1]), int(line[2]), int(line[3])
            grid[(p, r, c)] = {"row_hidden": line[4] == "1", "column_hidden": line[5] == "1", "type": int(line[6]),
                               "text": line[7], "row": strings(line[8]), "column": strings(line[9])}
    return matrix_flags, levels, pages, grid, page_flags


def expected_matrix_records(export, levels, pages, grid):
    """(page, row, first column, level fields as (text, index, variable name), visible columns) per record."""
    row_levels, column_levels, page_levels = levels
    column_variables = len(column_levels) - (1 if column_levels and column_levels[-1] == "Statistic" else 0)
    expected = []
    for p in sorted(pages):
        rows = sorted({r for (pp, r, c) in grid if pp == p})
        columns = sorted({c for (pp, r, c) in grid if pp == p})
        for r in rows:
            if grid[(p, r, columns[0])]["row_hidden"]:
                continue
            groups = []
            for c in columns:
                key = tuple(grid[(p, r, c)]["column"][:column_variables])
                if not groups or (not export.column_vars and groups[-1][0] != key):
                    groups.append((key, []))
                groups[-1][1].append(c)
            for _, group in groups:
                first = grid[(p, r, group[0])]
                fields = [(text, index, page_levels[i]) for i, (text, index) in enumerate(pages[p][:len(page_levels)])]
                fields += [(text, index, row_levels[i]) for i, (text, index) in enumerate(first["row"])]
                if not export.column_vars:
                    fields += [(text, index, column_levels[i])
                               for i, (text, index) in enumerate(first["column"][:column_variables])]
                visible = [c for c in group if not grid[(p, r, c)]["column_hidden"]]
                expected.append((p, r, group[0], fields, visible))
    return expected


def check_matrix(export, checker, shown, cells):
    values = {}
    for page, row, column, value, flags in cells:
        values[(int(page), int(row), int(column))] = (None if value == "." else float(value), int(flags))
    matrix_flags, levels, pages, grid, _ = read_matrix_shown(shown)
    if matrix_flags & 0x1000:
        checker.expect("symbols the matrix hides are never included", export.flags_included, False)
    records = export.records
    if export.names:
        checker.expect("header names", records[0], [name.replace("~", " ") for name in export.variable_names])
        records = records[1:]
    expected = expected_matrix_records(export, levels, pages, grid)
    checker.expect("records", len(records), len(expected))
    for record, (p, r, start, fields, visible) in zip(records, expected):
        where = f"page {p} row {r} group {start}"
        if not visible:
            checker.expect(where, record, [field for field in record[:len(fields)]] + [""])
            continue
        if len(record) != len(fields) + len(visible):
            checker.fail(where, f"{len(record)} fields for {len(fields)} levels and {len(visible)} cells: {record}")
            continue
        checker.expect(where + " one field per variable", len(record), len(export.variable_names))
        for i, (text, index, name) in enumerate(fields):
            level_field(export, checker, f"{where} level {i}", record[i], text, index, name, export.column_vars)
        for j, c in enumerate(visible):
            value, flags = values[(p, r, c)]
            cell = grid[(p, r, c)]
            cell_field(export, checker, f"{where} column {c}", record[len(fields) + j], cell["text"], value, flags,
                       cell["type"] != 0)


SURVIVAL_KINDS = {0x40: ("0", "Survival Life Page", "Life Page Variables"),
                  0x80: ("1", "Survival Summary Page", "Summary Page Variables"),
                  0x100: ("2", "Survival Z-Test Page", "Z-Statistics Page Variables"),
                  0x200: ("3", "Survival Period Life Page", "Period Life Page Variables"),
                  0x400: ("4", "Survival Period Summary Page", "Period Summary Page Variables")}


def survival_page_kind(flags):
    if flags & 0x240:
        return 0x40 if flags & 0x40 else 0x200
    if flags & 0x480:
        return 0x80 if flags & 0x80 else 0x400
    return 0x100 if flags & 0x100 else 0


def section_names(export, section):
    if not export.dictionary.has_section(section):
        return []
    variables = export.dictionary[section]
    names = []
    while f"Var{len(names) + 1}Name" in variables:
        names.append(unquoted(variables[f"Var{len(names) + 1}Name"]))
    return names


def survival_page_records(export, kind, p, pages, grid, values):
    """(where, level fields as (text, index), interval (first text, label) or None, cells) of page p's records."""
    rows = sorted({r for (pp, r, c) in grid if pp == p})
    columns = sorted({c for (pp, r, c) in grid if pp == p})
    name = pages[p]
    expected = []
    if kind in (0x40, 0x200):
        labelled = export.format != "numeric" and len(grid[(p, rows[0], columns[0])]["row"]) > 1
        for r in rows:
            row = grid[(p, r, columns[0])]["row"]
            first = row[0][0].strip() if row else ""
            if values[(p, r, 0)][0] == 0.0 or not first:
                continue
            interval = (first, row[1][0] if len(row) > 1 else first, labelled)
            cells = [c for c in columns if not grid[(p, r, c)]["column_hidden"]]
            expected.append((f"page {p} row {r}", name, interval, [(r, c) for c in cells]))
    elif kind in (0x80, 0x400):
        size = next((c for c in columns[1:] if grid[(p, rows[0], c)]["column"][-1][1] == 0), len(columns))
        visible = [k for k in range(size) if not grid[(p, rows[0], k)]["column_hidden"]]
        for r in rows:
            if grid[(p, r, columns[0])]["row_hidden"]:
                continue
            for start in range(0, len(columns), size):
                cell = grid[(p, r, start)]
                fields = name[1:] + cell["row"] + cell["column"][:-1]
                expected.append((f"page {p} row {r} group {start}", fields, None,
                                 [(r, start + k) for k in visible if start + k in columns]))
    elif kind == 0x100:
        for r in rows:
            for c in columns:
                cell = grid[(p, r, c)]
                if cell["row_hidden"] or cell["column_hidden"]:
                    continue
                expected.append((f"page {p} row {r} column {c}", name[1:] + cell["row"][:1] + cell["column"][:1],
                                 None, [(r, c)]))
    return expected


def check_survival(export, checker, shown, cells):
    values = {}
    for page, row, column, value, flags in cells:
        values[(int(page), int(row), int(column))] = (None if value == "." else float(value), int(flags))
    _, _, pages, grid, page_flags = read_matrix_shown(shown)
    records = export.records
    position = 0
    headed = set()
    for p in sorted(pages):
        kind = survival_page_kind(page_flags.get(p, 0))
        if not kind:
            continue
        code, text, section = SURVIVAL_KINDS[kind]
        names = section_names(export, section)
        checker.expect(f"page {p} has its kind's variables", len(names) > 1, True)
        if export.names and kind not in headed:
            headed.add(kind)
            header = records[position] if position < len(records) else []
            checker.expect(f"header before page {p}", [field.replace("~", " ") for field in header], names)
            position += 1
        for where, fields, interval, page_cells in survival_page_records(export, kind, p, pages, grid, values):
            if position >= len(records):
                checker.fail(where, "no record")
                return
            record = records[position]
            position += 1
            checker.expect(where + " page type", record[0], code if export.format == "numeric" else text)
            levels = len(fields) + (1 if interval else 0)
            if len(record) != 1 + levels + len(page_cells) or len(record) != len(names):
                checker.fail(where, f"{len(record)} fields for {levels} levels, {len(page_cells)} cells and "
                                    f"{len(names)} variables: {record}")
                continue
            for i, (label, index) in enumerate(fields):
                level_field(export, checker, f"{where} level {i}", record[1 + i], label, index, names[1 + i], False)
            if interval:
                first, label, labelled = interval
                field = record[1 + len(fields)]
                checker.expect(where + " interval", field, label if labelled else first)
                if export.format == "numeric":
                    section_label = export.format_label(names[1 + len(fields)], first)
                    # The session's interval variable writes "<1 yr" where the page's row says "< 1 yr".
                    if section_label is not None:
                        checker.expect(where + " interval label", section_label.replace(" ", ""),
                                       label.replace(" ", ""))
            for j, (r, c) in enumerate(page_cells):
                value, flags = values[(p, r, c)]
                cell = grid[(p, r, c)]
                cell_field(export, checker, f"{where} column {c}", record[1 + levels + j], cell["text"], value, flags,
                           cell["type"] != 0)
    checker.expect("records", len(records), position)


PREVALENCE_KINDS = (("Prevalence Page Variables", "Prevalence Page"),
                    ("Summary Survival Page Variables", "Summary Survival Page"),
                    ("Detailed Survival Page Variables", "Detailed Survival Page"))


SUMMARY_STATISTICS = {"Alive at Start", "Alive at Prevalence Date", "Lost", "Dead", "Last Used Monthly Interval",
                      "Alive Last Used Monthly Interval", "Average Alive Per Interval Used",
                      "Average Alive Per Last Interval Used"}


def page_kind(flags):
    return 0 if flags & 0x40 else 1 if flags & 0x100 else 2


def section_variables(export, section):
    """(name, dimension) of the section's variables in order."""
    if not export.dictionary.has_section(section):
        return []
    keys = export.dictionary[section]
    variables = []
    n = 1
    while f"Var{n}Name" in keys:
        variables.append((unquoted(keys[f"Var{n}Name"]), keys.get(f"Var{n}Dimension", "")))
        n += 1
    return variables


def check_prevalence(export, checker, shown, cells):
    values = {}
    for page, row, column, value, flags in cells:
        values[(int(page), int(row), int(column))] = (None if value == "." else float(value), int(flags))
    _, _, pages, grid, page_flags = read_matrix_shown(shown)
    sections = [section_variables(export, section) for section, _ in PREVALENCE_KINDS]
    headers = [[name for name, _ in variables] for variables in sections]
    levels = {dimension: [name for name, d in sections[0] if d == dimension] for dimension in ("Page", "Row", "Column")}
    # The cohort variables stand after the page type, before the statistics (and "Interval" on detailed pages).
    cohorts = [name for name in headers[1][1:] if name not in SUMMARY_STATISTICS]
    if "Interval" in headers[2]:
        cohorts = headers[2][1:headers[2].index("Interval")]
    records = iter(export.records)
    written = set()
    count = 0

    def expect_record(where, fields, visible, p, r):
        nonlocal count
        record = next(records, None)
        count += 1
        if record is None:
            checker.fail(where, "missing")
            return
        if len(record) != len(fields) + len(visible):
            checker.fail(where, f"{len(record)} fields for {len(fields)} levels and {len(visible)} cells: {record}")
            return
        for i, (field, expected) in enumerate(zip(record, fields)):
            if isinstance(expected, tuple):
                text, index, name = expected
                level_field(export, checker, f"{where} level {i}", field, text, index, name, False)
            else:
                checker.expect(f"{where} field {i}", field, expected)
        for j, c in enumerate(visible):
            value, flags = values[(p, r, c)]
            cell = grid[(p, r, c)]
            cell_field(export, checker, f"{where} column {c}", record[len(fields) + j], cell["text"], value, flags,
                       cell["type"] != 0)

    for p in sorted(pages):
        kind = page_kind(page_flags[p])
        if export.names and kind not in written:
            written.add(kind)
            checker.expect(f"page {p} header", next(records, None), headers[kind])
        page_type = str(kind) if export.format == "numeric" else PREVALENCE_KINDS[kind][1]
        rows = sorted({r for (pp, r, c) in grid if pp == p})
        columns = sorted({c for (pp, r, c) in grid if pp == p})
        for r in rows:
            where = f"page {p} row {r}"
            if kind == 0:
                groups = []
                for c in columns:
                    column_strings = grid[(p, r, c)]["column"]
                    if not groups or column_strings[-1][1] == 0:
                        groups.append([])
                    groups[-1].append(c)
                for group in groups:
                    first = grid[(p, r, group[0])]
                    fields = [page_type]
                    fields += [(t, i, n) for (t, i), n in zip(pages[p], levels["Page"])]
                    fields += [(t, i, n) for (t, i), n in zip(first["row"], levels["Row"])]
                    fields += [(t, i, n) for (t, i), n in zip(first["column"], levels["Column"])]
                    visible = [c for c in group if not grid[(p, r, c)]["column_hidden"]]
                    expect_record(f"{where} group {group[0]}", fields, visible, p, r)
            elif kind == 1:
                fields = [page_type] + [(t, i, n) for (t, i), n in zip(grid[(p, r, columns[0])]["row"], cohorts)]
                visible = [c for c in columns if not grid[(p, r, c)]["column_hidden"]]
                expect_record(where, fields, visible, p, r)
            else:
                if values[(p, r, columns[0])][0] == -1:
                    continue
                fields = [page_type] + [(t, i, n) for (t, i), n in zip(pages[p][1:], cohorts)] + [str(r + 1)]
                visible = [c for c in columns if not grid[(p, r, c)]["column_hidden"]]
                expect_record(where, fields, visible, p, r)
    checker.expect("records", next(records, None), None)
    checker.expect("some records", count > 0, True)


MPSIR_KINDS = (("MPSir O/E Page Variables", "MPSir OE Page"), ("MPSir Frequency Page Variables", "MPSir Frequency Page"))
NO_ROW_TEXTS = ("All Selected Events", "Frequencies")


def check_mpsir(export, checker, shown, cells):
    values = {}
    for page, row, column, value, flags in cells:
        values[(int(page), int(row), int(column))] = (None if value == "." else float(value), int(flags))
    _, _, pages, grid, page_flags = read_matrix_shown(shown)
    first_page = min(pages)
    kind = 0 if page_flags[first_page] & 0x40 else 1
    header = [name for name, _ in section_variables(export, MPSIR_KINDS[kind][0])]
    records = iter(export.records)
    if export.names:
        checker.expect("header", next(records, None), header)
    page_type = str(kind) if export.format == "numeric" else MPSIR_KINDS[kind][1]
    count = 0
    for p in sorted(pages):
        rows = sorted({r for (pp, r, c) in grid if pp == p})
        columns = sorted({c for (pp, r, c) in grid if pp == p})
        for r in rows:
            groups = []
            for c in columns:
                if not groups or grid[(p, r, c)]["column"][-1][1] == 0:
                    groups.append([])
                groups[-1].append(c)
            for group in groups:
                first = grid[(p, r, group[0])]
                # The level fields: the page's, the row's (none for the one row without row variables) and the
                # column's texts but the statistic, named in the section's order.
                row_texts = [] if first["row"][0][0] in NO_ROW_TEXTS and len(rows) == 1 else first["row"]
                texts = pages[p] + row_texts + first["column"][:-1]
                fields = [page_type] + [(t, i, n) for (t, i), n in zip(texts, header[1:])]
                visible = [c for c in group if not grid[(p, r, c)]["column_hidden"]]
                where = f"page {p} row {r} group {group[0]}"
                record = next(records, None)
                count += 1
                if record is None or len(record) != len(fields) + len(visible):
                    checker.fail(where, f"{record} for {len(fields)} levels and {len(visible)} cells")
                    continue
                for i, (field, expected) in enumerate(zip(record, fields)):
                    if isinstance(expected, tuple):
                        level_field(export, checker, f"{where} level {i}", field, *expected, False)
                    else:
                        checker.expect(f"{where} field {i}", field, expected)
                for j, c in enumerate(visible):
                    value, flags = values[(p, r, c)]
                    cell_field(export, checker, f"{where} column {c}", record[len(fields) + j],
                               grid[(p, r, c)]["text"], value, flags, grid[(p, r, c)]["type"] != 0)
    checker.expect("records", next(records, None), None)
    checker.expect("some records", count > 0, True)


def check_listing(export, checker, shown, cells):
    names = []
    labelled = []
    texts = {}
    for line in shown:
        if line[0] == "listing":
            names = line[1].split("|")
        elif line[0] == "labelled":
            labelled = [flag == "1" for flag in line[1].split("|")]
        elif line[0] == "field":
            texts[(int(line[1]), int(line[2]))] = line[3] if len(line) > 3 else ""
    values = {}
    for _, record, column, value, _ in cells:
        values[(int(record), int(column))] = value
    records = export.records
    if export.names:
        checker.expect("header names", records[0], names)
        records = records[1:]
    checker.expect("listed variables", export.variable_names, names)
    checker.expect("records", len(records), 1 + max((r for r, _ in values), default=-1))
    shown_records = 1 + max((r for r, _ in texts), default=-1)
    for r, record in enumerate(records[:shown_records]):
        checker.expect(f"record {r} fields", len(record), len(names))
        for column, field in enumerate(record[:len(names)]):
            where = f"record {r} field {column}"
            text = texts[(r, column)]
            plain = text.replace(",", "")
            expected = export.missing if text == "." else text if text != "" else " "
            if export.remove_separators and plain.isdigit():
                expected = plain
            checker.expect(where, field, expected)
            if plain.lstrip("-").isdigit() and not labelled[column]:
                checker.expect(where + " stored value", field.replace(",", ""), values[(r, column)])


def main(arguments):
    if len(arguments) not in (5, 6):
        sys.stderr.write(__doc__)
        return 2
    export = Export(arguments[1], arguments[2])
    if len(arguments) == 6:
        with open(arguments[5], "w", encoding="latin-1", newline="\n") as handle:
            handle.writelines("\x1f".join(record) + "\n" for record in export.records)
    shown = read_tsv(arguments[4])
    cells = read_tsv(arguments[3])
    checker = Checker()
    check_line_ends(export, checker)
    if any(line[0] == "listing" for line in shown):
        check_listing(export, checker, shown, cells)
    elif export.dictionary.get("Session Options", "Type", fallback="") == "Survival":
        check_survival(export, checker, shown, cells)
    elif export.dictionary.get("Session Options", "Type", fallback="") == "Limited-Duration Prevalence":
        check_prevalence(export, checker, shown, cells)
    elif export.dictionary.get("Session Options", "Type", fallback="") == "MP-SIR":
        check_mpsir(export, checker, shown, cells)
    else:
        check_matrix(export, checker, shown, cells)
    if checker.failures:
        print("\n".join(checker.failures))
        return 1
    if checker.checked == 0:
        print("nothing was checked")
        return 1
    print(f"{checker.checked} values agree")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
