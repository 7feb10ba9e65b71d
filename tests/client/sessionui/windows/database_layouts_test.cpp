// A saved session runs on its database as the program finds and stores it, on every road: the program's Execute (the
// Data page's store at every store, then the checks), run-session finding the database from the session's case file,
// and run-session given the database's folder. Over a location whose files live in a folder of their own, and over a
// database whose count has no format or whose expected-rate table describes its fields in a dictionary of its own (the
// checks read each field where the run reads it), each sample gives the sample's cells; over a database changed since
// the session was saved every road gives the program's; a name that no file of the run holds is refused alike, in one
// line naming the special string. Over a database laid out as a registry lays it out (fields without categories,
// files in a subfolder, keys in capitals, back-slashes, the expected-rate table in a data location of its own, both
// locations named in the preferences) each sample gives the sample's cells on every road; without each optional key
// of the database's section every road gives the same cells, or the same one-line refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "apps/make_database/database_generator.h"
#include "apps/make_database/database_ini_writer.h"
#include "apps/make_samples/sample_sessions.h"
#include "engine/calc/calc.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session_refusal.h"
#include "library/core/qm_ascii_case.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/client/sessionui/windows/pre_run_variants.h"
#include "tests/support/cached_registry_database.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/scenario_host.h"

namespace session_test {
namespace {

constexpr const char* kFrequency = "frequency.vf";
constexpr const char* kCrude = "crude-rates.vi";
constexpr const char* kTrends = "age-adjusted-trends.vi";
constexpr const char* kPrevalence = "prevalence.vp";
constexpr const char* kRelative = "survival-relative.vs";
constexpr const char* kPeriod = "survival-period.vs";
constexpr const char* kMpSir = "mpsir.vm";
constexpr const char* kRateTable = "ExpectedRateTable 1";
constexpr const char* kTableRule = "a field of the expected-rate table, from which the run reads expected survival";

const std::vector<const char*> kEverySample = {kFrequency,
                                               kCrude,
                                               "age-adjusted-trends.vi",
                                               "case-listing.vl",
                                               "survival-listing.vs",
                                               kRelative,
                                               kPeriod,
                                               "referent-rates.vi",
                                               kMpSir,
                                               kPrevalence};

// The text of a warning box, and the message of the box of an unexpected exception.
constexpr int kWarningTextId = 22010;
constexpr int kExceptionMessageId = 101;

// The boxes of the program's Execute, answered as run-session answers them: a question Yes, any other box, a
// warning box and the box of an exception OK; each box's text (an exception's message) is kept, in order.
class TAnsweringHost : public TScenarioHost {
 public:
  TAnsweringHost() {
    OnDialog("WarningRepeatBox", [this](TDialogDriver& box) {
      boxes.push_back(box.GetText(kWarningTextId));
      box.Click(IDOK);
    });
    OnDialog("ExceptionBox", [this](TDialogDriver& box) {
      boxes.push_back(box.GetText(kExceptionMessageId));
      box.Click(IDOK);
    });
  }
  int MessageBox(TWindow*, const std::string& text, const std::string&, uint32_t type) override {
    boxes.push_back(text);
    const uint32_t buttons = type & MB_TYPEMASK;
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
  }

  std::vector<std::string> boxes;
};

// The data locations of the preferences, which the program's catalogue and run-session read, naming the folders
// while it lives; the program's catalogue is loaded from them.
class TPreferredLocations {
 public:
  explicit TPreferredLocations(const std::vector<std::string>& folders) : count_(static_cast<int32_t>(folders.size())) {
    for (int32_t n = 1; n <= count_; ++n) {
      TPreferences().SetDataLocation((folders[n - 1] + "/").c_str(), n, true);
    }
    GetObData().LoadLocations();
    EXPECT_TRUE(GetObData().VerifyDataLocations(nullptr, false));
  }
  TPreferredLocations(const TPreferredLocations&) = delete;
  TPreferredLocations& operator=(const TPreferredLocations&) = delete;
  ~TPreferredLocations() {
    for (int32_t n = 1; n <= count_; ++n) {
      TPreferences().SetDataLocation("", n, true);
    }
    GetObData().Clear();
  }

