// The record loop's batch read: the column decoder against CBFRec::GetFields, and the walk over runs of selected
// records against GotoRecord.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "library/core/qm_set.h"
#include "library/drivers/cbf_batch_reader.h"
#include "library/drivers/cbf_column_decoder.h"
#include "library/drivers/cbf_file.h"
#include "library/drivers/cbf_rec.h"
#include "tests/library/drivers/cbf_table.h"
#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

// Every kind a decoder compiles: Numbers with no divisor, 1, above 1 and below 0; bit strings signed and unsigned,
// narrow and full-width.
const std::vector<cbf_test::FieldShape> kFields = {
    {"PLAIN", 'N', 4, 0, 0},   {"UNIT", 'N', 4, 0, 1},  {"TENTHS", 'N', 4, 0, 10}, {"ODD", 'N', 4, 0, 7},
    {"NEGDIV", 'N', 4, 0, -4}, {"S4", 'S', 0, 0, 0, 4}, {"S16", 'S', 0, 0, 0, 16}, {"U16", 'U', 0, 0, 0, 16},
    {"U11", 'U', 0, 0, 0, 11}, {"NAME", 'A', 6, 0, 0},
};
constexpr int32_t kDecodedFields = 9;

class CBFBatchTest : public ::testing::Test {
 protected:
  CBFBatchTest() {
    QmFieldList fields;
    for (const cbf_test::FieldShape& shape : kFields) {
      auto field = std::make_unique<CBFField>();
      field->SetName(shape.name, nullptr, nullptr, -1);
      field->SetType(shape.type);
      field->SetLength(shape.length);
      field->SetDivisor(shape.divisor);
      field->SetNumberOfBits(shape.bits);
      fields.push_back(field.release());
    }
    CBFFile creator;
    creator.PackFields(fields);
    // Packing gives a Number field without a divisor the divisor 1: PLAIN keeps none.
    dynamic_cast<CBFField&>(*fields[0]).SetDivisor(0);
    creator.Create(dir_.Path("table").c_str(), fields, 0, false);
    file_ = std::make_unique<CBFFile>(dir_.Path("table.cbf").c_str(), QM_IO_READ | QM_IO_WRITE);
  }

  // Records of random bytes: every bit pattern a field can hold, signs and magnitudes included.
  void AppendRandomRecords(int32_t count) {
    std::mt19937 random(20240611);
    std::unique_ptr<QmFileRecord> record = file_->GetNewRecord();
    auto& cbf = dynamic_cast<CBFRec&>(*record);
    for (int32_t n = 0; n < count; ++n) {
      for (uint8_t& byte : cbf.GetBytes()) {
        byte = static_cast<uint8_t>(random());
      }
      file_->DataAppend(*record);
    }
    // The driver's appends leave the selection to the file's upkeep: it is read again.
    file_->Refresh();
  }

  io_test::TempDir dir_;
  std::unique_ptr<CBFFile> file_;
};

TEST_F(CBFBatchTest, ColumnsHoldWhatGetFieldsGivesForEveryKindAndType) {
  AppendRandomRecords(300);
  for (const CBFColumnType type : {CBFColumnType::kInt32, CBFColumnType::kInt16, CBFColumnType::kDouble}) {
    std::vector<CBFColumn> columns;
    for (uint16_t f = 0; f < kDecodedFields; ++f) {
      columns.push_back({f, type});
    }
    const CBFColumnDecoder decoder(*file_, columns);
    file_->AllRecords();
    CBFBatchReader reader(*file_, 64);
    std::vector<int32_t> int32s(64 * kDecodedFields);
    std::vector<int16_t> int16s(64 * kDecodedFields);
    std::vector<double> doubles(64 * kDecodedFields);
    std::vector<void*> outputs;
    for (int32_t c = 0; c < kDecodedFields; ++c) {
      outputs.push_back(type == CBFColumnType::kInt32   ? static_cast<void*>(&int32s[64 * c])
                        : type == CBFColumnType::kInt16 ? static_cast<void*>(&int16s[64 * c])
                                                        : static_cast<void*>(&doubles[64 * c]));
    }
    const auto& record = dynamic_cast<const CBFRec&>(*file_->GetCurrentRecord());
    int32_t decoded = 0;
    for (int32_t count; (count = reader.Next()) > 0; decoded += count) {
      decoder.Decode(reader.GetRecords(), count, outputs.data());
      for (int32_t row = 0; row < count; ++row) {
        file_->GotoRecord(reader.GetRecordNumbers()[row]);
        for (uint16_t f = 0; f < kDecodedFields; ++f) {
          int32_t int32 = 0;
          int16_t int16 = 0;
          double number = 0;
          CBFFieldTarget target[1];
          target[0].longValue = type == CBFColumnType::kInt32 ? &int32 : nullptr;
          target[0].shortValue = type == CBFColumnType::kInt16 ? &int16 : nullptr;
          target[0].number = type == CBFColumnType::kDouble ? &number : nullptr;
          const uint16_t fields[] = {f, CBFRec::kEndOfFields};
          record.GetFields(target, fields);
          const size_t at = static_cast<size_t>(64 * f + row);
          if (type == CBFColumnType::kInt32) {
            ASSERT_EQ(int32s[at], int32) << "field " << f << " record " << reader.GetRecordNumbers()[row];
          } else if (type == CBFColumnType::kInt16) {
            ASSERT_EQ(int16s[at], int16) << "field " << f;
          } else {
            // Bit-identical doubles.
            ASSERT_EQ(std::memcmp(&doubles[at], &number, sizeof number), 0) << "field " << f;
          }
        }
      }
    }
    EXPECT_EQ(decoded, 300);
  }
}

