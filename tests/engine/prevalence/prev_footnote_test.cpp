// The footnote texts of the prevalence pages.
#include <gtest/gtest.h>

#include <string>

#include "engine/prevalence/prev_footnote.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"

namespace {

// Pins the exact wording of two footnote builders: PrevPageFootnote, which describes the
// prevalence date, duration and methods of a page, and PrevFlagFootnotes, which explains the marks
// put beside statistics. Both take their text from the parameters of a session plus two flags
// given by the caller. FootnoteSession supplies a session with only the date and a duration of 10
// years set, and the tests switch on further parameters to make more text appear. Settings stay in
// the session between calls, so later expectations build on earlier steps.
TSession FootnoteSession(int32_t statistic, int32_t month) {
  TSession session(statistic);
  session.SetParameter(prevalence_parameters::kPrevalenceMonth, month);
  session.SetParameter(prevalence_parameters::kPrevalenceYear, 2021);
  session.SetParameter(prevalence_parameters::kDurationYears, 10);
  return session;
}

TEST(PrevFootnoteTest, PageFootnote) {
  const TSession plain = FootnoteSession(statistic_codes::kCrudePrevalence, 1);
  EXPECT_EQ(PrevPageFootnote(plain, false, false), "\tJanuary 1, 2021, 10-Year Limited Duration Prevalence.");
  // The averaged years depend on the month: January 2021 names 2020 and 2021, while July 2021
  // below names 2021 and 2022.
  EXPECT_EQ(PrevPageFootnote(plain, true, false),
            "\tJanuary 1, 2021, 10-Year Limited Duration Prevalence.  Populations were estimated by averaging 2020 "
            "and 2021 populations.");
  TSession full = FootnoteSession(statistic_codes::kAgeAdjustedPrevalence, 7);
  full.SetSpecialString(special_strings::kFootnote, "User note.");
  full.SetStandardYear("2000 US Std Population (19 age groups - Census P25-1130)");
  full.SetParameter(prevalence_parameters::kRunWithAgeDx, 1);
  full.SetParameter(prevalence_parameters::kStdErrorsAndLimits, 1);
  full.SetParameter(prevalence_parameters::kConfidenceLimit, 95);
  // With every option on, this also fixes the order of the parts. The user's note comes before the
  // first tab, and the later lines are joined by a line break and a tab.
  EXPECT_EQ(PrevPageFootnote(full, true, true),
            "User note.\tJuly 1, 2021, 10-Year Limited Duration Prevalence.  Populations were estimated by averaging "
            "2021 and 2022 populations.\r\n\tDiagnosis age, which is not a population variable, was used in the "
            "selection statement or table definition.  Some statistics may be misleading (see help for details)."
            "\r\n\tPercents are age-adjusted to the 2000 US Std Population (19 age groups - Census P25-1130) "
            "standard.\r\n\tConfidence intervals are 95%.\r\n\t[OTHER] is calculated at run time.");
}

TEST(PrevFootnoteTest, FlagLines) {
  TSession session = FootnoteSession(statistic_codes::kCrudePrevalence, 1);
  EXPECT_EQ(PrevFlagFootnotes(session, false, false), "");
  session.SetParameter(prevalence_parameters::kHideBelowMinimum, 1);
  session.SetParameter(prevalence_parameters::kMinimumCases, 16);
  // The first flag alone brings the ~ line; the ^ line comes from the session's minimum of 16
  // cases.
  EXPECT_EQ(PrevFlagFootnotes(session, true, false),
            "\r\n  ~\tStatistic could not be calculated.\r\n  ^\tStatistic not displayed due to fewer than 16 "
            "prevalent cases.");
  session.SetParameter(prevalence_parameters::kUseMinPopulation, 1);
  session.SetParameter(prevalence_parameters::kMinPopulation, 25000);
  session.SetParameter(prevalence_parameters::kCasesAliveFirstInterval, 1);
  session.SetParameter(prevalence_parameters::kMinimumFirstInterval, 5);
  session.SetParameter(prevalence_parameters::kCasesLastUsedInterval, 1);
  session.SetParameter(prevalence_parameters::kMinimumLastInterval, 3);
  // The minimum of 16 cases is still set, so the population limit joins it in one ^ line, written
  // with a thousands separator. The ~ line goes with the first flag, and the second flag adds the
  // ! line at the end.
  EXPECT_EQ(PrevFlagFootnotes(session, false, true),
            "\r\n  ^\tStatistic not displayed due to fewer than 16 prevalent cases or a population of less than "
            "25,000.  Note, statistics that do not require the population are not suppressed based on population "
            "size.\r\n  *\tStatistic based on at least one survival cohort with fewer than 5 cases alive at start of "
            "first interval.\r\n  #\tStatistic based on at least one survival cohort with fewer than 3 cases alive "
            "at start of last used interval.\r\n  !\tStatistic based on at least one survival cohort where survival "
            "had to be estimated using averaging method (see help for details).");
  session.SetParameter(prevalence_parameters::kHideBelowMinimum, 0);
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // text begins with this line. The rest is left open because the interval minimums are still set.
  // The 16 cases are still stored too, but with their switch off they are no longer named, and the
  // note on statistics without population goes as well.
  EXPECT_EQ(PrevFlagFootnotes(session, false, false)
                .rfind("\r\n  ^\tStatistic not displayed due to a population of less than 25,000.\r\n", 0),
            0U);
}

}  // namespace
