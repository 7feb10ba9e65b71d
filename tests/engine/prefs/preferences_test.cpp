#include "engine/prefs/preferences.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/prefs/path_helpers.h"
#include "engine/prefs/registry_store.h"
#include "tests/engine/prefs/profile_fixture.h"
#include "tests/support/io_test_support.h"

namespace {

using Preferences = prefs_test::ProfileFixture;

constexpr const char* kKey = TPreferences::kKey;

enum class Kind { kInteger, kFlag, kText, kReal };

// One stored value: its name and kind, a read through its accessor (as text), a write of a value that is not the
// default, and what the read gives before and after the write.
struct ValueRow {
  std::string name;
  Kind kind;
  std::function<std::string()> get;
  std::function<bool()> set;
  std::string fresh;
  std::string changed;
};

std::string Text(const QmString& text) {
  return text.GetCString();
}

ValueRow Integer(const char* name, int32_t (TPreferences::*get)() const, bool (TPreferences::*set)(int32_t) const,
                 int32_t fresh) {
  return {name,
          Kind::kInteger,
          [=] { return std::to_string((TPreferences().*get)()); },
          [=] { return (TPreferences().*set)(fresh + 7); },
          std::to_string(fresh),
          std::to_string(fresh + 7)};
}

ValueRow Flag(const char* name, bool (TPreferences::*get)() const, bool (TPreferences::*set)(bool) const, bool fresh) {
  const auto text = [](bool value) { return std::string(value ? "true" : "false"); };
  return {name,
          Kind::kFlag,
          [=] { return text((TPreferences().*get)()); },
          [=] { return (TPreferences().*set)(!fresh); },
          text(fresh),
          text(!fresh)};
}

ValueRow String(const char* name, QmString& (TPreferences::*get)(QmString&) const,
                bool (TPreferences::*set)(const char*) const) {
  return {name,
          Kind::kText,
          [=] {
            QmString value("stale");
            return Text((TPreferences().*get)(value));
          },
          [=] { return (TPreferences().*set)(name); },
          "",
          name};
}

ValueRow Level(const char* name, int32_t parameter) {
  return {name,
          Kind::kReal,
          [=] { return std::to_string(TPreferences().GetSignificanceLevel(parameter)); },
          [=] { return TPreferences().SetSignificanceLevel(parameter, 0.01 * parameter); },
          "0.050000",
          std::to_string(0.01 * parameter)};
}

// A folder value read through an accessor with its own separator rule.
ValueRow Folder(const char* name, const std::function<QmString&(QmString&)>& get, const char* written,
                const char* read) {
  return {name,
          Kind::kText,
          [=] {
            QmString value("stale");
            return Text(get(value));
          },
          [=] { return TPreferences().SetString(name, written); },
          "",
          read};
}

TEST_F(Preferences, FreshProfileGivesEveryDefaultAndEachValueKeepsItsKind) {
  const TPreferences p;
  const std::vector<ValueRow> rows = {
      Integer("DefaultFontSize", &TPreferences::GetDefaultFontSize, &TPreferences::SetDefaultFontSize, 0),
      Integer("IncDecimalPlaces", &TPreferences::GetIncDecimalPlaces, &TPreferences::SetIncDecimalPlaces, 0),
      Integer("PrevDecimalPlaces", &TPreferences::GetPrevDecimalPlaces, &TPreferences::SetPrevDecimalPlaces, 0),
      Integer("MPSIRDecimalPlaces", &TPreferences::GetMPSIRDecimalPlaces, &TPreferences::SetMPSIRDecimalPlaces, 0),
      Integer("SrvDecimalPlaces", &TPreferences::GetSrvDecimalPlaces, &TPreferences::SetSrvDecimalPlaces, 0),
      Integer("CasesPer", &TPreferences::GetCasesPer, &TPreferences::SetCasesPer, 100000),
      Integer("ExpDelimiter", &TPreferences::GetExpDelimiter, &TPreferences::SetExpDelimiter, 0),
      Integer("ExpMissing", &TPreferences::GetExpMissing, &TPreferences::SetExpMissing, 0),
      Integer("ExpVariableFormat", &TPreferences::GetExpVariableFormat, &TPreferences::SetExpVariableFormat, 0),
      {"Priority", Kind::kInteger, [&] { return std::to_string(p.GetInt("Priority", 1)); },
       [&] { return p.SetInt("Priority", 2); }, "1", "2"},
      {"IPPort", Kind::kInteger, [&] { return std::to_string(p.GetIPPort()); },
       [&] { return p.SetInt("IPPort", 2038); }, "0", "2038"},
      Flag("SrvDisplayAsPercents", &TPreferences::GetSrvDisplayAsPercents, &TPreferences::SetSrvDisplayAsPercents,
           true),
      Flag("PreferencesAtStart", &TPreferences::GetPreferencesAtStart, &TPreferences::SetPreferencesAtStart, false),
      Flag("PrintShaded", &TPreferences::GetPrintShaded, &TPreferences::SetPrintShaded, true),
      Flag("PrintUserVarDefs", &TPreferences::GetPrintUserVarDefs, &TPreferences::SetPrintUserVarDefs, true),
      Flag("PrintSeparateMtxPgs", &TPreferences::GetPrintSeparateMtxPgs, &TPreferences::SetPrintSeparateMtxPgs, false),
      Flag("SaveToDict", &TPreferences::GetSaveToDict, &TPreferences::SetSaveToDict, true),
      Flag("ExpUnixFile", &TPreferences::GetExpUnixFile, &TPreferences::SetExpUnixFile, false),
      Flag("ExpColumnVars", &TPreferences::GetExpColumnVars, &TPreferences::SetExpColumnVars, false),
      Flag("ExpFieldNames", &TPreferences::GetExpFieldNames, &TPreferences::SetExpFieldNames, false),
      Flag("ExpRemoveFlags", &TPreferences::GetExpRemoveFlags, &TPreferences::SetExpRemoveFlags, false),
      Flag("ExpRemoveSeparators", &TPreferences::GetExpRemoveSeparators, &TPreferences::SetExpRemoveSeparators, false),
      Flag("ExpSaveAsGZip", &TPreferences::GetExpSaveAsGZip, &TPreferences::SetExpSaveAsGZip, false),
      Flag("ExpUseQuotes", &TPreferences::GetExpUseQuotes, &TPreferences::SetExpUseQuotes, false),
      {"WinIsMaximized", Kind::kFlag,
       [&] {
         TWindowPlacement window;
         return std::to_string(p.GetWindowPlacement(window, nullptr));
       },
       [&] {
         return p.SetWindowPlacement(TWindowPlacement{1, 2, 3, 4, false, false}, nullptr);
       },
       "3", "1"},
      String("DefaultFontName", &TPreferences::GetDefaultFontName, &TPreferences::SetDefaultFontName),
      String("RemoteLastUser", &TPreferences::GetRemoteLastUser, &TPreferences::SetRemoteLastUser),
      {"UpdatePath", Kind::kText, [&] { return Text(p.GetString("UpdatePath", QmString() = "stale")); },
       [&] { return p.SetUpdatePath("/opt/orbalux"); }, "", "/opt/orbalux"},
      {"ServerLoginMessage", Kind::kText, [&] { return Text(p.GetString("ServerLoginMessage", QmString() = "x")); },
       [&] { return p.SetServerLoginMessage("20240101"); }, "", "20240101"},
      {"DataTab3", Kind::kText, [&] { return Text(p.GetDataTab(3, QmString() = "stale")); },
       [&] { return p.SetDataTab(3, "1~0~80~120"); }, "", "1~0~80~120"},
      Folder(
          "DataLocation1", [&](QmString& t) -> QmString& { return p.GetDataLocation(t, 1, false); }, "/d1", "/d1/"),
      Folder(
          "DataLocationSel1", [&](QmString& t) -> QmString& { return p.GetDataLocation(t, 1, true); }, "/s1", "/s1/"),
      Folder(
          "DataPrimary", [&](QmString& t) -> QmString& { return p.GetDataPrimary(t); }, "/p", "/p/"),
      Folder(
          "DataSecondaryRecent2", [&](QmString& t) -> QmString& { return p.GetDataSecondary(t, 2); }, "/s", "/s/"),
      Folder(
          "DataTemp", [&](QmString& t) -> QmString& { return p.GetDataTemp(t); }, "/t", "/t/"),
      Folder(
          "DataUserRecent1", [&](QmString& t) -> QmString& { return p.GetDataUser(t, false, 1); }, "/u", "/u/"),
      Folder(
          "IPAddress", [&](QmString& t) -> QmString& { return p.GetIPAddress(t); }, "host.example", "host.example"),
      Level("Rate", 24),
      Level("EAPC", 25),
      Level("EAPCToZero", 26),
      Level("EAPCToEAPC", 27),
  };
  for (const ValueRow& row : rows) {
    EXPECT_EQ(row.get(), row.fresh) << row.name;
  }
  EXPECT_FALSE(std::filesystem::exists(Config())) << "reading defaults writes nothing";
  for (const ValueRow& row : rows) {
    EXPECT_TRUE(row.set()) << row.name;
  }
  const TRegistryStore store;
  for (const ValueRow& row : rows) {
    EXPECT_EQ(row.get(), row.changed) << row.name;
    const char* name = row.name.c_str();
    switch (row.kind) {
      case Kind::kInteger:
        EXPECT_TRUE(store.GetInteger(kKey, name).has_value()) << name;
        break;
      case Kind::kFlag:
        EXPECT_EQ(store.GetInteger(kKey, name), row.changed == "true" ? 1 : 0) << name;
        break;
      case Kind::kText:
        EXPECT_TRUE(store.GetText(kKey, name).has_value()) << name;
        break;
      case Kind::kReal:
        EXPECT_EQ(store.GetBytes(kKey, name).value_or("").size(), 8u) << name;
        break;
    }
  }
}

TEST_F(Preferences, PriorityLevels) {
  const TPreferences p;
  EXPECT_EQ(p.GetPriority(), 0);
  const std::pair<int32_t, int32_t> cases[] = {{0, -1}, {1, 0}, {2, 1}, {3, 0}, {-1, 0}};
  for (const auto& [stored, level] : cases) {
    ASSERT_TRUE(p.SetInt("Priority", stored));
    EXPECT_EQ(p.GetPriority(), level) << stored;
  }
}

TEST_F(Preferences, SignificanceLevelsKeepAllSixtyFourBits) {
  const TPreferences p;
  const std::pair<int32_t, const char*> names[] = {{24, "Rate"},       {25, "EAPC"}, {26, "EAPCToZero"},
                                                   {27, "EAPCToEAPC"}, {0, "Rate"},  {28, "Rate"}};
  for (const auto& [parameter, name] : names) {
    EXPECT_STREQ(p.GetSignificanceLevelName(parameter), name) << parameter;
  }
  // The stored bytes are Python's struct.pack('<d', value).
  const std::pair<double, const char*> reals[] = {{0.1, "9a9999999999b93f"},
                                                  {-0.0, "0000000000000080"},
                                                  {1e-310, "2be6708b68120000"},
                                                  {std::numeric_limits<double>::max(), "ffffffffffffef7f"}};
  for (const auto& [value, hex] : reals) {
    ASSERT_TRUE(p.SetSignificanceLevel(26, value));
    EXPECT_EQ(std::bit_cast<uint64_t>(p.GetSignificanceLevel(26)), std::bit_cast<uint64_t>(value)) << hex;
    EXPECT_NE(io_test::ReadAll(StoreFile()).find(std::string("EAPCToZero=hex:") + hex), std::string::npos) << hex;
  }
}

TEST_F(Preferences, TextsComeBackAsWrittenAndAnEmptyTextDeletes) {
  const TPreferences p;
  const std::string texts[] = {"  edge blanks\t ", "a=b=c",       "[Section]",         ";not a comment",
                               "\"quoted\"",       "caf\xe9\xff", "\\\\server\\share", std::string(3000, 'p')};
  for (const std::string& text : texts) {
    ASSERT_TRUE(p.SetString("DataTemp", text.c_str())) << text;
    QmString read;
    EXPECT_EQ(Text(p.GetString("DataTemp", read)), text);
  }
  EXPECT_TRUE(p.SetString("DataTemp", ""));
  EXPECT_EQ(TRegistryStore().GetText(kKey, "DataTemp"), std::nullopt);
  EXPECT_EQ(Text(p.GetString("DataTemp", QmString() = "stale")), "");
  EXPECT_FALSE(p.SetString("DataTemp", "two\nlines")) << "a text the store cannot keep is refused";
}

TEST_F(Preferences, SetterReportsAFailedWriteAndReadsGiveDefaults) {
  const TPreferences p;
  ASSERT_TRUE(p.SetString("DefaultFontName", "Courier"));
  ASSERT_TRUE(p.SetInt("DefaultFontSize", 12));
  ::unlink((StoreFile() + ".lock").c_str());
  ASSERT_EQ(::mkdir((StoreFile() + ".lock").c_str(), 0700), 0);
  EXPECT_FALSE(p.SetInt("CasesPer", 1000));
  EXPECT_FALSE(p.SetString("DefaultFontName", ""));
  EXPECT_FALSE(p.AddRecent("/x", TPreferences::kListDataUser));
  EXPECT_EQ(p.GetDefaultFontSize(), 12) << "reads need no lock";

  // Values of the wrong kind, and a store that cannot be read at all, give the defaults.
  io_test::WriteAll(StoreFile(), "[Software\\Qel, Inc.\\Orbalux]\nCasesPer=sz:5\nPrintShaded=hex:00\nRate=hex:00\n");
  EXPECT_EQ(p.GetCasesPer(), 100000);
  EXPECT_TRUE(p.GetPrintShaded());
  EXPECT_EQ(p.GetSignificanceLevel(24), 0.05);
  io_test::WriteAll(StoreFile(), "[Software\\Qel, Inc.\\Orbalux]\rCasesPer=dword:5\r\n");
  EXPECT_EQ(p.GetCasesPer(), 100000);
  EXPECT_EQ(Text(p.GetDefaultFontName(QmString() = "stale")), "");
}

TEST_F(Preferences, TrailingSeparatorsOfTheDataFolders) {
  const TPreferences p;
  const std::pair<const char*, const char*> locations[] = {
      {"/data/registry", "/data/registry/"}, {"/data/registry/", "/data/registry/"}, {"C:\\Data", "C:\\Data/"},
      {"C:\\Data\\", "C:\\Data\\"},          {"OBP://host:2038", "OBP://host:2038"}, {"obp:\\\\host", "obp:\\\\host"},
      {"obp:/host", "obp:/host/"},
  };
  QmString read;
  for (const auto& [stored, expected] : locations) {
    ASSERT_TRUE(p.SetDataLocation(stored, 2, true));
    EXPECT_EQ(Text(p.GetDataLocation(read, 2, true)), expected) << stored;
    ASSERT_TRUE(p.SetString("DataPrimaryRecent3", stored));
    EXPECT_EQ(Text(p.GetDataPrimary(read, 3)), expected) << stored;
  }
  ASSERT_TRUE(p.SetDataLocation("", 2, true));
  EXPECT_EQ(TRegistryStore().GetText(kKey, "DataLocationSel2"), std::nullopt);

  // The secondary and temporary folders always get a separator, even behind a server address.
  ASSERT_TRUE(p.SetString("DataSecondary", "obp://host"));
  EXPECT_EQ(Text(p.GetDataSecondary(read)), "obp://host/");
  ASSERT_TRUE(p.SetDataTemp("/scratch", 1));
  EXPECT_EQ(TRegistryStore().GetText(kKey, "DataTempRecent1"), "/scratch/");
  ASSERT_TRUE(p.SetDataUser("/home/ann/vars"));
  EXPECT_EQ(TRegistryStore().GetText(kKey, "DataUser"), "/home/ann/vars/");
  EXPECT_EQ(Text(p.GetDataUser(read, true)), "/home/ann/vars/");
}

TEST_F(Preferences, UserFolderDefaultsToTheDocumentsFolder) {
  const TPreferences p;
  QmString read("stale");
  EXPECT_EQ(Text(p.GetDataUser(read, false)), "");
  const std::pair<std::string, std::string> cases[] = {
      {"", Home() + "/"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", Home() + "/Dokumente/"},
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"/srv/docs/\"\n",
       "/srv/docs/"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/My\\\"Docs\"\n", Home() + "/My\"Docs/"},
      {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", Home() + "/"},
      {"XDG_DOCUMENTS_DIR=\"$HOMEWORK/docs\"\n", Home() + "/"},
      {"XDG_DOCUMENTS_DIR=$HOME/unquoted\n", Home() + "/"},
      // A damaged line whose folder holds a zero byte names none; the line before it stands.
      {"XDG_DOCUMENTS_DIR=\"/srv/docs\"\nXDG_DOCUMENTS_DIR=\"$HOME/a" + std::string(1, '\0') + "b\"\n", "/srv/docs/"},
  };
  prefs_test::ProfileFixture::MakeFolder(Config());
  for (const auto& [dirs, expected] : cases) {
    io_test::WriteAll(Config() + "/user-dirs.dirs", dirs);
    EXPECT_EQ(Text(p.GetDataUser(read, true)), expected) << dirs;
  }
}

TEST(PathHelpers, SeparatorAndServerAddress) {
  const std::pair<const char*, const char*> separators[] = {
      {"", ""}, {"/a", "/a/"}, {"/a/", "/a/"}, {"C:\\a\\", "C:\\a\\"}, {"C:\\a", "C:\\a/"}};
  for (const auto& [text, expected] : separators) {
    QmString folder(text);
    EXPECT_STREQ(AddTrailingBackslash(folder), expected) << text;
  }
  const std::pair<const char*, bool> addresses[] = {
      {"obp://host", true}, {"OBP://HOST:2038", true}, {"Obp:\\\\host", true},
      {"obp:/host", false}, {"obp:\\host", false},     {"/obp://", false},
      {"", false},          {"http://host", false}};
  for (const auto& [text, server] : addresses) {
    EXPECT_EQ(IsServerAddress(text), server) << text;
  }
}

struct RecentCase {
  const char* title;
  int16_t list;
  std::vector<std::string> before;
  const char* text;
  std::vector<std::string> after;
};

TEST_F(Preferences, AddRecentKeepsEachListInOrder) {
  const char* kBases[] = {"DataPrimary", "DataSecondary", "DataUser", "DataTemp", "IPAddress", "IPPort"};
  const RecentCase cases[] = {
      {"move from entry 2", 0, {"/a/", "/b/", "/c/", "/d/", "/e/"}, "/c/", {"/c/", "/a/", "/b/", "/d/", "/e/"}},
      {"new text on a full list", 0, {"/a/", "/b/", "/c/", "/d/", "/e/"}, "/f/", {"/f/", "/a/", "/b/", "/c/", "/d/"}},
      {"letter case", 1, {"/a/", "/B/", "", "", ""}, "/b/", {"/b/", "/a/", "", "", ""}},
      {"letter case of the base", 1, {"/A/", "/b/", "", "", ""}, "/a/", {"/a/", "/b/", "", "", ""}},
      {"a folder gets its separator", 3, {"/a/", "", "", "", ""}, "/tmp", {"/tmp/", "/a/", "", "", ""}},
      {"a server address gets none", 0, {"/a/", "", "", "", ""}, "obp://h", {"obp://h", "/a/", "", "", ""}},
      {"a host is no folder", 4, {"a.example", "", "", "", ""}, "b.example", {"b.example", "a.example", "", "", ""}},
      {"a gap stops the shift", 2, {"/a/", "/b/", "", "/x/", ""}, "/c/", {"/c/", "/a/", "/b/", "/x/", ""}},
      {"IPPort 0 is empty", 5, {"2038", "", "", "", ""}, "0", {"", "2038", "", "", ""}},
      {"IPPort number", 5, {"2038", "8080", "", "", ""}, "8080", {"8080", "2038", "", "", ""}},
      {"an empty base with a gap", 0, {"", "/a/", "/b/", "", ""}, "/a/", {"/a/", "/b/", "", "", ""}},
      {"an empty base, a new text", 0, {"", "/a/", "", "", ""}, "/n/", {"/n/", "/a/", "", "", ""}},
      {"an empty base and entry 1", 0, {"", "", "/z/", "", ""}, "/n/", {"/n/", "", "/z/", "", ""}},
  };
  const TPreferences p;
  const auto name = [](const char* base, int32_t n) {
    return n == 0 ? std::string(base) : std::string(base) + "Recent" + std::to_string(n);
  };
  for (const RecentCase& c : cases) {
    const char* base = kBases[c.list];
    for (int32_t n = 0; n < 5; ++n) {
      if (c.list == TPreferences::kListIPPort) {
        ASSERT_TRUE(p.SetInt(name(base, n).c_str(), c.before[n].empty() ? 0 : std::stoi(c.before[n])));
      } else {
        ASSERT_TRUE(p.SetString(name(base, n).c_str(), c.before[n].c_str()));
      }
    }
    EXPECT_TRUE(p.AddRecent(c.text, c.list)) << c.title;
    std::vector<std::string> after;
    for (int32_t n = 0; n < 5; ++n) {
      QmString entry;
      if (c.list == TPreferences::kListIPPort) {
        const int32_t port = p.GetIPPort(n);
        after.push_back(port == 0 ? "" : std::to_string(port));
      } else {
        after.push_back(Text(p.GetString(name(base, n).c_str(), entry)));
      }
    }
    EXPECT_EQ(after, c.after) << c.title;
  }
  EXPECT_EQ(TRegistryStore().GetInteger(kKey, "IPPort"), 8080) << "ports are stored as integers";
  EXPECT_FALSE(p.AddRecent("/x/", 6));
}

TEST_F(Preferences, WindowPlacementWithAndWithoutAPrefix) {
  const TPreferences p;
  TWindowPlacement window{-1, -1, -1, -1, false, false};
  EXPECT_EQ(p.GetWindowPlacement(window, nullptr), TPreferences::kShowMaximized);
  EXPECT_EQ(window.left, -1) << "a maximized window is left alone";

  ASSERT_TRUE(p.SetBool("WinIsMaximized", false));
  EXPECT_EQ(p.GetWindowPlacement(window, nullptr), TPreferences::kShowNormal);
  EXPECT_EQ((std::vector<int32_t>{window.left, window.top, window.width, window.height}),
            (std::vector<int32_t>{10, 10, 300, 200}));

  EXPECT_TRUE(p.SetWindowPlacement({20, 30, 640, 480, false, false}, "TMDIRateSession"));
  TWindowPlacement session;
  EXPECT_EQ(p.GetWindowPlacement(session, "TMDIRateSession"), TPreferences::kShowNormal);
  EXPECT_EQ((std::vector<int32_t>{session.left, session.top, session.width, session.height}),
            (std::vector<int32_t>{20, 30, 640, 480}));
  EXPECT_EQ(TRegistryStore().GetInteger(kKey, "TMDIRateSessionWinW"), 640);

  const std::string before = io_test::ReadAll(StoreFile());
  EXPECT_TRUE(p.SetWindowPlacement({1, 1, 1, 1, true, false}, "TMDIRateSession"));
  EXPECT_EQ(io_test::ReadAll(StoreFile()), before) << "a minimized window writes nothing";
  EXPECT_TRUE(p.SetWindowPlacement({1, 1, 1, 1, false, true}, "TMDIRateSession"));
  EXPECT_EQ(p.GetWindowPlacement(session, "TMDIRateSession"), TPreferences::kShowMaximized);
  EXPECT_EQ(TRegistryStore().GetInteger(kKey, "TMDIRateSessionWinX"), 20) << "a maximized one writes only the flag";
  EXPECT_EQ(p.GetWindowPlacement(window, nullptr), TPreferences::kShowNormal) << "prefixes keep windows apart";
}

TEST_F(Preferences, ServerLoginMessageKeysCompareFromTheirFifthCharacter) {
  const TPreferences p;
  const std::pair<const char*, bool> steps[] = {
      {"20240101", true},  {"20240101", false},  // the key already stored
      {"99990101", true},                        // 0101 9999 after 0101 2024
      {"00000102", true},                        // 0102 0000: characters 5 to 8 come first
      {"99990101", false}, {"\xe9", true},       // bytes compare unsigned
      {"z", false},        {"", false},
  };
  std::string stored;
  for (const auto& [key, newer] : steps) {
    const std::string before = io_test::ReadAll(StoreFile());
    EXPECT_EQ(p.SetServerLoginMessage(key), newer) << key;
    if (newer) {
      stored = key;
    } else {
      EXPECT_EQ(io_test::ReadAll(StoreFile()), before) << "nothing is written for " << key;
    }
    EXPECT_EQ(Text(p.GetString("ServerLoginMessage", QmString() = "x")), stored);
  }
}

TEST_F(Preferences, WarningsDefaultOnAndRestoreOneOrAll) {
  const TPreferences p;
  EXPECT_TRUE(p.GetWarning("ServerLoginWarning"));
  ASSERT_TRUE(p.SetWarning("ServerLoginWarning", false));
  ASSERT_TRUE(p.SetWarning("CellCountWarning", false));
  ASSERT_TRUE(p.SetWarning("warnings", false));
  EXPECT_FALSE(p.GetWarning("serverloginwarning"));
  EXPECT_EQ(TRegistryStore().GetInteger(TPreferences::kWarningsKey, "ServerLoginWarning"), 0);
  EXPECT_EQ(TRegistryStore().GetInteger(kKey, "ServerLoginWarning"), std::nullopt);

  EXPECT_TRUE(p.RestoreWarning("ServerLoginWarning"));
  EXPECT_TRUE(p.GetWarning("ServerLoginWarning"));
  EXPECT_FALSE(p.GetWarning("CellCountWarning"));
  EXPECT_TRUE(p.RestoreWarning("warnings")) << "only the exact name restores all";
  EXPECT_TRUE(p.GetWarning("warnings"));
  EXPECT_FALSE(p.GetWarning("CellCountWarning"));
  ASSERT_TRUE(p.SetWarning("Shown", true));
  EXPECT_TRUE(p.RestoreWarning("Warnings"));
  EXPECT_TRUE(p.GetWarning("CellCountWarning"));
  EXPECT_EQ(TRegistryStore().GetInteger(TPreferences::kWarningsKey, "Shown"), std::nullopt);
}

TEST_F(Preferences, ProductVersionIsTheBuildsVersion) {
  QmString version;
  EXPECT_STREQ(TPreferences().GetProductVersion(version), ORBALUX_PRODUCT_VERSION);
}

}  // namespace
