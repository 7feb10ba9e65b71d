/*
 * Enters an exported rate table in the database.ini of its folder, so that the catalog lists it
 * under a numbered section. The section is put together from the table's ID and from the rate
 * session, then written in one go, and the caller gets the section number back. Both functions
 * build the table's location from the same helper, so the full path and the relative one in the
 * section agree.
 */
#include "engine/catalog/referent_rate_registration.h"

#include <algorithm>
#include <vector>

#include "engine/catalog/database_ini.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_ini_file.h"

namespace {

constexpr const char* kClassName = "RegisterReferentRateTable";

// ID 12 gives "DB12/DBID.12.rrb".
std::string RelativePath(int32_t id) {
  const std::string text = std::to_string(id);
  return "DB" + text + "/DBID." + text + ".rrb";
}

}  // namespace

std::string ReferentRateTablePath(const std::string& folder, int32_t id) {
  return folder + "/" + RelativePath(id);
}

int32_t RegisterReferentRateTable(const std::string& folder, const char* name, int32_t id,
                                  const TSession& session) try {
  const std::string path = folder + "/" + kDatabaseIniName;
  QmIniFile ini(path.c_str(), true, true, kCatalogIniOpenMode);
  int32_t number = 1;
  // Stops at the first gap: with sections 1 and 3 present, the new one is number 2.
  while (ini.GetSectionIndex(("ReferentRateTable" + std::to_string(number)).c_str(), 0, false) >= 0)
    ++number;
  QmIniSection& section = ini.AddSection(("ReferentRateTable" + std::to_string(number)).c_str());
  const std::string text = std::to_string(id);
  section.AddLine("Name", name);
  section.AddLine("ID", text.c_str());
  section.AddLine("UserFormat", ("RefRate." + text + ".fmt").c_str());
  section.AddLine("Sum1_1", RelativePath(id).c_str());
  section.AddLine("EventVar", session.GetSpecialString(special_strings::kMpSirEventBaseVar));
  std::vector<std::string> bases;
  for (const auto& variable : session.GetVariables()) {
    if (variable->GetDimension() == TSessionVar::kNotApplicable)
      continue;
    // Keeps the first occurrence of each base name: bases A, B, A give BaseVar1 = A and BaseVar2 =
    // B.
    if (std::find(bases.begin(), bases.end(), variable->GetBaseName()) == bases.end()) {
      bases.emplace_back(variable->GetBaseName());
    }
  }
  for (size_t i = 0; i < bases.size(); ++i) {
    section.AddLine(("BaseVar" + std::to_string(i + 1)).c_str(), bases[i].c_str());
  }
  ini.Write(true, kCatalogIniOpenMode);
  return number;
}
QM_TRAIL("RegisterReferentRateTable()", kClassName)
