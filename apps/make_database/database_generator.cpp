/*
 * Checks the options and the output folders, then makes synthetic patients one at a time and
 * writes their records, the tables and the text files that describe them. Cases come first because
 * each one is also tallied in memory: the population table is raised to these tallies, and the
 * summary set is written from them. The expected rates and the standard populations do not use the
 * tallies. Progress is asked between steps and inside the case and population loops, and a refusal
 * unwinds the whole run by exception. A second entry point lays out anew just the format
 * dictionaries of a finished database.
 */
#include "apps/make_database/database_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "apps/make_database/data_file_writer.h"
#include "apps/make_database/database_ini_writer.h"
#include "apps/make_database/person_generator.h"
#include "apps/make_database/population_table.h"
#include "apps/make_database/registry_formats.h"
#include "apps/make_database/registry_layout.h"
#include "apps/make_database/registry_model.h"
#include "apps/make_database/standard_population.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_flag_type.h"
#include "library/formats/qm_global_format_lib.h"

namespace synthetic_registry {

namespace {

constexpr const char* kClassName = "RegistryDatabase";
// Later primaries add about 6 % to the first ones.
constexpr double kRecordsPerPatient = 1.06;
constexpr int32_t kProgressSteps = 100;
constexpr double kMillionths = 1e6;

// Both entry points call this before they create or remove anything, so a forgotten start leaves
// the disk as it was.
void CheckLibraryStarted() {
  if (QmGetGlobalFormatLib() == nullptr || QmGetFlagTypeRegistry() == nullptr) {
    QmException::Throw("The library is not started (QmInitializeLibrary)", kClassName);
  }
}

// The folder must be new or empty: nothing the user keeps there is ever overwritten.
void PrepareFolder(const std::string& folder) {
  std::error_code error;
  const std::filesystem::path path(folder);
  if (folder.empty()) {
    QmException::Throw("No output folder was given", kClassName);
  }
  if (std::filesystem::exists(path, error)) {
    if (!std::filesystem::is_directory(path, error)) {
      QmFileException::ThrowFormatted("\"%s\" is not a folder", kClassName, folder.c_str(), folder.c_str());
    }
    // is_empty() returns false on failure, so a folder that cannot be listed is refused like one
    // that holds files.
    if (!std::filesystem::is_empty(path, error) || error) {
      QmFileException::ThrowFormatted(
          "The folder \"%s\" is not empty: a database is written only into an empty or new folder", kClassName,
          folder.c_str(), folder.c_str());
    }
  } else if (!std::filesystem::create_directories(path, error)) {
    QmFileException::ThrowFormatted("Cannot make the folder \"%s\": %s", kClassName, folder.c_str(), folder.c_str(),
                                    error.message().c_str());
  }
}

// The subfolder is a relative path of plain folder names, so that every file stays below its location's folder.
void CheckSubfolder(const std::string& subfolder) {
  // For example "data/v1" passes, while "/data", "data/" and "../data" are refused. A back-slash
  // is refused because it separates folders on some platforms and is part of a name on others.
  const std::filesystem::path path(subfolder);
  bool plain = path.is_relative() && subfolder.find('\\') == std::string::npos && !subfolder.ends_with('/');
  for (const std::filesystem::path& part : path) {
    plain = plain && !part.empty() && part != "." && part != "..";
  }
  if (!subfolder.empty() && !plain) {
    QmException::ThrowFormatted(
        "The subfolder \"%s\" is not a relative path of folder names below the location's folder", kClassName,
        subfolder.c_str());
  }
}

// Tallies are kept in 64 bits but a record takes 32-bit values. A total above 2147483647 throws
// here instead of wrapping to a wrong number in the file.
int32_t CheckedCount(int64_t count) {
  if (count > std::numeric_limits<int32_t>::max()) {
    QmException::ThrowFormatted("A count of %lld does not fit its field", kClassName, static_cast<long long>(count));
  }
  return static_cast<int32_t>(count);
}

// Case counts by year, age (0 to 110, then the unknown age), sex, race and registry: the summary set.
class SummaryCounts {
 public:
  // Ages 0 to 110 take slots 0 to 110 and the unknown age takes slot 111, which makes 112 slots.
  static constexpr int32_t kAgeSlots = kMaxAge + 2;

