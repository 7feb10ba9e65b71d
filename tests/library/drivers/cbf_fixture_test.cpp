// The CBF encodings checked against tests/fixtures/cbf/values.cbf, a data file written byte by byte by
// make_values.py from the format's tables, independently of the library; values.expected lists what each field
// holds. The driver must read every value back and, writing the same values, produce the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "library/drivers/cbf_file.h"
#include "library/drivers/cbf_rec.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"
#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using io_test::ReadAll;
using io_test::TempDir;
using qm_test::Raised;

// One tab-separated line of values.expected. Records count from 1, as GotoRecord takes them, and
// the value stays text: decimal for numbers and user bits, plain for alpha, lower-case hex for
// every other type.
struct Expected {
  int32_t record;
  std::string field;  // a field name, or U<n> for user bit field n
  std::string value;

  // Exactly two characters count as user bits, so U0 to U9 are the whole range; U10 would be
  // looked up as a field name.
  bool IsUserBits() const { return field.size() == 2 && field[0] == 'U' && field[1] >= '0' && field[1] <= '9'; }
  size_t UserBitsNumber() const { return static_cast<size_t>(field[1] - '0'); }
};

// Each line must hold a record number, a tab, the name, a tab and the value, since std::stoi
// throws on a line without a leading number. A file that cannot be opened gives an empty list,
// which the count in SetUp then reports.
std::vector<Expected> ReadExpected() {
  std::ifstream in(std::string(ORBALUX_FIXTURES) + "/cbf/values.expected");
  std::vector<Expected> lines;
  std::string line;
  while (std::getline(in, line)) {
    const size_t first = line.find('\t');
    const size_t second = line.find('\t', first + 1);
    lines.push_back(
        {std::stoi(line.substr(0, first)), line.substr(first + 1, second - first - 1), line.substr(second + 1)});
  }
  return lines;
}

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  // Testing i + 1 against the size keeps an empty string from underflowing and drops an odd last
  // digit: "0aff" gives 10 and 255, "0af" just 10.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// The high half of the byte comes first, so 31 becomes "1f". The digits are lower case because the
// result is compared as text with values.expected.
std::string ToHex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

class CBFFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests rename the descriptor and write new files beside it, so they work on copies and
    // leave the fixtures alone.
    for (const char* extension : {".cbf", ".qds"}) {
      std::filesystem::copy_file(std::string(ORBALUX_FIXTURES) + "/cbf/values" + extension,
                                 dir.Path(std::string("values") + extension));
    }
    expected = ReadExpected();
    // Four records of 14 lines each. A fatal failure here keeps the test body from running, so an
    // absent or short list cannot let the loops pass with nothing checked.
    ASSERT_EQ(expected.size(), 4u * 14);
  }

  TempDir dir;
  std::vector<Expected> expected;
};

TEST_F(CBFFixtureTest, EveryEncodingReadsAsTheIndependentWriterMeantIt) {
  CBFFile file(dir.Path("values.cbf").c_str(), QM_IO_READ);
  EXPECT_EQ(file.GetNumRecords(), 4);
  CBFBitsList userBits;
  file.GetUserBitFields(userBits);
  ASSERT_EQ(userBits.size(), 2u);
  for (const Expected& line : expected) {
    file.GotoRecord(line.record);
    QmFileRecord& record = *file.GetCurrentRecord();
    const std::string where = std::to_string(line.record) + " " + line.field;
    // User bit fields have no field number, so they are taken from the raw bytes of the current
    // record by their place in userBits; U1 is userBits.at(1).
    if (line.IsUserBits()) {
      std::vector<uint8_t> bytes(record.GetRecordBufferLength());
      record.GetRecordBuffer(bytes.data());
      EXPECT_EQ(std::to_string(userBits.at(line.UserBitsNumber()).GetValue(bytes)), line.value) << where;
      continue;
    }
    const auto index = static_cast<uint16_t>(file.GetFieldNumber(line.field.c_str()));
    switch (record.GetFieldType(index)) {
      case 'N':
        // Exact equality is meant: the driver's division must give the very double that strtod
        // gives for the decimal text.
        EXPECT_EQ(record.GetNumber(index), std::strtod(line.value.c_str(), nullptr)) << where;
        break;
      case 'I':
        EXPECT_EQ(std::to_string(record.GetLong(index)), line.value) << where;
        break;
      case 'W':
        EXPECT_EQ(std::to_string(record.GetUnsignedLong(index)), line.value) << where;
        break;
      case 'S':
        EXPECT_EQ(std::to_string(record.GetShort(index)), line.value) << where;
        break;
      case 'U':
        EXPECT_EQ(std::to_string(record.GetUnsignedShort(index)), line.value) << where;
        break;
      case 'A': {
        char text[8];
        EXPECT_EQ(std::string(record.GetAlpha(index, text, sizeof text, false)), line.value) << where;
        break;
      }
      // Types without a typed getter here are compared as raw bytes over the field's full length.
      default: {
        std::vector<uint8_t> bytes(static_cast<size_t>(record.GetFieldLength(index)));
        record.GetBinary(index, bytes.data());
        EXPECT_EQ(ToHex(bytes), line.value) << where;
      }
    }
  }
}

