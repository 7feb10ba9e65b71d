// A selection statement converted against a small opened database: the input gives the entered statement, then
// (after a zero byte) a stored converted statement as a session file would bring it. The database has a labelled
// field, a range format with a label, a Base11 field over a range format, a labelled field with room for stored
// values its labels no longer name, and the system-supplied regrouping "Age Groups" of Age.
//
// A statement the editor stores is written in a form that reads back to itself, converts again to the same two
// statements, and checks against the database to them once more (entered, converted, entered again). A stored pair
// that checks is a fixed point of the check too: its converted statement has a line for every entered line, and a
// second subset loaded with the two checks to the same two.
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/var_counter.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "engine/subset/ob_subset.h"
#include "fuzz/cbf_tables.h"
#include "fuzz/fuzz_target.h"
#include "library/io/qm_ini_file.h"
#include "library/search/qm_search_statement.h"
#include "tests/engine/subset/subset_formats.h"
#include "tests/library/drivers/cbf_table.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;

// The statistic of a case listing.
constexpr const char* kSystemFormats = "[Format=Age Groups]\n0-1=Young\n2-4=Older\n[Field Links]\nAge Groups=Age\n";
constexpr const char* kDatabaseIni =
    "[Database 1]\nID=1\nName=Fuzzed\nFormat=incid.fmt\nStdFormat=system.fmt\nCaseHeader=incid.qds\n"
    "Case1=incid.cbf\n";

// The data file's descriptor as the CBF driver writes it: Age and Sex in "Demographics", Year, Site and Morphology
// (Base11) in "Tumor".
const std::string& Descriptor() {
  static const std::string text = [] {
    const std::filesystem::path table = orbalux_fuzz::FixedFolder() / "subset";
    cbf_test::CreateTable(table.string(), {{"Age", 'S', 0, 0, 0, 8},
                                           {"Sex", 'S', 0, 0, 0, 2},
                                           {"Year", 'S'},
                                           {"Site", 'S', 0, 0, 0, 4},
                                           {"Morphology", 'U'}});
    const std::filesystem::path descriptor = orbalux_fuzz::FixedFolder() / "subset.qds";
    QmIniFile ini(descriptor.c_str(), true, false, orbalux_fuzz::kDescriptorOpenMode);
    ini.GetSection("FileInfo")->SetString("Category1", "Demographics");
    ini.GetSection("FileInfo")->SetString("Category2", "Tumor");
    for (int32_t field = 1; field <= 5; ++field) {
      ini.GetSection(("Field" + std::to_string(field)).c_str())->SetInt("Category", field <= 2 ? 1 : 2);
    }
    ini.GetSection("Field5")->SetString("UserDefined", "Base11");
    ini.Write(true, orbalux_fuzz::kDescriptorOpenMode);
    return orbalux_fuzz::ReadFile(descriptor);
  }();
  return text;
}

std::string Entered(TObSubset& subset) {
  return subset.GetStatement().GetSearchStatement();
}
std::string Converted(TObSubset& subset) {
  return subset.GetConvertedStatement().GetSearchStatement();
}

// A subset loaded with the two texts and checked against the database; false when the check refused them.
bool Verified(TObDatabase& database, TSession& session, const std::string& entered, const std::string& converted,
              TObSubset& subset) {
  subset.SetStatements(&database, TObSubset::kListingSelection, entered.c_str(), converted.c_str(), false);
  TVarCounter counter;
  return subset.Verify(&database, &session, &counter, false);
}

// The editor's store of the entered statement, and what its stored texts promise.
void CheckStored(TObDatabase& database, TSession& session, const QmSearchStatement& statement) {
  TObSubset subset;
  subset.SetStatements(&database, TObSubset::kListingSelection, "", "", false);
  QmString message;
  bool stored = false;
  if (!Accepts([&] { stored = subset.StoreStatement(statement, message); })) {
    orbalux_fuzz::Fail("storing a statement threw instead of refusing it with a message");
  }
  if (!stored) {
    Check(!message.IsEmpty(), "a statement was refused without a message");
    Check(Entered(subset).empty() && Converted(subset).empty(), "a refused statement was stored");
    return;
  }
  Check(message.IsEmpty(), "a stored statement left a message");
  const std::string entered = Entered(subset);
  const std::string converted = Converted(subset);
  Check(subset.GetConvertedStatement().GetNumLines() == subset.GetStatement().GetNumLines(),
        "the converted statement has another number of lines than the entered one");
  std::string reread;
  Check(Accepts([&] { reread = QmSearchStatement(entered.c_str()).GetSearchStatement(); }) && reread == entered,
        "the stored entered statement does not read back to itself");
  Check(Accepts([&] { reread = QmSearchStatement(converted.c_str()).GetSearchStatement(); }) && reread == converted,
        "the stored converted statement does not read back to itself");

  TObSubset again;
  again.SetStatements(&database, TObSubset::kListingSelection, "", "", false);
  Check(again.StoreStatement(QmSearchStatement(entered.c_str()), message), "a stored statement does not store again");
  Check(Entered(again) == entered && Converted(again) == converted,
        "storing the stored statement again gives other statements");

  TObSubset loaded;
  Check(Verified(database, session, entered, converted, loaded), "a stored statement does not check");
  Check(Entered(loaded) == entered && Converted(loaded) == converted, "checking a stored statement changed it");
}

// A stored pair as a session file brings it: the check refuses it or gives a fixed point.
void CheckLoaded(TObDatabase& database, TSession& session, std::string_view entered, std::string_view converted) {
  TObSubset subset;
  bool valid = false;
  if (!Accepts([&] { valid = Verified(database, session, std::string(entered), std::string(converted), subset); }) ||
      !valid) {
    return;
  }
  Check(subset.GetConvertedStatement().GetNumLines() == subset.GetStatement().GetNumLines(),
        "a checked pair has another number of converted lines than entered ones");
  const std::string checkedEntered = Entered(subset);
  const std::string checkedConverted = Converted(subset);
  TObSubset again;
  Check(Verified(database, session, checkedEntered, checkedConverted, again), "a checked pair does not check again");
  Check(Entered(again) == checkedEntered && Converted(again) == checkedConverted, "checking a checked pair changed it");
}

}  // namespace

ORBALUX_FUZZ_TARGET(subset_statement) {
  const size_t split = input.find('\0');
  const std::string_view entered = input.substr(0, split);
  const std::string_view converted = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  if (converted.find('\0') != std::string_view::npos) {
    return;
  }
  const std::filesystem::path& folder = orbalux_fuzz::ScratchFolder();
  orbalux_fuzz::WriteTable(folder, "incid", Descriptor(), "");
  orbalux_fuzz::WriteFile(folder / "incid.fmt", subset_test::kFormats);
  orbalux_fuzz::WriteFile(folder / "system.fmt", kSystemFormats);
  orbalux_fuzz::WriteFile(folder / "database.ini", kDatabaseIni);

  TObData catalogue;
  catalogue.AddLocation(folder.c_str());
  Check(catalogue.VerifyDataLocations(nullptr, false), "the database folder does not verify");
  TObDatabase database(catalogue);
  Check(database.Open(*catalogue.GetSectionByID(1, kDatabaseList), 0), "the database does not open");
  TSession session(statistic_codes::kCaseListing);

  const std::string text(entered);
  QmSearchStatement statement;
  if (Accepts([&] { statement = QmSearchStatement(text.c_str()); })) {
    CheckStored(database, session, statement);
  }
  CheckLoaded(database, session, entered, converted);
}
