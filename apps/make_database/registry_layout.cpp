/*
 * Holds the constant tables that describe the fields of each data file, with their type, width,
 * category and description, and hands them out as read-only spans. A row's position is its field
 * number, so the enumerations in the header serve as indexes into the tables. Category numbers in
 * the rows refer to the name lists, counting from 1. Fields that mean the same in several files
 * have the same name, which lets one display format serve them all.
 */
#include "apps/make_database/registry_layout.h"

namespace synthetic_registry {

namespace {

// Categories of the case file.
constexpr int16_t kIdentification = 1;
constexpr int16_t kDemographics = 2;
constexpr int16_t kDates = 3;
constexpr int16_t kTumour = 4;
constexpr int16_t kFollowUp = 5;
constexpr int16_t kSelection = 6;
// Names stand in the order of the numbers above: kDates is 3 and its name is at index 2. A new
// category needs its number and its name in matching places.
constexpr const char* kCaseCategories[] = {"Record Identification", "Demographics", "Dates", "Tumour", "Follow-up",
                                           "Selection Flags"};
// Categories of the population, summary, rate and standard-population tables, and of the patient file.
constexpr int16_t kTableVariables = 1;
constexpr int16_t kTableValues = 2;
constexpr const char* kTableCategories[] = {"Variables", "Values"};
// The patient file uses kTableVariables and kTableValues with these names, so there 1 means
// "Patient Identification" and 2 "Patient Characteristics".
constexpr const char* kPatientCategories[] = {"Patient Identification", "Patient Characteristics"};

// Rows must follow the order of CaseField, or a field gets another's name and width. The size is
// fixed by kCaseFieldCount: an extra row does not compile, but a missing one leaves an empty row
// with a null name at the end. A width must hold the field's largest code: 4 bits reach 15, enough
// for month 13, and 8 bits reach 255, the unknown year of birth.
constexpr FieldShape kCaseFields[kCaseFieldCount] = {
    {"Patient ID", 'N', 0, kIdentification, "Identifies the patient; the patient's records follow one another", true},
    {"Record Number", 'S', 4, kIdentification, "Order of the record among the patient's records, from 1"},
    {"Number of Records", 'S', 4, kIdentification, "Number of records of the patient"},
    {"Sequence Number", 'S', 4, kTumour, "0 for a patient's only primary, else the primary's number"},
    {"Sex", 'S', 2, kDemographics, "Sex"},
    {"Race", 'S', 2, kDemographics, "Race"},
    {"Registry", 'S', 3, kDemographics, "Registry that reported the case"},
    {"County", 'S', 4, kDemographics, "County of residence at diagnosis"},
    {"Age at Diagnosis", 'S', 8, kDemographics, "Age at diagnosis in single years; 253 unknown"},
    {"Month of Birth", 'S', 4, kDates, "Month of birth; 13 unknown"},
    {"Year of Birth", 'S', 8, kDates, "Year of birth less 1800; 255 unknown"},
    {"Month of Diagnosis", 'S', 4, kDates, "Month of diagnosis; 13 unknown"},
    {"Year of Diagnosis", 'S', 8, kDates, "Year of diagnosis less 1800"},
    {"Month of Last Contact", 'S', 4, kFollowUp, "Month of last contact or death; 13 unknown"},
    {"Year of Last Contact", 'S', 8, kFollowUp, "Year of last contact or death less 1800"},
    {"Vital Status", 'S', 2, kFollowUp, "Vital status at last contact"},
    {"Cause of Death", 'S', 4, kFollowUp, "Cause of death as it relates to this primary"},
    {"Primary Site", 'S', 5, kTumour, "Primary site group"},
    {"Histology", 'S', 14, kTumour, "Histologic type (ICD-O-3)"},
    {"Behavior", 'S', 2, kTumour, "Behavior (ICD-O-3)"},
    {"Stage", 'S', 4, kTumour, "Summary stage"},
    {"Reporting Source", 'S', 3, kTumour, "Type of reporting source"},
    {"Diagnostic Confirmation", 'S', 4, kTumour, "Diagnostic confirmation"},
    {"Active Follow-up", 'S', 1, kSelection, "Whether the registry follows its patients actively"},
    {"First Malignant Primary", 'S', 1, kSelection, "Whether this is the patient's first malignant primary"},
    {"Limited-Use Case", 'S', 1, kSelection, "Whether the case belongs to the limited-use database"},
};

// Registry and county need room for the total's code 0 beside their own codes: 0 to 4 in 3 bits
// and 0 to 8 in 4 bits.
constexpr FieldShape kPopulationFields[kPopulationFieldCount] = {
    {"Year of Diagnosis", 'S', 8, kTableVariables, "Calendar year less 1800"},
    {"Age at Diagnosis", 'S', 8, kTableVariables, "Age in single years; 85 stands for 85 and over"},
    {"Sex", 'S', 2, kTableVariables, "Sex"},
    {"Race", 'S', 2, kTableVariables, "Race"},
    {"Registry", 'S', 3, kTableVariables, "Registry; 0 for all registries together"},
    {"County", 'S', 4, kTableVariables, "County; 0 for all counties of the record's registry"},
    {"Geographic Level", 'S', 2, kTableVariables, "Geographic level the record counts at"},
    {"Count", 'N', 0, kTableValues, "Population"},
    {"Limited-Use Case", 'S', 1, kTableVariables, "Whether the population belongs to the limited-use database"},
};

// There is no county field, so these counts go no finer than the registry.
constexpr FieldShape kSummaryFields[kSummaryFieldCount] = {
    {"Year of Diagnosis", 'S', 8, kTableVariables, "Year of diagnosis less 1800"},
    {"Age at Diagnosis", 'S', 8, kTableVariables, "Age at diagnosis in single years; 253 unknown"},
    {"Sex", 'S', 2, kTableVariables, "Sex"},
    {"Race", 'S', 2, kTableVariables, "Race"},
    {"Registry", 'S', 3, kTableVariables, "Registry that reported the cases"},
    {"Count", 'N', 0, kTableValues, "Number of cases"},
};

// The patient ID has the same name here as in the case file and is indexed in both.
constexpr FieldShape kPatientFields[kPatientFieldCount] = {
    {"Patient ID", 'N', 0, kTableVariables, "Identifies the patient", true},
    {"Marital Status", 'S', 4, kTableValues, "Marital status at first diagnosis"},
    {"Rural-Urban Residence", 'S', 4, kTableValues, "Rural or urban residence at first diagnosis"},
};

// The year has a name of its own because its range, 1990 to 2023, is wider than the years of
// diagnosis and needs another format. A survival of 985000 means a probability of 0.985.
constexpr FieldShape kExpectedRateFields[kExpectedRateFieldCount] = {
    {"Expected Rate Year", 'S', 8, kTableVariables, "Calendar year less 1800"},
    {"Age at Diagnosis", 'S', 8, kTableVariables, "Attained age in single years"},
    {"Sex", 'S', 2, kTableVariables, "Sex"},
    {"Race", 'S', 2, kTableVariables, "Race"},
    {"Expected Survival", 'N', 0, kTableValues, "Probability of surviving one year, in millionths"},
};

// A whole calendar year needs 12 bits, which reach 4095; the years less 1800 in the other tables
// take 8.
constexpr FieldShape kStandardPopulationFields[kStandardFieldCount] = {
    {"Year", 'S', 12, kTableVariables, "Calendar year of the standard"},
    {"Age at Diagnosis", 'S', 8, kTableVariables, "Age in single years"},
    {"Count", 'N', 0, kTableValues, "Standard population"},
};

}  // namespace

// The spans cover constant arrays that last for the whole run. Index each with its own file's
// enumeration: sex is field 4 of the case file but field 2 of the population file.
std::span<const FieldShape> CaseFields() {
  return kCaseFields;
}
std::span<const FieldShape> PopulationFields() {
  return kPopulationFields;
}
std::span<const FieldShape> SummaryFields() {
  return kSummaryFields;
}
std::span<const FieldShape> PatientFields() {
  return kPatientFields;
}
std::span<const FieldShape> ExpectedRateFields() {
  return kExpectedRateFields;
}
std::span<const FieldShape> StandardPopulationFields() {
  return kStandardPopulationFields;
}
// Take 1 off a field's category before indexing this list or the two below.
std::span<const char* const> CaseCategories() {
  return kCaseCategories;
}
std::span<const char* const> TableCategories() {
  return kTableCategories;
}
std::span<const char* const> PatientCategories() {
  return kPatientCategories;
}

// The index is not checked, so kCaseFieldCount must not be passed: it lies one past the last row.
const char* CaseFieldName(CaseField field) {
  return kCaseFields[field].name;
}

}  // namespace synthetic_registry