TEST_F(CBFBatchTest, AnAlphaFieldCannotBeDecoded) {
  const CBFColumn alpha[] = {{9, CBFColumnType::kInt32}};
  EXPECT_EQ(qm_test::RaisedMessage([&] { CBFColumnDecoder(*file_, alpha); }), "Unknown field type");
}

TEST_F(CBFBatchTest, TheWalkReadsRunsOfSelectedRecordsAcrossBatches) {
  AppendRandomRecords(100);
  QmSet& selection = file_->GetSystemSet();
  selection.ClearAllRecords();
  // Runs of different lengths, one alone at each end, and a run longer than a batch.
  std::vector<int32_t> wanted = {1, 5, 6, 7, 20};
  for (int32_t r = 30; r <= 52; ++r) {
    wanted.push_back(r);
  }
  wanted.push_back(100);
  for (const int32_t r : wanted) {
    selection.SelectRecord(r, true);
  }
  file_->CheckSystemSet();
  CBFBatchReader reader(*file_, 16);
  std::vector<int32_t> seen;
  std::unique_ptr<QmFileRecord> expected = file_->GetNewRecord();
  for (int32_t count; (count = reader.Next()) > 0;) {
    EXPECT_LE(count, 16);
    for (int32_t row = 0; row < count; ++row) {
      const int32_t number = reader.GetRecordNumbers()[row];
      seen.push_back(number);
      file_->GotoRecord(number, expected.get());
      const auto bytes = dynamic_cast<CBFRec&>(*expected).GetBytes();
      EXPECT_EQ(std::memcmp(reader.GetRecords() + static_cast<size_t>(row) * reader.GetRecordLength(), bytes.data(),
                            bytes.size()),
                0);
    }
  }
  EXPECT_EQ(seen, wanted);
  EXPECT_EQ(reader.Next(), 0);
  reader.Rewind();
  EXPECT_EQ(reader.Next(), 16);
}

// Scattered selections, read partly with the unselected records around short runs: every selected record once, in
// order, with its own bytes, whatever the batch size; a range of the file keeps to its records.
TEST_F(CBFBatchTest, AScatteredSelectionIsWalkedRecordByRecord) {
  AppendRandomRecords(1000);
  std::mt19937 random(37);
  const struct {
    double density;
    int32_t capacity;
    int32_t first;
    int32_t last;
  } cases[] = {{0.3, 16, 1, 1000}, {0.3, 100, 1, 1000}, {0.05, 16, 1, 1000},
               {0.7, 37, 1, 1000}, {0.3, 16, 101, 433}, {0.9, 16, 990, 1000}};
  for (const auto& c : cases) {
    QmSet& selection = file_->GetSystemSet();
    selection.ClearAllRecords();
    std::vector<int32_t> wanted;
    std::bernoulli_distribution chosen(c.density);
    for (int32_t r = 1; r <= 1000; ++r) {
      if (chosen(random)) {
        selection.SelectRecord(r, true);
        if (r >= c.first && r <= c.last) {
          wanted.push_back(r);
        }
      }
    }
    file_->CheckSystemSet();
    CBFBatchReader reader(*file_, selection, c.first, c.last, c.capacity);
    std::vector<int32_t> seen;
    std::unique_ptr<QmFileRecord> expected = file_->GetNewRecord();
    for (int32_t count; (count = reader.Next()) > 0;) {
      ASSERT_LE(count, c.capacity);
      for (int32_t row = 0; row < count; ++row) {
        const int32_t number = reader.GetRecordNumbers()[row];
        seen.push_back(number);
        file_->GotoRecord(number, expected.get());
        const auto bytes = dynamic_cast<CBFRec&>(*expected).GetBytes();
        ASSERT_EQ(std::memcmp(reader.GetRecords() + static_cast<size_t>(row) * reader.GetRecordLength(), bytes.data(),
                              bytes.size()),
                  0)
            << number;
      }
    }
    EXPECT_EQ(seen, wanted) << c.density << " " << c.capacity;
  }
}

