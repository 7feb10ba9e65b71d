/*
 * Turns a session into lines of text and sends it through a file, so that a test can compare the
 * lines before and after. The reloaded session starts out empty with the same statistic, then
 * reads the file that was just written to the given path.
 */
#include "tests/client/sessionui/common/page_round_trip.h"

#include <gtest/gtest.h>

#include "engine/session/session_var.h"
#include "engine/session/subset.h"
#include "library/io/qm_io.h"

namespace session_test {

std::vector<std::string> StoredState(const TSession& session) {
  std::vector<std::string> lines;
  for (int32_t n = 0; n < TSession::kNumParameters; ++n) {
    lines.push_back("parameter " + std::to_string(n) + " = " + std::to_string(session.GetParameter(n)));
  }
  for (int32_t n = 0; n < session.GetNumSubsets(TSubset::kAny); ++n) {
    const TSubset* subset = session.GetSubset(TSubset::kAny, n);
    lines.push_back("subset " + std::to_string(subset->GetType()) + " " + subset->GetStatement() + " | " +
                    subset->GetDisplay());
  }
  for (const auto& variable : session.GetVariables()) {
    lines.push_back(std::string("variable ") + variable->GetName() + " " + std::to_string(variable->GetDimension()) +
                    " " + std::to_string(variable->GetDimensionLevel()));
  }
  return lines;
}

TSession Reloaded(const TSession& session, const std::string& path, bool asText) {
  TSession back(session.GetStatistic());
  if (asText) {
    // A failed write or import is recorded against the running test, but the function goes on and
    // still returns a session, which may then be incomplete.
    EXPECT_TRUE(session.ExportAsText(path.c_str()));
    EXPECT_TRUE(back.ImportFromText(path.c_str()));
  } else {
    EXPECT_TRUE(session.WriteFile(path.c_str()));
    QmIO stream(path.c_str(), QM_IO_READ);
    back.Read(stream);
  }
  return back;
}

}  // namespace session_test
