#include "library/io/qm_io.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/qm_progress.h"
#include "library/core/qm_string.h"
#include "library/io/qm_file_mapping.h"
#include "library/io/qm_io_unbuffered.h"
#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using io_test::Pattern;
using io_test::ReadAll;
using io_test::ReadString;
using io_test::TempDir;
using io_test::WriteAll;
using qm_test::Raised;

constexpr int32_t kReadWrite = QM_IO_READ | QM_IO_WRITE;

std::string ReadFromString(QmIOInterface& file, nativeint offset, uint32_t count) {
  std::string bytes(count, '\0');
  bytes.resize(file.ReadFrom(offset, bytes.data(), count, false));
  return bytes;
}

void WriteString(QmIOInterface& file, const std::string& bytes) {
  file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// A progress that records what it is told and can ask to cancel.
class RecordingProgress : public QmNullProgress {
 public:
  void SetPosition(int32_t position) override { positions.push_back(position); }
  void SetMaximum(int32_t value) override { maximum = value; }
  int32_t GetMaximum() override { return maximum; }
  void SetMessage(const char* text) override { message = text; }
  void SetDetail(const char* text) override { detail = text; }
  bool ShouldContinue() override { return positions.size() < cancelAfter; }

  std::vector<int32_t> positions;
  int32_t maximum = 1;
  size_t cancelAfter = static_cast<size_t>(-1);
  std::string message;
  std::string detail;
};

TEST(QmIOTest, AWriteThatExactlyFillsTheWindowWritesItOutAtOnce) {
  TempDir folder;
  const std::string path = folder.Path("window");
  WriteAll(path, std::string(20000, 'a'));
  QmIO file(path.c_str(), kReadWrite);
  WriteString(file, std::string(7999, 'b'));
  EXPECT_EQ(ReadAll(path), std::string(20000, 'a')) << "a window that is not full stays in the buffer";
  WriteString(file, "b");
  EXPECT_EQ(ReadAll(path), std::string(8000, 'b') + std::string(12000, 'a'));
  EXPECT_EQ(file.Tell64(), 8000);
  EXPECT_EQ(ReadString(file, 3), "aaa") << "the next window was read";
}

TEST(QmIOTest, ADirtyWindowIsNotCountedInTheSizeUntilFlushed) {
  TempDir folder;
  const std::string path = folder.Path("size");
  QmIO file(path.c_str(), QM_IO_READ | QM_IO_WRITE | QM_IO_CREATE);
  WriteString(file, Pattern(100));
  EXPECT_EQ(file.GetFileSize64(), 0);
  EXPECT_TRUE(file.IsEOF());
  file.Seek64Absolute(10);
  EXPECT_EQ(ReadString(file, 5), Pattern(5, 10)) << "written bytes are read back from the window";
  file.Flush();
  EXPECT_EQ(file.GetFileSize64(), 100);
  EXPECT_EQ(file.Tell64(), 15);
  EXPECT_EQ(ReadAll(path), Pattern(100));
}

TEST(QmIOTest, ReadsFollowTheWindowsAcrossTheFile) {
  TempDir folder;
  const std::string path = folder.Path("read");
  WriteAll(path, Pattern(70000));
  QmIO file(path.c_str(), QM_IO_READ);
  file.SetBufferSize(64000);
  EXPECT_EQ(file.GetBufferSize(), 64000);
  std::string all;
  for (std::string piece = ReadString(file, 999); !piece.empty(); piece = ReadString(file, 999)) {
    all += piece;
  }
  EXPECT_EQ(all, Pattern(70000));
  EXPECT_TRUE(file.IsEOF());
  EXPECT_EQ(file.Read(nullptr, 0, true), 0U);

  file.Seek64Absolute(69990);
  char tail[20];
  EXPECT_EQ(file.Read(tail, sizeof tail, false), 10U);
  file.Seek64Absolute(69990);
  const QmFileException required = Raised<QmFileException>([&] { file.Read(tail, sizeof tail, true); });
  EXPECT_EQ(std::string(required.GetErrorMessage()),
            "Unable to perform a required read at offset 70000 of \"" + path + "\"");
  EXPECT_EQ(std::string(required.GetFileName()), path);
  EXPECT_STREQ(required.GetCallpath(), "Read of QmIO");

  file.Seek64Absolute(100000);
  EXPECT_EQ(file.Read(tail, sizeof tail, false), 0U) << "a position beyond the end reads nothing";
}

TEST(QmIOTest, ReadsOfAWindowOrMoreGoStraightToTheCaller) {
  TempDir folder;
  const std::string path = folder.Path("large");
  WriteAll(path, Pattern(30000));
  QmIO file(path.c_str(), QM_IO_READ);
  EXPECT_EQ(ReadString(file, 5), Pattern(5));
  EXPECT_EQ(ReadString(file, 20000), Pattern(20000, 5));
  EXPECT_EQ(file.Tell64(), 20005);
  EXPECT_EQ(ReadString(file, 100), Pattern(100, 20005));
  file.Seek64Absolute(3);
  EXPECT_EQ(ReadString(file, 9000), Pattern(9000, 3));
  EXPECT_EQ(ReadString(file, 30000), Pattern(20997, 9003));
  EXPECT_TRUE(file.IsEOF());
  WriteAll(path, Pattern(30010));  // another writer makes the file longer
  EXPECT_EQ(ReadString(file, 8000), Pattern(10, 30000)) << "reading on at the end sees what was added";
}

TEST(QmIOTest, SetBufferSizeKeepsItsLimitsAndThePosition) {
  TempDir folder;
  const std::string path = folder.Path("sizes");
  WriteAll(path, Pattern(30000));
  QmIO file(path.c_str(), QM_IO_READ);
  file.SetBufferSize(5);
  EXPECT_EQ(file.GetBufferSize(), 8000);
  file.SetBufferSize(5000000);
  EXPECT_EQ(file.GetBufferSize(), 1024000);
  EXPECT_EQ(ReadString(file, 12000), Pattern(12000));
  file.SetBufferSize(9000);
  EXPECT_EQ(file.Tell64(), 12000);
  EXPECT_EQ(ReadString(file, 10000), Pattern(10000, 12000));
}

TEST(QmIOTest, ReadFromAndWriteToSplitTheRangeAgainstTheWindow) {
  TempDir folder;
  const std::string path = folder.Path("split");
  WriteAll(path, Pattern(30000));
  QmIO file(path.c_str(), kReadWrite);
  file.Seek64Absolute(10000);  // the window is [10000, 18000)

  // Head, middle and tail of one read; the position does not move.
  EXPECT_EQ(ReadFromString(file, 5000, 20000), Pattern(20000, 5000));
  EXPECT_EQ(ReadFromString(file, 12000, 100), Pattern(100, 12000));
  EXPECT_EQ(ReadFromString(file, 29990, 100), Pattern(10, 29990));
  EXPECT_EQ(file.Tell64(), 10000);

  // A write from inside the window to beyond it: the part beyond goes to the file at once, the part inside stays
  // in the window until it is written back.
  file.WriteTo(15000, std::string(5000, 'x').data(), 5000);
  const std::string onDisk = ReadAll(path);
  EXPECT_EQ(onDisk.substr(15000, 3000), Pattern(3000, 15000));
  EXPECT_EQ(onDisk.substr(18000, 2000), std::string(2000, 'x'));
  EXPECT_EQ(ReadFromString(file, 14999, 5002), Pattern(1, 14999) + std::string(5000, 'x') + Pattern(1, 20000));
  // A write that begins before the window.
  file.WriteTo(9000, std::string(2000, 'y').data(), 2000);
  EXPECT_EQ(ReadAll(path).substr(9000, 1000), std::string(1000, 'y'));
  EXPECT_EQ(file.Tell64(), 10000);
  file.Flush();
  const std::string flushed = ReadAll(path);
  EXPECT_EQ(flushed.substr(9000, 2000), std::string(2000, 'y'));
  EXPECT_EQ(flushed.substr(15000, 5000), std::string(5000, 'x'));
  EXPECT_EQ(flushed.size(), 30000U);

  const QmFileException shortRead = Raised<QmFileException>([&] {
    char bytes[10];
    file.ReadFrom(29995, bytes, sizeof bytes, true);
  });
  EXPECT_EQ(std::string(shortRead.GetErrorMessage()),
            "Unable to read 10 bytes from position 29995 of file \"" + path + "\"; file length is 30000");
}

TEST(QmIOTest, Truncate64CutsBytesFromTheEnd) {
  TempDir folder;
  const std::string path = folder.Path("cut");
  WriteAll(path, Pattern(1000));
  QmIO file(path.c_str(), kReadWrite);
  file.Seek64Absolute(500);
  file.Truncate64(300);
  EXPECT_EQ(ReadAll(path), Pattern(700));
  EXPECT_EQ(file.Tell64(), 0);
  EXPECT_EQ(ReadString(file, 1000), Pattern(700));

  const QmException tooMany = Raised([&] { file.Truncate64(701); });
  EXPECT_STREQ(tooMany.GetErrorMessage(), "Attempt to truncate 701 bytes from a file which is 700 bytes long");
  file.Truncate64(700);
  EXPECT_EQ(ReadAll(path), "");
  WriteString(file, Pattern(50));
  file.Truncate64(0);
  EXPECT_EQ(ReadAll(path), "") << "a count of 0 empties the file";
  EXPECT_EQ(Raised([&] { file.Truncate64(-1); }).GetErrorMessage(),
            "Cannot truncate -1 bytes from file, " + path + ".");

  QmIO reader(path.c_str(), QM_IO_READ);
  EXPECT_EQ(Raised([&] { reader.Truncate64(0); }).GetErrorMessage(),
            "Attempt to truncate file \"" + path + "\" without write permission.");
}

TEST(QmIOTest, Truncate64CountsBytesWrittenButNotYetInTheFile) {
  TempDir folder;
  const std::string path = folder.Path("cut-dirty");
  WriteAll(path, Pattern(1000));
  QmIO file(path.c_str(), kReadWrite);
  file.Seek64FromEnd(0);
  WriteString(file, std::string(100, 'z'));
  file.Truncate64(10);
  EXPECT_EQ(ReadAll(path), Pattern(1000) + std::string(90, 'z'));
}

TEST(QmIOTest, SeeksCheckTheirTargets) {
  TempDir folder;
  const std::string path = folder.Path("seek");
  WriteAll(path, Pattern(100));
  QmIO file(path.c_str(), QM_IO_READ);
  EXPECT_EQ(file.Seek64FromCurrent(30), 30);
  EXPECT_EQ(file.Seek64FromEnd(-10), 90);
  EXPECT_EQ(ReadString(file, 20), Pattern(10, 90));
  EXPECT_STREQ(Raised([&] { file.Seek64FromCurrent(-101); }).GetErrorMessage(),
               "Cannot seek -101 bytes from current position, 100.");
  EXPECT_STREQ(Raised([&] { file.Seek(0, 3); }).GetErrorMessage(), "Invalid value for 'iWhence': 3");
  EXPECT_EQ(file.Seek(5, 0), 5);
  EXPECT_EQ(file.Seek(5, 1), 10);
  EXPECT_EQ(file.Seek(-1, 2), 99);
  EXPECT_EQ(file.Tell(), 99);
  EXPECT_EQ(file.GetFileSize(), 100);
  EXPECT_STREQ(Raised([] { QmIOInterface::GetLongRepresentationOfNativeint(int64_t{1} << 31); }).GetErrorMessage(),
               "64-bit value 2147483648 is not representable in 32 bits (signed long).");
}

TEST(QmIOTest, OpenFlagsDecideWhatTheFileAllows) {
  TempDir folder;
  const std::string path = folder.Path("flags");
  for (const int32_t flags : {0, QM_IO_TEXT}) {
    const QmException invalid = Raised([&] { QmIO file(path.c_str(), flags); });
    EXPECT_STREQ(invalid.GetErrorMessage(), "Invalid file flags");
    EXPECT_STREQ(invalid.GetClassName(), "QmIO");
  }
  try {
    QmIO file(path.c_str(), QM_IO_READ);
    ADD_FAILURE() << "a missing file opened";
  } catch (const QmFileOpenFailedException& error) {
    EXPECT_EQ(std::string(error.GetErrorMessage()),
              "Error in opening file '" + path + "'.  No such file or directory.");
    EXPECT_EQ(std::string(error.GetFileName()), path);
    EXPECT_STREQ(error.GetCallpath(), "Open of QmIO\r\nConstructor(char * sFile...) of QmIO");
  }

  {
    QmIO writeOnly(path.c_str(), QM_IO_WRITE | QM_IO_CREATE);
    WriteString(writeOnly, "abc");
    EXPECT_EQ(writeOnly.Read(nullptr, 0, false), 0U);
    char byte;
    EXPECT_STREQ(Raised([&] { writeOnly.Read(&byte, 1, false); }).GetErrorMessage(),
                 "Attempt to read from a write-only file");
  }
  EXPECT_EQ(ReadAll(path), "abc") << "the destructor writes the window back";
  {
    QmIO readOnly(path.c_str(), QM_IO_READ);
    EXPECT_STREQ(Raised([&] { WriteString(readOnly, "x"); }).GetErrorMessage(), "Attempt to write to a read-only file");
    // A positioned write inside the window is refused too, not kept in the window until a write-back fails.
    EXPECT_STREQ(Raised([&] { readOnly.WriteTo(1, "x", 1); }).GetErrorMessage(),
                 "Attempt to write to a read-only file");
    readOnly.Seek64Absolute(100000);
    readOnly.Close();
  }
  {
    QmIO append(path.c_str(), QM_IO_WRITE | QM_IO_APPEND);
    EXPECT_EQ(append.Tell64(), 3);
    WriteString(append, "de");
  }
  EXPECT_EQ(ReadAll(path), "abcde");
  {
    QmIO create(path.c_str(), kReadWrite | QM_IO_CREATE);
    EXPECT_EQ(ReadString(create, 10), "abcde") << "create alone keeps an existing file";
  }
  {
    QmIO truncate(path.c_str(), kReadWrite | QM_IO_TRUNCATE);
    EXPECT_EQ(truncate.GetFileSize64(), 0);
  }
  EXPECT_EQ(ReadAll(path), "");
}

TEST(QmIOTest, ACopyOpensTheFileAgainWithoutEmptyingIt) {
  TempDir folder;
  const std::string path = folder.Path("copy");
  QmIO original(path.c_str(), QM_IO_WRITE | QM_IO_CREATE | QM_IO_TRUNCATE | QM_IO_READ);
  WriteString(original, Pattern(50));
  original.Flush();
  QmIO copy(original);
  EXPECT_EQ(copy.GetOpenFlags(), original.GetOpenFlags());
  EXPECT_EQ(copy.Tell64(), 50);
  EXPECT_EQ(ReadAll(path), Pattern(50));
  copy.Seek64Absolute(0);
  EXPECT_EQ(ReadString(copy, 60), Pattern(50));
  EXPECT_EQ(original.Tell64(), 50) << "the copy has a position of its own";
  std::unique_ptr<QmIOInterface> clone = original.Clone();
  EXPECT_STREQ(clone->GetFileName(), path.c_str());
  QmString streamName;
  clone->GetStreamName(streamName);
  EXPECT_STREQ(streamName, path.c_str());
}

// The process may write no byte into a file while it lives (a file-size limit of 0, its signal ignored, so that a
// write fails with EFBIG).
class NoFileGrowth {
 public:
  NoFileGrowth() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved_;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
  }
  NoFileGrowth(const NoFileGrowth&) = delete;
  NoFileGrowth& operator=(const NoFileGrowth&) = delete;
  ~NoFileGrowth() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
};

