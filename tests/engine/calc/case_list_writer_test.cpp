// Writing an open case listing as a case-listing table file: the container reads back with its session, structure
// and records; the records are copied in pieces with a percentage each; a cancelled or failed writing leaves the
// target as it was; and saving over the listing's own file keeps every record.
#include "engine/calc/case_list_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/calc/case_list_header.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file_record.h"
#include "library/io/qm_io_interface.h"
#include "library/startup/qm_library.h"
#include "tests/engine/support/case_list_file.h"
#include "tests/support/io_test_support.h"

namespace {

using io_test::ReadAll;
using io_test::TempDir;
using io_test::WriteAll;
using record_test::WriteCaseListFile;

// Starts the library for each test and shuts it down after it. The files and writers are locals of
// the test bodies, so they are destroyed before the fixture's destructor runs.
class CaseListWriter : public ::testing::Test {
 protected:
  CaseListWriter() { QmInitializeLibrary(); }
  ~CaseListWriter() override { QmShutdownLibrary(); }
};

// Records the percentages shown; answers false from the given call on (counted from 1; 0 never).
class RecordingProgress : public QmNullProgress {
 public:
  explicit RecordingProgress(size_t stopAt = 0) : stopAt_(stopAt) {}
  // The percentage is stored before the answer is worked out, so the refused call is recorded too:
  // with stopAt 2 the first call leaves one entry and answers true, the second leaves two and
  // answers false.
  bool SetPercentComplete(int16_t percent) override {
    percents.push_back(percent);
    return stopAt_ == 0 || percents.size() < stopAt_;
  }
  std::vector<int16_t> percents;

