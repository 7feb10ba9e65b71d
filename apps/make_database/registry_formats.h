// The format dictionaries of the database. Every coded value of every field has a label, in a format named after
// the field; a continuous variable's only line spans its values and its label begins with "* ". The age at diagnosis
// is shown in the 19 age groups of the 2000 US standard population.
//   registry.fmt  the fields of the case, population, summary, expected-rate and standard-population files; the
//                 years of diagnosis also have their groupings (DiagnosisYearGroupings), as a registry's dictionary
//                 has them for trends;
//   patients.fmt  the fields of the patient file;
//   system.fmt    the system-supplied variables: the merged variable "Cancer-Specific Death" for cause-specific
//                 survival (its first grouping: death from the cancer of the record), listed under
//                 [Survival Cause of Death], and "Age in Single Years", the age at diagnosis one year at a time.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace synthetic_registry {

inline constexpr const char* kCancerSpecificDeath = "Cancer-Specific Death";
inline constexpr const char* kAgeInSingleYears = "Age in Single Years";

// A grouping of the years of diagnosis, in calendar years.
struct YearGrouping {
  int32_t first;
  int32_t last;
};
// The groupings of the years of diagnosis after its single years, in the format's order.
std::span<const YearGrouping> DiagnosisYearGroupings();
// The statement of the cases whose cause of death is unknown.
inline constexpr const char* kUnknownCauseStatement = "{main.Cause of Death}=9";

void WriteRegistryFormats(const std::string& path);
void WritePatientFormats(const std::string& path);
void WriteSystemFormats(const std::string& path);

}  // namespace synthetic_registry
