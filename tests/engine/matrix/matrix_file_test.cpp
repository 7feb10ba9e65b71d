// The matrix file: a result saved with its session is replaced whole and the matrix then reads it; the reader tells a
// file of another kind, an unreadable version and damage apart.
#include "engine/matrix/matrix_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "tests/engine/support/record_bytes.h"
#include "tests/engine/support/scripted_progress.h"
#include "tests/engine/support/stream_bytes.h"
#include "tests/support/io_test_support.h"

namespace {

using io_test::ReadAll;
using io_test::TempDir;
using io_test::WriteAll;
using record_test::ScriptedProgress;

void WriteZmxFile(VellMatrix3& matrix, const TSession& session, const std::string& path,
                  QmProgressInterface* progress = nullptr) {
  WriteNewMatrixFile(path.c_str(), matrix, session, progress);
}

bool ReadZmxFile(const std::string& path, VellMatrix3& matrix, TSession& session) {
  return ReadMatrixFile(path.c_str(), session, matrix);
}

constexpr int32_t kPages = 4;

void SetValue(VellMatrix2& page, double value) {
  char cell[12] = {};
  std::memcpy(cell, &value, sizeof value);
  for (int32_t r = 0; r < page.GetNumRows(); ++r) {
    for (int32_t c = 0; c < page.GetNumCols(); ++c) {
      page.SetElement(cell, r, c, true);
    }
  }
}

// A matrix of kPages pages of about 6000 bytes, page i holding i.
std::unique_ptr<VellMatrix3> ResultMatrix() {
  auto matrix = std::make_unique<VellMatrix3>("Rates");
  for (int32_t i = 0; i < kPages; ++i) {
    auto page = matrix->NewPage(20, 25);
    SetValue(*page, i);
    page->GetNameLabel()->AddLabel(-1, ("Year " + std::to_string(1990 + i)).c_str(), i, 0);
    matrix->AddPage(std::move(page), -1);
  }
  return matrix;
}

TSession RateSession() {
  TSession session(statistic_codes::kAgeAdjustedRates);
  session.SetDatabase("Registry");
  session.AddTitleLine("Age-adjusted rates");
  return session;
}

TEST(MatrixFileTest, SavingOverItsOwnFileLeavesTheMatrixReadingTheNewFile) {
  TempDir dir;
  const std::string path = dir.Path("result.vim");
  const auto first = ResultMatrix();
  WriteZmxFile(*first, RateSession(), path);

  VellMatrix3 matrix;
  TSession session;
  ASSERT_TRUE(ReadZmxFile(path, matrix, session));
  EXPECT_STREQ(session.GetDatabase(), "Registry");
  EXPECT_STREQ(matrix.GetTitle(), "Rates");
  matrix.SetMemoryLimit(10000);
  SetValue(*matrix.GetPage(2), 42);
  session.AddTitleLine("Second line");
  WriteZmxFile(matrix, session, path);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"result.vim"});
  EXPECT_STREQ(matrix.GetFileName(), path.c_str());
  EXPECT_FALSE(matrix.HasFileChanged());

  // Pages dropped from memory come back from the new file.
  for (int32_t page : {0, 1, 2, 3, 0, 1, 2, 3}) {
    EXPECT_EQ(matrix.GetPage(page)->GetNumber(5, 5), page == 2 ? 42 : page) << page;
  }
  std::vector<std::string> names;
  matrix.GetPageLabels([&](const char* name) { names.emplace_back(name); }, nullptr);
  EXPECT_EQ(names, (std::vector<std::string>{"Year 1990", "Year 1991", "Year 1992", "Year 1993"}));

  VellMatrix3 reread;
  TSession rereadSession;
  ASSERT_TRUE(ReadZmxFile(path, reread, rereadSession));
  EXPECT_EQ(rereadSession.GetNumTitleLines(), 2);
  EXPECT_EQ(reread.GetPage(2)->GetNumber(0, 0), 42);
}

