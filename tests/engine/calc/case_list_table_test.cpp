// The case-listing table, its file, its sort and its header reader.
#include "engine/calc/case_list_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/calc/case_list_header.h"
#include "engine/calc/case_list_sort.h"
#include "library/drivers/cbf_field.h"
#include "library/drivers/cbf_file.h"
#include "library/drivers/cbf_rec.h"
#include "library/formats/qm_number_filter.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"
#include "tests/engine/calc/coded_sex_field.h"
#include "tests/engine/support/calc_fixture.h"
#include "tests/support/qm_test_support.h"

namespace {

using qm_test::RaisedMessage;

// Writes small tables through TCaseListTable, opens them again and compares fields, records and
// bytes with what was put in. A table made with a session is read by ReadCaseListMatrixHeader, one
// made without by OpenHeaderlessTable. Fields and sort keys are added before CreateTableFile;
// records go between OpenForWriting and CloseForWriting, with WriteRecord ending each one; Sort
// and ReWriteTableInfo follow. The last tests drive the sort's criterion and input directly. This
// helper makes the session variables, whose maximum and number of formats decide the field they
// become.
TSessionVar Variable(const char* name, int32_t maxValue, int32_t formats, int32_t origin = TSessionVar::kBase) {
  TSessionVar variable(name, TSessionVar::kColumn, maxValue, TSessionVar::kNotSpecial);
  variable.SetName(name);
  variable.SetOrigin(origin);
  for (int32_t i = 0; i < formats; ++i) {
    variable.AddFormat(std::to_string(i).c_str(), std::to_string(i).c_str(), nullptr);
  }
  return variable;
}

class CaseListTableTest : public calc_test::CalcFixture {
 protected:
  std::string Name(const char* name) const { return dir_.Path(name); }
};

// Each variable differs in what decides its storage: the maximum, the number of formats, the
// origin or the flags passed to AddField. The table is closed and destroyed before the file is
// opened, so the expectations concern what reached the disk.
TEST_F(CaseListTableTest, SessionVariablesBecomeFieldsOfTheBitsTheyNeed) {
  const std::string path = Name("fields.vlm");
  {
    TCaseListTable table(path.c_str());
    table.AddField(Variable("Age", 40, 3), false, false, false);
    table.AddField(Variable("Exact", 40, 3), false, true, false);
    table.AddField(Variable("Groups", 40, 3), true, true, true);
    table.AddField(Variable("Merged", 0, 2, TSessionVar::kMerged), false, false, false);
    table.AddField(Variable("Wide", 70000, 0), false, false, false);
    table.AddField("Rate", 2, 100, false);
    ASSERT_TRUE(table.CreateTableFile("Title", 10, false, &session_));
    table.Close();
  }
  TSession session;
  CBFFile file;
  ASSERT_EQ(ReadCaseListMatrixHeader(path.c_str(), session, file), kCaseListOpened);
  struct Expected {
    char type;
    int16_t bits;
    int16_t length;
    const char* userDefined;
  };
  // With its second flag set, Exact takes the 6 bits that 40 needs (32 <= 40 < 64), while Age gets
  // 16. Groups takes 2 bits, enough for its three formats. Wide exceeds the 65535 of 16 bits, so
  // it becomes a 32-bit number, 5 characters long for 70000. The last column is the stored column
  // position: Groups is hidden with -1, yet the fields after it still count from 3, their own
  // field number.
  const Expected expected[] = {{'S', 16, 2, "0"}, {'S', 6, 2, "1"},  {'S', 2, 2, "-1"},
                               {'N', 32, 8, "3"}, {'N', 32, 5, "4"}, {'N', 32, 4, "5"}};
  ASSERT_EQ(file.GetNumFields(), 6);
  for (int32_t i = 0; i < 6; ++i) {
    const auto& field = dynamic_cast<const CBFField&>(file.FieldGetInfo(i));
    EXPECT_EQ(field.GetType(), expected[i].type) << i;
    EXPECT_EQ(field.GetNumberOfBits(), expected[i].bits) << i;
    EXPECT_EQ(field.GetLength(), expected[i].length) << i;
    EXPECT_STREQ(field.GetUserDefined().GetCString(), expected[i].userDefined) << i;
  }
  EXPECT_EQ(file.FieldGetInfo(4).GetFlags(true), TCaseListTable::kFilteredNumberFlags);
  EXPECT_EQ(file.FieldGetInfo(5).GetFlags(true), TCaseListTable::kFilteredNumberFlags);
  EXPECT_EQ(dynamic_cast<const CBFField&>(file.FieldGetInfo(5)).GetDivisor(), 100);
}

// An MP-SIR listing widens the copy of a database field that holds a person's value (the index record's sex) to 32
// bits and shows it as a whole number with thousands separators, its code; the field's plain copy keeps its display.
TEST_F(CaseListTableTest, AFieldWidenedForAPersonShowsItsCodeAsAWholeNumber) {
  const std::string path = Name("widened.vlm");
  const CBFField sex = CodedSexField();
  // FldVal_Struct keeps the address of this variable, so it is declared outside the block and
  // outlives the table.
  int32_t value = 0;
  {
    TCaseListTable table(path.c_str());
    // The two copies differ in the width argument: 32 forces a 32-bit number, while 0 leaves the
    // field as the database has it.
    table.AddField(sex, FldVal_Struct{'\0', 'I', &value}, "Index Record.Sex", 0, false, 32, false);
    table.AddField(sex, FldVal_Struct{'\0', 'I', &value}, "Sex", 0, false, 0, false);
    ASSERT_TRUE(table.CreateTableFile("", 1, false, &session_));
    table.Close();
  }
  TSession session;
  CBFFile file;
  ASSERT_EQ(ReadCaseListMatrixHeader(path.c_str(), session, file), kCaseListOpened);
  const auto& widened = dynamic_cast<const CBFField&>(file.FieldGetInfo(0));
  EXPECT_EQ(widened.GetType(), 'N');
  EXPECT_EQ(widened.GetNumberOfBits(), 32);
  EXPECT_EQ(widened.GetLength(), 4);
  EXPECT_EQ(widened.GetFlags(true), TCaseListTable::kFilteredNumberFlags);
  const auto* filter = dynamic_cast<const QmNumberFilter*>(widened.GetFilter());
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->GetDecimalPlaces(), 0);
  EXPECT_EQ(filter->GetRoundingPlace(), 1);
  EXPECT_TRUE(filter->GetThousandSeparator());
  EXPECT_EQ(file.FieldGetInfo(1).GetFilter(), nullptr);
  EXPECT_EQ(file.FieldGetInfo(1).GetFlags(true), 0u);
}

