// The synthetic registry database as its readers see it: every file opens through the library, every value has a
// label, the keys of database.ini name the fields they stand for, the cases keep the person rules, the populations
// hold every case, and the standard populations keep the published totals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "library/formats/qm_format.h"
#include "library/formats/qm_format_dict.h"
#include "library/formats/qm_format_line.h"
#include "library/formats/qm_format_range.h"
#include "tests/apps/make_database/generated_database.h"

namespace {

using registry_test::DataTable;
using registry_test::GeneratedDatabase;
using registry_test::kDataFiles;
using registry_test::Tokens;

const DataTable& CaseTable() {
  return GeneratedDatabase::Get().Table("Database 1", "Case1");
}
const DataTable& PopulationTable() {
  return GeneratedDatabase::Get().Table("Database 1", "Pop1");
}

// The columns of the case files.
struct CaseColumns {
  size_t id, order, count, sequence, sex, race, registry, county, age, birthMonth, birthYear, month, year, contactMonth,
      contactYear, vital, cause, site, behavior, stage, source, firstMalignant;

  CaseColumns() {
    const DataTable& t = CaseTable();
    id = t.Column("Patient ID");
    order = t.Column("Record Number");
    count = t.Column("Number of Records");
    sequence = t.Column("Sequence Number");
    sex = t.Column("Sex");
    race = t.Column("Race");
    registry = t.Column("Registry");
    county = t.Column("County");
    age = t.Column("Age at Diagnosis");
    birthMonth = t.Column("Month of Birth");
    birthYear = t.Column("Year of Birth");
    month = t.Column("Month of Diagnosis");
    year = t.Column("Year of Diagnosis");
    contactMonth = t.Column("Month of Last Contact");
    contactYear = t.Column("Year of Last Contact");
    vital = t.Column("Vital Status");
    cause = t.Column("Cause of Death");
    site = t.Column("Primary Site");
    behavior = t.Column("Behavior");
    stage = t.Column("Stage");
    source = t.Column("Reporting Source");
    firstMalignant = t.Column("First Malignant Primary");
  }
};

// The values a format line's value text holds, as 16-bit integers.
std::vector<int32_t> ValuesOf(const std::string& valueText) {
  const QmFormatLine line(valueText.c_str(), "", 'S');
  std::vector<int32_t> values;
  for (int32_t r = 0; r < line.GetNumRanges(); ++r) {
    const QmFormatRange& range = line.GetRange(r);
    int16_t low = 0;
    int16_t high = 0;
    range.GetLow(&low, 'S');
    range.GetHigh(&high, 'S');
    for (int32_t v = low; v <= high; ++v) {
      values.push_back(v);
    }
  }
  return values;
}

// Every file opens with a label for every value but the population file's totals' code 0 of Registry and County,
// which no case carries and no grouping of a new session by either takes; the link field of the case files and of
// the linked patient file has an index (and its index file: the data file's name with the field number as a
// three-digit extension), no other field has.
TEST(RegistryDatabaseTest, EveryFileOpensWithALabelForEveryValueAndAnIndexOnlyOnTheLinkField) {
  const GeneratedDatabase& database = GeneratedDatabase::Get();
  const std::string linkField = database.Ini("Database 1", "LinkFields1");
  ASSERT_EQ(database.Ini("Database 1", "LinkDBID1"), "2");
  int32_t indexes = 0;
  for (const auto& key : kDataFiles) {
    SCOPED_TRACE(std::string(key.section) + " " + key.file);
    const DataTable& table = database.Table(key.section, key.file);
    EXPECT_FALSE(table.rows.empty());
    QmFormatDict dictionary(table.dictionary.c_str(), true, 'I');
    const bool linked = std::string(key.file).starts_with("Case");
    for (size_t f = 0; f < table.fields.size(); ++f) {
      SCOPED_TRACE(table.fields[f]);
      const bool indexed = linked && table.fields[f] == linkField;
      indexes += indexed ? 1 : 0;
      EXPECT_EQ(table.indexCounts[f], indexed ? 1 : 0);
      char extension[8];
      std::snprintf(extension, sizeof extension, ".%03d", static_cast<int>(f));
      EXPECT_EQ(std::filesystem::exists(table.path.substr(0, table.path.size() - 4) + extension), indexed);
      EXPECT_EQ(table.formats[f], table.fields[f]);
      const std::shared_ptr<QmFormat> format = dictionary.GetFormat(table.fields[f].c_str());
      ASSERT_NE(format, nullptr);
      std::set<int32_t> values;
      for (const auto& row : table.rows) {
        values.insert(row[f]);
      }
      const bool geographicTotals =
          std::string(key.file) == "Pop1" && (table.fields[f] == "Registry" || table.fields[f] == "County");
      for (const int32_t value : values) {
        EXPECT_EQ(format->GetIndexFromValue(&value, false, true) == -1, geographicTotals && value == 0) << value;
      }
      // A continuous variable's label begins with "* ", a coded one's does not.
      const bool continuous = std::string(format->GetLine(0).GetLabel()).starts_with("* ");
      EXPECT_EQ(continuous, format->GetNumLines() == 1 && values.size() > 3);
    }
  }
  EXPECT_EQ(indexes, 3) << "the two case files and the patient file";
}

TEST(RegistryDatabaseTest, CsvCopiesHoldTheSameRecords) {
  const GeneratedDatabase& database = GeneratedDatabase::Get();
  for (const auto& key : kDataFiles) {
    SCOPED_TRACE(std::string(key.section) + " " + key.file);
    const DataTable& table = database.Table(key.section, key.file);
    std::string csvName = database.Ini(key.section, key.file);
    csvName.replace(csvName.size() - 4, 4, ".csv");
    const std::vector<std::string> csv = registry_test::ReadLines(database.Path(csvName));
    ASSERT_EQ(csv.size(), table.rows.size() + 1);
    std::string names;
    for (const std::string& name : table.fields) {
      names += (names.empty() ? "" : ",") + name;
    }
    EXPECT_EQ(csv[0], names);
    for (size_t r = 0; r < table.rows.size(); ++r) {
      std::string line;
      for (const int32_t value : table.rows[r]) {
        line += (line.empty() ? "" : ",") + std::to_string(value);
      }
      ASSERT_EQ(csv[r + 1], line) << "record " << r + 1;
    }
  }
}

TEST(RegistryDatabaseTest, DatabaseIniKeysNameTheFieldsTheyStandFor) {
  const GeneratedDatabase& database = GeneratedDatabase::Get();
  const DataTable& cases = CaseTable();
  const auto isCaseField = [&](const std::string& name) {
    return std::find(cases.fields.begin(), cases.fields.end(), name) != cases.fields.end();
  };
  for (const char* key : {"Yearvar",
                          "Agevar",
                          "PersonIDVars",
                          "NumberRecordsVar",
                          "RecordOrderVar",
                          "IndivAgeVar",
                          "IndivAgeCalcMonthvar",
                          "IndivAgeCalcYearvar",
                          "BirthDateMonthvar",
                          "BirthDateYearvar",
                          "BeginDateMonthvar1",
                          "BeginDateYearvar1",
                          "EndDateMonthvar1",
                          "EndDateYearvar1",
                          "ExposureDateMonthvar1",
                          "ExposureDateYearvar1",
                          "EventDateMonthVar1",
                          "EventDateYearVar1",
                          "CODVar1",
                          "MPSIRYearFUP",
                          "Countyvars",
                          "StateRegvars",
                          "LinkFields1"}) {
    EXPECT_TRUE(isCaseField(database.Ini("Database 1", key))) << key;
  }
  // The session kinds that are not offered a database by default are offered the incidence database.
  EXPECT_EQ(database.Ini("Database 1", "Prevalence"), "true");
  EXPECT_EQ(database.Ini("Database 1", "MPSIR"), "true");
  // Statements: a field and its values; the vital status with one integer alive code and the dead codes.
  const std::map<std::string, size_t> statements = {
      {"Behavar", 2},      {"AgeSelectVar", 2}, {"SexSelectVar", 2},  {"PublicSelectVar", 2}, {"MicroConfvar", 2},
      {"ActFollowvar", 2}, {"RptSrcvar", 2},    {"FirstMaligVar", 2}, {"Seqnumvar", 3},       {"EndDateVitStat1", 3}};
  for (const auto& [key, tokens] : statements) {
    const std::vector<std::string> parts = Tokens(database.Ini("Database 1", key.c_str()));
    ASSERT_EQ(parts.size(), tokens) << key;
    EXPECT_TRUE(isCaseField(parts[0])) << key;
  }
  EXPECT_EQ(Tokens(database.Ini("Database 1", "EndDateVitStat1"))[1], "1");
  for (const std::string& name : Tokens(database.Ini("Database 1", "PopVars"))) {
    EXPECT_TRUE(isCaseField(name)) << name;
    PopulationTable().Column(name);
  }
  for (const std::string& name : Tokens(database.Ini("Database 1", "Sum1vars"))) {
    database.Table("Database 1", "Sum1_1").Column(name);
  }
  const std::string count = database.Ini("Database 1", "Countvar");
  PopulationTable().Column(count);
  PopulationTable().Column(database.Ini("Database 1", "Geogvar"));
  database.Table("Database 1", "Sum1_1").Column(count);
  database.Table("StdMilID.1", "Sum1_1").Column(count);
  // The standard population by number and the one named after the age variable; the linked database and the
  // expected-rate table by their IDs.
  EXPECT_FALSE(database.Ini(("StdMilID." + database.Ini("Database 1", "StdmilID")).c_str(), "Sum1_1").empty());
  EXPECT_FALSE(database.Ini(("StdMil." + database.Ini("Database 1", "Agevar")).c_str(), "Sum1_1").empty());
  EXPECT_EQ(database.Ini("Database 2", "ID"), database.Ini("Database 1", "LinkDBID1"));
  EXPECT_EQ(database.Ini("ExpectedRateTable 1", "ID"), database.Ini("Database 1", "ExpRateTableID"));
  database.Table("Database 2", "Case1").Column(database.Ini("Database 1", "LinkFields1"));
  // The unknown cause of death and the system-supplied cause-of-death variable: its first grouping selects the
  // deaths from the cancer.
  EXPECT_EQ(database.Ini("Database 1", "UnknownCODSelect"), "{main.Cause of Death}=9");
  const std::string system = database.Path(database.Ini("Database 1", "StdFormat"));
  EXPECT_EQ(registry_test::IniValue(system, "Survival Cause of Death", "Cancer-Specific Death"), "true");
  EXPECT_EQ(registry_test::IniValue(system, "Field Links", "Cancer-Specific Death"), "Cause of Death~");
  EXPECT_EQ(registry_test::IniValue(system, "MergedVar=Cancer-Specific Death", "1"), "{main.Cause of Death}=1");
  QmFormatDict systemFormats(system.c_str(), true, 'I');
  const std::shared_ptr<QmFormat> merged = systemFormats.GetFormat("Cancer-Specific Death");
  ASSERT_NE(merged, nullptr);
  EXPECT_STREQ(merged->GetLine(0).GetLabel(), "Dead of this cancer~{Follow-up.Cause of Death} = 'Dead of this cancer'");
  EXPECT_STREQ(merged->GetLine(1).GetLabel(),
               "Alive or dead of another cause~{Follow-up.Cause of Death} = 'Alive','Dead of another cancer',"
               "'Dead of heart disease','Dead of other causes'");
}

// The value texts and labels of a format's lines, in order.
std::vector<std::pair<std::string, std::string>> LinesOf(const QmFormat& format) {
  std::vector<std::pair<std::string, std::string>> lines;
  for (int32_t i = 0; i < format.GetNumLines(); ++i) {
    lines.emplace_back(format.GetLine(i).GetValue(), format.GetLine(i).GetLabel());
  }
  return lines;
}

// The age at diagnosis is shown in the 19 age groups of the 2000 US standard population (the open top group holding
// every age the cases have) and the unknown age; "Age in Single Years" of the system formats shows each age on its
// own. The years of diagnosis come one by one, then as the whole span, its last ten years and five-year periods.
// The populations carry the limited-use field that the limited-use standard selection names, every record in it.
TEST(RegistryDatabaseTest, TheFormatsGroupTheAgesAndYearsAndThePopulationsCarryTheLimitedUseField) {
  const GeneratedDatabase& database = GeneratedDatabase::Get();
  QmFormatDict registry(CaseTable().dictionary.c_str(), true, 'I');
  const std::shared_ptr<QmFormat> ages = registry.GetFormat("Age at Diagnosis");
  ASSERT_NE(ages, nullptr);
  std::vector<std::pair<std::string, std::string>> groups = {{"0", "00 years"}, {"1-4", "01-04 years"}};
  for (int32_t low = 5; low < 85; low += 5) {
    char value[16];
    char label[32];
    std::snprintf(value, sizeof value, "%d-%d", low, low + 4);
    std::snprintf(label, sizeof label, "%02d-%02d years", low, low + 4);
    groups.emplace_back(value, label);
  }
  groups.emplace_back("85-110", "85+ years");
  groups.emplace_back("253", "Unknown age");
  EXPECT_EQ(LinesOf(*ages), groups);

  const std::string system = database.Path(database.Ini("Database 1", "StdFormat"));
  EXPECT_EQ(registry_test::IniValue(system, "Field Links", "Age in Single Years"), "Age at Diagnosis");
  QmFormatDict systemFormats(system.c_str(), true, 'I');
  const std::shared_ptr<QmFormat> single = systemFormats.GetFormat("Age in Single Years");
  ASSERT_NE(single, nullptr);
  const auto singleLines = LinesOf(*single);
  ASSERT_EQ(singleLines.size(), 112u);
  EXPECT_EQ(singleLines[0], std::make_pair(std::string("0"), std::string("00 years")));
  EXPECT_EQ(singleLines[110], std::make_pair(std::string("110"), std::string("110 years")));
  EXPECT_EQ(singleLines[111], std::make_pair(std::string("253"), std::string("Unknown age")));

  const std::shared_ptr<QmFormat> years = registry.GetFormat("Year of Diagnosis");
  ASSERT_NE(years, nullptr);
  std::vector<std::pair<std::string, std::string>> yearLines;
  for (int32_t year = 1992; year <= 2021; ++year) {
    yearLines.emplace_back(std::to_string(year - 1800), std::to_string(year));
  }
  yearLines.emplace_back("192-221", "1992-2021");
  yearLines.emplace_back("212-221", "2012-2021");
  for (int32_t first = 1992; first <= 2017; first += 5) {
    yearLines.emplace_back(std::to_string(first - 1800) + "-" + std::to_string(first + 4 - 1800),
                           std::to_string(first) + "-" + std::to_string(first + 4));
  }
  EXPECT_EQ(LinesOf(*years), yearLines);

  const std::vector<std::string> limitedUse = Tokens(database.Ini("Database 1", "PublicSelectVar"));
  ASSERT_EQ(limitedUse.size(), 2u);
  const size_t column = PopulationTable().Column(limitedUse[0]);
  for (const auto& row : PopulationTable().rows) {
    ASSERT_EQ(std::to_string(row[column]), limitedUse[1]);
  }
}

TEST(RegistryDatabaseTest, CasesKeepThePersonRules) {
  const GeneratedDatabase& database = GeneratedDatabase::Get();
  const CaseColumns c;
  const std::vector<std::vector<int32_t>> first = database.Table("Database 1", "Case1").rows;
  const std::vector<std::vector<int32_t>> second = database.Table("Database 1", "Case2").rows;
  EXPECT_EQ(first.size() + second.size(), static_cast<size_t>(registry_test::kCases));
  std::set<int32_t> ids;
  for (const auto* rows : {&first, &second}) {
    for (size_t r = 0; r < rows->size();) {
      const std::vector<int32_t>& head = (*rows)[r];
      const int32_t k = head[c.count];
      ASSERT_TRUE(ids.insert(head[c.id]).second) << "patient " << head[c.id] << " is not adjacent";
      ASSERT_LE(r + k, rows->size());
      int32_t killedBy = 0;
      int32_t firstMalignant = -1;
      for (int32_t i = 0; i < k; ++i) {
        const std::vector<int32_t>& rec = (*rows)[r + i];
        SCOPED_TRACE("patient " + std::to_string(rec[c.id]) + " record " + std::to_string(i + 1));
        EXPECT_EQ(rec[c.id], head[c.id]);
        EXPECT_EQ(rec[c.order], i + 1);
        EXPECT_EQ(rec[c.count], k);
        EXPECT_EQ(rec[c.sequence], k == 1 ? 0 : i + 1);
        for (const size_t same : {c.sex, c.race, c.county, c.vital, c.contactYear, c.contactMonth, c.birthYear}) {
          EXPECT_EQ(rec[same], head[same]);
        }
        EXPECT_EQ(rec[c.registry], (rec[c.county] + 1) / 2);
        EXPECT_EQ(rec[c.registry] <= 2, rows == &first);
        // In the order of diagnosis (month 13 is unknown).
        if (i > 0) {
          const std::vector<int32_t>& previous = (*rows)[r + i - 1];
          EXPECT_GE(rec[c.year], previous[c.year]);
          if (rec[c.year] == previous[c.year] && rec[c.month] != 13 && previous[c.month] != 13) {
            EXPECT_GE(rec[c.month], previous[c.month]);
          }
        }
        EXPECT_GE(rec[c.contactYear], rec[c.year]);
        // Alive with no cause; dead of one cause, the cancer of at most one record.
        EXPECT_EQ(rec[c.vital] == 1, rec[c.cause] == 0);
        killedBy += rec[c.cause] == 1 ? 1 : 0;
        if (rec[c.behavior] == 3 && firstMalignant < 0) {
          firstMalignant = i;
        }
        EXPECT_EQ(rec[c.firstMalignant], i == firstMalignant ? 1 : 0);
        // The age agrees with the birth date when both are known; an unknown age has no birth year.
        if (rec[c.age] == 253) {
          EXPECT_EQ(rec[c.birthYear], 255);
        } else if (rec[c.birthYear] != 255 && rec[c.birthMonth] != 13 && rec[c.month] != 13) {
          EXPECT_EQ(rec[c.age], rec[c.year] - rec[c.birthYear] - (rec[c.birthMonth] > rec[c.month] ? 1 : 0));
        }
        // Cases known only at death were diagnosed when they died.
        if (rec[c.source] >= 6) {
          EXPECT_EQ(k, 1);
          EXPECT_EQ(rec[c.vital], 2);
          EXPECT_EQ(rec[c.contactYear], rec[c.year]);
        }
      }
      EXPECT_LE(killedBy, 1);
      r += k;
    }
  }
  EXPECT_EQ(*ids.begin(), 1);
  EXPECT_EQ(*ids.rbegin(), static_cast<int32_t>(ids.size()));
}

TEST(RegistryDatabaseTest, PatientFileHoldsEachCasePatientOnceInAscendingOrder) {
  const GeneratedDatabase& database = GeneratedDatabase::Get();
  const DataTable& patients = database.Table("Database 2", "Case1");
  const size_t id = patients.Column(database.Ini("Database 1", "LinkFields1"));
  std::set<int32_t> caseIds;
  for (const auto& row : database.Cases()) {
    caseIds.insert(row[CaseTable().Column("Patient ID")]);
  }
  std::vector<int32_t> patientIds;
  for (const auto& row : patients.rows) {
    patientIds.push_back(row[id]);
  }
  EXPECT_TRUE(std::adjacent_find(patientIds.begin(), patientIds.end(), std::greater_equal<>()) == patientIds.end());
  EXPECT_EQ(std::vector<int32_t>(caseIds.begin(), caseIds.end()), patientIds);
}

// The population cells of the three geographic levels: all registries (area 0), each registry (area 1 to 4) and each
// county (area 1 to 8), by year code 192 to 221, age 0 to 85, sex and race.
constexpr size_t kPopulationCells = size_t{3} * 30 * 86 * 2 * 3 * 9;
size_t CellIndex(int32_t level, int32_t year, int32_t age, int32_t sex, int32_t race, int32_t area) {
  return ((((static_cast<size_t>(level) * 30 + year - 192) * 86 + age) * 2 + sex - 1) * 3 + race - 1) * 9 + area;
}

TEST(RegistryDatabaseTest, NoPopulationCellHoldsMoreCasesThanPeople) {
  const CaseColumns c;
  const DataTable& pops = PopulationTable();
  const size_t year = pops.Column("Year of Diagnosis"), age = pops.Column("Age at Diagnosis"), sex = pops.Column("Sex"),
               race = pops.Column("Race"), registry = pops.Column("Registry"), county = pops.Column("County"),
               level = pops.Column("Geographic Level"), count = pops.Column("Count");
  std::vector<int64_t> people(kPopulationCells, -1);
  std::vector<int64_t> countySums(kPopulationCells, 0);
  for (const auto& row : pops.rows) {
    const int32_t area = row[level] == 0 ? 0 : row[level] == 1 ? row[registry] : row[county];
    int64_t& cell = people[CellIndex(row[level], row[year], row[age], row[sex], row[race], area)];
    EXPECT_EQ(cell, -1) << "a cell twice";
    cell = row[count];
    if (row[level] == 2) {
      EXPECT_EQ(row[registry], (row[county] + 1) / 2);
      countySums[CellIndex(1, row[year], row[age], row[sex], row[race], row[registry])] += row[count];
      countySums[CellIndex(0, row[year], row[age], row[sex], row[race], 0)] += row[count];
    }
  }
  // Every cell of every level: 30 years, ages 0 to 85, 2 sexes, 3 races and 1, 4 or 8 areas. The levels add up:
  // each registry is its two counties, all registries together the eight.
  EXPECT_EQ(pops.rows.size(), size_t{30} * 86 * 2 * 3 * (1 + 4 + 8));
  const size_t firstCounty = CellIndex(2, 192, 0, 1, 1, 0);
  int32_t unequalSums = 0;
  for (size_t i = 0; i < firstCounty; ++i) {
    unequalSums += people[i] >= 0 && people[i] != countySums[i] ? 1 : 0;
  }
  EXPECT_EQ(unequalSums, 0);
  std::vector<int64_t> cases(kPopulationCells, 0);
  for (const auto& row : GeneratedDatabase::Get().Cases()) {
    if (row[c.age] != 253) {
      const int32_t top = std::min(row[c.age], 85);
      ++cases[CellIndex(2, row[c.year], top, row[c.sex], row[c.race], row[c.county])];
      ++cases[CellIndex(1, row[c.year], top, row[c.sex], row[c.race], row[c.registry])];
      ++cases[CellIndex(0, row[c.year], top, row[c.sex], row[c.race], 0)];
    }
  }
  int32_t overfull = 0;
  for (size_t i = 0; i < kPopulationCells; ++i) {
    overfull += cases[i] > std::max<int64_t>(people[i], 0) ? 1 : 0;
  }
  EXPECT_EQ(overfull, 0);
}

TEST(RegistryDatabaseTest, SummarySetCountsTheCases) {
  const CaseColumns c;
  const DataTable& summary = GeneratedDatabase::Get().Table("Database 1", "Sum1_1");
  std::map<std::array<int32_t, 5>, int32_t> expected;
  for (const auto& row : GeneratedDatabase::Get().Cases()) {
    ++expected[{row[c.year], row[c.age], row[c.sex], row[c.race], row[c.registry]}];
  }
  std::map<std::array<int32_t, 5>, int32_t> counted;
  for (const auto& row : summary.rows) {
    EXPECT_TRUE(counted.insert({{row[0], row[1], row[2], row[3], row[4]}, row[summary.Column("Count")]}).second);
  }
  EXPECT_EQ(counted, expected);
}

TEST(RegistryDatabaseTest, ExpectedRatesHoldEveryCombinationTheirStatementsName) {
  const GeneratedDatabase& database = GeneratedDatabase::Get();
  const DataTable& rates = database.Table("ExpectedRateTable 1", "Sum1_1");
  std::vector<size_t> columns;
  std::vector<std::vector<int32_t>> values;
  for (const char* key : {"Yearvar", "AgeVar", "Sexvar", "Racevar"}) {
    const std::vector<std::string> statement = Tokens(database.Ini("ExpectedRateTable 1", key));
    ASSERT_EQ(statement.size(), 2u) << key;
    columns.push_back(rates.Column(statement[0]));
    values.push_back(ValuesOf(statement[1]));
    if (std::string(key) != "Yearvar") {
      // Named and coded as in the case files.
      CaseTable().Column(statement[0]);
    }
  }
  const size_t rate = rates.Column(database.Ini("ExpectedRateTable 1", "Ratevar"));
  std::map<std::array<int32_t, 4>, int32_t> byCombination;
  for (const auto& row : rates.rows) {
    EXPECT_TRUE(
        byCombination.insert({{row[columns[0]], row[columns[1]], row[columns[2]], row[columns[3]]}, row[rate]}).second);
    EXPECT_GT(row[rate], 0);
    EXPECT_LE(row[rate], 1000000);
  }
  EXPECT_EQ(byCombination.size(), values[0].size() * values[1].size() * values[2].size() * values[3].size());
  for (const int32_t y : values[0]) {
    for (const int32_t a : values[1]) {
      for (const int32_t s : values[2]) {
        for (const int32_t r : values[3]) {
          ASSERT_TRUE(byCombination.contains({y, a, s, r})) << y << " " << a << " " << s << " " << r;
          // The chance of surviving a year falls with age.
          if (a > 30) {
            EXPECT_LT(byCombination.at({y, a, s, r}), byCombination.at({y, a - 1, s, r}));
          }
        }
      }
    }
  }
}

TEST(RegistryDatabaseTest, StandardPopulationsKeepThePublishedGroupTotals) {
  // US Census Bureau P25-1130, the 2000 standard population: census counts and the standard million.
  struct Group {
    int32_t low, high;
    int64_t census, million;
  };
  constexpr Group kPublished[] = {
      {0, 0, 3794901, 13818},    {1, 4, 15191619, 55317},   {5, 9, 19919840, 72533},   {10, 14, 20056779, 73032},
      {15, 19, 19819518, 72169}, {20, 24, 18257225, 66478}, {25, 29, 17722067, 64529}, {30, 34, 19511370, 71044},
      {35, 39, 22179956, 80762}, {40, 44, 22479229, 81851}, {45, 49, 19805793, 72118}, {50, 54, 17224359, 62716},
      {55, 59, 13307234, 48454}, {60, 64, 10654272, 38793}, {65, 69, 9409940, 34264},  {70, 74, 8725574, 31773},
      {75, 79, 7414559, 26999},  {80, 84, 4900234, 17842},  {85, 110, 4259173, 15508},
  };
  const GeneratedDatabase& database = GeneratedDatabase::Get();
  for (const char* section : {"StdMilID.1", "StdMil.Age at Diagnosis"}) {
    SCOPED_TRACE(section);
    const DataTable& table = database.Table(section, "Sum1_1");
    const size_t year = table.Column("Year");
    const size_t age = table.Column(database.Ini("Database 1", "Agevar"));
    const size_t count = table.Column(database.Ini("Database 1", "Countvar"));
    std::vector<int64_t> byAge(111, -1);
    for (const auto& row : table.rows) {
      EXPECT_EQ(row[year], 2000);
      ASSERT_GE(row[age], 0);
      ASSERT_LE(row[age], 110);
      EXPECT_EQ(byAge[row[age]], -1) << "age " << row[age] << " twice";
      byAge[row[age]] = row[count];
    }
    int64_t total = 0;
    for (const Group& group : kPublished) {
      int64_t sum = 0;
      for (int32_t a = group.low; a <= group.high; ++a) {
        EXPECT_GT(byAge[a], 0);
        sum += byAge[a];
      }
      EXPECT_EQ(sum, std::string(section) == "StdMilID.1" ? group.census : group.million) << group.low;
      total += sum;
    }
    EXPECT_EQ(total, std::string(section) == "StdMilID.1" ? 274633642 : 1000000);
  }
}

TEST(RegistryDatabaseTest, DataArePlausible) {
  const CaseColumns c;
  const std::vector<std::vector<int32_t>> cases = GeneratedDatabase::Get().Cases();
  std::map<int32_t, int32_t> casesByAgeBand, records, causes;
  std::map<int32_t, std::array<int32_t, 2>> sitesBySex;
  int32_t unknownMonths = 0, unknownAges = 0, unknownBirthYears = 0, aliveBefore = 0, aliveAfter = 0, early = 0,
          late = 0;
  std::array<std::array<int32_t, 2>, 4> deathsWithinFiveYears{};
  for (const auto& row : cases) {
    if (row[c.age] >= 40 && row[c.age] < 80) {
      ++casesByAgeBand[row[c.age] / 10];
    }
    ++records[row[c.count]];
    ++causes[row[c.cause]];
    ++sitesBySex[row[c.site]][row[c.sex] - 1];
    unknownMonths += row[c.month] == 13 || row[c.contactMonth] == 13 || row[c.birthMonth] == 13 ? 1 : 0;
    unknownAges += row[c.age] == 253 ? 1 : 0;
    unknownBirthYears += row[c.birthYear] == 255 && row[c.age] != 253 ? 1 : 0;
    // Alive cases last seen before and after December 2021, a lost-to-follow-up date.
    if (row[c.vital] == 1) {
      (row[c.contactYear] < 221 ? aliveBefore : aliveAfter) += 1;
    }
    // 1992-2001 against 2012-2021.
    early += row[c.year] < 202 ? 1 : 0;
    late += row[c.year] >= 212 ? 1 : 0;
    // Deaths within five years of a diagnosis up to 2016, by stage: localized, regional, distant.
    const int32_t stage = row[c.stage];
    if (stage >= 1 && stage <= 3 && row[c.year] <= 216 && row[c.month] != 13 && row[c.contactMonth] != 13) {
      const bool died =
          row[c.vital] == 2 && (row[c.contactYear] * 12 + row[c.contactMonth]) - (row[c.year] * 12 + row[c.month]) < 60;
      ++deathsWithinFiveYears[stage][0];
      deathsWithinFiveYears[stage][1] += died ? 1 : 0;
    }
  }
  // Cases rise with age band (the populations fall) and with the years.
  EXPECT_LT(casesByAgeBand[4], casesByAgeBand[5]);
  EXPECT_LT(casesByAgeBand[5], casesByAgeBand[6]);
  EXPECT_LT(casesByAgeBand[6], casesByAgeBand[7]);
  EXPECT_LT(early, late);
  // Prostate only in men; cervix, corpus uteri and ovary only in women.
  EXPECT_GT(sitesBySex[11][0], 0);
  EXPECT_EQ(sitesBySex[11][1], 0);
  for (const int32_t site : {8, 9, 10}) {
    EXPECT_EQ(sitesBySex[site][0], 0);
    EXPECT_GT(sitesBySex[site][1], 0);
  }
  // Survival is worse the further the cancer has spread.
  const auto share = [&](int32_t stage) {
    return static_cast<double>(deathsWithinFiveYears[stage][1]) / deathsWithinFiveYears[stage][0];
  };
  EXPECT_LT(share(1), share(2));
  EXPECT_LT(share(2), share(3));
  // Several primaries, deaths of several causes, unknown parts, alive cases on both sides of the date.
  EXPECT_GT(records[2], 0);
  EXPECT_GT(records[3], 0);
  for (const int32_t cause : {0, 1, 2, 3, 4, 9}) {
    EXPECT_GT(causes[cause], 0) << cause;
  }
  EXPECT_GT(unknownMonths, 0);
  EXPECT_GT(unknownAges, 0);
  EXPECT_GT(unknownBirthYears, 0);
  EXPECT_GT(aliveBefore, 0);
  EXPECT_GT(aliveAfter, 0);
}

}  // namespace
