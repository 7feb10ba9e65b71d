// Where a run reads the fields that the special strings of the database's population and expected-rate tables name
// (session_text::Names::kDictionaryVariable): the count of the population, summary and standard population files, the
// population files' geographic field (when one is named), the standard population's age, the expected-rate table's
// year, rate, age and other variables, and the case files' fields of those other variables. Each is the file the kind's
// calculation opens for it and the name it looks up there, under the same conditions; a run that reads no file for a
// special string gives it none (a case listing compares its count with its variables' names; the geographic field of
// population data that a frequency or a case listing selects in its case files is left to the checks of the
// statements).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TSession;

struct TSpecialStringFile {
  // The record source type of the files (TObCalcDatabase::kPopulations, ...).
  int32_t type;
  // The field the run looks up in them.
  std::string field;
  // What the name must be, as a refusal's rule ("a field of the population files, which the population pass adds
  // up").
  std::string rule;
};

// The files a run of the session reads the field of special string index from, in the order its set-up opens them.
std::vector<TSpecialStringFile> SpecialStringFiles(const TSession& session, int32_t index);