// One good record is written first, then values that do not fit are put and must raise. No
// WriteRecord follows them, so the file has to end with exactly one record.
TEST_F(CaseListTableTest, ValuesOutsideAThirtyTwoBitFieldAreRefused) {
  const std::string path = Name("values.vlm");
  TCaseListTable table(path.c_str());
  table.AddField("Scaled", 2, 100, true);
  table.AddField("Whole", 0, 0, true);
  table.AddField(Variable("Small", 7, 0), false, true, false);
  ASSERT_TRUE(table.CreateTableFile("", 3, false, &session_));
  table.OpenForWriting();
  // The missing code must pass the range check of a scaled field too: 2140000000 stays below the
  // 2147483647 that 31 bits of magnitude can hold.
  table.PutField(int16_t{0}, TCaseListTable::kMissingCode, false);
  table.PutField("Whole", -5, false);
  table.PutField(int16_t{2}, 7, false);
  table.WriteRecord(false, false);
  // The limit applies to the stored value: 30000000 times the divisor 100 is 3000000000, more than
  // 2147483647.
  EXPECT_EQ(RaisedMessage([&] { table.PutField(int16_t{0}, 30000000, false); }),
            "Value out of range for CBF floating point field.");
  EXPECT_EQ(RaisedMessage([&] { table.PutField(int16_t{1}, 3e9, false); }), "Value out of range for CBF long integer.");
  // A maximum of 7 gave this field 3 bits, so 7 is the largest value it takes and 8 would need a
  // fourth.
  EXPECT_EQ(RaisedMessage([&] { table.PutField(int16_t{2}, 8, false); }), "Number out of range");
  // The last argument asks for the value to be stored raw, as 8 bytes, which a 32-bit field has no
  // room for, however small the number.
  EXPECT_EQ(RaisedMessage([&] { table.PutField(int16_t{1}, 1, true); }),
            "Field 1 cannot hold the 8 bytes of a raw value");
  table.CloseForWriting();
  table.Close();
  TSession session;
  CBFFile file;
  ASSERT_EQ(ReadCaseListMatrixHeader(path.c_str(), session, file), kCaseListOpened);
  ASSERT_EQ(file.GetNumRecords(), 1);
  file.GotoRecord(1);
  // The missing code becomes 2140000000 / 100 and is stored times 100 again.
  EXPECT_EQ(file.GetCurrentRecord()->GetNumber(0), 21400000);
  // GetNumber divides by the field's divisor and GetLong returns the stored word, so the two lines
  // check the same 32 bits from both sides.
  EXPECT_EQ(static_cast<uint32_t>(file.GetCurrentRecord()->GetLong(0)), 2140000000u);
  EXPECT_EQ(file.GetCurrentRecord()->GetLong(1), -5);
  EXPECT_EQ(file.GetCurrentRecord()->GetShort(2), 7);
}

