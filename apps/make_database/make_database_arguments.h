// The command line of make-database: --out DIR --cases N --seed S [--csv] and the layout's options, or --help.
#pragma once

#include <span>

#include "apps/make_database/database_generator.h"

namespace synthetic_registry {

inline constexpr const char* kMakeDatabaseUsage =
    "Usage: make-database --out DIR --cases N --seed S [--csv] [LAYOUT...]\n"
    "  --out DIR    the database folder to write: new or empty\n"
    "  --cases N    the number of case records, 1 to 2147483647\n"
    "  --seed S     the seed of the random numbers, 0 to 18446744073709551615; one seed gives the same files\n"
    "  --csv        also write each data file as CSV (field names, then the stored codes)\n"
    "The same records laid out as a registry may lay them out (LAYOUT):\n"
    "  --no-categories      the fields of the data files name no category\n"
    "  --subfolder SUB      the data and format files in the folder SUB below each location's folder\n"
    "  --capital-keys       the keys of database.ini in capitals\n"
    "  --backslashes        database.ini names its files with back-slashes\n"
    "  --leave-out KEY      the case database's section without KEY (repeatable)\n"
    "  --rate-location DIR  the expected-rate table in a data location of its own, the folder DIR: new or empty\n";

struct MakeDatabaseCommand {
  bool help = false;
  RegistryDatabaseOptions options;
};

// The arguments after the program's name. A command line that does not hold exactly the options above raises a
// QmException that says what is wrong.
MakeDatabaseCommand ParseMakeDatabaseArguments(std::span<const char* const> arguments);

}  // namespace synthetic_registry
