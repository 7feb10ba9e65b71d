#include "library/drivers/cbf_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "library/core/qm_exception.h"
#include "library/core/qm_memory_stream.h"
#include "library/drivers/cbf_rec.h"
#include "library/files/qm_field_type.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"
#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using io_test::ReadAll;
using io_test::TempDir;
using io_test::WriteAll;
using qm_test::Raised;

constexpr int32_t kReadWrite = QM_IO_READ | QM_IO_WRITE;

std::unique_ptr<CBFField> Field(const char* name, char type, int16_t length = 0, int32_t divisor = 0) {
  auto field = std::make_unique<CBFField>();
  field->SetName(name, nullptr, nullptr, -1);
  field->SetType(type);
  field->SetLength(length);
  field->SetDivisor(divisor);
  return field;
}

// A small file of ID (Unsigned Long), AMOUNT (Number / 100), SEX (Short) and NAME (Alpha 6): 16-byte records.
class CBFFileTest : public ::testing::Test {
 protected:
  void SetUp() override { Create(dir.Path("cases")); }

  static void Create(const std::string& name, const CBFBitsList* userBits = nullptr) {
    QmFieldList fields;
    fields.push_back(Field("ID", 'W').release());
    fields.push_back(Field("AMOUNT", 'N', 0, 100).release());
    fields.push_back(Field("SEX", 'S').release());
    fields.push_back(Field("NAME", 'A', 6).release());
    // SEX is 4 bits wide; ID becomes a Number field with Divisor 1.
    dynamic_cast<CBFField&>(*fields[2]).SetNumberOfBits(4);
    CBFFile file;
    CBFBitsList bits = userBits != nullptr ? *userBits : CBFBitsList();
    file.PackFields(&bits, fields);
    file.Create(name.c_str(), userBits != nullptr ? &bits : nullptr, fields, false);
  }

  // Appends records whose ID is 1 to count.
  void Fill(CBFFile& file, int32_t count) {
    std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
    for (int32_t id = 1; id <= count; ++id) {
      record->Clear();
      record->PutNumber(0, id);
      record->PutNumber(1, id * 1.25);
      record->PutShort(2, static_cast<int16_t>(id % 16));
      record->PutAlpha(3, ("N" + std::to_string(id)).c_str());
      const int32_t number = file.DataAppend(*record);
      EXPECT_EQ(number, file.GetNumRecords());
    }
  }

  // The IDs of the records in file order, read with GotoRecord.
  std::vector<int32_t> Ids(CBFFile& file) {
    std::vector<int32_t> ids;
    for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
      file.GotoRecord(n);
      ids.push_back(static_cast<int32_t>(file.GetCurrentRecord()->GetNumber(0)));
    }
    return ids;
  }

  std::unique_ptr<QmFileRecord> RecordWithId(CBFFile& file, int32_t id) {
    std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
    record->PutNumber(0, id);
    return record;
  }

  int32_t CurrentId(CBFFile& file) { return static_cast<int32_t>(file.GetCurrentRecord()->GetNumber(0)); }

  TempDir dir;
};

TEST_F(CBFFileTest, CreateWritesTheDescriptorAndAnEmptyDataFile) {
  EXPECT_EQ(ReadAll(dir.Path("cases.cbf")), "");
  QmIniFile descriptor(dir.Path("cases.qds").c_str(), true, false, QM_IO_READ);
  QmIniSection& fileInfo = *descriptor.GetSection("FileInfo");
  EXPECT_STREQ(fileInfo.GetString("FileName", ""), "cases.cbf");
  EXPECT_EQ(fileInfo.GetInt("NumberOfFields", -1), 4);
  EXPECT_EQ(fileInfo.GetInt("RecordLength", -1), 16);
  EXPECT_EQ(fileInfo.FindKey("NumberOfUserBitFields"), -1) << "no key without user bit fields";
  QmIniSection& amount = *descriptor.GetSection("Field2");
  EXPECT_STREQ(amount.GetString("Type", ""), "3");
  EXPECT_EQ(amount.GetInt("Divisor", -1), 100);
  EXPECT_EQ(amount.GetInt("NumberOfBits", -1), 32);
  EXPECT_EQ(amount.GetInt("ByteOffset", -1), 4);
  QmIniSection& sex = *descriptor.GetSection("Field3");
  EXPECT_STREQ(sex.GetString("Type", ""), "0");
  EXPECT_EQ(sex.GetInt("StartingBit", -1), 1);
  EXPECT_EQ(sex.GetInt("ByteOffset", -1), 8);
  EXPECT_STREQ(descriptor.GetSection("Field4")->GetString("Type", ""), "A");
  EXPECT_EQ(descriptor.GetSection("Field4")->GetInt("ByteOffset", -1), 10);

  CBFFile file(dir.Path("cases.cbf").c_str(), QM_IO_READ);
  EXPECT_EQ(file.GetNumRecords(), 0);
  EXPECT_EQ(file.GetRecordLength(), 16);
  EXPECT_EQ(file.GetNumberOfFields(), 4);
  EXPECT_EQ(file.GetNumFields(), 4);
  EXPECT_EQ(file.GetCurrentRecordNumber(), 0);
}

