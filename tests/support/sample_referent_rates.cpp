#include "tests/support/sample_referent_rates.h"

#include "apps/make_samples/referent_rate_sample.h"
#include "apps/make_samples/sample_sessions.h"

namespace test_support {

void WriteSampleReferentRates(const std::string& databaseFolder, const std::string& workFolder) {
  for (const sample_sessions::SampleSession& sample : sample_sessions::MakeSampleSessions(databaseFolder)) {
    if (sample.fileName == sample_sessions::kReferentRatesSample) {
      WriteReferentRateSample(databaseFolder, sample.session, workFolder);
    }
  }
}

}  // namespace test_support