TEST(MatrixFileTest, AFailureMidWriteLeavesTheOldFileAndTheMatrixAsTheyWere) {
  TempDir dir;
  const std::string path = dir.Path("result.vim");
  WriteZmxFile(*ResultMatrix(), RateSession(), path);
  const std::string old = ReadAll(path);

  VellMatrix3 matrix;
  TSession session;
  ASSERT_TRUE(ReadZmxFile(path, matrix, session));
  matrix.SetMemoryLimit(10000);
  SetValue(*matrix.GetPage(1), 77);
  ScriptedProgress cancel(2);
  EXPECT_THROW(WriteZmxFile(matrix, session, path, &cancel), QmOperationCanceled);
  EXPECT_EQ(ReadAll(path), old);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"result.vim"});
  EXPECT_STREQ(matrix.GetFileName(), path.c_str());
  EXPECT_TRUE(matrix.GetPage(1)->GetIsModified());
  for (int32_t page : {3, 2, 0, 3, 1}) {
    EXPECT_EQ(matrix.GetPage(page)->GetNumber(0, 0), page == 1 ? 77 : page) << page;
  }

  WriteZmxFile(matrix, session, path);
  VellMatrix3 reread;
  ASSERT_TRUE(ReadZmxFile(path, reread, session));
  EXPECT_EQ(reread.GetPage(1)->GetNumber(0, 0), 77);
}

TEST(MatrixFileTest, AFileChangedByAnotherProcessIsNotSavedOver) {
  TempDir dir;
  const std::string path = dir.Path("result.vim");
  WriteZmxFile(*ResultMatrix(), RateSession(), path);
  VellMatrix3 matrix;
  TSession session;
  ASSERT_TRUE(ReadZmxFile(path, matrix, session));
  matrix.SetFileTimeStamp("0/0/0 0:0:0");
  EXPECT_THROW(WriteZmxFile(matrix, session, path), QmException);
  EXPECT_TRUE(matrix.IsReadOnly());
}

// The header the writer puts in front of the matrix stream: the signature, 106 and the session record at 124.
TEST(MatrixFileTest, ANewFileBeginsWithTheSignatureTheVersionAndTheSession) {
  TempDir dir;
  const std::string path = dir.Path("new.vim");
  TSession session = RateSession();
  session.SetVersion(117);
  WriteZmxFile(*ResultMatrix(), session, path);
  const std::string bytes = ReadAll(path);
  session.SetVersion(TSession::kCurrentVersion);
  const std::string record = record_test::Written([&](QmMemoryStream& stream) { session.Write(stream); });
  ASSERT_GT(bytes.size(), 6 + record.size());
  EXPECT_EQ(bytes.substr(0, 6), std::string("ZMx\0\x6a\0", 6));
  EXPECT_EQ(bytes.substr(6, record.size()), record);
  EXPECT_EQ(bytes.substr(6 + record.size(), 12), std::string("VellMatrix3\0", 12));
}

// A valid file with its version bytes (offset 4) replaced, and the session's matrix interval set when asked.
std::string FileOfVersion(const TempDir& dir, uint16_t version, const char* matrixInterval = "") {
  const std::string path = dir.Path("v" + std::to_string(version) + (*matrixInterval != '\0' ? "i" : "") + ".vim");
  TSession session = RateSession();
  session.SetMatrixInterval(matrixInterval);
  WriteZmxFile(*ResultMatrix(), session, path);
  std::string bytes = ReadAll(path);
  bytes[4] = static_cast<char>(version & 0xFF);
  bytes[5] = static_cast<char>(version >> 8);
  WriteAll(path, bytes);
  return path;
}

enum class Outcome { kOpens, kNotFound, kInvalid, kWrongVersion };

Outcome Read(const std::string& path, TSession& session, VellMatrix3& matrix) {
  try {
    ReadMatrixFile(path.c_str(), session, matrix);
    return Outcome::kOpens;
  } catch (const TMatrixFile::xFileNotFound&) {
    return Outcome::kNotFound;
  } catch (const TMatrixFile::xInvalidFile&) {
    return Outcome::kInvalid;
  } catch (const TMatrixFile::xWrongVersion&) {
    return Outcome::kWrongVersion;
  }
}

