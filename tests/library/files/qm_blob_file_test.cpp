#include "library/files/qm_blob_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/io/qm_io.h"
#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"
#include "tests/support/write_faults.h"

namespace {

using io_test::Pattern;
using io_test::ReadAll;
using io_test::TempDir;
using io_test::WriteAll;
using qm_test::Raised;

constexpr int32_t kReadWrite = QM_IO_READ | QM_IO_WRITE;
using Descriptor = std::array<int32_t, 4>;  // first, offset, length, size

std::string Int32(int32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) {
    bytes[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
  }
  return bytes;
}

int32_t Int32At(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) {
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(at + i))) << (8 * i);
  }
  return static_cast<int32_t>(value);
}

// A .qdb file: T, the data area, then the table.
std::string Qdb(const std::string& data, int32_t freeHead, int32_t unusedHead, const std::vector<Descriptor>& table) {
  std::string bytes = Int32(static_cast<int32_t>(4 + data.size())) + data + Int32(freeHead) + Int32(unusedHead) +
                      Int32(static_cast<int32_t>(table.size()));
  for (const Descriptor& descriptor : table) {
    for (const int32_t member : descriptor) {
      bytes += Int32(member);
    }
  }
  return bytes;
}

// What a .qdb file says, read independently of the class under test.
struct Table {
  int32_t end = 0;
  int32_t freeHead = 0;
  int32_t unusedHead = 0;
  std::vector<Descriptor> descriptors;
  size_t fileSize = 0;
};

Table ReadTable(const std::string& path) {
  const std::string bytes = ReadAll(path);
  Table table;
  table.fileSize = bytes.size();
  table.end = Int32At(bytes, 0);
  const size_t at = static_cast<size_t>(table.end);
  table.freeHead = Int32At(bytes, at);
  table.unusedHead = Int32At(bytes, at + 4);
  const int32_t count = Int32At(bytes, at + 8);
  for (int32_t i = 0; i < count; ++i) {
    const size_t d = at + 12 + 16 * static_cast<size_t>(i);
    table.descriptors.push_back(
        {Int32At(bytes, d), Int32At(bytes, d + 4), Int32At(bytes, d + 8), Int32At(bytes, d + 12)});
  }
  return table;
}

std::unique_ptr<QmBlob> Value(const std::string& bytes) {
  return std::make_unique<QmBlob>(bytes.data(), static_cast<int32_t>(bytes.size()));
}

std::string Stored(QmBlobFile& file, int32_t id) {
  QmBlob value;
  file.GetBlob(id, value);
  return std::string(value.GetData(), static_cast<size_t>(value.GetLength()));
}

int32_t AddReferenced(QmBlobFile& file, const std::string& bytes) {
  const int32_t id = file.AddBlob(Value(bytes));
  file.IncrementReferenceCount(id);
  return id;
}

const Descriptor kUnused = {-1, -1, -1, -1};

TEST(QmBlobFileTest, ANewFileStaysEmptyWithoutChanges) {
  TempDir folder;
  { QmBlobFile file(folder.Path("table.cbf").c_str(), kReadWrite); }
  EXPECT_EQ(ReadAll(folder.Path("table.qdb")), "") << "the extension is swapped to .qdb and nothing is written";
}

TEST(QmBlobFileTest, OneReferencedValueGivesTheDocumentedLayout) {
  TempDir folder;
  const std::string path = folder.Path("t.qdb");
  {
    QmBlobFile file(path.c_str(), kReadWrite);
    EXPECT_EQ(AddReferenced(file, "0123456789"), 1);
  }
  const std::string bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), 96U);
  EXPECT_EQ(bytes.substr(0, 4), Int32(68));
  EXPECT_EQ(bytes.substr(4, 10), "0123456789");
  EXPECT_EQ(bytes.substr(68), Int32(-1) + Int32(-1) + Int32(1) + Int32(1) + Int32(4) + Int32(10) + Int32(64));

  QmBlobFile reopened(path.c_str(), kReadWrite);
  EXPECT_EQ(reopened.GetDescriptorCount(), 1);
  EXPECT_EQ(Stored(reopened, 1), "0123456789");
}

