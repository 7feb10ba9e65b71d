/*
 * Drives TRegistryStore against a real file in a private profile and checks what the getters
 * return as well as the bytes, modes and links left on disk. Some tests let the store make its own
 * folders and file; others make the folders first and write the text by hand, to cover files a
 * person has edited. Several keep one const store while the file is rewritten behind it, so they
 * count on each call going back to the file. Setters and deletes are judged by reading back, by
 * comparing the whole file, or by the message they raise.
 */
#include "engine/prefs/registry_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/engine/prefs/profile_fixture.h"
#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

// The doubled backslashes are C++ escapes; the section header in the file holds single ones. The
// comma, the space and the full stop belong to the key and must come through the header unchanged.
constexpr const char* kKey = "Software\\Qel, Inc.\\Orbalux";

using RegistryStore = prefs_test::ProfileFixture;

// The mask drops the file type bits, so a regular file whose mode is 0100600 gives 0600. stat
// follows links and would report the target. When it fails, the zeroed struct gives 0 and the test
// goes on with a recorded failure.
mode_t ModeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

TEST_F(RegistryStore, KeepsThreeKindsUnderNamesOfAnyLetterCase) {
  const TRegistryStore store;
  EXPECT_EQ(store.GetFileName(), StoreFile());
  const unsigned char tenth[] = {0x9a, 0x99, 0x99, 0x99, 0x99, 0x99, 0xb9, 0x3f};  // 0.1, Python struct.pack('<d')
  store.SetInteger(kKey, "Count", -2);
  // The text ends in a space on purpose: the file has to quote such a value to give the space
  // back.
  store.SetText(kKey, "Path", "/data/ ");
  store.SetBytes(kKey, "Rate", tenth, sizeof tenth);
  store.SetInteger(kKey, "COUNT", 7);  // the same value: the first spelling stays

  // The key and the name are both spelled unlike the writes above, so this read checks that letter
  // case is ignored in each.
  EXPECT_EQ(store.GetInteger("software\\qel, inc.\\orbalux", "count"), 7);
  EXPECT_EQ(store.GetText(kKey, "PATH"), "/data/ ");
  EXPECT_EQ(store.GetBytes(kKey, "rate"), std::string(reinterpret_cast<const char*>(tenth), sizeof tenth));
  // Another kind, another key or a missing value read as missing.
  EXPECT_EQ(store.GetText(kKey, "Count"), std::nullopt);
  EXPECT_EQ(store.GetInteger(kKey, "Path"), std::nullopt);
  EXPECT_EQ(store.GetInteger(kKey, "Rate"), std::nullopt);
  EXPECT_EQ(store.GetInteger("Software\\Other", "Count"), std::nullopt);
  EXPECT_EQ(store.GetInteger(kKey, "Missing"), std::nullopt);

  // COUNT changed the line in place: Count keeps its spelling and its first position, with 7
  // padded to eight hex digits. Quotes enclose the kind prefix together with the text, bytes are
  // two digits each in memory order, lines end in CR LF, and a blank line closes the section.
  EXPECT_EQ(io_test::ReadAll(StoreFile()),
            "[Software\\Qel, Inc.\\Orbalux]\r\n"
            "Count=dword:00000007\r\n"
            "Path=\"sz:/data/ \"\r\n"
            "Rate=hex:9a9999999999b93f\r\n"
            "\r\n");
}

TEST_F(RegistryStore, ReadsCreateNothingAndWritesArePrivate) {
  const TRegistryStore store;
  EXPECT_EQ(store.GetText(kKey, "Path"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(Config())) << "a read of a fresh profile creates nothing";

  // The fixture makes the home folder but not the config folder, so this first write has to create
  // both levels above the file.
  store.SetText(kKey, "Path", "/x/");
  EXPECT_EQ(ModeOf(Config()), 0700u) << "missing folders above the store are made private too";
  EXPECT_EQ(ModeOf(Config() + "/orbalux"), 0700u);
  EXPECT_EQ(ModeOf(StoreFile()), 0600u);
  EXPECT_EQ(ModeOf(StoreFile() + ".lock"), 0600u);
  store.SetText(kKey, "Path", "/y/");
  EXPECT_EQ(ModeOf(StoreFile()), 0600u) << "the replaced file keeps its mode";
  // The temporary folder holds just the two profile folders, so neither write left anything beside
  // them.
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"config", "home"}));
}