TEST(MatrixFileTest, TheReaderTellsFilesOfOtherKindsAndVersionsApart) {
  TempDir dir;
  WriteAll(dir.Path("four.vim"), std::string("ZMx\0", 4));
  WriteAll(dir.Path("six-104.vim"), std::string("ZMx\0\x68\0", 6));
  WriteAll(dir.Path("other.vim"), "ZSess and more bytes");
  struct Case {
    std::string path;
    Outcome outcome;
  };
  const std::vector<Case> cases = {
      {dir.Path("missing.vim"), Outcome::kNotFound},
      {dir.Path("four.vim"), Outcome::kInvalid},
      {dir.Path("other.vim"), Outcome::kInvalid},
      {dir.Path("six-104.vim"), Outcome::kWrongVersion},
      {FileOfVersion(dir, 104), Outcome::kWrongVersion},
      {FileOfVersion(dir, 107), Outcome::kWrongVersion},
      {FileOfVersion(dir, 105), Outcome::kOpens},
      {FileOfVersion(dir, 105, "0-5,5-10"), Outcome::kWrongVersion},
      {FileOfVersion(dir, 106, "0-5,5-10"), Outcome::kOpens},
  };
  for (const Case& c : cases) {
    TSession session;
    VellMatrix3 matrix;
    EXPECT_EQ(Read(c.path, session, matrix), c.outcome) << c.path;
    if (c.outcome == Outcome::kOpens) {
      EXPECT_STREQ(session.GetDatabase(), "Registry") << c.path;
      EXPECT_EQ(matrix.GetNumPages(), kPages) << c.path;
      EXPECT_FALSE(matrix.IsReadOnly()) << c.path;
    } else {
      EXPECT_STREQ(session.GetDatabase(), "") << "a refused file leaves the session as it was: " << c.path;
    }
  }
}

TEST(MatrixFileTest, ASessionRecordOfAnUnreadableVersionIsAWrongVersion) {
  TempDir dir;
  const std::string path = dir.Path("old-session.vim");
  WriteZmxFile(*ResultMatrix(), RateSession(), path);
  std::string bytes = ReadAll(path);
  bytes[6 + 6] = 112;  // the session record's version, after "ZSess" and its zero
  WriteAll(path, bytes);
  TSession session;
  VellMatrix3 matrix;
  EXPECT_EQ(Read(path, session, matrix), Outcome::kWrongVersion);
}

TEST(MatrixFileTest, ADamagedMatrixStreamRaises) {
  TempDir dir;
  const std::string path = dir.Path("cut.vim");
  WriteZmxFile(*ResultMatrix(), RateSession(), path);
  const std::string bytes = ReadAll(path);
  WriteAll(path, bytes.substr(0, bytes.size() / 2));
  TSession session;
  VellMatrix3 matrix;
  EXPECT_THROW(ReadMatrixFile(path.c_str(), session, matrix), QmException);
}

// A matrix file whose session record lacks its signature is a damaged matrix file, told after the file's name; so is
// the header copied for a save.
TEST(MatrixFileTest, ASessionRecordWithoutItsSignatureIsDamage) {
  TempDir dir;
  const std::string path = dir.Path("unsigned.vim");
  WriteZmxFile(*ResultMatrix(), RateSession(), path);
  std::string bytes = ReadAll(path);
  bytes[6 + 2] = 'Q';
  WriteAll(path, bytes);
  const std::string damaged = path + ": Damaged session record: it does not begin with the session signature";
  TSession session;
  VellMatrix3 matrix;
  try {
    ReadMatrixFile(path.c_str(), session, matrix);
    ADD_FAILURE() << "the file was opened";
  } catch (const QmException& error) {
    EXPECT_STREQ(error.GetErrorMessage(), damaged.c_str());
  }
  const auto result = ResultMatrix();
  try {
    WriteMatrixFile(dir.Path("copy.vim").c_str(), *result, RateSession(), path.c_str());
    ADD_FAILURE() << "the header was copied";
  } catch (const QmException& error) {
    EXPECT_STREQ(error.GetErrorMessage(), damaged.c_str());
  }
}