TEST_F(CBFFileTest, CreateRefusesExistingFiles) {
  // The descriptor exists: nothing is written.
  const QmFileException header = Raised<QmFileException>([&] { Create(dir.Path("cases")); });
  EXPECT_EQ(std::string(header.GetErrorMessage()), "Header file \"" + dir.Path("cases.qds") + "\" already exists");
  EXPECT_EQ(std::string(header.GetFileName()), dir.Path("cases.qds"));

  // Only the data file exists: the descriptor is written, then the data file refused and left as it was.
  WriteAll(dir.Path("other.cbf"), "keep");
  const QmFileException data = Raised<QmFileException>([&] { Create(dir.Path("other")); });
  EXPECT_EQ(std::string(data.GetErrorMessage()), "Data file \"" + dir.Path("other.cbf") + "\" already exists");
  EXPECT_TRUE(std::filesystem::exists(dir.Path("other.qds")));
  EXPECT_EQ(ReadAll(dir.Path("other.cbf")), "keep");

  // A layout no record can hold writes nothing.
  QmFieldList fields;
  fields.push_back(Field("WIDE", 'S', 2).release());
  dynamic_cast<CBFField&>(*fields[0]).SetNumberOfBits(17);
  dynamic_cast<CBFField&>(*fields[0]).SetStartingBit(1);
  CBFFile file;
  Raised([&] { file.Create(dir.Path("wide").c_str(), fields, 0, false); });
  EXPECT_FALSE(std::filesystem::exists(dir.Path("wide.qds")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("wide.cbf")));
}

