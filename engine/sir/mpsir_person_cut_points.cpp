// One person's follow-up cut at the age and year bands of the referent-rate table. An age band ends on the birthday
// of its last age plus one, a year band on 31 December of its last year; the next segment starts on that same day.
// Every birthday is counted from the birth date itself (SIRBirthday): a person born on 29 February has it on
// 29 February in leap years and on 1 March in common years.
#include <algorithm>
#include <cstring>
#include <span>

#include "engine/sir/mpsir_rate_bands.h"
#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClassName = "MPSIRRates";
constexpr const char* kRaisedBy = "MPSIRRates::ComputePersonCutPoints()";
constexpr int32_t kYearBase = 1800;

bool IsBefore(const QmTimestamp& left, const QmTimestamp& right) noexcept {
  return std::memcmp(left.GetText(), right.GetText(), QmTimestamp::kDateLength) < 0;
}

int32_t Day(const QmTimestamp& date) {
  return static_cast<int32_t>(date.GetJulianDayFromCalendarStart());
}

// Whether any entry first..last (kept inside the map) is marked.
bool AnyMarked(const std::vector<bool>& marks, int32_t first, int32_t last) {
  first = std::max(first, 0);
  last = std::min(last, static_cast<int32_t>(marks.size()) - 1);
  for (int32_t i = first; i <= last; ++i) {
    if (marks[static_cast<size_t>(i)]) {
      return true;
    }
  }
  return false;
}

}  // namespace

const SIRSegmentList& MPSIRRateBands::ComputePersonCutPoints(QmTimestamp start, int16_t monthsAtStart,
                                                             QmTimestamp birth, QmTimestamp end,
                                                             PersonSegments& room) const try {
  room.ages.clear();
  room.years.clear();
  if (HasAgeBands()) {
    int32_t age = std::min<int32_t>(monthsAtStart / 12, maxAge_);
    int32_t years = monthsAtStart / 12;
    QmTimestamp b = SIRBirthday(birth, years);
    const auto checkedAge = [&](int32_t a) {
      if (a < 0 || a >= kAgeCount || ageGroup_[static_cast<size_t>(a)] == -1 ||
          ageRateValue_[static_cast<size_t>(a)] == -1) {
        QmException::ThrowFormatted("Age value of %d is not in the rate table.", kRaisedBy, a);
      }
      return a;
    };
    age = checkedAge(age);
    QmTimestamp current = start;
    while (IsBefore(current, end)) {
      const int16_t band = ageGroup_[static_cast<size_t>(age)];
      int32_t last = ageValueHigh_[static_cast<size_t>(band)];
      const int32_t d = last - age + 1;
      years += d;
      b = SIRBirthday(birth, years);
      if (IsBefore(end, b)) {
        last -= b.GetYear() - end.GetYear();
        b = end;
      }
      room.ages.push_back({Day(current), Day(b), ageRateValue_[static_cast<size_t>(age)],
                           AnyMarked(ageNotInTable_, age, last) ? 1 : 0});
      age = checkedAge(std::min(age + d, maxAge_));
      current = b;
    }
  }
  if (HasYearBands()) {
    QmTimestamp current = start;
    QmTimestamp b = start;
    b.SetMonth(12);
    b.SetDay(31);
    b.SetYear(static_cast<uint16_t>(start.GetYear() - 1));
    int32_t y = start.GetYear() - kYearBase;
    while (IsBefore(current, end)) {
      if (y < 0 || y >= kYearCount || yearGroup_[static_cast<size_t>(y)] == -1) {
        QmException::ThrowFormatted("Year value of %d is not in the rate table.", kRaisedBy, y);
      }
      int32_t last = yearGroupHigh_[static_cast<size_t>(yearGroup_[static_cast<size_t>(y)])];
      const int32_t n = last - y + 1;
      b.AddYears(n);
      if (IsBefore(end, b)) {
        b = end;
        last = end.GetYear() - kYearBase;
      }
      room.years.push_back(
          {Day(current), Day(b), yearRateValue_[static_cast<size_t>(y)], AnyMarked(yearNotInTable_, y, last) ? 1 : 0});
      y += n;
      current = b;
    }
  }
  room.person.clear();
  const size_t ages = room.ages.size();
  const size_t years = room.years.size();
  if (ages == 0 && years == 0) {
    room.person.push_back({Day(start), Day(end), 0, 0, 0});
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
