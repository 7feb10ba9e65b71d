// The database.ini of a folder data location, scanned into a catalogue. Beside it lie a data file, a format file and
// a population file that sections may name. Every entry of the catalogue's four lists belongs to the location and
// points at a usable section with lines that classifies into that list with the entry's ID and number; the IDs of a
// list (the names of named standard populations) are unique and found again by the lookups; every usable section
// that classifies into a list has its ID (or name) in that list; and a second scan gives the same entries. The
// "YearVals" list of each standard population reads back to the same entries when written again.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/catalog/database_choice_lists.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "fuzz/catalog_profile.h"
#include "fuzz/fuzz_target.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"

namespace {

using orbalux_fuzz::Check;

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

}  // namespace

ORBALUX_FUZZ_TARGET(database_ini) {
  const orbalux_fuzz::CatalogProfile profile;
  const std::filesystem::path folder = orbalux_fuzz::ScratchFolder() / "data";
  std::filesystem::create_directories(folder / "folder.qds");
  orbalux_fuzz::WriteFile(folder / "database.ini", input);
  for (const char* name : {"cases.qds", "Formats.ini", "pop.qds"}) {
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
}
