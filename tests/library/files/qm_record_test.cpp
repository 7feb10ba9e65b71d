#include "library/files/qm_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "library/core/qm_string.h"
#include "library/files/qm_field_value.h"
#include "tests/library/files/memory_record.h"
#include "tests/support/qm_test_support.h"

namespace {

using qm_test::Raised;
using record_test::Layout;
using record_test::MemoryRecord;

// A record of one field of the given type, holding the value that put stores.
struct OneField {
  explicit OneField(char type, int16_t length = 8) { layout.Add("F", type, length); }
  Layout layout;
  MemoryRecord record{&layout.fields};
};

using Put = std::function<void(QmRecord&)>;
using Get = std::function<std::string(const QmRecord&)>;

std::string Text(double value) {
  return std::to_string(value);
}
std::string Text(int64_t value) {
  return std::to_string(value);
}

const Get kAsBoolean = [](const QmRecord& r) { return std::string(r.GetFieldAsBoolean(0) ? "true" : "false"); };
const Get kAsLong = [](const QmRecord& r) { return Text(int64_t{r.GetFieldAsLong(0)}); };
const Get kAsNumber = [](const QmRecord& r) { return Text(r.GetFieldAsNumber(0)); };
const Get kAsShort = [](const QmRecord& r) { return Text(int64_t{r.GetFieldAsShort(0)}); };
const Get kAsUnsignedLong = [](const QmRecord& r) { return Text(int64_t{r.GetFieldAsUnsignedLong(0)}); };
const Get kAsUnsignedShort = [](const QmRecord& r) { return Text(int64_t{r.GetFieldAsUnsignedShort(0)}); };

Put Number(double value) {
  return [value](QmRecord& r) { r.PutNumber(0, value); };
}
Put Alpha(const char* text) {
  return [text](QmRecord& r) { r.PutAlpha(0, text); };
}
Put Long(int32_t value) {
  return [value](QmRecord& r) { r.PutLong(0, value); };
}
Put Short(int16_t value) {
  return [value](QmRecord& r) { r.PutShort(0, value); };
}
Put UnsignedShort(uint16_t value) {
  return [value](QmRecord& r) { r.PutUnsignedShort(0, value); };
}
Put UnsignedLong(uint32_t value) {
  return [value](QmRecord& r) { r.PutUnsignedLong(0, value); };
}
const Put kBlank = [](QmRecord& r) { r.PutBlank(0); };

TEST(QmRecordTest, ConversionsFollowTheTableOfSourcesAndTargets) {
  struct Case {
    char type;
    Put put;
    Get get;
    std::string expected;  // the value, or the message of the refusal
  };
  const std::vector<Case> cases = {
      {'N', Number(2147483647.0), kAsLong, "2147483647"},
      {'N', Number(-12.9), kAsLong, "-12"},
      {'N', Number(2147483647.5), kAsLong, "Number field has value of 2.147484e+09; does not fit in a LONG"},
      {'N', Number(-2147483648.5), kAsLong, "Number field has value of -2.147484e+09; does not fit in a LONG"},
      {'$', Number(-2147483648.0), kAsLong, "-2147483648"},
      {'N', Number(0.25), kAsBoolean, "true"},
      {'N', Number(65534.9), kAsUnsignedShort, "65534"},
      {'N', Number(-0.5), kAsUnsignedShort,
       "Number field has value of -5.000000e-01; does not fit in an UNSIGNED SHORT"},
      {'N', Number(4294967295.0), kAsUnsignedLong, "4294967295"},
      {'N', Number(32768.0), kAsShort, "Number field has value of 3.276800e+04; does not fit in a SHORT"},
      {'A', Alpha("  YES "), kAsBoolean, "true"},
      {'A', Alpha("True"), kAsBoolean, "true"},
      {'A', Alpha("1"), kAsBoolean, "true"},
      {'A', Alpha("2"), kAsBoolean, "false"},
      {'A', Alpha(" 12abc"), kAsLong, "12"},
      {'A', Alpha("abc"), kAsLong, "0"},
      {'A', Alpha("-1.5e2x"), kAsNumber, Text(-150.0)},
      {'A', Alpha("1e999"), kAsShort, "Alpha field has value of \"1e999\"; does not fit in a SHORT"},
      {'A', Alpha("1e10"), kAsLong, "Alpha field has value of \"1e10\"; does not fit in a LONG"},
      {'A', Alpha("-1"), kAsUnsignedLong, "Alpha field has value of \"-1\"; does not fit in an UNSIGNED LONG"},
      {'A', Alpha("inf"), kAsNumber, Text(0.0)},
      {'I', Long(40000), kAsShort, "Long field has value of 40000; does not fit in a SHORT"},
      {'I', Long(-1), kAsUnsignedLong, "Long field has value of -1; does not fit in an UNSIGNED LONG"},
      {'I', Long(70000), kAsUnsignedShort, "Long field has value of 70000; does not fit in an UNSIGNED SHORT"},
      {'I', Long(-7), kAsNumber, Text(-7.0)},
      {'S', Short(-1), kAsUnsignedLong, "Short field has value of -1; does not fit in an UNSIGNED LONG"},
      {'S', Short(-1), kAsUnsignedShort, "Short field has value of -1; does not fit in an UNSIGNED SHORT"},
      {'S', Short(-300), kAsLong, "-300"},
      {'U', UnsignedShort(40000), kAsShort, "Unsigned Short field has value of 40000; too large for a SHORT"},
      {'U', UnsignedShort(40000), kAsUnsignedLong, "40000"},
      {'W', UnsignedLong(3000000000U), kAsLong, "Unsigned Long field has value of 3000000000; too large for a LONG"},
      {'W', UnsignedLong(40000), kAsShort, "Unsigned Long field has value of 40000; too large for a SHORT"},
      {'W', UnsignedLong(70000), kAsUnsignedShort,
       "Unsigned Long field has value of 70000; too large for an UNSIGNED SHORT"},
      {'W', UnsignedLong(4294967295U), kAsNumber, Text(4294967295.0)},
      {'L', [](QmRecord& r) { r.PutBoolean(0, true); }, kAsBoolean, "Cannot convert field of type 'L' to a BOOLEAN"},
      {'D', [](QmRecord& r) { r.PutDate(0, QmDate()); }, kAsLong, "Cannot convert field of type 'D' to a LONG"},
      {'B', Alpha(""), kAsUnsignedLong, "Cannot convert field of type 'B' to an UNSIGNED LONG"},
      {'T', [](QmRecord& r) { r.PutTime(0, QmTime()); }, kAsNumber, "Cannot convert field of type 'T' to a NUMBER"},
      {'Y', Alpha(""), kAsUnsignedShort, "Cannot convert field of type 'Y' to an UNSIGNED SHORT"},
      {'@', Alpha(""), kAsShort, "Cannot convert field of type '@' to a SHORT"},
      // A blank field gives its blank value without consulting its type.
      {'D', kBlank, kAsNumber, Text(-1e30)},
      {'I', kBlank, kAsLong, "-2147483648"},
      {'L', kBlank, kAsShort, "-32768"},
      {'Y', kBlank, kAsUnsignedLong, "0"},
      {'B', kBlank, kAsUnsignedShort, "0"},
      {'T', kBlank, kAsBoolean, "false"},
  };
  for (const Case& c : cases) {
    OneField one(c.type);
    c.put(one.record);
    std::string got;
    try {
      got = c.get(one.record);
    } catch (const QmException& error) {
      got = error.GetErrorMessage();
      EXPECT_STREQ(error.GetClassName(), "QmRecord");
    }
    EXPECT_EQ(got, c.expected) << "field type " << c.type;
  }
}

TEST(QmRecordTest, FieldValuesTravelByTypeAndRefuseBlanksAndMismatches) {
  Layout layout;
  layout.Add("NAME", 'A', 10).Add("AGE", 'I', 4).Add("SEEN", 'D', 8).Add("MEMO", 'B', 20).Add("RAW", 'Y', 3);
  MemoryRecord record(&layout.fields);

  QmFieldValue name('A');
  name.Alpha() = "Ada";
  record.PutFieldValue(0, name);
  QmFieldValue copy('A');
  record.RetrieveFieldValue(0, copy);
  EXPECT_STREQ(copy.Alpha(), "Ada");

  QmFieldValue age('I');
  age.Long() = 36;
  record.PutFieldValue(1, age);
  QmFieldValue date('D');
  date.Date().GetTimestamp().SetDigits(0, "18151210", 8);
  record.PutFieldValue(2, date);
  QmFieldValue seen('D');
  record.RetrieveFieldValue(2, seen);
  EXPECT_STREQ(seen.Date().GetTimestamp().GetText(), "18151210000000000");

  QmFieldValue raw('Y');
  raw.Binary().Resize(2);
  EXPECT_STREQ(Raised([&] { record.PutFieldValue(4, raw); }).GetErrorMessage(),
               "A binary value of 2 bytes cannot fill a field of 3 bytes.");
  raw.Binary().ResizeChunk(3, false, 'z');
  record.PutFieldValue(4, raw);

  const QmException mismatch = Raised([&] { record.RetrieveFieldValue(0, age); });
  EXPECT_STREQ(mismatch.GetErrorMessage(),
               "Cannot retrieve a field value of type QM_LONG_FLD from a field of type QM_ALPHA_FLD.");
  EXPECT_STREQ(mismatch.GetClassName(), "QmRecordVariable");
  EXPECT_STREQ(Raised([&] { record.PutFieldValue(1, name); }).GetErrorMessage(),
               "Cannot put a field value of type QM_ALPHA_FLD into a field of type QM_LONG_FLD.");
  record.PutBlank(1);
  EXPECT_STREQ(Raised([&] { record.RetrieveFieldValue(1, age); }).GetErrorMessage(),
               "Cannot retrieve a field value from a blank field (uwFieldIndex=1).");
  EXPECT_STREQ(Raised([&] { record.RetrieveFieldValue(5, age); }).GetErrorMessage(),
               "The field index (value=5) is not in range [0, 4].");

  QmFieldValue memo('B');
  memo.Blob().SetBlob("note", 4);
  record.PutFieldValue(3, memo);
  QmFieldValue memoCopy('B');
  record.RetrieveFieldValue(3, memoCopy);
  EXPECT_EQ(std::string(memoCopy.Blob().GetData(), 4), "note");

  // The base record interface has no blob values.
  struct PlainRecord : MemoryRecord {
    using MemoryRecord::MemoryRecord;
    void RetrieveFieldValue(uint16_t index, QmFieldValue& value) const override {
      QmRecord::RetrieveFieldValue(index, value);
    }
  };
  PlainRecord plain(&layout.fields);
  plain.PutAlpha(3, "x");
  const QmException noBlobs = Raised([&] { plain.RetrieveFieldValue(3, memoCopy); });
  EXPECT_STREQ(noBlobs.GetErrorMessage(),
               "RetrieveFieldValue not defined in this class for QmFieldValues of type QM_BLOB_FLD.");
  EXPECT_STREQ(noBlobs.GetCallpath(), "RetrieveFieldValue() of QmRecord");
}

TEST(QmRecordTest, TheDumpListsEveryFieldByType) {
  Layout layout;
  layout.Add("N", 'I', 4).Add("X", 'A', 5);
  MemoryRecord record(&layout.fields);
  record.PutLong(0, 12);
  record.PutAlpha(1, "x");
  QmString text("record ");
  text << record;
  EXPECT_STREQ(text, "record ( 12, \"x\" )");

  Layout all;
  all.Add("A", 'N', 8).Add("B", 'S', 2).Add("C", 'U', 2).Add("D", 'W', 4).Add("E", 'L', 1).Add("F", 'D', 8);
  all.Add("G", 'T', 9).Add("H", '@', 17).Add("I", 'B', 20).Add("J", 'Y', 2).Add("K", 'A', 3);
  MemoryRecord every(&all.fields);
  every.PutNumber(0, 1.5);
  every.PutShort(1, -3);
  every.PutBoolean(4, true);
  QmTimestamp stamp;
  stamp.SetDigits(0, "20240229133005000", 17);
  every.PutDate(5, QmDate(stamp));
  every.PutTime(6, QmTime(stamp));
  every.PutTimestamp(7, stamp);
  QmString dump;
  dump << every;
  EXPECT_STREQ(
      dump, "( 1.500000, -3, 0, 0, true, Feb 29, 2024, 1:30:05 pm, Feb 29, 2024 1:30:05 pm, {BLOB}, {BINARY}, \"\" )");

  Layout none;
  MemoryRecord empty(&none.fields);
  QmString nothing;
  nothing << empty;
  EXPECT_STREQ(nothing, "( )");
}

}  // namespace