TEST(QmIOTest, CloseWritesTheWindowBackBeforeReleasingTheLocks) {
  // The file may not grow: the write-back of the window fails, and the lock must still be held afterwards.
  TempDir folder;
  const std::string path = folder.Path("locked");
  WriteAll(path, "");
  QmIO writer(path.c_str(), kReadWrite);
  writer.Lock(QM_WRITE_LOCK, 0, 0);
  WriteString(writer, "unwritten");
  QmFileException failed;
  {
    const NoFileGrowth limit;
    failed = Raised<QmFileException>([&] { writer.Close(); });
  }
  EXPECT_EQ(failed.GetErrorMessage(), "Unable to write 9 bytes at offset 0 of file \"" + path + "\"");
  QmIO other(path.c_str(), kReadWrite);
  EXPECT_FALSE(other.TryLock(QM_READ_LOCK, 0, 0));
}

TEST(QmIOTest, CopyBlockMovesBytesLikeAMemoryMove) {
  TempDir folder;
  const std::string path = folder.Path("block");
  for (const auto& [to, from] : std::vector<std::pair<int, int>>{{100, 0}, {0, 100}}) {
    WriteAll(path, Pattern(20100));
    std::string expected = Pattern(20100);
    std::memmove(expected.data() + to, expected.data() + from, 20000);
    {
      QmIO file(path.c_str(), kReadWrite);
      QmIOInterface::CopyBlock(file, to, from, 20000);
    }
    EXPECT_EQ(ReadAll(path), expected) << "from " << from << " to " << to;
  }
}

