// The footnote of an MP-SIR observed/expected page: the fixed notes, then one line per flag that the page's cells
// carry, after the session's own footnote.
#pragma once

#include <string>

struct SIROEPageNotes {
  bool historic = false;       // historic compatibility
  bool otherGroup = false;     // an [OTHER] group is calculated at run time
  bool excludesOne = false;    // "#" on the page
  bool zeroReferent = false;   // "*" on the page
  bool closest = false;        // "+" on the page
  bool notCalculated = false;  // "~" on the page
};

// level is the confidence level in percent; userFootnote goes in front without a separator.
std::string SIROEFootnote(double level, const SIROEPageNotes& notes, const std::string& userFootnote);