TEST_F(RegistryStore, AStoreLinkedElsewhereIsChangedWhereTheLinkPoints) {
  ::mkdir(Config().c_str(), 0700);
  ::mkdir((Config() + "/orbalux").c_str(), 0700);
  io_test::WriteAll(dir_.Path("dotfiles.ini"), "");
  ASSERT_EQ(::symlink(dir_.Path("dotfiles.ini").c_str(), StoreFile().c_str()), 0);
  // Each call uses a new store object, so the value read next can only have come through the file.
  TRegistryStore().SetInteger(kKey, "A", 1);
  EXPECT_EQ(TRegistryStore().GetInteger(kKey, "A"), 1);
  // The read above would also pass if the write had replaced the link with a regular file. These
  // two checks rule that out: the link is still a link, and the value is in the file it points to.
  EXPECT_TRUE(std::filesystem::is_symlink(StoreFile()));
  EXPECT_NE(io_test::ReadAll(dir_.Path("dotfiles.ini")).find("A=dword:00000001"), std::string::npos);
}

TEST_F(RegistryStore, DeletesValuesAndKeys) {
  ::mkdir(Config().c_str(), 0700);
  ::mkdir((Config() + "/orbalux").c_str(), 0700);
  // Twice stands in two letter cases with Kept between them, so a delete that stopped at the first
  // match would leave the second line to be read. Warnings lies below the main key, to show that
  // deleting it leaves the parent's values alone.
  io_test::WriteAll(StoreFile(),
                    "[Software\\Qel, Inc.\\Orbalux]\r\nTwice=dword:1\r\nKept=sz:k\r\ntwice=dword:2\r\n\r\n"
                    "[Software\\Qel, Inc.\\Orbalux\\Warnings]\r\nA=dword:0\r\nB=dword:0\r\n");
  const TRegistryStore store;
  store.DeleteValue(kKey, "TWICE");
  EXPECT_EQ(store.GetInteger(kKey, "Twice"), std::nullopt) << "a name written twice by hand goes altogether";
  EXPECT_EQ(store.GetText(kKey, "Kept"), "k");
  store.DeleteKey("software\\qel, inc.\\orbalux\\warnings");
  EXPECT_EQ(store.GetInteger("Software\\Qel, Inc.\\Orbalux\\Warnings", "A"), std::nullopt);
  EXPECT_EQ(store.GetText(kKey, "Kept"), "k");
  // Taken after the real deletions: removing a name or a key that is not there must leave the file
  // the same byte for byte.
  const std::string before = io_test::ReadAll(StoreFile());
  store.DeleteValue(kKey, "Missing");
  store.DeleteKey("Software\\Missing");
  EXPECT_EQ(io_test::ReadAll(StoreFile()), before);
}