// Running a listing again into the file of an earlier run (or exporting rates over an older table) makes a new
// table: nothing of the longer old file may remain behind the new records.
TEST_F(CaseListTableTest, ATableWrittenOverALongerOneHoldsOnlyItsOwnRecords) {
  const std::string path = Name("again.vlm");
  // Writes one complete table to the same path at each call. The table is closed before the lambda
  // returns, so the second call meets a finished file of six records.
  const auto write = [&](const std::vector<int32_t>& values) {
    TCaseListTable table(path.c_str());
    table.AddField("Value", 0, 0, true);
    ASSERT_TRUE(table.CreateTableFile("", static_cast<uint32_t>(values.size()), false, &session_));
    table.OpenForWriting();
    for (const int32_t value : values) {
      table.PutField(int16_t{0}, value, false);
      table.WriteRecord(false, false);
    }
    table.CloseForWriting();
    table.Close();
  };
  write({1, 2, 3, 4, 5, 6});
  write({7, 8});
  TSession session;
  CBFFile file;
  ASSERT_EQ(ReadCaseListMatrixHeader(path.c_str(), session, file), kCaseListOpened);
  ASSERT_EQ(file.GetNumRecords(), 2);
  // Record numbers start at 1, so 6 + record gives 7 and 8, the values of the second run.
  for (int32_t record = 1; record <= 2; ++record) {
    file.GotoRecord(record);
    EXPECT_EQ(file.GetCurrentRecord()->GetLong(0), 6 + record);
  }
}

// AddSortField answers false instead of raising, and a refused name adds no key. Names are matched
// with their case, so "a" does not find "A". Once B and A are stored the maximum of 2 is reached
// and a further call is refused. No table file is needed for any of this.
TEST_F(CaseListTableTest, SortKeysNameFieldsUpToTheirMaximum) {
  TCaseListTable table(Name("keys.vlm").c_str());
  table.AddField("A", 0, 0, true);
  table.AddField("B", 0, 0, true);
  EXPECT_FALSE(table.AddSortField("C", 2));
  EXPECT_EQ(table.GetNumSortKeys(), 0);
  EXPECT_FALSE(table.AddSortField("a", 2));
  EXPECT_TRUE(table.AddSortField("B", 2));
  EXPECT_TRUE(table.AddSortField("A", 2));
  EXPECT_FALSE(table.AddSortField("A", 2));
  EXPECT_TRUE(table.HasField("A"));
  EXPECT_FALSE(table.HasField("a"));
}

