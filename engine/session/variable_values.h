// What a session variable's values can be, as far as the session itself shows it: the largest value (MaxValue) a
// calculation may give the variable a row for, and the values each variable that a calculation makes can take. The
// session checks refuse a MaxValue beyond the largest and a grouping of a calculated variable beyond its values, so
// that no grouping waits for values the calculation never gives (a table of zeros). A MaxValue sizes no table: the
// value rows of a wide variable follow its groupings (TValueRows).
//
// A variable of the database (Base, User or Merged origin) holds the codes of a field, which read alone may be any
// value a record's 32-bit field holds (the checks against the database bound it by the field's bits or format). A
// calculated variable (Calculated or Calculated Age origin) has no field of its own: it takes what its calculation
// gives it, which the session's parameters and texts fix for some of them (the survival intervals, the period years,
// the MP-SIR event counts and exit reasons, the prevalence durations); the others take the codes of their base
// field, or the numbers of a case-listing column.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class TSession;
class TSessionVar;

namespace variable_values {

// The MaxValue the dialogs give a calculated case-listing column of numbers that has no groupings (a column of its
// own in the listing's table).
inline constexpr int64_t kListingNumberMaximum = 10000000;
// The largest MaxValue the MP-SIR dialog gives "Event Number", "Reason for Exit" and "Total Number of Events", and
// the largest value each of them takes.
inline constexpr int64_t kEventListMaximum = 255;
inline constexpr int64_t kLargestExitReason = 10;
inline constexpr int64_t kLargestEventCount = 50;

// A bound and what it stands for, as a refusal says it.
struct Bound {
  int64_t low = 0;
  int64_t high = 0;
  std::string what;
};

// The largest MaxValue the variable may hold in the session: 0 to high (for the survival intervals as
// CalculatedValues says).
Bound LargestMaxValue(const TSession& session, const TSessionVar& variable);

// The values a calculated variable of the session can take, low to high; none for a variable of the database, one
// the session does not fix, and one whose session texts do not read (their own checks refuse them). The survival
// intervals, which the copy that runs makes again from the session's settings, can take what any settings give them
// beside the session's special intervals: a session stored with other settings reads, and runs with its own.
std::optional<Bound> CalculatedValues(const TSession& session, const TSessionVar& variable);

// The values of a variable that the copy that runs makes again from the session's settings (the survival intervals)
// as those settings give them now; none for the others.
std::optional<Bound> RebuiltValues(const TSession& session, const TSessionVar& variable);

// The largest value the variable's groupings hold (-1 without any that reads).
int64_t LargestGroupingValue(const TSessionVar& variable);

// Whether the variable is a rate inclusion an MP-SIR run applies: of the MPSIR Rate Inclusion type, its name holding
// ".Include" after its first character. Its groupings' labels are replacement values: codes of the variable's field
// that the run adds to the rate table's grouping whose value is the grouping's, so that the rows of that table
// variable reach the largest of them.
bool IsRateInclusion(const TSessionVar& variable);

// The replacement values of an MP-SIR session's rate inclusion each read as a grouping's values ("1-5,8") naming
// codes from codes.low to codes.high; the first that does not is refused in one sentence naming section, its key
// ("Label"n) and the label, raised by raisedBy. The labels of a merged inclusion hold its definition lines; the
// variables of other kinds and types have no replacement values.
void CheckReplacementValues(const TSession& session, const TSessionVar& variable, const Bound& codes,
                            const char* raisedBy, const std::string& section);

}  // namespace variable_values
