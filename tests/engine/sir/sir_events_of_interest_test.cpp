// The events of interest of an MP-SIR frequency table: the lists the check before a run lets through are the event
// numbers the run counts; every other list is refused, as overlapping where a number is not above the one before.
#include "engine/sir/sir_events_of_interest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using sir_events::TEventRange;

TEST(SIREventsOfInterestTest, AListReadsAsTheRangesOfEventsTheRunCounts) {
  struct Case {
    const char* text;
    std::vector<TEventRange> ranges;
  };
  const Case cases[] = {
      {"1,2,3+", {{1, 1}, {2, 2}, {3, 50}}},     {"3+", {{3, 50}}},
      {"1-2,4-6,7+", {{1, 2}, {4, 6}, {7, 50}}}, {"0,50", {{0, 0}, {50, 50}}},
      {" 1 , 4-5 ", {{1, 1}, {4, 5}}},           {"50+", {{50, 50}}},
  };
  for (const Case& c : cases) {
    const sir_events::TEventsOfInterest reading = sir_events::ReadEventsOfInterest(c.text);
    EXPECT_TRUE(reading.valid) << c.text;
    EXPECT_FALSE(reading.overlapping) << c.text;
    EXPECT_EQ(reading.ranges, c.ranges) << c.text;
  }
}

TEST(SIREventsOfInterestTest, WhatTheRunCannotReadIsRefusedAndOverlapsAreNamed) {
  struct Case {
    const char* text;
    bool overlapping;
  };
  const Case cases[] = {
      {"", false},      {"3+,4", true},  // a "+" before the end: the events after it are counted twice
      {"2,1", true},    {"1-3,2", true}, {"2,1-3+", true},
      {"3-1", false},   {"5-3", false},  {"1,,3", false},
      {"1,51+", false},  // events are numbered up to 50
      {"1-3+", false},   // a range open at its end
      {"+", false},      // no number
      {"1-<1", false},   // a bound that is no number of the list's own
      {"1-<5", false},  {"2x", false},   {"1 2", false},
      {"1-2-3", false}, {"-3", false},   {"99999999999999999999", false},
  };
  for (const Case& c : cases) {
    const sir_events::TEventsOfInterest reading = sir_events::ReadEventsOfInterest(c.text);
    EXPECT_FALSE(reading.valid) << c.text;
    EXPECT_EQ(reading.overlapping, c.overlapping) << c.text;
    EXPECT_TRUE(reading.ranges.empty()) << c.text;
  }
}

}  // namespace
