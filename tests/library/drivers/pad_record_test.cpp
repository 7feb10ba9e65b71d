// PAD records: the packed layout with its present bits, the typed values in their stored forms (checked byte by
// byte against the format), blanks, and blob fields inline or in the blob file.
#include "library/drivers/pad_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "library/core/qm_timestamp.h"
#include "library/files/qm_blob.h"
#include "tests/library/drivers/pad_table.h"
#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using io_test::ReadAll;
using io_test::TempDir;
using pad_test::FieldShape;
using qm_test::RaisedMessage;

std::string Bytes(const PADRecord& record) {
  return std::string(record.GetBytes(), record.GetRecordBufferLength());
}

TEST(PADRecordTest, FieldsArePackedWithThePresentBitsAfterThem) {
  QmFieldList fields = pad_test::MakeFields({{"NAME", 'A', 10}, {"COUNT", 'I'}, {"FLAG", 'L'}});
  PADFileClustered().PackFields(fields);
  EXPECT_EQ(fields[0]->GetByteOffset(), 0);
  EXPECT_EQ(fields[1]->GetByteOffset(), 10);
  EXPECT_EQ(fields[2]->GetByteOffset(), 14);
  EXPECT_EQ(PADPackedLength(fields), 15);
  EXPECT_EQ(PADRecordLength(fields), 16);

  PADRecord record(&fields, nullptr, 16);
  record.PutAlpha(0, "SMITH");
  record.PutLong(1, -2);
  record.PutBoolean(2, true);
  EXPECT_EQ(Bytes(record), std::string("SMITH\0\0\0\0\0\xFE\xFF\xFF\xFF\x01\xE0", 16));
  record.PutBlank(1);
  EXPECT_EQ(Bytes(record), std::string("SMITH\0\0\0\0\0\0\0\0\0\x01\xA0", 16));
  EXPECT_TRUE(record.GetIsBlank(1));
  EXPECT_FALSE(record.GetIsBlank(2));
}

TEST(PADRecordTest, ANewFileHasOneEmptyLeafAndTheDegreeOfItsRecords) {
  TempDir dir;
  const std::string name = dir.Path("T");
  pad_test::CreateTable(name, {{"NAME", 'A', 10}, {"COUNT", 'I'}, {"FLAG", 'L'}}, 1);
  const std::string data = ReadAll(name + ".qdf");
  ASSERT_EQ(data.size(), 8192U);
  EXPECT_EQ(pad_test::Leaf(data, 0), (pad_test::LeafHeader{"LEAF", 0}));
  const std::string index = ReadAll(name + ".qdx");
  EXPECT_EQ(pad_test::Word(index, 84), 255);  // (8192 - 8) / (2 x 16)
  EXPECT_EQ(pad_test::Word(index, 96), -1);   // no released leaf
}

TEST(PADRecordTest, TypedValuesTakeTheirStoredForms) {
  QmFieldList fields = pad_test::MakeFields({{"N", 'N'},
                                             {"I", 'I'},
                                             {"W", 'W'},
                                             {"D", 'D'},
                                             {"S", 'S'},
                                             {"U", 'U'},
                                             {"L", 'L'},
                                             {"T", 'T'},
                                             {"TS", '@'},
                                             {"Y", 'Y', 3}});
  PADFileClustered().PackFields(fields);
  const int32_t length = PADRecordLength(fields);
  EXPECT_EQ(length, 8 + 4 + 4 + 4 + 2 + 2 + 1 + 9 + 17 + 3 + 2);
  PADRecord record(&fields, nullptr, static_cast<uint16_t>(length));
  for (uint16_t i = 0; i < 10; ++i) {
    EXPECT_TRUE(record.GetIsBlank(i)) << i;
  }
  QmTimestamp stamp;
  stamp.SetDigits(0, "20240229123456789", 17);
  record.PutNumber(0, -1.5);
  record.PutLong(1, -7);
  record.PutUnsignedLong(2, 4000000000U);
  record.PutDate(3, QmDate(stamp));
  record.PutShort(4, -3);
  record.PutUnsignedShort(5, 65000);
  record.PutBoolean(6, true);
  record.PutTime(7, QmTime(stamp));
  record.PutTimestamp(8, stamp);
  record.PutBinary(9, "\x01\x02\x03");

  const std::string bytes = Bytes(record);
  double number = 0;
  std::memcpy(&number, bytes.data(), 8);
  EXPECT_EQ(number, -1.5);
  EXPECT_EQ(pad_test::Word(bytes, 8), -7);
  EXPECT_EQ(static_cast<uint32_t>(pad_test::Word(bytes, 12)), 4000000000U);
  // 29 February 2024 is day 738945 counted from 1 January of year 1 (Python: date(2024, 2, 29).toordinal()).
  EXPECT_EQ(pad_test::Word(bytes, 16), 738945);
  EXPECT_EQ(bytes.substr(20, 2), std::string("\xFD\xFF", 2));
  EXPECT_EQ(bytes.substr(22, 2), std::string("\xE8\xFD", 2));
  EXPECT_EQ(bytes[24], 1);
  EXPECT_EQ(bytes.substr(25, 9), "123456789");
  EXPECT_EQ(bytes.substr(34, 17), "20240229123456789");
  EXPECT_EQ(bytes.substr(51, 3), "\x01\x02\x03");
  EXPECT_EQ(bytes.substr(54, 2), std::string("\xFF\xC0", 2));  // ten present bits

  EXPECT_EQ(record.GetNumber(0), -1.5);
  EXPECT_EQ(record.GetLong(1), -7);
  EXPECT_EQ(record.GetUnsignedLong(2), 4000000000U);
  QmDate date;
  record.GetDate(3, date);
  EXPECT_STREQ(date.GetTimestamp().GetText(), "20240229000000000");
  EXPECT_EQ(record.GetShort(4), -3);
  EXPECT_EQ(record.GetUnsignedShort(5), 65000);
  EXPECT_TRUE(record.GetBoolean(6));
  QmTime time;
  record.GetTime(7, time);
  EXPECT_STREQ(time.GetTimestamp().GetText() + QmTimestamp::kTimeOffset, "123456789");
  QmTimestamp read;
  record.GetTimestamp(8, read);
  EXPECT_EQ(read, stamp);

  // A blank time reads as midnight and becomes present when one is put.
  record.PutBlank(7);
  EXPECT_TRUE(record.GetIsBlank(7));
  record.GetTime(7, time);
  EXPECT_STREQ(time.GetTimestamp().GetText() + QmTimestamp::kTimeOffset, "000000000");
  record.PutTime(7, QmTime());
  EXPECT_FALSE(record.GetIsBlank(7));
}

