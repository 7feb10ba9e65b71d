// The kinds of matrix page, which decide where footnotes go and which pages may share a printed page.
#include <gtest/gtest.h>

#include "client/printing/print_sections.h"
#include "client/printing/zmx_printout.h"
#include "engine/session/session.h"

namespace {

// Checks a table of session types and descriptor flags. The flag alone does not decide: 0x40 gives
// 5 for rates, 6 for kMpSir, 7 for prevalence and 0 for survival.
TEST(MatrixPageKindTest, SessionTypeAndDescriptorFlagsGiveTheKind) {
  struct Case {
    int32_t type;
    uint16_t flags;
    int kind;
  };
  // Combined flags show which one wins: prevalence with 0x140 gives 7 like 0x40, not 1 like 0x100,
  // and survival with 0x440 gives 0, not 3.
  const Case cases[] = {
      {TSession::kRate, 0x40, 5},       {TSession::kFrequency, 0, 5},      {TSession::kMpSir, 0x40, 6},
      {TSession::kPrevalence, 0x40, 7}, {TSession::kPrevalence, 0x140, 7}, {TSession::kPrevalence, 0x100, 1},
      {TSession::kPrevalence, 0x80, 8}, {TSession::kSurvival, 0x40, 0},    {TSession::kSurvival, 0x80, 1},
      {TSession::kSurvival, 0x200, 2},  {TSession::kSurvival, 0x400, 3},   {TSession::kSurvival, 0, 4},
      {TSession::kSurvival, 0x440, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatrixPageKind(c.type, c.flags), c.kind) << c.type << " " << c.flags;
  }
  // Kind 9 is checked here though no row above produces it.
  EXPECT_TRUE(FootnotesAtPageBottom(5));
  EXPECT_TRUE(FootnotesAtPageBottom(9));
  EXPECT_FALSE(FootnotesAtPageBottom(0));
  EXPECT_FALSE(FootnotesAtPageBottom(6));
}

}  // namespace