TEST_F(CBFFileTest, AppendedRecordsReadBackInOrder) {
  CBFFile file(dir.Path("cases.cbf").c_str(), kReadWrite);
  std::unique_ptr<QmFileRecord> first = file.GetNewRecord();
  EXPECT_EQ(file.DataAppend(*first), 1) << "append on an empty file returns 1";
  EXPECT_EQ(file.GetCurrentRecordNumber(), 1);
  file.Empty();
  Fill(file, 5);
  EXPECT_EQ(file.GetNumRecords(), 5);
  EXPECT_EQ(file.GetCurrentRecordNumber(), 5);
  file.GotoRecord(3);
  QmFileRecord& current = *file.GetCurrentRecord();
  EXPECT_EQ(current.GetNumber(0), 3);
  EXPECT_EQ(current.GetNumber(1), 3.75);
  EXPECT_EQ(current.GetShort(2), 3);
  char name[8];
  EXPECT_STREQ(current.GetAlpha(3, name, sizeof name, true), "N3");
  file.Close();
  EXPECT_EQ(std::filesystem::file_size(dir.Path("cases.cbf")), 5u * 16);

  // Reopened, the first record is current; records can be read into a record of one's own.
  CBFFile again(dir.Path("cases.cbf").c_str(), QM_IO_READ);
  EXPECT_EQ(again.GetNumRecords(), 5);
  EXPECT_EQ(CurrentId(again), 1);
  std::unique_ptr<QmFileRecord> mine = again.GetNewRecord();
  again.GotoRecord(4, mine.get());
  EXPECT_EQ(mine->GetNumber(0), 4);
  EXPECT_EQ(again.GetCurrentRecordNumber(), 4);
  EXPECT_EQ(Ids(again), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  const QmException outside = Raised([&] { again.GotoRecord(6); });
  EXPECT_STREQ(outside.GetErrorMessage(), "Record 6 is not in the file; its records are 1 to 5");
  Raised([&] { again.GotoRecord(0); });
  Raised([&] { again.GotoRecord(-1); });
}

TEST_F(CBFFileTest, SequentialReadsAfterAChangeReturnTheRightRecord) {
  CBFFile file(dir.Path("cases.cbf").c_str(), kReadWrite);
  Fill(file, 6);
  // Record 1 read, record 4 rewritten: the stream stands after record 4, yet the next read is record 2.
  file.GotoRecord(1);
  file.DataModify(4, *RecordWithId(file, 40), nullptr);
  file.GotoRecord(2);
  EXPECT_EQ(CurrentId(file), 2);
  file.GotoRecord(3);
  EXPECT_EQ(CurrentId(file), 3);
  file.GotoRecord(4);
  EXPECT_EQ(CurrentId(file), 40) << "a read after a change sees the change";

  file.GotoRecord(1);
  std::unique_ptr<QmFileRecord> old = file.GetNewRecord();
  file.DataDelete(5, old.get());
  EXPECT_EQ(old->GetNumber(0), 5);
  file.GotoRecord(2);
  EXPECT_EQ(CurrentId(file), 2);
  file.GotoRecord(5);
  EXPECT_EQ(CurrentId(file), 6);

  file.GotoRecord(2);
  file.DataInsert(1, *RecordWithId(file, 10));
  EXPECT_EQ(file.GetCurrentRecordNumber(), 1);
  EXPECT_EQ(CurrentId(file), 10) << "an inserted record is read back as the current record";
  file.GotoRecord(2);
  EXPECT_EQ(CurrentId(file), 1);
  EXPECT_EQ(Ids(file), (std::vector<int32_t>{10, 1, 2, 3, 40, 6}));

  std::unique_ptr<QmFileRecord> previous = file.GetNewRecord();
  EXPECT_EQ(file.DataModify(5, *RecordWithId(file, 4), previous.get()), 5);
  EXPECT_EQ(previous->GetNumber(0), 40);
}

TEST_F(CBFFileTest, WalksInEitherDirectionReadEveryRecord) {
  // More records than one read window holds (64000 bytes: 4000 records of 16 bytes).
  constexpr int32_t kCount = 9001;
  CBFFile file(dir.Path("cases.cbf").c_str(), kReadWrite);
  Fill(file, kCount);
  file.Flush();
  for (int32_t n = kCount; n >= 1; --n) {
    file.GotoRecord(n);
    ASSERT_EQ(CurrentId(file), n);
  }
  for (int32_t n = 1; n <= kCount; ++n) {
    file.GotoRecord(n);
    ASSERT_EQ(CurrentId(file), n);
  }
  for (int32_t n : {4000, 4001, 8000, 1, 9001, 3999, 5000, 4999}) {
    file.GotoRecord(n);
    EXPECT_EQ(CurrentId(file), n);
  }
}

TEST_F(CBFFileTest, TheSelectionIsWalkedWithGetFields) {
  CBFFile file(dir.Path("cases.cbf").c_str(), kReadWrite);
  Fill(file, 20);
  file.Close();
  file.Open(dir.Path("cases.cbf").c_str(), QM_IO_READ, nullptr, nullptr, nullptr);
  for (int32_t n = 1; n <= 20; n += 3) {
    file.GetSystemSet().SelectRecord(n, false);
  }
  file.CheckSystemSet();
  const auto& record = dynamic_cast<const CBFRec&>(*file.GetCurrentRecord());
  int32_t id = 0;
  double amount = 0;
  int16_t sex = 0;
  CBFFieldTarget targets[3];
  targets[0].longValue = &id;
  targets[1].number = &amount;
  targets[2].shortValue = &sex;
  const uint16_t numbers[] = {0, 1, 2, CBFRec::kEndOfFields};
  std::vector<int32_t> seen;
  for (int32_t n = file.GotoFirstRecord(); n != 0; n = file.NextRecord()) {
    record.GetFields(targets, numbers);
    EXPECT_EQ(id, n);
    EXPECT_EQ(amount, n * 1.25);
    EXPECT_EQ(sex, n % 16);
    seen.push_back(id);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20}));
  EXPECT_EQ(file.GotoLastRecord(), 20);
  EXPECT_EQ(file.PreviousRecord(), 18);
  EXPECT_EQ(CurrentId(file), 18);
}