TEST(QmBlobFileTest, AValueNeverReferencedIsReleasedAtClose) {
  TempDir folder;
  const std::string path = folder.Path("t.qdb");
  {
    QmBlobFile file(path.c_str(), kReadWrite);
    EXPECT_EQ(file.AddBlob(Value("memory only")), 1);
    EXPECT_EQ(Stored(file, 1), "memory only") << "a value in memory can be read";
  }
  EXPECT_EQ(ReadAll(path), Int32(4) + Int32(-1) + Int32(-1) + Int32(0));
}

TEST(QmBlobFileTest, DroppingTheLastReferenceEmptiesTheDataArea) {
  TempDir folder;
  const std::string path = folder.Path("t.qdb");
  {
    QmBlobFile file(path.c_str(), kReadWrite);
    AddReferenced(file, "abc");
    AddReferenced(file, "defg");
  }
  {
    QmBlobFile file(path.c_str(), kReadWrite);
    file.DecrementReferenceCounts(2);
    file.DecrementReferenceCounts(1);
    EXPECT_EQ(file.GetDescriptorCount(), 0);
    EXPECT_EQ(Raised([&] { Stored(file, 1); }).GetErrorMessage(),
              std::string("Index 1 out of range; array is from 1 to 0"));
  }
  EXPECT_EQ(ReadAll(path), Int32(4) + Int32(-1) + Int32(-1) + Int32(0));
}

TEST(QmBlobFileTest, AdjacentReleasedBlocksMergeInEitherOrder) {
  for (const bool firstToSecond : {true, false}) {
    TempDir folder;
    const std::string path = folder.Path("t.qdb");
    {
      QmBlobFile file(path.c_str(), kReadWrite);
      AddReferenced(file, "first");
      AddReferenced(file, "second");
      AddReferenced(file, "third");
      file.DecrementReferenceCounts(firstToSecond ? 1 : 2);
      file.DecrementReferenceCounts(firstToSecond ? 2 : 1);
    }
    const Table table = ReadTable(path);
    EXPECT_EQ(table.end, 196);
    EXPECT_EQ(table.freeHead, 1);
    EXPECT_EQ(table.unusedHead, 2);
    EXPECT_EQ(table.descriptors, (std::vector<Descriptor>{{-1, 4, -1, 128}, kUnused, {1, 132, 5, 64}}))
        << (firstToSecond ? "first, then second" : "second, then first");
  }
}

TEST(QmBlobFileTest, FirstFitSplitsABlockOnlyWhenEnoughRemains) {
  struct Case {
    size_t block;
    Descriptor value;
    std::vector<Descriptor> table;
  };
  const std::vector<Case> cases = {
      {150, {1, 4, 100, 150}, {kUnused, {1, 154, 1, 64}, {1, 4, 100, 150}}},
      {200, {1, 4, 100, 100}, {{-1, 104, -1, 100}, {1, 204, 1, 64}, {1, 4, 100, 100}}},
  };
  for (const Case& c : cases) {
    TempDir folder;
    const std::string path = folder.Path("t.qdb");
    {
      QmBlobFile file(path.c_str(), kReadWrite);
      AddReferenced(file, Pattern(c.block));
      AddReferenced(file, "x");
      file.DecrementReferenceCounts(1);
      EXPECT_EQ(AddReferenced(file, Pattern(100, 7)), 3);
      EXPECT_EQ(Stored(file, 3), Pattern(100, 7));
    }
    const Table table = ReadTable(path);
    EXPECT_EQ(table.descriptors, c.table) << "block of " << c.block;
    EXPECT_EQ(table.freeHead, c.block == 150 ? -1 : 1);
    EXPECT_EQ(table.unusedHead, c.block == 150 ? 1 : -1);
    QmBlobFile reopened(path.c_str(), QM_IO_READ);
    EXPECT_EQ(Stored(reopened, 3), Pattern(100, 7));
    EXPECT_EQ(Stored(reopened, 2), "x");
  }
}

TEST(QmBlobFileTest, TheLowestUnusedNumberIsReusedAndCountsPersist) {
  TempDir folder;
  const std::string path = folder.Path("t.qdb");
  {
    QmBlobFile file(path.c_str(), kReadWrite);
    AddReferenced(file, "one");
    AddReferenced(file, "two");
    AddReferenced(file, "three");
    file.IncrementReferenceCount(3);
    file.DecrementReferenceCounts(1);
    file.DecrementReferenceCounts(2);
  }
  Table table = ReadTable(path);
  EXPECT_EQ(table.descriptors[2], (Descriptor{2, 132, 5, 64}));
  EXPECT_EQ(table.unusedHead, 2) << "the merged block's descriptor is unused";
  {
    QmBlobFile file(path.c_str(), kReadWrite);
    EXPECT_EQ(AddReferenced(file, "four"), 2);
    EXPECT_EQ(Stored(file, 3), "three");
    file.DecrementReferenceCounts(3);
    EXPECT_EQ(Stored(file, 3), "three") << "one reference is left";
  }
  table = ReadTable(path);
  EXPECT_EQ(table.descriptors[1], (Descriptor{1, 4, 4, 64}));
  EXPECT_EQ(table.descriptors[2], (Descriptor{1, 132, 5, 64}));
}

