// The layout of the synthetic registry database: its files, their fields and the codes its fields hold. Tests and
// benchmarks use these names to find what the generator wrote.
//
// Coding rules, as in the registry databases the program reads: years are stored as the calendar year less 1800 and
// labelled with the calendar year; months are 1 to 12, 13 unknown; ages are single years 0 to 110, 253 unknown; a
// birth year code above 252 is unknown. Populations hold single years of age up to an open top age (85 stands for 85
// and over). The standard populations keep the calendar year itself in their field "Year".
//
// The database's age variable, "Age at Diagnosis", is shown in the 19 age groups of the 2000 US standard population
// (its format's lines), as a registry's age variable is, so that rates are age-adjusted over those groups; the
// system-supplied "Age in Single Years" shows the same field one year at a time.
#pragma once

#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "library/core/qm_year_code.h"

namespace synthetic_registry {

// Calendar.
using ::kYearBase;
inline constexpr int32_t kFirstDiagnosisYear = 1992;
inline constexpr int32_t kLastDiagnosisYear = 2021;
inline constexpr int32_t kDiagnosisYears = kLastDiagnosisYear - kFirstDiagnosisYear + 1;
// Follow-up ends with the last year of diagnosis, as a registry's does: the populations cover every year a
// prevalence date can fall in.
inline constexpr int32_t kStudyCutoffMonth = 12;
inline constexpr int32_t kStudyCutoffYear = kLastDiagnosisYear;
inline constexpr int32_t kFirstBirthYear = 1880;
// Patients followed to the end are last seen in the months before the study cut-off.
inline constexpr int32_t kLastContactYear = kStudyCutoffYear;
inline constexpr int32_t kFirstExpectedRateYear = 1990;
inline constexpr int32_t kLastExpectedRateYear = 2023;
inline constexpr int32_t kStandardPopulationYear = 2000;
inline constexpr int32_t kUnknownMonth = 13;
inline constexpr int32_t kUnknownBirthYear = 255;

// Ages.
inline constexpr int32_t kMaxAge = 110;
inline constexpr int32_t kTopPopulationAge = 85;
inline constexpr int32_t kUnknownAge = 253;

// Geography: four registries of two counties each; county c (1 to 8) lies in registry (c + 1) / 2.
inline constexpr int32_t kRegistries = 4;
inline constexpr int32_t kCounties = 8;
inline constexpr int32_t kCountiesPerRegistry = kCounties / kRegistries;
// The population records of each geographic level: all registries together, each registry, each county.
inline constexpr int32_t kLevelAllRegistries = 0;
inline constexpr int32_t kLevelRegistry = 1;
inline constexpr int32_t kLevelCounty = 2;
// Registries 1 and 2 keep their cases in the first case file, registries 3 and 4 in the second.
inline constexpr int32_t kCaseFiles = 2;
inline constexpr int32_t kRegistryWithoutActiveFollowUp = 4;

// Codes.
inline constexpr int32_t kMale = 1;
inline constexpr int32_t kFemale = 2;
inline constexpr int32_t kRaces = 3;
inline constexpr int32_t kAlive = 1;
inline constexpr int32_t kDead = 2;
inline constexpr int32_t kCauseAlive = 0;
inline constexpr int32_t kCauseThisCancer = 1;
inline constexpr int32_t kCauseOtherCancer = 2;
inline constexpr int32_t kCauseHeartDisease = 3;
inline constexpr int32_t kCauseOtherCauses = 4;
inline constexpr int32_t kCauseUnknown = 9;
inline constexpr int32_t kInSitu = 2;
inline constexpr int32_t kMalignant = 3;
inline constexpr int32_t kStageInSitu = 0;
inline constexpr int32_t kStageUnknown = 9;
inline constexpr int32_t kAutopsyOnly = 6;
inline constexpr int32_t kDeathCertificateOnly = 7;
inline constexpr int32_t kMaxPrimaries = 3;

// Files, relative to the database folder.
inline constexpr const char* kDatabaseIni = "database.ini";
inline constexpr const char* kCaseHeader = "cases1.qds";
inline constexpr const char* kCaseFileNames[kCaseFiles] = {"cases1", "cases2"};
inline constexpr const char* kPopulationName = "populations";
inline constexpr const char* kSummaryName = "summary1";
inline constexpr const char* kPatientName = "patients";
inline constexpr const char* kExpectedRateName = "expected_rates";
inline constexpr const char* kStandardPopulationName = "stdpop_2000";
inline constexpr const char* kStandardMillionName = "stdmil_2000";
inline constexpr const char* kFormatFile = "registry.fmt";
inline constexpr const char* kExpectedRateFormatFile = "expected_rates.fmt";
inline constexpr const char* kPatientFormatFile = "patients.fmt";
inline constexpr const char* kSystemFormatFile = "system.fmt";
// Named in database.ini only: the user's own format file lives in the user's variables folder.
inline constexpr const char* kUserFormatFile = "synthetic_registry_user.fmt";

// Populations belong to the limited-use database, as all of its registries do.
inline constexpr int32_t kInLimitedUse = 1;

// The IDs of the catalogue entries.
inline constexpr int32_t kCaseDatabaseId = 1;
inline constexpr int32_t kPatientDatabaseId = 2;
inline constexpr int32_t kExpectedRateTableId = 1;
inline constexpr int32_t kStandardPopulationId = 1;

// How the database's files are laid out, beside what they hold, as registries lay their databases out; the default
// is the sample's layout, and every layout holds the same records.
struct DatabaseLayout {
  // Every field of a data file names its category, which the file's descriptor lists; without, no descriptor lists a
  // category and no field names one, as a field's category is optional.
  bool categories = true;
  // The data files with their descriptors and the format dictionaries live in this folder below each location's
  // folder ("reg", "data/reg"), and database.ini names them from the location's folder ("reg/cases1.cbf"); empty:
  // beside database.ini.
  std::string subfolder = {};
  // The keys of database.ini in capitals ("CASE1="), as a database.ini written by hand may have them.
  bool capitalKeys = false;
  // database.ini names files with back-slashes ("reg\cases1.cbf"), as one written on another system does.
  bool backslashes = false;
  // Keys of the case database's section that are left out: optional keys a registry's database may lack.
  std::vector<std::string> omittedKeys = {};
  // The expected-rate table in a data location of its own: this folder (new or empty) gets the table's data file,
  // its descriptor, the dictionary of its year and rate and a database.ini of its own that holds only the table's
  // section; empty: the table is a section of the database's own database.ini.
  std::string rateLocation = {};