TEST_F(CBFFixtureTest, ADescriptorOfAnotherNameOrInMemoryDescribesTheFile) {
  // With values.qds renamed, no descriptor of the data file's own name is left, so each Open below
  // depends on what it is handed: a path, a QmIniFile in memory, or neither, which must raise.
  std::filesystem::rename(dir.Path("values.qds"), dir.Path("layout.qds"));
  CBFFile alternate(dir.Path("values.cbf").c_str(), QM_IO_READ, nullptr, dir.Path("layout.qds").c_str());
  EXPECT_EQ(alternate.GetNumRecords(), 4);
  EXPECT_EQ(alternate.GetRecordLength(), 34);
  EXPECT_DOUBLE_EQ(alternate.GetCurrentRecord()->GetNumber(0), 12.34);

  QmIniFile descriptor(dir.Path("layout.qds").c_str(), true, false, QM_IO_READ);
  CBFFile described;
  described.Open(dir.Path("values.cbf").c_str(), QM_IO_READ, nullptr, nullptr, &descriptor);
  described.GotoRecord(2);
  EXPECT_DOUBLE_EQ(described.GetCurrentRecord()->GetNumber(0), -12.34);
  EXPECT_EQ(described.GetCurrentRecord()->GetShort(8), -32768);

  CBFFile missing;
  Raised<QmFileException>([&] { missing.Open(dir.Path("values.cbf").c_str(), QM_IO_READ, nullptr, nullptr, nullptr); });
}

TEST_F(CBFFixtureTest, WritingTheSameValuesGivesTheSameBytes) {
  // The layout comes from the copied descriptor, so it must be there under the new name before
  // copy.cbf is opened.
  std::filesystem::copy_file(dir.Path("values.qds"), dir.Path("copy.qds"));
  QmIO::Create(dir.Path("copy.cbf").c_str());
  {
    // The inner scope closes the file before its bytes are read back below.
    CBFFile file(dir.Path("copy.cbf").c_str(), QM_IO_READ | QM_IO_WRITE);
    CBFBitsList userBits;
    file.GetUserBitFields(userBits);
    std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
    for (int32_t number = 1; number <= 4; ++number) {
      // One record object serves all four records, so it is cleared to keep values of the one
      // before out of the next.
      record->Clear();
      for (const Expected& line : expected) {
        // FULL16S reads the word FULL16 writes.
        if (line.record != number || line.IsUserBits() || line.field == "FULL16S") {
          continue;
        }
        const auto index = static_cast<uint16_t>(file.GetFieldNumber(line.field.c_str()));
        switch (record->GetFieldType(index)) {
          case 'N':
            record->PutNumber(index, std::strtod(line.value.c_str(), nullptr));
            break;
          case 'I':
            record->PutLong(index, static_cast<int32_t>(std::stol(line.value)));
            break;
          case 'W':
            // std::stoul covers the upper half of the range, such as 4294967295, which std::stol
            // could not hold where long has 32 bits.
            record->PutUnsignedLong(index, static_cast<uint32_t>(std::stoul(line.value)));
            break;
          case 'S':
            record->PutShort(index, static_cast<int16_t>(std::stoi(line.value)));
            break;
          case 'U':
            record->PutUnsignedShort(index, static_cast<uint16_t>(std::stoi(line.value)));
            break;
          case 'A':
            record->PutAlpha(index, line.value.c_str());
            break;
          default:
            // The temporary vector lives until the call returns. No length is passed, so the hex
            // text has to fill the whole field.
            record->PutBinary(index, FromHex(line.value).data());
        }
      }
      // User bits go in after the fields: the finished record is copied out, the bits are set in
      // the copy, and the copy must be put back before DataAppend or they would be lost.
      std::vector<uint8_t> bytes(record->GetRecordBufferLength());
      record->GetRecordBuffer(bytes.data());
      for (const Expected& line : expected) {
        if (line.record == number && line.IsUserBits()) {
          userBits.at(line.UserBitsNumber()).PutValue(static_cast<uint32_t>(std::stoul(line.value)), bytes);
        }
      }
      record->SetRecordBuffer(bytes.data());
      file.DataAppend(*record);
    }
  }
  // Four records of 34 bytes make 136. The copy must be exactly that long, while anything the
  // fixture holds beyond them is left out of the comparison.
  const std::string fixture = ReadAll(dir.Path("values.cbf"));
  EXPECT_EQ(ReadAll(dir.Path("copy.cbf")), fixture.substr(0, 4 * 34));
}

}  // namespace
