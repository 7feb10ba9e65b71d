// The registration of the twelve file types with the desktop: the shared-mime-info package and the desktop entry,
// whose Exec quotes the program's path; what is written only when it differs, and nothing said when it cannot be.
#include "client/shell/file_types.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/support/io_test_support.h"

// Compares the generated MIME package and desktop entry with literal text, runs
// desktop-file-validate on the entry, and then writes both into a temporary data folder. The texts
// come from MimePackageText and DesktopEntryText, and the last test expects WriteFileTypes to put
// exactly those texts on disk. Validate hands environ to the process it starts, and POSIX leaves
// the declaration of that variable to the program.
extern char** environ;

namespace {

// desktop-file-validate's exit status for the file, and what it printed.
int Validate(const std::string& path, std::string& output) {
  // The log lies beside the checked file, so that folder must be writable.
  const std::string log = path + ".log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 is opened on the log before it is copied to 2; in the other order, error messages
  // would miss the log.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // argv takes pointers to writable characters, so the name and the path are copied into strings
  // of their own.
  std::string program = "desktop-file-validate";
  std::string argument = path;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  // posix_spawnp returns the error number itself. A program that is not installed gives either
  // such an error or exit status 127, so Validate never returns 0 for it.
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return -1;
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Read only after waitpid, when the child has finished writing.
  output = io_test::ReadAll(log);
  // An exit status exists only after a normal exit; a child ended by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FileTypes, TwelveTypesWithTheirGlobsDescriptionsAndIcons) {
  const std::string package = MimePackageText();
  // Stops the test on another count, because the loop uses the same index for expected, which has
  // twelve rows.
  ASSERT_EQ(kFileTypes.size(), 12u);
  const std::vector<std::string> expected = {
      "application/x-orbalux-ratesession *.vi Vell Rate Session 1",
      "application/x-orbalux-ratematrix *.vim Vell Rate Matrix 3",
      "application/x-orbalux-survivalsession *.vs Vell Survival Session 2",
      "application/x-orbalux-survivalmatrix *.vsm Vell Survival Matrix 4",
      "application/x-orbalux-caselistsession *.vl Vell Case Listing Session 5",
      "application/x-orbalux-caselistmatrix *.vlm Vell Case Listing Matrix 6",
      "application/x-orbalux-frequencysession *.vf Vell Frequency Session 7",
      "application/x-orbalux-frequencymatrix *.vfm Vell Frequency Matrix 8",
      "application/x-orbalux-sirsession *.vm Vell MP-SIR Session 9",
      "application/x-orbalux-sirmatrix *.vmm Vell MP-SIR Matrix 10",
      "application/x-orbalux-prevsession *.vp Vell Prevalence Session 11",
      "application/x-orbalux-prevmatrix *.vpm Vell Prevalence Matrix 12",
  };
  size_t at = 0;
  for (size_t i = 0; i < kFileTypes.size(); ++i) {
    const TFileTypeEntry& type = kFileTypes[i];
    EXPECT_EQ(MimeTypeName(type) + " *" + type.extension + " " + type.description + " " + std::to_string(type.icon),
              expected[i]);
    const std::string block = "  <mime-type type=\"" + MimeTypeName(type) + "\">\n    <comment>" + type.description +
                              "</comment>\n    <icon name=\"orbalux-file-" + std::to_string(type.icon) +
                              "\"/>\n    <glob pattern=\"*" + type.extension + "\"/>\n  </mime-type>\n";
    // Each search starts where the previous block was found, so a block standing out of order is
    // not found.
    const size_t found = package.find(block, at);
    EXPECT_NE(found, std::string::npos) << MimeTypeName(type) << " in the table's order";
    // After a miss the old position stays; moving to npos would make every later type fail as
    // well.
    at = found == std::string::npos ? at : found;
  }
}

TEST(FileTypes, TheEntryQuotesTheProgramAndPassesTheValidator) {
  io_test::TempDir dir;
  struct Case {
    std::string program;
    std::string exec;
  };
  // The third case passes two layers of escaping. Quoting puts a backslash before the quote,
  // dollar, backtick and backslash, and the entry's string format then doubles each backslash. A
  // quote thus ends up behind two backslashes, and one backslash becomes four. A percent sign is
  // doubled so that it is not read as a field code like the closing %f.
  const Case cases[] = {
      {"/opt/orbalux/bin/orbalux", "Exec=\"/opt/orbalux/bin/orbalux\" %f\n"},
      {"/opt/my apps/orbalux", "Exec=\"/opt/my apps/orbalux\" %f\n"},
      {"/opt/a\"b$c`d\\e%f/orbalux", "Exec=\"/opt/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e%%f/orbalux\" %f\n"},
  };
  for (const Case& c : cases) {
    const std::string entry = DesktopEntryText(c.program);
    EXPECT_NE(entry.find(c.exec), std::string::npos) << entry;
    const std::string path = dir.Path("orbalux.desktop");
    io_test::WriteAll(path, entry);
    std::string output;
    EXPECT_EQ(Validate(path, output), 0) << output;
    // Checked besides the status, since the validator can print warnings and still exit with 0.
    EXPECT_EQ(output, "") << c.program;
  }
  EXPECT_EQ(DesktopEntryText("/opt/line\nbreak/orbalux"), "") << "no entry can name such a program";
  const std::string entry = DesktopEntryText("/opt/orbalux");
  for (const TFileTypeEntry& type : kFileTypes) {
    EXPECT_NE(entry.find(MimeTypeName(type) + ";"), std::string::npos) << MimeTypeName(type);
  }
}

TEST(FileTypes, WrittenWhenTheyDifferAndSilentlyMissingWhenTheyCannotBe) {
  io_test::TempDir dir;
  const std::string data = dir.Path("data");
  // The data folder does not exist yet, so WriteFileTypes has to create the whole path. True means
  // that something was written.
  EXPECT_TRUE(WriteFileTypes("/opt/orbalux/orbalux", data));
  EXPECT_EQ(io_test::ReadAll(data + "/mime/packages/orbalux.xml"), MimePackageText());
  EXPECT_EQ(io_test::ReadAll(data + "/applications/orbalux.desktop"), DesktopEntryText("/opt/orbalux/orbalux"));
  EXPECT_FALSE(WriteFileTypes("/opt/orbalux/orbalux", data)) << "nothing differs";
  // Only the desktop entry depends on the program's path, so one differing file is enough for
  // true.
  EXPECT_TRUE(WriteFileTypes("/usr/local/orbalux/orbalux", data)) << "started from another folder";
  EXPECT_EQ(io_test::ReadAll(data + "/applications/orbalux.desktop"), DesktopEntryText("/usr/local/orbalux/orbalux"));

  // A regular file stands where a folder is needed, so "file/data" cannot be created whatever the
  // user's rights are.
  io_test::WriteAll(dir.Path("file"), "x");
  EXPECT_FALSE(WriteFileTypes("/opt/orbalux/orbalux", dir.Path("file/data")));
  EXPECT_FALSE(WriteFileTypes("/opt/orbalux/orbalux", ""));
}

}  // namespace