TEST_F(CBFFileTest, DeleteAndInsertMoveTheRecordsAfterThem) {
  CBFFile file(dir.Path("cases.cbf").c_str(), kReadWrite);
  Fill(file, 3);
  file.DataDelete(1, nullptr);
  EXPECT_EQ(file.GetNumRecords(), 2);
  EXPECT_EQ(Ids(file), (std::vector<int32_t>{2, 3}));
  file.Flush();
  EXPECT_EQ(std::filesystem::file_size(dir.Path("cases.cbf")), 2u * 16);
  file.DataDelete(2, nullptr);
  file.Flush();
  EXPECT_EQ(Ids(file), (std::vector<int32_t>{2}));
  EXPECT_EQ(std::filesystem::file_size(dir.Path("cases.cbf")), 16u);

  EXPECT_EQ(file.DataInsert(2, *RecordWithId(file, 9)), 2) << "at the record count + 1: at the end";
  EXPECT_EQ(CurrentId(file), 9);
  file.DataInsert(1, *RecordWithId(file, 7));
  EXPECT_EQ(Ids(file), (std::vector<int32_t>{7, 2, 9}));
  Raised([&] { file.DataInsert(5, *RecordWithId(file, 1)); });
  Raised([&] { file.DataDelete(4, nullptr); });
  Raised([&] { file.DataModify(0, *RecordWithId(file, 1), nullptr); });
  EXPECT_EQ(Ids(file), (std::vector<int32_t>{7, 2, 9}));

  file.Empty();
  EXPECT_EQ(file.GetNumRecords(), 0);
  EXPECT_EQ(file.GetCurrentRecordNumber(), 0);
  file.Flush();
  EXPECT_EQ(std::filesystem::file_size(dir.Path("cases.cbf")), 0u);
  Raised([&] { file.GotoRecord(1); });
}

// A deletion before the current record leaves the same record current under its new number, and one that empties the
// file leaves none current: the walk over the selection goes on from there.
TEST_F(CBFFileTest, TheCurrentRecordKeepsItsPlaceWhenRecordsBeforeItAreDeleted) {
  CBFFile file(dir.Path("cases.cbf").c_str(), kReadWrite);
  Fill(file, 5);
  file.Refresh();
  EXPECT_EQ(file.GotoLastRecord(), 5);
  file.DataDelete(2, nullptr);
  file.FileMaintenanceDelete(2);
  EXPECT_EQ(file.GetCurrentRecordNumber(), 4);
  EXPECT_EQ(CurrentId(file), 5);
  EXPECT_EQ(file.PreviousRecord(), 3);
  EXPECT_EQ(CurrentId(file), 4);

  file.Empty();
  Fill(file, 1);
  file.Refresh();
  EXPECT_EQ(file.GotoFirstRecord(), 1);
  file.DataDelete(1, nullptr);
  file.FileMaintenanceDelete(1);
  EXPECT_EQ(file.GetCurrentRecordNumber(), 0);
  EXPECT_EQ(file.NextRecord(), 0);
}