  SummaryCounts() : counts_(static_cast<size_t>(kDiagnosisYears) * kAgeSlots * 2 * kRaces * kRegistries) {}

  // Sex, race and registry count from 1, the year index and the age slot from 0. The registry
  // varies fastest: with four registries, year index 0, slot 0, sex 2, race 1 and registry 3 give
  // kRaces * 4 + 2. The factors must match the size of counts_, and no argument is checked for
  // range.
  static int32_t Index(int32_t yearIndex, int32_t ageSlot, int32_t sex, int32_t race, int32_t registry) noexcept {
    return (((yearIndex * kAgeSlots + ageSlot) * 2 + sex - 1) * kRaces + race - 1) * kRegistries + registry - 1;
  }
  static int32_t AgeSlot(int32_t age) noexcept { return age == kUnknownAge ? kMaxAge + 1 : age; }
  static int32_t AgeOfSlot(int32_t slot) noexcept { return slot == kMaxAge + 1 ? kUnknownAge : slot; }
  int64_t& operator[](int32_t index) noexcept { return counts_[index]; }

 private:
  std::vector<int64_t> counts_;
};

class RegistryDatabaseWriter {
 public:
  // The members are initialised in the order of their declaration, and FilesFolder reads options_,
  // so options_ has to stay ahead of files_ and rateFiles_. The population table gets the expected
  // number of patients, not of records: 1060000 cases give about 1000000.
  RegistryDatabaseWriter(const RegistryDatabaseOptions& options, QmProgressInterface& progress)
      : options_(options),
        progress_(progress),
        files_(FilesFolder(options.folder)),
        rateFiles_(options.layout.rateLocation.empty() ? files_ : FilesFolder(options.layout.rateLocation)),
        populations_(options.cases / kRecordsPerPatient),
        caseCounts_(PopulationTable::kCells) {}

  RegistryDatabaseCounts Write() {
    Step("Writing the format dictionaries");
    // Without a separate rate location both names are the same folder, and creating it a second
    // time does nothing. The locations themselves exist by now; this adds the subfolder.
    for (const std::string& folder : {files_, rateFiles_}) {
      std::filesystem::create_directories(folder);
    }
    // A rate location of its own brings a dictionary of its own, written into that location's
    // folder and not beside the registry's.
    const TableFormats formats = {.rateTableApart = !options_.layout.rateLocation.empty()};
    WriteRegistryFormats(Path(kFormatFile), formats);
    if (formats.rateTableApart) {
      WriteExpectedRateFormats(rateFiles_ + "/" + kExpectedRateFormatFile);
    }
    WritePatientFormats(Path(kPatientFormatFile));
    WriteSystemFormats(Path(kSystemFormatFile), options_.layout.categories);
    Step("Writing the cases");
    WriteCases();
    Step("Writing the populations");
    WritePopulations();
    Step("Writing the summary set");
    WriteSummary();
    Step("Writing the expected rates");
    WriteExpectedRates();
    Step("Writing the standard populations");
    WriteStandardPopulation(kStandardPopulationName, "2000 US standard population by single year of age",
                            StandardTable::kCensus);
    WriteStandardPopulation(kStandardMillionName, "2000 US standard million by single year of age",
                            StandardTable::kMillion);
    Step("Writing database.ini");
    WriteDatabaseIni(options_.folder, options_.seed, options_.layout);
    return counts_;
  }

 private:
  // The folder of a location's data and format files.
  std::string FilesFolder(const std::string& location) const {
    return options_.layout.subfolder.empty() ? location : location + "/" + options_.layout.subfolder;
  }
  std::string Path(const char* name) const { return files_ + "/" + name; }

  // The categories of a data file, none when the layout leaves them out.
  std::span<const char* const> Categories(std::span<const char* const> names) const {
    // DataFileWriter reads an empty span as a file without categories and then gives no field one.
    return options_.layout.categories ? names : std::span<const char* const>();
  }

