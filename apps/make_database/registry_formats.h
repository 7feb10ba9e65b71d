// The format dictionaries of the database. Every coded value of every field has a label, in a format named after
// the field; a continuous variable's only line spans its values and its label begins with "* ". The age at diagnosis
// is shown in the 19 age groups of the 2000 US standard population.
//   registry.fmt  the fields of the case, population, summary, expected-rate and standard-population files (without
//                 the count or the expected-rate table's year and rate when TableFormats says so); the years of
//                 diagnosis also have their groupings (DiagnosisYearGroupings), as a registry's dictionary has them
//                 for trends;
//   expected_rates.fmt  the expected-rate table's year and rate, when TableFormats lays them apart;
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

// Where the format dictionaries describe the fields of the population and expected-rate tables (the runs read those
// fields whether or not they have a format).
struct TableFormats {
  // The count field of the population, summary and standard population files ("Count") has a format in registry.fmt.
  bool count = true;
  // The expected-rate table's year and rate fields have their formats in a dictionary of the table's own,
  // expected_rates.fmt, which its section names as its "Format"; otherwise in registry.fmt, which it names then.
  bool rateTableApart = false;
};
// The dictionary that describes the expected-rate table's year and rate fields.
const char* ExpectedRateFormatFile(const TableFormats& formats);

void WriteRegistryFormats(const std::string& path, const TableFormats& layout);
void WriteExpectedRateFormats(const std::string& path);
void WritePatientFormats(const std::string& path);
// The merged variable's labels name the cause of death by its category when the fields have categories.
void WriteSystemFormats(const std::string& path, bool categories);

}  // namespace synthetic_registry
