// Person time and cut points of one person's follow-up. The reference table person_time.txt is made by
// make_person_time.py from calendar dates alone (Python's datetime); day numbers are date.toordinal().
#include "engine/sir/sir_person_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <span>
#include <sstream>
#include <string>

#include "tests/engine/sir/sir_test_support.h"

namespace {

using sir_test::Date;
using sir_test::Failure;

// Takes exactly the first eight characters of GetText(), so that dates compare and print as plain
// strings; anything after them plays no part.
std::string DateText(const QmTimestamp& date) {
  return std::string(date.GetText(), 8);
}

// Gives the day number in the signed type the segments hold, so expected dates can be compared
// with them directly. OfDay is the way back.
int32_t Day(const QmTimestamp& date) {
  return static_cast<int32_t>(date.GetJulianDayFromCalendarStart());
}

QmTimestamp OfDay(int32_t day) {
  QmTimestamp date;
  date.SetJulianDayFromCalendarStart(static_cast<uint32_t>(day));
  return date;
}

// Cuts fixed positions, so "19900315" gives 1990, 3 and 15. A text that is too short or has no
// digits there makes substr or stoi throw, which ends the test.
QmTimestamp FromDigits(const std::string& digits) {
  return Date(std::stoi(digits.substr(0, 4)), std::stoi(digits.substr(4, 2)), std::stoi(digits.substr(6, 2)));
}

// The two vectors run in parallel: index k in both is group k, in the order of the list.
SIRTimeGroups Groups(std::initializer_list<std::pair<int16_t, int16_t>> ranges) {
  SIRTimeGroups groups;
  for (const auto& [low, high] : ranges) {
    groups.low.push_back(low);
    groups.high.push_back(high);
  }
  return groups;
}

// The groups of the reference script: latency 0-11, 12-59, 60-119, 120-1199 months; ages 0-4 ... 90-94; single
// calendar years 1950 to 2030.
void ReferenceGroups(SIRPersonTime& time) {
  time.SetGroups(SIRPersonTime::kLatency, Groups({{0, 11}, {12, 59}, {60, 119}, {120, 1199}}));
  SIRTimeGroups ages;
  std::vector<int16_t> lookup;
  // Nineteen groups of five years, with 95 lookup entries, one for each age 0 to 94.
  for (int16_t low = 0; low < 95; low += 5) {
    ages.low.push_back(low);
    ages.high.push_back(static_cast<int16_t>(low + 4));
    // The index of the group just added, hence after the push_back: ages 5 to 9 get entry 1.
    lookup.insert(lookup.end(), 5, static_cast<int16_t>(ages.low.size() - 1));
  }
  time.SetGroups(SIRPersonTime::kAttainedAge, ages);
  time.SetAgeLookup(lookup);
  SIRTimeGroups years;
  for (int16_t year = 1950; year <= 2030; ++year) {
    years.low.push_back(year);
    years.high.push_back(year);
  }
  time.SetGroups(SIRPersonTime::kAttainedYear, years);
}

// One band over the whole follow-up with three zero values, to which ComputePersonCutPoints adds
// latency, age and year. It reads the dates when called, so they must be final by then.
SIRSegmentList NoRateBands(const SIRPersonTime& time) {
  return {{Day(time.startDate), Day(time.exitDate), 0, 0, 0}};
}

TEST(SIRPersonTimeTest, SegmentsAndPersonYearsMatchTheCalendarReference) {
  std::ifstream in(std::string(ORBALUX_FIXTURES) + "/sir/person_time.txt");
  ASSERT_TRUE(in) << "person_time.txt";
  SIRPersonTime time;
  ReferenceGroups(time);
  SIRDates dates;
  std::string line;
  std::getline(in, line);
  int persons = 0;
  // At the top of each pass the line already holds the person's "P" row; the "S" rows and one "T"
  // row follow it.
  while (in && line.rfind("P ", 0) == 0) {
    std::istringstream head(line.substr(2));
    std::string exposure, start, exit, birth;
    int latency = 0;
    head >> exposure >> start >> exit >> birth >> latency;
    time.exposureDate = FromDigits(exposure);
    time.startDate = FromDigits(start);
    time.exitDate = FromDigits(exit);
    dates.SetBirthDate(FromDigits(birth));
    time.SetLatencyExclusionMonths(static_cast<int16_t>(latency));
    // May move startDate, so it has to run before NoRateBands reads that date for the cut points.
    time.ComputeLatencyAdjustment();
    const SIRSegmentList& segments = time.ComputePersonCutPoints(dates, NoRateBands(time));
    size_t k = 0;
    double sum = 0.0;
    // Stops at the first row that is not a segment and leaves it in line, where the check for the
    // "T" row finds it.
    while (std::getline(in, line) && line.rfind("S ", 0) == 0) {
      std::istringstream row(line.substr(2));
      int32_t low = 0, high = 0, lat = 0, age = 0, year = 0;
      double years = 0.0;
      row >> low >> high >> lat >> age >> year >> years;
      // Ends the test before a missing segment would be read past the end of the list.
      ASSERT_LT(k, segments.size()) << line;
      const std::span<const int32_t> s = segments[k++];
      // Values 2 to 4 are the zeros from NoRateBands and are left out here; 5 to 7 are latency,
      // age and year.
      EXPECT_EQ(std::vector<int32_t>({s[0], s[1], s[5], s[6], s[7]}), std::vector<int32_t>({low, high, lat, age, year}))
          << exposure << " " << birth << " segment " << k;
      const double ours = SIRPersonTime::ComputePersonTime(dates, OfDay(s[0]), OfDay(s[1]));
      // The tolerance is relative above one year and absolute below it, so very short segments are
      // not held to an impossibly small error.
      EXPECT_NEAR(ours, years, 1e-12 * std::max(1.0, years)) << line;
      sum += ours;
    }
    // The loop only notices too few segments; this notices too many.
    EXPECT_EQ(k, segments.size()) << exposure << " " << birth;
    ASSERT_EQ(line.rfind("T ", 0), 0u) << line;
    const double total = std::stod(line.substr(2));
    EXPECT_NEAR(time.ComputePersonTime(dates), total, 1e-12 * total) << exposure;
    // The segments must cover the follow-up without gap or overlap, so their sum has to meet the
    // same total as the person time taken in one piece.
    EXPECT_NEAR(sum, total, 1e-12 * total) << exposure;
    ++persons;
    std::getline(in, line);
  }
  // Without this, a table with no "P" row would pass, as the loop would never run.
  EXPECT_GT(persons, 30);
}

TEST(SIRPersonTimeTest, LatencyMovesTheStartAndSetsTheLatencyAtTheStart) {
  // With 60 months excluded from 15 March 1990, a start before 15 March 1995 moves to that day
  // with latency 60. A later start stays, and its latency is the number of full months since
  // exposure.
  struct Case {
    QmTimestamp exposure, start;
    int16_t exclusion;
    QmTimestamp expectedStart;
    int16_t expectedLatency;
  } cases[] = {
      {Date(1990, 3, 15), Date(1990, 3, 15), 60, Date(1995, 3, 15), 60},
      {Date(1990, 3, 15), Date(1996, 1, 1), 60, Date(1996, 1, 1), 69},  // one less: day 1 is before day 15
      {Date(1990, 3, 15), Date(1996, 1, 15), 60, Date(1996, 1, 15), 70},
      {Date(1990, 3, 15), Date(1990, 3, 15), 0, Date(1990, 3, 15), 0},
      {Date(1990, 3, 15), Date(1991, 3, 1), 12, Date(1991, 3, 15), 12},  // not after t: moved to t
  };
  SIRPersonTime time;
  for (const Case& c : cases) {
    time.exposureDate = c.exposure;
    // Set anew for each case, because ComputeLatencyAdjustment overwrites it with the adjusted
    // start.
    time.startDate = c.start;
    time.SetLatencyExclusionMonths(c.exclusion);
    time.ComputeLatencyAdjustment();
    EXPECT_EQ(DateText(time.startDate), DateText(c.expectedStart)) << DateText(c.start);
    EXPECT_EQ(time.GetLatencyAtStart(), c.expectedLatency) << DateText(c.start);
  }
}

TEST(SIRPersonTimeTest, PersonYears) {
  SIRDates modern;
  SIRDates historic(true);
  // The two years from 15 January 1995 hold 365 + 366 = 731 days; the historic dates count 730 and
  // divide by 365. An exit one day before the start gives exactly -1.0, not -1 / 365.2425, so it
  // is a marker and not a length.
  struct Case {
    const SIRDates& dates;
    QmTimestamp start, exit;
    double expected;
  } cases[] = {
      {modern, Date(1995, 1, 15), Date(1997, 1, 15), 731 / 365.2425},
      {historic, Date(1995, 1, 15), Date(1997, 1, 15), 730 / 365.0},  // 29 February 1996 taken out
      {historic, Date(1997, 1, 15), Date(1998, 1, 15), 1.0},
      {modern, Date(1995, 1, 15), Date(1995, 1, 15), 0.0},
      {modern, Date(1995, 1, 15), Date(1995, 1, 14), -1.0},  // exit before start
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(SIRPersonTime::ComputePersonTime(c.dates, c.start, c.exit), c.expected) << DateText(c.exit);
  }
}

// Segments as {start, end, latency, age, year} in dates and values, for the cases below.
struct Segment {
  // Neighbouring segments share a day: the high of one is the low of the next.
  QmTimestamp low, high;
  int32_t latency, age, year;
};

void ExpectSegments(const SIRSegmentList& actual, const std::vector<Segment>& expected, const char* name) {
  // Guards the indexing below. On failure it leaves this helper only, and the calling test goes on
  // with its next case.
  ASSERT_EQ(actual.size(), expected.size()) << name;
  for (size_t k = 0; k < expected.size(); ++k) {
    const Segment& e = expected[k];
    EXPECT_EQ(std::vector<int32_t>(actual[k].begin(), actual[k].end()),
              std::vector<int32_t>({Day(e.low), Day(e.high), 0, 0, 0, e.latency, e.age, e.year}))
        << name << " segment " << k;
  }
}

// The cases build on each other: groups, dates and latency stay set until a later step replaces
// them, so their order matters.
TEST(SIRPersonTimeTest, CutPointCases) {
  SIRDates dates;
  dates.SetBirthDate(Date(1940, 6, 10));
  SIRPersonTime time;
  time.exposureDate = Date(1990, 3, 15);

  // Latency 12 at the start: group 0-11 skipped, 12-59 ends at exposure + 60 months, 60-1199 runs to the exit.
  time.SetGroups(SIRPersonTime::kLatency, Groups({{0, 11}, {12, 59}, {60, 1199}}));
  time.startDate = Date(1991, 3, 15);
  // Set by hand to match the year from exposure to start, since ComputeLatencyAdjustment is not
  // called here.
  time.SetLatencyAtStart(12);
  time.exitDate = Date(1997, 6, 15);
  ExpectSegments(time.ComputePersonCutPoints(dates, NoRateBands(time)),
                 {{Date(1991, 3, 15), Date(1995, 3, 15), 12, 0, 0}, {Date(1995, 3, 15), Date(1997, 6, 15), 60, 0, 0}},
                 "latency 12 at the start");

  // An exit exactly at exposure + 60 months adds the zero-length segment of the next group.
  time.exitDate = Date(1995, 3, 15);
  ExpectSegments(time.ComputePersonCutPoints(dates, NoRateBands(time)),
                 {{Date(1991, 3, 15), Date(1995, 3, 15), 12, 0, 0}, {Date(1995, 3, 15), Date(1995, 3, 15), 60, 0, 0}},
                 "exit on a latency cut");

  // A follow-up of no length keeps one segment in the groups of its start.
  time.startDate = time.exitDate = Date(1993, 3, 15);
  // The latency at the start is still the 12 set above, which is why the segment lies in group
  // 12-59 and carries its lower bound.
  ExpectSegments(time.ComputePersonCutPoints(dates, NoRateBands(time)),
                 {{Date(1993, 3, 15), Date(1993, 3, 15), 12, 0, 0}}, "no follow-up");

  // Attained calendar year with the exit on 31 December: the next year's group starts at the exit.
  time.SetGroups(SIRPersonTime::kAttainedYear, Groups({{1990, 1992}, {1993, 1993}, {1994, 2000}}));
  time.startDate = Date(1991, 3, 15);
  time.exitDate = Date(1993, 12, 31);
  // The year value comes from the group's last year, in months from January 1800: 1990-1992 gives
  // (1992 - 1800) * 12 = 192 * 12. The latency groups are still set, but the cut at 60 months lies
  // after this exit, so latency stays 12.
  ExpectSegments(time.ComputePersonCutPoints(dates, NoRateBands(time)),
                 {{Date(1991, 3, 15), Date(1992, 12, 31), 12, 0, 192 * 12},
                  {Date(1992, 12, 31), Date(1993, 12, 31), 12, 0, 193 * 12},
                  {Date(1993, 12, 31), Date(1993, 12, 31), 12, 0, 200 * 12}},
                 "exit on 31 December");

  // No time-dependent variable: one segment from start to exit with values 0.
  time.ClearGroups();
  // Latency is 0 although the latency at the start is still 12: a variable without groups adds no
  // value.
  ExpectSegments(time.ComputePersonCutPoints(dates, NoRateBands(time)),
                 {{Date(1991, 3, 15), Date(1993, 12, 31), 0, 0, 0}}, "no variable");
  const SIRSegmentList& cohort = time.ComputeCohortCutPoints(dates);
  // The cohort's segments have five values, not eight, as no rate bands are passed in.
  EXPECT_EQ(cohort, SIRSegmentList({{Day(time.startDate), Day(time.exitDate), 0, 0, 0}}));
}

TEST(SIRPersonTimeTest, PersonsOutsideTheGroupsAreRefusedByName) {
  SIRDates dates;
  dates.SetBirthDate(Date(1940, 6, 10));
  SIRPersonTime time;
  time.indexRecord = 17;
  time.exposureDate = Date(1990, 3, 15);
  time.startDate = Date(1991, 3, 15);
  time.exitDate = Date(2001, 3, 15);
  // The follow-up runs from 15 March 1991, at age 50 and latency 12, to 15 March 2001. Groups 0-11
  // and 12-59 thus end at 15 March 1995, before the exit. In the last case -5 is not above the
  // group's end of -2, so the cut itself, at -2 + 1 = -1 months, is what gets refused.
  struct Case {
    SIRPersonTime::Variable variable;
    SIRTimeGroups groups;
    int16_t latencyAtStart;
    const char* expected;
  } cases[] = {
      {SIRPersonTime::kLatency, Groups({{0, 11}}), 12,
       "SIRCalc: The person of index record 17 has a latency at the start above the Latency groups of the table."},
      {SIRPersonTime::kLatency, Groups({{0, 11}, {12, 59}}), 12,
       "SIRCalc: The person of index record 17 is followed past the Latency groups of the table."},
      {SIRPersonTime::kAttainedYear, Groups({{1990, 1995}}), 12,
       "SIRCalc: The person of index record 17 is followed past the Attained Calendar Year groups of the table."},
      {SIRPersonTime::kAttainedYear, Groups({{1980, 1989}}), 12,
       "SIRCalc::ComputeCalcAgeYearLatCutPoints(): Person does not fall into any attained calendar year cut points!"},
      {SIRPersonTime::kAttainedAge, Groups({{0, 44}, {60, 64}}), 12,
       "SIRCalc: The person of index record 17 has an age outside the Attained Age groups of the table."},
      {SIRPersonTime::kLatency, Groups({{0, -2}}), -5,
       "SIRCalc::ComputeCohortCutPoints(): Trying to add negative months to latency cut points"},
  };
  for (const Case& c : cases) {
    // Groups left from the case before could raise their own refusal first.
    time.ClearGroups();
    time.SetGroups(c.variable, c.groups);
    // Ten entries reach only age 9, and the groups leave out 50 as well.
    if (c.variable == SIRPersonTime::kAttainedAge)
      time.SetAgeLookup({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    time.SetLatencyAtStart(c.latencyAtStart);
    // Failure returns "no failure" when nothing is raised, so a person wrongly accepted fails the
    // comparison too.
    EXPECT_EQ(Failure([&] { time.ComputeCohortCutPoints(dates); }), c.expected);
  }
}

}  // namespace
