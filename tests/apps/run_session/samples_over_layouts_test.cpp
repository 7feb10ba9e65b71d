// make-samples over databases laid out as registries lay them out: it writes every sample, each runs with
// run-session, a database without the variable of a standard selection gets samples that store it off, as the
// Selection pages do, and an expected-rate table in a data location of the preferences serves the survival samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "apps/make_database/database_generator.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/standard_selection_bits.h"
#include "library/io/qm_io.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/support/cached_registry_database.h"
#include "tests/support/io_test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kCases = 1000;
constexpr uint64_t kSeed = 3;
constexpr int kSampleCount = 10;

struct Layout {
  const char* what;
  synthetic_registry::DatabaseLayout layout;
  // The expected-rate table in a data location of its own, the first of the preferences.
  bool rateLocation = false;
};

// The preferences' first data location for the life of the test.
class PreferredLocation {
 public:
  explicit PreferredLocation(const std::string& folder) {
    TPreferences().SetDataLocation((folder + "/").c_str(), 1, true);
  }
  ~PreferredLocation() { TPreferences().SetDataLocation("", 1, true); }
  PreferredLocation(const PreferredLocation&) = delete;
  PreferredLocation& operator=(const PreferredLocation&) = delete;
};

void PrintTo(const Layout& layout, std::ostream* out) {
  *out << layout.what;
}

TSession ReadSession(const std::string& path) {
  TSession session;
  QmIO stream(path.c_str(), QM_IO_READ);
  session.Read(stream);
  return session;
}

class SamplesOverLayoutsTest : public ::testing::TestWithParam<Layout> {};

TEST_P(SamplesOverLayoutsTest, EverySampleIsWrittenAndRuns) {
  const io_test::TempDir dir;
  synthetic_registry::RegistryDatabaseOptions options;
  options.folder = dir.Path("registry");
  options.cases = kCases;
  options.seed = kSeed;
  options.layout = GetParam().layout;
  std::optional<PreferredLocation> preferred;
  if (GetParam().rateLocation) {
    options.layout.rateLocation = dir.Path("rates");
    preferred.emplace(options.layout.rateLocation);
  }
  test_support::WriteCachedRegistryDatabase(options);

  const run_session_test::ProgramRun made =
      run_session_test::RunProgram(MAKE_SAMPLES_PROGRAM, {dir.Path("samples"), options.folder}, dir.Path(""));
  ASSERT_EQ(made.status, 0) << made.errors;
  std::vector<std::string> samples;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.Path("samples"))) {
    if (entry.path().extension() != ".txt") {
      samples.push_back(entry.path().string());
    }
  }
  EXPECT_EQ(samples.size(), kSampleCount);
  for (const std::string& sample : samples) {
    const run_session_test::ProgramRun run = run_session_test::RunProgram(RUN_SESSION_PROGRAM, {sample}, dir.Path(""));
    EXPECT_EQ(run.status, 0) << sample << ": " << run.errors;
  }

  const TSession rates = ReadSession(dir.Path("samples/crude-rates.vi"));
  const auto offered = static_cast<uint32_t>(rates.IntParameter(session_parameters::kStandardSelectionsEnabled));
  const auto stored = static_cast<uint32_t>(rates.IntParameter(session_parameters::kGeneralStandardSelections));
  const std::vector<std::string>& omitted = GetParam().layout.omittedKeys;
  const bool behaviour = std::find(omitted.begin(), omitted.end(), "Behavar") == omitted.end();
  EXPECT_EQ((offered & kMalignantBit) != 0, behaviour);
  EXPECT_EQ((stored & kMalignantBit) != 0, behaviour);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SamplesOverLayoutsTest,
    ::testing::Values(Layout{"WithoutOptionalKeys",
                             {.omittedKeys = {"Behavar", "SexSelectVar", "PublicSelectVar", "RptSrcvar",
                                              "FirstMaligVar", "Geogvar"}}},
                      Layout{"RegistryLayout",
                             {.categories = false, .subfolder = "data/reg", .capitalKeys = true, .backslashes = true}},
                      Layout{"RateTableInALocationOfItsOwn", {}, true}),
    [](const ::testing::TestParamInfo<Layout>& info) { return info.param.what; });

}  // namespace