TEST_F(CBFFileTest, AFileThatEndsInAPartOfARecordIsRefusedAsDamaged) {
  // Dropping the partial record would change every count made from the file by one, without a word.
  CBFFile file(dir.Path("cases.cbf").c_str(), kReadWrite);
  Fill(file, 3);
  file.Close();
  const std::string records = ReadAll(dir.Path("cases.cbf"));
  const std::string path = dir.Path("cases.cbf");
  const struct {
    std::string bytes;
    int32_t offset;
    std::string message;
  } cases[] = {
      {records + "tail", 0,
       "The data file \"" + path + "\" is damaged: its size, 52 bytes, is not a whole number of 16-byte records"},
      {records.substr(0, 47), 0,
       "The data file \"" + path + "\" is damaged: its size, 47 bytes, is not a whole number of 16-byte records"},
      {"HEADER" + records.substr(0, 40), 6,
       "The data file \"" + path +
           "\" is damaged: its size, 46 bytes, less the 6 bytes before its records is not a whole number of 16-byte "
           "records"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    WriteAll(path, c.bytes);
    for (const int32_t flags : {QM_IO_READ, kReadWrite}) {
      CBFFile damaged;
      damaged.SetOffset(c.offset);
      EXPECT_EQ(
          std::string(Raised([&] { damaged.Open(path.c_str(), flags, nullptr, nullptr, nullptr); }).GetErrorMessage()),
          c.message);
      EXPECT_EQ(damaged.GetNumRecords(), 0);
    }
    EXPECT_EQ(ReadAll(path), c.bytes) << "the file is left as it was";
  }
  // The descriptor opened as its own data file, as the catalogue reads a database's layout, holds no records to cut.
  CBFFile header(dir.Path("cases.qds").c_str(), QM_IO_READ);
  EXPECT_EQ(header.GetRecordLength(), 16);
}

TEST_F(CBFFileTest, ADataOffsetSkipsTheHeaderInFrontOfTheRecords) {
  CBFFile file(dir.Path("cases.cbf").c_str(), kReadWrite);
  Fill(file, 2);
  file.Close();
  WriteAll(dir.Path("cases.cbf"), "HEADER" + ReadAll(dir.Path("cases.cbf")));

  CBFFile offset;
  offset.SetOffset(6);
  offset.Open(dir.Path("cases.cbf").c_str(), kReadWrite, nullptr, nullptr, nullptr);
  EXPECT_EQ(offset.GetNumRecords(), 2);
  EXPECT_EQ(Ids(offset), (std::vector<int32_t>{1, 2}));
  EXPECT_STREQ(Raised([&] { offset.SetOffset(0); }).GetErrorMessage(), "Cannot change the offset on an open file");
  offset.DataAppend(*RecordWithId(offset, 3));
  offset.Empty();
  offset.Close();
  EXPECT_EQ(ReadAll(dir.Path("cases.cbf")), "HEADER") << "emptying keeps what lies in front of the records";
  offset.SetOffset(0);

  CBFFile other;
  other.Open(6, dir.Path("cases.cbf").c_str(), QM_IO_READ, nullptr);
  EXPECT_EQ(other.GetOffset(), 6);
  EXPECT_EQ(other.GetNumRecords(), 0);
}

TEST_F(CBFFileTest, RecordsBeyondFourGigabytesAreReadAndWrittenAtTheirPlace) {
  // A sparse data file of 4,300,000 records of 1000 bytes: the last ones lie past 2^32 bytes.
  QmFieldList fields;
  fields.push_back(Field("TEXT", 'A', 1000).release());
  CBFFile creator;
  creator.PackFields(fields);
  creator.Create(dir.Path("big").c_str(), fields, 0, false);
  constexpr int32_t kRecords = 4'300'000;
  std::filesystem::resize_file(dir.Path("big.cbf"), static_cast<uintmax_t>(kRecords) * 1000);

  CBFFile file(dir.Path("big.cbf").c_str(), kReadWrite);
  EXPECT_EQ(file.GetNumRecords(), kRecords);
  std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
  record->PutAlpha(0, "far away");
  file.DataModify(kRecords - 1, *record, nullptr);
  file.Close();

  const int descriptor = ::open(dir.Path("big.cbf").c_str(), O_RDONLY);
  ASSERT_GE(descriptor, 0);
  char bytes[9] = {};
  const int64_t position = int64_t{kRecords - 2} * 1000;
  ASSERT_GT(position, int64_t{1} << 32);
  EXPECT_EQ(::pread(descriptor, bytes, 8, position), 8);
  ::close(descriptor);
  EXPECT_STREQ(bytes, "far away");

  CBFFile again(dir.Path("big.cbf").c_str(), QM_IO_READ);
  again.GotoRecord(kRecords - 1);
  char text[1001];
  EXPECT_STREQ(again.GetCurrentRecord()->GetAlpha(0, text, sizeof text, false), "far away");
  again.GotoRecord(kRecords);
  EXPECT_STREQ(again.GetCurrentRecord()->GetAlpha(0, text, sizeof text, false), "");
}

TEST_F(CBFFileTest, WholeFileLocksAreCounted) {
  CBFFile file(dir.Path("cases.cbf").c_str(), kReadWrite);
  file.Lock(QM_READ_LOCK);
  file.Lock(QM_READ_LOCK);
  EXPECT_EQ(file.GetLockCount(QM_READ_LOCK), 2);
  EXPECT_FALSE(file.Unlock(QM_READ_LOCK));
  EXPECT_EQ(file.GetLockCount(QM_READ_LOCK), 1);
  EXPECT_TRUE(file.Unlock(QM_READ_LOCK));
  EXPECT_TRUE(file.Unlock(QM_READ_LOCK)) << "nothing held: nothing changes";

  // A second file object on the same data file is excluded while the first holds the write lock.
  CBFFile other(dir.Path("cases.cbf").c_str(), kReadWrite);
  file.Lock(QM_WRITE_LOCK);
  EXPECT_EQ(file.GetLockCount(QM_WRITE_LOCK), 1);
  EXPECT_FALSE(other.TryLock(QM_READ_LOCK));
  EXPECT_FALSE(other.TryLock(QM_WRITE_LOCK));
  EXPECT_EQ(other.GetLockCount(QM_READ_LOCK), 0);
  EXPECT_EQ(other.GetLockCount(QM_WRITE_LOCK), 0);
  EXPECT_TRUE(file.Unlock(QM_WRITE_LOCK));
  EXPECT_TRUE(other.TryLock(QM_WRITE_LOCK));
  EXPECT_EQ(other.GetLockCount(QM_WRITE_LOCK), 1);
  EXPECT_TRUE(other.Unlock(QM_WRITE_LOCK));
}

TEST_F(CBFFileTest, TheDescriptorKeepsUserBitFieldsAndTheDriverKeys) {
  CBFBitsList userBits(2);
  userBits[0].SetPosition(3, 0);
  userBits[1].SetPosition(16, 0);
  Create(dir.Path("marked"), &userBits);
  QmIniFile descriptor(dir.Path("marked.qds").c_str(), true, false, QM_IO_READ);
  EXPECT_EQ(descriptor.GetSection("FileInfo")->GetInt("NumberOfUserBitFields", -1), 2);
  // SEX takes bits 1-4 of the word at 8; the user bit fields take bits 5-7 of it and all of the next word.
  EXPECT_EQ(descriptor.GetSection("UserBitField0")->GetInt("StartingBit", -1), 8 * 8 + 4 + 1);
  EXPECT_EQ(descriptor.GetSection("UserBitField1")->GetInt("StartingBit", -1), 10 * 8 + 1);
  EXPECT_EQ(descriptor.GetSection("UserBitField1")->GetInt("NumberOfBits", -1), 16);
  EXPECT_EQ(descriptor.GetSection("FileInfo")->GetInt("RecordLength", -1), 18);

  CBFFile file(dir.Path("marked.cbf").c_str(), kReadWrite);
  CBFBitsList read;
  file.GetUserBitFields(read);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].GetOffset(), 68u);
  EXPECT_EQ(read[1].GetOffset(), 80u);

  // Written back with a title of its own; FileTitle, when present, wins over Title on reading.
  file.SetTitle("Marked cases");
  file.WriteStructure(nullptr, nullptr);
  file.Close();
  QmIniFile written(dir.Path("marked.qds").c_str(), true, false, QM_IO_READ);
  EXPECT_EQ(written.GetSection("FileInfo")->GetInt("NumberOfUserBitFields", -1), 2);
  EXPECT_EQ(written.GetSection("UserBitField1")->GetInt("StartingBit", -1), 81);
  EXPECT_STREQ(written.GetSection("Field3")->GetString("Type", ""), "0");
  written.GetSection("FileInfo")->SetString("FileTitle", "From FileTitle");
  written.Write(true, QM_IO_READ);
  CBFFile titled(dir.Path("marked.cbf").c_str(), QM_IO_READ);
  EXPECT_EQ(std::string(titled.GetTitle()), "From FileTitle");
  EXPECT_EQ(titled.GetRecordLength(), 18);
}

