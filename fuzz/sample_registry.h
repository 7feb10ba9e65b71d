// The synthetic registry database of the whole-calculation targets: a few hundred cases, made once in the fixed folder
// with the referent-rate table of the referent-rates sample, and the sample sessions made for it (the MP-SIR sample
// over that table last); and what refuses a session.
#pragma once

#include <string>
#include <vector>

#include "apps/make_samples/sample_sessions.h"
#include "engine/session/session.h"
#include "fuzz/fuzz_target.h"

namespace orbalux_fuzz {

struct SampleRegistry {
  std::string folder;
  std::vector<sample_sessions::SampleSession> samples;
};

// Made on the first call (the process's own profile in use).
const SampleRegistry& TheSampleRegistry();

// Runs step and answers whether it finished; false when it refused with the library's exceptions or the session
// reader's own.
template <class Step>
bool AcceptsSession(Step&& step) {
  try {
    return Accepts(step);
  } catch (const TSession::xInvalidFile&) {
  } catch (const TSession::xWrongVersion&) {
  } catch (const TSession::xOutOfRange&) {
  }
  return false;
}

}  // namespace orbalux_fuzz
