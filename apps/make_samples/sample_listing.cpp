/*
 * Produces a finished case-listing file from nothing but a folder, a case count and a seed. The
 * database is written first, because making the sample sessions opens it; the listing session is
 * then turned into its run copy, calculated into an intermediate file and saved from there.
 */
#include "apps/make_samples/sample_listing.h"

#include <memory>

#include "apps/make_database/database_generator.h"
#include "apps/make_samples/sample_sessions.h"
#include "apps/run_session/session_calculation.h"
#include "apps/run_session/session_result.h"
#include "engine/prerun/pre_run_checks.h"
#include "engine/prerun/run_copy.h"
#include "engine/subset/session_database_setup.h"
#include "library/core/qm_exception.h"

namespace sample_sessions {

std::string WriteSampleListing(const std::string& folder, int32_t cases, uint64_t seed) {
  synthetic_registry::RegistryDatabaseOptions options;
  options.folder = folder + "/db";
  options.cases = cases;
  options.seed = seed;
  synthetic_registry::WriteRegistryDatabase(options);
  // Every sample session is built although one is used. The loop takes references because the run
  // copy is made in place, and the calculation and the result file both need that changed session.
  for (SampleSession& sample : MakeSampleSessions(options.folder)) {
    if (sample.fileName != "case-listing.vl") {
      continue;
    }
    TUnwatchedAnswers answers;
    OpenDataFolderDatabase(sample.session, options.folder.c_str(), [&sample, &answers](TObDatabase& database) {
      MakeRunCopyOrRaise(sample.session, database, answers, TRunPlace::kHere, TSessionForm::kStoredByPages);
    });
    const std::string output = folder + "/listing.out";
    const std::unique_ptr<run_session::SessionCalculation> calculation =
        run_session::MakeSessionCalculation(sample.session, false);
    if (calculation->Calculate(output.c_str()) != 0) {
      QmException::Throw(calculation->ErrorText().c_str(), "WriteSampleListing");
    }
    const std::string listing = folder + "/case-listing.vlm";
    run_session::ReadSessionResult(output.c_str(), sample.session)->WriteResultFile(listing.c_str(), sample.session);
    return listing;
  }
  // Reached only when no sample bears the file name tested above, for instance after a renaming in
  // MakeSampleSessions.
  QmException::Throw("The samples hold no case listing", "WriteSampleListing");
}

}  // namespace sample_sessions
