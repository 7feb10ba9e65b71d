// The import of a variable-definition file: the input is the file, checked against a fixed incidence database (a
// rate session, no referent rates). A file the readers refuse, or whose variables are all refused, leaves the
// user's format file as it was; every accepted definition saved to the user's file reads back equal when the
// database is opened again.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/user_var_import.h"
#include "engine/session/session.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/incidence_folder.h"
#include "library/core/qm_ascii_case.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_dict.h"
#include "library/io/qm_ini_file.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;

constexpr const char* kDatabaseIni =
    "[Database 1]\nID=1\nName=Fuzzed\nFormat=incid.fmt\nCaseHeader=incid.qds\nCase1=incid.cbf\n"
    "UserFormat=user.fmt\nAgeVar=Age\n";
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const noexcept { return CompareNoCase(a, b) < 0; }
};
using SavedFormats = std::map<std::string, QmFormat, NoCaseLess>;

// Saves every accepted definition into the user's file; gives the formats saved, the last of each name.
SavedFormats Apply(TObDatabase& database, const TImportCheck& check) {
  SavedFormats saved;
  for (UserVarStruct definition : check.accepted) {
    definition.saveToFile = true;
    definition.action = database.GetFormat(definition.name) != nullptr ? UserVarStruct::kReplace : UserVarStruct::kAdd;
    bool applied = false;
    if (Accepts([&] { applied = database.UpdateUserVariable(nullptr, definition); }) && applied) {
      saved[definition.name.GetCString()] = definition.format;
    }
  }
  return saved;
}

}  // namespace

ORBALUX_FUZZ_TARGET(fmx_import) {
  const std::filesystem::path user = orbalux_fuzz::UseOwnProfile() / "user.fmt";
  const std::filesystem::path& folder = orbalux_fuzz::ScratchFolder();
  orbalux_fuzz::WriteIncidenceTable(folder);
  orbalux_fuzz::WriteFile(folder / "database.ini", kDatabaseIni);
  orbalux_fuzz::WriteFile(user, "");
  const std::filesystem::path file = folder / "import.fmx";
  orbalux_fuzz::WriteFile(file, input);

  TObData catalogue;
  catalogue.AddLocation(folder.c_str());
  Check(catalogue.VerifyDataLocations(nullptr, false), "the fixed database folder is not verified");
  TObDatabase database(catalogue);
  Check(database.Open(*catalogue.GetSectionByID(1, kDatabaseList), 0), "the fixed database does not open");
  const std::string before = orbalux_fuzz::ReadFile(user);

  TImportCheck check;
  const bool read = Accepts([&] {
    QmFormatDict formats(file.c_str(), true, 'I');
    QmIniFile document(file.c_str(), true, false, kCatalogIniOpenMode);
    check = CheckImportedVariables(document, formats, database, TSession::kRate);
  });
  if (!read || check.accepted.empty()) {
    Check(orbalux_fuzz::ReadFile(user) == before, "a refused file changed the user's format file");
    Check(orbalux_fuzz::ReadFile(file) == input, "reading the file changed it");
    return;
  }
  const SavedFormats saved = Apply(database, check);
  TObDatabase again(catalogue);
  Check(again.Open(*catalogue.GetSectionByID(1, kDatabaseList), 0), "the database does not open again");
  for (const auto& [name, format] : saved) {
    const std::shared_ptr<QmFormat> back = again.GetFormat(format.GetName());
    Check(back != nullptr, "an imported variable is not there when the database opens again");
    Check(*back == format, "an imported variable reads back with another definition");
  }
}
