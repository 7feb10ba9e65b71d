// database.ini of the synthetic registry: the two databases, the expected-rate table and the two standard
// populations, with every key the catalogue, the opened database and the session pages read of them, written as the
// layout lays them out (registry_layout.h DatabaseLayout).
#pragma once

#include <cstdint>
#include <string>

#include "apps/make_database/registry_formats.h"
#include "apps/make_database/registry_layout.h"

namespace synthetic_registry {

// A key as the layout writes it.
std::string LaidOutKey(const DatabaseLayout& layout, const char* key);
// A file of a location, named relative to the location's folder with "/", as the layout's database.ini names it.
std::string LaidOutFileName(const DatabaseLayout& layout, const std::string& relative);

// Raises when the layout leaves out a key that the case database's section does not have.
void CheckOmittedKeys(const DatabaseLayout& layout);
// The database's database.ini in folder and, when the layout gives the expected-rate table a location of its own,
// the table's database.ini there.
void WriteDatabaseIni(const std::string& folder, uint64_t seed, const DatabaseLayout& layout);
// The expected-rate table's "Format" in the folder's database.ini set to the dictionary the formats give it (the
// sample's layout).
void SetExpectedRateFormatFile(const std::string& folder, const TableFormats& formats);

}  // namespace synthetic_registry