// A key written in more than one section by hand, of any letter case, is one key in the order of the file; a change
// keeps its sections apart, and dropping a section without values leaves every value reading as it did.
TEST_F(RegistryStore, AKeyWrittenTwiceByHandIsOneKey) {
  ::mkdir(Config().c_str(), 0700);
  ::mkdir((Config() + "/orbalux").c_str(), 0700);
  // Warnings has three sections: an empty one, one in lower case with the first Twice, and one
  // with the second Twice and Later. Reads have to join them, and the earlier Twice wins.
  io_test::WriteAll(StoreFile(),
                    "[Software\\Qel, Inc.\\Orbalux\\Warnings]\r\n\r\n"
                    "[Software\\Qel, Inc.\\Orbalux]\r\nA=dword:00000001\r\n"
                    "[software\\qel, inc.\\orbalux\\warnings]\r\nSaveSession=dword:00000000\r\nTwice=sz:first\r\n"
                    "[Software\\Qel, Inc.\\Orbalux\\Warnings]\r\nTwice=sz:second\r\nLater=sz:l\r\n");
  const TRegistryStore store;
  const char* warnings = "Software\\Qel, Inc.\\Orbalux\\Warnings";
  // Only Twice and Added differ from step to step and are passed in; the other values must read
  // the same after each change.
  const auto expectWarnings = [&](const char* step, std::optional<std::string> twice,
                                  std::optional<std::string> added) {
    EXPECT_EQ(store.GetInteger(warnings, "SaveSession"), 0) << step;
    EXPECT_EQ(store.GetText(warnings, "Twice"), twice) << step;
    EXPECT_EQ(store.GetText(warnings, "Later"), "l") << step;
    EXPECT_EQ(store.GetText(warnings, "Added"), added) << step;
    EXPECT_EQ(store.GetInteger(kKey, "A"), 1) << step;
  };
  expectWarnings("as read", "first", std::nullopt);
  store.SetInteger(kKey, "B", 2);  // the empty section is not written
  expectWarnings("after a new value of another key", "first", std::nullopt);
  // The later section still says "second" at this point, so the new text shows only if the change
  // reaches the line that reads look at first.
  store.SetText(warnings, "Twice", "changed");
  expectWarnings("after a changed value", "changed", std::nullopt);
  store.SetText(warnings, "Added", "n");
  expectWarnings("after a new value of the key", "changed", "n");
  store.DeleteValue(warnings, "Twice");
  expectWarnings("after a deleted value", std::nullopt, "n");

  // Both Twice lines are gone, not just the first, or "second" would have come to light. Added
  // joined the first Warnings section that was left, the lower-case one, while Later stays in its
  // own section.
  EXPECT_EQ(io_test::ReadAll(StoreFile()),
            "[Software\\Qel, Inc.\\Orbalux]\r\nA=dword:00000001\r\nB=dword:00000002\r\n\r\n"
            "[software\\qel, inc.\\orbalux\\warnings]\r\nSaveSession=dword:00000000\r\nAdded=sz:n\r\n\r\n"
            "[Software\\Qel, Inc.\\Orbalux\\Warnings]\r\nLater=sz:l\r\n\r\n");
  store.DeleteKey(warnings);
  EXPECT_EQ(io_test::ReadAll(StoreFile()),
            "[Software\\Qel, Inc.\\Orbalux]\r\nA=dword:00000001\r\nB=dword:00000002\r\n\r\n");
}

