/*
 * Reads the text of an event list into ranges and words the sentence that refuses a bad one.
 * ReadEventsOfInterest settles the place of the "+" first, then splits the text at "," and each
 * piece at "-", carrying the last number read from piece to piece so that the list can only rise.
 * One failure ends the reading and leaves no ranges. EventsOfInterestSentence does not parse; it
 * quotes the session's list and states the accepted form.
 */
#include "engine/sir/sir_events_of_interest.h"

#include <algorithm>
#include <cctype>

#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_refusal.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/special_strings.h"
#include "engine/session/text_section.h"
#include "engine/values/value_range.h"
#include "library/core/qm_text_split.h"

namespace sir_events {

namespace {

bool Blank(char c) {
  // std::isspace is undefined for a negative value other than EOF, which a plain char above 127
  // can be, hence the cast.
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Digits alone, with blanks around them.
bool IsNumber(std::string_view part) {
  while (!part.empty() && Blank(part.front())) {
    part.remove_prefix(1);
  }
  while (!part.empty() && Blank(part.back())) {
    part.remove_suffix(1);
  }
  // The emptiness test is needed because all_of is true for an empty range; a part of blanks alone
  // is thus no number. A sign is refused too.
  return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

TEventsOfInterest ReadEventsOfInterest(std::string_view text) {
  TEventsOfInterest reading;
  if (text.empty()) {
    return reading;
  }
  // The first "+" must also be the last character, so "3++" and "3+,4" both fail here, before a
  // piece is read; "3+,4" also sets overlapping.
  const size_t plus = text.find('+');
  bool valid = plus == std::string_view::npos || plus == text.size() - 1;
  const size_t plusComma = text.find("+,");
  reading.overlapping = plusComma != std::string_view::npos && plusComma != 0;
  int64_t last = -1;
  std::vector<TEventRange> ranges;
  for (std::string_view piece : QmSplitText(text, ',')) {
    if (!valid) {
      break;
    }
    // Only the list's last character is a "+" here.
    const bool open = !piece.empty() && piece.back() == '+';
    if (open) {
      piece.remove_suffix(1);
    }
    const std::vector<std::string_view> parts = QmSplitText(piece, '-');
    valid = parts.size() <= 2;
    int64_t previous = -1;
    int64_t first = -1;
    for (const std::string_view part : parts) {
      if (!valid) {
        break;
      }
      // A part's value is the number it begins with, 0 without one; it must be a number (of digits alone) too.
      const int64_t value = ReadLeadingNumber(part);
      // previous starts at -1 so that event 0 can come first; in "5-5" the second 5 is not above
      // the first and refuses the list.
      if (part.empty() || value <= previous || value > kLastEvent) {
        valid = false;
      }
      // last is the end of the preceding piece: in "1-4,3" the 3 is not above 4, which marks the
      // list as overlapping.
      if (!part.empty() && value <= last) {
        valid = false;
        reading.overlapping = true;
      }
      valid = valid && IsNumber(part);
      first = first < 0 ? value : first;
      previous = value;
    }
    // A range open at its end would hold the events from its second number on, read as a third.
    valid = valid && !(open && parts.size() == 2);
    if (valid) {
      // A single number has first equal to previous, so "1-2,4,6+" gives 1 to 2, 4 to 4 and 6 to
      // 50.
      ranges.push_back({static_cast<int32_t>(first), static_cast<int32_t>(open ? kLastEvent : previous)});
    }
    last = previous;
  }
  reading.valid = valid;
  if (valid) {
    reading.ranges = std::move(ranges);
  }
  return reading;
}

std::string EventsOfInterestSentence(const TSession& session) {
  const std::string text = session.GetSpecialString(special_strings::kMpSirFrequencyEventVar);
  std::string expected = "a list of events of interest such as \"1-2,4,6+\": event numbers from 0 to " +
                         std::to_string(kLastEvent) +
                         " and rising ranges separated by \",\", each above the one before, where only a last single "
                         "number may end in \"+\"";
  // An empty list is refused like a malformed one, but has no text to quote, so the sentence adds
  // which setting makes the list necessary.
  if (text.empty()) {
    expected +=
        ", which counting the event records (" + Mode(session, mpsir_parameters::kEventRecordsForFrequency) + ") needs";
  }
  return TTextSection::InvalidText(std::string("[") + session_text::SectionsOf(false).specialStrings + "]",
                                   session_text::SpecialStringKey(special_strings::kMpSirFrequencyEventVar), text,
                                   expected);
}

}  // namespace sir_events