 private:
  size_t stopAt_;
};

// The database name and title line are what the tests look for after reading a saved file back, to
// show that the session travelled with the records.
TSession Listing() {
  TSession session(statistic_codes::kCaseListing);
  session.SetDatabase("Registry");
  session.AddTitleLine("Cases of 2020");
  return session;
}

// The listing written as the target and put in its place.
void Save(CBFFile& file, const TSession& session, const std::string& target, QmProgressInterface& progress) {
  // The writer is gone when this helper returns, so callers open the target only after it has been
  // both committed and released.
  TCaseListWriter writer(target.c_str());
  writer.Write(file, session, progress);
  writer.Commit();
}

// The bytes of an opened listing's records: its file from the data offset on.
std::string RecordBytes(CBFFile& file) {
  // Each file's own data offset is used, so the records of two listings can be compared even when
  // their descriptors differ in length.
  return ReadAll(file.GetFullPath().GetCString()).substr(static_cast<size_t>(file.GetOffset()));
}

// Reads the text of column 1, so it suits only listings whose second column is the site. Records
// are counted from 1, and the call leaves the file placed on the record asked for.
std::string Site(CBFFile& file, int32_t record) {
  file.GotoRecord(record);
  char site[16] = {};
  file.GetCurrentRecord()->GetAlpha(1, site, sizeof site, true);
  return site;
}

TEST_F(CaseListWriter, TheNewFileReadsBackWithSessionStructureAndRecords) {
  TempDir dir;
  const TSession listing = Listing();
  const std::string source = WriteCaseListFile(dir.Path(), "cases", &listing);
  TSession session;
  CBFFile file;
  ASSERT_EQ(ReadCaseListMatrixHeader(source.c_str(), session, file), kCaseListOpened);
  // These values are set only on the fields in memory, not in the source file. Finding them in the
  // target shows that the writer describes the listing as it stands open.
  file.FieldGetInfo(0).SetUserDefined("1");
  file.FieldGetInfo(1).SetUserDefined("-1");
  const std::string target = dir.Path("saved.vlm");
  // The names are taken before the writer exists, and the target is added by hand. The equality at
  // the end therefore also shows that no working file is left in the folder; it relies on Names
  // listing saved.vlm last.
  std::vector<std::string> namesAfter = dir.Names();
  namesAfter.push_back("saved.vlm");
  RecordingProgress progress;
  TCaseListWriter writer(target.c_str());
  writer.Write(file, session, progress);
  // Write alone does not make the target appear; Commit does.
  EXPECT_FALSE(QmIOInterface::Exists(target.c_str()));
  writer.Commit();
  EXPECT_EQ(progress.percents.back(), 100);

  TSession readBack;
  CBFFile saved;
  ASSERT_EQ(ReadCaseListMatrixHeader(target.c_str(), readBack, saved), kCaseListOpened);
  EXPECT_STREQ(readBack.GetDatabase(), "Registry");
  EXPECT_STREQ(readBack.GetTitleLine(0), "Cases of 2020");
  ASSERT_EQ(saved.GetNumRecords(), 2);
  EXPECT_EQ(Site(saved, 2), "Breast");
  EXPECT_STREQ(saved.FieldGetInfo(0).GetUserDefined().GetCString(), "1");
  EXPECT_STREQ(saved.FieldGetInfo(1).GetUserDefined().GetCString(), "-1");
  EXPECT_EQ(RecordBytes(saved), RecordBytes(file));
  EXPECT_EQ(dir.Names(), namesAfter);
}

TEST_F(CaseListWriter, AListingWithoutRecordsEndsAfterTheDescriptor) {
  TempDir dir;
  const TSession listing = Listing();
  const std::string source = WriteCaseListFile(dir.Path(), "empty", &listing, {{"Site", 'A', 12}}, {});
  TSession session;
  CBFFile file;
  ASSERT_EQ(ReadCaseListMatrixHeader(source.c_str(), session, file), kCaseListOpened);
  const std::string target = dir.Path("saved.vlm");
  RecordingProgress progress;
  Save(file, session, target, progress);
  // Without records there is no piece to report, yet the closing 100 is still given, once.
  EXPECT_EQ(progress.percents, std::vector<int16_t>{100});
  TSession readBack;
  CBFFile saved;
  ASSERT_EQ(ReadCaseListMatrixHeader(target.c_str(), readBack, saved), kCaseListOpened);
  EXPECT_EQ(saved.GetNumRecords(), 0);
  // The file's size equals its data offset, so nothing follows the descriptor.
  EXPECT_EQ(ReadAll(target).size(), static_cast<size_t>(saved.GetOffset()));
}

TEST_F(CaseListWriter, RecordsOfExactlyOnePieceAreCopiedInOnePiece) {
  TempDir dir;
  const TSession listing = Listing();
  // 53-byte records: 616 of them fill one piece of 32,648 bytes.
  const std::string probe = WriteCaseListFile(dir.Path(), "probe", &listing, {{"Text", 'A', 53}}, {{"x"}});
  TSession probeSession;
  CBFFile probeFile;
  ASSERT_EQ(ReadCaseListMatrixHeader(probe.c_str(), probeSession, probeFile), kCaseListOpened);
  const int32_t recordLength = probeFile.GetRecordLength();
  // Guards the premise of the test: if the record length or the piece size changes, whole records
  // may no longer fill a piece exactly, and the boundary case would go untested.
  ASSERT_EQ(TCaseListWriter::kCopyPiece % recordLength, 0U) << recordLength;
  // The one-record probe gave the record length, and the division gives the row count: 32,648 / 53
  // = 616.
  const std::vector<std::vector<std::string>> rows(TCaseListWriter::kCopyPiece / recordLength, {"case"});
  const std::string source = WriteCaseListFile(dir.Path(), "piece", &listing, {{"Text", 'A', 53}}, rows);
  TSession session;
  CBFFile file;
  ASSERT_EQ(ReadCaseListMatrixHeader(source.c_str(), session, file), kCaseListOpened);
  const std::string target = dir.Path("saved.vlm");
  RecordingProgress progress;
  Save(file, session, target, progress);
  // The percentage is the piece's share of the whole source file, cut to an integer. The
  // descriptor counts in the size, so even a piece holding all the records stays below 100.
  const int16_t piece = static_cast<int16_t>(double{TCaseListWriter::kCopyPiece} / ReadAll(source).size() * 100);
  // Exactly two calls: the full piece and the closing 100, with no call for an empty second piece.
  // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
  EXPECT_EQ(progress.percents, (std::vector<int16_t>{piece, 100}));
  EXPECT_LT(piece, 100);
  TSession readBack;
  CBFFile saved;
  ASSERT_EQ(ReadCaseListMatrixHeader(target.c_str(), readBack, saved), kCaseListOpened);
  EXPECT_EQ(saved.GetNumRecords(), static_cast<int32_t>(rows.size()));
  EXPECT_EQ(RecordBytes(saved), RecordBytes(file));
}

// The descriptor grows and then shrinks with the column positions kept in it; the records written after it are
// those read before the file was replaced.
TEST_F(CaseListWriter, SavingOverTheListingsOwnFileKeepsEveryRecord) {
  TempDir dir;
  const TSession listing = Listing();
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 3000; ++i) {
    rows.push_back({std::to_string(i), "Site " + std::to_string(i % 97)});
  }
  const std::string path = WriteCaseListFile(dir.Path(), "own", &listing, {{"Age", 'S'}, {"Site", 'A', 12}}, rows);
  TSession session;
  CBFFile file;
  ASSERT_EQ(ReadCaseListMatrixHeader(path.c_str(), session, file), kCaseListOpened);
  // Taken before the first save, because the file it is read from is then replaced.
  const std::string records = RecordBytes(file);
  for (const char* position : {"1234567890123456789012345678901234567890", "0"}) {
    file.FieldGetInfo(1).SetUserDefined(position);
    Save(file, session, path, QmDefaultProgress);
    // The open file still describes the listing as it was before the save, so it is closed and
    // read again. The second round thus starts from the file the first one wrote.
    file.Close();
    ASSERT_EQ(ReadCaseListMatrixHeader(path.c_str(), session, file), kCaseListOpened);
    EXPECT_STREQ(file.FieldGetInfo(1).GetUserDefined().GetCString(), position);
    EXPECT_EQ(file.GetNumRecords(), 3000);
    EXPECT_EQ(RecordBytes(file), records);
    // Record 3000 was made with i = 2999, and 2999 % 97 = 89.
    EXPECT_EQ(Site(file, 3000), "Site 89");
  }
}

