// What the rate pre-run checks share between their general steps and the rules of rates made for MP-SIR referent use:
// the lists of variables the collection step fills, each with where the session holds its entries.
#pragma once

#include <string>
#include <vector>

#include "engine/catalog/var_counter.h"
#include "engine/prerun/pre_run_checks.h"

class TObDatabase;
class TSession;

namespace rate_pre_run {

// A list of variables shown in a report, with the places of its entries in the order they were listed.
struct TPlacedList {
  TVarCounter list;
  std::vector<TSessionPlace> places;

  void Add(const char* name, const char* alternative, const char* usage, const TSessionPlace& place);
};

struct TRateLists {
  TPlacedList problem;
  TPlacedList warning;
  TPlacedList referent;
  TPlacedList overlap;
  TPlacedList nonPopulation;
  // The population variables of the table by name and base name; a base repeated rejects its first entry, and the
  // places are those of the repeated bases.
  TPlacedList base;
  bool ageInTable = false;
  bool yearInTable = false;
  bool mergedHasPopulation = false;
};

// The place of the parameter deciding the MP-SIR rates mode, which every rule of that mode names.
TSessionPlace ModePlace(const TSession& session);

// The rules of rates made for MP-SIR referent use, ending in the preparation of the non-population variable.
bool CheckMpSirRules(TSession& session, TObDatabase& database, TRateLists& lists, TPreRunAnswers& answers);

}  // namespace rate_pre_run
