// The selection statements of a prevalence session: the case files' duration window before the prevalence date, the
// populations of the prevalence year (or the two years averaged), and the standard population's year and ages.
// Years of case and population data are year codes (calendar year - 1800).
#pragma once

#include <string>
#include <vector>

class PrevAgeValues;
class TSession;
class TSessionVar;

// The case selection: the session's primary statement, then the window of duration years before the prevalence
// month (prevYear a year code), then the secondary subset.
std::string PrevCaseSelection(const TSession& session, int prevYear, int prevMonth, int durationYears);

struct PrevPopSelection {
  std::string statement;
  bool twoYears = false;
};
// The population selection: the Age subset's clause (when the session has one), the primary statement in its population
// form, the standard secondary subset, and the population year: the year before and the prevalence year for January
// with mid-year populations (prevalence_parameters::kMidYearPopulations), the prevalence year and the next for July
// without them, else the prevalence year alone.
PrevPopSelection MakePrevPopSelection(const TSession& session, int prevYear, int prevMonth);

// The standard population selection of age-adjusted prevalence: the Age subset's clause, the standard population's
// year (prevalence_parameters::kStandardPopulationYear), every value of the age-adjustment variable's groups, then the
// Std Age subset.
std::string PrevStdPopSelection(const TSession& session, const TSessionVar& stdAgeVariable);

// The single-year ages the Age subset admits (index = age, 0 to the map's highest age): every age whose age-variable
// value the subset lists after its last "=" ("3", "5-7", joined by ","). A listed value that the age-value map does
// not hold, or an item that is not a value or a range of values, refuses.
std::vector<bool> PrevAgeSet(const std::string& subsetText, const PrevAgeValues& ageValues);