TEST(QmBlobFileTest, DelayedReleaseKeepsValuesUntilCleared) {
  TempDir folder;
  QmBlobFile file(folder.Path("t.qdb").c_str(), kReadWrite);
  AddReferenced(file, "kept");
  AddReferenced(file, "other");
  file.SetDelayedFree();
  file.DecrementReferenceCounts(1);
  EXPECT_EQ(Stored(file, 1), "kept");
  file.IncrementReferenceCount(1);
  file.DecrementReferenceCounts(1);
  file.ClearDelayedFree();
  const QmException released = Raised([&] { Stored(file, 1); });
  EXPECT_STREQ(released.GetErrorMessage(), "BLOB 1 is not in use.");
  EXPECT_STREQ(released.GetClassName(), "QmBlobFile");
  EXPECT_EQ(Stored(file, 2), "other");
}

TEST(QmBlobFileTest, IdsBelowOneAreIgnoredAndUnusedOnesRefused) {
  TempDir folder;
  const std::string path = folder.Path("t.qdb");
  QmBlobFile file(path.c_str(), kReadWrite);
  file.IncrementReferenceCount(0);
  file.DecrementReferenceCounts(-1);
  EXPECT_FALSE(file.IsModified());
  AddReferenced(file, "a");
  AddReferenced(file, "b");
  file.DecrementReferenceCounts(1);
  const QmException unused = Raised([&] { file.IncrementReferenceCount(1); });
  EXPECT_STREQ(unused.GetErrorMessage(), "Cannot reference an unused BLOB.");
  EXPECT_STREQ(unused.GetCallpath(), "IncrementReferenceCount() of QmBlobFile");
  EXPECT_STREQ(Raised([&] { file.DecrementReferenceCounts(1); }).GetErrorMessage(), "Cannot reference an unused BLOB.");
  EXPECT_STREQ(Raised([&] { Stored(file, 1); }).GetErrorMessage(), "BLOB 1 is not in use.");
  EXPECT_STREQ(Raised([&] { file.IncrementReferenceCount(3); }).GetErrorMessage(),
               "Index 3 out of range; array is from 1 to 2");
}

TEST(QmBlobFileTest, EmptyCutsTheFileToNothing) {
  TempDir folder;
  const std::string path = folder.Path("t.qdb");
  {
    QmBlobFile file(path.c_str(), kReadWrite);
    AddReferenced(file, "gone");
    file.WriteDescriptors();
    EXPECT_EQ(ReadAll(path).size(), 96U);
    file.Empty();
    EXPECT_EQ(ReadAll(path), "");
    EXPECT_EQ(file.GetDescriptorCount(), 0);
  }
  EXPECT_EQ(ReadAll(path), "");
}

