// One person's follow-up cut at the age and year bands of the referent-rate table. An age band ends on the birthday
// of its last age plus one, a year band on 31 December of its last year; the next segment starts on that same day.
// Every birthday is counted from the birth date itself (SIRBirthday): a person born on 29 February has it on
// 29 February in leap years and on 1 March in common years.
#include <algorithm>
#include <span>

#include "engine/sir/mpsir_rate_bands.h"
#include "engine/sir/sir_civil_date.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_year_code.h"

namespace {

constexpr const char* kClassName = "MPSIRRates";
constexpr const char* kRaisedBy = "MPSIRRates::ComputePersonCutPoints()";

}  // namespace

const SIRSegmentList& MPSIRRateBands::ComputePersonCutPoints(QmTimestamp startDate, int16_t monthsAtStart,
                                                             QmTimestamp birthDate, QmTimestamp endDate,
                                                             PersonSegments& room) const try {
  const SIRCivilDate start = SIRCivilDate::Of(startDate);
  const SIRCivilDate birth = SIRCivilDate::Of(birthDate);
  const SIRCivilDate end = SIRCivilDate::Of(endDate);
  room.ages.clear();
  room.years.clear();
  if (HasAgeBands()) {
    int32_t age = std::min<int32_t>(monthsAtStart / 12, maxAge_);
    int32_t years = monthsAtStart / 12;
    SIRCivilDate b = SIRBirthdayOf(birth, years);
    const auto checkedAge = [&](int32_t a) {
      if (a < 0 || a >= kAgeCount || ageGroup_[static_cast<size_t>(a)] == -1 ||
          ageRateValue_[static_cast<size_t>(a)] == -1) {
        QmException::ThrowFormatted("Age value of %d is not in the rate table.", kRaisedBy, a);
      }
      return a;
    };
    age = checkedAge(age);
    SIRCivilDate current = start;
    int32_t currentDay = start.DayNumber();
    while (current < end) {
      const int16_t band = ageGroup_[static_cast<size_t>(age)];
      int32_t last = ageValueHigh_[static_cast<size_t>(band)];
      const int32_t d = last - age + 1;
      years += d;
      b = SIRBirthdayOf(birth, years);
      if (end < b) {
        last -= b.year - end.year;
        b = end;
      }
      const int32_t bDay = b.DayNumber();
      room.ages.push_back(
          {currentDay, bDay, ageRateValue_[static_cast<size_t>(age)], AnyMarked(ageMarksBefore_, age, last) ? 1 : 0});
      age = checkedAge(std::min(age + d, maxAge_));
      current = b;
      currentDay = bDay;
    }
  }
  if (HasYearBands()) {
    SIRCivilDate current = start;
    int32_t currentDay = start.DayNumber();
    SIRCivilDate b{start.year - 1, 12, 31};
    int32_t y = start.year - kYearBase;
    while (current < end) {
      if (y < 0 || y >= kYearCount || yearGroup_[static_cast<size_t>(y)] == -1) {
        QmException::ThrowFormatted("Year value of %d is not in the rate table.", kRaisedBy, y);
      }
      int32_t last = yearGroupHigh_[static_cast<size_t>(yearGroup_[static_cast<size_t>(y)])];
      const int32_t n = last - y + 1;
      b.AddYears(n);
      if (end < b) {
        b = end;
        last = end.year - kYearBase;
      }
      const int32_t bDay = b.DayNumber();
      room.years.push_back(
          {currentDay, bDay, yearRateValue_[static_cast<size_t>(y)], AnyMarked(yearMarksBefore_, y, last) ? 1 : 0});
      y += n;
      current = b;
      currentDay = bDay;
    }
  }
  room.person.clear();
  const size_t ages = room.ages.size();
  const size_t years = room.years.size();
  if (ages == 0 && years == 0) {
    room.person.push_back({start.DayNumber(), end.DayNumber(), 0, 0, 0});
  } else if (years == 0) {
    for (size_t k = 0; k < ages; ++k) {
      const std::span<const int32_t> s = room.ages[k];
      room.person.push_back({s[0], s[1], s[2], 0, s[3]});
    }
  } else if (ages == 0) {
    for (size_t k = 0; k < years; ++k) {
      const std::span<const int32_t> s = room.years[k];
      room.person.push_back({s[0], s[1], 0, s[2], s[3]});
    }
  } else {
    size_t k = 0;
    size_t l = 0;
    while (k < ages) {
      if (l == years) {
        QmException::Throw("Both year and age variable present, but age dates not merging.", kRaisedBy);
      }
      const std::span<int32_t> age = room.ages[k];
      const std::span<int32_t> year = room.years[l];
      if (age[0] != year[0]) {
        QmException::Throw("Both year and age variable present, but problem merging dates.", kRaisedBy);
      }
      int32_t high = 0;
      const int32_t values[3] = {age[2], year[2], age[3] | year[3]};
      const int32_t low = age[0];
      if (age[1] < year[1]) {
        high = age[1];
        year[0] = age[1];
        ++k;
      } else if (age[1] == year[1]) {
        high = age[1];
        ++k;
        ++l;
      } else {
        high = year[1];
        age[0] = year[1];
        ++l;
      }
      room.person.push_back({low, high, values[0], values[1], values[2]});
    }
    if (l < years) {
      QmException::Throw("Both year and age variable present, but year dates not merging.", kRaisedBy);
    }
  }
  return room.person;
}
QM_TRAIL("ComputePersonCutPoints()", kClassName)