TEST(MatrixFileTest, AFileThatOpensForReadingOnlyGivesAReadOnlyMatrix) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "the superuser may write any file";
  }
  TempDir dir;
  const std::string path = dir.Path("locked.vim");
  WriteZmxFile(*ResultMatrix(), RateSession(), path);
  ::chmod(path.c_str(), 0444);
  TSession session;
  VellMatrix3 matrix;
  ASSERT_TRUE(ReadMatrixFile(path.c_str(), session, matrix));
  EXPECT_TRUE(matrix.IsReadOnly());
  EXPECT_EQ(matrix.GetPage(3)->GetNumber(0, 0), 3);
}

// A matrix file header of the given file version whose session record (database "Old registry", everything else
// empty) is of the given session version.
std::string HeaderOf(int32_t fileVersion, int32_t sessionVersion) {
  record_test::RecordBytes bytes;
  bytes.Raw(std::string("ZMx\0", 4)).I16(fileVersion).Raw(std::string("ZSess\0", 6)).I16(sessionVersion);
  for (int32_t i = 0; i < 70; ++i) {
    if (sessionVersion >= 122 || i < 10 || (i >= 20 && i < 50)) {
      bytes.F64(0);
    }
  }
  bytes.Text("Old registry").Text("").I16(0);
  if (sessionVersion < 118) {
    bytes.Text("");
  }
  // Selections, variables, special strings and titles, then the interval, matrix interval and standard year.
  return bytes.I16(0).I16(0).I16(0).I16(0).Text("").Text("").Text("").Bytes();
}

ino_t InodeOf(const std::string& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status.st_ino;
}

// A saved file whose header is the given one: a header-only source copied in front of a new result.
std::string FileWithHeader(const TempDir& dir, const std::string& name, const std::string& header) {
  const std::string source = dir.Path(name + ".header");
  WriteAll(source, header);
  const std::string path = dir.Path(name);
  WriteMatrixFile(path.c_str(), *ResultMatrix(), RateSession(), source.c_str());
  ::unlink(source.c_str());
  return path;
}