TEST_F(CaseListTableTest, TheAlternationBitFlipsAtEachNewGroup) {
  const std::string path = Name("bits.vlm");
  TCaseListTable table(path.c_str());
  table.AddField("A", 0, 0, true);
  ASSERT_TRUE(table.CreateTableFile("", 5, true, &session_));
  table.OpenForWriting();
  // The first argument of WriteRecord marks a new group and flips the bit, which starts at 0: true
  // gives 1, false keeps 1, true gives 0, true gives 1. The last record passes the second argument
  // instead and gets 0.
  for (const bool flag : {true, false, true, true}) {
    table.WriteRecord(flag, false);
  }
  table.WriteRecord(false, true);
  table.CloseForWriting();
  table.Close();
  TSession session;
  CBFFile file;
  ASSERT_EQ(ReadCaseListMatrixHeader(path.c_str(), session, file), kCaseListOpened);
  EXPECT_EQ(calc_test::AlternationBits(file), (std::vector<uint32_t>{1, 1, 0, 1, 0}));
}

// The reader has two ways of answering. A file that is missing, is no listing table or has another
// version gives a result code; a table file that breaks off inside its session raises.
TEST_F(CaseListTableTest, TheHeaderReaderTellsFilesThatAreNoTables) {
  session_.AddTitleLine("Listed");
  const std::string withSession = Name("with.vlm");
  const std::string without = Name("without.vlm");
  for (const std::string& path : {withSession, without}) {
    TCaseListTable table(path.c_str());
    table.AddField("A", 0, 0, true);
    // A table made without a session is a complete table file, but this reader does not count it
    // as a case listing.
    ASSERT_TRUE(table.CreateTableFile("Title", 1, false, path == withSession ? &session_ : nullptr));
    table.Close();
  }
  io_test::WriteAll(Name("short.vlm"), "Vlm");
  std::string otherVersion = io_test::ReadAll(withSession);
  // The version follows the four bytes of the signature, so byte 4 is its low byte. The rest of
  // the file stays intact, which leaves the version as the reason for the answer.
  otherVersion[4] = 99;
  io_test::WriteAll(Name("other.vlm"), otherVersion);
  struct Case {
    std::string path;
    int32_t result;
  };
  const Case cases[] = {{withSession, kCaseListOpened},
                        {Name("missing.vlm"), kCaseListNoFile},
                        {without, kCaseListNotATable},
                        {Name("short.vlm"), kCaseListNotATable},
                        {Name("other.vlm"), kCaseListWrongVersion}};
  for (const Case& c : cases) {
    TSession session;
    CBFFile file;
    EXPECT_EQ(ReadCaseListMatrixHeader(c.path.c_str(), session, file), c.result) << c.path;
    // The session and the file are looked at for the opened table alone, since the other results
    // leave nothing to read from them.
    if (c.result == kCaseListOpened) {
      EXPECT_STREQ(session.GetTitleLine(0), "Listed");
      EXPECT_STREQ(file.GetInformation().GetCString(), "Title");
    }
  }
  std::string damaged = io_test::ReadAll(withSession);
  // The session record starts at byte 6, so a file of 20 bytes passes the signature and the
  // version and then ends 14 bytes into the session.
  damaged.resize(20);
  io_test::WriteAll(Name("damaged.vlm"), damaged);
  TSession session;
  CBFFile file;
  EXPECT_ANY_THROW(ReadCaseListMatrixHeader(Name("damaged.vlm").c_str(), session, file));
}