 private:
  int32_t count_;
};

// What a road gave: the cells of its result, or the line of its refusal (the program's box as one line).
struct TRoad {
  bool ran = false;
  std::string text;
};

class DatabaseLayoutsTest : public PreRunVariantsTest {
 protected:
  // The edits that make the sample's session name the files of a database of the sample's records in the locations:
  // each file of the sample database, named from its folder, is found in the first location that holds it, in the
  // subfolder or in the location's folder itself.
  std::vector<session_edit::Edit> FilesIn(const char* sample, const std::vector<std::string>& locations,
                                          const std::string& subfolder) {
    const std::string text = io_test::ReadAll(kSamples + "/" + sample + ".txt");
    const std::string original = kSamples + "/database/";
    std::vector<session_edit::Edit> edits;
    const size_t files = text.find("[Files]\r\n");
    for (size_t at = text.find("\r\n", files) + 2; at < text.size() && text.compare(at, 2, "\r\n") != 0;) {
      const size_t end = text.find("\r\n", at);
      const std::string line = text.substr(at, end - at);
      const size_t equals = line.find('=');
      at = end + 2;
      if (line.compare(equals + 1, original.size(), original) != 0) {
        continue;
      }
      const std::string name = line.substr(equals + 1 + original.size());
      std::string found;
      for (const std::string& location : locations) {
        const std::string inSubfolder = subfolder.empty() ? name : subfolder + "/" + name;
        for (const std::string& path : {location + "/" + inSubfolder, location + "/" + name}) {
          std::error_code ignored;
          if (found.empty() && std::filesystem::is_regular_file(path, ignored)) {
            found = path;
          }
        }
      }
      EXPECT_FALSE(found.empty()) << sample << " names " << name << ", which no location holds";
      edits.push_back({sample, "Files", Keep(line.substr(0, equals)), Keep(found)});
    }
    EXPECT_FALSE(edits.empty()) << sample;
    return edits;
  }

  // The program's Execute of the session, every box answered as run-session answers it.
  TRoad ProgramRoad(const std::string& session) {
    std::optional<std::string> cells;
    std::vector<std::string> boxes;
    {
      TAnsweringHost host;
      Client().OpenFile(session);
      if (TMDISession* window = LastSessionWindow(); window != nullptr) {
        cells = RunOrRefuse(*window);
      } else {
        ADD_FAILURE() << "the program opened no window of the session";
      }
      boxes = host.boxes;
    }
    CloseSessionWindows();
    if (cells) {
      return {true, *cells};
    }
    EXPECT_FALSE(boxes.empty()) << "Execute started no job and showed no box";
    return {false, boxes.empty() ? std::string() : OneLine(boxes.back())};
  }

  // run-session's road, with the further arguments; a refusal's line without "run-session: ".
  static TRoad RunSessionRoad(const std::string& session, const std::vector<std::string>& more) {
    const io_test::TempDir folder;
    std::vector<std::string> arguments = {session, "--cells", folder.Path("cells.tsv")};
    arguments.insert(arguments.end(), more.begin(), more.end());
    const run_session_test::ProgramRun run =
        run_session_test::RunProgram(RUN_SESSION_PROGRAM, arguments, folder.Path());
    if (run.status == 0) {
      return {true, io_test::ReadAll(folder.Path("cells.tsv"))};
    }
    EXPECT_EQ(run.status, 1) << run.errors;
    const std::string line = LastLine(run.errors);
    const std::string prefix = "run-session: ";
    return {false, OneLine(line.starts_with(prefix) ? line.substr(prefix.size()) : line)};
  }

