/*
 * Lists, reads, deletes and renames referent-rate tables. The row and path functions work on the
 * loaded catalogue, whereas deleting and renaming close the location's database.ini, open the file
 * anew and write it back. Both of these walk the sections ReferentRateTable1, ReferentRateTable2
 * and so on up to the first missing or empty one. The numbers must therefore run without a gap, or
 * the tables behind the gap would no longer be found.
 */
#include "client/sessionui/mpsir/referent_rate_tables.h"

#include <filesystem>
#include <system_error>

#include "client/sessionui/common/database_list.h"
#include "client/shell/table_file.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/drivers/cbf_file.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kClass = "ReferentRateTables";

std::string SectionName(int32_t number) {
  return "ReferentRateTable" + std::to_string(number);
}

std::string WithoutTrailingUnderscore(std::string text) {
  // Only one underscore goes: "SITE_" becomes "SITE", but "SITE__" becomes "SITE_".
  if (!text.empty() && text.back() == '_') {
    text.pop_back();
  }
  return text;
}

// A plain file name: not empty, no folder part, neither "." nor "..".
bool IsPlainFileName(const std::string& name) {
  // The name is later joined to the user's folder with the path operator "/", where an absolute
  // right side would replace the folder. Refusing separators and colons rules that out, drive
  // prefixes included.
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

// Whether path lies inside folder (both made absolute, "." and ".." resolved).
bool LiesInside(const fs::path& path, const fs::path& folder) {
  // weakly_canonical accepts a path whose last parts do not exist, so a rate file that is already
  // gone can still be tested.
  const fs::path inner = fs::weakly_canonical(fs::absolute(path));
  const fs::path outer = fs::weakly_canonical(fs::absolute(folder));
  auto o = outer.begin();
  auto i = inner.begin();
  // Comparing part by part keeps "data2/x" from counting as inside "data", which a comparison of
  // text prefixes would allow. An empty part comes from a trailing separator of the folder and
  // ends the comparison.
  for (; o != outer.end() && !o->empty(); ++o, ++i) {
    if (i == inner.end() || *i != *o) {
      return false;
    }
  }
  // Something must be left over after the folder's parts, so a folder does not lie inside itself.
  return i != inner.end();
}

std::string IniPath(const TObDataLocation& location) {
  return std::string(location.GetPath().GetCString()) + kDatabaseIniName;
}

}  // namespace

int AddReferentRateRow(TDatabaseList& list, const TObData& catalogue, QmIniSection& section) {
  const std::string name = section.GetString("Name", "");
  const int row = list.AddRow(name);
  const int32_t id = section.GetInt("ID", 0);
  QmString display;
  // A table whose location is not found still gets its row, with an empty location name.
  if (const TObDataLocation* location = catalogue.GetLocationByID(id, kReferentRateList); location != nullptr) {
    location->GetDisplayName(display);
  }
  list.SetItemText(row, 0, std::to_string(row));
  list.SetItemText(row, 1, display.GetCString());
  list.SetItemText(row, 2, std::to_string(id));
  list.SetItemText(row, 3, name);
  list.SetItemText(row, 4, WithoutTrailingUnderscore(section.GetString("EventVar", "")));
  // ID 49999 leaves the column empty, 50000 shows "User".
  list.SetItemText(row, 5, id > kLastStandardRateId ? "User" : "");
  return row;
}

std::string ReferentRateFilePath(const TObData& catalogue, int32_t id) {
  QmIniSection* section = catalogue.GetSectionByID(id, kReferentRateList);
  const TObDataLocation* location = catalogue.GetLocationByID(id, kReferentRateList);
  const std::string file = section != nullptr ? section->GetString("Sum1_1", "") : "";
  return location == nullptr || file.empty() ? std::string()
                                             : LocationFileName(location->GetPath(), file.c_str()).GetCString();
}

std::unique_ptr<TSession> ReadReferentRateSession(const std::string& path) {
  auto session = std::make_unique<TSession>();
  CBFFile file;
  OpenCaseListMatrix(path.c_str(), *session, file);
  return session;
}

