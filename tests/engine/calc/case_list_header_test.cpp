// Opening a case-listing table file again: its session and its records, and the answers for files that are missing,
// of another kind or of another version.
#include "engine/calc/case_list_header.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_file_record.h"
#include "library/startup/qm_library.h"
#include "tests/engine/support/case_list_file.h"
#include "tests/support/io_test_support.h"

namespace {

using io_test::ReadAll;
using io_test::TempDir;
using io_test::WriteAll;
using record_test::WriteCaseListFile;

// The library started for each test, as the other tests of this program start it.
class CaseListHeader : public ::testing::Test {
 protected:
  CaseListHeader() { QmInitializeLibrary(); }
  ~CaseListHeader() override { QmShutdownLibrary(); }
};

TSession Listing() {
  TSession session(statistic_codes::kCaseListing);
  session.SetDatabase("Registry");
  session.AddTitleLine("Cases of 2020");
  return session;
}

TEST_F(CaseListHeader, OpensTheSessionAndTheRecordsAfterTheDescriptor) {
  TempDir dir;
  const TSession listing = Listing();
  const std::string path = WriteCaseListFile(dir.Path(), "cases", &listing);
  TSession session;
  CBFFile file;
  ASSERT_EQ(ReadCaseListMatrixHeader(path.c_str(), session, file), kCaseListOpened);
  EXPECT_STREQ(session.GetDatabase(), "Registry");
  EXPECT_STREQ(session.GetTitleLine(0), "Cases of 2020");
  ASSERT_EQ(file.GetNumRecords(), 2);
  file.GotoRecord(2);
  char site[16] = {};
  file.GetCurrentRecord()->GetAlpha(1, site, sizeof site, true);
  EXPECT_STREQ(site, "Breast");
}

TEST_F(CaseListHeader, AnswersForMissingForeignAndOtherVersionFiles) {
  TempDir dir;
  const TSession listing = Listing();
  WriteAll(dir.Path("four.vlm"), std::string("Vlm\0", 4));
  TSession old = Listing();
  std::string oldSession = ReadAll(WriteCaseListFile(dir.Path(), "old-session", &old));
  oldSession[6 + 6] = 112;  // the session record's version
  WriteAll(dir.Path("old-session.vlm"), oldSession);
  struct Case {
    std::string path;
    int16_t result;
  };
  const Case cases[] = {
      {dir.Path("missing.vlm"), kCaseListNoFile},
      {dir.Path("four.vlm"), kCaseListNotATable},
      {WriteCaseListFile(dir.Path(), "headless", nullptr), kCaseListNotATable},
      {WriteCaseListFile(dir.Path(), "v101", &listing, 101), kCaseListWrongVersion},
      {dir.Path("old-session.vlm"), kCaseListWrongVersion},
  };
  for (const Case& c : cases) {
    TSession session;
    CBFFile file;
    EXPECT_EQ(ReadCaseListMatrixHeader(c.path.c_str(), session, file), c.result) << c.path;
  }
}

TEST_F(CaseListHeader, ADamagedDescriptorRaises) {
  TempDir dir;
  const TSession listing = Listing();
  const std::string path = WriteCaseListFile(dir.Path(), "cut", &listing);
  std::string bytes = ReadAll(path);
  TSession session;
  const std::string record = record_test::Written([&](QmMemoryStream& stream) { listing.Write(stream); });
  WriteAll(path, bytes.substr(0, 6 + record.size() + 10));
  CBFFile file;
  EXPECT_THROW(ReadCaseListMatrixHeader(path.c_str(), session, file), QmException);
}

// A table file whose session record lacks its signature is a damaged table file, told after the file's name; the
// 14 bytes of a table header with no session behind it among them.
TEST_F(CaseListHeader, ASessionRecordWithoutItsSignatureIsDamage) {
  TempDir dir;
  const TSession listing = Listing();
  std::string bytes = ReadAll(WriteCaseListFile(dir.Path(), "unsigned", &listing));
  bytes[6 + 2] = 'Q';
  WriteAll(dir.Path("unsigned.vlm"), bytes);
  WriteAll(dir.Path("header.vlm"), std::string("Vlm\0d\0XXXXXXXX", 14));
  for (const std::string& path : {dir.Path("unsigned.vlm"), dir.Path("header.vlm")}) {
    TSession session;
    CBFFile file;
    try {
      ReadCaseListMatrixHeader(path.c_str(), session, file);
      ADD_FAILURE() << path << " was opened";
    } catch (const QmException& error) {
      EXPECT_STREQ(error.GetErrorMessage(),
                   (path + ": Damaged session record: it does not begin with the session signature").c_str());
    }
  }
}

}  // namespace
