// database.ini of the synthetic registry: the two databases, the expected-rate table and the two standard
// populations, with every key the catalogue, the opened database and the session pages read of them.
#pragma once

#include <cstdint>
#include <string>

#include "apps/make_database/registry_formats.h"

namespace synthetic_registry {

void WriteDatabaseIni(const std::string& folder, uint64_t seed);
// The expected-rate table's "Format" in the folder's database.ini set to the dictionary the formats give it.
void SetExpectedRateFormatFile(const std::string& folder, const TableFormats& formats);

}  // namespace synthetic_registry