  // Layouts are told apart (the tests keep one database per layout).
  auto operator<=>(const DatabaseLayout&) const = default;
};

// One field of a data file. Codes are Short bit strings of the given width; identifiers, counts and rates are
// Number fields (4 bytes, divisor 1). The field's display format has the field's name. An indexed field has a
// secondary index file beside its data file (the link fields of linked databases).
struct FieldShape {
  const char* name;
  char type;
  int16_t bits;
  // From 1: the descriptor's Category1, Category2, ... (a file written without categories leaves it out).
  int16_t category;
  const char* description;
  bool indexed = false;
};

// The fields of each file, in field-number order, and the category names of each.
enum CaseField : int32_t {
  kPatientId,
  kRecordNumber,
  kNumberOfRecords,
  kSequenceNumber,
  kSex,
  kRace,
  kRegistry,
  kCounty,
  kAgeAtDiagnosis,
  kMonthOfBirth,
  kYearOfBirth,
  kMonthOfDiagnosis,
  kYearOfDiagnosis,
  kMonthOfLastContact,
  kYearOfLastContact,
  kVitalStatus,
  kCauseOfDeath,
  kPrimarySite,
  kHistology,
  kBehavior,
  kStage,
  kReportingSource,
  kDiagnosticConfirmation,
  kActiveFollowUp,
  kFirstMalignantPrimary,
  kLimitedUseCase,
  kCaseFieldCount
};
enum PopulationField : int32_t {
  kPopulationYear,
  kPopulationAge,
  kPopulationSex,
  kPopulationRace,
  kPopulationRegistry,
  kPopulationCounty,
  kPopulationLevel,
  kPopulationCount,
  kPopulationLimitedUse,
  kPopulationFieldCount
};
enum SummaryField : int32_t {
  kSummaryYear,
  kSummaryAge,
  kSummarySex,
  kSummaryRace,
  kSummaryRegistry,
  kSummaryCount,
  kSummaryFieldCount
};
enum PatientField : int32_t { kPatientPatientId, kPatientMaritalStatus, kPatientRuralUrban, kPatientFieldCount };
enum ExpectedRateField : int32_t { kRateYear, kRateAge, kRateSex, kRateRace, kRateSurvival, kExpectedRateFieldCount };
enum StandardPopulationField : int32_t { kStandardYear, kStandardAge, kStandardCount, kStandardFieldCount };

std::span<const FieldShape> CaseFields();
std::span<const FieldShape> PopulationFields();
std::span<const FieldShape> SummaryFields();
std::span<const FieldShape> PatientFields();
std::span<const FieldShape> ExpectedRateFields();
std::span<const FieldShape> StandardPopulationFields();
std::span<const char* const> CaseCategories();
std::span<const char* const> TableCategories();
std::span<const char* const> PatientCategories();

// Field names that database.ini refers to.
const char* CaseFieldName(CaseField field);

}  // namespace synthetic_registry
