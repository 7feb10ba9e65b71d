// The sample sessions over a synthetic registry database (registry_layout.h), made with the session model as the
// session pages would make them after choosing that database (files, special variables, parameters):
//   frequency.vf              Frequency of the cases by year of diagnosis (rows) and sex (columns), column percents;
//   crude-rates.vi            Crude Rates by sex and race (rows), standard errors and rate ratios against the first
//                             race of each sex;
//   age-adjusted-trends.vi    Age-adjusted Trends by sex (columns), 19 age groups adjusted to the 2000 US standard
//                             population; the year rows open with two ranges (a PC and an APC row each), weighted;
//   case-listing.vl           Case Listing of every case with person shading, sorted by patient and record number.
// Sessions hold the database's absolute paths, so they are made where they are used, never kept.
#pragma once

#include <string>
#include <vector>

#include "engine/session/session.h"

namespace sample_sessions {

struct SampleSession {
  // The session file's name: the sample's name and the extension of its kind.
  std::string fileName;
  TSession session;
};

// Decimal places of the sample rates and trends (the rate filter refuses 0).
inline constexpr int32_t kDecimalPlaces = 2;
// Rates per this many persons.
inline constexpr int32_t kRateScale = 100000;

// The four sessions over the database in databaseFolder (an absolute path).
std::vector<SampleSession> MakeSampleSessions(const std::string& databaseFolder);

}  // namespace sample_sessions
