// PAD clustered files as a table: leaves splitting, lending, merging and being released (seen in the bytes of the
// data and index files), the key messages with the index left as it was, record numbers outside the file, the copy
// of another file, transactions and secondary indexes, locks between two file objects, packing (also of an earlier
// record layout), and damaged data and index files refused with their messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "library/core/qm_progress.h"
#include "library/core/qm_set.h"
#include "library/drivers/pad_record.h"
#include "library/files/qm_blob.h"
#include "tests/library/drivers/pad_table.h"
#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using io_test::ReadAll;
using io_test::TempDir;
using io_test::WriteAll;
using pad_test::kLeafLength;
using pad_test::kPage;
using pad_test::LeafHeader;
using pad_test::Word;
using qm_test::RaisedMessage;
using ::testing::ElementsAre;

std::vector<std::string> Numbers(int32_t from, int32_t to) {
  std::vector<std::string> texts;
  for (int32_t n = from; n <= to; ++n) {
    texts.push_back(std::to_string(n));
  }
  return texts;
}

// Tables of KEY (I) and FILL (A, 1000): 1005-byte records, leaves of 4 to 8 records (d = 4).
class SmallLeaves : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = dir_.Path("S");
    pad_test::CreateTable(name_, {{"KEY", 'I'}, {"FILL", 'A', 1000}}, 1);
    Reopen();
  }

  void Reopen() {
    file_.reset();
    file_ = pad_test::OpenTable(name_);
  }
  int32_t Add(int32_t key) { return file_->DataAdd(*pad_test::MakeRecord(*file_, {std::to_string(key), "x"})); }
  int32_t Remove(int32_t key) {
    return file_->DataRemove(*pad_test::MakeRecord(*file_, {std::to_string(key)}), nullptr);
  }
  std::vector<int32_t> Keys() {
    std::vector<int32_t> keys;
    for (const std::string& key : pad_test::Column(*file_)) {
      keys.push_back(std::stoi(key));
    }
    return keys;
  }
  // The data and index files as they are on disk once the file is closed.
  std::string Data() {
    file_.reset();
    std::string data = ReadAll(name_ + ".qdf");
    Reopen();
    return data;
  }
  int32_t FreeLeafHead() {
    file_.reset();
    const int32_t head = Word(ReadAll(name_ + ".qdx"), 96);
    Reopen();
    return head;
  }

  TempDir dir_;
  std::string name_;
  std::unique_ptr<PADFileClustered> file_;
};