  void Step(const char* message) {
    progress_.SetMessage(message);
    Continue();
  }

  void Continue() {
    if (!progress_.ShouldContinue()) {
      // Thrown through the open writers, which are destroyed without Finish. Files written so far
      // stay, so PrepareFolder refuses the same folder for the next run until it is emptied.
      throw QmOperationCanceled("Operation Canceled", kClassName);
    }
  }

  void WriteCases() {
    // The elements are built in order: the first creates the descriptor that the second opens, so
    // both files share one header. Six arguments choose the constructor that makes a descriptor,
    // five the one that reuses it.
    DataFileWriter caseFiles[kCaseFiles] = {{files_, kCaseFileNames[0], "Synthetic registry cases", CaseFields(),
                                             Categories(CaseCategories()), options_.csv},
                                            {files_, kCaseFileNames[1], kCaseHeader, CaseFields(), options_.csv}};
    DataFileWriter patients(files_, kPatientName, "Synthetic registry patients", PatientFields(),
                            Categories(PatientCategories()), options_.csv);
    PersonGenerator generator(populations_, options_.seed);
    Person person;
    std::array<int32_t, kCaseFieldCount> record{};
    std::array<int32_t, kPatientFieldCount> patient{};
    const int32_t step = std::max(1, options_.cases / kProgressSteps);
    int32_t written = 0;
    int32_t nextReport = step;
    while (written < options_.cases) {
      generator.Next(person, options_.cases - written);
      // With four registries in two files, registries 1 and 2 go to the first and 3 and 4 to the
      // second.
      const int32_t file = person.Registry() <= kRegistries / kCaseFiles ? 0 : 1;
      for (int32_t i = 0; i < person.tumourCount; ++i) {
        person.CaseRecord(i, record);
        caseFiles[file].Append(record);
        Count(record);
      }
      person.PatientRecord(patient);
      patients.Append(patient);
      ++counts_.patients;
      counts_.caseRecords[file] += person.tumourCount;
      written += person.tumourCount;
      if (written >= nextReport) {
        // The product needs 64 bits: from 21474837 records on, written * 100 no longer fits 32.
        progress_.SetPercentComplete(static_cast<int16_t>(int64_t{written} * 100 / options_.cases));
        Continue();
        // Counted from written, not from the old mark, as one person can pass it by several
        // records: with 1000 cases and step 10, a report at 12 sets the next mark to 22.
        nextReport = written + step;
      }
    }
    for (DataFileWriter& caseFile : caseFiles) {
      caseFile.Finish();
    }
    patients.Finish();
  }

  // Counts a case into its population cell (known ages only) and its summary cell.
  void Count(const std::array<int32_t, kCaseFieldCount>& record) {
    // The record holds the year less kYearBase; adding the base and taking off the first diagnosis
    // year gives an index from 0, for example 3 for 1995.
    const int32_t yearIndex = record[kYearOfDiagnosis] + kYearBase - kFirstDiagnosisYear;
    const int32_t age = record[kAgeAtDiagnosis];
    if (age != kUnknownAge) {
      // The population has one open top age, so a case aged 97 counts in the cell of age 85. A
      // case of unknown age has no population cell and appears in the summary alone.
      ++caseCounts_[PopulationTable::Index(
          {yearIndex, std::min(age, kTopPopulationAge), record[kSex], record[kRace], record[kCounty]})];
    }
    summary_[SummaryCounts::Index(yearIndex, SummaryCounts::AgeSlot(age), record[kSex], record[kRace],
                                  record[kRegistry])] += 1;
  }