TEST_F(CBFFileTest, ImpossibleDescriptorsAreRefusedWhenOpened) {
  CBFFile file(dir.Path("cases.cbf").c_str(), kReadWrite);
  Fill(file, 2);
  file.Close();
  const std::string original = ReadAll(dir.Path("cases.qds"));

  struct Case {
    const char* section;
    const char* key;
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {"FileInfo", "RecordLength", "0", "RecordLength 0 is not valid; a CBF record holds 1 to 32767 bytes"},
      {"FileInfo", "RecordLength", "12", "Field 3 (NAME) takes bytes 10 to 15, past the end of the 12-byte record"},
      {"Field3", "NumberOfBits", "17",
       "Field 2 (SEX) has StartingBit 1 and NumberOfBits 17; its bits must lie inside one 16-bit word"},
      {"Field3", "StartingBit", "14",
       "Field 2 (SEX) has StartingBit 14 and NumberOfBits 4; its bits must lie inside one 16-bit word"},
      {"Field2", "ByteOffset", "14", "Field 1 (AMOUNT) takes bytes 14 to 17, past the end of the 16-byte record"},
      {"FileInfo", "NumberOfFields", "-3", "NumberOfFields -3 is not valid; it must lie in [0, 32767]"},
      {"FileInfo", "NumberOfUserBitFields", "1",
       "The descriptor names 1 user bit fields, but has no section UserBitField0"},
  };
  for (const Case& c : cases) {
    WriteAll(dir.Path("cases.qds"), original);
    {
      QmIniFile descriptor(dir.Path("cases.qds").c_str(), true, false, QM_IO_READ);
      descriptor.GetSection(c.section)->SetString(c.key, c.value);
      descriptor.Write(true, QM_IO_READ);
    }
    CBFFile refused;
    const QmFileException error = Raised<QmFileException>(
        [&] { refused.Open(dir.Path("cases.cbf").c_str(), QM_IO_READ, nullptr, nullptr, nullptr); });
    EXPECT_STREQ(error.GetErrorMessage(), c.message) << c.key << "=" << c.value;
    EXPECT_EQ(refused.GetNumFields(), 0) << "a refused file is left closed";
    EXPECT_STREQ(Raised([&] { refused.GotoRecord(1); }).GetErrorMessage(), "CBFFile is not open");
  }

  // Two user bit fields, the second crossing the end of the record's first word.
  WriteAll(dir.Path("cases.qds"), original + "\r\n[UserBitField0]\r\nStartingBit=1\r\nNumberOfBits=1\r\n" +
                                      "[UserBitField1]\r\nStartingBit=15\r\nNumberOfBits=3\r\n");
  {
    QmIniFile descriptor(dir.Path("cases.qds").c_str(), true, false, QM_IO_READ);
    descriptor.GetSection("FileInfo")->SetInt("NumberOfUserBitFields", 2);
    descriptor.Write(true, QM_IO_READ);
  }
  CBFFile crossing;
  EXPECT_STREQ(Raised([&] {
                 crossing.Open(dir.Path("cases.cbf").c_str(), QM_IO_READ, nullptr, nullptr, nullptr);
               }).GetErrorMessage(),
               "Bit string of length 3 at offset 14 would cross a 16-bit boundary");
}

