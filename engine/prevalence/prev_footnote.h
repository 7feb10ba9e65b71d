// The footnote of a prevalence page: the user's footnote, the prevalence date and duration, the population averaging,
// the age-at-diagnosis warning, the standard population, the confidence level and the run-time "[OTHER]" group, then
// the lines that explain the flags the page's cells carry.
#pragma once

#include <string>

class TSession;

// The page's own footnote (before the flag lines); populationsAveraged on a page with two years' populations.
std::string PrevPageFootnote(const TSession& session, bool populationsAveraged, bool otherAtRunTime);

// The flag lines appended to the page footnote: "~" once a cell could not be calculated (on this page or an earlier
// one), "^" with a minimum of cases or population, "*" and "#" with their minimum cohort sizes, "!" when a cell of
// this page had a survival estimated by averaging.
std::string PrevFlagFootnotes(const TSession& session, bool couldNotCalculate, bool averagedOnPage);