  // The edited session on the three roads: the program's Execute, run-session finding the database from the
  // session's case file, and run-session given the database's folder. They give the same cells, or the same refusal
  // (run-session's line begins with the program's box, which does not name the places); answers run-session's road
  // from the case file (the program's cells where it ran).
  TRoad EveryRoad(const std::vector<session_edit::Edit>& edits, const std::string& databaseFolder) {
    const io_test::TempDir folder;
    const std::string path = EditedSession(edits, folder);
    const TRoad program = ProgramRoad(path);
    const std::pair<const char*, TRoad> roads[] = {{"found from the session's case file", RunSessionRoad(path, {})},
                                                   {"with --data", RunSessionRoad(path, {"--data", databaseFolder})}};
    for (const auto& [what, road] : roads) {
      SCOPED_TRACE(what);
      EXPECT_EQ(road.ran, program.ran) << (program.ran ? "the program ran, run-session refused: " + road.text
                                                       : "the program refused: " + program.text);
      if (road.ran && program.ran) {
        EXPECT_FALSE(program.text.empty());
        EXPECT_EQ(FirstDifference(program.text, road.text), "");
      } else if (!road.ran && !program.ran) {
        EXPECT_TRUE(!program.text.empty() && road.text.starts_with(program.text))
            << "program: " << program.text << "\nrun-session: " << road.text;
      }
    }
    return program.ran ? program : roads[0].second;
  }

