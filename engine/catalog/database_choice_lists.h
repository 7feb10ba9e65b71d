// The lists of a database that the session pages offer some values from only: the standard populations of a
// "YearVals" key, the prevalence years and the study years. The pages fill their lists from them; a run's set-up
// refuses a stored value that the list lacks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QmIniSection;
class TObDatabase;

// A "YearVals" entry: the label before the last ",", the number after it.
struct TPopulationEntry {
  std::string label;
  uint16_t number = 0;
};

// The entries of the section's "YearVals" (";"-separated); none without a section.
std::vector<TPopulationEntry> PopulationEntries(QmIniSection* section);

// The prevalence years the database offers, first and last: the year codes after the lowest up to the highest of
// the ranges below 251 of the format of the database key "EndDateYearvar1", as years (code + 1800); {0, 0} when the
// database names no such variable or its format gives no years.
std::pair<int32_t, int32_t> PrevalenceYears(TObDatabase& database);

// The study years a survival or MP-SIR Parameters page offers: from the lowest code of the ranges below 251 of the
// format of the variable first to the highest code of those of the format of the variable last, as years (code +
// 1800); {0, 0} when either has no format or they give no years.
std::pair<int32_t, int32_t> StudyYears(TObDatabase& database, const char* first, const char* last);
