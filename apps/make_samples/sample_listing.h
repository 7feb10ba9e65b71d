// The case-listing sample calculated over a small synthetic database and saved as a case-listing table file, for
// the pictures and tests of the record grid.
#pragma once

#include <cstdint>
#include <string>

namespace sample_sessions {

// Writes a database of cases (seed) into folder/db, calculates the case-listing sample over it (settled as a run
// settles it) and saves the result as folder/case-listing.vlm; answers that path. Raises QmException when the
// calculation fails.
std::string WriteSampleListing(const std::string& folder, int32_t cases, uint64_t seed);

}  // namespace sample_sessions
