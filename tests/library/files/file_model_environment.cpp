// Sets up, once per test program, the process-wide registries that library start-up would fill: the flag types,
// the filter kinds and the global format library.
#include <gtest/gtest.h>

#include "tests/library/files/library_environment.h"

namespace {

[[maybe_unused]] ::testing::Environment* const theEnvironment =
    ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

}  // namespace