TEST(QmIOTest, CopyBlockToFileReportsPiecesAndCanBeCanceled) {
  TempDir folder;
  WriteAll(folder.Path("source"), Pattern(16384));
  QmIO source(folder.Path("source").c_str(), QM_IO_READ);
  QmIO destination(folder.Path("destination").c_str(), kReadWrite | QM_IO_CREATE);
  RecordingProgress progress;
  QmIOInterface::CopyBlockToFile(source, destination, 0, 0, 16384, progress);
  destination.Flush();
  EXPECT_EQ(ReadAll(folder.Path("destination")), Pattern(16384));
  EXPECT_EQ(progress.positions, (std::vector<int32_t>{0, 33333, 66667, 100000})) << "three pieces, the last empty";
  EXPECT_EQ(progress.message, "Copying files...");
  EXPECT_EQ(progress.detail, "\"" + folder.Path("source") + "\" --> \"" + folder.Path("destination") + "\"");

  RecordingProgress canceling;
  canceling.cancelAfter = 1;
  const QmException canceled = Raised<QmIOCanceledException>(
      [&] { QmIOInterface::CopyBlockToFile(source, destination, 0, 0, 16384, canceling); });
  EXPECT_STREQ(canceled.GetErrorMessage(), "Block copy canceled; 8192 bytes remained to be copied");
  EXPECT_EQ(canceled.GetLevel(), 3);
}

