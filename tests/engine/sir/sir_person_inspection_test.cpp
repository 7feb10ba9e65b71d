// The inspection of one person: who is kept, where follow-up starts and ends and why, which records are counted
// events, and which exclusion counter a dropped person adds to. Dates are day 15 of their month.
#include "engine/sir/sir_person_inspection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/sir/sir_test_support.h"

namespace {

using sir_test::Date;
using enum SIRPersonInspection::ExitReason;
using enum SIRPersonInspection::Exclusion;

// Lies outside the counter indexes, so the expected counters of a kept person all stay 0.
constexpr int32_t kNone = -1;

// A record: begin (diagnosis) month/year, end (last contact) month/year, birth month/year, exposure month/year (the
// begin date unless given), event month/year (the begin date unless given). Calendar years.
struct Rec {
  // The defaults describe a person born in 1930, begun in March 1990, last seen in June 2000 and
  // alive. The cases change only what they are about.
  int32_t beginMonth = 3, beginYear = 1990;
  int32_t endMonth = 6, endYear = 2000;
  int32_t birthYear = 1930;
  // 0 stands for "as the begin date", so an invalid event month has to be a number such as 13.
  int32_t eventMonth = 0, eventYear = 0;
  bool selected = false, rateEvent = false, earlyExit = false, alive = true;
  // Separate from the end date: a follow-up year past the cut-off makes the exit the end of the
  // study even when the last contact is in 2000.
  int32_t followUpYear = 2000;
  int32_t exposureMonth = 0, exposureYear = 0;
};

// Turns the short form into the records the inspection reads, with years stored minus 1800 and the
// birth month fixed at June. Dates are not checked here, so months such as 13 or 14 reach the
// inspection unchanged.
std::vector<SIRInspectedRecord> Person(const std::vector<Rec>& recs) {
  std::vector<SIRInspectedRecord> records;
  int32_t number = 40;
  for (const Rec& r : recs) {
    SIRInspectedRecord record;
    const int32_t expMonth = r.exposureMonth != 0 ? r.exposureMonth : r.beginMonth;
    const int32_t expYear = r.exposureYear != 0 ? r.exposureYear : r.beginYear;
    const int32_t eventMonth = r.eventMonth != 0 ? r.eventMonth : r.beginMonth;
    const int32_t eventYear = r.eventYear != 0 ? r.eventYear : r.beginYear;
    // The values are matched by position, so their order must be kept. The age is the plain
    // difference of the years: 60 for March 1990, although a June birthday in 1930 would not yet
    // have been reached.
    record.block = {7,
                    r.beginYear - r.birthYear,
                    r.beginMonth,
                    r.beginYear - 1800,
                    r.endMonth,
                    r.endYear - 1800,
                    r.alive ? 1 : 4,
                    6,
                    r.birthYear - 1800,
                    expMonth,
                    expYear - 1800,
                    r.followUpYear - 1800,
                    eventMonth,
                    eventYear - 1800};
    record.recordNumber = number++;
    record.selectedEvent = r.selected;
    record.rateFileEvent = r.rateEvent;
    record.earlyExit = r.earlyExit;
    record.alive = r.alive;
    records.push_back(record);
  }
  return records;
}

struct Expected {
  bool kept;
  int32_t exclusion;  // the counter a dropped person adds to, or kNone
  int16_t reason;     // the exit reason of a kept person
  int16_t events;
  // Records looked at before the inspection stopped, the ending one included: with an event second
  // of three records and single outcome it is 2.
  int32_t examined;
  // Start and exit are YYYYMMDD; they are empty for a dropped person, whose dates are not
  // compared.
  const char* start;
  const char* exit;
};

struct Case {
  const char* name;
  SIRPersonInspection::Settings settings;
  std::vector<Rec> records;
  Expected expected;
};

// The settings a case changes: by default single outcome, no latency, follow-up ended by any event, events that are
// diagnoses (the event date is the begin date) and no early-exit set. Study from 1980 to the end of 2010.
struct Changed {
  bool singleOutcome = true;
  int16_t latencyMonths = 0;
  bool exitAtSelectedEventsOnly = false;
  bool eventsAreDiagnoses = true;
  bool earlyExitSearch = false;
};

// Fields not set here keep the defaults of the inspection's own type. No case has a begin or
// exposure date before the study start, so the start dates expected below come from exposure and
// latency alone.
SIRPersonInspection::Settings Settings(const Changed& changed = {}) {
  SIRPersonInspection::Settings settings;
  settings.latencyMonths = changed.latencyMonths;
  settings.singleOutcome = changed.singleOutcome;
  settings.exitAtSelectedEventsOnly = changed.exitAtSelectedEventsOnly;
  settings.eventsAreDiagnoses = changed.eventsAreDiagnoses;
  settings.earlyExitSearch = changed.earlyExitSearch;
  settings.studyStart = Date(1980, 1, 1);
  // The cut-off is the last day of 2010, so an exit at the end of the study is the one expected
  // date not on day 15.
  settings.studyCutOff = Date(2010, 12, 31);
  return settings;
}

std::string DateText(const QmTimestamp& date) {
  return std::string(date.GetText(), 8);
}

// Each record below is a copy of another with one point changed, which ties a case's outcome to
// that point. Records are passed in the order listed, which need not be the order of their dates.
TEST(SIRPersonInspectionTest, FollowUpEventsAndExclusions) {
  const Rec index;
  Rec event = index;
  event.beginMonth = 5;
  event.beginYear = 1995;
  event.selected = true;
  Rec later = event;
  later.beginYear = 1997;
  // Has the same date as the selected event but is not selected: it is examined, yet neither
  // counts nor ends follow-up.
  Rec plain = event;
  plain.selected = false;
  Rec dead = index;
  dead.alive = false;
  Rec pastCutOff = index;
  pastCutOff.endYear = 2012;
  Rec followedPastCutOff = index;
  followedPastCutOff.followUpYear = 2011;
  // January 1990 lies two months before the begin date of the first record.
  Rec beforeBegin = event;
  beforeBegin.beginMonth = 1;
  beforeBegin.beginYear = 1990;
  Rec badEvent = event;
  badEvent.eventMonth = 13;
  Rec earlyExit = plain;
  earlyExit.beginYear = 1998;
  earlyExit.earlyExit = true;
  Rec badEarlyExit = earlyExit;
  badEarlyExit.beginMonth = 0;
  // Begins after the last contact in June 2000, so as an early exit it comes too late. Its event
  // date is put back to 1999 because an event after the last contact would drop the person before
  // the early exit could be seen as ignored.
  Rec lateEarlyExit = earlyExit;
  lateEarlyExit.beginYear = 2001;
  lateEarlyExit.eventYear = 1999;
  // Comes after the 1997 event in the list but before it in time. The exit is then May 1994 and
  // the event is no longer counted, so all three records must be examined.
  Rec earlierEarlyExit = earlyExit;
  earlierEarlyExit.beginYear = 1994;
  Rec afterLastContact = plain;
  afterLastContact.beginYear = 2001;
  // Ends follow-up when any event may do so, but adds nothing to the event count because it is not
  // selected. With selected events only, the inspection goes past it to the 1997 event.
  Rec rateEvent = plain;
  rateEvent.rateEvent = true;
  Rec lateExposure = index;
  lateExposure.exposureMonth = 9;
  // May 1990 lies after the begin date in March and before the exposure in September. The event is
  // kept and counted at the exposure date instead of dropping the person.
  Rec betweenBeginAndExposure = event;
  betweenBeginAndExposure.beginMonth = 5;
  betweenBeginAndExposure.beginYear = 1990;
  // With 60 months of latency, follow-up would start on 15 March 1995, after this last contact in
  // June 1992.
  Rec shortFollowUp = index;
  shortFollowUp.endYear = 1992;
  Rec badExposure = index;
  badExposure.exposureMonth = 14;
  Rec badEnd = index;
  badEnd.endYear = 1989;
  Rec bornAfterBegin = index;
  bornAfterBegin.birthYear = 1991;
  // Birth in 1987 is before the begin date in 1990, so the birth date check passes and only the
  // exposure in 1985 is too early.
  Rec bornAfterExposure = index;
  bornAfterExposure.birthYear = 1987;
  bornAfterExposure.exposureYear = 1985;
  // May 1993 falls before the latency period ends in March 1995.
  Rec withinLatency = event;
  withinLatency.beginYear = 1993;

  const Case cases[] = {
      {"alive at the end of the records",
       Settings(),
       {index, plain},
       {true, kNone, kLostToFollowUp, 0, 2, "19900315", "20000615"}},
      {"dead, events are diagnoses", Settings(), {dead}, {true, kNone, kDeath, 0, 1, "19900315", "20000615"}},
      {"dead, other events",
       Settings({.eventsAreDiagnoses = false}),
       {dead},
       {true, kNone, kDeathNonEvent, 0, 1, "19900315", "20000615"}},
      {"end past the cut-off", Settings(), {pastCutOff}, {true, kNone, kEndOfStudy, 0, 1, "19900315", "20101231"}},
      {"follow-up year past the cut-off",
       Settings(),
       {followedPastCutOff},
       {true, kNone, kEndOfStudy, 0, 1, "19900315", "20101231"}},
      {"single outcome, first event ends",
       Settings(),
       {index, event, later},
       {true, kNone, kAnyEventInRateFile, 1, 2, "19900315", "19950515"}},
      {"single outcome, selected events only",
       Settings({.exitAtSelectedEventsOnly = true}),
       {index, event, later},
       {true, kNone, kEventCheckedForDisplay, 1, 2, "19900315", "19950515"}},
      {"multiple outcome counts all",
       Settings({.singleOutcome = false}),
       {index, event, plain, later},
       {true, kNone, kLostToFollowUp, 2, 4, "19900315", "20000615"}},
      {"latency moves the start",
       Settings({.latencyMonths = 60}),
       {index, later},
       {true, kNone, kAnyEventInRateFile, 1, 2, "19950315", "19970515"}},
      {"event within the latency period",
       Settings({.latencyMonths = 60}),
       {index, withinLatency},
       {false, kNonIndexWithinLatency, 0, 0, 0, "", ""}},
      {"last contact within latency",
       Settings({.latencyMonths = 60}),
       {shortFollowUp},
       {false, kLastContactWithinLatency, 0, 0, 0, "", ""}},
      {"event before the begin date", Settings(), {index, beforeBegin}, {false, kEventBeforeBegin, 0, 0, 0, "", ""}},
      {"invalid event month", Settings(), {index, badEvent}, {false, kInvalidEventDate, 0, 0, 0, "", ""}},
      {"invalid exposure month", Settings(), {badExposure}, {false, kInvalidExposureDate, 0, 0, 0, "", ""}},
      {"end before begin", Settings(), {badEnd}, {false, kInvalidLastFollowUp, 0, 0, 0, "", ""}},
      {"born after the begin date", Settings(), {bornAfterBegin}, {false, kInvalidBirthDate, 0, 0, 0, "", ""}},
      {"exposure before birth", Settings(), {bornAfterExposure}, {false, kExposureBeforeBirth, 0, 0, 0, "", ""}},
      {"event before exposure moves to it",
       Settings({.singleOutcome = false}),
       {lateExposure, betweenBeginAndExposure},
       {true, kNone, kLostToFollowUp, 1, 2, "19900915", "20000615"}},
      {"a later record after the last contact",
       Settings(),
       {index, afterLastContact},
       {false, kEventAfterLastContact, 0, 0, 0, "", ""}},
      {"early exit ends follow-up",
       Settings({.earlyExitSearch = true}),
       {index, plain, earlyExit},
       {true, kNone, kEarlyExitPoint, 0, 3, "19900315", "19980515"}},
      {"early exit with an invalid date",
       Settings({.earlyExitSearch = true}),
       {index, badEarlyExit},
       {false, kInvalidEarlyExitDate, 0, 0, 0, "", ""}},
      {"early exit after the exit is ignored",
       Settings({.earlyExitSearch = true}),
       {index, lateEarlyExit},
       {true, kNone, kLostToFollowUp, 0, 2, "19900315", "20000615"}},
      {"an early exit before a selected event ends follow-up at the early exit",
       Settings({.earlyExitSearch = true}),
       {index, later, earlierEarlyExit},
       {true, kNone, kEarlyExitPoint, 0, 3, "19900315", "19940515"}},
      {"multiple outcome stops at the early exit",
       Settings({.singleOutcome = false, .earlyExitSearch = true}),
       {index, event, plain, earlyExit, later},
       {true, kNone, kEarlyExitPoint, 1, 4, "19900315", "19980515"}},
      {"an event of the rate file ends follow-up",
       Settings(),
       {index, rateEvent, later},
       {true, kNone, kAnyEventInRateFile, 0, 2, "19900315", "19950515"}},
      {"rate-file events ignored with selected events only",
       Settings({.exitAtSelectedEventsOnly = true}),
       {index, rateEvent, later},
       {true, kNone, kEventCheckedForDisplay, 1, 3, "19900315", "19970515"}},
  };
  for (const Case& c : cases) {
    // The counters are handed to the inspection, which adds to them, so each case starts with new
    // ones at 0.
    std::vector<int32_t> exclusions(17, 0);
    std::vector<int32_t> selections(21, 0);
    SIRDates dates;
    SIRPersonTime time;
    SIRPersonInspection inspection(c.settings, dates, time, exclusions, selections);
    std::vector<SIRInspectedRecord> records = Person(c.records);
    const Expected& e = c.expected;
    // Stops the whole test on a mismatch, because the checks below read results that only a kept
    // person has.
    ASSERT_EQ(inspection.InspectPerson(records), e.kept) << c.name;
    std::vector<int32_t> expectedExclusions(17, 0);
    if (e.exclusion != kNone)
      expectedExclusions[static_cast<size_t>(e.exclusion)] = 1;
    // Comparing the whole list shows that the right counter went up by one and that no other
    // counter changed.
    EXPECT_EQ(exclusions, expectedExclusions) << c.name;
    // Persons whose start moved to the exposure date are counted apart.
    EXPECT_EQ(selections[SIRPersonInspection::kMovedToExposureCount], e.kept && std::string(e.start) == "19900915")
        << c.name;
    if (!e.kept)
      continue;
    EXPECT_EQ(inspection.GetExitReason(), e.reason) << c.name;
    EXPECT_EQ(inspection.GetNumEvents(), e.events) << c.name;
    EXPECT_EQ(inspection.GetNumExamined(), e.examined) << c.name;
    EXPECT_EQ(DateText(time.startDate), e.start) << c.name;
    EXPECT_EQ(DateText(time.exitDate), e.exit) << c.name;
    // The exit day itself is not counted: 15 March 1990 to 15 May 1995 is 1887 days, about 5.17
    // person-years.
    const double days = static_cast<double>(time.exitDate.GetJulianDayFromCalendarStart()) -
                        static_cast<double>(time.startDate.GetJulianDayFromCalendarStart());
    EXPECT_DOUBLE_EQ(inspection.GetPersonYears(), days / 365.2425) << c.name;
  }
}

TEST(SIRPersonInspectionTest, EventPositionsCarryTheirTimeValues) {
  // Multiple outcome, attained age in the table: each counted event keeps its day, its months since exposure,
  // its age in months and its year; the record between them is no event.
  std::vector<int32_t> exclusions(17, 0);
  std::vector<int32_t> selections(21, 0);
  SIRDates dates;
  SIRPersonTime time;
  SIRPersonInspection::Settings settings = Settings({.singleOutcome = false});
  // Set directly, as the short form of the settings has no field for it.
  settings.attainedAgeInTable = true;
  SIRPersonInspection inspection(settings, dates, time, exclusions, selections);
  Rec index;
  Rec event = index;
  event.beginMonth = 5;
  event.beginYear = 1995;
  event.selected = true;
  Rec plain = event;
  plain.selected = false;
  std::vector<SIRInspectedRecord> records = Person({index, event, plain});
  ASSERT_TRUE(inspection.InspectPerson(records));
  // Positions count from 0 in the order of the records, so 1 is the selected event.
  const SIRExaminedPosition& first = inspection.GetPosition(1);
  EXPECT_TRUE(first.event);
  EXPECT_EQ(first.eventDay, static_cast<int32_t>(Date(1995, 5, 15).GetJulianDayFromCalendarStart()));
  EXPECT_TRUE(first.hasEventValues);
  // March 1990 to May 1995 is 5 x 12 + 2 months.
  EXPECT_EQ(first.monthsSinceExposure, 62);
  // The year minus 1800, expressed in months; the event's own month, May, is not added.
  EXPECT_EQ(first.eventYearMonths, 195 * 12);
  // Born June 1930 (imputed day), event 15 May 1995: 64 years and 10 or 11 months.
  EXPECT_NEAR(first.ageAtEventMonths, 64 * 12 + 11, 1);
  EXPECT_FALSE(inspection.GetPosition(0).event);
  // Same date as the counted event, but not selected.
  EXPECT_FALSE(inspection.GetPosition(2).event);
  // The exposure date is the begin date here, so nobody's start was moved.
  EXPECT_EQ(selections[SIRPersonInspection::kMovedToExposureCount], 0);
}

}  // namespace
