// How the groupings of a rate session's variables relate, as the rate checks judge them: a grouping of values split
// by a variable's groupings, and the later groupings of a variable against its first (what rate ratios compare).
#pragma once

class TSessionVar;

// Whether some grouping of the variable holds some, but not all, of the whole numbers of the value text (single values
// and "a-b" ranges separated by ","); the groupings are taken in order and the first such one answers.
bool IsPartiallyContained(const char* valueText, const TSessionVar& variable);

// Whether a later grouping shares a value (of 0 to the variable's maximum) with the first; allContained tells whether
// every value of the later groupings lies in the first (a value above the maximum does not).
bool FirstGroupingOverlaps(const TSessionVar& variable, bool& allContained);