// The information consists of parts divided by "<|". ReWriteTableInfo writes over them in place,
// so each new text has to fill exactly the room of the old one; a longer or shorter descriptor
// would shift the records behind it.
TEST_F(CaseListTableTest, RewritingTheInformationKeepsTheDescriptorsLength) {
  const std::string path = Name("info.vlm");
  TCaseListTable table(path.c_str());
  table.AddField("A", 0, 0, true);
  // The room for later texts is reserved here: " People" before the semicolon has 7 characters,
  // the same as "Persons", and the last part has 11, a space and ten dashes.
  ASSERT_TRUE(table.CreateTableFile("Title<| People; more<| ----------", 1, false, nullptr));
  table.OpenForWriting();
  table.PutField(int16_t{0}, 42, false);
  table.WriteRecord(false, false);
  table.CloseForWriting();
  const auto length = std::filesystem::file_size(path);
  table.ReWriteTableInfo("reserved part that is far too long", "Persons");
  EXPECT_EQ(std::filesystem::file_size(path), length);
  CBFFile file;
  calc_test::OpenHeaderlessTable(path, file);
  // The long text is cut to the 11 characters of its part, "reserved pa", and "; more" keeps its
  // place behind the replaced word.
  EXPECT_STREQ(file.GetInformation().GetCString(), "Title<|Persons; more<|reserved pa");
  // Reading the record back shows that the data still begins where the descriptor says it does.
  file.GotoRecord(1);
  EXPECT_EQ(file.GetCurrentRecord()->GetLong(0), 42);
  file.Close();
  // Without a second text the middle part is left as it was. The single character is filled up
  // with dashes to 11, so nothing of the longer text written before shows behind it.
  table.ReWriteTableInfo("x");
  calc_test::OpenHeaderlessTable(path, file);
  EXPECT_STREQ(file.GetInformation().GetCString(), "Title<|Persons; more<|x----------");
  file.Close();
  table.Close();

  const std::string withSession = Name("session.vlm");
  TCaseListTable sessionTable(withSession.c_str());
  sessionTable.AddField("A", 0, 0, true);
  ASSERT_TRUE(sessionTable.CreateTableFile("Title<| n<| ---", 1, false, &session_));
  const std::string before = io_test::ReadAll(withSession);
  // RaisedMessage gives "(nothing raised)" when the call returns normally, so this accepts any
  // exception. A table with a session refuses the rewrite, and the comparison after it shows that
  // the refusal came before any byte was changed.
  EXPECT_NE(RaisedMessage([&] { sessionTable.ReWriteTableInfo("abc"); }), "(nothing raised)");
  EXPECT_EQ(io_test::ReadAll(withSession), before);
}

TEST_F(CaseListTableTest, CloseRemovesTheSideFilesButNeverTheTable) {
  // One name has no extension and the other has one, as both kinds must keep the table apart from
  // the files that writing and sorting leave beside it.
  for (const char* name : {"plain", "listing.cbf"}) {
    const std::string path = Name(name);
    {
      // There is no call of Close here: the destructor at the end of the block has to do the
      // clean-up, after a sort as well.
      TCaseListTable table(path.c_str());
      table.AddField("A", 0, 0, true);
      ASSERT_TRUE(table.AddSortField("A", 1));
      ASSERT_TRUE(table.CreateTableFile("", 2, false, nullptr));
      table.OpenForWriting();
      table.WriteRecord(false, false);
      table.CloseForWriting();
      table.Sort(nullptr, false);
    }
    EXPECT_EQ(dir_.Names(), std::vector<std::string>{name}) << name;
    // The directory is compared as a whole, so the first table must be gone before the second name
    // is tried.
    std::filesystem::remove(path);
  }
  // A table name ending in .QDS is refused. The three calls share one lambda, so the test does not
  // fix which of them raises.
  EXPECT_NE(RaisedMessage([&] {
              TCaseListTable table(Name("x.QDS").c_str());
              table.AddField("A", 0, 0, true);
              table.CreateTableFile("", 1, false, nullptr);
            }),
            "(nothing raised)");
}

