/*
 * Gives tests one shared registry database and reads its files into plain tables. Get() creates
 * the database on first use, and the constructor either adopts a folder named by the environment
 * or has one written. Table() then finds a data file through database.ini, loads it with
 * ReadDataTable and keeps it in tables_, so later calls reuse it. The library is started when
 * gtest sets up its environments, so read tables from within tests, not from static initialisers.
 */
#include "tests/apps/make_database/generated_database.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/make_database/database_generator.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"
#include "library/files/qm_file_type.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"
#include "library/startup/qm_library.h"
#include "tests/support/cached_registry_database.h"

namespace registry_test {

namespace {

class LibraryStarted : public ::testing::Environment {
 public:
  void SetUp() override { QmInitializeLibrary(); }
  void TearDown() override { QmShutdownLibrary(); }
};

// The variable exists so that registration runs during static initialisation, before the tests
// start. gtest owns the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const theLibrary = ::testing::AddGlobalTestEnvironment(new LibraryStarted);

std::string Key(const char* section, const char* file) {
  return std::string(section) + "/" + file;
}

}  // namespace

size_t DataTable::Column(const std::string& name) const {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i] == name) {
      return i;
    }
  }
  // ADD_FAILURE marks the test failed but does not stop it, so the caller goes on with column 0.
  ADD_FAILURE() << path << " has no field " << name;
  return 0;
}

DataTable ReadDataTable(const std::string& path, const std::string& header, const std::string& dictionary) {
  DataTable table;
  table.path = path;
  table.dictionary = dictionary;
  std::unique_ptr<QmFile> file =
      QmOpenFile(path.c_str(), QM_IO_READ, nullptr, header.empty() ? nullptr : header.c_str());
  for (int32_t i = 0; i < file->GetNumFields(); ++i) {
    const QmField& field = file->FieldGetInfo(i);
    table.fields.emplace_back(field.GetName().GetCString());
    table.formats.emplace_back(field.GetFormatName().GetCString());
    table.indexCounts.push_back(field.GetIndexCount());
  }
  // One record is reused for each row, so its values are copied out before the next GotoRecord.
  std::unique_ptr<QmFileRecord> record = file->GetNewRecord();
  // Records are numbered from 1, fields from 0.
  for (int32_t n = 1; n <= file->GetNumRecords(); ++n) {
    file->GotoRecord(n, record.get());
    std::vector<int32_t>& row = table.rows.emplace_back();
    for (int32_t i = 0; i < file->GetNumFields(); ++i) {
      const auto index = static_cast<uint16_t>(i);
      // Type 'N' fields are rounded to the nearest integer, so 2.9999 gives 3 where a plain cast
      // would give 2; their fractions are lost. The other types are read as shorts.
      row.push_back(file->FieldGetInfo(i).GetType() == 'N' ? static_cast<int32_t>(std::lround(record->GetNumber(index)))
                                                           : record->GetShort(index));
    }
  }
  return table;
}

// A file that cannot be opened gives an empty list, the same as an empty file.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

std::string IniValue(const std::string& path, const char* section, const char* key) {
  QmIniFile ini(path.c_str(), true, false, 769);
  return ini.GetSection(section)->GetString(key, "");
}

// Empty parts in the middle are kept but a final one is not: "a~~b" gives three tokens, "a~b~"
// gives two, and empty text gives none.
std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> tokens;
  std::stringstream parts(text);
  for (std::string part; std::getline(parts, part, '~');) {
    tokens.push_back(part);
  }
  return tokens;
}

const GeneratedDatabase& GeneratedDatabase::Get() {
  static const GeneratedDatabase database;
  return database;
}

GeneratedDatabase::GeneratedDatabase() {
  const char* shared = std::getenv("ORBALUX_SAMPLE_DATABASE");
  // A shared folder counts only if it holds database.ini; otherwise a database is generated. It is
  // taken as it stands, and the options below do not apply to it.
  if (shared != nullptr && std::filesystem::exists(std::filesystem::path(shared) / "database.ini")) {
    folder_ = shared;
    return;
  }
  folder_ = ownFolder_.Path("db");
  synthetic_registry::RegistryDatabaseOptions options;
  options.folder = folder_;
  options.cases = kCases;
  options.seed = kSeed;
  options.csv = true;
  test_support::WriteCachedRegistryDatabase(options);
}

std::string GeneratedDatabase::Ini(const char* section, const char* key) const {
  return IniValue(Path("database.ini"), section, key);
}

const DataTable& GeneratedDatabase::Table(const char* section, const char* file) const {
  const std::string key = Key(section, file);
  if (!tables_.contains(key)) {
    // Only pairs listed in kDataFiles are loaded; for any other pair nothing is stored and at()
    // below throws std::out_of_range.
    for (const DataFileKey& data : kDataFiles) {
      if (key == Key(data.section, data.file)) {
        // An empty header name stays empty instead of going through Path(), because ReadDataTable
        // takes an empty string to mean no header file.
        const std::string header = Ini(data.section, data.header);
        tables_[key] = ReadDataTable(Path(Ini(data.section, data.file)), header.empty() ? "" : Path(header),
                                     Path(Ini(data.section, "Format")));
      }
    }
  }
  return tables_.at(key);
}

std::vector<std::vector<int32_t>> GeneratedDatabase::Cases() const {
  // Copied on purpose: appending to the cached table itself would make it grow with each call.
  // Case2 rows follow the Case1 rows, so after 3 of those the first Case2 row has index 3.
  std::vector<std::vector<int32_t>> rows = Table("Database 1", "Case1").rows;
  const std::vector<std::vector<int32_t>>& second = Table("Database 1", "Case2").rows;
  rows.insert(rows.end(), second.begin(), second.end());
  return rows;
}

}  // namespace registry_test