TEST(CBFFileTypeTest, TheDriverDescribesItself) {
  const QmFileType& type = CBFFileType::Instance();
  EXPECT_STREQ(type.GetTypeDescription(), "Vell Compressed Binary File");
  EXPECT_STREQ(type.GetTypeExtension(), ".cbf");
  QmVector<const QmFieldType*> types;
  type.GetSupportedFieldTypes(types);
  std::string letters;
  for (const QmFieldType* fieldType : types) {
    letters += fieldType->GetTypeLetter();
  }
  EXPECT_EQ(letters, "AYINSUW");
  const std::unique_ptr<QmFile> file = type.NewFile();
  EXPECT_EQ(&file->GetFileType(), &type);
  EXPECT_EQ(file->GetNumRecords(), 0);

  CBFFile cbf;
  QmMemoryStream stream;
  const QmException refused = Raised([&] { cbf.Read(stream); });
  EXPECT_STREQ(refused.GetErrorMessage(), "CBFFile is not streamable");
  EXPECT_EQ(refused.GetLevel(), 3);
  Raised([&] { cbf.Write(stream); });
  Raised([&] { type.NewFile(stream); });

  CBFField source;
  source.SetName("AGE", nullptr, nullptr, -1);
  source.SetStartingBit(3);
  source.SetNumberOfBits(7);
  source.SetDivisor(10);
  const std::unique_ptr<CBFField> copy = cbf.GetNewField(source);
  EXPECT_EQ(copy->GetName(), "AGE");
  EXPECT_EQ(copy->GetStartingBit(), 3);
  EXPECT_EQ(copy->GetNumberOfBits(), 7);
  EXPECT_EQ(copy->GetDivisor(), 10);
  const std::unique_ptr<CBFField> plain = cbf.GetNewField(QmField(source));
  EXPECT_EQ(plain->GetName(), "AGE");
  EXPECT_EQ(plain->GetNumberOfBits(), 0);
  EXPECT_EQ(dynamic_cast<CBFField&>(*cbf.CreateField()).GetDivisor(), 0);
}

}  // namespace