  // The value of a key of the copy's database section.
  std::string CopyKey(const std::string& key) const {
    QmIniFile ini((DatabaseCopy() + "/" + kDatabaseIniName).c_str(), true, false, kCatalogIniOpenMode);
    return ini.GetSection(kSampleDatabaseSection)->GetString(key.c_str(), "");
  }
};

TEST_F(DatabaseLayoutsTest, EverySampleRunsOverALocationWhoseFilesLiveInASubfolder) {
  for (const char* sample : kEverySample) {
    SCOPED_TRACE(sample);
    const std::vector<session_edit::Edit> edits = UseDatabaseCopyIn(sample, "reg");
    EXPECT_EQ(CopyKey("Case1").rfind("reg/", 0), 0u);
    EXPECT_EQ(FirstDifference(CellsOnEveryRoad(edits), SampleCells(sample)), "");
  }
}

// database.ini written on another system: its keys in capitals and its file names with back-slashes
// ("CASE1=reg\cases1.cbf", "SUM1_1=reg\DB1000\DBID.1000.rrb"). The samples that read each kind of file (summary,
// case and population files, a standard population, an expected-rate and a referent-rate table) give their cells on
// every road; the prevalence sample's statistic page finds the population files and keeps its rates.
TEST_F(DatabaseLayoutsTest, KeysInCapitalsAndBackSlashesRunOnEveryRoad) {
  for (const char* sample : {kFrequency, kCrude, kRelative, kMpSir, kPrevalence}) {
    SCOPED_TRACE(sample);
    const std::vector<session_edit::Edit> edits = UseDatabaseCopyIn(sample, "reg");
    {
      QmIniFile ini((DatabaseCopy() + "/" + kDatabaseIniName).c_str(), true, false, kCatalogIniOpenMode);
      for (int32_t i = 0; i < ini.GetNumSections(); ++i) {
        QmIniSection& section = *ini.GetSection(i);
        for (int32_t k = 0; k < section.GetNumLines(); ++k) {
          QmIniLine& line = section.GetLine(k);
          std::string key = line.GetKey();
          std::string value = line.GetValue();
          if (value.starts_with("reg/")) {
            std::transform(key.begin(), key.end(), key.begin(), [](char c) { return AsciiUpper(c); });
            std::replace(value.begin(), value.end(), '/', '\\');
            line.SetKey(key.c_str());
            line.SetValue(value.c_str());
          }
        }
      }
      ini.Write(true, kCatalogIniOpenMode);
    }
    ChangeDatabaseCopy({});
    EXPECT_EQ(CopyKey("CASE1"), "reg\\cases1.cbf");
    EXPECT_EQ(FirstDifference(CellsOnEveryRoad(edits), SampleCells(sample)), "");
  }
}

// The expected-rate table in a data location of its own, both locations named in the preferences that the program
// and run-session read: the survival samples give their cells on every road.
TEST_F(DatabaseLayoutsTest, AnExpectedRateTableInALocationOfItsOwnServesEveryRoad) {
  for (const char* sample : {kRelative, kPeriod}) {
    SCOPED_TRACE(sample);
    const std::string& expected = SampleCells(sample);
    const std::vector<session_edit::Edit> edits = UseDatabaseCopy(sample, {});
    const io_test::TempDir rates;
    {
      QmIniFile ini((DatabaseCopy() + "/" + kDatabaseIniName).c_str(), true, false, kCatalogIniOpenMode);
      QmIniFile table(rates.Path(kDatabaseIniName).c_str(), true, true, kCatalogIniOpenMode);
      table.AddSection(*ini.GetSection(kRateTable));
      table.Write(true, kCatalogIniOpenMode);
      ini.DeleteSection(kRateTable);
      ini.Write(true, kCatalogIniOpenMode);
    }
    for (const auto& entry : std::filesystem::directory_iterator(DatabaseCopy())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("expected_rates.")) {
        std::filesystem::rename(entry.path(), rates.Path(name));
      } else if (name == "registry.fmt") {
        std::filesystem::copy_file(entry.path(), rates.Path(name));
      }
    }
    TPreferences().SetDataLocation((DatabaseCopy() + "/").c_str(), 1, true);
    TPreferences().SetDataLocation((rates.Path() + "/").c_str(), 2, true);
    GetObData().LoadLocations();
    EXPECT_TRUE(GetObData().VerifyDataLocations(nullptr, false));
    EXPECT_EQ(FirstDifference(CellsOnEveryRoad(edits), expected), "");
  }
}

// Two database.ini describe one database: the location the preferences name, and another beside the case files with
// a population divisor of its own. Every road runs on the catalogue's database, as the program does; without the
// preferences, run-session takes the one beside the case files.
TEST_F(DatabaseLayoutsTest, ThePreferencesDatabaseComesBeforeAnotherBesideTheCaseFiles) {
  const std::string& expected = SampleCells(kCrude);
  const std::vector<session_edit::Edit> edits = UseDatabaseCopyIn(kCrude, "reg");
  std::string beside = io_test::ReadAll(kSamples + "/database/" + kDatabaseIniName);
  const std::string id = "\r\nID=1\r\n";
  beside.replace(beside.find(id), id.size(), id + "PopulationCountDivisor=10\r\n");
  io_test::WriteAll(DatabaseCopy() + "/reg/" + kDatabaseIniName, beside);
  const io_test::TempDir folder;
  const std::string session = EditedSession(edits, folder);
  EXPECT_NE(FirstDifference(RunSessionCells(session, {}), expected), "") << "the database beside the case files";

  TPreferences().SetDataLocation((DatabaseCopy() + "/").c_str(), 1, true);
  GetObData().LoadLocations();
  EXPECT_TRUE(GetObData().VerifyDataLocations(nullptr, false));
  EXPECT_EQ(FirstDifference(CellsOnEveryRoad(edits), expected), "");
}

struct TLayout {
  const char* what;
  synthetic_registry::TableFormats formats;
  // The samples whose runs read the fields it describes otherwise.
  std::vector<const char*> samples;
};

TEST_F(DatabaseLayoutsTest, TheSamplesGiveTheirCellsWhereTheTablesFieldsHaveNoFormatOfTheDatabase) {
  const TLayout layouts[] = {
      {"a count without a format", {.count = false}, {kFrequency, kCrude, kTrends, kPrevalence}},
      {"an expected-rate table with a format file of its own", {.rateTableApart = true}, {kRelative, kPeriod}},
  };
  for (const TLayout& layout : layouts) {
    for (const char* sample : layout.samples) {
      SCOPED_TRACE(std::string(layout.what) + ": " + sample);
      const std::vector<session_edit::Edit> edits = UseLaidOutDatabaseCopy(sample, layout.formats);
      const std::string& expected = SampleCells(sample);
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(FirstDifference(CellsOnEveryRoad(edits), expected), "");
    }
  }
}

// A database changed after the session was saved: every road runs on it as it is now, as the program's Data page
// stores it at Execute, and its cells are not the saved database's.
TEST_F(DatabaseLayoutsTest, ADatabaseChangedSinceTheSaveRunsAsTheProgramStoresIt) {
  struct Change {
    const char* what;
    const char* sample;
    std::vector<std::pair<std::string, std::string>> lines;
  };
  // The keys are read from a copy made for reading them.
  UseDatabaseCopy("crude-rates.vi", {});
  const std::string secondCases = CopyKey("Case2");
  const std::string behaviour = CopyKey("Behavar");
  const std::string person = CopyKey("PersonIDVars") + "~" + CopyKey("RecordOrderVar");
  const std::vector<Change> changes = {
      {"a third case file", "survival-relative.vs", {{"Case3", "more-" + secondCases}}},
      {"another behaviour", "crude-rates.vi", {{"Behavar", behaviour.substr(0, behaviour.find('~')) + "~2"}}},
      {"another person", "case-listing.vl", {{"PersonIDVars", person}}},
      {"a population divisor", "crude-rates.vi", {{"PopulationCountDivisor", "10"}}},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    const std::vector<session_edit::Edit> edits = UseDatabaseCopy(change.sample, {});
    // The second case file with its index and log, as a third.
    const std::string stem = secondCases.substr(0, secondCases.find('.') + 1);
    for (const auto& entry : std::filesystem::directory_iterator(DatabaseCopy())) {
      if (const std::string name = entry.path().filename().string(); name.starts_with(stem)) {
        std::filesystem::copy_file(entry.path(), DatabaseCopy() + "/more-" + name);
      }
    }
    ChangeDatabaseCopy(change.lines);
    EXPECT_NE(FirstDifference(CellsOnEveryRoad(edits), SampleCells(change.sample)), "");
  }
}

struct TMissingName {
  const char* what;
  const char* sample;
  // The key of database.ini that names the field, in its section.
  const char* section;
  const char* key;
  const char* value;
  std::string rule;
};

// The name comes from database.ini, and the refusal names it there: its file, section and key.
TEST_F(DatabaseLayoutsTest, ANameNoFileOfTheRunHoldsIsRefusedAlikeNamingItsKeyOfDatabaseIni) {
  const TMissingName names[] = {
      {"a count the summary files lack", kFrequency, kSampleDatabaseSection, "Countvar", "No Such Count",
       "a field of the summary files, which the count pass adds up"},
      {"a count the population files lack", kCrude, kSampleDatabaseSection, "Countvar", "No Such Count",
       TCalc::kPopulationCountRule},
      {"a rate the expected-rate table lacks", kRelative, kRateTable, "Ratevar", "No Such Rate", kTableRule},
      {"a year the expected-rate table lacks", kPeriod, kRateTable, "Yearvar", "No Such Year~90-123", kTableRule},
  };
  for (const TMissingName& name : names) {
    SCOPED_TRACE(name.what);
    const std::vector<session_edit::Edit> edits = UseDatabaseCopy(name.sample, {{name.key, name.value}}, name.section);
    const std::string refusal = "Invalid File - \"" + std::string(name.key) + "\" in section [" + name.section +
                                "] of " + DatabaseCopy() + "/database.ini is not " + name.rule + ": \"" + name.value +
                                "\"";
    const io_test::TempDir folder;
    ASSERT_TRUE(Client().OpenFile(EditedSession(edits, folder)));
    TMDISession* window = LastSessionWindow();
    ASSERT_NE(window, nullptr);
    ui.ExpectBox("ALERT:\n\n" + refusal, "Execute").WithType(MB_OK | MB_ICONEXCLAMATION).Answer(IDOK);
    window->DoCommand(TMDISession::kExecuteCommand);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{EditedSession(edits, folder)},
          std::vector<std::string>{kSamples + "/" + name.sample, "--data", DatabaseCopy()}}) {
      const run_session_test::ProgramRun run =
          run_session_test::RunProgram(RUN_SESSION_PROGRAM, arguments, folder.Path());
      EXPECT_EQ(run.status, 1) << run.errors;
      EXPECT_EQ(LastLine(run.errors), "run-session: " + refusal) << run.errors;
    }
  }
}