TEST(QmIOTest, CopyReplacesTheDestinationAndRenameMovesAFile) {
  TempDir folder;
  const std::string source = folder.Path("source");
  const std::string destination = folder.Path("destination");
  WriteAll(source, Pattern(30000));
  WriteAll(destination, std::string(50000, 'q'));
  QmIOInterface::Copy(destination.c_str(), source.c_str(), QmDefaultProgress);
  EXPECT_EQ(ReadAll(destination), Pattern(30000));
  QmIOInterface::Copy(destination.c_str(), destination.c_str(), QmDefaultProgress);
  EXPECT_EQ(ReadAll(destination), Pattern(30000)) << "a file copied onto itself stays as it is";

  QmIOInterface::Rename(folder.Path("renamed").c_str(), source.c_str());
  EXPECT_FALSE(QmIOInterface::Exists(source.c_str()));
  EXPECT_EQ(ReadAll(folder.Path("renamed")), Pattern(30000));
  EXPECT_EQ(QmIOInterface::GetFileSizeByName(folder.Path("renamed").c_str()), 30000);
  EXPECT_EQ(QmIOInterface::GetFileSizeByName(source.c_str()), 0);
}

TEST(QmIOTest, RenameCopiesAndDeletesAcrossFileSystems) {
  TempDir folder;
  struct stat here {};
  struct stat shared {};
  if (stat(folder.Path().c_str(), &here) != 0 || stat("/dev/shm", &shared) != 0 || here.st_dev == shared.st_dev ||
      access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second file system to rename across";
  }
  const std::string source = folder.Path("source");
  const std::string destination = "/dev/shm/orbalux-rename-" + std::to_string(getpid());
  WriteAll(source, Pattern(10000));
  QmIOInterface::Rename(destination.c_str(), source.c_str());
  EXPECT_EQ(ReadAll(destination), Pattern(10000));
  EXPECT_FALSE(QmIOInterface::Exists(source.c_str()));
  QmIOInterface::Delete(destination.c_str());
}

