// Whole-file replacement by its targets: a regular file is renamed over, whatever the length of its name; a link is
// followed; a device, a FIFO and an open descriptor are written in place and stay what they are; a folder is refused.
// A prepared replacement is on disk beside its target and renamed only by Commit; one dropped after Prepare leaves the
// target and no temporary file.
#include "library/io/qm_file_replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>

#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"
#include "tests/support/scoped_environment.h"

namespace {

using io_test::ReadAll;
using io_test::TempDir;
using io_test::WriteAll;
using qm_test::Raised;

void Replace(const std::string& target, const std::string& text) {
  QmFileReplacement replacement(target.c_str());
  replacement.GetStream().Write(text.data(), static_cast<uint32_t>(text.size()));
  replacement.Commit();
}

// The temporary folder ($TMPDIR) is the test's own while it lives, so that what a replacement leaves there shows.
class QmFileReplacementTest : public ::testing::Test {
 protected:
  QmFileReplacementTest() : temporary_("TMPDIR", system_.Path().c_str()) {}

  TempDir folder_;
  TempDir system_;
  test_support::ScopedEnvironment temporary_;
};

TEST_F(QmFileReplacementTest, ARegularFileIsRenamedOverWhateverTheLengthOfItsName) {
  for (const size_t length : {1, 200, 248, 249, 250, 254, 255}) {
    SCOPED_TRACE(length);
    const std::string path = folder_.Path(std::string(length, 'n'));
    WriteAll(path, "old");
    Replace(path, "new");
    EXPECT_EQ(ReadAll(path), "new");
    EXPECT_EQ(folder_.Names().size(), 1u) << "the temporary file is gone";
    std::filesystem::remove(path);
  }
  // A name cut to make the temporary's prefix keeps its UTF-8 characters whole.
  std::string accented;
  for (int i = 0; i < 60; ++i) {
    accented += "\xC3\xA9";
  }
  Replace(folder_.Path(accented), "new");
  EXPECT_EQ(ReadAll(folder_.Path(accented)), "new");
}

TEST_F(QmFileReplacementTest, ALinkIsFollowedAndStaysALink) {
  WriteAll(folder_.Path("file"), "old");
  std::filesystem::create_symlink("file", folder_.Path("link"));
  Replace(folder_.Path("link"), "new");
  EXPECT_TRUE(std::filesystem::is_symlink(folder_.Path("link")));
  EXPECT_EQ(ReadAll(folder_.Path("file")), "new");
}

TEST_F(QmFileReplacementTest, DevicesFifosAndOpenDescriptorsAreWrittenInPlace) {
  // /dev/null takes the bytes and stays the device.
  Replace("/dev/null", "discarded");
  struct stat status {};
  ASSERT_EQ(stat("/dev/null", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));

  // A FIFO passes the bytes to its reader.
  const std::string fifo = folder_.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::future<std::string> read = std::async(std::launch::async, [&] { return ReadAll(fifo); });
  Replace(fifo, "through the pipe");
  EXPECT_EQ(read.get(), "through the pipe");
  ASSERT_EQ(stat(fifo.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));

  // A file open as a descriptor (a standard output sent to a file) gets the bytes after what it holds, and stays the
  // same file.
  const std::string output = folder_.Path("output");
  const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_NE(fd, -1);
  ASSERT_EQ(write(fd, "page\n", 5), 5);
  ASSERT_EQ(stat(output.c_str(), &status), 0);
  const ino_t inode = status.st_ino;
  Replace("/proc/self/fd/" + std::to_string(fd), "cells\n");
  Replace("/dev/fd/" + std::to_string(fd), "more\n");
  close(fd);
  EXPECT_EQ(ReadAll(output), "page\ncells\nmore\n");
  ASSERT_EQ(stat(output.c_str(), &status), 0);
  EXPECT_EQ(status.st_ino, inode);
  EXPECT_TRUE(system_.Names().empty()) << "the waiting bytes' temporary file is gone";

  // An uncommitted replacement leaves the target as it was and removes its temporary file.
  {
    QmFileReplacement uncommitted("/dev/null");
    uncommitted.GetStream().Write("x", 1);
    EXPECT_EQ(system_.Names().size(), 1u);
  }
  EXPECT_TRUE(system_.Names().empty());
}

TEST_F(QmFileReplacementTest, AFolderIsRefused) {
  const std::string target = folder_.Path("folder");
  std::filesystem::create_directory(target);
  EXPECT_EQ(std::string(Raised([&] { QmFileReplacement replacement(target.c_str()); }).GetErrorMessage()),
            "Could not replace \"" + target + "\" -- it is a folder");
  EXPECT_TRUE(std::filesystem::is_directory(target));
  EXPECT_EQ(folder_.Names().size(), 1u);
  EXPECT_TRUE(system_.Names().empty());
}

TEST_F(QmFileReplacementTest, PreparedReplacementsChangeTheirTargetsOnlyWhenCommitted) {
  const auto write = [](QmFileReplacement& replacement, const std::string& text) {
    replacement.GetStream().Write(text.data(), static_cast<uint32_t>(text.size()));
  };
  WriteAll(folder_.Path("a.txt"), "old a");
  {
    QmFileReplacement first(folder_.Path("a.txt").c_str());
    QmFileReplacement second(folder_.Path("b.txt").c_str());
    write(first, "new a");
    write(second, "new b");
    first.Prepare();
    second.Prepare();
    EXPECT_EQ(ReadAll(folder_.Path("a.txt")), "old a");
    EXPECT_EQ(folder_.Names().size(), 3u) << "the target and the two new files";
    first.Commit();
    second.Commit();
  }
  EXPECT_EQ(ReadAll(folder_.Path("a.txt")), "new a");
  EXPECT_EQ(ReadAll(folder_.Path("b.txt")), "new b");
  {
    QmFileReplacement dropped(folder_.Path("a.txt").c_str());
    write(dropped, "lost");
    dropped.Prepare();
  }
  EXPECT_EQ(ReadAll(folder_.Path("a.txt")), "new a");
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

}  // namespace