TEST_F(SmallLeaves, LeavesSplitLendMergeAndAreReleasedInOrder) {
  // The ninth record splits the full leaf 4 + 4 and lands on its side of the new leaf's first key.
  for (int32_t key = 1; key <= 9; ++key) {
    EXPECT_EQ(Add(key), key);
  }
  EXPECT_THAT(pad_test::Leaves(Data()), ElementsAre(LeafHeader{"LEAF", 4}, LeafHeader{"LEAF", 5}));
  EXPECT_EQ(Add(0), 1);  // left of the separator 5
  EXPECT_THAT(pad_test::Leaves(Data()), ElementsAre(LeafHeader{"LEAF", 5}, LeafHeader{"LEAF", 5}));
  EXPECT_EQ(Remove(0), 1);

  // Leaf 0 at d records lends from its right sibling, which holds d + 1: 5 moves over and 6 separates them.
  EXPECT_EQ(Remove(2), 2);
  EXPECT_EQ(Keys(), (std::vector<int32_t>{1, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_THAT(pad_test::Leaves(Data()), ElementsAre(LeafHeader{"LEAF", 4}, LeafHeader{"LEAF", 4}));
  EXPECT_NE(pad_test::Dump(*file_).find("initial key is N:6"), std::string::npos);

  // The last leaf at d records merges into its left sibling, which holds d: the released last leaf is cut off.
  EXPECT_EQ(Remove(7), 6);
  EXPECT_EQ(Keys(), (std::vector<int32_t>{1, 3, 4, 5, 6, 8, 9}));
  EXPECT_EQ(Data().size(), static_cast<size_t>(kLeafLength));

  // Four leaves: 0 {1-4}, 1 {5-8}, 2 {9-12}, 3 {13-17}.
  for (const int32_t key : {1, 3, 4, 5, 6, 8, 9}) {
    Remove(key);
  }
  for (int32_t key = 1; key <= 17; ++key) {
    Add(key);
  }
  EXPECT_THAT(pad_test::Leaves(Data()),
              ElementsAre(LeafHeader{"LEAF", 4}, LeafHeader{"LEAF", 4}, LeafHeader{"LEAF", 4}, LeafHeader{"LEAF", 5}));
  // Leaf 1 merges into leaf 0 and is released in the middle of the file; later leaf 2 too, chained after it.
  Remove(1);
  EXPECT_EQ(FreeLeafHead(), 1);
  for (const int32_t key : {2, 3, 4, 5}) {
    Remove(key);
  }
  EXPECT_THAT(pad_test::Leaves(Data()),
              ElementsAre(LeafHeader{"LEAF", 7}, LeafHeader{"FREE", 2}, LeafHeader{"FREE", -1}, LeafHeader{"LEAF", 5}));
  EXPECT_EQ(FreeLeafHead(), 1);
  // The next split takes the lowest released leaf.
  Add(5);
  Add(4);
  EXPECT_THAT(pad_test::Leaves(Data()),
              ElementsAre(LeafHeader{"LEAF", 5}, LeafHeader{"LEAF", 4}, LeafHeader{"FREE", -1}, LeafHeader{"LEAF", 5}));
  EXPECT_EQ(FreeLeafHead(), 2);
  EXPECT_EQ(Keys(), (std::vector<int32_t>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
}

TEST_F(SmallLeaves, DuplicateAndMissingKeysAreRefusedWithTheIndexAsItWas) {
  for (int32_t key = 1; key <= 11; ++key) {
    Add(key);
  }
  const std::string before = pad_test::Dump(*file_);
  EXPECT_EQ(RaisedMessage([&] { Add(6); }), "Key \"N:6\" already exists in file");
  EXPECT_EQ(RaisedMessage([&] { Remove(99); }), "Key \"N:99\" does not exist in file; cannot be deleted");
  EXPECT_EQ(pad_test::Dump(*file_), before);
  EXPECT_EQ(Keys(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(SmallLeaves, RecordNumbersOutsideTheFileAreRefusedBeforeAnythingChanges) {
  for (int32_t key = 1; key <= 12; ++key) {
    Add(key);
  }
  const std::string before = pad_test::Dump(*file_);
  for (const int32_t number : {0, -1, 13}) {
    EXPECT_EQ(RaisedMessage([&] { file_->DataDelete(number, nullptr); }),
              "Record " + std::to_string(number) + " is not in the file; its records are 1 to 12");
  }
  EXPECT_EQ(pad_test::Dump(*file_), before);
  EXPECT_EQ(RaisedMessage([&] { file_->GotoRecord(0); }), "Record 0 is not in the file; records are numbered from 1");
}

TEST_F(SmallLeaves, AFailedDeletionByNumberRestoresExactlyTheOffsetsItLowered) {
  for (int32_t key = 0; key <= 9; ++key) {
    Add(key);
  }
  // Leaves {0-3} and {4-9}: record 4 is the last of its leaf, and the next leaf's offset is 4.
  const std::string before = pad_test::Dump(*file_);
  std::unique_ptr<QmFileRecord> longer = file_->GetNewRecord();
  static_cast<PADRecord&>(*longer).AddUselessBytes(1);
  for (const int32_t number : {4, 1, 5, 10}) {
    EXPECT_THAT(RaisedMessage([&] { file_->GetPrimaryIndex()->Delete(number, longer.get()); }),
                ::testing::HasSubstr("does not fit a file of 1005-byte records"));
    EXPECT_EQ(pad_test::Dump(*file_), before) << number;
  }
  EXPECT_EQ(Keys(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(PADFileTest, AFailedDeletionThatEmptiedTheRootLowersTheTree) {
  TempDir dir;
  const std::string name = dir.Path("C");
  pad_test::CreateTable(name, {{"KEY", 'A', 1012}}, 1);  // t = 2: the root's children hold one key each
  auto file = pad_test::OpenTable(name);
  int32_t added = 0;
  while (pad_test::Dump(*file).find("of height 1") == std::string::npos) {
    file->DataAdd(*pad_test::MakeRecord(*file, {"K" + std::to_string(100 + ++added)}));
  }
  EXPECT_EQ(RaisedMessage([&] { file->DataRemove(*pad_test::MakeRecord(*file, {"Z"}), nullptr); }),
            "Key \"A:Z\" does not exist in file; cannot be deleted");
  EXPECT_NE(pad_test::Dump(*file).find("of height 0"), std::string::npos);
  EXPECT_EQ(file->GetNumRecords(), added);
  for (int32_t n = added; n > 0; --n) {
    file->DataDelete(1, nullptr);
    EXPECT_EQ(file->GetNumRecords(), n - 1);
  }
}

TEST(PADFileTest, CreatingNeedsAPrimaryKeyAndTheFileIsNotStreamable) {
  TempDir dir;
  EXPECT_EQ(RaisedMessage([&] {
              pad_test::CreateTable(dir.Path("K"), {{"KEY", 'I'}}, 0);
            }),
            "PAD Files currently require primary indexes");
  EXPECT_TRUE(dir.Names().empty());
  pad_test::CreateTable(dir.Path("K"), {{"KEY", 'I'}}, 1);
  EXPECT_THAT(RaisedMessage([&] {
                pad_test::CreateTable(dir.Path("K"), {{"KEY", 'I'}}, 1);
              }),
              ::testing::HasSubstr("already exists"));
  PADFileClustered file((dir.Path("K") + ".qds").c_str(), QM_IO_READ);
  EXPECT_EQ(file.GetNumRecords(), 0);
  QmBlob stream;
  EXPECT_EQ(RaisedMessage([&] { file.Write(stream); }), "PADFileClustered is not streamable");
  EXPECT_EQ(RaisedMessage([&] { file.Read(stream); }), "PADFileClustered is not streamable");
}

TEST(PADFileTest, CopyRenameAndDeleteTakeThePrimaryIndexAlong) {
  TempDir dir;
  const std::string name = dir.Path("G");
  pad_test::CreateTable(name, {{"KEY", 'I'}}, 1);
  {
    auto file = pad_test::OpenTable(name);
    for (const int32_t key : {3, 1, 2}) {
      file->DataAdd(*pad_test::MakeRecord(*file, {std::to_string(key)}));
    }
  }
  // A stale index where the copy goes is replaced.
  WriteAll(dir.Path("H.qdx"), "stale");
  PADFileClustered().Copy(dir.Path("H").c_str(), name.c_str(), 0, true, true);
  EXPECT_EQ(ReadAll(dir.Path("H.qdx")), ReadAll(name + ".qdx"));
  EXPECT_EQ(pad_test::Column(*pad_test::OpenTable(dir.Path("H"))), Numbers(1, 3));

  PADFileClustered().Rename(dir.Path("R").c_str(), dir.Path("H").c_str(), nullptr);
  EXPECT_FALSE(QmIOInterface::Exists(dir.Path("H.qdx").c_str()));
  EXPECT_TRUE(QmIOInterface::Exists(dir.Path("R.qdx").c_str()));
  EXPECT_EQ(pad_test::Column(*pad_test::OpenTable(dir.Path("R"))), Numbers(1, 3));

  PADFileClustered().DeleteFile(dir.Path("R").c_str(), 0, true, true);
  for (const char* gone : {"R.qds", "R.qdf", "R.qdx"}) {
    EXPECT_FALSE(QmIOInterface::Exists(dir.Path(gone).c_str())) << gone;
  }
}

// A PAD table that notes which records it is asked for, and can fail on one of them.
class RecordingPAD : public PADFileClustered {
 public:
  void GotoRecord(int32_t recordNumber, QmFileRecord* record = nullptr) override {
    if (recordNumber == failAt) {
      QmException::Throw("record could not be read", "RecordingPAD");
    }
    visited.push_back(recordNumber);
    PADFileClustered::GotoRecord(recordNumber, record);
  }

  std::vector<int32_t> visited;
  int32_t failAt = 0;
};

TEST(PADFileTest, CreateFromCopiesTheOddRecordsFirstAndEndsItsTransactionAlsoOnFailure) {
  TempDir dir;
  pad_test::CreateTable(dir.Path("SRC"), {{"KEY", 'I'}, {"NAME", 'A', 8}}, 1);
  RecordingPAD source;
  source.Open(dir.Path("SRC.qdf").c_str(), pad_test::kReadWrite, nullptr, nullptr, nullptr);
  for (const int32_t key : {30, 10, 50, 20, 40}) {
    source.DataAdd(*pad_test::MakeRecord(source, {std::to_string(key), "N" + std::to_string(key)}));
  }
  source.visited.clear();
  PADFileClustered copy;
  copy.CreateFrom(dir.Path("COPY").c_str(), source, QmDefaultProgress, nullptr);
  EXPECT_EQ(source.visited, (std::vector<int32_t>{1, 3, 5, 2, 4}));
  EXPECT_EQ(pad_test::Column(copy, 1), (std::vector<std::string>{"N10", "N20", "N30", "N40", "N50"}));
  EXPECT_EQ(copy.GetTransaction(), nullptr);

  source.failAt = 4;
  PADFileClustered broken;
  EXPECT_EQ(RaisedMessage([&] { broken.CreateFrom(dir.Path("BROKEN").c_str(), source, QmDefaultProgress, nullptr); }),
            "record could not be read");
  EXPECT_EQ(broken.GetTransaction(), nullptr);
  EXPECT_EQ(pad_test::Column(broken, 1), (std::vector<std::string>{"N10", "N20", "N30", "N50"}));
}

TEST(PADFileTest, TransactionsRenumberTheSecondaryIndexesAsKeysPlaceTheRecords) {
  TempDir dir;
  const std::string name = dir.Path("X");
  pad_test::CreateTable(name, {{"KEY", 'I'}, {"CODE", 'A', 4, 1}}, 1);
  auto file = pad_test::OpenTable(name);
  const auto codeOf = [](int32_t key) { return "C" + std::to_string(key % 3); };
  std::vector<int32_t> keys(60);
  std::iota(keys.begin(), keys.end(), 1);
  std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
  QmTransaction* transaction = file->BeginTransaction(true);
  for (const int32_t key : keys) {
    file->AppendRecord(*transaction, *pad_test::MakeRecord(*file, {std::to_string(key), codeOf(key)}));
  }
  // Key 2 becomes key 100: its record moves from number 2 to the end.
  std::unique_ptr<QmFileRecord> moved = pad_test::MakeRecord(*file, {"100", codeOf(100)});
  file->SaveRecord(*transaction, 2, *moved);
  file->EndTransaction(*transaction);

  std::vector<int32_t> sorted(keys);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::find(sorted.begin(), sorted.end(), 2));
  sorted.push_back(100);
  for (const std::string code : {"C0", "C1", "C2"}) {
    QmSet found(file->GetNumRecords());
    file->Search(1, code.c_str(), nullptr, found, 0, false);
    std::vector<int32_t> numbers;
    for (int32_t n = found.GetNextInSet(0); n != 0; n = found.GetNextInSet(n)) {
      numbers.push_back(n);
    }
    std::vector<int32_t> expected;
    for (size_t rank = 0; rank < sorted.size(); ++rank) {
      if (codeOf(sorted[rank]) == code) {
        expected.push_back(static_cast<int32_t>(rank) + 1);
      }
    }
    EXPECT_EQ(numbers, expected) << code;
  }
}

TEST_F(SmallLeaves, LocksExcludeAnotherFileObjectAndTheFirstLockSeesItsChanges) {
  auto other = pad_test::OpenTable(name_);
  file_->Lock(QM_WRITE_LOCK);
  EXPECT_FALSE(other->TryLock(QM_READ_LOCK));
  for (int32_t key = 1; key <= 200; ++key) {
    Add(key);
  }
  file_->Unlock(QM_WRITE_LOCK);
  ASSERT_TRUE(other->TryLock(QM_READ_LOCK));
  EXPECT_EQ(other->GetNumRecords(), 200);
  EXPECT_EQ(pad_test::Column(*other), Numbers(1, 200));
  EXPECT_FALSE(file_->TryLock(QM_WRITE_LOCK));
  other->Unlock(QM_READ_LOCK);
  EXPECT_TRUE(file_->TryLock(QM_WRITE_LOCK));
  file_->Unlock(QM_WRITE_LOCK);
}

// A progress that asks to stop at its first question.
class StoppingProgress : public QmNullProgress {
 public:
  bool ShouldContinue() override { return false; }
};

TEST_F(SmallLeaves, PackingFillsTheLeavesAndACancelLeavesTheFilesAsTheyWere) {
  for (int32_t key = 1; key <= 120; ++key) {
    Add(key);
  }
  for (int32_t key = 1; key <= 120; key += 2) {
    Remove(key);
  }
  const std::vector<std::string> names = dir_.Names();
  const std::string data = Data();
  const std::string index = ReadAll(name_ + ".qdx");
  StoppingProgress stop;
  EXPECT_EQ(RaisedMessage([&] { file_->PackData(stop); }), "File packing cancelled by user.");
  EXPECT_EQ(dir_.Names(), names);
  EXPECT_EQ(Data(), data);
  EXPECT_EQ(ReadAll(name_ + ".qdx"), index);

  const double before = file_->GetFractionUsed();
  file_->PackData(QmDefaultProgress);
  EXPECT_EQ(dir_.Names(), names);
  EXPECT_GT(file_->GetFractionUsed(), before);
  std::vector<std::string> even;
  for (int32_t key = 2; key <= 120; key += 2) {
    even.push_back(std::to_string(key));
  }
  EXPECT_EQ(pad_test::Column(*file_), even);
  EXPECT_LT(Data().size(), data.size());
}

// Data files of version 530 carry extra bytes after the present bits: one for nine fields.
TEST(PADFileTest, AnEarlierRecordLayoutIsReadAndPackedIntoTheCurrentOne) {
  TempDir dir;
  const std::string name = dir.Path("OLD");
  std::vector<pad_test::FieldShape> fields{{"KEY", 'I'}};
  for (const char* flag : {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8"}) {
    fields.push_back({flag, 'L'});
  }
  pad_test::CreateTable(name, fields, 1);
  // Keys 1 << 24, 2 << 24, ...: read 14 bytes apart instead of 15 they do not increase.
  std::string leaf(kLeafLength, '\0');
  std::memcpy(leaf.data(), "LEAF", 4);
  pad_test::PutWord(leaf, 4, 30);
  for (int32_t i = 0; i < 30; ++i) {
    char* record = leaf.data() + 8 + 15 * i;
    pad_test::PutWord(leaf, static_cast<size_t>(8 + 15 * i), (i + 1) << 24);
    record[4 + i % 8] = 1;
    record[12] = static_cast<char>(0xFF);
    record[13] = static_cast<char>(0x80);
  }
  WriteAll(name + ".qdf", leaf);
  QmIOInterface::Delete((name + ".qdx").c_str());
  std::vector<std::string> keys;
  for (int32_t i = 0; i < 30; ++i) {
    keys.push_back(std::to_string((i + 1) << 24));
  }
  {
    auto file = pad_test::OpenTable(name);
    EXPECT_EQ(pad_test::Column(*file), keys);
  }
  EXPECT_EQ(Word(ReadAll(name + ".qdx"), 80), 530);
  EXPECT_EQ(Word(ReadAll(name + ".qdx"), 84), 8184 / 30);
  auto file = pad_test::OpenTable(name);
  EXPECT_EQ(pad_test::Column(*file), keys);
  std::unique_ptr<QmFileRecord> record = file->GetNewRecord();
  for (int32_t i = 0; i < 30; ++i) {
    file->GotoRecord(i + 1, record.get());
    for (uint16_t flag = 1; flag <= 8; ++flag) {
      EXPECT_EQ(record->GetBoolean(flag), flag == 1 + i % 8) << i << " " << flag;
    }
  }
  file->PackData(QmDefaultProgress);
  EXPECT_EQ(pad_test::Column(*file), keys);
  EXPECT_EQ(file->GetRecordLength(), 14);
  file.reset();
  const std::string index = ReadAll(name + ".qdx");
  EXPECT_EQ(Word(index, 80), 541);
  EXPECT_EQ(Word(index, 84), 8184 / 28);
}

// The comparable form of a Number key in files of version 540: the bits of a negative value inverted, those of
// any other value as they are, most significant byte first.
uint64_t EarlierNumberForm(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return value < 0 ? ~bits : (value == 0 ? 0 : bits);
}

TEST(PADFileTest, AFileOrderedByTheEarlierKeyFormsKeepsThemUntilItIsPacked) {
  TempDir dir;
  const std::string name = dir.Path("E");
  pad_test::CreateTable(name, {{"KEY", 'N'}, {"TAG", 'A', 4, 1}}, 1);
  std::vector<double> values{-1e300, -2.5, -1.0, 0.0, 0.5, 1.0, 2.0, 3.0, 1e10};
  std::sort(values.begin(), values.end(),
            [](double a, double b) { return EarlierNumberForm(a) < EarlierNumberForm(b); });
  ASSERT_FALSE(std::is_sorted(values.begin(), values.end()));
  std::string leaf(kLeafLength, '\0');
  std::memcpy(leaf.data(), "LEAF", 4);
  pad_test::PutWord(leaf, 4, static_cast<int32_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    char* record = leaf.data() + 8 + 13 * i;
    std::memcpy(record, &values[i], 8);
    std::memcpy(record + 8, ("T" + std::to_string(i)).c_str(), 2);
    record[12] = static_cast<char>(0xC0);
  }
  WriteAll(name + ".qdf", leaf);
  QmIOInterface::Delete((name + ".qdx").c_str());

  const auto numberOf = [](PADFileClustered& file, double value) {
    std::unique_ptr<QmFileRecord> key = file.GetNewRecord();
    key->PutNumber(0, value);
    return file.GotoRecordByPrimaryKeys(*key);
  };
  {
    auto file = pad_test::OpenTable(name);
    for (size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(numberOf(*file, values[i]), static_cast<int32_t>(i) + 1) << values[i];
    }
  }
  EXPECT_EQ(Word(ReadAll(name + ".qdx"), 80), 540);
  auto file = pad_test::OpenTable(name);
  std::unique_ptr<QmFileRecord> record = pad_test::MakeRecord(*file, {"-3", "NEW"});
  file->DataAdd(*record);
  EXPECT_GT(numberOf(*file, -3.0), 0);
  QmSet tagged(file->GetNumRecords());
  file->Search(1, "T3", nullptr, tagged, 0, false);
  EXPECT_EQ(tagged.GetNextInSet(0), numberOf(*file, values[3]));

  file->PackData(QmDefaultProgress);
  values.push_back(-3.0);
  std::sort(values.begin(), values.end());
  std::vector<double> stored;
  for (int32_t n = 1; n <= file->GetNumRecords(); ++n) {
    file->GotoRecord(n, record.get());
    stored.push_back(record->GetNumber(0));
  }
  EXPECT_EQ(stored, values);
  // The records moved, and the secondary index follows them.
  QmSet found(file->GetNumRecords());
  file->Search(1, "NEW", nullptr, found, 0, false);
  EXPECT_EQ(found.GetNextInSet(0), 2);
  file.reset();
  EXPECT_EQ(Word(ReadAll(name + ".qdx"), 80), 541);
}

struct Damage {
  const char* file;
  size_t offset;
  std::string bytes;
  // The message, with %s for the damaged table's name.
  const char* message;
};

TEST_F(SmallLeaves, DamagedDataAndIndexFilesAreRefusedWithTheirMessages) {
  for (int32_t key = 1; key <= 21; ++key) {
    Add(key);
  }
  file_.reset();
  const std::string data = ReadAll(name_ + ".qdf");
  const std::string index = ReadAll(name_ + ".qdx");
  ASSERT_EQ(data.size(), 5U * kLeafLength);
  const auto word = pad_test::WordBytes;
  const std::vector<Damage> damages{
      {".qdx", kPage, word(400), "Node 0 of the index file \"%s.qdx\" holds 400 keys; a node holds 0 to 339"},
      {".qdx", kPage + 12, word(99), "Leaf 99 is outside the data file \"%s.qdf\", which holds leaves 0 to 4"},
      {".qdx", kPage + 24, word(-5), "Leaf -5 is outside the data file \"%s.qdf\", which holds leaves 0 to 4"},
      {".qdx", 36, word(5), "The index file \"%s.qdx\" names root node 5, but holds nodes 0 to 0"},
      {".qdx", 40, word(1000), "The index file \"%s.qdx\" gives a height of 1000; an index is 0 to 32 levels high"},
      {".qdx", 44, word(5),
       "The index file \"%s.qdx\" gives an internal minimum degree of 5, but keys of 4 bytes have 170"},
      {".qdx", 48, word(3), "The index file \"%s.qdx\" names free node 3, but holds nodes 0 to 0"},
      {".qdx", 92, word(16), "Leaves of 16 bytes cannot hold two records of 1005 bytes"},
      {".qdx", 96, word(77), "The index header names free leaf 77, but the data file \"%s.qdf\" holds leaves 0 to 4"},
      {".qdx", 100, word(3), "The index header names 3 key fields, but the file has 2 fields"},
      {".qdx", 104, std::string("\x09\x00", 2),
       "Key field 9 named by the index header is not one of the file's 2 fields"},
      {".qdf", kLeafLength + 4, word(999), "Leaf 1 of the data file \"%s.qdf\" holds 999 records; a leaf holds 0 to 8"},
      {".qdf", 2 * kLeafLength, "JUNK", "Leaf 2 of the data file \"%s.qdf\" is not in use, but the index leads to it"},
      {".qdf", 0, std::string(8, '\0') + "x",
       "Leaf 0 of the data file \"%s.qdf\" is not in use, but the index leads to it"},
  };
  for (const Damage& damage : damages) {
    WriteAll(name_ + ".qdf", data);
    WriteAll(name_ + ".qdx", index);
    pad_test::Patch(name_ + damage.file, damage.offset, damage.bytes);
    char expected[512];
    std::snprintf(expected, sizeof expected, damage.message, name_.c_str());
    EXPECT_EQ(RaisedMessage([&] {
                auto file = pad_test::OpenTable(name_);
                pad_test::Column(*file);
              }),
              expected)
        << damage.file << " " << damage.offset;
  }
  // A free-leaf head naming a leaf in use is refused when a split would take it.
  WriteAll(name_ + ".qdf", data);
  WriteAll(name_ + ".qdx", index);
  pad_test::Patch(name_ + ".qdx", 96, word(1));
  Reopen();
  EXPECT_EQ(RaisedMessage([&] {
              for (int32_t key = 22; key <= 26; ++key) {
                Add(key);
              }
            }),
            "Leaf 1 heads the free list of the data file \"" + name_ + ".qdf\", but is not a free leaf");
  EXPECT_EQ(file_->GetNumRecords(), 24);
}

}  // namespace
