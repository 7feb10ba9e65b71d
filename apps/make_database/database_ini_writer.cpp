/*
 * Builds database.ini as sections of key lines held in memory and writes it to the database's
 * folder, with a second database.ini for the expected-rate table when that has a location of its
 * own. Field names, codes and file names come from the shared layout tables that the data files
 * use too, so the two agree. The layout then decides how keys and file names are spelled and which
 * keys are left out; the check of omitted keys runs on the same list of lines as the writing. One
 * entry point edits the expected-rate section of an existing file instead.
 */
#include "apps/make_database/database_ini_writer.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "apps/make_database/registry_formats.h"
#include "apps/make_database/registry_layout.h"
#include "library/core/qm_ascii_case.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_ini_file.h"

namespace synthetic_registry {

namespace {

using Lines = std::vector<std::pair<const char*, std::string>>;

constexpr const char* kClassName = "DatabaseIniWriter";
constexpr const char* kCaseDatabaseSection = "Database 1";
constexpr const char* kExpectedRateSection = "ExpectedRateTable 1";

std::string Field(CaseField field) {
  return CaseFieldName(field);
}

// A field name and its values, "~" between them.
std::string Statement(CaseField field, const char* values) {
  // The value part holds codes or ranges of codes: kSex with "1-2" gives the field's name followed
  // by "~1-2".
  return Field(field) + "~" + values;
}

std::string FileOf(const char* name, const char* extension) {
  return std::string(name) + extension;
}

// Names joined by "~".
std::string Joined(std::span<const FieldShape> fields, size_t count) {
  // Three fields A, B and C give "A~B~C". The count may not exceed the number of fields; callers
  // pass the last wanted field's index plus 1, so kSummaryRegistry + 1 takes in the registry
  // itself.
  std::string joined;
  for (size_t i = 0; i < count; ++i) {
    joined += (i == 0 ? "" : "~") + std::string(fields[i].name);
  }
  return joined;
}

// Every age the age variable holds (0 to 110) is a value of its own: its groups (the last one 85 to 110, whose
// population is the populations' open top age) take the ages as they are.
std::string AgeVarValues() {
  // The text runs "0~0-0;1~1-1;" and so on to "110~110-110": an age, then a range of that one age,
  // with semicolons between the entries.
  std::string values;
  for (int32_t age = 0; age <= kMaxAge; ++age) {
    values += (age == 0 ? "" : ";") + std::to_string(age) + "~" + std::to_string(age) + "-" + std::to_string(age);
  }
  return values;
}

std::string MadeBy(uint64_t seed) {
  return "Made by make-database with seed " + std::to_string(seed);
}

// A data or format file of the location, in the layout's subfolder.
std::string LocationFile(const DatabaseLayout& layout, const std::string& name) {
  // The subfolder is joined before the back-slashes are put in, so its separators change as well:
  // "data" and "registry.fmt" give "data/registry.fmt" or "data\registry.fmt".
  return LaidOutFileName(layout, layout.subfolder.empty() ? name : layout.subfolder + "/" + name);
}

bool Omitted(const DatabaseLayout& layout, const char* key) {
  // Case is ignored, so "yearvar" leaves out the line "Yearvar" whichever spelling the layout
  // writes.
  return std::any_of(layout.omittedKeys.begin(), layout.omittedKeys.end(),
                     [key](const std::string& omitted) { return EqualsNoCase(omitted, key); });
}

// The lines of the case database's section, every key the sample's layout writes.
Lines CaseDatabaseLines(uint64_t seed, const DatabaseLayout& layout) {
  // The keys are the sample's spellings and do not depend on the arguments, which CheckOmittedKeys
  // relies on. The pointers in the pairs refer to string literals, so the list may outlive this
  // call.
  const std::string made = MadeBy(seed);
  const std::string allAges = "0-" + std::to_string(kMaxAge);
  const auto file = [&layout](const std::string& name) { return LocationFile(layout, name); };
  // The user format file is named without LocationFile and so takes no subfolder. The two case
  // files share one CaseHeader. LinkDBID1 and ExpRateTableID must equal the ID lines of the
  // sections they point to, so both sides use the same constants.
  return {{"ID", std::to_string(kCaseDatabaseId)},
          {"Name", "Synthetic Registry Incidence, 4 Registries, 1992-2021"},
          {"Prevalence", "true"},
          {"MPSIR", "true"},
          {"Format", file(kFormatFile)},
          {"StdFormat", file(kSystemFormatFile)},
          {"UserFormat", kUserFormatFile},
          {"Citation", "#name#. Synthetic data; it describes no real population. " + made + "."},
          {"FootNote", "Synthetic data: not real registry data.~" + made + "."},
          {"CaseHeader", file(kCaseHeader)},
          {"Case1", file(FileOf(kCaseFileNames[0], ".cbf"))},
          {"Case2", file(FileOf(kCaseFileNames[1], ".cbf"))},
          {"PopHeader", file(FileOf(kPopulationName, ".qds"))},
          {"Pop1", file(FileOf(kPopulationName, ".cbf"))},
          {"Sum1Header", file(FileOf(kSummaryName, ".qds"))},
          {"Sum1_1", file(FileOf(kSummaryName, ".cbf"))},
          // Population fields up to County are the table's variables; summary fields up to Registry.
          {"Sum1vars", Joined(SummaryFields(), kSummaryRegistry + 1)},
          {"PopVars", Joined(PopulationFields(), kPopulationCounty + 1)},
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
          {"AttainedYearCats", "2000,2010"}};
}

// The section's lines with their keys as the layout writes them; the case database's section without the keys the
// layout leaves out.
void AddSection(QmIniFile& ini, const DatabaseLayout& layout, const char* name, const Lines& lines) {
  QmIniSection& section = ini.AddSection(name);
  for (const auto& [key, value] : lines) {
    // The name is compared as text, not by pointer. Only the case section drops keys: with
    // "Format" omitted, the other sections keep theirs.
    if (std::string(name) != kCaseDatabaseSection || !Omitted(layout, key)) {
      section.AddLine(LaidOutKey(layout, key).c_str(), value.c_str());
    }
  }
}

void WriteIni(QmIniFile& ini, const std::string& folder) {
  ini.SetName((folder + "/" + kDatabaseIni).c_str(), true, QmIniFile::kOpenMode);
  ini.Write(true, QmIniFile::kOpenMode);
}

}  // namespace

std::string LaidOutKey(const DatabaseLayout& layout, const char* key) {
  std::string text = key;
  // With capitalKeys "Yearvar" becomes "YEARVAR"; otherwise the key stays as the sample spells it.
  // Values are not touched.
  if (layout.capitalKeys) {
    std::transform(text.begin(), text.end(), text.begin(), AsciiUpper);
  }
  return text;
}

std::string LaidOutFileName(const DatabaseLayout& layout, const std::string& relative) {
  std::string name = relative;
  // Affects the names put into database.ini: the data files are written through paths that the
  // generator joins with "/".
  if (layout.backslashes) {
    std::replace(name.begin(), name.end(), '/', '\\');
  }
  return name;
}

void CheckOmittedKeys(const DatabaseLayout& layout) try {
  // The seed and the default layout are arbitrary here, as they affect values and not keys. An
  // unknown key throws, so a misspelt one is reported instead of leaving its line in unnoticed.
  const Lines lines = CaseDatabaseLines(0, {});
  for (const std::string& omitted : layout.omittedKeys) {
    if (std::none_of(lines.begin(), lines.end(),
                     [&omitted](const auto& line) { return EqualsNoCase(omitted, line.first); })) {
      QmException::ThrowFormatted("\"%s\" is not a key of the section [%s] of database.ini", kClassName,
                                  omitted.c_str(), kCaseDatabaseSection);
    }
  }
}
QM_TRAIL("CheckOmittedKeys()", kClassName)

void WriteDatabaseIni(const std::string& folder, uint64_t seed, const DatabaseLayout& layout) try {
  const std::string made = MadeBy(seed);
  // Year codes are the years less kYearBase, the same subtraction that WriteExpectedRates makes
  // for its records.
  const std::string yearCodes =
      std::to_string(kFirstExpectedRateYear - kYearBase) + "-" + std::to_string(kLastExpectedRateYear - kYearBase);
  const std::string allAges = "0-" + std::to_string(kMaxAge);
  const std::span<const FieldShape> rates = ExpectedRateFields();
  const auto file = [&layout](const std::string& name) { return LocationFile(layout, name); };
  // Must follow the same test as the code that writes the dictionaries, or Format would name a
  // file that does not hold the rate formats.
  const TableFormats rateFormats = {.rateTableApart = !layout.rateLocation.empty()};
  // One list serves both places the section can go, so its content is the same either way. Names
  // are relative to the location that holds the ini, which keeps them valid in a rate location,
  // where the files lie in the same subfolder.
  const Lines rateTable = {{"ID", std::to_string(kExpectedRateTableId)},
                           {"Name", "Synthetic Expected Survival by Age, Sex, Race and Year, 1990-2023"},
                           {"Format", file(ExpectedRateFormatFile(rateFormats))},
                           {"Sum1Header", file(FileOf(kExpectedRateName, ".qds"))},
                           {"Sum1_1", file(FileOf(kExpectedRateName, ".cbf"))},
                           {"Ratevar", rates[kRateSurvival].name},
                           {"Yearvar", std::string(rates[kRateYear].name) + "~" + yearCodes},
                           {"AgeVar", Statement(kAgeAtDiagnosis, allAges.c_str())},
                           {"Sexvar", Statement(kSex, "1-2")},
                           {"Racevar", Statement(kRace, "1-3")}};
  // A rate location gets a database.ini with this section alone, written before the main one.
  if (!layout.rateLocation.empty()) {
    QmIniFile ini;
    AddSection(ini, layout, kExpectedRateSection, rateTable);
    WriteIni(ini, layout.rateLocation);
  }

  // Built in memory and written in one piece: the file appears only when it is complete.
  QmIniFile ini;
  AddSection(ini, layout, kCaseDatabaseSection, CaseDatabaseLines(seed, layout));
  // The case section links here: its LinkDBID1 repeats this ID. PersonIDVars is taken from the
  // patient file's own fields, while LinkFields1 names the field on the case side.
  AddSection(ini, layout, "Database 2",
             {{"ID", std::to_string(kPatientDatabaseId)},
              {"Name", "Synthetic Registry Patients"},
              {"Format", file(kPatientFormatFile)},
              {"UserFormat", kUserFormatFile},
              {"Citation", "#name#. Synthetic data; it describes no real population. " + made + "."},
              {"CaseHeader", file(FileOf(kPatientName, ".qds"))},
              {"Case1", file(FileOf(kPatientName, ".cbf"))},
              {"PersonIDVars", PatientFields()[kPatientPatientId].name}});
  // The reverse of the test above, so the section lands in exactly one of the two files.
  if (layout.rateLocation.empty()) {
    AddSection(ini, layout, kExpectedRateSection, rateTable);
  }
  AddSection(ini, layout, "StdMilID.1",
             {{"Name", "2000 US Std Population (Census P25-1130)"},
              {"Format", file(kFormatFile)},
              {"Sum1Header", file(FileOf(kStandardPopulationName, ".qds"))},
              {"Sum1_1", file(FileOf(kStandardPopulationName, ".cbf"))},
              {"YearVals", "2000 US Std Population (19 age groups - Census P25-1130),2000"}});
  // The name is built from the age field, giving "StdMil.Age at Diagnosis", so it follows the
  // field if that is renamed.
  AddSection(ini, layout, ("StdMil." + Field(kAgeAtDiagnosis)).c_str(),
             {{"Name", "2000 US Std Million"},
              {"Format", file(kFormatFile)},
              {"Sum1Header", file(FileOf(kStandardMillionName, ".qds"))},
              {"Sum1_1", file(FileOf(kStandardMillionName, ".cbf"))},
              {"YearVals", "2000 US Std Million (19 age groups),2000"}});
  WriteIni(ini, folder);
}
QM_TRAIL("WriteDatabaseIni()", kClassName)

void SetExpectedRateFormatFile(const std::string& folder, const TableFormats& formats) try {
  QmIniFile ini((folder + "/" + kDatabaseIni).c_str(), true, false, QmIniFile::kOpenMode);
  // A negative index means that the section is absent. The check comes first because the result of
  // GetSection is dereferenced at once.
  if (ini.GetSectionIndex(kExpectedRateSection, 0, false) < 0) {
    QmException::ThrowFormatted("The database.ini of %s has no section [%s]", kClassName, folder.c_str(),
                                kExpectedRateSection);
  }
  // The file name goes in bare, with no subfolder or back-slashes, and the key in its sample
  // spelling, so this suits a database in the sample's layout.
  ini.GetSection(kExpectedRateSection)->SetString("Format", ExpectedRateFormatFile(formats));
  ini.Write(true, QmIniFile::kOpenMode);
}
QM_TRAIL("SetExpectedRateFormatFile()", kClassName)

}  // namespace synthetic_registry
