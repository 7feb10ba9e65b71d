// The database.ini of a folder data location, scanned into a catalogue. Beside it lie a data file, a format file and
// a population file that sections may name, and case files in a folder of their own (reg/). Every entry of the
// catalogue's four lists belongs to the location and points at a usable section with lines that classifies into
// that list with the entry's ID and number; the IDs of a list (the names of named standard populations) are unique
// and found again by the lookups; every usable section that classifies into a list has its ID (or name) in that
// list; and a second scan gives the same entries. The "YearVals" list of each standard population reads back to the
// same entries when written again.
//
// The search of a saved session's database (LoadStoredCatalogue), for the first database IDs the document names and
// a case file beside it and one in reg/, finds the folder exactly when the folder's catalogue holds a database of
// that ID whose section names the case file among its data files (as the library opens the names, or the same file
// on the disk). The document written again, and its text with every key in capitals and every value's "/" and "\"
// swapped, give the same entries and the same answers.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalog/database_choice_lists.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/statistic_codes.h"
#include "engine/subset/session_database_setup.h"
#include "fuzz/catalog_profile.h"
#include "fuzz/fuzz_target.h"
#include "library/core/qm_ascii_case.h"
#include "library/io/qm_file_name.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;

// The database IDs whose search is tried, at most.
constexpr size_t kSearchedIds = 4;
// The session's case files, named from the folder of database.ini.
constexpr const char* kCaseFiles[] = {"cases.qds", "reg/cases1.cbf"};

constexpr int16_t kLists[] = {kDatabaseList, kExpectedRateList, kReferentRateList, kStdPopulationList};

// Every entry of every list, one line each.
std::string Entries(const TObData& catalogue) {
  std::string entries;
  for (const int16_t list : kLists) {
    for (int16_t i = 0; i < catalogue.GetNumEntries(list); ++i) {
      const DataLocStruct& entry = *catalogue.GetEntry(i, list);
      entries += std::to_string(list) + ' ' + std::to_string(catalogue.GetEntryID(i, list)) + ' ' +
                 std::to_string(entry.ID) + ' ' + std::to_string(entry.location) + ' ' + std::to_string(entry.number) +
                 ' ' + std::to_string(entry.section) + '\n';
    }
  }
  return entries;
}

void CheckEntries(TObData& catalogue, TObDataLocation& location, int16_t index) {
  QmIniFile& document = location.GetDatabaseIni();
  for (const int16_t list : kLists) {
    for (int16_t i = 0; i < catalogue.GetNumEntries(list); ++i) {
      const DataLocStruct& entry = *catalogue.GetEntry(i, list);
      const int32_t id = catalogue.GetEntryID(i, list);
      Check(entry.location == index, "an entry belongs to another location");
      Check(entry.section >= 0 && entry.section < document.GetNumSections(), "an entry names no section");
      QmIniSection& section = *document.GetSection(entry.section);
      const TCatalogSection kind = ClassifySection(section, entry.section);
      Check(section.GetNumLines() > 0 && kind.list == list && location.IsSectionUsable(section),
            "an entry's section is empty, of another list or not usable");
      Check(kind.id == id && kind.number == entry.number, "an entry's ID or number is not its section's");
      Check(catalogue.GetSection(i, list) == &section, "an entry's section is not found by the lookup");
      if (list == kStdPopulationList && !kind.name.IsEmpty()) {
        Check(catalogue.FindStdPopulationByName(kind.name) == i, "a named population is not found by its name");
      } else {
        Check(catalogue.FindEntry(id, list) == i, "an entry is not found by its ID");
      }
    }
  }
}

