// The gallery's registry database: generated into a temporary folder, which also serves as the program's temporary
// and user-variable folder, and a catalogue on it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TObData;

// Writes the database into root + "/data" (cases records from seed), lets extend change that folder, then loads
// the catalogue from it; false when the catalogue finds no usable database.
bool OpenSampleRegistry(const std::string& root, int32_t cases, uint64_t seed, TObData& catalogue,
                        const std::function<void(const std::string& folder)>& extend = {});
