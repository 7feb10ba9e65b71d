/*
 * Builds the session variables that show calculated event numbers, exit reasons, event counts and
 * selected events, turning session parameters into pairs of label and value. The list variables
 * gather their pairs in a vector and then add them as formats in that order, so the order of the
 * appends is the order of the groupings. The selected-events variable instead copies formats from
 * the session's own event variable. The session is only read, and the finished variable is
 * returned by value.
 */
#include "engine/sir/sir_calculated_variables.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/variable_values.h"
#include "engine/sir/sir_events_of_interest.h"
#include "library/core/qm_set.h"
#include "library/core/qm_string.h"

namespace {

// Values of kOutputTableType that the code below tests for; any other value is handled as neither
// a listing nor frequencies.
constexpr int32_t kCaseListing = 1;
constexpr int32_t kFrequencies = 2;

using TGroupings = std::vector<std::pair<std::string, std::string>>;

bool IsSet(const TSession& session, int32_t parameter) {
  return session.GetParameter(parameter) != 0;
}

// The events of interest of a frequency table, each a grouping: a-b "Events a-b", a+ "Events a+" (a to the last
// event), a "Event a"; none for a list the check refuses.
void AddEventsOfInterest(const TSession& session, TGroupings& groupings) {
  // The ranges do not show whether the last one was written with an open end, so the last
  // character of the text decides. For 2-3,5+ the groupings are "Events 2-3" with 2-3 and "Events
  // 5+" with 5 to the last event. The + is tested first, since an open range would otherwise get
  // the label of a closed one.
  const std::string_view text = session.GetSpecialString(special_strings::kMpSirFrequencyEventVar);
  const std::vector<sir_events::TEventRange> ranges = sir_events::ReadEventsOfInterest(text).ranges;
  for (size_t r = 0; r < ranges.size(); ++r) {
    const std::string first = std::to_string(ranges[r].first);
    const std::string range = first + "-" + std::to_string(ranges[r].last);
    if (r + 1 == ranges.size() && text.back() == '+') {
      groupings.emplace_back("Events " + first + "+", range);
    } else if (ranges[r].first == ranges[r].last) {
      groupings.emplace_back("Event " + first, first);
    } else {
      groupings.emplace_back("Events " + range, range);
    }
  }
}

// With kMultipleOutcome off and kExitAtEvent on, output other than a listing gets 1, 2, 7, 3 and
// 4, then 6 only if one of the two stop parameters is set. With kMultipleOutcome on, neither 4 nor
// 5 is offered there.
TGroupings ExitReasons(const TSession& session, bool listing) {
  TGroupings groupings;
  if (listing) {
    groupings.emplace_back(" ", "0");
  }
  groupings.insert(groupings.end(),
                   {{"Lost to Follow-up", "1"}, {"Death", "2"}, {"Death (Non-Event)", "7"}, {"End of Study", "3"}});
  const bool exitAtEvent = IsSet(session, mpsir_parameters::kExitAtEvent);
  if (listing) {
    groupings.insert(groupings.end(), {{"Event Checked for Display", "4"}, {"Any Event in Rate File", "5"}});
  } else if (!IsSet(session, mpsir_parameters::kMultipleOutcome)) {
    groupings.emplace_back(exitAtEvent ? "Event Checked for Display" : "Any Event in Rate File",
                           exitAtEvent ? "4" : "5");
  }
  if (listing || IsSet(session, mpsir_parameters::kStopAtMatchingRecord) ||
      IsSet(session, mpsir_parameters::kStopAtMalignantTumor)) {
    groupings.emplace_back("Early Exit Point", "6");
  }
  return groupings;
}

}  // namespace

TSessionVar MakeEventListVariable(const TSession& session, const char* name, const char* base, int32_t dimension,
                                  bool separateEventDate) {
  const int32_t output = session.IntParameter(mpsir_parameters::kOutputTableType);
  TGroupings groupings;
  auto largest = static_cast<int32_t>(variable_values::kEventListMaximum);
  const std::string variable = name;
  if (variable == "Event Number") {
    if (output != kFrequencies) {
      groupings = {{" ", "253"},
                   {"Not an Event", "250"},
                   {"Prior to Index", "251"},
                   {"Index Record", "252"},
                   {"Index/Event Record", "254"}};
    } else {
      if (IsSet(session, mpsir_parameters::kPriorRecordsForFrequency) ||
          IsSet(session, mpsir_parameters::kNonEventRecordsForFrequency)) {
        groupings.emplace_back("Not an Event", "0");
      }
      AddEventsOfInterest(session, groupings);
    }
  } else if (variable == "Reason for Exit") {
    largest = static_cast<int32_t>(variable_values::kLargestExitReason);
    groupings = ExitReasons(session, output == kCaseListing);
  } else {
    // Every name other than the two above ends up here and becomes an event count, so a misspelt
    // name raises no error.
    largest = static_cast<int32_t>(variable_values::kLargestEventCount);
    groupings.emplace_back("0", "0");
    if (separateEventDate) {
      groupings.emplace_back("1", "1-50");
    } else {
      groupings.insert(groupings.end(), {{"1", "1"}, {"2", "2"}, {"3+", "3-50"}});
    }
  }
  TSessionVar result(base, dimension, largest, TSessionVar::kNotSpecial);
  result.SetName(name);
  result.SetOrigin(TSessionVar::kCalculated);
  for (const auto& [label, value] : groupings) {
    result.AddFormat(label.c_str(), value.c_str(), nullptr);
  }
  return result;
}

TSessionVar MakeSelectedEventsVariable(const TSession& session, const char* base, int32_t dimension) {
  TSessionVar result(base, dimension, 0, TSessionVar::kNotSpecial);
  result.SetName("Selected Events");
  result.SetOrigin(TSessionVar::kCalculated);
  QmString eventName;
  session.GetSpecialVariable(special_strings::kMpSirEventVar, eventName);
  const TSessionVar* event = session.GetVariableOfType(TSessionVar::kMpSirEvent);
  // The variable returned here has its name and origin, but 0 as its largest value and no
  // groupings.
  if (eventName.IsEmpty() || event == nullptr) {
    return result;
  }
  QmSet* events = event->GetEvents();
  // Formats count from 0 and set members from 1, so format 0 is copied when 1 is in the set.
  // Without a set nothing is copied, and formats beyond the set's size are passed over.
  for (int32_t k = 0; k < event->GetNumFormats(); ++k) {
    if (events != nullptr && k < events->GetNumRecords() && events->GetIsInSet(k + 1)) {
      result.AddFormatCopy(*event->GetFormat(k));
    }
  }
  // One above the event variable's maximum cannot collide with a value inside its range: with a
  // maximum of 98, "Not an Event" is 99. The maximum is raised for every output type, though only
  // frequencies get the grouping.
  const int32_t notAnEvent = event->GetMaxValue() + 1;
  result.SetMaxValue(notAnEvent);
  if (session.IntParameter(mpsir_parameters::kOutputTableType) == kFrequencies) {
    result.AddFormat("Not an Event", std::to_string(notAnEvent).c_str(), nullptr);
  }
  return result;
}
