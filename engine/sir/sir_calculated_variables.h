// The calculated variables of an MP-SIR session whose values the calculation gives each person's records, with the
// groupings the session's output type shows them by: "Event Number", "Reason for Exit" and "Total Number of
// Events", and "Selected Events", the events chosen for display of the session's event variable. The Table page
// stores those a user put on an axis, and a run adds those a case listing needs.
#pragma once

#include <cstdint>

class TSession;
class TSessionVar;

// "Event Number", "Reason for Exit" or "Total Number of Events" (name), calculated, of the base name and dimension:
// "Event Number" with the record kinds of a case listing or of SIR tables (255 its largest value), or for
// frequencies "Not an Event" when records before the index or non-event records are counted and then the events of
// interest (special_strings::kMpSirFrequencyEventVar); "Reason for Exit" with the reasons the output type and the
// session's exit rules give (10 its largest value); "Total Number of Events" with 0 and 1 to 50 when the database
// has a separate event date, else 0, 1, 2 and 3 to 50 (50 its largest value).
TSessionVar MakeEventListVariable(const TSession& session, const char* name, const char* base, int32_t dimension,
                                  bool separateEventDate);

// "Selected Events", calculated, of the base name and dimension: with the session's event variable (the first of
// the MP-SIR event type, named by special_strings::kMpSirEventVar) its groupings of the events chosen for display,
// and as its largest value one above the event variable's (the largest value of its format in the referent-rate
// base); for frequencies a last grouping "Not an Event" of that value. Without an event variable no groupings.
TSessionVar MakeSelectedEventsVariable(const TSession& session, const char* base, int32_t dimension);
