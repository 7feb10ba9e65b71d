# Helpers that give every target of the project the same include root, warnings and test set-up.

add_library(orbalux_warnings INTERFACE)
target_compile_options(orbalux_warnings INTERFACE -Wall -Wextra)
# The project's own scripts build with warnings as errors; a user's compiler with a new warning still builds.
if(ORBALUX_WERROR)
  target_compile_options(orbalux_warnings INTERFACE -Werror)
endif()

# orbalux_library(<name> SOURCES <files...> [DEPS <targets...>])
function(orbalux_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE orbalux_warnings)
endfunction()

# The preferences of the test runs: a profile folder per shard under the build folder (XDG_CONFIG_HOME), emptied
# by the test "test_profiles_emptied" before any shard runs. Shards running at once then never see each other's
# preferences, and no test reads or writes the user's own.
set(ORBALUX_TEST_PROFILES "${CMAKE_BINARY_DIR}/test-profiles")

# orbalux_add_test_shards(<name> <shards> [<CTest test properties...>])
# Registers a GoogleTest executable as <shards> CTest tests, <name>/1 ... <name>/<shards>, each running every
# <shards>-th test case in one process, with a preference profile of its own. A process per test case would spend
# most of the run starting the large sanitized programs; a few shards per program still keep every core busy.
function(orbalux_add_test_shards name shards)
  foreach(index RANGE 1 ${shards})
    math(EXPR shard_index "${index} - 1")
    add_test(NAME ${name}/${index} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name}/${index} PROPERTIES
      ENVIRONMENT_MODIFICATION
        "GTEST_TOTAL_SHARDS=set:${shards};GTEST_SHARD_INDEX=set:${shard_index};XDG_CONFIG_HOME=set:${ORBALUX_TEST_PROFILES}/${name}-${index}"
      FIXTURES_REQUIRED orbalux_test_profiles
      ${ARGN})
  endforeach()
endfunction()

# orbalux_test(<name> SOURCES <files...> [DEPS <targets...>] [SHARDS <n>] [PROPERTIES <CTest test properties...>])
# One GoogleTest executable, run as SHARDS CTest tests (4 unless given) with the given properties.
function(orbalux_test name)
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;DEPS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_registry_database GTest::gtest GTest::gmock GTest::gtest_main
                        orbalux_warnings)
  target_compile_definitions(${name} PRIVATE
    ORBALUX_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    ORBALUX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 4)
  endif()
  orbalux_add_test_shards(${name} ${ARG_SHARDS} ${ARG_PROPERTIES})
endfunction()

# orbalux_benchmark(<name> SOURCES <files...> [DEPS <targets...>] [OWN_MAIN])
# A Google Benchmark program, its main() the library's unless OWN_MAIN. With the test suite it is also the test
# bench/<name>, which runs every benchmark of the program once on small data (ORBALUX_BENCH_SMALL, bench/bench_size.h)
# and offscreen, so that a benchmark that no longer runs fails the test run: it ends with a failure or skips itself
# with an error (Google Benchmark's "ERROR OCCURRED").
function(orbalux_benchmark name)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark orbalux_warnings)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE benchmark::benchmark_main)
  endif()
  if(ORBALUX_TESTS)
    add_test(NAME bench/${name} COMMAND ${name} --benchmark_min_time=0.000001
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(bench/${name} PROPERTIES
      ENVIRONMENT_MODIFICATION
        "ORBALUX_BENCH_SMALL=set:1;QT_QPA_PLATFORM=set:offscreen;XDG_CONFIG_HOME=set:${ORBALUX_TEST_PROFILES}/bench-${name}"
      FIXTURES_REQUIRED orbalux_test_profiles
      FAIL_REGULAR_EXPRESSION "ERROR OCCURRED")
  endif()
endfunction()

# orbalux_fuzz_target(<name> SOURCES <files...> [DEPS <targets...>] [SEEDS <folders of tests/fixtures...>])
# A fuzz target (fuzz/fuzz_target.h). Its sources become an object library that the replay test of the ordinary
# test run links, so that every input kept under tests/fixtures/fuzz/<name>/ runs through it. With ORBALUX_FUZZ the
# libFuzzer program <name>_fuzz is built as well (the target fuzz_programs builds them all), and <name>_fuzz.seeds
# beside it lists the seed folders that scripts/fuzz gives it: tests/fixtures/fuzz/<name> and the SEEDS folders.
function(orbalux_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;SEEDS" ${ARGN})
  add_library(fuzz_${name} OBJECT ${ARG_SOURCES})
  target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(fuzz_${name} PUBLIC fuzz_support ${ARG_DEPS} PRIVATE orbalux_warnings)
  set_property(GLOBAL APPEND PROPERTY ORBALUX_FUZZ_TARGETS fuzz_${name})
  if(ORBALUX_FUZZ)
    add_executable(${name}_fuzz ${PROJECT_SOURCE_DIR}/fuzz/libfuzzer_main.cpp)
    target_include_directories(${name}_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name}_fuzz PRIVATE fuzz_${name} orbalux_warnings)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_programs ${name}_fuzz)
    set(seeds "${PROJECT_SOURCE_DIR}/tests/fixtures/fuzz/${name}")
    foreach(folder IN LISTS ARG_SEEDS)
      list(APPEND seeds "${PROJECT_SOURCE_DIR}/tests/fixtures/${folder}")
    endforeach()
    list(JOIN seeds "\n" lines)
    file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/${name}_fuzz.seeds" "${lines}\n")
  endif()
endfunction()

# orbalux_ui_test(<name> SOURCES <files...> [DEPS <targets...>] [SHARDS <n>])
# A GoogleTest executable for windows and dialogs: its main() comes from tests/support/ui and runs Qt offscreen; run as
# SHARDS CTest tests (4 unless given).
function(orbalux_ui_test name)
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ui_test_support test_registry_database GTest::gtest GTest::gmock orbalux_warnings)
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 4)
  endif()
  orbalux_add_test_shards(${name} ${ARG_SHARDS})
endfunction()