// Each case: where the header comes from and what the saved file begins with.
TEST(MatrixFileTest, SavingKeepsTheHeaderOfTheSourceOrTheTarget) {
  TempDir dir;
  const std::string fresh = record_test::Written([](QmMemoryStream& stream) {
    stream.Write("ZMx", 4);
    stream.WriteShort(106);
    RateSession().Write(stream);
  });
  const std::string old105 = HeaderOf(105, 121);
  const std::string session119 = HeaderOf(106, 119);
  const std::string session120 = HeaderOf(106, 120);
  const std::string other = HeaderOf(106, 124);
  struct Case {
    std::string name;
    std::string existingTarget;  // the header of a matrix file already at the target, when not empty
    std::string source;          // the header of the matrix's own file, when not empty; "target" for the target
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"never saved", "", "", fresh},
      {"a new name with a version-105 source", "", old105, old105},
      {"the same name, stored session 119", session119, "target", session119},
      {"the same name, stored session 120", session120, "target", session120},
      {"no source and an existing target", other, "", other},
      {"a source over another matrix file", other, session120, session120},
  };
  int32_t n = 0;
  for (const Case& c : cases) {
    const std::string target = dir.Path("target" + std::to_string(n) + ".vim");
    std::string source;
    if (!c.existingTarget.empty()) {
      FileWithHeader(dir, "target" + std::to_string(n) + ".vim", c.existingTarget);
    }
    if (c.source == "target") {
      source = target;
    } else if (!c.source.empty()) {
      source = FileWithHeader(dir, "source" + std::to_string(n) + ".vim", c.source);
    }
    ++n;
    const std::unique_ptr<VellMatrix3> owned = source.empty() ? ResultMatrix() : std::make_unique<VellMatrix3>();
    VellMatrix3& matrix = *owned;
    TSession session = RateSession();
    if (!source.empty()) {
      ASSERT_TRUE(ReadZmxFile(source, matrix, session)) << c.name;
      session = RateSession();
      matrix.SetMemoryLimit(10000);
      SetValue(*matrix.GetPage(2), 42);
    }
    const std::string sourceBytes = source.empty() || source == target ? "" : ReadAll(source);
    WriteMatrixFile(target.c_str(), matrix, session, source.c_str());
    const std::string bytes = ReadAll(target);
    EXPECT_EQ(bytes.substr(0, c.expected.size()), c.expected) << c.name;
    EXPECT_EQ(bytes.substr(c.expected.size(), 12), std::string("VellMatrix3\0", 12)) << c.name;
    EXPECT_STREQ(matrix.GetFileName(), target.c_str()) << c.name;
    EXPECT_FALSE(matrix.HasFileChanged()) << c.name;
    if (!sourceBytes.empty()) {
      EXPECT_EQ(ReadAll(source), sourceBytes) << "the source is left alone: " << c.name;
    }
    VellMatrix3 reread;
    TSession rereadSession;
    ASSERT_TRUE(ReadZmxFile(target, reread, rereadSession)) << c.name;
    if (!source.empty()) {
      EXPECT_EQ(reread.GetPage(2)->GetNumber(0, 0), 42) << c.name;
      EXPECT_EQ(matrix.GetPage(3)->GetNumber(0, 0), 3) << c.name;
    }
  }
}

TEST(MatrixFileTest, ANameOfTheSameFileIsTheSameFile) {
  TempDir dir;
  const std::string path = FileWithHeader(dir, "result.vim", HeaderOf(106, 119));
  ::mkdir(dir.Path("sub").c_str(), 0700);
  const std::string otherName = dir.Path("sub/../result.vim");
  VellMatrix3 matrix;
  TSession session;
  ASSERT_TRUE(ReadZmxFile(otherName, matrix, session));
  const ino_t before = InodeOf(path);
  WriteMatrixFile(path.c_str(), matrix, RateSession(), otherName.c_str());
  EXPECT_EQ(ReadAll(path).substr(0, HeaderOf(106, 119).size()), HeaderOf(106, 119));
  EXPECT_NE(InodeOf(path), before) << "a new file took the target's place";
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"result.vim", "sub"}));
}

TEST(MatrixFileTest, ACancelledSaveLeavesTargetSourceAndPages) {
  TempDir dir;
  const std::string source = FileWithHeader(dir, "source.vim", HeaderOf(106, 119));
  const std::string target = FileWithHeader(dir, "target.vim", HeaderOf(106, 124));
  const std::string sourceBytes = ReadAll(source);
  const std::string targetBytes = ReadAll(target);
  VellMatrix3 matrix;
  TSession session;
  ASSERT_TRUE(ReadZmxFile(source, matrix, session));
  matrix.SetMemoryLimit(10000);
  SetValue(*matrix.GetPage(1), 77);
  for (const std::string& to : {target, source}) {
    ScriptedProgress cancel(2);
    EXPECT_THROW(WriteMatrixFile(to.c_str(), matrix, session, source.c_str(), &cancel), QmOperationCanceled);
    EXPECT_EQ(ReadAll(source), sourceBytes) << to;
    EXPECT_EQ(ReadAll(target), targetBytes) << to;
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"source.vim", "target.vim"})) << to;
    EXPECT_STREQ(matrix.GetFileName(), source.c_str()) << to;
    for (int32_t page : {3, 2, 0, 1}) {
      EXPECT_EQ(matrix.GetPage(page)->GetNumber(0, 0), page == 1 ? 77 : page) << page;
    }
  }
}

}  // namespace