// Selection patterns, each walked over the whole file and a range of it with batches of several sizes: every
// selected record once, in order, with its own bytes, and every batch but the last full, however the runs were read
// (alone, or in one span with the records between them).
TEST_F(CBFBatchTest, EveryBatchHoldsTheNextSelectedRecordsWhateverThePattern) {
  constexpr int32_t kRecords = 200;
  AppendRandomRecords(kRecords);
  const auto runs = [](std::initializer_list<std::pair<int32_t, int32_t>> list) {
    std::vector<int32_t> records;
    for (const auto& [first, last] : list) {
      for (int32_t r = first; r <= last; ++r) {
        records.push_back(r);
      }
    }
    return records;
  };
  const auto every = [](int32_t step, int32_t offset, bool selected) {
    std::vector<int32_t> records;
    for (int32_t r = 1; r <= kRecords; ++r) {
      if (((r - offset) % step == 0) == selected) {
        records.push_back(r);
      }
    }
    return records;
  };
  const struct {
    const char* name;
    std::vector<int32_t> selected;
  } patterns[] = {
      {"none", {}},
      {"all", runs({{1, kRecords}})},
      {"alternate", every(2, 1, true)},
      {"all but every 30th", every(30, 0, false)},
      {"all but every 3rd", every(3, 0, false)},
      {"one in 10", every(10, 3, true)},
      {"long runs far apart", runs({{1, 60}, {100, 170}})},
      {"runs 15 apart", runs({{1, 5}, {21, 40}, {56, 56}})},
      {"runs 16 apart", runs({{1, 5}, {22, 40}, {57, 57}})},
      {"a run across batches", runs({{3, 4}, {6, 50}, {52, 52}})},
      {"the last record", {kRecords}},
      {"the first and the last", {1, kRecords}},
      {"the last run", runs({{150, 180}, {182, kRecords}})},
  };
  const std::pair<int32_t, int32_t> ranges[] = {{1, kRecords}, {5, 151}, {kRecords, kRecords}};
  std::unique_ptr<QmFileRecord> expected = file_->GetNewRecord();
  for (const auto& pattern : patterns) {
    QmSet& selection = file_->GetSystemSet();
    selection.ClearAllRecords();
    for (const int32_t r : pattern.selected) {
      selection.SelectRecord(r, true);
    }
    file_->CheckSystemSet();
    for (const int32_t capacity : {1, 7, 16, 64}) {
      for (const auto& [first, last] : ranges) {
        std::vector<int32_t> wanted;
        for (const int32_t r : pattern.selected) {
          if (r >= first && r <= last) {
            wanted.push_back(r);
          }
        }
        SCOPED_TRACE(std::string(pattern.name) + ", capacity " + std::to_string(capacity) + ", records " +
                     std::to_string(first) + " to " + std::to_string(last));
        CBFBatchReader reader(*file_, selection, first, last, capacity);
        std::vector<int32_t> seen;
        for (int32_t count; (count = reader.Next()) > 0;) {
          ASSERT_EQ(count, std::min<int64_t>(capacity, std::ssize(wanted) - std::ssize(seen)));
          for (int32_t row = 0; row < count; ++row) {
            const int32_t number = reader.GetRecordNumber(row);
            ASSERT_EQ(number, reader.GetRecordNumbers()[row]);
            seen.push_back(number);
            file_->GotoRecord(number, expected.get());
            const auto bytes = dynamic_cast<CBFRec&>(*expected).GetBytes();
            ASSERT_EQ(std::memcmp(reader.GetRecords() + static_cast<size_t>(row) * reader.GetRecordLength(),
                                  bytes.data(), bytes.size()),
                      0)
                << number;
          }
        }
        EXPECT_EQ(seen, wanted);
        EXPECT_EQ(reader.Next(), 0);
        reader.Rewind();
        EXPECT_EQ(reader.Next(), std::min<int64_t>(capacity, std::ssize(wanted)));
      }
    }
  }
}

TEST_F(CBFBatchTest, ReadRecordsRefusesRecordsOutsideTheFile) {
  AppendRandomRecords(3);
  std::vector<uint8_t> buffer(4 * static_cast<size_t>(file_->GetRecordLength()));
  EXPECT_NO_THROW(file_->ReadRecords(1, 3, buffer.data()));
  for (const auto& range : std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {3, 2}, {1, 0}, {4, 1}}) {
    const int32_t first = range.first;
    const int32_t count = range.second;
    EXPECT_NE(
        qm_test::RaisedMessage([&] { file_->ReadRecords(first, count, buffer.data()); }).find("are not in the file"),
        std::string::npos)
        << first << " " << count;
  }
}

}  // namespace
