/*
 * Runs a catalogue location against a scripted server and checks the local copy it keeps of that
 * server's databases and rates. A test edits the script or the files on disk, calls the location,
 * and then looks at the requests received, the cache folder, version.ini and the messages shown.
 * Adding the location asks for the version, logging on turns its path into the cache folder, and
 * only then can databases or rates be verified. A verification that finds a difference downloads a
 * gzip bundle and expands it. Expansion called directly raises its errors, while verification
 * shows them and returns false.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "engine/catalog/ob_data.h"
#include "library/io/qm_ini_file.h"
#include "tests/engine/catalog/catalog_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using catalog_test::Bundle;
using catalog_test::CrcText;
using catalog_test::WriteFile;
namespace fs = std::filesystem;

// Key of the scripted server in servers_. Its host and port must agree with the ones Cache()
// passes to CacheFolder, or the tests would look in another folder than the location uses.
constexpr const char* kAddress = "obp://srv:2038";

// The server's cache: database.ini with its "CacheFiles" lists, the data files, and one referent-rate file.
const std::string kDatabaseIni =
    "[CacheFiles]\r\n1=DbList\r\n2=RateList\r\nDbList1=Database\r\nDbList2=StdMil\r\nDatabase1=Case#\r\n"
    "Database1CBF=Case#CBF\r\nDatabase2=Format\r\nStdMil1=CaseHeader\r\nRateList1=ReferentRateTable\r\n"
    "ReferentRateTable1=Rate#\r\n\r\n"
    "[Database 1]\r\nID=12\r\nCase1=data\\cases1.qds\r\nCase1CBF=data\\cases1.cbf\r\nCase2=data\\cases2.qds\r\n"
    "Case2CBF=data/cases2.cbf\r\nCase3CBF=data\\extra.cbf\r\nFormat=data\\formats.ini\r\n\r\n"
    "[Database 2]\r\nID=13\r\nCase1=data\\cases1.qds\r\nCase2=..\\outside.dat\r\nFormat=data\\missing.ini\r\n\r\n"
    "[StdMil.World]\r\nCaseHeader=std\\world.qds\r\n\r\n"
    "[ReferentRateTable 1]\r\nID=3\r\nCase1=rates\\ref.qds\r\nRate1=rates\\ref.qds\r\n\r\n";

// The order matters: the checksum runs over these contents in the order in which the "CacheFiles"
// lists reach the files. Case1, Case1CBF, Case2, Case2CBF and Case3CBF come before Format, and the
// StdMil file comes last. The mix of slashes and backslashes checks that both are accepted as
// separators.
const std::vector<std::pair<std::string, std::string>> kDatabaseFiles = {
    {"database.ini", kDatabaseIni},       {"data\\cases1.qds", "cases 1 header"},
    {"data\\cases1.cbf", "cases 1 data"}, {"data\\cases2.qds", "cases 2 header"},
    {"data/cases2.cbf", "cases 2 data"},  {"data\\extra.cbf", "extra data"},
    {"data\\formats.ini", "[Format=x]"},  {"std\\world.qds", "world standard"},
};
// Kept apart from the database files because rates have their own bundle, checksum and date. Only
// "RateList" leads to this file, so it does not count in the database checksum.
const std::vector<std::pair<std::string, std::string>> kRateFiles = {{"rates\\ref.qds", "referent rates"}};

class ServerCacheTest : public catalog_test::CatalogFixture {
 protected:
  // Makes server and cache agree from the start. A scripted checksum that did not match the
  // expanded files would make each later verification download again, and the tests that count
  // requests would fail.
  ServerCacheTest() {
    catalog_test::ServerScript& script = servers_[kAddress];
    script.databases.bundle = Bundle(kDatabaseFiles);
    std::vector<std::string> contents;
    for (const auto& file : kDatabaseFiles) {
      contents.push_back(file.second);
    }
    // Only the contents are summed, not the names or lengths that the bundle adds around them.
    script.databases.checksum = CrcText(contents);
    script.rates.bundle = Bundle(kRateFiles);
    script.rates.checksum = CrcText({kRateFiles[0].second});
    ScriptLogin();
  }

  // Returns the live script, so a change made between two calls alters what the server answers to
  // the next one.
  catalog_test::ServerScript& Script() { return servers_[kAddress]; }
  // The path ends in a separator; the tests append file names to it directly.
  std::string Cache() const { return CacheFolder("ann", "srv", 2038); }
  // Needs a location in the catalogue, so AddLocation must have run before.
  TObDataLocation& Location() { return *catalogue_.GetLocation(0); }
  // Adds the server location and verifies the catalogue, which logs on and fills the cache.
  void LogOnAndVerify(bool withRates = true) {
    // A failing ASSERT in this helper ends only the helper, not the test that called it.
    catalogue_.AddLocation(kAddress);
    ASSERT_TRUE(catalogue_.VerifyDataLocations(nullptr, withRates));
  }
  // Looks through the requests since the list was last cleared. Tests clear it first when they ask
  // about a single verification.
  bool Requested(const char* request) const {
    const std::vector<std::string>& requests = servers_.at(kAddress).requests;
    return std::find(requests.begin(), requests.end(), request) != requests.end();
  }
  std::unique_ptr<TCatalogProgressDialog> Dialog() { return ui_.CreateMultiProgressDialog(nullptr, "test"); }
  void ExpectNoReceivedFileLeft() {
    for (const std::string& file : Script().receivedFiles) {
      EXPECT_FALSE(fs::exists(file)) << file;
    }
  }
  // Opens version.ini anew on each call, so the value is the one on disk and not one the location
  // holds in memory. A missing key gives an empty string.
  QmString VersionValue(const char* key) {
    QmIniFile document((Cache() + "version.ini").c_str(), true, false, 769);
    return QmString(document.GetSection("Version")->GetString(key, ""));
  }
};

TEST_F(ServerCacheTest, LogonDownloadsTheCacheAndScansIt) {
  LogOnAndVerify();
  TObDataLocation& location = Location();
  EXPECT_EQ(std::string(location.GetPath()), Cache());
  EXPECT_TRUE(location.IsUsable());
  QmString user;
  EXPECT_STREQ(TPreferences().GetRemoteLastUser(user).GetCString(), "ann");
  EXPECT_EQ(statusBar_.gadgets.at(TObData::kServerGadget), 0);
  // The order shows the sequence of the logon: "19" comes from adding the location, "11" precedes
  // the database download "14", and "24" precedes the rates download "23". Rates are asked about
  // only after the databases are in place.
  EXPECT_EQ(Script().requests, (std::vector<std::string>{"19", "11", "14", "24", "23"}));
  EXPECT_EQ(io_test::ReadAll(Cache() + "data/cases2.cbf"), "cases 2 data");
  EXPECT_EQ(io_test::ReadAll(Cache() + "rates/ref.qds"), "referent rates");
  EXPECT_STREQ(VersionValue("DbDate"), "20240101");
  EXPECT_STREQ(VersionValue("DbGroups"), "G1~G2");
  EXPECT_STREQ(VersionValue("RatesDate"), "20240101");
  ExpectNoReceivedFileLeft();
  struct stat status {};
  ASSERT_EQ(::stat(Cache().c_str(), &status), 0);
  // The mask drops the file type bits. 0700 leaves the cache folder to its owner alone, with no
  // access for group or others.
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  // Both databases name cases1.qds, which exists, but [Database 2] also names data\missing.ini,
  // which no bundle delivers. So only ID 12 is listed.
  EXPECT_EQ(catalogue_.GetNumEntries(kDatabaseList), 1) << "database 13 names a missing format file";
  EXPECT_EQ(catalogue_.GetEntryID(0, kDatabaseList), 12);
  EXPECT_EQ(catalogue_.GetEntryID(0, kReferentRateList), 3);
  EXPECT_STREQ(catalogue_.GetStdPopulationName(0), "World");
  EXPECT_EQ(catalogue_.GetNumServerLocations(true), 1);
  // The wait cursor and the transfers are counted up and down, so 0 means that each start was
  // matched by an end.
  EXPECT_EQ(ui_.waitCursorDepth, 0);
  EXPECT_EQ(ui_.openTransfers, 0);
  EXPECT_TRUE(ui_.messages.empty());

  // A current cache is not downloaded again.
  Script().requests.clear();
  EXPECT_TRUE(catalogue_.VerifyDataLocations(nullptr, true));
  // Only the two questions are left, without the downloads "14" and "23". "19" is missing as well
  // because the location was not added again.
  EXPECT_EQ(Script().requests, (std::vector<std::string>{"11", "24"}));
}

// The checksum follows the "CacheFiles" patterns: numbered keys up to the first empty one (whose "CBF" key still
// counts), every file once, nothing outside the cache and nothing missing; zlib's CRC-32 of the same bytes in the
// same order is the reference.
TEST_F(ServerCacheTest, TheCacheChecksumCountsTheNamedFilesOnce) {
  LogOnAndVerify();
  // This is the file that Case2 of database 13 names with "..\outside.dat". It has to exist, or
  // the checksum would pass it over as missing and the rule about paths outside the cache would go
  // untested.
  WriteFile(Temp() + "cache/outside.dat", "not part of the cache");
  EXPECT_EQ(std::to_string(Location().BuildLocalCRC(nullptr, false)), Script().databases.checksum);
  EXPECT_EQ(std::to_string(Location().BuildLocalCRC(nullptr, true)), Script().rates.checksum);
  const auto dialog = Dialog();
  // The result is of no interest here. The call is repeated with a dialog because the earlier ones
  // passed nullptr and so showed no text.
  Location().BuildLocalCRC(dialog.get(), true);
  EXPECT_NE(std::find(ui_.log.begin(), ui_.log.end(), "text Verifying Server MP-SIR Rates"), ui_.log.end());
}

// The changes add up from case to case: the new date stays in force while the groups are changed,
// and so on. Each case therefore relies on the download before it having brought version.ini up to
// date.
TEST_F(ServerCacheTest, AnyDifferenceFromTheServerDownloadsAgain) {
  LogOnAndVerify(false);
  struct Case {
    const char* change;
    std::function<void()> apply;
  };
  const Case cases[] = {
      {"date", [&] { Script().databases.date = 20250101; }},
      {"groups", [&] { Script().databases.groups = "G1"; }},
      {"checksum", [&] { Script().databases.checksum = "1"; }},
      {"version.ini deleted", [&] { fs::remove(Cache() + "version.ini"); }},
  };
  for (const Case& c : cases) {
    c.apply();
    Script().requests.clear();
    const auto dialog = Dialog();
    EXPECT_TRUE(Location().VerifyServerDatabases(*dialog)) << c.change;
    EXPECT_TRUE(Requested("14")) << c.change;
    // The checksum "1" does not match the files even after a fresh download, yet the verification
    // still succeeds. The real value is then put back; otherwise the next case would download
    // because of the checksum and prove nothing about the deleted version.ini.
    if (std::string(c.change) == "checksum") {
      EXPECT_TRUE(Location().VerifyServerDatabases(*dialog));
      Script().databases.checksum = std::to_string(Location().BuildLocalCRC(nullptr, false));
    }
  }
  // With date, groups and checksum equal again, nothing is downloaded, and version.ini holds the
  // values of the last changes.
  Script().requests.clear();
  const auto dialog = Dialog();
  EXPECT_TRUE(Location().VerifyServerDatabases(*dialog));
  EXPECT_FALSE(Requested("14"));
  EXPECT_STREQ(VersionValue("DbDate"), "20250101");
  EXPECT_STREQ(VersionValue("DbGroups"), "G1");
}

// Each top folder of a bundle is emptied once before its first file is written; files directly in the cache are
// only overwritten.
TEST_F(ServerCacheTest, ExpansionEmptiesEachTopFolderOnce) {
  // Rates are left out, so version.ini has no rates entries until the expansion below writes them.
  LogOnAndVerify(false);
  WriteFile(Cache() + "data/old.dat", "old");
  WriteFile(Cache() + "keep.txt", "kept");
  WriteFile(Cache() + "x.txt", "before");
  const std::string bundle = dir_.Path("bundle.gz");
  // The two names reach the same top folder "data" through different separators. If the folder
  // were emptied for each file, or once per spelling, a.dat would be gone after b.dat was written.
  catalog_test::WriteGzip(bundle, Bundle({{"data\\a.dat", "A"}, {"data/b.dat", "B"}, {"x.txt", "after"}}));
  const auto progress = ui_.CreateTransferProgress(*Dialog());
  // The last argument selects the entries written to version.ini, not the kind of files: 'r'
  // writes RatesDate and RatesGroups and leaves the Db entries alone, 'd' writes the Db entries.
  Location().ExpandObDBFiles(*progress, bundle.c_str(), "G9", 7, 'r');
  EXPECT_FALSE(fs::exists(Cache() + "data/old.dat"));
  EXPECT_EQ(io_test::ReadAll(Cache() + "data/a.dat"), "A");
  EXPECT_EQ(io_test::ReadAll(Cache() + "data/b.dat"), "B");
  EXPECT_EQ(io_test::ReadAll(Cache() + "x.txt"), "after");
  EXPECT_EQ(io_test::ReadAll(Cache() + "keep.txt"), "kept");
  EXPECT_STREQ(VersionValue("RatesDate"), "7");
  EXPECT_STREQ(VersionValue("RatesGroups"), "G9");
  EXPECT_STREQ(VersionValue("DbGroups"), "G1~G2");
  EXPECT_NE(std::find(ui_.log.begin(), ui_.log.end(), "progress Updating system files 0"), ui_.log.end());

  // An empty bundle expands nothing and is no error; its gzip trailer gives a size of 0.
  catalog_test::WriteGzip(bundle, "");
  Location().ExpandObDBFiles(*progress, bundle.c_str(), "G0", 8, 'd');
  EXPECT_STREQ(VersionValue("DbDate"), "8");
  // No file of the empty bundle names "data", so that folder is not emptied and a.dat survives.
  EXPECT_EQ(io_test::ReadAll(Cache() + "data/a.dat"), "A");
}

TEST_F(ServerCacheTest, AFailedExpansionDeletesTheCacheAndIsShown) {
  LogOnAndVerify(false);
  // The new date forces a download; with the old one the shortened bundle would never be
  // requested.
  Script().databases.date = 20250101;
  std::string truncated = Bundle(kDatabaseFiles);
  // Three bytes less leave the last block shorter than the length written in front of it. The gzip
  // file itself stays valid, so the failure arises while the files are being expanded.
  truncated.resize(truncated.size() - 3);
  Script().databases.bundle = truncated;
  const auto dialog = Dialog();
  EXPECT_FALSE(Location().VerifyServerDatabases(*dialog));
  // A half-expanded cache is removed whole, so the next verification cannot take it for a current
  // one.
  EXPECT_FALSE(fs::exists(Cache()));
  ExpectNoReceivedFileLeft();
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].caption, "Server Communication");
  EXPECT_EQ(ui_.messages[0].text, "Incomplete block read");
  EXPECT_EQ(ui_.messages[0].icon, TMessageIcon::kStop);
  EXPECT_EQ(ui_.waitCursorDepth, 0);

  // A bundle without database.ini leaves the cache unusable too.
  Script().databases.bundle = Bundle({{"data\\a.dat", "A"}});
  // The date needs no further change: the cache and its version.ini are gone, which is reason
  // enough to download.
  EXPECT_FALSE(Location().VerifyServerDatabases(*dialog));
  EXPECT_EQ(ui_.messages.back().text, "Could not locate DATABASE.INI file in cache");

  // The next verification downloads a sound bundle into a fresh cache.
  Script().databases.bundle = Bundle(kDatabaseFiles);
  EXPECT_TRUE(Location().VerifyServerDatabases(*dialog));
  EXPECT_TRUE(fs::exists(Cache() + "database.ini"));
}

// Names that lead out of the cache, malformed lengths and links planted in the cache all fail the expansion; the
// files outside the cache stay as they were and the cache is deleted.
TEST_F(ServerCacheTest, HostileBundlesNeverTouchAnythingOutsideTheCache) {
  LogOnAndVerify(false);
  // The sentinel lies above the cache folder, where names with parent steps would lead. The folder
  // "outside" is reached only through the planted links.
  const std::string sentinel = Temp() + "sentinel";
  const std::string outside = dir_.Path("outside");
  struct Case {
    const char* name;
    std::string uncompressed;
    bool plantLink;
  };
  // In a bundle, ten digits give the length of the name or contents that follow: "0000000005a.txt"
  // is a complete name of five characters with no contents after it. 9999999999 exceeds what 32
  // bits can hold. The zero-byte name is built with its length of 18, because a plain C string
  // would end after "ok".
  const Case cases[] = {
      {"parent", Bundle({{"..\\..\\sentinel", "x"}}), false},
      {"parent slash", Bundle({{"../sentinel", "x"}}), false},
      {"inner parent", Bundle({{"data\\..\\..\\..\\sentinel", "x"}}), false},
      {"absolute", Bundle({{sentinel, "x"}}), false},
      {"top folder absolute", Bundle({{"/" + fs::path(sentinel).parent_path().string() + "/x", "x"}}), false},
      {"drive", Bundle({{"C:\\sentinel", "x"}}), false},
      {"unc", Bundle({{"\\\\server\\share\\sentinel", "x"}}), false},
      {"zero byte", Bundle({{std::string("ok\0/../../sentinel", 18), "x"}}), false},
      {"letters in length", "00000000x5abcde", false},
      {"huge length", "9999999999abc", false},
      {"missing contents", "0000000005a.txt", false},
      {"link in the cache", Bundle({{"data\\x", "x"}}), true},
      {"link in the file's place", Bundle({{"link.txt", "x"}}), true},
  };
  for (const Case& c : cases) {
    WriteFile(sentinel, "sentinel");
    WriteFile(outside + "/inner/sentinel", "sentinel");
    fs::create_directories(Cache());
    // Gives each round a database.ini, so a missing one cannot be the reason for the failure. The
    // cache is rebuilt each time because the round before deleted it.
    WriteFile(Cache() + "database.ini", "[Database 1]\r\n");
    if (c.plantLink) {
      // Emptying "data" through this link would delete the sentinel in the folder it points to,
      // and writing data\x would create a file there.
      fs::create_directory_symlink(outside + "/inner", Cache() + "data");
      fs::create_symlink(outside + "/inner/sentinel", Cache() + "link.txt");
    }
    const std::string bundle = dir_.Path("hostile.gz");
    catalog_test::WriteGzip(bundle, c.uncompressed);
    const auto progress = ui_.CreateTransferProgress(*Dialog());
    // This bundle is the one that succeeds. The link is replaced by a regular file instead of
    // being written through, so link.txt holds "x" while its former target keeps its text. The
    // "data" link is also present but not named by the bundle, and does no harm.
    if (std::string(c.name) == "link in the file's place") {
      Location().ExpandObDBFiles(*progress, bundle.c_str(), "", 1, 'd');
      EXPECT_EQ(io_test::ReadAll(Cache() + "link.txt"), "x") << c.name;
      EXPECT_FALSE(fs::is_symlink(Cache() + "link.txt")) << c.name;
    } else {
      EXPECT_THROW(Location().ExpandObDBFiles(*progress, bundle.c_str(), "", 1, 'd'), QmException) << c.name;
      EXPECT_FALSE(fs::exists(Cache())) << c.name;
    }
    EXPECT_EQ(io_test::ReadAll(sentinel), "sentinel") << c.name;
    EXPECT_EQ(io_test::ReadAll(outside + "/inner/sentinel"), "sentinel") << c.name;
    // Only the folder of this user and server is deleted; the common "cache" folder above it
    // stays.
    EXPECT_TRUE(fs::exists(Temp() + "cache")) << c.name;
    // Needed after the round that succeeds, which leaves its cache behind. remove_all removes
    // links themselves and does not follow them.
    fs::remove_all(Cache());
  }
}

TEST_F(ServerCacheTest, NotAGzipFileIsRefused) {
  LogOnAndVerify(false);
  const std::string bundle = dir_.Path("plain.txt");
  // Written without compression, the bundle starts with the digits of the first name's length,
  // "0000000005" for "a.txt". That is why the message reports 0x30, the character '0', twice.
  io_test::WriteAll(bundle, Bundle({{"a.txt", "x"}}));
  const auto progress = ui_.CreateTransferProgress(*Dialog());
  EXPECT_EQ(qm_test::RaisedMessage([&] { Location().ExpandObDBFiles(*progress, bundle.c_str(), "", 1, 'd'); }),
            "Expected ID characters 0x1F and 0x8B at start of file, but found 0x30 and 0x30");
}

TEST_F(ServerCacheTest, ACancelledDownloadIsSilent) {
  LogOnAndVerify(false);
  Script().databases.date = 20250101;
  // bytesCounted is a running total that already includes the logon's download. One more than that
  // cancels the next transfer as soon as it counts bytes.
  ui_.cancelAfterBytes = ui_.bytesCounted + 1;
  const auto dialog = Dialog();
  EXPECT_FALSE(Location().VerifyServerDatabases(*dialog));
  EXPECT_TRUE(ui_.messages.empty());
  ExpectNoReceivedFileLeft();
  EXPECT_EQ(ui_.waitCursorDepth, 0);

  // In a verification of all locations, the location is then logged off.
  EXPECT_FALSE(catalogue_.VerifyDataLocations(nullptr, false));
  // The date still differs, so verifying the whole catalogue downloads and is cancelled again.
  // Unlike the single verification it logs the location off, clears the password and shows a
  // message of its own.
  EXPECT_FALSE(Location().IsUsable());
  EXPECT_STREQ(Location().GetServerComm()->GetPassword(), "");
  EXPECT_EQ(ui_.messages.back().caption, "Verify Data Locations");
}

TEST_F(ServerCacheTest, ServerFailuresAreShownAndEndInFalse) {
  catalogue_.AddLocation(kAddress);
  const auto dialog = Dialog();
  // Both verifications check the logon before anything else, so they fail with their own texts
  // although the location has been added.
  EXPECT_FALSE(Location().VerifyServerRates(*dialog));
  EXPECT_EQ(ui_.messages.back().text, "Must be logged on to server before verifying rates");
  EXPECT_FALSE(Location().VerifyServerDatabases(*dialog));
  EXPECT_EQ(ui_.messages.back().text, "Must be logged on to server before verifying databases");

  ASSERT_TRUE(Location().Login(nullptr));
  // A server date of 0 is refused as invalid and not taken for one that merely differs.
  Script().databases.date = 0;
  EXPECT_FALSE(Location().VerifyServerDatabases(*dialog));
  EXPECT_EQ(ui_.messages.back().text, "Invalid DBFF Date");
  EXPECT_EQ(ui_.messages.back().caption, "Server Communication");
}

TEST_F(ServerCacheTest, ARefusedLoginLeavesTheLocationUnusable) {
  ui_.login = nullptr;
  catalogue_.AddLocation(kAddress);
  // Usable at this point means only that the version was accepted. The refused login takes that
  // back.
  EXPECT_TRUE(Location().IsUsable()) << "the server accepted the version";
  EXPECT_FALSE(catalogue_.VerifyDataLocations(nullptr, false));
  EXPECT_FALSE(Location().IsUsable());
  // Without a logon the path stays the server address; only a successful one replaces it with the
  // cache folder.
  EXPECT_EQ(std::string(Location().GetPath()), kAddress);
  EXPECT_NE(std::find(ui_.log.begin(), ui_.log.end(), "text Establishing Server Connection"), ui_.log.end());
  EXPECT_EQ(Script().requests, (std::vector<std::string>{"19"}));
}

TEST_F(ServerCacheTest, UserNamesAndCacheFoldersThatLeadElsewhereAreRefused) {
  catalogue_.AddLocation(kAddress);
  Location().GetServerComm()->SetUserName("../ann");
  Location().GetServerComm()->SetPassword("secret");
  // The user name becomes part of the cache path, so "../ann" would lead to another folder. The
  // refusal comes before any change: neither the path nor the remembered user is touched.
  EXPECT_THROW(Location().SetLogon(true), QmException);
  EXPECT_EQ(std::string(Location().GetPath()), kAddress);
  QmString user;
  EXPECT_TRUE(TPreferences().GetRemoteLastUser(user).IsEmpty());

  Location().GetServerComm()->SetUserName("ann");
  Location().SetLogon(true);
  fs::create_directories(dir_.Path("elsewhere"));
  // Creating the link succeeds only because SetLogon has not made the "cache" folder yet. The
  // verification, which would create it, must then refuse to work through the link.
  fs::create_directory_symlink(dir_.Path("elsewhere"), Temp() + "cache");
  const auto dialog = Dialog();
  EXPECT_FALSE(Location().VerifyServerDatabases(*dialog));
  EXPECT_NE(ui_.messages.back().text.find("cannot hold a server cache"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir_.Path("elsewhere")));
}

// The remembered-password token lives in version.ini of the user's cache.
TEST_F(ServerCacheTest, TheRememberedPasswordTokenIsKeptInTheCache) {
  catalogue_.AddLocation(kAddress);
  Location().GetServerComm()->SetUserName("ann");
  QmString token("****token");
  // With true the token is stored, with false it is read back into the argument. Storing fails
  // while there is no cache to hold version.ini.
  EXPECT_FALSE(Location().CacheVersion(token, true)) << "no cache yet";
  ASSERT_TRUE(Location().Login(nullptr));
  const auto dialog = Dialog();
  ASSERT_TRUE(Location().VerifyServerDatabases(*dialog));
  EXPECT_TRUE(Location().CacheVersion(token, true));
  QmString text;
  EXPECT_TRUE(Location().CacheVersion(text, false));
  EXPECT_STREQ(text, "****token");
  // A stored token can be read once: the same call returns false the second time.
  EXPECT_FALSE(Location().CacheVersion(text, false));
  QmString empty;
  // Storing an empty text succeeds and leaves no token, which the empty "User" entry confirms.
  EXPECT_TRUE(Location().CacheVersion(empty, true));
  EXPECT_FALSE(Location().CacheVersion(text, false));
  EXPECT_TRUE(VersionValue("User").IsEmpty());
}

TEST_F(ServerCacheTest, AVersionRejectionNamesTheUpdateLocation) {
  // Must be set before AddLocation, which is where the version is checked.
  Script().version = "9.9";
  catalogue_.AddLocation(kAddress);
  EXPECT_EQ(std::string(catalogue_.GetMessageText()),
            std::string(kAddress) +
                " - Server validation error:\nVersion 5.4.7.0-beta is not supported by the server " + kAddress +
                ".\n\n");
  EXPECT_EQ(catalogue_.GetUpdateLocation(), 0);
  EXPECT_FALSE(Location().IsUsable());
  EXPECT_TRUE(Location().GetServerComm()->GetVersionRejected());
  EXPECT_FALSE(catalogue_.VerifyDataLocations(nullptr, false));
  EXPECT_EQ(Script().requests, (std::vector<std::string>{"19"})) << "no login is offered";

  servers_["obp://other:2038"].version = "9.9";
  // This server gives no version at all, only a connection failure.
  servers_["obp://third:2038"].versionFailure = -10;
  const TPreferences preferences;
  preferences.SetDataLocation(kAddress, 1, true);
  preferences.SetDataLocation("obp://other:2038", 2, true);
  // Rebuilds the list from the saved preferences, so the index returned below refers to that new
  // list and not to the numbers 1 and 2 used for saving.
  catalogue_.LoadLocations();
  EXPECT_EQ(catalogue_.GetUpdateLocation(), 0) << "both servers answer 9.9";

  preferences.SetDataLocation("obp://third:2038", 3, true);
  catalogue_.LoadLocations();
  // The third server did not answer 9.9, so there is no single version to update to and no
  // location is named.
  EXPECT_EQ(catalogue_.GetUpdateLocation(), -1);
  const std::string message(catalogue_.GetMessageText());
  const std::string note = "The server versions used are not all the same.\n\n";
  EXPECT_EQ(message.substr(message.size() - note.size()), note);
  EXPECT_NE(message.find("obp://third:2038 - Server validation error:\nConnection refused!\n\n"), std::string::npos);
}

TEST_F(ServerCacheTest, AutoUpdateOnlyDownloadsThePrivateFile) {
  catalogue_.AddLocation(kAddress);
  QmString fileName;
  // No login comes first: an update can be fetched from a location that was only added.
  ASSERT_TRUE(Location().AutoUpdate(nullptr, fileName));
  EXPECT_EQ(io_test::ReadAll(fileName.GetCString()), "#!update");
  struct stat status {};
  ASSERT_EQ(::stat(fileName, &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_NE(std::find(ui_.log.begin(), ui_.log.end(), "transfer Updating"), ui_.log.end());
  EXPECT_NE(std::find(ui_.log.begin(), ui_.log.end(), "progress Downloading Orbalux Update 0"), ui_.log.end());

  // A server without an update file sends one of no bytes.
  Script().updateFile.clear();
  // Earlier steps may have left messages, so the count is compared with this one instead of with a
  // fixed number.
  const size_t shown = ui_.messages.size();
  EXPECT_FALSE(Location().AutoUpdate(nullptr, fileName));
  EXPECT_TRUE(fileName.IsEmpty());
  ASSERT_EQ(ui_.messages.size(), shown + 1);
  EXPECT_EQ(ui_.messages.back().text, "ALERT:\n\nThere is no auto-update file available for this version.");
  EXPECT_EQ(ui_.messages.back().caption, "Auto-Update");
  // These two failure codes end like an update file of no bytes: the same message, false and an
  // empty file name.
  for (const int32_t code : {13, -4}) {
    Script().updateFailure = code;
    EXPECT_FALSE(Location().AutoUpdate(nullptr, fileName));
    EXPECT_TRUE(fileName.IsEmpty());
    EXPECT_EQ(ui_.messages.back().text, "ALERT:\n\nThere is no auto-update file available for this version.");
    EXPECT_EQ(ui_.messages.back().caption, "Auto-Update");
  }
  // This code is not treated as a missing update: it is raised to the caller and not turned into
  // false.
  Script().updateFailure = -10;
  EXPECT_THROW(Location().AutoUpdate(nullptr, fileName), QmOrbaluxException);

  // The failure must be cleared first, or the download would never start and nothing could be
  // cancelled. A cancelled update gives false and an empty name like a missing one, but without a
  // message.
  Script().updateFailure = 0;
  Script().updateFile = std::string(5000, 'u');
  ui_.cancelAfterBytes = ui_.bytesCounted + 1;
  const size_t messages = ui_.messages.size();
  EXPECT_FALSE(Location().AutoUpdate(nullptr, fileName));
  EXPECT_TRUE(fileName.IsEmpty());
  EXPECT_EQ(ui_.messages.size(), messages);
  EXPECT_EQ(ui_.openTransfers, 0);
}

}  // namespace
