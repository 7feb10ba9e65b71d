// The synthetic registry database of a test, made once per test program for each number of cases, seed, CSV choice
// and layout and copied into every later test's folder: the same options give the same bytes, and no file of the
// database names its folder. Most of a window test's time went into writing the populations of its database.
#pragma once

#include "apps/make_database/database_generator.h"

namespace test_support {

// As synthetic_registry::WriteRegistryDatabase with the default progress (the library started the first time for
// each set of options); a folder that is not new or empty is refused by the generator itself, and a layout with a
// location of its own for the expected-rate table is written by it too.
synthetic_registry::RegistryDatabaseCounts WriteCachedRegistryDatabase(
    const synthetic_registry::RegistryDatabaseOptions& options);

}  // namespace test_support
