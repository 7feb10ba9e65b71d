// Day numbers and dates in these tables were worked out with Python's datetime.date (toordinal counts 1 January of
// year 1 as day 1, as the calculation does).
#include "engine/sir/sir_dates.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "library/core/qm_exception.h"
#include "tests/engine/sir/sir_test_support.h"

namespace {

using sir_test::Date;

// Keeps the first eight characters, YYYYMMDD, so a comparison covers the date and ignores whatever
// text follows it.
std::string DateText(const QmTimestamp& date) {
  return std::string(date.GetText(), 8);
}

// Months alone decide which Februaries count. An earlier date in February still has its own leap
// day ahead of it, while the later date's February is left out until March is reached: 10 February
// 1964 gives 0, 1 March 1964 gives 1.
TEST(SIRDatesTest, LeapDaysCountFebruariesBeforeTheLaterMonth) {
  struct Case {
    QmTimestamp later, earlier;
    int expected;
  } cases[] = {
      {Date(1960, 3, 15), Date(1960, 2, 15), 1},
      {Date(1964, 2, 10), Date(1960, 3, 1), 0},  // February 1964 is the later date's own month
      {Date(1964, 3, 1), Date(1960, 3, 1), 1},
      {Date(2001, 1, 15), Date(1990, 1, 15), 3},  // 1992, 1996 and 2000
      {Date(1900, 3, 15), Date(1900, 2, 15), 0},  // 1900 is not a leap year
      {Date(1960, 2, 15), Date(1960, 2, 15), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SIRDates::ComputeNumLeapDaysBetweenDates(c.later, c.earlier), c.expected) << DateText(c.later);
}

// The result is in years despite the method's name: days lived divided by the days per year.
// Historic mode changes both parts, the divisor to 365 and the day count, from which the leap days
// are taken.
TEST(SIRDatesTest, AgeInYearsRemovesLeapDaysOnlyInHistoricMode) {
  SIRDates dates;
  dates.SetBirthDate(Date(1960, 2, 15));
  EXPECT_DOUBLE_EQ(dates.ComputeAgeInDays(Date(1960, 3, 15)), 29 / 365.2425);
  // The mode can change after the birth date is set. The same two dates then give 29 - 1 = 28 days
  // over 365 instead of 29 over 365.2425.
  dates.SetHistoric(true);
  EXPECT_EQ(dates.GetDaysPerYear(), 365.0);
  EXPECT_DOUBLE_EQ(dates.ComputeAgeInDays(Date(1960, 3, 15)), 28 / 365.0);
  dates.SetBirthDate(Date(1950, 6, 15));
  // 50 years of 365 days and the 214 days from 15 June to 15 January make 18464, which is 18477
  // less the 13 leap days.
  EXPECT_DOUBLE_EQ(dates.ComputeAgeInDays(Date(2001, 1, 15)), (18477 - 13) / 365.0);  // 1952 ... 2000
}

// The number is year times days per year, cut to a whole number, plus the days before the month in
// a common year, plus the day. December 2000 therefore adds 334 and not 335. Rounding instead of
// cutting would make the 1999 product 730120, a day too many.
TEST(SIRDatesTest, NumDaysTruncatesTheYearProduct) {
  SIRDates historic(true);
  EXPECT_EQ(historic.ComputeNumDays(Date(1999, 3, 15)), 1999 * 365 + 59 + 15);
  EXPECT_EQ(historic.ComputeNumDays(Date(2000, 12, 31)), 2000 * 365 + 334 + 31);
  SIRDates modern;
  EXPECT_EQ(modern.ComputeNumDays(Date(1999, 3, 15)), 730119 + 59 + 15);  // 1999 x 365.2425 = 730119.76
}

// The two modes count the day differently. Modern mode adds the days already past: 15 March 1996
// is day 75, so 74 are added and 1 January gives the bare year. Historic mode divides the whole
// day number by 365, so 15 March 1999, day 74, adds all 74.
TEST(SIRDatesTest, DecimalYears) {
  const auto day = [](int y, int m, int d) { return Date(y, m, d).GetJulianDayFromCalendarStart(); };
  const SIRDates modern;
  EXPECT_DOUBLE_EQ(modern.ComputeDecimalYear(day(1995, 1, 1)), 1995.0);
  EXPECT_DOUBLE_EQ(modern.ComputeDecimalYear(day(1996, 3, 15)), 1996 + 74 / 365.2425);  // 29 February counted
  EXPECT_DOUBLE_EQ(modern.ComputeDecimalYear(day(2000, 12, 31)), 2000 + 365 / 365.2425);
  const SIRDates historic(true);
  EXPECT_DOUBLE_EQ(historic.ComputeDecimalYear(day(1999, 3, 15)), (1999 * 365 + 59 + 15) / 365.0);
}

// Arguments are day, month and year minus 1800. The age is the difference in months, less one
// while the birth day is not reached: June 1950 to 15 June 1951 is 12 - 1 = 11. Within the birth
// month the difference is 0 and stays 0, but a negative one throws.
TEST(SIRDatesTest, AgeInMonthsCountsWholeMonths) {
  SIRDates dates;
  dates.SetBirthDate(Date(1950, 6, 20));
  EXPECT_EQ(dates.ComputeAgeInMonths(20, 7, 150), 1);
  EXPECT_EQ(dates.ComputeAgeInMonths(19, 7, 150), 0);  // the birth day is not reached
  EXPECT_EQ(dates.ComputeAgeInMonths(1, 6, 150), 0);   // no month to take away
  EXPECT_EQ(dates.ComputeAgeInMonths(15, 6, 151), 11);
  try {
    dates.ComputeAgeInMonths(15, 5, 150);
    FAIL() << "a negative age was accepted";
  } catch (const QmException& e) {
    // The message, class name and call path are compared as text, and they name SIRCalc rather
    // than SIRDates, so rewording them breaks this test.
    EXPECT_STREQ(e.GetErrorMessage(), "Negative Age computed in ComputeAgeInMonths().");
    EXPECT_STREQ(e.GetClassName(), "SIRCalc::ComputeAge()");
    EXPECT_NE(std::string(e.GetCallpath()).find("ComputeAgeInMonths() of SIRCalc"), std::string::npos);
  }
}

// Arguments run month, day, year for each date. The middle is the halved sum of the two day
// numbers without its fraction: (1 + 4) / 2 gives 2.
TEST(SIRDatesTest, JulianMidPointRoundsDown) {
  EXPECT_EQ(SIRDates::ComputeJulianMidPoint(1, 1, 1, 1, 1, 1), 1u);
  EXPECT_EQ(SIRDates::ComputeJulianMidPoint(1, 1, 1, 1, 4, 1), 2u);
  EXPECT_EQ(SIRDates::ComputeJulianMidPoint(2, 1, 1900, 2, 28, 1900), 693640u);  // date(1900, 2, 14)
}

// A segment loses its leap days by starting later, while its end and third value stay. The second
// one shrinks from 29 to 28 days. Segments that shared a boundary day, such as 715584, no longer
// meet afterwards.
TEST(SIRDatesTest, RemoveLeapDaysMovesSegmentStarts) {
  SIRSegmentList segments = {
      {715190, 715220, 3},  // 1959-02-15 .. 1959-03-17: no leap day
      {715555, 715584, 4},  // 1960-02-15 .. 1960-03-15: one
      {715584, 717035, 5},  // 1960-03-15 .. 1964-03-05: February 1964
  };
  SIRDates::RemoveLeapDays(segments);
  EXPECT_EQ(segments, (SIRSegmentList{{715190, 715220, 3}, {715556, 715584, 4}, {715585, 717035, 5}}));
}

// Birth fields: age, begin month, begin year, birth month, birth year (years minus 1800).
struct BirthCase {
  const char* name;
  bool historic;
  SIRBirthFields fields;
  const char* birth;  // YYYYMMDD, or nullptr when the person is excluded
};

// Where only a range of birth dates fits, its middle is taken. Age 60 in July 2000 and birth year
// 1940 put the birthday between 1 January and 15 July, hence 8 April; age 59 puts it between 15
// July and 31 December, hence 7 October. An unknown year is counted back from the begin month by
// the age and six months: July 2000 less 60 years gives January 1940.
TEST(SIRDatesTest, DateOfBirthImputation) {
  const BirthCase cases[] = {
      {"month unknown, birthday reached, July", false, {60, 7, 200, 99, 140}, "19400408"},
      {"month unknown, birthday not reached", false, {59, 7, 200, 99, 140}, "19401007"},
      {"month unknown, age unknown, other year", false, {253, 7, 200, 99, 141}, "19410702"},
      {"month unknown, age unknown, diagnosis year", false, {253, 7, 200, 99, 200}, "20000408"},
      {"month unknown, age disagrees", false, {30, 7, 200, 99, 141}, "19410702"},
      {"birthday in the diagnosis month reached", false, {60, 7, 200, 7, 140}, "19400708"},
      {"birthday in the diagnosis month not reached", false, {59, 7, 200, 7, 140}, "19400723"},
      {"known month, birthday reached", false, {60, 7, 200, 3, 140}, "19400315"},
      {"known month, age disagrees, February 1900", false, {10, 7, 200, 2, 100}, "19000214"},
      {"known month, age disagrees, February 1960", false, {10, 7, 200, 2, 160}, "19600215"},
      {"year and age unknown", false, {253, 7, 200, 5, 253}, nullptr},
      {"year unknown, age known, July", false, {60, 7, 200, 99, 253}, "19400115"},
      {"year unknown, age known, March", false, {60, 3, 200, 99, 253}, "19390915"},
      {"born after diagnosis", false, {0, 3, 200, 5, 200}, nullptr},
      {"historic, age agrees", true, {60, 7, 200, 3, 140}, "19400315"},
      {"historic, birth month after the begin month", true, {59, 7, 200, 9, 140}, "19400915"},
      {"historic, birthday month one year short", true, {59, 7, 200, 7, 140}, "19400815"},
      {"historic, December birthday one year short", true, {59, 12, 200, 12, 140}, "19410115"},
      {"historic, age disagrees", true, {50, 7, 200, 3, 140}, "19500115"},
      {"historic, year unknown, March", true, {50, 3, 200, 99, 253}, "19490915"},
  };
  for (const BirthCase& c : cases) {
    SIRDates dates(c.historic);
    // The call may write imputed values into the fields, so it gets a copy of the constant case.
    SIRBirthFields fields = c.fields;
    // True means the person is excluded, not that a date was found.
    const bool excluded = dates.ComputeDateOfBirth(fields);
    EXPECT_EQ(excluded, c.birth == nullptr) << c.name;
    if (c.birth) {
      EXPECT_EQ(DateText(dates.GetBirthDate()), c.birth) << c.name;
    }
  }
}

// Callers see the imputed month and year in place of the unknown codes 99 and 253: March 2000 less
// 60 years and six months is September 1939, written as 139 and 9.
TEST(SIRDatesTest, UnknownBirthYearIsWrittenBack) {
  SIRDates dates;
  SIRBirthFields fields{60, 3, 200, 99, 253};
  EXPECT_FALSE(dates.ComputeDateOfBirth(fields));
  EXPECT_EQ(fields.birthYear, 139);
  EXPECT_EQ(fields.birthMonth, 9);
}

// The year is a calendar year here, not one minus 1800.
TEST(SIRDatesTest, DaysInMonthFollowTheCalendarInFebruary) {
  EXPECT_EQ(SIRDates::GetNumDaysInMonth(2, 1900), 28);
  EXPECT_EQ(SIRDates::GetNumDaysInMonth(2, 2000), 29);
  EXPECT_EQ(SIRDates::GetNumDaysInMonth(2, 1999), 28);
  EXPECT_EQ(SIRDates::GetNumDaysInMonth(4, 2000), 30);
  EXPECT_EQ(SIRDates::GetNumDaysInMonth(12, 1900), 31);
}

TEST(SIRDatesTest, ExitDatesCapAtThe110thBirthday) {
  SIRDates dates(true);
  dates.SetBirthDate(Date(1880, 6, 15));
  struct Case {
    QmTimestamp exit;
    bool moved;
    const char* result;
  } cases[] = {
      {Date(1989, 12, 15), false, "19891215"},
      {Date(1990, 5, 15), false, "19900515"},  // 110, the birth month not reached
      {Date(1990, 6, 15), true, "19900515"},
      {Date(1995, 2, 15), true, "19900515"},
  };
  // The exit date is changed in place, so the loop needs a non-const reference.
  for (Case& c : cases) {
    // From the month of the 110th birthday on, the exit becomes day 15 of the month before. True
    // reports a change, so an exit already on 15 May 1990 gives false.
    EXPECT_EQ(dates.AdjustEndDate110YrsOld(c.exit), c.moved) << c.result;
    EXPECT_EQ(DateText(c.exit), c.result);
  }
  dates.SetBirthDate(Date(1880, 1, 15));
  QmTimestamp exit = Date(1991, 1, 15);
  EXPECT_TRUE(dates.AdjustEndDate110YrsOld(exit));
  EXPECT_EQ(DateText(exit), "19891215");  // January moves to December of the year before
}

// Only the variable names before "~" are compared. The suffix sits on the begin side for the month
// and on the exposure side for the year, so both sides must be cut.
TEST(SIRDatesTest, ExposureDateIsTheStartDateWhenTheVariablesMatch) {
  TSession session;
  session.SetSpecialString(special_strings::kBeginMonthVar, "Month of Diagnosis~1-12");
  session.SetSpecialString(special_strings::kBeginYearVar, "Year of Diagnosis");
  session.SetSpecialString(special_strings::kExposureMonthVar, "Month of Diagnosis");
  session.SetSpecialString(special_strings::kExposureYearVar, "Year of Diagnosis~1973-2000");
  EXPECT_TRUE(SIRDates::IsDateExpSameAsStartDate(session));
  // The years still match here; one differing variable is enough for false.
  session.SetSpecialString(special_strings::kExposureMonthVar, "Month of Exposure");
  EXPECT_FALSE(SIRDates::IsDateExpSameAsStartDate(session));
}

}  // namespace
