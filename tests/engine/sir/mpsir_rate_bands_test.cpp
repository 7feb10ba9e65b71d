// Day numbers in these tables come from Python's datetime.date.toordinal (1 January of year 1 is day 1).
#include "engine/sir/mpsir_rate_bands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "engine/session/session_var.h"
#include "engine/sir/sir_cut_points.h"
#include "library/core/qm_exception.h"
#include "tests/engine/sir/sir_test_support.h"

namespace {

using sir_test::Date;
using sir_test::Failure;

// Builds a rate file variable whose groupings use the same text as label and value. An empty list
// gives a variable without groupings, which the refusal tests need.
TSessionVar Variable(const char* name, const std::vector<std::string>& values) {
  TSessionVar variable(name, TSessionVar::kRow, 999, TSessionVar::kNotSpecial);
  variable.SetName(name);
  for (const std::string& value : values)
    variable.AddFormat(value.c_str(), value.c_str(), nullptr);
  return variable;
}

// Copies the entries first to last, both included, hence the + 1: Slice(map, 0, 4) gives five
// entries. The casts are there because iterator offsets are signed.
std::vector<int16_t> Slice(const std::vector<int16_t>& map, size_t first, size_t last) {
  return {map.begin() + static_cast<ptrdiff_t>(first), map.begin() + static_cast<ptrdiff_t>(last) + 1};
}

// The string gives the ages of each value, but the variable's groupings decide which values the
// table has. Value 0 is in the string and in no grouping, so ages 0 to 4 lie outside the table
// just as those from 20 on do.
TEST(MPSIRRateBandsTest, AgeBandsBelowAndAboveTheTableAreMadeUp) {
  MPSIRRateBands bands;
  bands.SetupAgeGroups(Variable("Age", {"1-2", "3"}), "0~0-4;1~5-9;2~10-14;3~15-19");
  EXPECT_EQ(bands.GetMaxAge(), 19);
  // Entries 0 to 3 are the listed values; the bands made up below (0 to 4) and above (20 to 253)
  // follow as entries 4 and 5.
  EXPECT_EQ(bands.GetAgeValueLow(), (std::vector<int16_t>{0, 5, 10, 15, 0, 20}));
  EXPECT_EQ(bands.GetAgeValueHigh(), (std::vector<int16_t>{4, 9, 14, 19, 4, 253}));
  EXPECT_EQ(Slice(bands.GetAgeGroup(), 0, 4), std::vector<int16_t>(5, 4));
  // A made-up band takes its rate from the nearest value in the table: 1 for the ages below, 3 for
  // those above.
  EXPECT_EQ(Slice(bands.GetAgeRateValue(), 0, 4), std::vector<int16_t>(5, 1));
  EXPECT_EQ(Slice(bands.GetAgeGroup(), 5, 20), (std::vector<int16_t>{1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 5}));
  EXPECT_EQ(bands.GetAgeGroup()[253], 5);
  EXPECT_EQ(bands.GetAgeRateValue()[20], 3);
  EXPECT_EQ(bands.GetAgeRateValue()[253], 3);
  for (int age = 0; age < MPSIRRateBands::kAgeCount; ++age) {
    EXPECT_EQ(bands.GetAgeNotInTable()[static_cast<size_t>(age)], age < 5 || age > 19) << age;
  }
}

// The last entry, "5~85", covers 85 alone, so 86 falls in the band made up above. That band is
// number 6, straight after the listed values, because age 0 is in the table and no band is needed
// below.
TEST(MPSIRRateBandsTest, AnAgeEntryWithoutAHyphenIsOneAge) {
  MPSIRRateBands bands;
  bands.SetupAgeGroups(Variable("Age", {"0-5"}), "0~0-4;1~5-9;2~10-14;3~15-19;4~20-84;5~85");
  EXPECT_EQ(bands.GetAgeValueLow()[5], 85);
  EXPECT_EQ(bands.GetAgeValueHigh()[5], 85);
  EXPECT_EQ(bands.GetAgeGroup()[85], 5);
  EXPECT_EQ(bands.GetAgeGroup()[86], 6);
  EXPECT_EQ(bands.GetMaxAge(), 85);
}

// A value of the table's age formats that "Age Var Values" does not list (the unknown age 253, a value past the
// highest listed one, one missing from the list) stands for no age; the band made up above the table borrows the
// highest listed value's rate.
TEST(MPSIRRateBandsTest, AgeValuesNotListedStandForNoAge) {
  const char* values = "0~0-4;1~5-9;2~10-14;4~15-19";
  // Three ways to leave value 4 out of the groupings, all with the same result. The third skips
  // from 3 to 5-9 and is still accepted, whereas "0" then "2" in SetupMessages is refused: there
  // the values on both sides of the gap have ages.
  for (const std::vector<std::string>& formats :
       {std::vector<std::string>{"0-2", "253"}, {"0-3"}, {"0", "1-2", "3", "5-9"}}) {
    MPSIRRateBands bands;
    bands.SetupAgeGroups(Variable("Age", formats), values);
    // Value 3 has no entry in the string and holds -1 in both lists. Value 4 keeps its bounds 15
    // to 19, yet those ages are mapped to band 5, made up from 15 to 253.
    EXPECT_EQ(bands.GetAgeValueLow(), (std::vector<int16_t>{0, 5, 10, -1, 15, 15})) << formats[0];
    EXPECT_EQ(bands.GetAgeValueHigh(), (std::vector<int16_t>{4, 9, 14, -1, 19, 253})) << formats[0];
    EXPECT_EQ(Slice(bands.GetAgeGroup(), 13, 16), (std::vector<int16_t>{2, 2, 5, 5})) << formats[0];
    EXPECT_EQ(bands.GetAgeRateValue()[253], 2) << formats[0];
    EXPECT_TRUE(bands.GetAgeNotInTable()[15]) << formats[0];
  }
}

// Years are codes, the year less 1800, so 175 is 1975. The groupings give bands 0 and 1; the years
// before them form band 2, ending at 174, and those after form band 3, ending at 251.
TEST(MPSIRRateBandsTest, YearBandsAreTheFormatRanges) {
  MPSIRRateBands bands;
  bands.SetupYearCutPoints(Variable("Year", {"175-179", "180-189"}));
  EXPECT_EQ(bands.GetYearGroupHigh(), (std::vector<int16_t>{179, 189, 174, 251}));
  EXPECT_EQ(bands.GetYearGroup()[0], 2);
  EXPECT_EQ(bands.GetYearGroup()[174], 2);
  EXPECT_EQ(bands.GetYearGroup()[175], 0);
  EXPECT_EQ(bands.GetYearGroup()[189], 1);
  EXPECT_EQ(bands.GetYearGroup()[190], 3);
  // The rate value is a year, not a band: 183 inside a band keeps 183, a year before the table
  // takes its first year, 175, and a later one its last, 189.
  EXPECT_EQ(bands.GetYearRateValue()[0], 175);
  EXPECT_EQ(bands.GetYearRateValue()[183], 183);
  EXPECT_EQ(bands.GetYearRateValue()[251], 189);
  EXPECT_TRUE(bands.GetYearNotInTable()[174]);
  EXPECT_FALSE(bands.GetYearNotInTable()[175]);
  EXPECT_TRUE(bands.GetYearNotInTable()[190]);

  // Groupings that reach from 0 to 251 leave nothing outside, so no band is added and the list has
  // two entries.
  MPSIRRateBands whole;
  whole.SetupYearCutPoints(Variable("Year", {"0-99", "100-251"}));
  EXPECT_EQ(whole.GetYearGroupHigh(), (std::vector<int16_t>{99, 251}));
  EXPECT_EQ(std::count(whole.GetYearNotInTable().begin(), whole.GetYearNotInTable().end(), true), 0);
}

// A bound left open holds no value of its own, as a grouping's values read: "180-<185" holds the years 180 to 184, so
// that 185 lies in the next band alone.
TEST(MPSIRRateBandsTest, OpenBoundsHoldWhatTheGroupingHolds) {
  MPSIRRateBands open;
  open.SetupYearCutPoints(Variable("Year", {"175-<180", "180-<190"}));
  MPSIRRateBands closed;
  closed.SetupYearCutPoints(Variable("Year", {"175-179", "180-189"}));
  EXPECT_EQ(open.GetYearGroupHigh(), closed.GetYearGroupHigh());
  EXPECT_EQ(open.GetYearGroup(), closed.GetYearGroup());
  EXPECT_EQ(open.GetYearRateValue(), closed.GetYearRateValue());

  const char* values = "0~0-4;1~5-9;2~10-14;3~15-19";
  MPSIRRateBands openAges;
  // The open bound applies to the table's age values, not to ages: "1-<3" holds the values 1 and
  // 2, which stand for ages 5 to 14.
  openAges.SetupAgeGroups(Variable("Age", {"1-<3", "3"}), values);
  MPSIRRateBands closedAges;
  closedAges.SetupAgeGroups(Variable("Age", {"1-2", "3"}), values);
  EXPECT_EQ(openAges.GetAgeGroup(), closedAges.GetAgeGroup());
  EXPECT_EQ(openAges.GetAgeRateValue(), closedAges.GetAgeRateValue());
}

TEST(MPSIRRateBandsTest, SetupMessages) {
  MPSIRRateBands bands;
  const char* values = "0~0-4;1~5-9;2~10-14";
  // The years 180 to 184 are missing between the two groupings.
  EXPECT_EQ(Failure([&] {
              bands.SetupYearCutPoints(Variable("Year", {"175-179", "185-189"}));
            }),
            "MPSIRRates::SetupYearCutPoints(): There is a gap of missing years in the rate file year variable");
  EXPECT_EQ(Failure([&] { bands.SetupYearCutPoints(Variable("Year", {})); }),
            "MPSIRRates::SetupYearCutPoints(): No Year Offset to manufacture.");
  // Code 251, the year 2051, is the last one held, so 252 is one too many.
  EXPECT_EQ(Failure([&] { bands.SetupYearCutPoints(Variable("Year", {"250-252"})); }),
            "MPSIRRates::SetupYearCutPoints(): The rate file year variable holds the years 250-252, outside 1800 to "
            "2051.");
  EXPECT_EQ(Failure([&] { bands.SetupAgeGroups(Variable("Age", {}), values); }),
            "MPSIRRates::SetupAgeGroups(): No Age Offset to manufacture.");
  // Value 1 is missing, which leaves ages 5 to 9 without a rate between two bands that have one.
  EXPECT_EQ(Failure([&] {
              bands.SetupAgeGroups(Variable("Age", {"0", "2"}), values);
            }),
            "MPSIRRates::SetupAgeGroups(): There is a gap of missing ages in the rate file age variable.");
  EXPECT_EQ(Failure([&] { bands.SetupAgeGroups(Variable("Age", {"0"}), "0~250-260"); }),
            "MPSIRRates::SetupAgeGroups(): The Age Var Values entry \"0~250-260\" is outside the ages 0 to 253.");
}

// Five-year age bands 0-4 ... 85-89 (values 0 to 17) and single calendar years 1990 to 1995.
class PersonCutPointsTest : public ::testing::Test {
 protected:
  // Builds "0~0-4;1~5-9;" and so on up to "17~85-89", with the separator before each entry but the
  // first. The tests call this, YearBands, both or neither before computing cut points, and that
  // choice decides where a follow-up is cut.
  void AgeBands() {
    std::string values;
    for (int v = 0; v < 18; ++v) {
      values += (v ? ";" : "") + std::to_string(v) + "~" + std::to_string(5 * v) + "-" + std::to_string(5 * v + 4);
    }
    bands_.SetupAgeGroups(Variable("Age", {"0-17"}), values.c_str());
  }
  void YearBands() { bands_.SetupYearCutPoints(Variable("Year", {"190", "191", "192", "193", "194", "195"})); }
  // Born 1950-06-15, followed from 1990-03-01 (476 months old) to 1996-01-01.
  SIRSegmentList Person() {
    // The 476 months are 39 completed years and 8 months, which puts the person in band 7 (35-39)
    // at the start.
    return bands_.ComputePersonCutPoints(Date(1990, 3, 1), 476, Date(1950, 6, 15), Date(1996, 1, 1));
  }

