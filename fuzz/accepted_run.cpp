/*
 * Runs a calculation for a fuzz target and sorts its outcome into finished, refused for the one
 * tolerated cause, or fault.
 */
#include "fuzz/accepted_run.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "library/core/qm_exception.h"

namespace orbalux_fuzz {

namespace {

// Compared as a whole with the exception's message, so the two wordings must stay identical or
// RunFinishes passes the refusal on as a fault.
constexpr std::string_view kLostCaseOutsideCohorts = "Lost cases with no matching survival cohort.";

}  // namespace

bool RunFinishes(run_session::SessionCalculation& calculation, const TSession& session, const std::string& output) {
  int32_t code = 0;
  try {
    code = calculation.Calculate(output.c_str());
  } catch (const QmException& refusal) {
    if (session.GetSessionType() != TSession::kPrevalence || refusal.GetErrorMessage() != kLostCaseOutsideCohorts) {
      throw;
    }
    Check(!std::filesystem::exists(output), "a run refused for a lost case outside every cohort leaves its output");
    return false;
  }
  if (code != 0) {
    Fail("a session its reader and its calculation's set-up accepted ends its run with the code " +
         std::to_string(code) + ": " + calculation.ErrorText());
  }
  return true;
}

}  // namespace orbalux_fuzz
