// The age and year bands of a referent-rate table, and one person's follow-up cut into segments that each lie in
// one age band and one year band. Ages are completed years 0 to 253; years are indexes, the calendar year minus
// 1800, 0 to 251. Ages and years below or above everything the table covers fall into bands made up for them, which
// borrow the rate of the table's nearest value and are marked as not in the table (their results get the "+" flag).
// A gap inside the covered range is an error. The referent-rate table owns one of these and builds it once per
// calculation; the person segments are rebuilt for every person in the same storage.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/sir/sir_dates.h"
#include "library/core/qm_timestamp.h"

class TSessionVar;

class MPSIRRateBands {
 public:
  static constexpr int32_t kAgeCount = 254;
  static constexpr int32_t kYearCount = 252;

  // From the year variable's format lines, each a list of integer ranges of year indexes: one band per range in
  // order, then a band made up below and one above the table where the ranges leave years uncovered.
  void SetupYearCutPoints(const TSessionVar& yearVariable);
  // From "Age Var Values" (special string 48: "value~low-high;value~age;...") and the age variable's format lines
  // (ranges of those values): the band of every age, its rate-table value, and the bands made up below and above.
  // A value of the formats that "Age Var Values" does not list (such as an unknown age) stands for no age: no age
  // is looked up with it, and the bands made up take their rates from the lowest and highest listed values.
  void SetupAgeGroups(const TSessionVar& ageVariable, const char* ageVarValues);

  bool HasAgeBands() const noexcept { return !ageGroup_.empty(); }
  bool HasYearBands() const noexcept { return !yearGroup_.empty(); }
  int32_t GetMaxAge() const noexcept { return maxAge_; }
  const std::vector<int16_t>& GetAgeValueLow() const noexcept { return ageValueLow_; }
  const std::vector<int16_t>& GetAgeValueHigh() const noexcept { return ageValueHigh_; }
  const std::vector<int16_t>& GetAgeGroup() const noexcept { return ageGroup_; }
  const std::vector<int16_t>& GetAgeRateValue() const noexcept { return ageRateValue_; }
  const std::vector<bool>& GetAgeNotInTable() const noexcept { return ageNotInTable_; }
  const std::vector<int16_t>& GetYearGroupHigh() const noexcept { return yearGroupHigh_; }
  const std::vector<int16_t>& GetYearGroup() const noexcept { return yearGroup_; }
  const std::vector<int16_t>& GetYearRateValue() const noexcept { return yearRateValue_; }
  const std::vector<bool>& GetYearNotInTable() const noexcept { return yearNotInTable_; }

  // The room of one person's segments: the segments, and the age and year segments they are merged from; kept from
  // person to person by whoever cuts them (each worker thread has its own).
  struct PersonSegments {
    SIRSegmentList person;
    SIRSegmentList ages;
    SIRSegmentList years;
  };
  // Cuts the follow-up from start to end at every birthday that leaves an age band and every 31 December that
  // leaves a year band: segments [low day, high day, age value, year value, 1 when a borrowed rate is used].
  // monthsAtStart is the age in whole months at the start date. The list lives in the room until its next use.
  const SIRSegmentList& ComputePersonCutPoints(QmTimestamp start, int16_t monthsAtStart, QmTimestamp birth,
                                               QmTimestamp end, PersonSegments& room) const;
  // The same in the bands' own room.
  const SIRSegmentList& ComputePersonCutPoints(QmTimestamp start, int16_t monthsAtStart, QmTimestamp birth,
                                               QmTimestamp end) {
    return ComputePersonCutPoints(start, monthsAtStart, birth, end, room_);
  }

 private:
  // How many of the first k ages (years) are not in the table, k from 0 to the count, for the borrowed-rate flag of
  // a segment.
  static std::vector<int32_t> MarksBefore(const std::vector<bool>& marks);
  static bool AnyMarked(const std::vector<int32_t>& marksBefore, int32_t first, int32_t last) noexcept;

  std::vector<int16_t> ageValueLow_;
  std::vector<int16_t> ageValueHigh_;
  std::vector<int16_t> ageGroup_;
  std::vector<int16_t> ageRateValue_;
  std::vector<bool> ageNotInTable_;
  std::vector<int32_t> ageMarksBefore_;
  int32_t maxAge_ = -1;
  std::vector<int16_t> yearGroupHigh_;
  std::vector<int16_t> yearGroup_;
  std::vector<int16_t> yearRateValue_;
  std::vector<bool> yearNotInTable_;
  std::vector<int32_t> yearMarksBefore_;

  PersonSegments room_;
};