TEST(QmBlobFileTest, MalformedFilesAreRefusedWithAClearMessage) {
  const std::string value(64, 'v');
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"too short", std::string(3, '\0'), "cannot hold a descriptor table"},
      {"table offset inside the header", Int32(2) + std::string(12, '\0'), "table offset 2 lies outside the file"},
      {"table offset past the end", Int32(400) + std::string(12, '\0'), "table offset 400 lies outside the file"},
      {"negative count", Int32(4) + Int32(-1) + Int32(-1) + Int32(-3), "counts -3 descriptors"},
      {"count beyond the file", Int32(4) + Int32(-1) + Int32(-1) + Int32(1000000000), "counts 1000000000 descriptors"},
      {"value outside the data area", Qdb(value, -1, -1, {{1, 4, 10, 200}}), "descriptor 1 (offset 4, length 10"},
      {"value before the data area", Qdb(value, -1, -1, {{1, 0, 10, 64}}), "descriptor 1 (offset 0"},
      {"size below the length", Qdb(value, -1, -1, {{1, 4, 10, 5}}), "descriptor 1 (offset 4, length 10, size 5)"},
      {"free list past the table", Qdb(value, 7, -1, {{-1, 4, -1, 64}}), "free list links descriptor 7 after 0"},
      {"free list loops", Qdb(value + value, 1, -1, {{2, 4, -1, 64}, {1, 68, -1, 64}}),
       "free block 1 at offset 4 overlaps or precedes"},
      {"free block of no bytes", Qdb(value, 1, -1, {{1, 4, -1, 0}}), "descriptor 1 (offset 4, length -1, size 0)"},
      {"free list names a value", Qdb(value, 1, -1, {{1, 4, 3, 64}}),
       "Attempt to link allocated QmBlobDescriptor into QmBlobFile free/unused list."},
      {"free list names an unused descriptor", Qdb(value, 1, -1, {kUnused, {1, 4, 3, 64}}),
       "Cannot find offset following memory blob."},
      {"unused list loops", Qdb(value, -1, 1, {{1, -1, -1, -1}, {1, 4, 3, 64}}), "unused list links descriptor 1"},
      {"unused list names free space", Qdb(value + value, -1, 1, {{-1, 4, -1, 64}, {1, 68, 3, 64}}),
       "descriptor 1 in the unused list has space"},
      // A value that no record references, or one whose next reference or release would overflow the count.
      {"reference count 0", Qdb(value, -1, -1, {{0, 4, 3, 64}}), "value 1 has the reference count 0."},
      {"smallest reference count", Qdb(value, -1, -1, {{INT32_MIN, 4, 3, 64}}),
       "value 1 has the reference count -2147483648."},
      // Value 2 lies inside value 1: releasing 1 and adding an 18-byte value would write it over value 2.
      {"value inside another", Qdb(value, -1, -1, {{1, 4, 64, 64}, {1, 20, 10, 10}}),
       "the space of descriptor 2 (offset 20) overlaps that of descriptor 1 (offset 4 to 68)."},
      {"free block inside a value", Qdb(value + value, 2, -1, {{1, 4, 64, 128}, {-1, 68, -1, 64}}),
       "the space of descriptor 2 (offset 68) overlaps that of descriptor 1 (offset 4 to 132)."},
      {"two blocks at one offset", Qdb(value, 2, -1, {{1, 4, 3, 64}, {-1, 4, -1, 64}}), "overlaps that of descriptor"},
      {"free block off the free list", Qdb(value + value, -1, -1, {{1, 4, 3, 64}, {-1, 68, -1, 64}}),
       "its free list names 0 of its 1 free blocks."},
  };
  for (const Case& c : cases) {
    TempDir folder;
    const std::string path = folder.Path("bad.qdb");
    WriteAll(path, c.bytes);
    const QmException error = Raised([&] { QmBlobFile file(path.c_str(), QM_IO_READ); });
    EXPECT_NE(std::string(error.GetErrorMessage()).find(c.message), std::string::npos)
        << c.what << ": " << error.GetErrorMessage();
  }
}

TEST(QmBlobFileTest, AReferenceCountNeverOverflows) {
  TempDir folder;
  const std::string path = folder.Path("t.qdb");
  WriteAll(path, Qdb("abc" + std::string(61, '\0'), -1, -1, {{INT32_MAX, 4, 3, 64}}));
  {
    QmBlobFile file(path.c_str(), kReadWrite);
    const QmException error = Raised([&] { file.IncrementReferenceCount(1); });
    EXPECT_STREQ(error.GetErrorMessage(), "BLOB 1 cannot take another reference: it has 2147483647 already.");
    EXPECT_FALSE(file.IsModified());
    EXPECT_EQ(Stored(file, 1), "abc");
    file.DecrementReferenceCounts(1);
  }
  EXPECT_EQ(ReadTable(path).descriptors, (std::vector<Descriptor>{{INT32_MAX - 1, 4, 3, 64}}));
}

