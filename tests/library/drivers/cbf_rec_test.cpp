#include "library/drivers/cbf_rec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/core/qm_exception.h"
#include "library/core/qm_timestamp.h"
#include "library/drivers/cbf_field.h"
#include "library/files/qm_file.h"
#include "tests/support/qm_test_support.h"

namespace {

using qm_test::Raised;
using Bytes = std::vector<uint8_t>;

// Fields 0 to 7 of a 24-byte record:
//   0 AMOUNT  N  divisor 100, bytes 0-3     4 NAME  A  Length 5, bytes 12-16
//   1 COUNT   N  no divisor,  bytes 4-7     5 LONGV I  bytes 8-11 (over the ID word)
//   2 ID      W  bytes 8-11                 6 RAW   Y  Length 3, bytes 17-19
//   3 LOW4    S  bits 13-16 of bytes 20-21  7 FULL  U  bits 1-16 of bytes 22-23
struct Layout {
  QmFieldList fields;

  void Add(const char* name, char type, int16_t offset, int16_t length, int16_t startingBit = 0,
           int16_t numberOfBits = 0, int32_t divisor = 0) {
    auto field = std::make_unique<CBFField>();
    field->SetName(name, nullptr, nullptr, -1);
    field->SetType(type);
    field->SetByteOffset(offset);
    field->SetLength(length);
    field->SetStartingBit(startingBit);
    field->SetNumberOfBits(numberOfBits);
    field->SetDivisor(divisor);
    field->SetFieldNumber(static_cast<uint16_t>(fields.size()));
    fields.push_back(field.release());
  }

