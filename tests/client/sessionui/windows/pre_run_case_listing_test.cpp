// The case-listing checks before a run, refused alike by the program's Execute and by run-session.
#include <gtest/gtest.h>

#include "tests/client/sessionui/windows/pre_run_refusals.h"

namespace session_test {
namespace {

using PreRunCaseListingTest = PreRunRefusalTest;

TEST_F(PreRunCaseListingTest, AListingWithoutAColumnIsRefused) {
  std::vector<session_edit::Edit> edits;
  for (const char* section : {"Var3", "Var4", "Var5", "Var6", "Var7", "Var8", "Var9", "Var10"}) {
    edits.push_back({"case-listing.vl", section, "Dimension", "3 (Not Applicable)"});
  }
  ExpectRefusedAlike({.what = "no column",
                      .edits = edits,
                      .box = "ALERT:\n\nAt least one column variable is required.",
                      .tab = 2,
                      .line = "At least one column variable is required."});
}

}  // namespace
}  // namespace session_test