TEST_F(CaseListWriter, ACancelledOrUncommittedWritingLeavesTheTarget) {
  TempDir dir;
  const TSession listing = Listing();
  // The site column alone takes 5000 x 12 = 60,000 bytes, more than one piece of 32,648, so the
  // copying is still under way after the first piece.
  std::vector<std::vector<std::string>> rows(5000, {"50", "Lung"});
  const std::string source = WriteCaseListFile(dir.Path(), "cases", &listing, {{"Age", 'S'}, {"Site", 'A', 12}}, rows);
  TSession session;
  CBFFile file;
  ASSERT_EQ(ReadCaseListMatrixHeader(source.c_str(), session, file), kCaseListOpened);
  const std::string target = dir.Path("saved.vlm");
  WriteAll(target, "the old file");
  const std::vector<std::string> before = dir.Names();
  {
    // The second percentage is refused, which must end the writing with the cancel exception and
    // without further calls.
    RecordingProgress progress(2);
    TCaseListWriter writer(target.c_str());
    EXPECT_THROW(writer.Write(file, session, progress), QmOperationCanceled);
    EXPECT_EQ(progress.percents.size(), 2U);
  }
  {
    // Here the writing completes, but the writer is destroyed without Commit, which must discard
    // the new file just as a cancel does.
    TCaseListWriter writer(target.c_str());
    writer.Write(file, session, QmDefaultProgress);
  }
  EXPECT_EQ(ReadAll(target), "the old file");
  // The same names as before mean that both writers removed whatever they had put in the folder.
  EXPECT_EQ(dir.Names(), before);
  // The last record can still be read, so the source listing stays usable after both attempts.
  EXPECT_EQ(Site(file, 5000), "Lung");
}

TEST_F(CaseListWriter, ATargetInAMissingFolderRaises) {
  TempDir dir;
  const TSession listing = Listing();
  const std::string source = WriteCaseListFile(dir.Path(), "cases", &listing);
  TSession session;
  CBFFile file;
  ASSERT_EQ(ReadCaseListMatrixHeader(source.c_str(), session, file), kCaseListOpened);
  // The exception comes from the constructor, so a target that cannot be written is noticed before
  // any record is copied.
  EXPECT_THROW(TCaseListWriter(dir.Path("missing/saved.vlm").c_str()), QmException);
}

}  // namespace