  Layout() {
    Add("AMOUNT", 'N', 0, 4, 0, 32, 100);
    Add("COUNT", 'N', 4, 4, 0, 32, 0);
    Add("ID", 'W', 8, 4);
    Add("LOW4", 'S', 20, 2, 13, 4);
    Add("NAME", 'A', 12, 5);
    Add("LONGV", 'I', 8, 4);
    Add("RAW", 'Y', 17, 3);
    Add("FULL", 'U', 22, 2, 1, 16);
  }
};

Bytes Image(const CBFRec& record) {
  Bytes bytes(record.GetRecordBufferLength());
  record.GetRecordBuffer(bytes.data());
  return bytes;
}

Bytes Slice(const CBFRec& record, size_t offset, size_t count) {
  const Bytes bytes = Image(record);
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
               bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

class CBFRecTest : public ::testing::Test {
 protected:
  Layout layout;
  CBFRec record{&layout.fields, 24, nullptr};
};

TEST_F(CBFRecTest, NumbersAreScaledSignMagnitudeWithADivisorAndTwosComplementWithout) {
  const Bytes stored = {0x80, 0x00, 0x04, 0xD2, 0x80, 0x00, 0x04, 0xD2};
  Bytes image(24, 0);
  std::copy(stored.begin(), stored.end(), image.begin());
  record.SetRecordBuffer(image.data());
  EXPECT_DOUBLE_EQ(record.GetNumber(0), -12.34);
  EXPECT_EQ(record.GetNumber(1), -2147482414.0);

  record.PutNumber(0, 0.29);
  EXPECT_EQ(Slice(record, 0, 4), (Bytes{0x00, 0x00, 0x00, 0x1D})) << "0.29 x 100 stores 29";
  record.PutNumber(0, -1.5);
  EXPECT_EQ(Slice(record, 0, 4), (Bytes{0x80, 0x00, 0x00, 0x96}));
  EXPECT_DOUBLE_EQ(record.GetNumber(0), -1.5);
  record.PutNumber(1, -2147483648.0);
  EXPECT_EQ(Slice(record, 4, 4), (Bytes{0x80, 0x00, 0x00, 0x00}));

  const Bytes before = Image(record);
  for (const double refused : {21474836.48, -21474836.48}) {
    const QmException error = Raised([&] { record.PutNumber(0, refused); });
    EXPECT_STREQ(error.GetErrorMessage(), "Number out of range");
    EXPECT_STREQ(error.GetClassName(), "CBFRec");
  }
  Raised([&] { record.PutNumber(1, 2147483648.0); });
  EXPECT_EQ(Image(record), before) << "a refused store changes no byte";
}

TEST_F(CBFRecTest, LongsAndBitStringsAreBigEndianWords) {
  record.PutUnsignedLong(2, 0xA1B2C3D4u);
  EXPECT_EQ(Slice(record, 8, 4), (Bytes{0xA1, 0xB2, 0xC3, 0xD4}));
  EXPECT_EQ(record.GetLong(5), static_cast<int32_t>(0xA1B2C3D4u)) << "no type check: the same bytes as a Long";
  record.PutLong(5, -2);
  EXPECT_EQ(record.GetUnsignedLong(2), 0xFFFFFFFEu);

  Bytes image(24, 0);
  image[20] = 0x12;
  image[21] = 0x34;
  image[22] = 0xFF;
  image[23] = 0xFF;
  record.SetRecordBuffer(image.data());
  EXPECT_EQ(record.GetShort(3), 4);
  EXPECT_EQ(record.GetUnsignedShort(7), 65535);
  EXPECT_EQ(record.GetShort(7), -1);
  record.PutShort(3, 15);
  EXPECT_EQ(Slice(record, 20, 2), (Bytes{0x12, 0x3F})) << "the other 12 bits stay";

  const Bytes before = Image(record);
  EXPECT_STREQ(Raised([&] { record.PutShort(3, -1); }).GetErrorMessage(), "Number out of range");
  Raised([&] { record.PutShort(3, 16); });
  Raised([&] { record.PutUnsignedShort(3, 16); });
  EXPECT_EQ(Image(record), before);
  record.PutUnsignedShort(7, 0x8001);
  EXPECT_EQ(Slice(record, 22, 2), (Bytes{0x80, 0x01}));
  // A field of all 16 bits reads its top bit as a sign, and stores what it reads.
  record.PutShort(7, -2);
  EXPECT_EQ(Slice(record, 22, 2), (Bytes{0xFF, 0xFE}));
  EXPECT_EQ(record.GetShort(7), -2);
}

TEST_F(CBFRecTest, AlphaIsZeroPaddedAndCutToItsLength) {
  record.PutAlpha(4, "AB");
  EXPECT_EQ(Slice(record, 12, 5), (Bytes{'A', 'B', 0, 0, 0}));
  record.PutAlpha(4, "ABCDEFG");
  EXPECT_EQ(Slice(record, 12, 5), (Bytes{'A', 'B', 'C', 'D', 'E'}));
  EXPECT_EQ(Slice(record, 17, 1), (Bytes{0})) << "no terminator after a full field";

  char exact[5];
  record.GetAlpha(4, exact, sizeof exact, false);
  EXPECT_EQ(std::string(exact, 5), "ABCDE");
  char larger[8];
  std::memset(larger, '#', sizeof larger);
  EXPECT_STREQ(record.GetAlpha(4, larger, sizeof larger, false), "ABCDE");
  EXPECT_EQ(larger[6], '#');
  char small[4];
  EXPECT_STREQ(Raised([&] { record.GetAlpha(4, small, sizeof small, false); }).GetErrorMessage(), "Buffer too small");
  EXPECT_STREQ(Raised([&] { record.GetAlpha(4, nullptr, 8, false); }).GetErrorMessage(), "Invalid (null) parameter");
  EXPECT_STREQ(Raised([&] { record.PutAlpha(4, nullptr); }).GetErrorMessage(), "Invalid (null) parameter");

  // Trimming a text that fills a buffer of exactly its length stays inside the buffer.
  record.PutAlpha(4, " Q R ");
  char trimmed[5];
  record.GetAlpha(4, trimmed, sizeof trimmed, true);
  EXPECT_STREQ(trimmed, "Q R");
  record.PutAlpha(4, "QUERY");
  record.GetAlpha(4, trimmed, sizeof trimmed, true);
  EXPECT_EQ(std::string(trimmed, 5), "QUERY");
  record.PutAlpha(4, "  X");
  EXPECT_STREQ(record.GetAlpha(4, larger, sizeof larger, true), "X");

  const uint8_t raw[3] = {0x00, 0xFF, 0x7F};
  record.PutBinary(6, raw);
  uint8_t back[3] = {};
  record.GetBinary(6, back);
  EXPECT_EQ(Bytes(back, back + 3), Bytes(raw, raw + 3));
}

TEST_F(CBFRecTest, BlanksAndUnsupportedTypes) {
  for (uint16_t index : {0, 7, 8, 500}) {
    EXPECT_FALSE(record.GetIsBlank(index)) << index;
  }
  Bytes image(24, 0xFF);
  record.SetRecordBuffer(image.data());
  record.PutBlank(0);
  record.PutBlank(3);
  record.PutBlank(7);
  record.PutBlank(2);
  EXPECT_EQ(record.GetNumber(0), 0.0);
  EXPECT_EQ(record.GetShort(3), 0);
  EXPECT_EQ(record.GetUnsignedShort(7), 0);
  EXPECT_EQ(record.GetUnsignedLong(2), 0u);
  for (uint16_t index : {4, 5}) {
    EXPECT_STREQ(Raised([&] { record.PutBlank(index); }).GetErrorMessage(), "Invalid field type");
  }

  const std::vector<std::pair<std::string, std::function<void()>>> refused = {
      {"CBFFiles do not support BOOLEAN fields", [&] { record.GetBoolean(0); }},
      {"CBFFiles do not support BOOLEAN fields", [&] { record.PutBoolean(4, true); }},
      {"CBFFiles do not support DATE fields", [&] { record.PutDate(4, QmDate()); }},
      {"CBFFiles do not support TIME fields",
       [&] {
         QmTime time;
         record.GetTime(0, time);
       }},
      {"CBFFiles do not support TIMESTAMP fields", [&] { record.PutTimestamp(0, QmTimestamp()); }},
      {"CBFFiles do not support BLOB fields", [&] { record.GetBLOBIndex(4); }},
  };
  for (const auto& [message, action] : refused) {
    EXPECT_EQ(std::string(Raised(action).GetErrorMessage()), message);
  }
  const QmException outside = Raised([&] { record.GetNumber(8); });
  EXPECT_STREQ(outside.GetErrorMessage(), "Index 8 out of range; array is from 0 to 7");
  EXPECT_STREQ(outside.GetClassName(), "QmVector");
}

TEST_F(CBFRecTest, GetFieldsReadsManyFieldsIntoTheirTargets) {
  record.PutNumber(0, 2.5);
  record.PutNumber(1, -3);
  record.PutUnsignedShort(7, 0xFFFE);
  record.PutShort(3, 9);

  double number = 0;
  int16_t shortValue = 0;
  int32_t longValue = 0;
  double unsignedNumber = 0;
  int32_t shortAsLong = 0;
  CBFFieldTarget targets[6];
  targets[0].longValue = &longValue;  // AMOUNT 2.5 rounds to 3
  targets[0].number = &number;        // the 32-bit target is taken first
  targets[1].shortValue = &shortValue;
  targets[2].number = &unsignedNumber;  // FULL as a double, unsigned
  targets[3].longValue = &shortAsLong;  // FULL into 32 bits, unsigned
  // targets[4]: no target at all, the field is read and nothing stored
  const uint16_t numbers[] = {0, 1, 7, 7, 3, CBFRec::kEndOfFields};
  record.GetFields(targets, numbers);
  EXPECT_EQ(longValue, 3);
  EXPECT_EQ(number, 0.0);
  EXPECT_EQ(shortValue, -3);
  EXPECT_EQ(unsignedNumber, 65534.0);
  EXPECT_EQ(shortAsLong, 65534);

  // Rounding to the nearest integer, halves away from zero.
  const std::vector<std::pair<double, int32_t>> cases = {{2.5, 3}, {-2.5, -3}, {-2.7, -3}, {2.49, 2}, {-0.4, 0}};
  for (const auto& [value, rounded] : cases) {
    record.PutNumber(0, value);
    int32_t result = 99;
    CBFFieldTarget one;
    one.longValue = &result;
    const uint16_t amount[] = {0, CBFRec::kEndOfFields};
    record.GetFields(&one, amount);
    EXPECT_EQ(result, rounded) << value;
  }

  // A 16-bit Short read as a double keeps its sign.
  Layout signedLayout;
  signedLayout.Add("SIGNED", 'S', 22, 2, 1, 16);
  CBFRec signedRecord(&signedLayout.fields, 24, nullptr);
  signedRecord.PutUnsignedShort(8, 0xFFFF);
  double signedNumber = 0;
  CBFFieldTarget signedTarget;
  signedTarget.number = &signedNumber;
  const uint16_t signedNumbers[] = {8, CBFRec::kEndOfFields};
  signedRecord.GetFields(&signedTarget, signedNumbers);
  EXPECT_EQ(signedNumber, -1.0);

  CBFFieldTarget any[2];
  const uint16_t alpha[] = {4, CBFRec::kEndOfFields};
  EXPECT_STREQ(Raised([&] { record.GetFields(any, alpha); }).GetErrorMessage(), "Unknown field type");
  const uint16_t missing[] = {0, 9, CBFRec::kEndOfFields};
  EXPECT_STREQ(Raised([&] { record.GetFields(any, missing); }).GetErrorMessage(),
               "Index 9 out of range; array is from 0 to 7");
}

TEST(CBFRecGetFieldsTest, NumbersOfEveryDivisorIntoEveryTarget) {
  Layout layout;
  layout.fields.clear();
  // The value -7.5 (-75 tenths) in fields without divisor (stored -8 after rounding), with divisor 1, 100, and -10.
  const int32_t divisors[] = {0, 1, 100, -10};
  for (int16_t i = 0; i < 4; ++i) {
    layout.Add("N", 'N', static_cast<int16_t>(4 * i), 4, 0, 32, divisors[i]);
  }
  CBFRec record(&layout.fields, 16, nullptr);
  for (uint16_t i = 0; i < 4; ++i) {
    record.PutNumber(i, -7.5);
  }
  struct Expected {
    double number;
    int32_t rounded;
  };
  const Expected expected[] = {{-8.0, -8}, {-8.0, -8}, {-7.5, -8}, {-7.5, -8}};
  for (uint16_t i = 0; i < 4; ++i) {
    EXPECT_EQ(record.GetNumber(i), expected[i].number) << divisors[i];
    double number = 0;
    int16_t shortValue = 0;
    int32_t longValue = 0;
    CBFFieldTarget targets[3];
    targets[0].number = &number;
    targets[1].shortValue = &shortValue;
    targets[2].longValue = &longValue;
    const uint16_t numbers[] = {i, i, i, CBFRec::kEndOfFields};
    record.GetFields(targets, numbers);
    EXPECT_EQ(number, expected[i].number) << divisors[i];
    EXPECT_EQ(shortValue, expected[i].rounded) << divisors[i];
    EXPECT_EQ(longValue, expected[i].rounded) << divisors[i];
  }
}

TEST(CBFRecLayoutTest, NoAccessReachesOutsideTheRecord) {
  // The same fields over a record of 10 bytes: every field from byte 8 on lies partly or wholly outside it.
  Layout layout;
  layout.Add("BADBITS", 'S', 0, 2, 14, 4);
  CBFRec record(&layout.fields, 10, nullptr);
  record.PutNumber(0, 1.0);
  EXPECT_STREQ(Raised([&] { record.GetUnsignedLong(2); }).GetErrorMessage(),
               "Field 2 (ID) at byte 8 needs 4 bytes and lies outside the 10-byte record");
  Raised([&] { record.PutLong(5, 1); });
  Raised([&] { record.PutAlpha(4, "x"); });
  Raised([&] { record.GetShort(3); });
  Raised([&] { record.PutUnsignedShort(7, 1); });
  char buffer[8];
  Raised([&] { record.GetAlpha(4, buffer, sizeof buffer, true); });
  EXPECT_STREQ(Raised([&] { record.GetShort(8); }).GetErrorMessage(),
               "Field 8 (BADBITS) has StartingBit 14 and NumberOfBits 4, which are no bit string of a 16-bit word");
  int32_t value = 0;
  CBFFieldTarget target;
  target.longValue = &value;
  const uint16_t numbers[] = {2, CBFRec::kEndOfFields};
  EXPECT_STREQ(Raised([&] { record.GetFields(&target, numbers); }).GetErrorMessage(), "Unknown field type");
  const uint16_t count[] = {7, CBFRec::kEndOfFields};
  Raised([&] { record.GetFields(&target, count); });

  // A field added to the list after the record was made is taken into the record's layout.
  layout.Add("LATE", 'N', 4, 4, 0, 32, 10);
  record.PutNumber(9, 2.5);
  EXPECT_EQ(record.GetNumber(9), 2.5);
}

TEST(CBFRecLayoutTest, CopiesAndClones) {
  Layout layout;
  CBFRec record(&layout.fields, 24, nullptr);
  record.PutNumber(0, 12.34);
  record.PutAlpha(4, "ZZ");
  const std::unique_ptr<QmRecord> clone = record.Clone();
  record.Clear();
  EXPECT_EQ(Image(record), Bytes(24, 0));
  EXPECT_DOUBLE_EQ(clone->GetNumber(0), 12.34);
  char text[8];
  EXPECT_STREQ(clone->GetAlpha(4, text, sizeof text, false), "ZZ");
  EXPECT_EQ(dynamic_cast<CBFRec&>(*clone).GetRecordBufferLength(), 24);
}

}  // namespace