// A registry's layout of the sample database's records: every sample gives the sample's cells on every road.
TEST_F(DatabaseLayoutsTest, EverySampleGivesItsCellsOverARegistrysLayoutOnEveryRoad) {
  const io_test::TempDir folder;
  const std::string database = folder.Path("registry");
  const std::string rates = folder.Path("rates");
  synthetic_registry::RegistryDatabaseOptions options;
  options.folder = database;
  options.cases = sample_sessions::kSampleCases;
  options.seed = sample_sessions::kSampleSeed;
  options.layout = {.categories = false,
                    .subfolder = "data/reg",
                    .capitalKeys = true,
                    .backslashes = true,
                    .omittedKeys = {"Citation", "FootNote", "StdMilDefaultVal"},
                    .rateLocation = rates};
  test_support::WriteCachedRegistryDatabase(options);
  // The referent-rate table that make-samples made of the same records, in its own folder of the location.
  {
    std::filesystem::copy(kSamples + "/database/DB1000", database + "/DB1000");
    QmIniFile sample((kSamples + "/database/" + kDatabaseIniName).c_str(), true, false, kCatalogIniOpenMode);
    QmIniFile ini((database + "/" + kDatabaseIniName).c_str(), true, false, kCatalogIniOpenMode);
    QmIniSection& from = *sample.GetSection("ReferentRateTable1");
    QmIniSection& to = ini.AddSection("ReferentRateTable1");
    for (int32_t k = 0; k < from.GetNumLines(); ++k) {
      const std::string key = from.GetLine(k).GetKey();
      const std::string value = from.GetLine(k).GetValue();
      to.AddLine(synthetic_registry::LaidOutKey(options.layout, key.c_str()).c_str(),
                 (key == "Sum1_1" ? synthetic_registry::LaidOutFileName(options.layout, value) : value).c_str());
    }
    ini.Write(true, kCatalogIniOpenMode);
  }
  const TPreferredLocations locations({database, rates});
  for (const char* sample : kEverySample) {
    SCOPED_TRACE(sample);
    const TRoad road = EveryRoad(FilesIn(sample, {database, rates}, options.layout.subfolder), database);
    EXPECT_TRUE(road.ran) << road.text;
    EXPECT_EQ(FirstDifference(road.text, SampleCells(sample)), "");
  }
}

