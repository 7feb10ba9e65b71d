// The synthetic registry database of the whole-calculation targets: a few hundred cases, made once in the fixed folder
// with the referent-rate table of the referent-rates sample, and the sample sessions made for it (the MP-SIR sample
// over that table last); and what refuses a session.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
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

// A copy of the registry in the scratch folder whose files are links to the fixed ones, but the one named (a path in
// the registry's folder), which is a copy of its own that an input may change; the copy's folder.
std::filesystem::path RegistryWithOwnFile(const char* name);

// The keys of the ini document set into the ini file: each line of each of its sections replaces the file's line of
// that key, or is added.
void SetIniKeys(const std::filesystem::path& iniFile, std::string_view keys);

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