TEST(QmBlobFileTest, AFileThatFailsToOpenIsLeftClosedAndUntouched) {
  TempDir folder;
  const std::string bad = Int32(4) + Int32(1) + Int32(-1) + Int32(1) + Int32(-1) + Int32(-1) + Int32(-1) + Int32(-1);
  WriteAll(folder.Path("bad.qdb"), bad);
  QmBlobFile file(folder.Path("good").c_str(), kReadWrite);
  AddReferenced(file, "kept");
  EXPECT_STREQ(Raised([&] { file.Open(folder.Path("bad").c_str(), kReadWrite); }).GetErrorMessage(),
               "Cannot find offset following memory blob.");
  EXPECT_STREQ(Raised([&] { file.AddBlob(Value("x")); }).GetErrorMessage(), "The blob file is not open");
  file.Close();
  EXPECT_EQ(ReadAll(folder.Path("bad.qdb")), bad);
  QmBlobFile good(folder.Path("good").c_str(), QM_IO_READ);
  EXPECT_EQ(Stored(good, 1), "kept") << "opening another file first closed this one";
}

TEST(QmBlobFileTest, BytesAfterTheTableAreTolerated) {
  TempDir folder;
  const std::string path = folder.Path("t.qdb");
  WriteAll(path, Qdb("abc" + std::string(61, '\0'), -1, -1, {{1, 4, 3, 64}}) + "left over");
  {
    QmBlobFile file(path.c_str(), kReadWrite);
    EXPECT_EQ(Stored(file, 1), "abc");
    file.IncrementReferenceCount(1);
  }
  EXPECT_EQ(ReadTable(path).fileSize, 68U + 28U) << "the next table write cuts them off";
}

// Every write call of a session failing in turn, from the n-th on: the file holds what a process whose writing failed
// there holds, and reads back as before the session or as after it.
TEST(QmBlobFileTest, AFailureBetweenAnyTwoWritesLeavesAReadableFile) {
  const std::map<int32_t, std::string> base = {{1, Pattern(10)}, {2, Pattern(100, 3)}};
  struct Session {
    const char* what;
    std::function<void(QmBlobFile&)> run;
    std::map<int32_t, std::string> values;  // what the file holds after the session completes
  };
  const std::vector<Session> sessions = {
      {"new values at the end of the data area",
       [](QmBlobFile& file) {
         AddReferenced(file, Pattern(30, 5));
         AddReferenced(file, Pattern(300, 9));
       },
       {{1, Pattern(10)}, {2, Pattern(100, 3)}, {3, Pattern(30, 5)}, {4, Pattern(300, 9)}}},
      {"only a reference count changes", [](QmBlobFile& file) { file.IncrementReferenceCount(1); }, base},
      {"the last value is released", [](QmBlobFile& file) { file.DecrementReferenceCounts(2); }, {{1, Pattern(10)}}},
  };
  for (const Session& session : sessions) {
    bool completed = false;
    for (int failAt = 0; !completed; ++failAt) {
      ASSERT_LT(failAt, 50) << session.what;
      TempDir folder;
      const std::string path = folder.Path("t.qdb");
      {
        QmBlobFile file(path.c_str(), kReadWrite);
        for (const auto& [id, bytes] : base) {
          EXPECT_EQ(AddReferenced(file, bytes), id);
        }
      }
      {
        const write_faults::WriteFaults faults(failAt);
        try {
          QmBlobFile file(path.c_str(), kReadWrite);
          session.run(file);
          file.Close();
        } catch (const QmException& error) {
          EXPECT_TRUE(faults.Failed()) << error.GetErrorMessage();
        }
        completed = !faults.Failed();
      }
      QmBlobFile reopened(path.c_str(), QM_IO_READ);
      const std::map<int32_t, std::string>& expected = completed ? session.values : base;
      for (int32_t id = 1; id <= reopened.GetDescriptorCount(); ++id) {
        QmBlob value;
        try {
          reopened.GetBlob(id, value);
        } catch (const QmException&) {
          continue;  // not in use
        }
        const auto known = session.values.find(id);
        const auto before = base.find(id);
        const std::string bytes(value.GetData(), static_cast<size_t>(value.GetLength()));
        EXPECT_TRUE((known != session.values.end() && known->second == bytes) ||
                    (before != base.end() && before->second == bytes))
            << session.what << ", failure at write " << failAt << ": blob " << id << " misread";
      }
      for (const auto& [id, bytes] : expected) {
        if (base.count(id) > 0 && session.values.count(id) > 0) {
          EXPECT_EQ(Stored(reopened, id), bytes) << session.what << ", failure at write " << failAt;
        }
      }
      if (completed) {
        EXPECT_EQ(reopened.GetDescriptorCount(), static_cast<int32_t>(session.values.size())) << session.what;
      }
    }
  }
}

}  // namespace