// Where a refusal's line names the database.ini of the test's database copy.
const std::string kDatabaseIniPlace = "<database.ini>";

// A key of the database's section that a registry's database may leave out.
struct TLeftOutKey {
  const char* key;
  // The samples refused where the run needs the key, and run-session's line after "run-session: ".
  std::map<std::string, std::string> refused = {};
  // The samples whose cells are not the sample's without it: the key selects the cases or the populations they
  // count.
  std::vector<std::string> changed = {};
};

void PrintTo(const TLeftOutKey& left, std::ostream* out) {
  *out << left.key;
}

class LeftOutKeyTest : public DatabaseLayoutsTest, public ::testing::WithParamInterface<TLeftOutKey> {};

// Without the key, every sample gives the same cells on every road (the sample's, but where the key selects what it
// counts), or the same one-line refusal where the run needs the key.
TEST_P(LeftOutKeyTest, EverySampleRunsAlikeOnEveryRoad) {
  const TLeftOutKey& left = GetParam();
  const io_test::TempDir folder;
  const std::string database = folder.Path("database");
  std::filesystem::copy(kSamples + "/database", database, std::filesystem::copy_options::recursive);
  {
    QmIniFile ini((database + "/" + kDatabaseIniName).c_str(), true, false, kCatalogIniOpenMode);
    QmIniSection& section = *ini.GetSection(kSampleDatabaseSection);
    ASSERT_GE(section.FindKey(left.key), 0) << left.key;
    section.SetString(left.key, "");
    ini.Write(true, kCatalogIniOpenMode);
  }
  const TPreferredLocations locations({database});
  for (const char* sample : kEverySample) {
    SCOPED_TRACE(sample);
    const TRoad road = EveryRoad(FilesIn(sample, {database}, ""), database);
    const auto refusal = left.refused.find(sample);
    if (refusal != left.refused.end()) {
      EXPECT_FALSE(road.ran);
      std::string expected = OneLine(refusal->second);
      if (const size_t place = expected.find(kDatabaseIniPlace); place != std::string::npos) {
        expected.replace(place, kDatabaseIniPlace.size(), database + "/" + kDatabaseIniName);
      }
      EXPECT_EQ(road.text, expected);
      continue;
    }
    EXPECT_TRUE(road.ran) << road.text;
    if (road.ran && std::find(left.changed.begin(), left.changed.end(), sample) == left.changed.end()) {
      EXPECT_EQ(FirstDifference(road.text, SampleCells(sample)), "");
    }
  }
}

