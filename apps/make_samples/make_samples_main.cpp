// make-samples OUT [DATABASE]: writes the sample sessions (sample_sessions.h) into the folder OUT, each in its binary
// form and in its text form (the binary file's name and ".txt"). Without DATABASE it first writes the sample
// database into OUT/database: 20000 cases, a fixed seed, with CSV copies of its data files; with DATABASE the
// sessions read that existing database folder. The referent-rates sample's result is written into the database as
// its referent-rate table (unless the database lists it already). Exit status 0, 2 for a bad command line, 1 when
// writing failed.
#include <cstdio>
#include <filesystem>
#include <string>

#include "apps/make_database/database_generator.h"
#include "apps/make_samples/mpsir_sample.h"
#include "apps/make_samples/referent_rate_sample.h"
#include "apps/make_samples/sample_sessions.h"
#include "library/core/qm_exception.h"
#include "library/startup/qm_library.h"

namespace {

constexpr const char* kUsage =
    "Usage: make-samples OUT [DATABASE]\n"
    "  OUT       the folder that receives the sample sessions (made when missing)\n"
    "  DATABASE  an existing database folder for the sessions; without it the sample database is written into\n"
    "            OUT/database (20000 cases, a fixed seed, CSV copies of the data files)\n";

void WriteSamples(const std::filesystem::path& out, std::filesystem::path database) {
  std::filesystem::create_directories(out);
  if (database.empty()) {
    database = out / "database";
    synthetic_registry::RegistryDatabaseOptions options;
    options.folder = database.string();
    options.cases = sample_sessions::kSampleCases;
    options.seed = sample_sessions::kSampleSeed;
    options.csv = true;
    synthetic_registry::WriteRegistryDatabase(options);
  }
  const std::string folder = std::filesystem::absolute(database).lexically_normal().string();
  const auto write = [&out](const std::string& fileName, const TSession& session) {
    const std::string path = (out / fileName).string();
    if (!session.WriteFile(path.c_str())) {
      QmException::ThrowFormatted("Could not write %s", "MakeSamples", path.c_str());
    }
    session.ExportAsText((path + ".txt").c_str());
    std::printf("%s\n", path.c_str());
  };
  for (const sample_sessions::SampleSession& sample : sample_sessions::MakeSampleSessions(folder)) {
    write(sample.fileName, sample.session);
    if (sample.fileName == sample_sessions::kReferentRatesSample) {
      WriteReferentRateSample(folder, sample.session, out.string());
    }
  }
  // The MP-SIR sample reads the referent-rate table that the referent-rates sample made.
  write(sample_sessions::kMPSIRSample, sample_sessions::MakeMPSIRSample(folder));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || std::string(argv[1]).starts_with("-")) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  int status = 0;
  try {
    QmInitializeLibrary();
    WriteSamples(argv[1], argc == 3 ? argv[2] : "");
  } catch (const QmException& error) {
    std::fprintf(stderr, "make-samples: %s\n", error.GetErrorMessage());
    status = 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make-samples: %s\n", error.what());
    status = 1;
  }
  QmShutdownLibrary();
  return status;
}