void CheckComplete(TObData& catalogue, TObDataLocation& location) {
  QmIniFile& document = location.GetDatabaseIni();
  for (int32_t s = 0; s < document.GetNumSections(); ++s) {
    QmIniSection& section = *document.GetSection(s);
    const TCatalogSection kind = ClassifySection(section, s);
    if (kind.list < 0 || section.GetNumLines() == 0 || !location.IsSectionUsable(section)) {
      continue;
    }
    const bool named = kind.list == kStdPopulationList && !kind.name.IsEmpty();
    Check(named ? catalogue.FindStdPopulationByName(kind.name) != -1 : catalogue.FindEntry(kind.id, kind.list) != -1,
          "a usable section is not in the catalogue");
  }
}

// Each standard population's entries, written as "label,number" joined by ";", read back to the same entries.
void CheckPopulationEntries(TObData& catalogue) {
  for (int16_t i = 0; i < catalogue.GetNumEntries(kStdPopulationList); ++i) {
    const std::vector<TPopulationEntry> entries = PopulationEntries(catalogue.GetSection(i, kStdPopulationList));
    std::string written;
    for (const TPopulationEntry& entry : entries) {
      Check(entry.label.find(';') == std::string::npos, "a population's label holds the separator");
      written += (written.empty() ? "" : ";") + entry.label + ',' + std::to_string(entry.number);
    }
    QmIniSection section("Population");
    section.SetString("YearVals", written.c_str());
    const std::vector<TPopulationEntry> reread = PopulationEntries(&section);
    Check(reread.size() == entries.size(), "the populations written read back as another count");
    for (size_t e = 0; e < entries.size() && e < reread.size(); ++e) {
      Check(reread[e].label == entries[e].label && reread[e].number == entries[e].number,
            "a population written reads back otherwise");
    }
  }
}

// The first database IDs of the document's sections.
std::vector<int32_t> DatabaseIds(QmIniFile& document) {
  std::vector<int32_t> ids;
  for (int32_t s = 0; s < document.GetNumSections() && ids.size() < kSearchedIds; ++s) {
    const TCatalogSection kind = ClassifySection(*document.GetSection(s), s);
    if (kind.list == kDatabaseList && std::find(ids.begin(), ids.end(), kind.id) == ids.end()) {
      ids.push_back(kind.id);
    }
  }
  return ids;
}

// Whether a name of the section leads to the case file: written alike as the library opens names, or the same
// file on the disk.
bool LeadsTo(const std::string& name, const std::string& caseFile) {
  struct stat file {};
  struct stat cases {};
  return QmFileName(name.c_str()).GetFullPath() == QmFileName(caseFile.c_str()).GetFullPath() ||
         (::stat(name.c_str(), &file) == 0 && ::stat(caseFile.c_str(), &cases) == 0 && file.st_dev == cases.st_dev &&
          file.st_ino == cases.st_ino);
}

// Whether the run's catalogue of the folder holds a database of the ID whose section names the case file.
bool Describes(const std::filesystem::path& folder, int32_t id, const std::filesystem::path& caseFile) {
  TObData catalogue;
  catalogue.LoadRunLocations((folder.string() + "/").c_str());
  QmIniSection* section = catalogue.GetSectionByID(id, kDatabaseList);
  if (section == nullptr || catalogue.GetLocationByID(id, kDatabaseList) != catalogue.GetLocation(0)) {
    return false;
  }
  for (const QmString& name : GetSectionDataFiles(*section)) {
    if (LeadsTo(folder.string() + "/" + name.GetCString(), caseFile.string())) {
      return true;
    }
  }
  return false;
}

// The search's answer for each ID and case file, one line each; each agrees with the folder's catalogue.
std::string SearchAnswers(const std::filesystem::path& folder, const std::vector<int32_t>& ids) {
  std::string answers;
  for (const int32_t id : ids) {
    for (const char* name : kCaseFiles) {
      TSession session(statistic_codes::kCrudeRates);
      session.SetParameter(session_parameters::kDatabaseId, id);
      session.AddFile(TVellFile::kCase, (folder / name).c_str());
      TObData catalogue;
      std::string found;
      const bool accepted = Accepts([&] { found = LoadStoredCatalogue(session, catalogue); });
      Check(accepted == Describes(folder, id, folder / name),
            "the search of a saved session's database and the catalogue disagree on a case file");
      Check(!accepted || found == folder.string() + "/", "the search found another folder than the case file's");
      answers += std::to_string(id) + ' ' + name + ' ' + (accepted ? found : "refused") + '\n';
    }
  }
  return answers;
}