  // The records of all registries together, of each registry and of each county; no cell holds fewer people than
  // cases.
  void WritePopulations() {
    // Raising comes after all cases are made, because the generator works from this table, and
    // before the sums below, so that registry and overall totals include the raised county cells.
    for (int32_t index = 0; index < PopulationTable::kCells; ++index) {
      populations_.RaiseTo(index, CheckedCount(caseCounts_[index]));
    }
    DataFileWriter file(files_, kPopulationName, "Synthetic registry populations by year, age, sex, race and geography",
                        PopulationFields(), Categories(TableCategories()), options_.csv);
    std::array<int32_t, kPopulationFieldCount> record{};
    for (const int32_t level : {kLevelAllRegistries, kLevelRegistry, kLevelCounty}) {
      const int32_t areas = level == kLevelAllRegistries ? 1 : level == kLevelRegistry ? kRegistries : kCounties;
      for (int32_t yearIndex = 0; yearIndex < kDiagnosisYears; ++yearIndex) {
        for (int32_t age = 0; age < PopulationTable::kAges; ++age) {
          for (int32_t sex = kMale; sex <= kFemale; ++sex) {
            for (int32_t race = 1; race <= kRaces; ++race) {
              for (int32_t area = 1; area <= areas; ++area) {
                int64_t people = 0;
                // The table holds county cells, so each coarser area is summed anew: registry 2
                // adds the counties for which RegistryOfCounty gives 2, and at county level a
                // single county matches.
                for (int32_t county = 1; county <= kCounties; ++county) {
                  const bool inArea = level == kLevelAllRegistries ||
                                      (level == kLevelRegistry ? RegistryOfCounty(county) == area : county == area);
                  people += inArea ? populations_.At(PopulationTable::Index({yearIndex, age, sex, race, county})) : 0;
                }
                record[kPopulationYear] = kFirstDiagnosisYear + yearIndex - kYearBase;
                record[kPopulationAge] = age;
                record[kPopulationSex] = sex;
                record[kPopulationRace] = race;
                // Registry and county are 0 where the level does not tell them apart. A reader
                // must pick one level, since the three repeat the same people.
                record[kPopulationRegistry] = level == kLevelAllRegistries ? 0
                                              : level == kLevelRegistry    ? area
                                                                           : RegistryOfCounty(area);
                record[kPopulationCounty] = level == kLevelCounty ? area : 0;
                record[kPopulationLevel] = level;
                record[kPopulationCount] = CheckedCount(people);
                record[kPopulationLimitedUse] = kInLimitedUse;
                file.Append(record);
                ++counts_.populationRecords;
              }
            }
          }
        }
      }
      Continue();
    }
    file.Finish();
  }

  void WriteSummary() {
    DataFileWriter file(files_, kSummaryName, "Synthetic registry case counts by year, age, sex, race and registry",
                        SummaryFields(), Categories(TableCategories()), options_.csv);
    std::array<int32_t, kSummaryFieldCount> record{};
    for (int32_t yearIndex = 0; yearIndex < kDiagnosisYears; ++yearIndex) {
      for (int32_t slot = 0; slot < SummaryCounts::kAgeSlots; ++slot) {
        for (int32_t sex = kMale; sex <= kFemale; ++sex) {
          for (int32_t race = 1; race <= kRaces; ++race) {
            for (int32_t registry = 1; registry <= kRegistries; ++registry) {
              const int64_t cases = summary_[SummaryCounts::Index(yearIndex, slot, sex, race, registry)];
              // Empty cells get no record, so a combination missing from the file means no cases.
              if (cases == 0) {
                continue;
              }
              record[kSummaryYear] = kFirstDiagnosisYear + yearIndex - kYearBase;
              record[kSummaryAge] = SummaryCounts::AgeOfSlot(slot);
              record[kSummarySex] = sex;
              record[kSummaryRace] = race;
              record[kSummaryRegistry] = registry;
              record[kSummaryCount] = CheckedCount(cases);
              file.Append(record);
              ++counts_.summaryRecords;
            }
          }
        }
      }
    }
    file.Finish();
  }

  void WriteExpectedRates() {
    DataFileWriter file(rateFiles_, kExpectedRateName,
                        "Synthetic one-year expected survival by year, age, sex and race", ExpectedRateFields(),
                        Categories(TableCategories()), options_.csv);
    std::array<int32_t, kExpectedRateFieldCount> record{};
    for (int32_t year = kFirstExpectedRateYear; year <= kLastExpectedRateYear; ++year) {
      for (int32_t age = 0; age <= kMaxAge; ++age) {
        for (int32_t sex = kMale; sex <= kFemale; ++sex) {
          for (int32_t race = 1; race <= kRaces; ++race) {
            record[kRateYear] = year - kYearBase;
            record[kRateAge] = age;
            record[kRateSex] = sex;
            record[kRateRace] = race;
            // Survival is kept as whole millionths: 0.9876543 becomes 987654. The clamp bounds the
            // rounded value to 0 to 1000000 before the cast.
            record[kRateSurvival] = static_cast<int32_t>(
                std::clamp(std::round(OneYearSurvival(age, sex, race, year) * kMillionths), 0.0, kMillionths));
            file.Append(record);
          }
        }
      }
    }
    file.Finish();
  }