// A record of one 32-bit field takes at least 4 bytes, so 4000000000 records need 16000000000
// bytes. That is more than 32 bits can count, and a wrapped product could look like a smaller
// file. The answer is false, not an exception.
TEST_F(CaseListTableTest, TooManyRecordsForTheLimitAreRefusedInSixtyFourBits) {
  TCaseListTable table(Name("big.vlm").c_str());
  table.AddField("A", 0, 0, true);
  EXPECT_FALSE(table.CreateTableFile("", 4000000000u, false, nullptr));
  TCaseListTable small(Name("small.vlm").c_str());
  small.AddField("A", 0, 0, true);
  EXPECT_TRUE(small.CreateTableFile("", 100, false, nullptr));
}

// The sorted order is the order of the keys as the criterion reads them: a 32-bit key as its stored word unsigned
// (a negative sign-magnitude value after every other, in order of magnitude), a bit string unsigned. A table
// without records (a selection that left nobody) and one of a single record sort as well.
TEST_F(CaseListTableTest, TheSortedRecordsAgreeWithTheirDecodedKeys) {
  for (const int32_t records : {5000, 1, 0}) {
    SCOPED_TRACE(records);
    const std::string path = Name(("sorted" + std::to_string(records)).c_str());
    TCaseListTable table(path.c_str());
    table.AddField(Variable("Group", 7, 0), false, true, false);
    // With a divisor the value is stored as sign and magnitude.
    table.AddField("Value", 1, 10, true);
    table.AddField("Payload", 0, 0, true);
    ASSERT_TRUE(table.AddSortField("Group", 2));
    ASSERT_TRUE(table.AddSortField("Value", 2));
    ASSERT_TRUE(table.CreateTableFile("", records, false, nullptr));
    table.OpenForWriting();
    // The fixed seed gives the same records on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int32_t i = 0; i < records; ++i) {
      const auto group = static_cast<int32_t>(random() % 8);
      // The values run from -1000 to 1000, so both signs occur; the groups run from 0 to 7, which
      // fills the 3 bits of that field.
      const int32_t value = static_cast<int32_t>(random() % 2001) - 1000;
      table.PutField(int16_t{0}, group, false);
      table.PutField(int16_t{1}, value, false);
      // The payload is the number of the record as written and is no sort key. It is used below to
      // see whether each record came through the sort.
      table.PutField(int16_t{2}, i, false);
      table.WriteRecord(false, false);
    }
    table.CloseForWriting();
    table.Sort(nullptr, false);
    CBFFile file;
    calc_test::OpenHeaderlessTable(path, file);
    ASSERT_EQ(file.GetNumRecords(), records);
    // Rebuilds the stored word from the decoded value: 5 becomes 50, -5 becomes 0x80000032.
    // Compared unsigned, -1 therefore comes before -2, and both come after 1000. A plain
    // comparison of the values would reject a correct sort.
    const auto keyOf = [](int32_t value) {
      return value < 0 ? 0x80000000u | static_cast<uint32_t>(-value * 10) : static_cast<uint32_t>(value * 10);
    };
    std::vector<std::tuple<uint32_t, uint32_t>> keys;
    std::vector<int32_t> payloads;
    // GotoFirstRecord gives 0 for a table without records, so the loop is skipped and both lists
    // stay empty.
    for (int32_t r = file.GotoFirstRecord(); r != 0; r = file.NextRecord()) {
      QmFileRecord& record = *file.GetCurrentRecord();
      keys.emplace_back(record.GetShort(0), keyOf(static_cast<int32_t>(record.GetNumber(1))));
      payloads.push_back(record.GetLong(2));
    }
    // Group is compared first and Value second, the order in which the keys were added. Equal
    // neighbours pass, so nothing is demanded about the order of records whose keys are the same.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // Once sorted, the payloads must be exactly 0 to records - 1. Sorted keys alone would not show
    // a record that was lost, doubled or replaced by another.
    std::sort(payloads.begin(), payloads.end());
    ASSERT_EQ(payloads.size(), static_cast<size_t>(records));
    for (int32_t i = 0; i < records; ++i) {
      ASSERT_EQ(payloads[static_cast<size_t>(i)], i);
    }
    file.Close();
  }
}

