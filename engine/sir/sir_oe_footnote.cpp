/*
 * Builds the footnote by joining the fixed lines and one line per note that is set, and puts the
 * caller's text in front unchanged.
 */
#include "engine/sir/sir_oe_footnote.h"

#include <cstdio>

namespace {

void AddLine(std::string& text, const std::string& line) {
  // The break goes before a line, not after it, so the footnote does not end in an empty line.
  if (!text.empty()) {
    text += "\r\n";
  }
  text += line;
}

std::string Formatted(const char* format, double value) {
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

std::string SIROEFootnote(double level, const SIROEPageNotes& notes, const std::string& userFootnote) {
  std::string text;
  AddLine(text, "\tExcess risk is per 10,000.");
  AddLine(text, Formatted("\tConfidence intervals are %g%%.", level));
  if (notes.historic) {
    AddLine(text, "\tHistoric compatiblity option selected.");
  }
  if (notes.otherGroup) {
    AddLine(text, "\t[OTHER] is calculated at run time.");
  }
  if (notes.excludesOne) {
    // The limit for P is the complement of the confidence level: 95 gives 1 - 0.95, printed as "P
    // < 0.05".
    AddLine(text, "  #\tP < " + Formatted("%0.4g", 1.0 - level * 0.01));
  }
  if (notes.zeroReferent) {
    AddLine(text, "  *\tAt least one Zero Count, Zero Pop Referent Rate Cell was used to calculate the rate.");
  }
  if (notes.closest) {
    AddLine(text,
            "  +\tThe required Age or Year was not found in the referent rate table, therefor the closest age/year "
            "was used to obtain the rate.");
  }
  if (notes.notCalculated) {
    AddLine(text, "  ~\tStatistic could not be calculated.");
  }
  return userFootnote + text;
}
