// The opened database over a fixed data file and its format file: the input gives the keys of the database's
// section of database.ini, then (after a zero byte) the user's format file, then (after another) the
// system-supplied one. Opening never changes either format file; the variables it makes are found both by number
// and by name; hiding fields and restoring them gives every variable its hidden mark back; every key-reading
// operation and session set-up either answers or refuses with a library exception; and a variable saved into the
// user's file is there when the database is opened again.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/variable_flags.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "engine/subset/session_database_setup.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/incidence_folder.h"
#include "library/files/qm_field.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;

// The statistics of the six session kinds; the frequency kind by a code outside the list, which counts as one.
constexpr int32_t kStatistics[] = {statistic_codes::kCrudeRates,  statistic_codes::kRelativeSurvival,
                                   statistic_codes::kCaseListing, 20,
                                   statistic_codes::kMpSir,       statistic_codes::kCrudePrevalence};

std::vector<std::string_view> Parts(std::string_view input) {
  std::vector<std::string_view> parts;
  for (size_t at = input.find('\0'); parts.size() < 2 && at != std::string_view::npos; at = input.find('\0')) {
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + 1);
  }
  parts.push_back(input);
  parts.resize(3);
  return parts;
}

// The section's own keys first, so that the input's keys come after them (a repeated key is a duplicate line).
std::string DatabaseIni(std::string_view keys) {
  std::string ini = "[Database 1]\nID=1\nName=Fuzzed\nFormat=incid.fmt\nCaseHeader=incid.qds\nCase1=incid.cbf\n";
  ini += "StdFormat=system.fmt\nUserFormat=user.fmt\n";
  ini += keys;
  return ini + "\n";
}

// Every variable by number is found again by its name, and the numbers add up.
void CheckVariables(TObDatabase& database) {
  for (uint16_t n = 0; n < database.GetNumVariables(); ++n) {
    QmField& field = database.GetFieldByNumber(n);
    Check(database.GetFieldByName(field.GetName(), false, false) != nullptr, "a variable is not found by its name");
    if (field.GetCategory() > 0) {
      Accepts([&] { database.GetCategoryName(static_cast<uint16_t>(field.GetCategory() - 1)); });
    }
    Accepts([&] { database.GetFieldNumber(field.GetName(), false, false); });
    database.IsDiscrete(field.GetName());
    database.IsAgeVar(field.GetName(), nullptr);
    database.IsPopVar(field.GetName(), field.GetName());
    database.IsRateWarningVar(field.GetName(), nullptr);
    database.IsRefRateProblemVar(field.GetName());
    database.IsCalculatedVar(field.GetName());
  }
  Check(database.GetNumDataFields() == 4, "the data file's fields are not counted once");
}

void CheckHiding(TObDatabase& database) {
  std::vector<bool> before;
  for (uint16_t n = 0; n < database.GetNumVariables(); ++n) {
    before.push_back((database.GetFieldByNumber(n).GetFlags(false) & kFieldHidden) != 0);
  }
  std::vector<bool> saved;
  database.HideFieldsSaved(saved, kFieldUserDefined | kFieldMerged, "Related~PopVars~AgeVar", false);
  Check(saved == before, "hiding saved other marks than the variables had");
  database.ShowFields(kFieldCalculated, "PopVars", false);
  database.RestoreHiddenFields(saved, false);
  for (uint16_t n = 0; n < database.GetNumVariables(); ++n) {
    Check(((database.GetFieldByNumber(n).GetFlags(false) & kFieldHidden) != 0) == before[n],
          "restoring the hidden marks gave a variable another mark");
  }
}

void SetSessionsUp(TObDatabase& database) {
  for (int32_t code = 0; code <= 15; ++code) {
    database.HasSpecialVar(code, code % 2 == 0);
  }
  QmString text;
  database.GetCitation(text);
  database.IsEventDateSeparate();
  Accepts([&] { database.GetStdMilSection(true); });
  for (int32_t statistic : kStatistics) {
    TSession session(statistic);
    Accepts([&] { database.SetSessionVariables(session); });
    for (int32_t type = 1; type <= 3; ++type) {
      Accepts([&] { database.SetDataFiles(session, type); });
    }
    Accepts([&] { database.CheckSummaryFiles(&session, nullptr); });
    Accepts([&] { SetDatabaseSubsets(database, session); });
    Accepts([&] { database.SetExpectedRateFiles(session); });
  }
}

// A regrouping of Sex saved into the user's file comes back when the database opens again.
void CheckSavedVariable(TObData& catalogue, TObDatabase& database) {
  UserVarStruct definition;
  definition.name = "Fuzz Saved";
  definition.baseName = "Sex";
  definition.format.SetName("Fuzz Saved");
  definition.format.AddLine("1-2", "Both");
  definition.saveToFile = true;
  if (!database.IsUserFileWritable() || !database.AddUserVariable(definition)) {
    return;
  }
  TObDatabase again(catalogue);
  Check(again.Open(*catalogue.GetSectionByID(1, kDatabaseList), 0), "the database does not open again");
  Check(again.GetFieldByName("Fuzz Saved", true, false) != nullptr, "a saved variable is not there when reopened");
}

}  // namespace

ORBALUX_FUZZ_TARGET(opened_database) {
  const std::filesystem::path user = orbalux_fuzz::UseOwnProfile() / "user.fmt";
  const std::vector<std::string_view> parts = Parts(input);
  const std::filesystem::path& folder = orbalux_fuzz::ScratchFolder();
  orbalux_fuzz::WriteIncidenceTable(folder);
  orbalux_fuzz::WriteFile(folder / "database.ini", DatabaseIni(parts[0]));
  orbalux_fuzz::WriteFile(user, parts[1]);
  orbalux_fuzz::WriteFile(folder / "system.fmt", parts[2]);

  TObData catalogue;
  catalogue.AddLocation(folder.c_str());
  bool verified = false;
  if (!Accepts([&] { verified = catalogue.VerifyDataLocations(nullptr, false); }) || !verified ||
      catalogue.GetSectionByID(1, kDatabaseList) == nullptr) {
    return;
  }
  TObDatabase database(catalogue);
  bool opened = false;
  if (!Accepts([&] { opened = database.Open(*catalogue.GetSectionByID(1, kDatabaseList), 0); }) || !opened) {
    return;
  }
  Check(orbalux_fuzz::ReadFile(user) == parts[1], "opening changed the user's format file");
  Check(orbalux_fuzz::ReadFile(folder / "system.fmt") == parts[2], "opening changed the system-supplied file");
  CheckVariables(database);
  CheckHiding(database);
  SetSessionsUp(database);
  CheckSavedVariable(catalogue, database);
}