TEST(QmIOTest, CreateDeleteAndCanOpen) {
  TempDir folder;
  const std::string path = folder.Path("file");
  QmIOInterface::Delete(path.c_str());  // a missing file is no error
  WriteAll(path, "content");
  QmIOInterface::Create(path.c_str());
  EXPECT_EQ(ReadAll(path), "") << "Create empties an existing file";
  WriteAll(path, "content");
  EXPECT_TRUE(QmIOInterface::CanOpen(path.c_str(), kReadWrite | QM_IO_TRUNCATE));
  EXPECT_EQ(ReadAll(path), "content") << "a test of opening does not empty the file";
  EXPECT_FALSE(QmIOInterface::CanOpen(folder.Path("missing").c_str(), QM_IO_READ));
  QmIOInterface::Delete(path.c_str());
  EXPECT_FALSE(QmIOInterface::Exists(path.c_str()));

  const std::string full = folder.Path("folder");
  std::filesystem::create_directory(full);
  WriteAll(full + "/inside", "x");
  try {
    QmIOInterface::Delete(full.c_str());
    ADD_FAILURE() << "a folder was deleted as a file";
  } catch (const QmFileOpenFailedException& error) {
    EXPECT_EQ(std::string(error.GetErrorMessage()), "Error in deleting file '" + full + "'.  Permission denied.");
  }
}