  // GoogleTest builds a new fixture for each test, so bands set up in one test do not reach the
  // next.
  MPSIRRateBands bands_;
};

// A segment holds its start day, its end day, the age value, the year value and a flag. The cuts
// are the 40th and 45th birthdays, days 726633 and 728459; each birthday ends one segment and
// starts the next. The year value stays 0 because no year variable is set up.
TEST_F(PersonCutPointsTest, AgeSegmentsEndOnBirthdays) {
  AgeBands();
  EXPECT_EQ(Person(),
            (SIRSegmentList{{726527, 726633, 7, 0, 0}, {726633, 728459, 8, 0, 0}, {728459, 728659, 9, 0, 0}}));
  // The birth is a year after the start, and -12 months make an age of -1 year, below the first
  // age.
  EXPECT_EQ(Failure([&] { bands_.ComputePersonCutPoints(Date(1990, 3, 1), -12, Date(1991, 3, 1), Date(1991, 1, 1)); }),
            "MPSIRRates::ComputePersonCutPoints(): Age value of -1 is not in the rate table.");
}

// A year's segment ends on 31 December and the next begins that same day: day 726832 is
// 1990-12-31. The last segment therefore runs only from 1995-12-31 to 1996-01-01; it lies past the
// table, keeps the rate year 195 and has its flag set to 1.
TEST_F(PersonCutPointsTest, YearSegmentsEndOnThe31stOfDecember) {
  YearBands();
  EXPECT_EQ(Person(), (SIRSegmentList{{726527, 726832, 0, 190, 0},
                                      {726832, 727197, 0, 191, 0},
                                      {727197, 727563, 0, 192, 0},
                                      {727563, 727928, 0, 193, 0},
                                      {727928, 728293, 0, 194, 0},
                                      {728293, 728658, 0, 195, 0},
                                      {728658, 728659, 0, 195, 1}}));
}

// The two birthdays and six year ends give eight cuts and so nine segments, each with the age and
// year values that hold over it. Where a birthday and a year end share a day there is a single cut
// and no segment of length zero. A follow-up that ends on its start day returns before any band is
// looked up, with zeros for both values.
TEST_F(PersonCutPointsTest, BothCutAtEveryBirthdayAndYearEnd) {
  AgeBands();
  YearBands();
  EXPECT_EQ(Person(), (SIRSegmentList{{726527, 726633, 7, 190, 0},
                                      {726633, 726832, 8, 190, 0},
                                      {726832, 727197, 8, 191, 0},
                                      {727197, 727563, 8, 192, 0},
                                      {727563, 727928, 8, 193, 0},
                                      {727928, 728293, 8, 194, 0},
                                      {728293, 728459, 8, 195, 0},
                                      {728459, 728658, 9, 195, 0},
                                      {728658, 728659, 9, 195, 1}}));
  // A birthday on 31 December ends both bands on the same day.
  EXPECT_EQ(bands_.ComputePersonCutPoints(Date(1990, 3, 1), 470, Date(1950, 12, 31), Date(1991, 6, 1)),
            (SIRSegmentList{{726527, 726832, 7, 190, 0}, {726832, 726984, 8, 191, 0}}));
  // No follow-up: one segment.
  EXPECT_EQ(bands_.ComputePersonCutPoints(Date(1990, 3, 1), 476, Date(1950, 6, 15), Date(1990, 3, 1)),
            (SIRSegmentList{{726527, 726527, 0, 0, 0}}));
  // 356 months are 29 years, an age the table has, so only the year 2052, code 252, can be what is
  // refused.
  EXPECT_EQ(Failure([&] { bands_.ComputePersonCutPoints(Date(2052, 3, 1), 356, Date(2022, 6, 15), Date(2053, 1, 1)); }),
            "MPSIRRates::ComputePersonCutPoints(): Year value of 252 is not in the rate table.");
}

TEST_F(PersonCutPointsTest, NoTimeVariablesGiveOneSegment) {
  EXPECT_EQ(Person(), (SIRSegmentList{{726527, 728659, 0, 0, 0}}));
}

// Past the last listed age there is no further band to move into, but the segments are still cut
// at each birthday. The rate value stays 17 and the flag stays 0.
TEST_F(PersonCutPointsTest, APersonOlderThanTheTableMovesOneYearAtATime) {
  AgeBands();
  // Born 1900-06-15: 89 at the start (band 85-89, the table's last age), then a year at a time.
  const SIRSegmentList segments =
      bands_.ComputePersonCutPoints(Date(1990, 3, 1), 89 * 12 + 8, Date(1900, 6, 15), Date(1992, 1, 1));
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_EQ(std::vector<int32_t>(segments[1].begin(), segments[1].end()),
            (std::vector<int32_t>{726633, 726998, 17, 0, 0}));  // 1990-06-15 .. 1991-06-15
  EXPECT_EQ(segments[2][2], 17);
}

// The age bands of a follow-up counted day by day with the standard calendar (std::chrono): on each day the
// completed years, a birthday reached once the day's month and day are not before those of the birth, so that a
// birthday on 29 February is reached on 1 March in a common year; each run of days in one band is a segment.
struct DayByDayCase {
  std::chrono::year_month_day birth;
  std::chrono::year_month_day start;
  // The end day is not counted: the loop in DayByDaySegments stops before it.
  std::chrono::year_month_day end;
};

int32_t CompletedYears(const std::chrono::year_month_day& birth, const std::chrono::year_month_day& day) {
  int32_t years = static_cast<int>(day.year()) - static_cast<int>(birth.year());
  // Pairs compare the month first and the day second. For a birth on 29 February 1940, 28 February
  // 1990 is still before the birthday and gives 49; 1 March compares as later and gives 50.
  if (std::pair(day.month(), day.day()) < std::pair(birth.month(), birth.day())) {
    --years;
  }
  return years;
}

// A day number counting 1 January of year 1 as day 1 (1 January 1970 is day 719163).
int32_t DayNumber(std::chrono::sys_days day) {
  // The count is 0 on 1 January 1970, so the constant alone is that day's number. It puts these
  // results on the scale of the day numbers in the expected segments.
  return day.time_since_epoch().count() + 719163;
}

QmTimestamp Timestamp(const std::chrono::year_month_day& day) {
  return Date(static_cast<int>(day.year()), static_cast<int>(static_cast<unsigned>(day.month())),
              static_cast<int>(static_cast<unsigned>(day.day())));
}

// Builds the expected list without using the band tables, so the two ways of counting can be held
// against each other. The year value and the flag stay 0, as the engine leaves them when only ages
// are set up.
SIRSegmentList DayByDaySegments(const DayByDayCase& c) {
  SIRSegmentList segments;
  const std::chrono::sys_days end{c.end};
  // Steps through sys_days, a plain count of days, so month ends and leap days need no handling
  // here.
  for (std::chrono::sys_days day{c.start}; day < end; day += std::chrono::days(1)) {
    // Dividing by 5 matches the values of AgeBands: 49 gives 9 and 50 gives 10. The cases stay
    // below age 90, so the band made up above the table does not come into it.
    const int32_t band = CompletedYears(c.birth, std::chrono::year_month_day{day}) / 5;
    // The test for an empty list must come first, because back() needs an element. When the band
    // changes, the day closes the open segment and starts the next; the end of a new segment is 0
    // until then.
    if (segments.empty() || segments.back()[2] != band) {
      if (!segments.empty()) {
        segments.back()[1] = DayNumber(day);
      }
      segments.push_back({DayNumber(day), 0, band, 0, 0});
    }
  }
  // The last segment has no later band to close it. This needs a start before the end, as in all
  // the cases, or the list would be empty here.
  segments.back()[1] = DayNumber(end);
  return segments;
}

TEST_F(PersonCutPointsTest, AgeBandsChangeOnTheDaysOfADayByDayCount) {
  using std::chrono::February;
  using std::chrono::January;
  using std::chrono::June;
  using std::chrono::March;
  using std::chrono::year;
  AgeBands();
  // In the second case the follow-up has two days: 28 February 1990 at age 49 in band 9, and 1
  // March at age 50 in band 10, so two segments of one day each are expected.
  const DayByDayCase cases[] = {
      // Born on 29 February: bands left in the common years 1990 and 1995 and the leap year 2000.
      {year(1940) / February / 29, year(1988) / June / 15, year(2002) / January / 1},
      {year(1940) / February / 29, year(1990) / February / 28, year(1990) / March / 2},
      {year(1940) / February / 29, year(1990) / March / 1, year(1991) / January / 1},
      {year(1936) / February / 29, year(1990) / January / 1, year(1996) / March / 1},
      {year(1952) / February / 29, year(1996) / January / 1, year(2013) / January / 1},
      // 1900 is a common year.
      {year(1880) / February / 29, year(1899) / June / 1, year(1900) / June / 1},
      // Birthdays on 28 February and 1 March stay there.
      {year(1960) / February / 28, year(1998) / January / 1, year(2011) / January / 1},
      {year(1960) / March / 1, year(1998) / January / 1, year(2011) / January / 1},
      {year(1950) / June / 15, year(1990) / March / 1, year(1996) / January / 1},
  };
  for (const DayByDayCase& c : cases) {
    // Only completed years are passed on, as whole multiples of 12 months. The first case starts
    // at age 48, hence 576.
    const auto months = static_cast<int16_t>(CompletedYears(c.birth, c.start) * 12);
    EXPECT_EQ(bands_.ComputePersonCutPoints(Timestamp(c.start), months, Timestamp(c.birth), Timestamp(c.end)),
              DayByDaySegments(c))
        << static_cast<int>(c.birth.year()) << " to " << static_cast<int>(c.end.year());
  }
}

// The result is cut wherever either list is cut. Each segment carries its two days, then the first
// list's values, then the second's: 10 to 20 with value 1 is split at 15 because the second list
// changes there.
TEST(MergeCutPointsTest, CommonRefinementOfTwoLists) {
  SIRSegmentList first = {{10, 20, 1}, {20, 40, 2}};
  SIRSegmentList second = {{10, 15, 7, 70}, {15, 20, 8, 80}, {20, 30, 9, 90}, {30, 40, 6, 60}};
  SIRSegmentList result;
  MergeCutPoints(result, first, second);
  EXPECT_EQ(result, (SIRSegmentList{{10, 15, 1, 7, 70}, {15, 20, 1, 8, 80}, {20, 30, 2, 9, 90}, {30, 40, 2, 6, 60}}));

  // A single segment from 0 to 0 stands for a list without cuts. The other list's days are kept
  // and the missing value is filled with 0; the 5 is not carried over.
  SIRSegmentList none = {{0, 0, 5}};
  SIRSegmentList widened;
  SIRSegmentList again = {{10, 20, 1}, {20, 40, 2}};
  MergeCutPoints(widened, again, none);
  EXPECT_EQ(widened, (SIRSegmentList{{10, 20, 1, 0}, {20, 40, 2, 0}}));
  // With the list without cuts in first place, its two values still take their two places as
  // zeros, so the 3 stays in the last position.
  SIRSegmentList leading;
  SIRSegmentList empty = {{0, 0, 0, 0}};
  SIRSegmentList single = {{10, 40, 3}};
  MergeCutPoints(leading, empty, single);
  EXPECT_EQ(leading, (SIRSegmentList{{10, 40, 0, 0, 3}}));
}

TEST(MergeCutPointsTest, Messages) {
  SIRSegmentList result;
  // Both lists have to start on the same day. The message prints day numbers as dates: 726527
  // becomes 19900301.
  SIRSegmentList first = {{726527, 726633, 1}};
  SIRSegmentList second = {{726633, 726700, 2}};
  EXPECT_EQ(Failure([&] { MergeCutPoints(result, first, second); }),
            "MPSIRRates::MergeCutPoints(): Vector Dates not matching:  Vector1 Low Date = 19900301  Vector2 Low "
            "Date = 19900615");
  // The second list is used up at day 20 while the first still runs to 30.
  first = {{10, 30, 1}};
  second = {{10, 20, 2}};
  EXPECT_EQ(Failure([&] { MergeCutPoints(result, first, second); }),
            "MPSIRRates::MergeCutPoints(): Error in merging cut points.  Problem:  lNumSecondSet <= lLast2ndSetUsed    "
            "lNumSecondSet:  1  lLast2ndSetUsed:  1");
  // The reverse case: the first list is finished at day 20 and one segment of the second, 20 to
  // 30, is left over.
  first = {{10, 20, 1}};
  second = {{10, 20, 2}, {20, 30, 3}};
  EXPECT_EQ(Failure([&] { MergeCutPoints(result, first, second); }),
            "MPSIRRates::MergeCutPoints(): Error in merging cut points.  Problem:  lLast2ndSetUsed  < lNumSecondSet    "
            "lNumSecondSet:  2  lLast2ndSetUsed:  1");
}

}  // namespace
