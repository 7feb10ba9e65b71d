// The events of interest of an MP-SIR frequency table that counts the event records: which of the events after the
// index record (numbered from 0 to kLastEvent) the table counts, written as event numbers and rising ranges
// separated by "," such as "1,2,3+" or "1-2,4-6,7+", where a final "+" reaches the last event numbered. The check
// before a run and the run read the list alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TSession;

namespace sir_events {

// The events are numbered up to this one.
inline constexpr int32_t kLastEvent = 50;

// The event numbers from first to last.
struct TEventRange {
  int32_t first;
  int32_t last;

  bool operator==(const TEventRange&) const = default;
};

struct TEventsOfInterest {
  // The list is read: every piece a number or a range of two numbers (blanks around a number allowed), each number
  // from 0 to kLastEvent and above the one before it, and only the last piece, a single number, may end in "+". An
  // empty list is not.
  bool valid = false;
  // A number is not above the one before it, or a "+" is followed by more ("3+,4").
  bool overlapping = false;
  // The ranges in the list's order; none unless valid.
  std::vector<TEventRange> ranges;
};

TEventsOfInterest ReadEventsOfInterest(std::string_view text);

// The session readers' one sentence refusing the session's events of interest, naming their section and key and
// quoting the list as the session holds it.
std::string EventsOfInterestSentence(const TSession& session);

}  // namespace sir_events
