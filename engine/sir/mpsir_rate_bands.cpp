/*
 * Turns the age and year groupings of a rate table into arrays that give, for an age or year
 * index, its band, the table value to take the rate from, and whether the table covers it. Both
 * setup methods mark what the table covers first, then let ManufactureBands fill the uncovered
 * ends, and last turn the marks into running counts. The marks are left alone while bands are made
 * up, which is how borrowed entries stay recognisable. AnyMarked uses the running counts to test a
 * whole stretch of ages or years with one comparison.
 */
#include "engine/sir/mpsir_rate_bands.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/session/grouping_ranges.h"
#include "engine/session/session_var.h"
#include "engine/session/variable_format.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_text_split.h"

namespace {

constexpr const char* kClassName = "MPSIRRates";

using Range = std::pair<int32_t, int32_t>;

// The values each range of every format line of the variable holds ("180-<185" holds 180 to 184), line by line, in
// order, as a grouping's values read.
std::vector<Range> FormatRanges(const TSessionVar& variable) {
  std::vector<Range> ranges;
  for (int32_t i = 0; i < variable.GetNumFormats(); ++i) {
    for (const grouping_ranges::ValueRange& held :
         grouping_ranges::ReadGrouping(variable.GetFormat(i)->GetValue()).ranges) {
      const auto whole = [](int64_t value) {
        // Clamping keeps a huge bound huge, so that it cannot wrap round into a small number that
        // looks like a valid index.
        return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
      };
      ranges.emplace_back(whole(held.first), whole(held.last));
    }
  }
  return ranges;
}

// The leading decimal integer of a text (blanks and a sign allowed), 0 when there is none.
int32_t LeadingInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i++] == '-';
  }
  int64_t value = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 1000000000) {
    value = value * 10 + (text[i++] - '0');
  }
  return static_cast<int32_t>(negative ? -value : value);
}

// Gives the indexes left at -1 in group (0 .. group size - 1) to made-up bands: a run from index 0 gets a band
// ending where the covered indexes begin, rated with lowRate; a run to the last index gets a band from where they
// end, rated with highRate; a run that touches neither end is a gap. addBand(first, last) appends the band's
// entry and returns its number.
void ManufactureBands(std::vector<int16_t>& group, std::vector<int16_t>& rateValue, int32_t lowRate, int32_t highRate,
                      const char* noOffset, const char* gap, const char* raisedBy,
                      const std::function<int16_t(int32_t first, int32_t last)>& addBand) {
  const auto lastIndex = static_cast<int32_t>(group.size()) - 1;
  // Finds one run s..e of -1 entries per pass. With 252 entries of which 150 to 200 are covered,
  // the first pass fills 0 to 149 with lowRate and the second fills 201 to 251 with highRate.
  int32_t s = 0;
  while (true) {
    while (s <= lastIndex && group[static_cast<size_t>(s)] != -1) {
      ++s;
    }
    if (s > lastIndex) {
      return;
    }
    int32_t e = s;
    while (e < lastIndex && group[static_cast<size_t>(e) + 1] == -1) {
      ++e;
    }
    int32_t first = s;
    int32_t last = e;
    int32_t rate = lowRate;
    if (s == 0) {
      // Nothing at all is covered, so there is no neighbouring value to borrow a rate from. Empty
      // format lists end here too.
      if (e == lastIndex) {
        QmException::Throw(noOffset, raisedBy);
      }
    } else {
      if (e < lastIndex) {
        QmException::Throw(gap, raisedBy);
      }
      last = lastIndex;
      rate = highRate;
    }
    const int16_t band = addBand(first, last);
    for (int32_t i = first; i <= last; ++i) {
      group[static_cast<size_t>(i)] = band;
      rateValue[static_cast<size_t>(i)] = static_cast<int16_t>(rate);
    }
    // Entry e has just been given a band, so the scan at the top of the loop moves past it to the
    // next run.
    s = e;
  }
}

}  // namespace