// The text with each key line's key in capitals and its value's "/" and "\" swapped; headers, comments and lines
// that end a section's body stay as they are.
std::string KeysInCapitalsSeparatorsSwapped(std::string_view input) {
  std::string text(input);
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    size_t first = start;
    while (first < end && static_cast<unsigned char>(text[first]) <= ' ') {
      ++first;
    }
    if (first < end && text[first] != '[' && text[first] != ';') {
      const size_t equals = std::min(text.find('=', first), end);
      for (size_t i = first; i < end; ++i) {
        text[i] = i < equals ? AsciiUpper(text[i]) : text[i] == '/' ? '\\' : text[i] == '\\' ? '/' : text[i];
      }
    }
    start = end + 1;
  }
  return text;
}

// The entries and the search's answers of the folder's database.ini; none when the catalogue refused the file.
std::optional<std::string> Scanned(const std::filesystem::path& folder) {
  TObData catalogue;
  catalogue.SetProgramVersion("5.4.7.0-beta");
  TObDataLocation& location = *catalogue.GetLocation(catalogue.AddLocation(folder.c_str()));
  if (!Accepts([&] { location.Rescan(nullptr); })) {
    return std::nullopt;
  }
  return Entries(catalogue) + SearchAnswers(folder, DatabaseIds(location.GetDatabaseIni()));
}

}  // namespace

ORBALUX_FUZZ_TARGET(database_ini) {
  const orbalux_fuzz::CatalogProfile profile;
  const std::filesystem::path folder = orbalux_fuzz::ScratchFolder() / "data";
  std::filesystem::create_directories(folder / "folder.qds");
  orbalux_fuzz::WriteFile(folder / "database.ini", input);
  std::filesystem::create_directories(folder / "reg");
  for (const char* name : {"cases.qds", "Formats.ini", "pop.qds", "reg/cases1.cbf"}) {
    orbalux_fuzz::WriteFile(folder / name, "x");
  }
  TObData catalogue;
  catalogue.SetProgramVersion("5.4.7.0-beta");
  const int16_t index = catalogue.AddLocation(folder.c_str());
  TObDataLocation& location = *catalogue.GetLocation(index);
  if (!orbalux_fuzz::Accepts([&] { location.Rescan(nullptr); })) {
    return;
  }
  CheckEntries(catalogue, location, index);
  CheckComplete(catalogue, location);
  CheckPopulationEntries(catalogue);
  const std::string entries = Entries(catalogue);
  location.Refresh(true);
  location.Rescan(nullptr);
  Check(Entries(catalogue) == entries, "a second scan gives other entries");

  const std::optional<std::string> scanned = Scanned(folder);
  Check(scanned.has_value(), "a database.ini scanned once is refused by the next scan");
  // Sections without lines are not written, and would move the sections after them.
  QmIniFile& document = location.GetDatabaseIni();
  bool everySectionHasLines = true;
  for (int32_t s = 0; s < document.GetNumSections(); ++s) {
    everySectionHasLines = everySectionHasLines && document.GetSection(s)->GetNumLines() > 0;
  }
  if (everySectionHasLines) {
    document.Write(true, kCatalogIniOpenMode);
    Check(Scanned(folder) == scanned, "database.ini written again gives other entries or answers");
  }
  orbalux_fuzz::WriteFile(folder / "database.ini", KeysInCapitalsSeparatorsSwapped(input));
  Check(Scanned(folder) == scanned, "keys in capitals or the other separator give other entries or answers");
}
