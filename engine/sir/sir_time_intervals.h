// The cut points of the MP-SIR time-dependent variables "Latency", "Attained Age" and "Attained Calendar Year": a
// list such as "6m,1y,5y,10y" (latency in months, or in years where marked "y") or "50,60,70" (ages, calendar
// years), which becomes the variable's value format in the database's user format dictionary, and the months each
// variable's values lie in. The Parameters page builds the formats when it stores the session, the checks before a
// run when the variable stands on the table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/session/special_strings.h"
#include "library/core/qm_year_code.h"

class TObDatabase;
class TSession;

namespace sir_intervals {

struct TTimeVariable {
  const char* name;       // the variable's name and its format's
  const char* key;        // the database.ini key of the lists the Parameters page offers
  int32_t specialString;  // where the session keeps the cut points
  int32_t yearBase;       // what a value's years are counted from in its label
};

inline constexpr std::array<TTimeVariable, 3> kTimeVariables = {{
    {"Latency", "LatencyCats", special_strings::kLatency, 0},
    {"Attained Age", "AttainedAgeCats", special_strings::kAttainedAge, 0},
    {"Attained Calendar Year", "AttainedYearCats", special_strings::kAttainedYears, kYearBase},
}};

// The months a time-dependent variable's values lie in, from the formats of the session's begin and end date and age
// variables; for latency from the session's latency exclusion (0 when below 0) on. 0 and 0 for another name.
struct TMonthRange {
  int64_t lo = 0;
  int64_t hi = 0;
};
TMonthRange IntervalRange(const TSession& session, TObDatabase& database, std::string_view name);

// What the cut points gave.
struct TCutPoints {
  enum class TFault : uint8_t {
    kNone,
    kNoFormat,      // the user format dictionary lacks the variable's format
    kInvalidPiece,  // a cut point with a decimal point, a blank or another character, or out of range or order
    kNoIntervals,   // no interval is left
  };
  TFault fault = TFault::kNone;
  // The refusal's words of a fault.
  std::string message;
  // Latency cut points within the exclusion period were left out.
  bool skipped = false;
  // The variable's range.
  TMonthRange range;
};

// The variable's format gets the lines of the cut points (text, without leading and trailing blanks): its lines are
// removed, and when the database has its referent-rate base open and the text is not empty, every cut point ends an
// interval from the one before (latency points within the exclusion period left out), then an open last interval
// and the "Total" line follow. A fault leaves the format without lines.
TCutPoints BuildIntervals(const TSession& session, TObDatabase& database, const TTimeVariable& variable,
                          const std::string& text);

// The warning that latency cut points within the exclusion period of that many months are left out.
std::string SkippedWarning(int64_t exclusion);

}  // namespace sir_intervals