void MPSIRRateBands::SetupYearCutPoints(const TSessionVar& yearVariable) try {
  constexpr const char* kRaisedBy = "MPSIRRates::SetupYearCutPoints()";
  // Starts above the highest index, so that the first range read lowers it.
  int32_t minLow = kYearCount;
  int32_t maxHigh = 0;
  std::vector<int32_t> starts;
  yearGroupHigh_.clear();
  for (const auto& [low, high] : FormatRanges(yearVariable)) {
    // The bounds are used as array indexes below, so a range that leaves the map is refused and
    // not clipped.
    if (low < 0 || high >= kYearCount || low > high) {
      QmException::ThrowFormatted("The rate file year variable holds the years %d-%d, outside 1800 to 2051.", kRaisedBy,
                                  low, high);
    }
    minLow = std::min(minLow, low);
    maxHigh = std::max(maxHigh, high);
    yearGroupHigh_.push_back(static_cast<int16_t>(high));
    starts.push_back(low);
  }
  yearGroup_.assign(kYearCount, -1);
  yearRateValue_.assign(kYearCount, -1);
  yearNotInTable_.assign(kYearCount, true);
  // A band's number is its range's position in the list; where two ranges share a year, the later
  // one takes it. Ranges 150-154 and 155-159 become bands 0 and 1, years 0-149 then become band 2
  // with rate value 150, and years 160-251 band 3 with rate value 159.
  for (size_t band = 0; band < starts.size(); ++band) {
    for (int32_t y = starts[band]; y <= yearGroupHigh_[band]; ++y) {
      yearGroup_[static_cast<size_t>(y)] = static_cast<int16_t>(band);
      yearRateValue_[static_cast<size_t>(y)] = static_cast<int16_t>(y);
      yearNotInTable_[static_cast<size_t>(y)] = false;
    }
  }
  ManufactureBands(yearGroup_, yearRateValue_, minLow, maxHigh, "No Year Offset to manufacture.",
                   "There is a gap of missing years in the rate file year variable", kRaisedBy,
                   [&](int32_t, int32_t last) {
                     yearGroupHigh_.push_back(static_cast<int16_t>(last));
                     return static_cast<int16_t>(yearGroupHigh_.size() - 1);
                   });
  yearMarksBefore_ = MarksBefore(yearNotInTable_);
}
QM_TRAIL("SetupYearCutPoints()", kClassName)