  void WriteStandardPopulation(const char* name, const char* title, StandardTable table) {
    DataFileWriter file(files_, name, title, StandardPopulationFields(), Categories(TableCategories()), options_.csv);
    const std::array<int64_t, kMaxAge + 1> byAge = StandardPopulationByAge(table);
    std::array<int32_t, kStandardFieldCount> record{};
    for (int32_t age = 0; age <= kMaxAge; ++age) {
      // The year goes in as it is, without taking off kYearBase; database.ini gives the same
      // constant as StdMilDefaultVal.
      record[kStandardYear] = kStandardPopulationYear;
      record[kStandardAge] = age;
      record[kStandardCount] = CheckedCount(byAge[age]);
      file.Append(record);
    }
    file.Finish();
  }

  const RegistryDatabaseOptions& options_;
  QmProgressInterface& progress_;
  const std::string files_;
  const std::string rateFiles_;
  PopulationTable populations_;
  // Cases per population cell, held apart from populations_ until the last case is written.
  std::vector<int64_t> caseCounts_;
  SummaryCounts summary_;
  RegistryDatabaseCounts counts_;
};

}  // namespace

RegistryDatabaseCounts WriteRegistryDatabase(const RegistryDatabaseOptions& options,
                                             QmProgressInterface& progress) try {
  CheckLibraryStarted();
  if (options.cases < 1) {
    QmException::ThrowFormatted("The number of cases must be at least 1, not %d", kClassName, options.cases);
  }
  // The subfolder and the omitted keys are checked before the first folder is made, so a wrong one
  // leaves nothing behind.
  CheckSubfolder(options.layout.subfolder);
  CheckOmittedKeys(options.layout);
  PrepareFolder(options.folder);
  if (!options.layout.rateLocation.empty()) {
    PrepareFolder(options.layout.rateLocation);
    std::error_code error;
    // equivalent() compares the folders themselves, so "out" and "./out" count as one. It needs
    // both to exist, which is why it follows both PrepareFolder calls.
    if (std::filesystem::equivalent(options.folder, options.layout.rateLocation, error)) {
      QmFileException::ThrowFormatted("The expected-rate table's location \"%s\" is the database's own folder",
                                      kClassName, options.folder.c_str(), options.layout.rateLocation.c_str());
    }
  }
  return RegistryDatabaseWriter(options, progress).Write();
}
QM_TRAIL_STD("WriteRegistryDatabase()", kClassName)

void LayOutTableFormats(const std::string& folder, const TableFormats& formats) try {
  CheckLibraryStarted();
  const std::string registry = folder + "/" + kFormatFile;
  const std::string rates = folder + "/" + kExpectedRateFormatFile;
  // Both dictionaries go first, so that no separate one for the rates stays behind when formats
  // does not ask for it. A file that is already missing is no error for remove().
  for (const std::string& dictionary : {registry, rates}) {
    std::error_code error;
    std::filesystem::remove(dictionary, error);
    if (error) {
      QmFileException::ThrowFormatted("Cannot remove \"%s\": %s", kClassName, dictionary.c_str(), dictionary.c_str(),
                                      error.message().c_str());
    }
  }
  WriteRegistryFormats(registry, formats);
  if (formats.rateTableApart) {
    WriteExpectedRateFormats(rates);
  }
  // Comes last, so database.ini is pointed at a dictionary only after it has been written.
  SetExpectedRateFormatFile(folder, formats);
}
QM_TRAIL_STD("LayOutTableFormats()", kClassName)

}  // namespace synthetic_registry