TEST(QmIOTest, OnlyRegularFilesOpenAndNothingWaitsForAFifo) {
  // A FIFO without a writer would make an ordinary open wait for ever; every kind of name that is no regular file is
  // refused at once, whichever way the library opens it.
  TempDir folder;
  const std::string fifo = folder.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketPath = folder.Path("socket");
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const struct {
    std::string path;
    const char* kind;
  } cases[] = {
      {fifo, "a FIFO"},
      {"/dev/null", "a character device"},
      {folder.Path(), "a folder"},
      {socketPath, "a socket"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string message = "Error in opening file '" + c.path + "'.  Not a regular file: " + c.kind + ".";
    for (const int32_t flags : {QM_IO_READ, kReadWrite, kReadWrite | QM_IO_CREATE | QM_IO_TRUNCATE}) {
      EXPECT_EQ(Raised<QmFileException>([&] { QmIO file(c.path.c_str(), flags); }).GetErrorMessage(), message);
      EXPECT_EQ(Raised<QmFileException>([&] { QmIOUnbuffered file(c.path.c_str(), flags); }).GetErrorMessage(),
                message);
      EXPECT_FALSE(QmIOInterface::CanOpen(c.path.c_str(), flags));
    }
    EXPECT_EQ(Raised([&] { QmFileMapping mapping(c.path.c_str(), QM_IO_READ, 0); }).GetErrorMessage(),
              "Could not open file \"" + c.path + "\" -- Not a regular file: " + c.kind + ".");
  }
  close(listener);
}

TEST(QmIOTest, TemporaryFilesHaveUniqueNamesInTheTemporaryFolder) {
  TempDir folder;
  const char* saved = std::getenv("TMPDIR");
  const std::string savedValue = saved != nullptr ? saved : "";
  setenv("TMPDIR", folder.Path().c_str(), 1);
  QmString first;
  QmString second;
  QmIOInterface::GetTempFileName(first, nullptr, "TLsrt");
  QmIOInterface::GetTempFileName(second, nullptr, nullptr);
  setenv("TMPDIR", folder.Path("missing").c_str(), 1);
  QmString failed;
  const QmException noFolder = Raised([&] { QmIOInterface::GetTempFileName(failed, nullptr, nullptr); });
  if (saved != nullptr) {
    setenv("TMPDIR", savedValue.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_NE(std::string(first), std::string(second));
  EXPECT_EQ(std::string(first).rfind(folder.Path("TLsrt"), 0), 0U);
  EXPECT_EQ(std::string(second).rfind(folder.Path(""), 0), 0U);
  struct stat status {};
  ASSERT_EQ(stat(first, &status), 0);
  EXPECT_EQ(status.st_size, 0);
  EXPECT_EQ(status.st_mode & 0777, 0600U);
  EXPECT_EQ(std::string(noFolder.GetErrorMessage()).rfind("Could not get temporary path name -- WIN32 : ", 0), 0U);

  QmString inFolder;
  QmIOInterface::GetTempFileName(inFolder, folder.Path().c_str(), "x");
  EXPECT_EQ(std::string(inFolder).rfind(folder.Path("x"), 0), 0U);
  const QmException noName =
      Raised([&] { QmIOInterface::GetTempFileName(inFolder, folder.Path("missing").c_str(), "x"); });
  EXPECT_EQ(std::string(noName.GetErrorMessage()).rfind("Could not get temporary file name -- WIN32 : ", 0), 0U);
}

TEST(QmIOTest, TypedStreamsWorkOnAFile) {
  TempDir folder;
  const std::string path = folder.Path("typed");
  {
    QmIO file(path.c_str(), kReadWrite | QM_IO_CREATE);
    file.WriteQmHeader(19, 520);
    file.WriteCString("text");
    file.Seek64Absolute(0);
    EXPECT_EQ(file.ReadQmHeader(19), 520) << "bytes still in the window are read back";
    char* text = nullptr;
    file.ReadCString(text);
    EXPECT_STREQ(text, "text");
    QmFree(text);
  }
  // A counted text longer than what is left in the file is refused before anything is allocated for it.
  WriteAll(path, ReadAll(path).substr(0, 6) + std::string("\xff\xff\x00\x00", 4));
  QmIO reader(path.c_str(), QM_IO_READ);
  reader.Seek64Absolute(6);
  char* text = nullptr;
  Raised([&] { reader.ReadCString(text); });
  EXPECT_EQ(text, nullptr);
}

}  // namespace