std::vector<std::string> DeleteReferentRateTable(TObDataLocation& location, int32_t id) try {
  // Closes the location's own hold on the file before a second QmIniFile opens the same one for
  // rewriting.
  location.CloseDatabaseIni();
  QmIniFile ini(IniPath(location).c_str(), true, true, kCatalogIniOpenMode);
  QmIniSection* table = nullptr;
  int32_t number = 1;
  for (QmIniSection* section = ini.GetSection(SectionName(number).c_str());
       section != nullptr && section->GetNumLines() > 0; section = ini.GetSection(SectionName(++number).c_str())) {
    if (section->GetInt("ID", 0) == id) {
      table = section;
      break;
    }
  }
  if (table == nullptr) {
    QmException::ThrowFormatted("No referent-rate table has the ID %d", kClass, id);
  }
  // Both names must be read now, because ClearSection empties the section before the files are
  // deleted.
  const std::string userFormat = table->GetString("UserFormat", "");
  const std::string rateFile = table->GetString("Sum1_1", "");
  const fs::path folder(location.GetPath().GetCString());
  const fs::path ratePath(LocationFileName(location.GetPath(), rateFile.c_str()).GetCString());
  if (!userFormat.empty() && !IsPlainFileName(userFormat)) {
    QmException::ThrowFormatted("The format file \"%s\" of the referent-rate table %d is not a plain file name", kClass,
                                userFormat.c_str(), id);
  }
  if (!rateFile.empty() && (fs::path(rateFile).is_absolute() || !LiesInside(ratePath, folder))) {
    QmException::ThrowFormatted("The rate file \"%s\" of the referent-rate table %d lies outside its data location",
                                kClass, rateFile.c_str(), id);
  }
  table->ClearSection();
  // Closes the gap: number is the free place and the section after it moves down. With four tables
  // and the second deleted, 3 becomes 2 and 4 becomes 3, then the search for 5 ends the loop.
  for (QmIniSection* section = ini.GetSection(SectionName(number + 1).c_str());
       section != nullptr && section->GetNumLines() > 0; section = ini.GetSection(SectionName(number + 1).c_str())) {
    section->SetName(SectionName(number).c_str());
    ++number;
  }
  ini.Write(true, kCatalogIniOpenMode);

  std::vector<std::string> remaining;
  // The error_code overloads report failure without throwing, so one locked file does not stop the
  // remaining deletions. A file that does not exist is not reported as remaining.
  const auto remove = [&remaining](const fs::path& path) {
    std::error_code error;
    if (fs::exists(path, error) && !fs::remove(path, error)) {
      remaining.push_back(path.string());
    }
  };
  if (!userFormat.empty()) {
    QmString userFolder;
    TPreferences().GetDataUser(userFolder, true);
    remove(fs::path(userFolder.GetCString()) / userFormat);
  }
  if (!rateFile.empty()) {
    remove(ratePath);
    std::error_code error;
    // For a rate file directly in the location's folder the parent is that folder itself, which
    // does not lie inside itself, so the location's folder stays even when it is empty.
    if (LiesInside(ratePath.parent_path(), folder) && fs::is_empty(ratePath.parent_path(), error)) {
      fs::remove(ratePath.parent_path(), error);
    }
  }
  return remaining;
}
QM_TRAIL("DeleteReferentRateTable()", kClass)

bool RenameReferentRateTable(TObDataLocation& location, int32_t id, const char* title) try {
  location.CloseDatabaseIni();
  QmIniFile ini(IniPath(location).c_str(), true, true, kCatalogIniOpenMode);
  // The loop has no bound of its own; the first missing or empty section ends it, and then nothing
  // is written.
  for (int32_t number = 1;; ++number) {
    QmIniSection* section = ini.GetSection(SectionName(number).c_str());
    if (section == nullptr || section->GetNumLines() == 0) {
      return false;
    }
    if (section->GetInt("ID", 0) == id) {
      section->SetString("Name", title);
      ini.Write(true, kCatalogIniOpenMode);
      return true;
    }
  }
}
QM_TRAIL("RenameReferentRateTable()", kClass)