// A required key's refusal, and the line of a key of database.ini that names no field the run reads.
std::string MissingKey(const char* key) {
  return std::string("Could not save session using a database which is not valid.  Could not find database key \"") +
         key + "\"";
}
std::string NoField(const char* key, const char* rule) {
  return std::string("Invalid File - \"") + key + "\" in section [" + kSampleDatabaseSection + "] of " +
         kDatabaseIniPlace + " is not " + rule + ": \"\"";
}

// The samples that count populations, and those that select the rate dialog's standard selections.
const std::vector<std::string> kPopulationSamples = {kCrude, kTrends, "referent-rates.vi", kPrevalence};
const std::vector<std::string> kRateSamples = {kCrude, kTrends, "referent-rates.vi"};

INSTANTIATE_TEST_SUITE_P(
    OptionalKeys, LeftOutKeyTest,
    ::testing::Values(
        // Without a geographic level every population record counts.
        TLeftOutKey{"Geogvar", {}, kPopulationSamples}, TLeftOutKey{"Behavar", {}, kRateSamples},
        TLeftOutKey{"AgeSelectVar", {}, {kCrude, kTrends, "referent-rates.vi", kPrevalence}},
        TLeftOutKey{"SexSelectVar"}, TLeftOutKey{"PublicSelectVar", {}, kRateSamples},
        TLeftOutKey{"RptSrcvar", {}, {"mpsir.vm", kPrevalence}}, TLeftOutKey{"FirstMaligVar", {}, {kPrevalence}},
        TLeftOutKey{"StdMilDefaultVal"}, TLeftOutKey{"MicroConfvar"}, TLeftOutKey{"ActFollowvar"},
        TLeftOutKey{"Seqnumvar", {{"mpsir.vm", MissingKey("SeqNumVar")}}}, TLeftOutKey{"NumberRecordsVar"},
        // The age at the prevalence date is grouped by the database's age values.
        TLeftOutKey{"AgeVarValues",
                    {{kPrevalence, NoField("AgeVarValues",
                                           "entries of a value, \"~\" and an age or the lowest and highest age of a "
                                           "range such as \"0~0-4\", separated by \";\" (it lists no ages)")}}},
        TLeftOutKey{"Citation"}, TLeftOutKey{"FootNote"}, TLeftOutKey{"EventDateName1"},
        TLeftOutKey{"Yearvar", {}, {kTrends}}, TLeftOutKey{"Agevar", {}, {kTrends, kPrevalence}},
        // The count passes add the count field up.
        TLeftOutKey{"Countvar",
                    {{kFrequency, NoField("Countvar", "a field of the summary files, which the count pass adds up")},
                     {kCrude, NoField("Countvar", TCalc::kPopulationCountRule)},
                     {kTrends, NoField("Countvar", TCalc::kPopulationCountRule)},
                     {"referent-rates.vi", NoField("Countvar", TCalc::kPopulationCountRule)},
                     {kPrevalence, NoField("Countvar", TCalc::kPopulationCountRule)}}},
        TLeftOutKey{"PersonIDVars",
                    {{"mpsir.vm", MissingKey("PersonIDVars")}, {kPrevalence, MissingKey("PersonIDVars")}},
                    {"case-listing.vl"}},
        TLeftOutKey{"RecordOrderVar",
                    {{"case-listing.vl", NoField("RecordOrderVar", "a field of the database")},
                     {"mpsir.vm", MissingKey("RecordOrderVar")},
                     {kPrevalence, MissingKey("RecordOrderVar")}}}),
    [](const ::testing::TestParamInfo<TLeftOutKey>& info) { return std::string(info.param.key); });

}  // namespace
}  // namespace session_test
