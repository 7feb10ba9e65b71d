// The two ini documents of a data location: database.ini, which lists the databases, rate tables and standard
// populations of the location, and version.ini, which records the server state a server location's cache holds;
// with the comparison of the program's version against a section's minimum version.
#pragma once

#include <cstdint>
#include <vector>

#include "library/core/qm_string.h"
#include "library/io/qm_ini_file.h"

// Every open of database.ini and version.ini: load all sections, create a missing file, this open mode.
constexpr int32_t kCatalogIniOpenMode = QmIniFile::kOpenMode;
constexpr const char* kDatabaseIniName = "database.ini";
constexpr const char* kVersionIniName = "version.ini";

// The catalogue's lists, numbered as the type argument of its lookups.
constexpr int16_t kDatabaseList = 0;
constexpr int16_t kExpectedRateList = 1;
constexpr int16_t kReferentRateList = 2;
constexpr int16_t kStdPopulationList = 3;

// A named standard population's ID is its section's position in database.ini plus this.
constexpr int32_t kNamedStdMilBase = 50000;

// Whether an ID is that of a named standard population (ID > 49999).
bool IsNamedStdMilID(int32_t id) noexcept;

// What a database.ini section is to the catalogue, told by the beginning of its stored name (with its bracket):
//   "[Database" n "]"            list 0, ID from the key "ID", number n - 1
//   "[ExpectedRateTable" n "]"   list 1, ID from "ID", number n - 1
//   "[ReferentRateTable" n "]"   list 2, ID from "ID", number n - 1
//   "[StdMilID." id "]"          list 3, that ID, number 0
//   "[StdMil." name "]"          list 3, ID 50000 + the section's position, number 0, and the name
// n and id are read as decimal numbers after leading blanks (no digits give 0). Any other section has list -1.
struct TCatalogSection {
  int16_t list = -1;
  int32_t id = 0;
  int16_t number = 0;
  QmString name;
};

TCatalogSection ClassifySection(QmIniSection& section, int32_t position);

// The first of "CaseHeader", "Case1", "Sum1Header" and "Sum1_1" that is not empty: the section's test file; empty
// when all four are.
QmString GetSectionTestFile(QmIniSection& section);

// The first line of the section that names one of its files ("Case"n, "CaseHeader", "Pop"n, "PopHeader", "Sum"n"_"m,
// "Sum"n"Header", "Format", "StdFormat", its key in any letter case) by a name that leads out of the folder of
// database.ini ("../outside.bin", "/../outside.bin"), as "key=value"; empty when there is none. Every name is taken
// from that folder (LocationFileName), whatever separator it begins with.
QmString GetClimbingFileLine(QmIniSection& section);

// The file a section names, as the catalogue opens it and the session set-up names it: the location's folder (with
// its trailing separator) followed by the name, in which "\" separates folders as "/" does. A server's database,
// whose files the session names without a folder for the server to read in its own, keeps the name as it is.
QmString LocationFileName(const char* folder, const char* name);

// The values of a numbered family of keys: prefix 1, prefix 2, ... up to the first that is empty ("Case" gives the
// case files Case1 to Casen; "Sum2_" the files of summary set 2).
std::vector<QmString> GetNumberedValues(QmIniSection& section, const char* prefix);

// The data files of a database section, each a name relative to the location's folder: its case files ("Case"n) and
// the files of each of its summary sets ("Sum"n"_"m, sets 1, 2, ... up to the first without a first file), which a
// case listing reads where the database has no case files.
std::vector<QmString> GetSectionDataFiles(QmIniSection& section);

// Whether a program version meets a section's minimum version: the program's version is cut at its first "-";
// both are split at "." into decimal fields compared pairwise from the left; the first field that differs decides;
// a program version whose fields run out first fails; an empty minimum version always passes.
bool MeetsMinimumVersion(const char* programVersion, const char* minimumVersion);