class SortCriterionTest : public calc_test::CalcFixture {};

TEST_F(SortCriterionTest, KeysAreMaskedWordsComparedAsBigEndianNumbers) {
  // A bit string of 16 bits at byte offset 6 from bit 1: word 1, its last two bytes in memory order.
  const uint32_t mask = TCaseQmSortCriterion::MakeMask(6, 1, 16);
  const uint8_t bytes[4] = {1, 2, 3, 4};
  // The bytes are copied into a word and back, so the mask is checked by the bytes it keeps in
  // memory, whatever the byte order of the machine.
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  word &= mask;
  uint8_t masked[4];
  std::memcpy(masked, &word, 4);
  EXPECT_EQ(std::vector<uint8_t>(masked, masked + 4), (std::vector<uint8_t>{0, 0, 3, 4}));

  const std::string path = Table("keys", {{"N", 'N', 4, 0, 1}, {"U", 'U'}, {"A", 'A', 4}}, {{"1", "2", "x"}});
  CBFFile file(path.c_str(), QM_IO_READ);
  const int16_t both[] = {0, 1};
  auto criterion = std::make_unique<TCaseQmSortCriterion>(file, both);
  // The criterion addresses its keys by 4-byte words, so a field's word is its byte offset divided
  // by 4.
  EXPECT_EQ(criterion->GetWordIndex(1), dynamic_cast<const CBFField&>(file.FieldGetInfo(1)).GetByteOffset() / 4);
  const std::unique_ptr<QmSortCriterion> clone = criterion->Clone();
  // The original is destroyed before the clone is used, so a clone that still leaned on it would
  // be caught here.
  criterion.reset();
  // The first four bytes are the N key and the next two the U key. The last two belong to neither,
  // and there alone a and b differ. In c the top bit is the sign, so its first word is 0x80000001,
  // larger than 5 when read unsigned.
  const uint8_t a[8] = {0, 0, 0, 5, 0, 1, 9, 9};
  const uint8_t b[8] = {0, 0, 0, 5, 0, 1, 7, 7};
  const uint8_t c[8] = {0x80, 0, 0, 1, 0, 0, 0, 0};
  // Records that differ only outside their keys are equal; a negative number sorts after a positive one.
  EXPECT_TRUE(clone->IsEqual(a, b));
  EXPECT_TRUE(clone->IsLess(a, c));
  EXPECT_TRUE(clone->IsGreater(c, a));
  // A text field cannot be compared as a masked word, so the constructor refuses it by its type
  // before any record is compared.
  const int16_t text[] = {2};
  EXPECT_EQ(RaisedMessage([&] { TCaseQmSortCriterion(file, text); }), "TCaseCNumeric does not support field type 'A'");
}

// Reads the input to its end and then once more from the start. Rewind has to clear the end state
// as well as return to the first record, or IsAtEnd would still be true.
TEST_F(SortCriterionTest, ARewoundInputIsReadFromItsFirstRecordAgain) {
  const std::string path = Table("input", {{"N", 'N', 4, 0, 1}}, {{"1"}, {"2"}, {"3"}});
  CBFFile file(path.c_str(), QM_IO_READ);
  TCaseQmSortInput input(file);
  EXPECT_EQ(input.GetRecordLength(), 4);
  std::vector<uint8_t> buffer(4);
  int32_t read = 0;
  // IsAtEnd is asked before each read, so an input without records would never reach
  // GetNextRecord.
  while (!input.IsAtEnd()) {
    input.GetNextRecord(buffer.data());
    ++read;
  }
  EXPECT_EQ(read, 3);
  input.Rewind();
  ASSERT_FALSE(input.IsAtEnd());
  input.GetNextRecord(buffer.data());
  // The input hands out the record's bytes as stored, with the number 1 in big-endian order, the
  // form that the criterion compares.
  EXPECT_EQ(buffer, (std::vector<uint8_t>{0, 0, 0, 1}));
}

}  // namespace
