// Writes a synthetic population-based cancer-registry database into a folder, through the library's own writers:
// the CBF data files with their descriptors, the format dictionaries and database.ini.
//
// The database (file names and fields in registry_layout.h):
//   [Database 1]           cases of four registries, 1992-2021, in two case files (registries 1-2 and 3-4) with one
//                          header; populations by year, single year of age (85 and over together), sex, race and
//                          geography (all registries, each registry, each county: the geographic level field tells
//                          them apart); one summary set of case counts by year, age, sex, race and registry; the
//                          special-variable keys of every session kind; linked to
//   [Database 2]           the patient file, one record per patient in ascending patient ID;
//   [ExpectedRateTable 1]  one-year expected survival by year, age, sex and race, in millionths;
//   [StdMilID.1]           the 2000 US standard population (census counts) by single year of age;
//   [StdMil.Age at Diagnosis]  the 2000 US standard million, named after the age variable.
// The options' layout lays the same records out as a registry's database may be laid out: fields without categories,
// files in a subfolder, keys in capitals or left out, file names with back-slashes, the expected-rate table in a
// data location of its own. The same seed gives the same bytes in every data file, whatever the layout. The cases are
// written as they are made, so memory does not grow with their number; database.ini is written last, so a folder
// without it holds no finished database.
#pragma once

#include <cstdint>
#include <string>

#include "apps/make_database/registry_formats.h"
#include "apps/make_database/registry_layout.h"
#include "library/core/qm_progress.h"

namespace synthetic_registry {

struct RegistryDatabaseOptions {
  // Made when missing; it must not hold any file (nor must the layout's rate location).
  std::string folder;
  // Case records (tumours), 1 or more.
  int32_t cases = 0;
  uint64_t seed = 0;
  // Each data file also as CSV: field names, then the stored codes.
  bool csv = false;
  DatabaseLayout layout;
};

struct RegistryDatabaseCounts {
  int32_t patients = 0;
  int32_t caseRecords[2] = {0, 0};
  int32_t populationRecords = 0;
  int32_t summaryRecords = 0;
};

// Needs the library started (QmInitializeLibrary). Reports the step in the progress's message and the share of the
// cases written as its percentage; a progress that stops continuing ends the work with QmOperationCanceled.
RegistryDatabaseCounts WriteRegistryDatabase(const RegistryDatabaseOptions& options,
                                             QmProgressInterface& progress = QmDefaultProgress);

// Lays the formats of the population and expected-rate tables of a database that WriteRegistryDatabase wrote into the
// folder in the sample's layout out anew as formats says: registry.fmt written again, expected_rates.fmt written or
// removed, and the expected-rate table's "Format" in database.ini set to its dictionary; the data files stay as they
// are. Needs the library started.
void LayOutTableFormats(const std::string& folder, const TableFormats& formats);

}  // namespace synthetic_registry