// A line outside every section would be lost by the write: a change is refused, naming the line, and the file stays
// as it was; reads, and changes that change nothing, go on. Comments there are dropped as the ini document drops them.
TEST_F(RegistryStore, RefusesAChangeThatWouldLoseALineOutsideEveryKey) {
  struct Case {
    const char* text;
    const char* refusal;  // null: the changes are made
  };
  const Case cases[] = {
      {"Stray=sz:x\r\n[Software\\Qel, Inc.\\Orbalux]\r\nA=dword:00000001\r\n", "line 1 \"Stray=sz:x\""},
      {"[Software\\Qel, Inc.\\Orbalux]\r\nA=dword:00000001\r\n"
       "[Software\\Qel, Inc.\\Orbalux\\Warnings\r\nSaveSession=dword:00000000\r\n[Other]\r\nB=sz:b\r\n",
       "line 3 \"[Software\\Qel, Inc.\\Orbalux\\Warnings\""},
      {"\xEF\xBB\xBF; edited by hand\n\n  [Open  \n[Software\\Qel, Inc.\\Orbalux]\nA=dword:00000001\n",
       "line 3 \"[Open\""},
      {"; edited by hand\n[Software\\Qel, Inc.\\Orbalux]\n; a comment\nA=dword:00000001\n[Empty]\n; dropped\n",
       nullptr},
  };
  ::mkdir(Config().c_str(), 0700);
  ::mkdir((Config() + "/orbalux").c_str(), 0700);
  const TRegistryStore store;
  for (const Case& c : cases) {
    // The index in a failure message follows this order: 0 adds a value, 1 changes one, 2 deletes
    // one, 3 deletes the key.
    const std::vector<std::function<void()>> changes = {
        [&] { store.SetInteger(kKey, "New", 2); },
        [&] { store.SetInteger(kKey, "A", 3); },
        [&] { store.DeleteValue(kKey, "A"); },
        [&] { store.DeleteKey(kKey); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
      // Written afresh for every change, because in the case that allows changes the one before
      // has already altered the file.
      io_test::WriteAll(StoreFile(), c.text);
      const std::string message = qm_test::RaisedMessage(changes[i]);
      if (c.refusal == nullptr) {
        EXPECT_EQ(message, "(nothing raised)") << c.text << " change " << i;
        continue;
      }
      EXPECT_EQ(message, "Preference store \"" + StoreFile() + "\": " + c.refusal +
                             " belongs to no key, and a change would lose it: mend the line or remove it.")
          << c.text << " change " << i;
      EXPECT_EQ(io_test::ReadAll(StoreFile()), c.text) << " change " << i;
      EXPECT_EQ(store.GetInteger(kKey, "A"), 1) << c.text << " change " << i;
    }
    if (c.refusal != nullptr) {
      // A is 1 in the file already and the other two calls name nothing that exists, so there is
      // nothing to write and nothing to refuse. A store that rewrote the file regardless would
      // raise here.
      store.SetInteger(kKey, "A", 1);  // as it is
      store.DeleteValue(kKey, "Missing");
      store.DeleteKey("Software\\Missing");
      EXPECT_EQ(io_test::ReadAll(StoreFile()), c.text);
    }
  }
}

// Hand-edited values: every one that is not of the asked kind or does not parse reads as missing.
TEST_F(RegistryStore, UnreadableValuesReadAsMissing) {
  ::mkdir(Config().c_str(), 0700);
  ::mkdir((Config() + "/orbalux").c_str(), 0700);
  io_test::WriteAll(StoreFile(),
                    "; edited by hand\n[Software\\Qel, Inc.\\Orbalux]\n"
                    "Short=dword:A\nNoDigits=dword:\nNineDigits=dword:123456789\nSigned=dword:-1\nNotHex=dword:zz\n"
                    "Upper=DWORD:00000001\nBare=12\nNoEquals\nOdd=hex:abc\nBadByte=hex:zz\nEmptyBytes=hex:\n"
                    "Text=\"sz: quoted \"\nLong=sz:" +
                        std::string(5000, 'x') + "\n");
  const TRegistryStore store;
  // One to eight hex digits are accepted, so A reads as 10, while the nine digits of NineDigits
  // are refused. Upper fails because the kind prefix, unlike names, is matched by letter case.
  EXPECT_EQ(store.GetInteger(kKey, "Short"), 10);
  for (const char* name : {"NoDigits", "NineDigits", "Signed", "NotHex", "Upper", "Bare", "NoEquals", "Missing"}) {
    EXPECT_EQ(store.GetInteger(kKey, name), std::nullopt) << name;
  }
  EXPECT_EQ(store.GetBytes(kKey, "Odd"), std::nullopt);
  EXPECT_EQ(store.GetBytes(kKey, "BadByte"), std::nullopt);
  // No digits after the prefix is a present value of zero bytes, which differs from a missing one.
  EXPECT_EQ(store.GetBytes(kKey, "EmptyBytes"), "");
  // The quotes come off before the prefix is looked at, and both spaces inside them stay.
  EXPECT_EQ(store.GetText(kKey, "Text"), " quoted ");
  EXPECT_EQ(store.GetText(kKey, "Long"), std::string(5000, 'x')) << "a long text is read whole";
  EXPECT_EQ(store.GetText(kKey, "Bare"), std::nullopt);

  // The section also holds lines no getter can read, such as NoEquals. They lie inside a key, so
  // they do not block the change.
  store.SetInteger(kKey, "Bare", 3);
  EXPECT_EQ(store.GetInteger(kKey, "Bare"), 3) << "a damaged value can be written over";
  EXPECT_EQ(store.GetInteger(kKey, "Short"), 10) << "and the other lines stay";
}

// A store that cannot be read or written raises an exception that names its file; none hangs or crashes.
TEST_F(RegistryStore, FailuresNameTheStoreFile) {
  const TRegistryStore store;
  const std::string file = StoreFile();
  ::mkdir(Config().c_str(), 0700);
  ::mkdir((Config() + "/orbalux").c_str(), 0700);

  io_test::WriteAll(file, "[Software\\Qel, Inc.\\Orbalux]\rA=sz:1\r\n");  // a lone carriage return
  EXPECT_NE(qm_test::RaisedMessage([&] { store.GetText(kKey, "A"); }).find(file), std::string::npos);
  std::string garbage = "[Software\\Qel, Inc.\\Orbalux]\n";
  // The explicit length of 9 is needed: the literal starts with a zero byte, at which a plain C
  // string would end.
  garbage += std::string("\0\xff\x01=\0sz:\n", 9);
  io_test::WriteAll(file, garbage + "A=sz:1\n");
  EXPECT_EQ(store.GetText(kKey, "A"), "1") << "binary garbage is read past";

  ::unlink(file.c_str());
  // Opening a pipe that has no writer blocks by default, so a store that simply opened the path
  // could hang here.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_NE(qm_test::RaisedMessage([&] { store.GetText(kKey, "A"); }).find("is not a regular file"), std::string::npos);
  EXPECT_NE(qm_test::RaisedMessage([&] { store.SetText(kKey, "A", "2"); }).find(file), std::string::npos);
  ::unlink(file.c_str());

  ::unlink((file + ".lock").c_str());
  // A folder at the lock's path keeps the lock file from being opened. Any lock left by earlier
  // calls is unlinked first, or mkdir would fail.
  ASSERT_EQ(::mkdir((file + ".lock").c_str(), 0700), 0);
  const std::string message = qm_test::RaisedMessage([&] { store.SetInteger(kKey, "A", 1); });
  EXPECT_EQ(message.find("Preference store \"" + file + "\": "), 0u) << message;
  // CanWrite answers false where a setter raises, and the same object answers true once the folder
  // is gone, so the result is not remembered.
  EXPECT_FALSE(store.CanWrite());
  ::rmdir((file + ".lock").c_str());
  EXPECT_TRUE(store.CanWrite());
}

TEST_F(RegistryStore, RefusesNamesAndTextsTheFileCannotGiveBack) {
  const TRegistryStore store;
  store.SetText(kKey, "Kept", "k");
  const std::string before = io_test::ReadAll(StoreFile());
  // Written as they stand, these would read back as something else: outer blanks are trimmed, an
  // equals sign ends the name early, a bracket or semicolon makes the line a header or a comment,
  // and a line break splits it in two.
  for (const char* name : {"", " Lead", "Trail\t", "A=B", "[Section", ";Comment", "Line\nBreak"}) {
    EXPECT_NE(qm_test::RaisedMessage([&] { store.SetInteger(kKey, name, 1); }).find("is not a value name"),
              std::string::npos)
        << name;
  }
  EXPECT_NE(qm_test::RaisedMessage([&] { store.SetText(kKey, "Text", "two\nlines"); }).find("line break"),
            std::string::npos);
  EXPECT_NE(qm_test::RaisedMessage([&] { store.SetText("Bad\nKey", "Text", "x"); }).find("is not a key"),
            std::string::npos);
  EXPECT_EQ(io_test::ReadAll(StoreFile()), before);
}

TEST_F(RegistryStore, LocationFollowsTheBaseDirectoryRules) {
  {
    const prefs_test::ScopedEnvironment unset("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(TRegistryStore().GetFileName(), Home() + "/.config/orbalux/registry.ini");
  }
  {
    // The base directory rules have relative paths ignored, so this gives the same default as an
    // unset variable.
    const prefs_test::ScopedEnvironment relative("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(TRegistryStore().GetFileName(), Home() + "/.config/orbalux/registry.ini");
  }
  const prefs_test::ScopedEnvironment slash("XDG_CONFIG_HOME", (Config() + "//").c_str());
  // The two trailing slashes are dropped before the rest is appended, or the names would differ as
  // text.
  EXPECT_EQ(TRegistryStore().GetFileName(), StoreFile());
  // Nothing has been written in this test so far, so it is CanWrite that makes the folder checked
  // next, with the private mode.
  EXPECT_TRUE(TRegistryStore().CanWrite());
  EXPECT_EQ(ModeOf(Config() + "/orbalux"), 0700u);

  io_test::WriteAll(dir_.Path("file"), "");
  const prefs_test::ScopedEnvironment file("XDG_CONFIG_HOME", dir_.Path("file").c_str());
  EXPECT_FALSE(TRegistryStore().CanWrite()) << "the folder cannot be made under a file";
  // Reading below a path that cannot be a folder counts as a missing value and raises nothing.
  EXPECT_EQ(TRegistryStore().GetInteger(kKey, "A"), std::nullopt);
}

}  // namespace
