#include "apps/make_database/database_ini_writer.h"

#include <initializer_list>
#include <span>
#include <string>
#include <utility>

#include "apps/make_database/registry_formats.h"
#include "apps/make_database/registry_layout.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_ini_file.h"

namespace synthetic_registry {

namespace {

using Lines = std::initializer_list<std::pair<const char*, std::string>>;

constexpr const char* kExpectedRateSection = "ExpectedRateTable 1";

std::string Field(CaseField field) {
  return CaseFieldName(field);
}

// A field name and its values, "~" between them.
std::string Statement(CaseField field, const char* values) {
  return Field(field) + "~" + values;
}

std::string FileOf(const char* name, const char* extension) {
  return std::string(name) + extension;
}

// Names joined by "~".
std::string Joined(std::span<const FieldShape> fields, size_t count) {
  std::string joined;
  for (size_t i = 0; i < count; ++i) {
    joined += (i == 0 ? "" : "~") + std::string(fields[i].name);
  }
  return joined;
}

// Every age the age variable holds (0 to 110) is a value of its own: its groups (the last one 85 to 110, whose
// population is the populations' open top age) take the ages as they are.
std::string AgeVarValues() {
  std::string values;
  for (int32_t age = 0; age <= kMaxAge; ++age) {
    values += (age == 0 ? "" : ";") + std::to_string(age) + "~" + std::to_string(age) + "-" + std::to_string(age);
  }
  return values;
}

void AddSection(QmIniFile& ini, const char* name, Lines lines) {
  QmIniSection& section = ini.AddSection(name);
  for (const auto& [key, value] : lines) {
    section.AddLine(key, value.c_str());
  }
}

}  // namespace

void WriteDatabaseIni(const std::string& folder, uint64_t seed) try {
  const std::string made = "Made by make-database with seed " + std::to_string(seed);
  const std::string yearCodes =
      std::to_string(kFirstExpectedRateYear - kYearBase) + "-" + std::to_string(kLastExpectedRateYear - kYearBase);
  const std::string allAges = "0-" + std::to_string(kMaxAge);
  const std::span<const FieldShape> rates = ExpectedRateFields();
  // Population fields up to County are the table's variables; summary fields up to Registry.
  const std::string populationVariables = Joined(PopulationFields(), kPopulationCounty + 1);
  const std::string summaryVariables = Joined(SummaryFields(), kSummaryRegistry + 1);

  // Built in memory and written in one piece: the file appears only when it is complete.
  QmIniFile ini;
  AddSection(ini, "Database 1",
             {{"ID", std::to_string(kCaseDatabaseId)},
              {"Name", "Synthetic Registry Incidence, 4 Registries, 1992-2021"},
              {"Prevalence", "true"},
              {"MPSIR", "true"},
              {"Format", kFormatFile},
              {"StdFormat", kSystemFormatFile},
              {"UserFormat", kUserFormatFile},
              {"Citation", "#name#. Synthetic data; it describes no real population. " + made + "."},
              {"FootNote", "Synthetic data: not real registry data.~" + made + "."},
              {"CaseHeader", kCaseHeader},
              {"Case1", FileOf(kCaseFileNames[0], ".cbf")},
              {"Case2", FileOf(kCaseFileNames[1], ".cbf")},
              {"PopHeader", FileOf(kPopulationName, ".qds")},
              {"Pop1", FileOf(kPopulationName, ".cbf")},
              {"Sum1Header", FileOf(kSummaryName, ".qds")},
              {"Sum1_1", FileOf(kSummaryName, ".cbf")},
              {"Sum1vars", summaryVariables},
              {"PopVars", populationVariables},
              {"Countyvars", Field(kCounty)},
              {"StateRegvars", Field(kRegistry)},
              {"StdmilID", std::to_string(kStandardPopulationId)},
              {"StdMilDefaultVal", std::to_string(kStandardPopulationYear)},
              {"ExpRateTableID", std::to_string(kExpectedRateTableId)},
              {"LinkDBID1", std::to_string(kPatientDatabaseId)},
              {"LinkFields1", Field(kPatientId)},
              {"Yearvar", Field(kYearOfDiagnosis)},
              {"Agevar", Field(kAgeAtDiagnosis)},
              {"Geogvar", PopulationFields()[kPopulationLevel].name},
              {"Countvar", PopulationFields()[kPopulationCount].name},
              {"PersonIDVars", Field(kPatientId)},
              {"NumberRecordsVar", Field(kNumberOfRecords)},
              {"RecordOrderVar", Field(kRecordNumber)},
              {"AgeVarValues", AgeVarValues()},
              {"Behavar", Statement(kBehavior, "3")},
              {"AgeSelectVar", Statement(kAgeAtDiagnosis, allAges.c_str())},
              {"SexSelectVar", Statement(kSex, "1-2")},
              {"PublicSelectVar", Statement(kLimitedUseCase, "1")},
              {"MicroConfvar", Statement(kDiagnosticConfirmation, "1-4")},
              {"ActFollowvar", Statement(kActiveFollowUp, "1")},
              // First primaries, then only primaries.
              {"Seqnumvar", Statement(kSequenceNumber, "0-1~0")},
              // Every source but autopsy and death certificate.
              {"RptSrcvar", Statement(kReportingSource, "1-5")},
              {"FirstMaligVar", Statement(kFirstMalignantPrimary, "1")},
              {"IndivAgeVar", Field(kAgeAtDiagnosis)},
              {"IndivAgeCalcMonthvar", Field(kMonthOfDiagnosis)},
              {"IndivAgeCalcYearvar", Field(kYearOfDiagnosis)},
              {"BirthDateMonthvar", Field(kMonthOfBirth)},
              {"BirthDateYearvar", Field(kYearOfBirth)},
              {"BeginDateName1", "Date of Diagnosis"},
              {"BeginDateMonthvar1", Field(kMonthOfDiagnosis)},
              {"BeginDateYearvar1", Field(kYearOfDiagnosis)},
              {"EndDateName1", "Date of Last Contact"},
              {"EndDateMonthvar1", Field(kMonthOfLastContact)},
              {"EndDateYearvar1", Field(kYearOfLastContact)},
              // The vital status, its alive code and its dead code.
              {"EndDateVitStat1", Field(kVitalStatus) + "~" + std::to_string(kAlive) + "~" + std::to_string(kDead)},
              {"ExposureDateName1", "Date of Diagnosis"},
              {"ExposureDateMonthvar1", Field(kMonthOfDiagnosis)},
              {"ExposureDateYearvar1", Field(kYearOfDiagnosis)},
              {"EventDateName1", "Date of Diagnosis"},
              {"EventDateMonthVar1", Field(kMonthOfDiagnosis)},
              {"EventDateYearVar1", Field(kYearOfDiagnosis)},
              {"CODVar1", Field(kCauseOfDeath)},
              {"UnknownCODSelect", kUnknownCauseStatement},
              {"StudyStartMonth", "1"},
              {"StudyStartYear", std::to_string(kFirstDiagnosisYear)},
              {"StudyCutMonth", std::to_string(kStudyCutoffMonth)},
              {"StudyCutYear", std::to_string(kStudyCutoffYear)},
              {"MPSIRYearFUP", Field(kYearOfLastContact)},
              {"LatencyCats", "6m,1y,5y,10y"},
              {"AttainedAgeCats", "50,60,70,80"},
              {"AttainedYearCats", "2000,2010"}});
  AddSection(ini, "Database 2",
             {{"ID", std::to_string(kPatientDatabaseId)},
              {"Name", "Synthetic Registry Patients"},
              {"Format", kPatientFormatFile},
              {"UserFormat", kUserFormatFile},
              {"Citation", "#name#. Synthetic data; it describes no real population. " + made + "."},
              {"CaseHeader", FileOf(kPatientName, ".qds")},
              {"Case1", FileOf(kPatientName, ".cbf")},
              {"PersonIDVars", PatientFields()[kPatientPatientId].name}});
  AddSection(ini, kExpectedRateSection,
             {{"ID", std::to_string(kExpectedRateTableId)},
              {"Name", "Synthetic Expected Survival by Age, Sex, Race and Year, 1990-2023"},
              {"Format", ExpectedRateFormatFile({})},
              {"Sum1Header", FileOf(kExpectedRateName, ".qds")},
              {"Sum1_1", FileOf(kExpectedRateName, ".cbf")},
              {"Ratevar", rates[kRateSurvival].name},
              {"Yearvar", std::string(rates[kRateYear].name) + "~" + yearCodes},
              {"AgeVar", Statement(kAgeAtDiagnosis, allAges.c_str())},
              {"Sexvar", Statement(kSex, "1-2")},
              {"Racevar", Statement(kRace, "1-3")}});
  AddSection(ini, "StdMilID.1",
             {{"Name", "2000 US Std Population (Census P25-1130)"},
              {"Format", kFormatFile},
              {"Sum1Header", FileOf(kStandardPopulationName, ".qds")},
              {"Sum1_1", FileOf(kStandardPopulationName, ".cbf")},
              {"YearVals", "2000 US Std Population (19 age groups - Census P25-1130),2000"}});
  AddSection(ini, ("StdMil." + Field(kAgeAtDiagnosis)).c_str(),
             {{"Name", "2000 US Std Million"},
              {"Format", kFormatFile},
              {"Sum1Header", FileOf(kStandardMillionName, ".qds")},
              {"Sum1_1", FileOf(kStandardMillionName, ".cbf")},
              {"YearVals", "2000 US Std Million (19 age groups),2000"}});
  ini.SetName((folder + "/" + kDatabaseIni).c_str(), true, QmIniFile::kOpenMode);
  ini.Write(true, QmIniFile::kOpenMode);
}
QM_TRAIL("WriteDatabaseIni()", "DatabaseIniWriter")

void SetExpectedRateFormatFile(const std::string& folder, const TableFormats& formats) try {
  QmIniFile ini((folder + "/" + kDatabaseIni).c_str(), true, false, QmIniFile::kOpenMode);
  if (ini.GetSectionIndex(kExpectedRateSection, 0, false) < 0) {
    QmException::ThrowFormatted("The database.ini of %s has no section [%s]", "DatabaseIniWriter", folder.c_str(),
                                kExpectedRateSection);
  }
  ini.GetSection(kExpectedRateSection)->SetString("Format", ExpectedRateFormatFile(formats));
  ini.Write(true, QmIniFile::kOpenMode);
}
QM_TRAIL("SetExpectedRateFormatFile()", "DatabaseIniWriter")

}  // namespace synthetic_registry
