// The two ini documents of a data location: database.ini, which lists the databases, rate tables and standard
// populations of the location, and version.ini, which records the server state a server location's cache holds;
// with the comparison of the program's version against a section's minimum version.
#pragma once

#include <cstdint>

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
// "Sum"n"Header", "Format") by a relative name that leads out of the folder of database.ini ("../outside.bin"), as
// "key=value"; empty when there is none. A file named by an absolute path is allowed.
QmString GetClimbingFileLine(QmIniSection& section);

// Whether a program version meets a section's minimum version: the program's version is cut at its first "-";
// both are split at "." into decimal fields compared pairwise from the left; the first field that differs decides;
// a program version whose fields run out first fails; an empty minimum version always passes.
bool MeetsMinimumVersion(const char* programVersion, const char* minimumVersion);
