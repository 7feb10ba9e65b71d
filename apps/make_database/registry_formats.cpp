/*
 * Builds the dictionaries that turn stored codes into display labels, and writes them out. Small
 * builders such as Labelled, Continuous and Years each return a named QmFormat; a Write function
 * gathers them in a vector, and WriteDictionary puts them into one file with any extra sections.
 * The names of stored fields come from the registry_layout tables, so a format is spelled as its
 * field is. TableFormats decides whether the expected-rate formats go into the main dictionary or
 * are left for WriteExpectedRateFormats. The Write functions share no changing state, so their
 * order does not matter.
 */
#include "apps/make_database/registry_formats.h"

#include <cstdio>
#include <string>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "apps/make_database/registry_model.h"
#include "apps/make_database/standard_population.h"
#include "library/core/qm_exception.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_ini_file.h"

namespace synthetic_registry {

namespace {

constexpr const char* kClassName = "RegistryFormats";
// The years of a period of the year groupings.
constexpr int32_t kPeriodYears = 5;

// In these tables the code is the value stored in the field. The order of the rows becomes the
// order of the format's lines, as Labelled adds them one by one.
constexpr CodeLabel kSexLabels[] = {{kMale, "Male"}, {kFemale, "Female"}};
constexpr CodeLabel kRaceLabels[] = {{1, "White"}, {2, "Black"}, {3, "Other"}};
constexpr CodeLabel kRecordNumberLabels[] = {{1, "Record 1"}, {2, "Record 2"}, {3, "Record 3"}};
constexpr CodeLabel kRecordCountLabels[] = {{1, "1 record"}, {2, "2 records"}, {3, "3 records"}};
constexpr CodeLabel kSequenceLabels[] = {{0, "One primary only"},
                                         {1, "1st of 2 or more primaries"},
                                         {2, "2nd of 2 or more primaries"},
                                         {3, "3rd of 3 or more primaries"}};
// The same thirteen rows serve the months of birth, diagnosis and last contact; the unknown month,
// 13, still fits the 4 bits of those fields.
constexpr CodeLabel kMonthLabels[] = {{1, "January"},
                                      {2, "February"},
                                      {3, "March"},
                                      {4, "April"},
                                      {5, "May"},
                                      {6, "June"},
                                      {7, "July"},
                                      {8, "August"},
                                      {9, "September"},
                                      {10, "October"},
                                      {11, "November"},
                                      {12, "December"},
                                      {kUnknownMonth, "Unknown"}};
constexpr CodeLabel kVitalStatusLabels[] = {{kAlive, "Alive"}, {kDead, "Dead"}};
// WriteSystemFormats also reads this table to word the merged variable's labels, so a new cause
// code has to go into the statement codes written out there as well.
constexpr CodeLabel kCauseLabels[] = {{kCauseAlive, "Alive"},
                                      {kCauseThisCancer, "Dead of this cancer"},
                                      {kCauseOtherCancer, "Dead of another cancer"},
                                      {kCauseHeartDisease, "Dead of heart disease"},
                                      {kCauseOtherCauses, "Dead of other causes"},
                                      {kCauseUnknown, "Dead, cause unknown"}};
constexpr CodeLabel kBehaviorLabels[] = {{kInSitu, "In situ"}, {kMalignant, "Malignant"}};
constexpr CodeLabel kStageLabels[] = {
    {kStageInSitu, "In situ"}, {1, "Localized"}, {2, "Regional"}, {3, "Distant"}, {kStageUnknown, "Unknown/unstaged"}};
constexpr CodeLabel kReportingSourceLabels[] = {{1, "Hospital inpatient or outpatient"},
                                                {2, "Radiation treatment centre"},
                                                {3, "Laboratory only"},
                                                {4, "Physician's office"},
                                                {5, "Nursing home or hospice"},
                                                {kAutopsyOnly, "Autopsy only"},
                                                {kDeathCertificateOnly, "Death certificate only"}};
// Codes 3, 5 and 6 have no row, so a case that carried one of them would have no label.
constexpr CodeLabel kConfirmationLabels[] = {{1, "Positive histology"},
                                             {2, "Positive cytology"},
                                             {4, "Positive microscopic confirmation, method not specified"},
                                             {7, "Radiography or other imaging"},
                                             {8, "Clinical diagnosis only"},
                                             {9, "Unknown whether microscopically confirmed"}};
constexpr CodeLabel kFollowUpLabels[] = {{0, "Not actively followed"}, {1, "Actively followed"}};
constexpr CodeLabel kYesNoLabels[] = {{0, "No"}, {1, "Yes"}};
constexpr CodeLabel kLimitedUseLabels[] = {{0, "Not in the limited-use database"}, {1, "In the limited-use database"}};
constexpr CodeLabel kLevelLabels[] = {
    {kLevelAllRegistries, "All registries together"}, {kLevelRegistry, "Registry"}, {kLevelCounty, "County"}};
constexpr CodeLabel kMaritalLabels[] = {
    {1, "Single"}, {2, "Married"}, {3, "Separated or divorced"}, {4, "Widowed"}, {9, "Unknown"}};
constexpr CodeLabel kRuralUrbanLabels[] = {{1, "Metropolitan"}, {2, "Nonmetropolitan"}, {9, "Unknown"}};
// The standard's year is stored as the calendar year itself, so its code is 2000 and not the 200
// that Years would make of it.
constexpr CodeLabel kStandardYearLabels[] = {{kStandardPopulationYear, "2000"}};

// Makes one line per row, with the code in decimal as its value. An empty span gives a format that
// has a name but no lines.
QmFormat Labelled(const char* name, std::span<const CodeLabel> labels) {
  QmFormat format;
  format.SetName(name);
  for (const CodeLabel& label : labels) {
    format.AddLine(std::to_string(label.code).c_str(), label.label);
  }
  return format;
}

// A continuous variable: one line over all its values, labelled "* " and the range, whose low end (up to the "-")
// is as wide as a value is shown: the values are shown as they are, without leading zeros.
QmFormat Continuous(const char* name, const char* values) {
  QmFormat format;
  format.SetName(name);
  // For "0-1000000" the label is "* 0-1000000"; its low end is one character wide.
  format.AddLine(values, (std::string("* ") + values).c_str());
  return format;
}

// Year codes labelled with their calendar year, and optionally the unknown code.
QmFormat Years(const char* name, int32_t first, int32_t last, int32_t unknownCode) {
  QmFormat format;
  format.SetName(name);
  // Both ends count: 1992 to 2021 gives 30 lines, from code 192 labelled 1992 to code 221 labelled
  // 2021.
  for (int32_t year = first; year <= last; ++year) {
    format.AddLine(std::to_string(year - kYearBase).c_str(), std::to_string(year).c_str());
  }
  // 0 says that the field has no unknown code, so a stored 0 can't be labelled as unknown here.
  // The year of birth passes 255, well beyond its last year code, 221.
  if (unknownCode != 0) {
    format.AddLine(std::to_string(unknownCode).c_str(), "Unknown");
  }
  return format;
}

// The years of diagnosis one by one, then their groupings.
QmFormat DiagnosisYears() {
  QmFormat format = Years(CaseFieldName(kYearOfDiagnosis), kFirstDiagnosisYear, kLastDiagnosisYear, 0);
  // The groupings follow the 30 single years in the order of DiagnosisYearGroupings, so the first
  // grouping is the 31st line of the format.
  for (const YearGrouping& grouping : DiagnosisYearGroupings()) {
    // The value is a range of stored codes, while the label keeps calendar years: 2012 to 2021
    // becomes "212-221", labelled "2012-2021".
    const std::string codes =
        std::to_string(grouping.first - kYearBase) + "-" + std::to_string(grouping.last - kYearBase);
    const std::string label = std::to_string(grouping.first) + "-" + std::to_string(grouping.last);
    format.AddLine(codes.c_str(), label.c_str());
  }
  return format;
}

std::string AgeLabel(int32_t age) {
  char label[32];
  // Pads to two digits: 5 reads "05 years" and 110 reads "110 years". An int takes at most 11
  // characters, so the text fits the 32 bytes.
  std::snprintf(label, sizeof label, "%02d years", static_cast<int>(age));
  return label;
}

// The ages in the 19 age groups of the 2000 US standard population, and the unknown age.
QmFormat Ages() {
  QmFormat format;
  format.SetName(CaseFieldName(kAgeAtDiagnosis));
  for (const StandardAgeGroup& group : StandardAgeGroups()) {
    // A group of one age is a single value and the others are ranges, both without leading zeros:
    // ages 1 to 4 give "1-4", while the label below pads them to "01-04 years".
    const std::string value = group.low == group.high ? std::to_string(group.low)
                                                      : std::to_string(group.low) + "-" + std::to_string(group.high);
    char label[32];
    // The open top group is recognised by its end at kMaxAge and tested first: 85 to 110 has the
    // value "85-110" but reads "85+ years". If the last group ended at another age, it would be
    // labelled as a closed range.
    if (group.high == kMaxAge) {
      std::snprintf(label, sizeof label, "%02d+ years", static_cast<int>(group.low));
    } else if (group.low == group.high) {
      std::snprintf(label, sizeof label, "%02d years", static_cast<int>(group.low));
    } else {
      std::snprintf(label, sizeof label, "%02d-%02d years", static_cast<int>(group.low), static_cast<int>(group.high));
    }
    format.AddLine(value.c_str(), label);
  }
  format.AddLine(std::to_string(kUnknownAge).c_str(), "Unknown age");
  return format;
}

// The same ages one year at a time.
QmFormat SingleAges() {
  QmFormat format;
  format.SetName(kAgeInSingleYears);
  // There is no open top group here: ages 0 to 110 make 111 lines, and the unknown age adds one
  // more.
  for (int32_t age = 0; age <= kMaxAge; ++age) {
    format.AddLine(std::to_string(age).c_str(), AgeLabel(age).c_str());
  }
  format.AddLine(std::to_string(kUnknownAge).c_str(), "Unknown age");
  return format;
}

// Writes the formats into a new dictionary file, with their data type, editable and case-sensitivity entries, and
// then the other sections given, in one write.
void WriteDictionary(const std::string& path, const std::vector<QmFormat>& formats,
                     const std::vector<QmIniSection>& otherSections) {
  QmIniFile dictionary(path.c_str(), true, true, QmIniFile::kOpenMode);
  // These three sections are shared by the formats, which are handed them in turn. The pointers
  // stay in use while GetSection is called for further sections, so they must remain valid as the
  // dictionary grows.
  QmIniSection* types = dictionary.GetSection("FormatDataType");
  QmIniSection* editable = dictionary.GetSection("FormatEditableByUser");
  QmIniSection* caseSensitive = dictionary.GetSection("FormatCaseSensitivity");
  for (const QmFormat& format : formats) {
    // Two formats with equal headers would ask for the same section, so a field name should occur
    // only once in the vector.
    format.Write(*dictionary.GetSection(format.CreateFormatHeader().c_str()), caseSensitive, editable, types);
  }
  for (const QmIniSection& section : otherSections) {
    dictionary.AddSection(section);
  }
  dictionary.Write(true, QmIniFile::kOpenMode);
}

// Builds a section in memory for WriteDictionary. Lines are added in the order of the list, which
// puts grouping 1 of the merged variable before grouping 2.
QmIniSection Section(const char* name, std::initializer_list<std::pair<const char*, const char*>> lines) {
  QmIniSection section(name);
  for (const auto& [key, value] : lines) {
    section.AddLine(key, value);
  }
  return section;
}

// The expected-rate table's year and rate fields.
std::vector<QmFormat> ExpectedRateFormats() {
  // Only these two fields need formats of their own: the table's age, sex and race fields bear the
  // names of case fields, which have theirs in registry.fmt. The years run from code 190 to 223,
  // and the rate is in millionths, so 1000000 is certain survival.
  return {Years(ExpectedRateFields()[kRateYear].name, kFirstExpectedRateYear, kLastExpectedRateYear, 0),
          Continuous(ExpectedRateFields()[kRateSurvival].name, "0-1000000")};
}

}  // namespace

// The list is built on the first call and not changed afterwards, so the returned span stays valid
// for later use.
std::span<const YearGrouping> DiagnosisYearGroupings() {
  // The whole span and its last ten years (the trend ranges), then the five-year periods.
  static const std::vector<YearGrouping> groupings = [] {
    // Both ends belong to a grouping, so ten years ending in 2021 start at 2021 - 9 = 2012.
    std::vector<YearGrouping> list = {{kFirstDiagnosisYear, kLastDiagnosisYear},
                                      {kLastDiagnosisYear - 9, kLastDiagnosisYear}};
    // Only full periods are listed: 1992-1996, 1997-2001 and so on to 2017-2021, six in all. If
    // the span were not a multiple of five years, the years left at its end would be in no period.
    for (int32_t first = kFirstDiagnosisYear; first + kPeriodYears - 1 <= kLastDiagnosisYear; first += kPeriodYears) {
      list.push_back({first, first + kPeriodYears - 1});
    }
    return list;
  }();
  return groupings;
}

// Tests the same flag as WriteRegistryFormats, so the name returned is that of the file meant to
// hold the year and rate. With rateTableApart set, WriteExpectedRateFormats has to be called for
// that file too.
const char* ExpectedRateFormatFile(const TableFormats& formats) {
  return formats.rateTableApart ? kExpectedRateFormatFile : kFormatFile;
}

// A format bears its field's name, so one entry serves that field in several tables: the format
// for sex also covers the population, summary and expected-rate files. Only names the case file
// lacks, such as the geographic level, are taken from other tables. A new coded field in the
// layout needs an entry here unless its name is already present.
void WriteRegistryFormats(const std::string& path, const TableFormats& layout) try {
  const char* month[] = {CaseFieldName(kMonthOfBirth), CaseFieldName(kMonthOfDiagnosis),
                         CaseFieldName(kMonthOfLastContact)};
  // Years of birth run from code 80 (1880) to 221 (2021), with 255 for unknown; the year of last
  // contact gets no unknown line.
  std::vector<QmFormat> formats = {
      Continuous(CaseFieldName(kPatientId), "1-2147483647"),
      Labelled(CaseFieldName(kRecordNumber), kRecordNumberLabels),
      Labelled(CaseFieldName(kNumberOfRecords), kRecordCountLabels),
      Labelled(CaseFieldName(kSequenceNumber), kSequenceLabels),
      Labelled(CaseFieldName(kSex), kSexLabels),
      Labelled(CaseFieldName(kRace), kRaceLabels),
      // The registries and counties the cases carry; the population file's totals also carry code 0 (all registries,
      // all counties of a registry), which a new session by either variable takes no grouping of.
      Labelled(CaseFieldName(kRegistry), RegistryLabels()),
      Labelled(CaseFieldName(kCounty), CountyLabels()),
      Ages(),
      Labelled(month[0], kMonthLabels),
      Years(CaseFieldName(kYearOfBirth), kFirstBirthYear, kLastDiagnosisYear, kUnknownBirthYear),
      Labelled(month[1], kMonthLabels),
      DiagnosisYears(),
      Labelled(month[2], kMonthLabels),
      Years(CaseFieldName(kYearOfLastContact), kFirstDiagnosisYear, kLastContactYear, 0),
      Labelled(CaseFieldName(kVitalStatus), kVitalStatusLabels),
      Labelled(CaseFieldName(kCauseOfDeath), kCauseLabels),
      Labelled(CaseFieldName(kPrimarySite), SiteLabels()),
      Labelled(CaseFieldName(kHistology), HistologyLabels()),
      Labelled(CaseFieldName(kBehavior), kBehaviorLabels),
      Labelled(CaseFieldName(kStage), kStageLabels),
      Labelled(CaseFieldName(kReportingSource), kReportingSourceLabels),
      Labelled(CaseFieldName(kDiagnosticConfirmation), kConfirmationLabels),
      Labelled(CaseFieldName(kActiveFollowUp), kFollowUpLabels),
      Labelled(CaseFieldName(kFirstMalignantPrimary), kYesNoLabels),
      Labelled(CaseFieldName(kLimitedUseCase), kLimitedUseLabels),
      Labelled(PopulationFields()[kPopulationLevel].name, kLevelLabels),
      Labelled(StandardPopulationFields()[kStandardYear].name, kStandardYearLabels),
  };
  // The population, summary and standard population tables all name this field "Count", so one
  // format stands for all three, and leaving it out affects them together.
  if (layout.count) {
    formats.push_back(Continuous(PopulationFields()[kPopulationCount].name, "0-2147483647"));
  }
  // Appended last, so the formats before them keep the same order in either layout.
  if (!layout.rateTableApart) {
    const std::vector<QmFormat> rates = ExpectedRateFormats();
    formats.insert(formats.end(), rates.begin(), rates.end());
  }
  WriteDictionary(path, formats, {});
}
// The function's body is a function try block, which the language requires to be followed by a
// handler. QM_TRAIL takes that place, so it must come straight after the closing brace.
QM_TRAIL("WriteRegistryFormats()", kClassName)

void WriteExpectedRateFormats(const std::string& path) try { WriteDictionary(path, ExpectedRateFormats(), {}); }
QM_TRAIL("WriteExpectedRateFormats()", kClassName)

void WritePatientFormats(const std::string& path) try {
  // The patient ID has a format in registry.fmt as well; the range is the same in both and should
  // be changed in both.
  WriteDictionary(path,
                  {Continuous(PatientFields()[kPatientPatientId].name, "1-2147483647"),
                   Labelled(PatientFields()[kPatientMaritalStatus].name, kMaritalLabels),
                   Labelled(PatientFields()[kPatientRuralUrban].name, kRuralUrbanLabels)},
                  {});
}
QM_TRAIL("WritePatientFormats()", kClassName)

void WriteSystemFormats(const std::string& path, bool categories) try {
  // The merged variable: each label holds the group's name and, after "~", its statement as the statement editor
  // writes it (category, variable and value labels); its stored statements name the field and the codes.
  const std::string cause = CaseFieldName(kCauseOfDeath);
  // The statements use stored codes: 1 is death of this cancer, and 0,2-4 covers alive, another
  // cancer, heart disease and other causes. Code 9, cause unknown, is in neither, so those records
  // fall in no group of the merged variable.
  const std::string death = "{main." + cause + "}=1";
  const std::string other = "{main." + cause + "}=0,2-4";
  // Categories count from 1 and the array from 0: the cause of death has category 5, so index 4
  // gives "Follow-up" and the prefix "Follow-up.". Without categories the prefix is empty.
  const std::string category =
      categories ? std::string(CaseCategories()[CaseFields()[kCauseOfDeath].category - 1]) + "." : std::string();
  const std::string variable = "{" + category + cause + "} = ";
  std::string deathLabel;
  std::string otherLabels;
  // Splits the labels as the two statements split the codes, leaving out the unknown cause. At the
  // end otherLabels holds 'Alive','Dead of another cancer','Dead of heart disease','Dead of other
  // causes'.
  for (const CodeLabel& label : kCauseLabels) {
    // The label goes between the quotes as it is, with no escaping; none of the cause labels holds
    // an apostrophe.
    const std::string quoted = std::string("'") + label.label + "'";
    if (label.code == kCauseThisCancer) {
      deathLabel = quoted;
    } else if (label.code != kCauseUnknown) {
      otherLabels += (otherLabels.empty() ? "" : ",") + quoted;
    }
  }
  QmFormat merged;
  merged.SetName(kCancerSpecificDeath);
  // The values 1 and 2 must match the keys of the MergedVar section below, which hold the
  // statement of each group.
  merged.AddLine("1", ("Dead of this cancer~" + variable + deathLabel).c_str());
  merged.AddLine("2", ("Alive or dead of another cause~" + variable + otherLabels).c_str());

  const std::string mergedSection = std::string("MergedVar=") + kCancerSpecificDeath;
  const std::string links = cause + "~";
  // The lists hold plain pointers, so death, other, mergedSection and links are named strings that
  // outlive the call. The single ages are no stored field; the line in Field Links ties them to
  // the age at diagnosis.
  WriteDictionary(
      path, {merged, SingleAges()},
      {Section(mergedSection.c_str(), {{"1", death.c_str()}, {"2", other.c_str()}}),
       Section("Field Links",
               {{kCancerSpecificDeath, links.c_str()}, {kAgeInSingleYears, CaseFieldName(kAgeAtDiagnosis)}}),
       Section("Survival Cause of Death", {{kCancerSpecificDeath, "true"}}),
       Section(
           "Variable Descriptions",
           {{kCancerSpecificDeath, "Death from the cancer of the record against survival or death of another cause"},
            {kAgeInSingleYears, "Age at diagnosis in single years"}})});
}
QM_TRAIL("WriteSystemFormats()", kClassName)

}  // namespace synthetic_registry
