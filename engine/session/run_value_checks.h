// The values a run of a session needs beyond what each key's rule allows: values that another value of the session,
// or the kind's calculation, decides. A session being edited may hold them (the dialogs settle them when they
// execute); a calculation refuses a session that breaks one before any record is read, in the session readers' one
// sentence that names section, key and value and, where another value decides, that value (the mode) too.
#pragma once

class TSession;

// The variables the kind's calculation counts by value (those on the table's dimensions, a rate session's trend and
// age-adjustment variables, a prevalence session's age-adjustment and cohort variables, the period method's
// contributing life page years; none of a case listing) have a value row for each value from 0 to their MaxValue:
// their groupings hold values from 0 to the MaxValue, and no value lies in more groupings than one of single values
// and each of ranges or lists (NonDiscrete); so do the groupings of an MP-SIR session's event variable that its run
// reads. A grouping's values are read as every run reads them (grouping_ranges::ReadGrouping), and one that gives a
// single value more than once is refused. Age adjustment reads the standard population of the ages of the
// age-adjustment variable's groupings, which lie within the Minimum and Maximum Age Value. A person or first-match
// selection of a rate, frequency or case-listing run compares persons by the Person ID Vars. Rate ratios are
// taken with standard errors and confidence intervals, and a frequency's trends without percentages. A session that
// computes no trends holds no variable of the Trend type: a survival, prevalence or MP-SIR table has no trend rows
// for its groupings (rate and frequency sessions are checked so by the rate calculation's set-up).
void CheckRunValues(const TSession& session);

// The rule that a variable of the Trend type breaks where the session computes no trends, as refusals state it.
inline constexpr const char* kTrendWithoutTrends =
    "a type other than 3 (Trend): the trend variable is the one trends are computed over, and the session computes "
    "none";
