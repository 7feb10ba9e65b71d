// The selection statements of a prevalence session: the case files' duration window before the prevalence date, the
// populations of the prevalence year (or the two years averaged), and the standard population's year and ages.
// Years of case and population data are year codes (calendar year - 1800).
#pragma once

#include <string>

class TSession;

// The case selection: the session's primary statement, then the window of duration years before the prevalence
// month (prevYear a year code), then the secondary subset.
std::string PrevCaseSelection(const TSession& session, int prevYear, int prevMonth, int durationYears);

struct PrevPopSelection {
  std::string statement;
  bool twoYears = false;
};
// The population selection without the Age subset's part: the primary statement in its population form, the
// standard secondary subset, and the population year: the year before and the prevalence year for January with
// mid-year populations (parameter 42), the prevalence year and the next for July without them, else the prevalence
// year alone.
PrevPopSelection MakePrevPopSelection(const TSession& session, int prevYear, int prevMonth);
