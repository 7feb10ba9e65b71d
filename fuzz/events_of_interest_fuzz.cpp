// The events of interest of an MP-SIR frequency session, as the check before a run and the run read them. Promises:
// an accepted list holds rising ranges that share no event, from 0 to the last event numbered, and is not
// overlapping; written again as "first-last" or "first" pieces joined by ",", it reads back to the same ranges.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/sir/sir_events_of_interest.h"
#include "fuzz/fuzz_target.h"

namespace {

using orbalux_fuzz::Check;
using sir_events::TEventRange;

std::string Written(const std::vector<TEventRange>& ranges) {
  std::string text;
  for (const TEventRange& range : ranges) {
    text += (text.empty() ? "" : ",") + std::to_string(range.first);
    if (range.last != range.first) {
      text += "-" + std::to_string(range.last);
    }
  }
  return text;
}

}  // namespace

ORBALUX_FUZZ_TARGET(events_of_interest) {
  if (input.size() > 4096) {
    return;
  }
  const sir_events::TEventsOfInterest reading = sir_events::ReadEventsOfInterest(input);
  if (!reading.valid) {
    Check(reading.ranges.empty(), "a refused list kept ranges");
    return;
  }
  Check(!reading.overlapping, "an accepted list is overlapping");
  Check(!reading.ranges.empty(), "an accepted list holds no event");
  int32_t last = -1;
  for (const TEventRange& range : reading.ranges) {
    Check(range.first > last && range.first <= range.last && range.last <= sir_events::kLastEvent,
          "an accepted list's ranges do not rise within the events numbered");
    last = range.last;
  }
  const sir_events::TEventsOfInterest again = sir_events::ReadEventsOfInterest(Written(reading.ranges));
  Check(again.valid && again.ranges == reading.ranges, "an accepted list written again reads back otherwise");
}
