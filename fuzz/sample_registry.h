// The synthetic registry database of the whole-calculation targets: a few hundred cases, made once in the fixed folder
// with the referent-rate table of the referent-rates sample, and the sample sessions made for it (the MP-SIR sample
// over that table last).
#pragma once

#include <string>
#include <vector>

#include "apps/make_samples/sample_sessions.h"

namespace orbalux_fuzz {

struct SampleRegistry {
  std::string folder;
  std::vector<sample_sessions::SampleSession> samples;
};

// Made on the first call (the process's own profile in use).
const SampleRegistry& TheSampleRegistry();

}  // namespace orbalux_fuzz