void MPSIRRateBands::SetupAgeGroups(const TSessionVar& ageVariable, const char* ageVarValues) try {
  constexpr const char* kRaisedBy = "MPSIRRates::SetupAgeGroups()";
  struct Entry {
    int32_t value, low, high;
  };
  // The entries are collected before anything is stored, because the value tables are sized by the
  // largest value among them.
  std::vector<Entry> entries;
  int32_t maxValue = -1;
  maxAge_ = -1;
  const std::string_view text(ageVarValues != nullptr ? ageVarValues : "");
  for (std::string_view item : text.empty() ? std::vector<std::string_view>{} : QmSplitText(text, ';')) {
    const std::vector<std::string_view> parts = QmSplitText(item, '~');
    const std::vector<std::string_view> ages = QmSplitText(parts.size() > 1 ? parts[1] : std::string_view(), '-');
    // The entry "3~15-19" gives value 3 with ages 15 to 19, and "3~15" gives the single age 15.
    Entry entry{LeadingInteger(parts[0]), LeadingInteger(ages[0]), 0};
    entry.high = ages.size() > 1 ? LeadingInteger(ages[1]) : entry.low;
    if (entry.value < 0 || entry.value >= kAgeCount || entry.low < 0 || entry.high >= kAgeCount ||
        entry.low > entry.high) {
      QmException::ThrowFormatted("The Age Var Values entry \"%.*s\" is outside the ages 0 to 253.", kRaisedBy,
                                  static_cast<int>(item.size()), item.data());
    }
    maxValue = std::max(maxValue, entry.value);
    maxAge_ = std::max(maxAge_, entry.high);
    entries.push_back(entry);
  }
  ageValueLow_.assign(static_cast<size_t>(maxValue + 1), -1);
  ageValueHigh_.assign(static_cast<size_t>(maxValue + 1), -1);
  ageGroup_.assign(kAgeCount, -1);
  ageRateValue_.assign(kAgeCount, -1);
  ageNotInTable_.assign(kAgeCount, true);
  // When a value is listed twice, the later entry's ages replace the earlier ones.
  for (const Entry& entry : entries) {
    ageValueLow_[static_cast<size_t>(entry.value)] = static_cast<int16_t>(entry.low);
    ageValueHigh_[static_cast<size_t>(entry.value)] = static_cast<int16_t>(entry.high);
  }
  int32_t minLow = maxValue;
  int32_t maxHigh = 0;
  for (const auto& [low, high] : FormatRanges(ageVariable)) {
    for (int32_t x = std::max(low, 0); x <= std::min(high, maxValue); ++x) {
      // An unlisted value has -1 as its low and high age, which must not reach the loop below as
      // an index.
      if (ageValueLow_[static_cast<size_t>(x)] == -1) {
        continue;
      }
      minLow = std::min(minLow, x);
      maxHigh = std::max(maxHigh, x);
      for (int32_t a = ageValueLow_[static_cast<size_t>(x)]; a <= ageValueHigh_[static_cast<size_t>(x)]; ++a) {
        // An age band has the number of its table value, not of its position in the formats, so
        // ageValueLow_ and ageValueHigh_ can be indexed by band.
        ageGroup_[static_cast<size_t>(a)] = static_cast<int16_t>(x);
        ageRateValue_[static_cast<size_t>(a)] = static_cast<int16_t>(x);
        ageNotInTable_[static_cast<size_t>(a)] = false;
      }
    }
  }
  // The rates lent here are table values, not ages, so the values have to rise with age for the
  // lowest to suit the youngest. With "1~20-24;2~25-29" and both values in the formats, ages 0-19
  // become band 3 with rate value 1, and ages 30-253 band 4 with rate value 2.
  ManufactureBands(ageGroup_, ageRateValue_, minLow, maxHigh, "No Age Offset to manufacture.",
                   "There is a gap of missing ages in the rate file age variable.", kRaisedBy,
                   [&](int32_t first, int32_t last) {
                     ageValueLow_.push_back(static_cast<int16_t>(first));
                     ageValueHigh_.push_back(static_cast<int16_t>(last));
                     return static_cast<int16_t>(ageValueLow_.size() - 1);
                   });
  ageMarksBefore_ = MarksBefore(ageNotInTable_);
}
QM_TRAIL("SetupAgeGroups()", kClassName)

std::vector<int32_t> MPSIRRateBands::MarksBefore(const std::vector<bool>& marks) {
  // The extra leading 0 lets a stretch that starts at index 0 be counted like the others: marks 1,
  // 0, 1 give 0, 1, 1, 2.
  std::vector<int32_t> before(marks.size() + 1, 0);
  for (size_t i = 0; i < marks.size(); ++i) {
    before[i + 1] = before[i] + (marks[i] ? 1 : 0);
  }
  return before;
}

bool MPSIRRateBands::AnyMarked(const std::vector<int32_t>& marksBefore, int32_t first, int32_t last) noexcept {
  // Entries first..last kept inside the map.
  first = std::max(first, 0);
  // The counts hold one entry more than the map, so the map's last index is size - 2. For an empty
  // vector this gives -2, and the answer is false.
  last = std::min(last, static_cast<int32_t>(marksBefore.size()) - 2);
  return first <= last && marksBefore[static_cast<size_t>(last) + 1] > marksBefore[static_cast<size_t>(first)];
}
