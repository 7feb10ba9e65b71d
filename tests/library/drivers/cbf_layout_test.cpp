/*
 * Checks the two halves of CBF record layout: CBFPackFields, which gives fields and user bits
 * their places, and CBFCheckLayout, which refuses places that cannot be right. Fields are built in
 * memory, put in a QmFieldList and packed in place, so the results are read back from the same
 * objects. CBFCalculateRecordLength then gives the length that CBFCheckLayout is called with, so
 * packed layouts must also pass the check. Refusals are compared by their full message text.
 * Starting bits count from 1 inside a 16-bit word, while the offset of user bits counts from 0
 * over the whole record.
 */
#include "library/drivers/cbf_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "library/core/qm_exception.h"
#include "library/drivers/cbf_field.h"
#include "tests/support/qm_test_support.h"

namespace {

using qm_test::Raised;

// A field of the given type, name and length; bits already set when numberOfBits is not 0.
std::unique_ptr<CBFField> Field(const char* name, char type, int16_t length = 0, int16_t numberOfBits = 0,
                                int32_t divisor = 0) {
  // The caller releases the pointer into a QmFieldList. Byte offset and starting bit are not set
  // here: packing assigns them, or a test does so by hand.
  auto field = std::make_unique<CBFField>();
  field->SetName(name, nullptr, nullptr, -1);
  field->SetType(type);
  field->SetLength(length);
  field->SetNumberOfBits(numberOfBits);
  field->SetDivisor(divisor);
  return field;
}

// The list holds the base type, so the CBF members need a cast. A reference cast throws
// std::bad_cast on a field of another class instead of giving null.
CBFField& At(QmFieldList& fields, int32_t n) {
  return dynamic_cast<CBFField&>(*fields[n]);
}

// A list of one user bit field with its length set and its offset at 0, for packing to fill in.
CBFBitsList UserBits(uint32_t length) {
  CBFBitsList bits(1);
  bits[0].SetPosition(length, 0);
  return bits;
}

TEST(CBFLayoutTest, NumbersThenPackedBitStringsThenAlphaKeepingTheListOrder) {
  QmFieldList fields;
  fields.push_back(Field("A", 'A', 3).release());
  fields.push_back(Field("B", 'N').release());
  fields.push_back(Field("C", 'S', 2, 12).release());
  fields.push_back(Field("D", 'S', 2, 6).release());
  fields.push_back(Field("E", 'S', 2, 4).release());
  CBFBitsList userBits = UserBits(3);
  // B takes bytes 0 to 3. C puts its 12 bits in the word at byte 4, leaving 4. D needs 6 and opens
  // the word at byte 6, E goes back to fill bits 13 to 16 of the first word, and the user bits
  // follow D. A comes last, at byte 8.
  CBFPackFields(fields, &userBits);

  struct Expected {
    const char* name;
    char type;
    int16_t byteOffset;
    int16_t startingBit;
    int16_t length;
  };
  // In list order, not in order of place. A starting bit of 0 marks a field that is no bit string.
  const Expected expected[] = {
      {"A", 'A', 8, 0, 3}, {"B", 'N', 0, 0, 4}, {"C", 'S', 4, 1, 2}, {"D", 'S', 6, 1, 2}, {"E", 'S', 4, 13, 2}};
  for (int32_t i = 0; i < 5; ++i) {
    const CBFField& field = At(fields, i);
    EXPECT_EQ(field.GetName(), expected[i].name) << "the list keeps its order";
    EXPECT_EQ(field.GetFieldNumber(), i);
    EXPECT_EQ(field.GetType(), expected[i].type) << expected[i].name;
    EXPECT_EQ(field.GetByteOffset(), expected[i].byteOffset) << expected[i].name;
    EXPECT_EQ(field.GetStartingBit(), expected[i].startingBit) << expected[i].name;
    EXPECT_EQ(field.GetLength(), expected[i].length) << expected[i].name;
  }
  EXPECT_EQ(At(fields, 1).GetNumberOfBits(), 32);
  EXPECT_EQ(At(fields, 1).GetDivisor(), 1) << "a Divisor of 0 becomes 1";
  EXPECT_EQ(At(fields, 0).GetNumberOfBits(), 24);
  // The second word starts at byte 6, which is bit 48, and bit 7 of it lies 6 further on: 54.
  EXPECT_EQ(userBits[0].GetOffset(), 54u) << "second word, bits 7 to 9";
  EXPECT_EQ(userBits[0].GetLength(), 3u);
  // A ends the record: 8 + 3 bytes. The check that follows passes by not raising.
  EXPECT_EQ(CBFCalculateRecordLength(fields, &userBits), 11);
  CBFCheckLayout(fields, 11, userBits, nullptr);
}

TEST(CBFLayoutTest, WidthsOfFieldsNotYetLaidOut) {
  QmFieldList fields;
  fields.push_back(Field("NAME", 'A', 10).release());
  fields.push_back(Field("COUNT", 'I').release());
  fields.push_back(Field("SEX", 'U').release());
  fields.push_back(Field("TOTAL", 'W').release());
  fields.push_back(Field("AGE", 'S').release());
  fields.push_back(Field("RATE", '$', 0, 0, 1000).release());
  fields.push_back(Field("RAW", 'Y', 5, 40).release());
  // Lengths and bit counts left at 0 are worked out from the type while packing. Null stands for
  // no user bits.
  CBFPackFields(fields, nullptr);
  // Long, Unsigned Long and currency become Number fields of 4 bytes; the two 16-bit strings take a word each.
  for (int32_t n : {1, 3, 5}) {
    // The three numbers fill bytes 0 to 11, aligned to 4, and their order among themselves is left
    // open.
    EXPECT_EQ(At(fields, n).GetType(), 'N');
    EXPECT_EQ(At(fields, n).GetLength(), 4);
    EXPECT_EQ(At(fields, n).GetByteOffset() % 4, 0);
    EXPECT_LT(At(fields, n).GetByteOffset(), 12);
  }
  EXPECT_EQ(At(fields, 5).GetDivisor(), 1000) << "a Divisor that is set stays";
  EXPECT_EQ(At(fields, 2).GetByteOffset(), 12);
  EXPECT_EQ(At(fields, 4).GetByteOffset(), 14);
  EXPECT_EQ(At(fields, 2).GetNumberOfBits(), 16);
  // Alpha and binary follow the words without a gap: NAME takes bytes 16 to 25 and RAW bytes 26 to
  // 30, which makes 31.
  EXPECT_EQ(At(fields, 0).GetByteOffset(), 16);
  EXPECT_EQ(At(fields, 6).GetByteOffset(), 26);
  EXPECT_EQ(CBFCalculateRecordLength(fields, nullptr), 31);
  CBFCheckLayout(fields, 31, CBFBitsList(), nullptr);
}

TEST(CBFLayoutTest, LayoutsThatCannotBeMadeAreRefused) {
  struct Case {
    const char* message;
    std::function<void(QmFieldList&, CBFBitsList&)> fill;
  };
  // The limits are met from just the side that fails: no field at all, a field of the base class,
  // an unsupported type, 20 bits where a word has 16, and 2 x 20000 bytes against 32767.
  const Case cases[] = {
      {"Files must have at least one field", [](QmFieldList&, CBFBitsList&) {}},
      {"Field 1 is not a CBFField.",
       [](QmFieldList& fields, CBFBitsList&) {
         fields.push_back(Field("N", 'N').release());
         fields.push_back(new QmField());
       }},
      {"Field type 'D' is not supported by CBFFiles",
       [](QmFieldList& fields, CBFBitsList&) { fields.push_back(Field("WHEN", 'D', 8).release()); }},
      {"Field 0 (WIDE) has 20 bits; a bit-string field has 1 to 16 bits",
       [](QmFieldList& fields, CBFBitsList&) { fields.push_back(Field("WIDE", 'S', 2, 20).release()); }},
      {"The fields need 40000 bytes; a CBF record holds at most 32767",
       [](QmFieldList& fields, CBFBitsList&) {
         for (int i = 0; i < 2; ++i) {
           fields.push_back(Field("TEXT", 'A', 20000, 8).release());
         }
       }},
  };
  for (const Case& c : cases) {
    // New lists for each case, so no field of an earlier one is packed again.
    QmFieldList fields;
    CBFBitsList bits;
    c.fill(fields, bits);
    const QmException refused = Raised([&] { CBFPackFields(fields, &bits); });
    EXPECT_STREQ(refused.GetErrorMessage(), c.message);
    // The packing functions belong to no class, yet their errors carry this class name, which
    // callers see.
    EXPECT_STREQ(refused.GetClassName(), "CBFFile");
  }
}

TEST(CBFLayoutTest, ImpossibleDescriptorsAreRefused) {
  QmFieldList fields;
  // The valid starting point: AMOUNT in bytes 0 to 3, SEX in the word at 4, NAME in bytes 6 to 11,
  // together 12 bytes. It must pass first, so that each refusal below comes from the one change
  // made.
  fields.push_back(Field("AMOUNT", 'N', 4, 32, 100).release());
  fields.push_back(Field("SEX", 'S', 2, 4).release());
  fields.push_back(Field("NAME", 'A', 6, 48).release());
  At(fields, 1).SetByteOffset(4);
  At(fields, 1).SetStartingBit(1);
  At(fields, 2).SetByteOffset(6);
  CBFCheckLayout(fields, 12, CBFBitsList(), nullptr);

  struct Case {
    const char* message;
    std::function<void()> change;
    int32_t recordLength;
  };
  // A bit string fits when its last bit is at most 16. From bit 1, 17 bits end at 17; from bit 14,
  // 4 bits also end at 17. Starting bit 0 fails because counting begins at 1.
  const Case cases[] = {
      {"RecordLength 0 is not valid; a CBF record holds 1 to 32767 bytes", [] {}, 0},
      {"RecordLength 40000 is not valid; a CBF record holds 1 to 32767 bytes", [] {}, 40000},
      {"Field 2 (NAME) takes bytes 6 to 11, past the end of the 11-byte record", [] {}, 11},
      {"Field 0 (AMOUNT) takes bytes 10 to 13, past the end of the 12-byte record",
       [&] { At(fields, 0).SetByteOffset(10); }, 12},
      {"Field 1 (SEX) has StartingBit 1 and NumberOfBits 17; its bits must lie inside one 16-bit word",
       [&] { At(fields, 1).SetNumberOfBits(17); }, 12},
      {"Field 1 (SEX) has StartingBit 14 and NumberOfBits 4; its bits must lie inside one 16-bit word",
       [&] { At(fields, 1).SetStartingBit(14); }, 12},
      {"Field 1 (SEX) has StartingBit 0 and NumberOfBits 4; its bits must lie inside one 16-bit word",
       [&] { At(fields, 1).SetStartingBit(0); }, 12},
  };
  for (const Case& c : cases) {
    // The changes act on the shared fields and outlast their case, so the three values that cases
    // alter are set back before each one.
    At(fields, 0).SetByteOffset(0);
    At(fields, 1).SetStartingBit(1);
    At(fields, 1).SetNumberOfBits(4);
    c.change();
    const QmException refused = Raised([&] { CBFCheckLayout(fields, c.recordLength, CBFBitsList(), nullptr); });
    EXPECT_STREQ(refused.GetErrorMessage(), c.message);
  }

  // The last case leaves starting bit 0 behind, which would be refused before the user bits are
  // looked at.
  At(fields, 0).SetByteOffset(0);
  At(fields, 1).SetStartingBit(1);
  At(fields, 1).SetNumberOfBits(4);
  CBFBitsList bits(1);
  bits[0].SetPosition(2, 96);  // the seventh word: bytes 12 and 13
  // A 12-byte record has bits 0 to 95, so offset 96 is the first one outside. The same bits pass
  // once the record has 14 bytes.
  EXPECT_STREQ(Raised([&] { CBFCheckLayout(fields, 12, bits, nullptr); }).GetErrorMessage(),
               "User bit field 0 at bit offset 96 lies past the end of the 12-byte record");
  CBFCheckLayout(fields, 14, bits, nullptr);
}

}  // namespace