TEST(PADRecordTest, AlphaValuesAreCutToTheFieldAndTrimmedOnRequest) {
  QmFieldList fields = pad_test::MakeFields({{"A", 'A', 6}});
  PADFileClustered().PackFields(fields);
  PADRecord record(&fields, nullptr, 7);
  record.PutAlpha(0, "  LONGER TEXT");
  EXPECT_EQ(Bytes(record), std::string("  LONG\x80", 7));
  char buffer[16];
  EXPECT_STREQ(record.GetAlpha(0, buffer, sizeof buffer, false), "  LONG");
  EXPECT_STREQ(record.GetAlpha(0, buffer, sizeof buffer, true), "LONG");
  EXPECT_STREQ(record.GetAlpha(0, buffer, 4, false), "  L");
  EXPECT_EQ(RaisedMessage([&] { record.PutLong(1, 0); }), "Index 1 out of range; array is from 0 to 0");
  // A value wider than the field reaches past the record: the buffer refuses it.
  EXPECT_EQ(RaisedMessage([&] { record.GetNumber(0); }), "index (value=7) is out of range [0, 7]");
}

TEST(PADRecordTest, ShortBlobsStayInlineAndLongerOnesGoToTheBlobFile) {
  TempDir dir;
  const std::string name = dir.Path("B");
  pad_test::CreateTable(name, {{"ID", 'I'}, {"MEMO", 'B', 5}}, 1);
  {
    auto file = pad_test::OpenTable(name);
    std::unique_ptr<QmFileRecord> record = file->GetNewRecord();
    record->PutLong(0, 1);
    record->PutBLOB(1, QmBlob("ABCD", 4));
    EXPECT_EQ(record->GetBLOBIndex(1), 0);
    EXPECT_EQ(Bytes(static_cast<PADRecord&>(*record)).substr(4, 5),
              "\x04"
              "ABCD");
    file->DataAdd(*record);

    record->PutLong(0, 2);
    record->PutBLOB(1, QmBlob("0123456789", 10));
    const int32_t id = record->GetBLOBIndex(1);
    EXPECT_GT(id, 0);
    EXPECT_EQ(Bytes(static_cast<PADRecord&>(*record)).substr(4, 5),
              std::string("\0", 1) + std::string(reinterpret_cast<const char*>(&id), 4));
    file->DataAdd(*record);
  }
  auto file = pad_test::OpenTable(name);
  std::unique_ptr<QmFileRecord> record = file->GetNewRecord();
  for (const auto& [number, value] : {std::pair<int32_t, std::string>{1, "ABCD"}, {2, "0123456789"}}) {
    file->GotoRecord(number, record.get());
    QmBlob blob;
    record->GetBLOB(1, blob);
    EXPECT_EQ(std::string(blob.GetData(), static_cast<size_t>(blob.GetLength())), value);
  }
  record->PutBLOB(1, QmBlob());
  EXPECT_TRUE(record->GetIsBlank(1));
}

}  // namespace
